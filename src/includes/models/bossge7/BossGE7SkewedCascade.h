#pragma once

#include "pyravin_dsp/factorizer/FactorizerSkewedChain.h"

namespace Pyravin
{

/** The GE-7's stages laid out one per lane for the skewed (wavefront) loop: stage s in lane s, each the
    transposed direct form II of a second-order stage, y = b0 x + s0, s0 = (b1 x + s1) - a1 y,
    s1 = b2 x - a2 y. A first-order stage has b2 = a2 = 0, so its s1 stays a zero and its s0 takes the
    value b1 x - a1 y of its own recurrence. Lanes past the cascade's length hold zeros. */
struct BossGE7SkewedLanes
{
    static constexpr int maxStages = 12;

    alignas(64) double b0[maxStages] = {};
    alignas(64) double b1[maxStages] = {};
    alignas(64) double b2[maxStages] = {};
    alignas(64) double a1[maxStages] = {};
    alignas(64) double a2[maxStages] = {};
    alignas(64) double s0[maxStages] = {};
    alignas(64) double s1[maxStages] = {};
};

/** True when this processor runs the skewed loop in the given form (best: AVX2 or wider). */
bool bossGE7SkewedCascadeAvailable(FactorizerSkewedChainForm form = FactorizerSkewedChainForm::best) noexcept;

/** Runs a cascade of count stages (2 to maxStages) over n samples, in may equal out. Stage s works on
    sample k - s at step k, so all stages advance in one vector operation; every stage and sample rounds
    as the stage's own scalar loop does, and the states are those it leaves. best picks the widest form
    the processor has (the EVEX encoding where AVX-512VL is there, GCC builds). Only call with a form
    bossGE7SkewedCascadeAvailable() confirms. */
void runBossGE7SkewedCascade(BossGE7SkewedLanes& lanes, int count, const double* in, double* out, int n,
                             FactorizerSkewedChainForm form = FactorizerSkewedChainForm::best) noexcept;

/** The same cascade stage after stage over the block, each stage in its own loop: the form for processors
    without the vector loop, with the same outputs and states. */
void runBossGE7CascadeByStage(BossGE7SkewedLanes& lanes, int count, const double* in, double* out,
                              int n) noexcept;

} // namespace Pyravin
