#include "models/generation4/jcm800/MarshallJCM800HotModV2.h"

#include "AudioThreadRunner.h"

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
    PyravinTest::AudioThreadRunner<Amp> audio(*amp);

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
    audio.stop();
    EXPECT_GE(audio.getBlocks(), 20);
    EXPECT_TRUE(audio.allOutputFinite());
}

// Every instance's output stage reads the same interpolators, built once per process. Instances built and
// destroyed on two threads at once (a model switch in two slots) while a third processes leave the playing
// instance's output bit for bit as it is alone.
TEST(MarshallJCM800HotModV2ThreadSafety, InstancesBuiltAndDestroyedWhileAnotherProcesses)
{
    const auto render = [](Amp& amp)
    {
        std::vector<double> output;
        std::vector<double> buffer(64);
        for (int block = 0, n = 0; block < 60; ++block)
        {
            for (double& x : buffer)
                x = 0.3 * std::sin(0.02 * n++);
            amp.processMono(buffer.data(), buffer.data(), 64);
            output.insert(output.end(), buffer.begin(), buffer.end());
        }
        return output;
    };
    const auto alone = std::make_unique<Amp>(String("Amplifier"), 96000.0f);
    const std::vector<double> expected = render(*alone);

    std::atomic<bool> done{false};
    std::atomic<int> built{0};
    const auto churn = [&]
    {
        while (!done.load())
        {
            auto other = std::make_unique<Amp>(String("Other"), 96000.0f);
            built.fetch_add(1);
        }
    };
    std::thread first(churn), second(churn);
    const auto playing = std::make_unique<Amp>(String("Amplifier"), 96000.0f);
    const std::vector<double> output = render(*playing);
    while (built.load() < 4)
        std::this_thread::yield();
    done.store(true);
    first.join();
    second.join();
    EXPECT_EQ(output, expected);
}

} // namespace
} // namespace Pyravin
