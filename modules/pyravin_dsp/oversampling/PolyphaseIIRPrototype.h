#pragma once

namespace Pyravin
{

/** Design record of one half-band stage of the polyphase oversampler. The transition band is a fraction
    of the stage's higher sample rate, centred on a quarter of that rate, strictly between 0 and 0.5.
    The attenuation (dB) is read only when the coefficient count is 0, in which case the count per
    all-pass path is derived from it. */
template <typename T>
struct PolyphaseIIRPrototype
{
    T transitionBand = T(0.01);
    T attenuation = T(0);
    int coefficientCount = 0;

    bool operator==(const PolyphaseIIRPrototype&) const = default;
};

} // namespace Pyravin
