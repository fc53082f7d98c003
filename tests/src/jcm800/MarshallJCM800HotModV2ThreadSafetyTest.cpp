#include "models/generation4/jcm800/MarshallJCM800HotModV2.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace Pyravin
{
namespace
{
using Amp = MarshallJCM800HotModV2;

// Parameters change on a control thread while the audio thread processes: solver components reach the
// audio thread through the model's atomic hand-over, filter coefficients through the factorizers'
// published sets, modes through the processor's atomics. The output stays finite throughout.
TEST(MarshallJCM800HotModV2ThreadSafety, ParameterChangesWhileProcessing)
{
    auto amp = std::make_unique<Amp>(String("Amplifier"), 96000.0f);
    std::atomic<bool> done{false};
    std::atomic<int> blocks{0};

    std::thread audio(
        [&]
        {
            std::vector<double> buffer(64);
            int n = 0;
            while (!done.load())
            {
                for (double& x : buffer)
                    x = 0.3 * std::sin(0.02 * n++);
                amp->processMono(buffer.data(), buffer.data(), 64);
                for (const double y : buffer)
                    ASSERT_TRUE(std::isfinite(y));
                blocks.fetch_add(1);
            }
        });

    const int changes = 200;
    for (int i = 0; i < changes; ++i)
    {
        const float v = static_cast<float>(i % 10) / 9.0f;
        amp->setParameterValue(Amp::gainParameter, v);
        amp->setParameterValue(Amp::hotModGainParameter, 1.0f - v);
        amp->setParameterValue(Amp::hotModDeepParameter, v);
        amp->setParameterValue(Amp::bassParameter, v);
        amp->setParameterValue(Amp::presenceParameter, 1.0f - v);
        amp->setParameterValue(Amp::circuitModeParameter, i % 3 == 0 ? 0.0f : 0.5f);
        if (i % 50 == 0)
            amp->setSpeakerLoad(SpeakerReactiveLoad::defaultLoad());
        std::this_thread::yield();
    }
    while (blocks.load() < 20)
        std::this_thread::yield();
    done.store(true);
    audio.join();
    EXPECT_GE(blocks.load(), 20);
}

} // namespace
} // namespace Pyravin
