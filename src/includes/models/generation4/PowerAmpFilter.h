#pragma once

#include "devices/SpeakerReactiveLoad.h"
#include "pyravin_dsp/filters/ParametricIIRFilter.h"

namespace Pyravin
{

/** Which node of a power-amp network a filter delivers. */
struct OutputTap
{
    enum Value : int
    {
        GridDrive = 0, // the output valves' grid-drive node, per volt at the network input
        Speaker = 2    // the loudspeaker, per volt at the grid-drive node
    };
};

/**
    Common base of the amplifiers' power-amp network filters: a parametric circuit filter
    that also knows which node it delivers, the loudspeaker load it drives and the
    resistance of the source in front of it. The owner replaces the load by copying a new
    record over it and then calls onParameterValueChange().
*/
template <typename T, int Order, int NumParams, template <typename> class Structure = TDFII,
          int Method = BilinearTransform>
class PowerAmpFilter : public ParametricIIRFilter<T, Order, NumParams, Structure, Method>
{
public:
    PowerAmpFilter(double sourceResistanceOhms, OutputTap::Value tap, float sampleRate)
        : ParametricIIRFilter<T, Order, NumParams, Structure, Method>(sampleRate), outputTap(tap),
          sourceResistance(sourceResistanceOhms)
    {
    }

    OutputTap::Value outputTap;
    SpeakerReactiveLoad load = SpeakerReactiveLoad::defaultLoad();
    double sourceResistance; // ohm
};

/**
    Gives a power-amp network run as two factorized taps a new loudspeaker load: each tap's network
    takes the record and recomputes its coefficients, then both publish their new sets to the audio
    thread. Network is the concrete PowerAmpFilter class both wrappers hold.
*/
template <typename Network, typename Wrapper>
void applySpeakerLoad(Wrapper& gridDriveTap, Wrapper& speakerTap, const SpeakerReactiveLoad& load)
{
    for (Wrapper* wrapper : {&gridDriveTap, &speakerTap})
    {
        auto* network = static_cast<Network*>(wrapper->filter);
        network->load = load;
        network->onParameterValueChange();
    }
    gridDriveTap.publishCoefficients();
    speakerTap.publishCoefficients();
}

} // namespace Pyravin
