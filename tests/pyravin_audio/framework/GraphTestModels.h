#pragma once

#include "pyravin_audio/processors/ProgrammableSpecializedAudioProcessor.h"

#include <string>
#include <vector>

namespace GraphTesting
{

using Pyravin::AudioProcessor;
using Mode = AudioProcessor::ProcessingMode;
using Routing = AudioProcessor::RoutingMode;

/**
 * A small model: parameter 0 "Status" drives its own processing mode (Process at 0.5 or more, Bypass below),
 * parameter 1 "Amount" is free. Its signal tells the routing that ran: mono out = in + offset; mono-to-stereo
 * left = in + offset and right = in - offset; stereo left = inLeft + offset and right = inRight - offset.
 * With a log, every processing call appends "name:routing".
 */
template <typename T>
class TestModel : public Pyravin::ProgrammableSpecializedAudioProcessor<T>
{
public:
    TestModel(std::string modelName, int inputs, int outputs, T offsetToAdd = T(0),
              std::vector<std::string>* callLog = nullptr)
        : Pyravin::ProgrammableSpecializedAudioProcessor<T>(modelName.c_str(), 2, inputs, outputs, 44100.0f),
          id(std::move(modelName)), offset(offsetToAdd), log(callLog)
    {
        this->registerParameter(0, "Status", 1.0f, Pyravin::Range<float>());
        this->registerParameter(1, "Amount", 0.5f, Pyravin::Range<float>());
        this->registerMetadata("Colour", Pyravin::Variant("Purple"));
        this->reloadProgram();
    }

    std::string id;
    T offset;
    std::vector<std::string>* log;
    float latency = 0.0f;
    float vetoAbove = 2.0f; // values of "Amount" above this are refused
    int memoryResets = 0;
    std::vector<float> amounts; // every value "Amount" took, in order

protected:
    void onParameterValueChange(int index, float value) override
    {
        if (index == 0)
            this->setProcessingMode(value >= 0.5f ? Mode::Process : Mode::Bypass);
        else
            amounts.push_back(value);
    }

    bool onParameterValueChangeRequested(int index, float value) const override
    {
        return !(index == 1 && value > vetoAbove);
    }

    float onLatencyRequested() const override { return latency; }
    void onMemoryReset() override { ++memoryResets; }

    using Pyravin::ProgrammableSpecializedAudioProcessor<T>::onProcessMono;
    using Pyravin::ProgrammableSpecializedAudioProcessor<T>::onProcessMonoToStereo;
    using Pyravin::ProgrammableSpecializedAudioProcessor<T>::onProcessStereo;

    void onProcessMono(const T* in, T* out, int n) override
    {
        record("mono");
        for (int i = 0; i < n; ++i)
            out[i] = in[i] + offset;
    }

    void onProcessMonoToStereo(const T* in, T* outLeft, T* outRight, int n) override
    {
        record("monoToStereo");
        for (int i = 0; i < n; ++i)
        {
            const T x = in[i];
            outLeft[i] = x + offset;
            outRight[i] = x - offset;
        }
    }

    void onProcessStereo(const T* inLeft, const T* inRight, T* outLeft, T* outRight, int n) override
    {
        record("stereo");
        for (int i = 0; i < n; ++i)
        {
            outLeft[i] = inLeft[i] + offset;
            outRight[i] = inRight[i] - offset;
        }
    }

private:
    void record(const char* routing)
    {
        if (log != nullptr)
            log->push_back(id + ":" + routing);
    }
};

/** Outputs the value of its parameter 0 "Level" in every channel, whatever the input: a running step in the
    output beyond a fade's slope is a click. */
template <typename T>
class LevelModel : public Pyravin::ProgrammableSpecializedAudioProcessor<T>
{
public:
    explicit LevelModel(float sampleRate = 44100.0f, int inputs = 1, int outputs = 1)
        : Pyravin::ProgrammableSpecializedAudioProcessor<T>("Level", 2, inputs, outputs, sampleRate)
    {
        this->registerParameter(0, "Level", 0.0f, Pyravin::Range<float>());
        this->registerParameter(1, "Other", 0.0f, Pyravin::Range<float>());
        this->reloadProgram();
    }

    int memoryResets = 0;
    int blocks = 0;

protected:
    void onMemoryReset() override { ++memoryResets; }

    using Pyravin::ProgrammableSpecializedAudioProcessor<T>::onProcessMono;
    using Pyravin::ProgrammableSpecializedAudioProcessor<T>::onProcessMonoToStereo;
    using Pyravin::ProgrammableSpecializedAudioProcessor<T>::onProcessStereo;

    void onProcessMono(const T*, T* out, int n) override
    {
        ++blocks;
        const T level = static_cast<T>(this->getParameterValue(0));
        for (int i = 0; i < n; ++i)
            out[i] = level;
    }

    void onProcessMonoToStereo(const T* in, T* outLeft, T* outRight, int n) override
    {
        onProcessMono(in, outLeft, n);
        for (int i = 0; i < n; ++i)
            outRight[i] = -outLeft[i];
    }

    void onProcessStereo(const T* inLeft, const T*, T* outLeft, T* outRight, int n) override
    {
        onProcessMonoToStereo(inLeft, outLeft, outRight, n);
    }
};

} // namespace GraphTesting
