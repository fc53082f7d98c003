/*
 * Records the processing callbacks that run, with their sample counts, and turns input into output
 * by simple arithmetic, so a test can tell from the samples alone what was rendered. Tests drive
 * it through the base class's public calls; the protected overrides then append to two public
 * logs, one for audio callbacks and one for change notifications. The logs only grow, so a test
 * clears them before the step it wants to look at. The latency and marking fields are set directly
 * by the test.
 */
#pragma once

#include "pyravin_audio/processors/SpecializedAudioProcessor.h"

#include <string>
#include <vector>

namespace ProcessorTesting
{

using Pyravin::AudioProcessor;
using Mode = AudioProcessor::ProcessingMode;
using Routing = AudioProcessor::RoutingMode;

/** A processor that records which of its callbacks ran and with how many samples, and writes a recognisable
    signal: mono out = 2 x in + the call's number; stereo left = 2 x inLeft, right = 3 x inRight. */
template <typename T>
class ProbeProcessor : public Pyravin::SpecializedAudioProcessor<T>
{
public:
    struct Call
    {
        std::string name;
        int numSamples;
        bool operator==(const Call&) const = default;
    };

    explicit ProbeProcessor(int inputs = 2, int outputs = 2, float rate = 44100.0f, int blockSize = 1024)
        : Pyravin::SpecializedAudioProcessor<T>(inputs, outputs, rate)
    {
        // The base class depends on T, so its members are found only through this->.
        this->setBlockSize(blockSize);
    }

    std::vector<Call> calls;
    std::vector<std::string> hooks;
    float latency = 0.0f;
    bool markCalls = true;

protected:
    void onProcessMono(const T* in, T* out, int n) override
    {
        calls.push_back({"mono", n});
        // The call is logged first, so marks start at 1, and clearing the log restarts them. With
        // marking off, silent input gives exactly silent output.
        const T mark = markCalls ? static_cast<T>(calls.size()) : T(0);
        for (int i = 0; i < n; ++i)
            out[i] = T(2) * in[i] + mark;
    }
    void onProcessStereo(const T* inLeft, const T* inRight, T* outLeft, T* outRight, int n) override
    {
        calls.push_back({"stereo", n});
        for (int i = 0; i < n; ++i)
        {
            outLeft[i] = T(2) * inLeft[i];
            outRight[i] = T(3) * inRight[i];
        }
    }
    void onProcessStereoToDualMono(const T* inLeft, const T* inRight, T* outLeft, T* outRight, int n) override
    {
        calls.push_back({"stereoToDualMono", n});
        for (int i = 0; i < n; ++i)
            outLeft[i] = outRight[i] = inLeft[i] + inRight[i];
    }

    float onLatencyRequested() const override { return latency; }
    void onProcessingModeAboutToChange(Mode::Value mode) override
    {
        // The mode is read inside the callback, so the text shows which one is still reported just
        // before the switch.
        hooks.push_back("modeAboutToChange " + std::to_string(mode) + " from " +
                        std::to_string(this->getProcessingMode()));
    }
    void onProcessingModeChange(Mode::Value mode) override
    {
        hooks.push_back("modeChange " + std::to_string(mode));
    }
    void onMasterProcessingModeAboutToChange(Mode::Value mode, bool immediate) override
    {
        hooks.push_back("masterAboutToChange " + std::to_string(mode) + (immediate ? " immediate" : ""));
    }
    void onMasterProcessingModeChange(Mode::Value mode) override
    {
        hooks.push_back("masterChange " + std::to_string(mode));
    }
    void onRoutingModeChange(Routing::Value mode) override
    {
        hooks.push_back("routing " + std::to_string(mode));
    }
    void onBpmChange(float) override { hooks.push_back("bpm"); }
    void onSidechainInputChange(int index, const AudioProcessor::SidechainBuffer&) override
    {
        hooks.push_back("sidechain " + std::to_string(index));
    }
};

} // namespace ProcessorTesting
