#include "models/generation4/didurariv/DidurarivOvizudAvurazoro.h"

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
using Amp = DidurarivOvizudAvurazoro;

// Controls change on a control thread while the audio thread processes: channel, voicing and solver
// components reach the audio thread through the model's atomic hand-over, the boost's controls through
// its own, filter coefficients through the factorizers' published sets. The output stays finite.
TEST(DidurarivOvizudAvurazoroThreadSafety, ParameterChangesWhileProcessing)
{
    auto amp = std::make_unique<Amp>(String("Amplifier"), 96000.0f);
    PyravinTest::AudioThreadRunner<Amp> audio(*amp);

    const int changes = 100;
    for (int i = 0; i < changes; ++i)
    {
        const float v = static_cast<float>(i % 10) / 9.0f;
        amp->setParameterValue(Amp::channelParameter, i % 4 < 2 ? 1.0f : 0.0f);
        amp->setParameterValue(Amp::leadModeParameter, i % 3 == 0 ? 0.0f : 1.0f);
        amp->setParameterValue(Amp::boostStatusParameter, i % 2 == 0 ? 1.0f : 0.0f);
        amp->setParameterValue(Amp::boostGainParameter, v);
        amp->setParameterValue(Amp::boostToneParameter, 1.0f - v);
        amp->setParameterValue(Amp::cleanModeParameter, v);
        amp->setParameterValue(Amp::cleanGainParameter, v);
        amp->setParameterValue(Amp::cleanVolumeParameter, 1.0f - v);
        amp->setParameterValue(Amp::leadGainParameter, v);
        amp->setParameterValue(Amp::leadTrebleParameter, 1.0f - v);
        amp->setParameterValue(Amp::master1Parameter, v);
        amp->setParameterValue(Amp::sharpParameter, 1.0f - v);
        amp->setParameterValue(Amp::circuitModeParameter, i % 3 == 0 ? 0.0f : 0.5f);
        if (i % 25 == 0)
            amp->setSpeakerLoad(SpeakerReactiveLoad::defaultLoad());
        std::this_thread::yield();
    }
    audio.stop();
    EXPECT_GE(audio.getBlocks(), 20);
    EXPECT_TRUE(audio.allOutputFinite());
}

} // namespace
} // namespace Pyravin
