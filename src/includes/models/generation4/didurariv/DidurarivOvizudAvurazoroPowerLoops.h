#pragma once

#include "pyravin_dsp/factorizer/FactorizerSkewedChain.h"
#include "pyravin_dsp/filters/DCFilter.h"

namespace Pyravin::DidurarivOvizudAvurazoroPowerLoops
{

/** A fourth-order transposed direct form II filter as its owner holds it: a[0 .. 4] (a[0] unread),
    b[0 .. 4] and the four memories, which the loop updates. */
struct DirectForm
{
    static constexpr int order = 4;
    const double* a;
    const double* b;
    double* state;
};

/** True when this processor runs the loops (the skewed cascade loop's instruction sets). */
bool available() noexcept;

/** The power amp's grid-drive side in one loop: each input sample (0 where it is not finite) through the
    effects-loop filter, times driveGain, then through the cascade of count sections (2 to 10) laid out in
    lanes. The filter's feedback runs while the cascade works on earlier samples; every sample and memory
    is that of the three stages one after another. out may equal in. Only call when available(). */
void runGridDrive(FactorizerSkewedChainLanes& lanes, int count, DirectForm front, double driveGain,
                  const double* in, double* out, int n) noexcept;

/** The loudspeaker side in one loop: each plate-voltage difference through the output transformer's DC
    blocker, then through the cascade of count sections (2 to 10) in lanes, times gain. The same samples
    and memories as the stages one after another. out may equal in. Only call when available(). */
void runSpeakerTap(FactorizerSkewedChainLanes& lanes, int count, DCFilter& dcBlocker, double gain,
                   const double* in, double* out, int n) noexcept;

} // namespace Pyravin::DidurarivOvizudAvurazoroPowerLoops
