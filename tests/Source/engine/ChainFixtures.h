#pragma once

#include "devices/AmpSimulatorProcessor.h"
#include "engine/slots/KavaroModule.h"

#include <memory>

namespace KavaroTest
{

/** A stand-in model processor: mono in, mono out, a gain, and the last speaker load it was given. */
class StandInProcessor : public Pyravin::AmpSimulatorProcessor<double>
{
public:
    explicit StandInProcessor(float gain = 1.0f)
        : Pyravin::AmpSimulatorProcessor<double>("Stand-in", 2, 1, 1, 44100.0f), gain(gain)
    {
    }

    void setSpeakerLoad(const Pyravin::SpeakerReactiveLoad& load) override
    {
        // Only the latest load is kept; the count tells a repeated equal load from no call.
        lastLoad = load;
        ++loadCount;
    }

    Pyravin::SpeakerReactiveLoad lastLoad{};
    int loadCount = 0;

protected:
    using Pyravin::AmpSimulatorProcessor<double>::onProcessMono;
    void onProcessMono(const double* in, double* out, int n) override
    {
        for (int i = 0; i < n; ++i)
            out[i] = gain * in[i];
    }

private:
    double gain;
};

inline std::unique_ptr<KavaroModule::Instance> makeInstance(Kavaro::Model::Value model, float gain = 1.0f)
{
    return std::make_unique<KavaroModule::Instance>(model, nullptr, std::make_unique<StandInProcessor>(gain),
                                                    std::make_unique<StandInProcessor>(gain));
}

inline StandInProcessor& standIn(KavaroModule::Instance& instance, int channel)
{
    return static_cast<StandInProcessor&>(instance.getProcessor(channel));
}

} // namespace KavaroTest
