#pragma once

#include "pyravin_core/containers/AutoPointer.h"
#include "pyravin_dsp/factorizer/FilterFactorizerWrapper.h"
#include "pyravin_dsp/filters/IIRFilter.h"
#include "pyravin_dsp/filters/ParametricIIRFilter.h"

#include <cmath>
#include <memory>

namespace Pyravin
{

/** The boost pedal's order-7 tone circuit (bass, treble, volume), run block by block. */
using LiverkickCircuitFactorizer = FilterFactorizerWrapper<double, ParametricIIRFilter<double, 7, 3>, 7>;

/** The overdrive pedal's order-5 tone, level and output network (tone, balance), run sample by sample. */
using DadoToneFactorizer = FilterFactorizerWrapper<double, ParametricIIRFilter<double, 5, 2>, 5>;

/** The cabinet's order-4 speaker-resonance filter (fixed coefficients), in single precision. */
using SpeakerResonanceFactorizer = FilterFactorizerWrapper<float, IIRFilter<float, 4>, 4>;

/** A factorizer over an owned filter as the pedals and the cabinet build theirs: zeros paired with the
    first free poles, roots in ascending magnitude, memory carried over at every refactorisation, and a
    linear 10 ms crossfade when a root magnitude moves by 1000 rad/s or more or the pairing changes. */
template <typename Wrapper, typename ConcreteFilter>
std::unique_ptr<Wrapper> makeCircuitFactorizer(ConcreteFilter* filterToOwn)
{
    using Filter = std::remove_pointer_t<decltype(std::declval<Wrapper&>().filter)>;
    using Threshold = decltype(std::declval<Wrapper&>().rootChangeThreshold);
    AutoPointer<Filter, ObjectAllocator> filter(filterToOwn);
    return std::make_unique<Wrapper>(std::move(filter), Wrapper::AssociateFF, Wrapper::SortAscending,
                                     Wrapper::TransferMemory, Wrapper::LinearCrossfade, Threshold(1000),
                                     false);
}

/** Switches a factorizer to the curved crossfade weight p / (9 - 8 p) over the given time: its length
    ceil(rate x ms / 1000) samples in single precision at the rate the factorizer holds. */
template <typename Wrapper>
void useCurvedCrossfade(Wrapper& wrapper, float milliseconds) noexcept
{
    wrapper.crossfadePolicy = Wrapper::CurvedCrossfade;
    wrapper.crossfadeLength = static_cast<int32_t>(std::ceil(wrapper.sampleRate * milliseconds / 1000.0f));
    wrapper.crossfadePosition = 0;
}

} // namespace Pyravin
