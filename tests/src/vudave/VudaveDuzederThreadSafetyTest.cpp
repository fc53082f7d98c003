#include "models/generation4/vudave/VudaveDuzeder.h"

#include "AudioThreadRunner.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace Pyravin
{
namespace
{
using Amp = VudaveDuzeder;

// Controls change on a control thread while the audio thread processes: channel, solver components and
// voicing mixes reach the audio thread through the model's atomic hand-over, filter coefficients through
// the factorizers' published sets, the load through both power-section networks. The output stays finite.
TEST(VudaveDuzederThreadSafety, ParameterChangesWhileProcessing)
{
    auto amp = std::make_unique<Amp>(String("Amplifier"), 96000.0f);
    PyravinTest::AudioThreadRunner<Amp> audio(*amp);

    for (int i = 0; i < 100; ++i)
    {
        const float v = static_cast<float>(i % 10) / 9.0f;
        amp->setParameterValue(Amp::channelParameter, static_cast<float>(i % 3) / 2.0f);
        amp->setParameterValue(Amp::ch1VolumeParameter, v);
        amp->setParameterValue(Amp::ch1TrebleParameter, 1.0f - v);
        amp->setParameterValue(Amp::ch2GainParameter, v);
        amp->setParameterValue(Amp::ch2ModeParameter, i % 2 == 0 ? 1.0f : 0.0f);
        amp->setParameterValue(Amp::ch2MidParameter, 1.0f - v);
        amp->setParameterValue(Amp::ch3GainParameter, v);
        amp->setParameterValue(Amp::ch3VolumeParameter, 1.0f - v);
        amp->setParameterValue(Amp::midCutSwitchParameter, i % 4 < 2 ? 1.0f : 0.0f);
        amp->setParameterValue(Amp::midCutPotBParameter, v);
        amp->setParameterValue(Amp::masterSelectParameter, i % 5 < 2 ? 1.0f : 0.0f);
        amp->setParameterValue(Amp::master1Parameter, v);
        amp->setParameterValue(Amp::presenceParameter, 1.0f - v);
        amp->setParameterValue(Amp::deepParameter, v);
        amp->setParameterValue(Amp::circuitModeParameter, static_cast<float>(i % 3) / 2.0f);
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
