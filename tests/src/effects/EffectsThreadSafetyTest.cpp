/*
 * Changes the controls of the reverb, delay, gate and tuner on the test's thread while a second
 * thread keeps processing audio. All tests go through processWhileChanging, which owns the audio
 * thread and takes the control changes as a callback with a running index. Setup such as block
 * size and routing is done before that call, when no audio thread exists yet. The callbacks derive
 * their values from the index, so the sequence of settings is the same in each run, while its
 * timing against the audio blocks varies.
 */
#include "models/gate/NoiseGate.h"
#include "models/reverb/PlateReverb.h"
#include "models/tuner/GuitarTuner.h"
#include "pyravin_audio/effects/FilteredPingPongDelayEffect.h"
#include "pyravin_dsp/delays/DelayLine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace Pyravin
{
namespace
{
using Mode = AudioProcessor::ProcessingMode;
using Delay = FilteredPingPongDelayEffect<double, DelayLine>;

/** Runs stereo blocks of 64 samples on an audio thread while control() changes settings on this thread,
    until control has run `changes` times and at least 20 blocks have passed; every output stays finite. */
void processWhileChanging(AudioProcessor& processor, int changes, const std::function<void(int)>& control,
                          bool stereo = true)
{
    // Shared by both threads: done asks the audio thread to stop, and blocks counts the blocks
    // that it has finished and checked.
    std::atomic<bool> done{false};
    std::atomic<int> blocks{0};
    // The lambda captures the processor and the flags by reference, so the thread has to be joined
    // before this function returns.
    std::thread audio(
        [&]
        {
            std::vector<double> left(64), right(64), outL(64), outR(64);
            long n = 0;
            while (!done.load())
            {
                // n runs on from block to block, which keeps the sines continuous; their differing
                // frequencies give the two channels different signals.
                for (int i = 0; i < 64; ++i, ++n)
                {
                    left[i] = 0.3 * std::sin(0.021 * n);
                    right[i] = 0.3 * std::sin(0.017 * n);
                }
                if (stereo)
                    processor.processStereo(left.data(), right.data(), outL.data(), outR.data(), 64);
                else
                    processor.processMono(left.data(), outL.data(), 64);
                // outR is left out in mono, where the processor is not given that buffer.
                for (int i = 0; i < 64; ++i)
                    ASSERT_TRUE(std::isfinite(outL[i]) && (!stereo || std::isfinite(outR[i])));
                blocks.fetch_add(1);
            }
        });
    for (int i = 0; i < changes; ++i)
    {
        control(i);
        std::this_thread::yield();
    }
    // The control loop can finish before the audio thread has got going; waiting here ensures that
    // blocks are really processed. The stop flag must follow this wait, or the count might never
    // reach 20.
    while (blocks.load() < 20)
        std::this_thread::yield();
    done.store(true);
    audio.join();
}

TEST(EffectsThreadSafety, ReverbPreDelayAndSettingsSweep)
{
    PlateReverb reverb(String("Digital Reverb"), 48000.0f);
    reverb.setBlockSize(64);
    reverb.setRoutingMode(AudioProcessor::RoutingMode::Stereo);
    reverb.setParameterValue(PlateReverb::tailSpilloverParameter, 1.0f);
    processWhileChanging(
        reverb, 400,
        [&](int i)
        {
            // Climbs from 0 to 1 in 17 steps and then drops straight back to 0, so each cycle
            // holds both small moves and a full-range jump.
            const float v = static_cast<float>(i % 17) / 16.0f;
            reverb.setParameterValue(PlateReverb::preDelayParameter, v);
            reverb.setParameterValue(PlateReverb::timeParameter, 1.0f - v);
            reverb.setParameterValue(PlateReverb::lpfFrequencyParameter, v);
            reverb.setParameterValue(PlateReverb::modulationRateParameter, v);
            reverb.setParameterValue(PlateReverb::inputLevelParameter, v);
            // Switches off at 0, 100, 200 and 300 and on again at 50, 150, 250 and 350, with the
            // tail spillover enabled throughout.
            if (i % 50 == 0)
                reverb.setParameterValue(PlateReverb::statusParameter, i % 100 == 0 ? 0.0f : 1.0f);
            // The master switch follows a different period, with bypass at 0, 140 and 280 and
            // processing at 70, 210 and 350, so it meets the status switch in different states.
            if (i % 70 == 0)
                reverb.setMasterProcessingMode(i % 140 == 0 ? Mode::Bypass : Mode::Process, false);
        });
}

// Delay times sweep over the whole range and tempo-synced notes beyond it, so that longer lines are built on
// this thread and handed to the audio thread while it processes.
TEST(EffectsThreadSafety, DelayTimeAndTempoSweep)
{
    Delay delay(String("Digital Delay"), 1.0, 2000.0, 48000.0f);
    delay.setBlockSize(64);
    processWhileChanging(delay, 400,
                         [&](int i)
                         {
                             const float v = static_cast<float>(i % 23) / 22.0f;
                             delay.setParameterValue(Delay::delayTimeParameter, v);
                             delay.setParameterValue(Delay::feedbackParameter, 1.0f - v);
                             delay.setParameterValue(Delay::hpfFrequencyParameter, v * 0.5f);
                             delay.setParameterValue(Delay::modulationDepthParameter, v);
                             delay.setParameterValue(Delay::modulationTypeParameter, v);
                             delay.setParameterValue(Delay::pingPongParameter, i % 2 == 0 ? 1.0f : 0.0f);
                             // Selects the longest note, at 60 or 120 BPM in turn, and leaves
                             // tempo sync again within the same change. The next change therefore
                             // sweeps the free delay time once more.
                             if (i % 40 == 0)
                             {
                                 delay.setParameterValue(Delay::bpmSyncParameter, 1.0f);
                                 delay.setParameterValue(Delay::delayTempoParameter, 1.0f);
                                 delay.setBpm(i % 80 == 0 ? 60.0f : 120.0f);
                                 delay.setParameterValue(Delay::bpmSyncParameter, 0.0f);
                             }
                             if (i % 60 == 0)
                                 delay.setParameterValue(Delay::statusParameter, i % 120 == 0 ? 0.0f : 1.0f);
                         });
}

TEST(EffectsThreadSafety, GateAndTunerControlsWhileProcessing)
{
    NoiseGate gate(String("Noise Gate"), 48000.0f);
    processWhileChanging(
        gate, 300,
        [&](int i)
        {
            // The periods 11, 7 and 5 share no factor, so a combination of the three settings
            // recurs after 385 changes at the earliest; the 300 changes here are all different.
            // The final argument of the call selects mono processing.
            gate.setParameterValue(NoiseGate::thresholdParameter, static_cast<float>(i % 11) / 10.0f);
            gate.setParameterValue(NoiseGate::attackParameter, static_cast<float>(i % 7) / 6.0f);
            gate.setParameterValue(NoiseGate::decayParameter, static_cast<float>(i % 5) / 4.0f);
        },
        false);

    GuitarTuner tuner(String("Guitar Tuner"), 48000.0f);
    processWhileChanging(tuner, 300,
                         [&](int i)
                         {
                             GuitarTuner::State state;
                             // Reads the tuner's results on this thread while the audio thread is
                             // producing them, so a pitch that is not finite would show up in the
                             // check below.
                             tuner.getCurrentState(state);
                             tuner.getCurrentPitchSmoothed();
                             tuner.setParameterValue(GuitarTuner::muteParameter, i % 2 == 0 ? 1.0f : 0.0f);
                             ASSERT_TRUE(std::isfinite(state.pitch));
                         });
}

} // namespace
} // namespace Pyravin
