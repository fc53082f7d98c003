#include "models/generation4/jcm800/MarshallJCM800HotModV2GeminiCore.h"

#include "devices/triodes/VectorizedPyravinTriodePlateCurrentModelV2.h"
#include "devices/triodes/VectorizedQuadraticToLinearTriodeGridCurrentModel.h"
#include "pyravin_core/platform/ProcessorFeatures.h"
#include "pyravin_core/platform/TargetSections.h"
#include "pyravin_core/text/StringBuilder.h"

namespace Pyravin
{

using Core = MarshallJCM800HotModV2GeminiCore<double, InstructionSet::SSE2Pair>;
using Packed = Core::Packed;

namespace
{
const char* const nodeLabels[Core::numNodes] = {"] vp1 = ", "] vk1 = ", "] vo1 = ", "] vn1 = ",  "] vn2 = ",
                                                "] vg2 = ", "] vp2 = ", "] vk2 = ", "] vlk2 = ", "] vo2 = "};
} // namespace

/**
    The solve instantiated for the instruction sets: the model interfaces on InstructionSet::SSE2Pair (any
   model set), and the inline curves on InstructionSet::SSE2Pair and, where the processor has them, on AVX2
   with 256-bit vectors. The same arithmetic in every form.
*/
struct MarshallJCM800HotModV2GeminiSolvers
{
    static bool throughInterfaces(Core& core) noexcept;
    /** The inline-curve solve in form; nullptr where the build or the processor lacks it. */
    static Core::Solver inlineCurves(Core::InlineForm form) noexcept;
};

namespace
{
namespace sse2
{
using V = Packed;

inline V broadcast(double value) noexcept
{
    return V(value);
}
inline const V& load(const Packed& p) noexcept
{
    return p;
}
inline const V& loadHalves(const Packed& p) noexcept
{
    return p;
}
inline void store(const V& v, Packed& p) noexcept
{
    p = v;
}
inline bool within(const V& d, double tolerance) noexcept
{
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
    const __m128d t = _mm_set1_pd(tolerance);
    const __m128d low = _mm_cmple_pd(_mm_and_pd(d.low, magnitude), t);
    const __m128d high = _mm_cmple_pd(_mm_and_pd(d.high, magnitude), t);
    return _mm_movemask_pd(_mm_and_pd(low, high)) == 3;
}
/** max(v, +0) in each lane, +0 for a NaN (the maximum instruction returns its second operand then). */
inline V nonNegativeOrZero(const V& v) noexcept
{
    return V(_mm_max_pd(v.low, _mm_setzero_pd()), _mm_max_pd(v.high, _mm_setzero_pd()));
}
inline V squareRoot(const V& v) noexcept
{
    return sqrt(v);
}
inline V selectBelow(const V& x, const V& limit, const V& below, const V& otherwise) noexcept
{
    return select(lessThan(x, limit), below, otherwise);
}

/** The model sets' own operations. */
struct InterfaceModels
{
    const Core::TriodeModel& first;
    const Core::TriodeModel& second;

    void firstGrid(const V& g, const V& k, const V& p, V& i, V& dg, V& dk, V& dp) const noexcept
    {
        first.gridCurrentModel->calculateGridCurrentAndDerivatives(g, k, p, i, dg, dk, dp);
    }
    void firstPlate(const V& g, const V& k, const V& p, V& i, V& dg, V& dk, V& dp) const noexcept
    {
        first.plateCurrentModel->calculatePlateCurrentAndDerivatives(g, k, p, i, dg, dk, dp);
    }
    void secondGrid(const V& g, const V& k, const V& p, V& i, V& dg, V& dk, V& dp) const noexcept
    {
        second.gridCurrentModel->calculateGridCurrentAndDerivatives(g, k, p, i, dg, dk, dp);
    }
    void secondPlate(const V& g, const V& k, const V& p, V& i, V& dg, V& dk, V& dp) const noexcept
    {
        second.plateCurrentModel->calculatePlateCurrentAndDerivatives(g, k, p, i, dg, dk, dp);
    }
};

#include "models/generation4/jcm800/MarshallJCM800HotModV2GeminiCoreSolve.inl"
#include "models/generation4/jcm800/MarshallJCM800HotModV2GeminiCurves.inl"
} // namespace sse2
} // namespace

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PYRAVIN_JCM800_AVX 1
#include <immintrin.h>

// The inline-curve solve on 256-bit vectors, compiled once for AVX2 and (with GCC) once more for AVX-512VL,
// whose 32 vector registers hold the iteration's live values that AVX2's 16 spill to the stack. Neither
// form fuses multiplies and adds, so both give the SSE2 results bit for bit.
PYRAVIN_BEGIN_AVX2_SECTION
namespace
{
namespace avx2
{
#include "models/generation4/gemini/GeminiAvxLanes.inl"
#include "models/generation4/jcm800/MarshallJCM800HotModV2GeminiCoreSolve.inl"
#include "models/generation4/jcm800/MarshallJCM800HotModV2GeminiCurves.inl"

bool solveInline(Core& core) noexcept
{
    return solveSample(core, InlineModels(core));
}
} // namespace avx2
} // namespace
PYRAVIN_END_AVX2_SECTION

#if defined(__GNUC__) && !defined(__clang__)
#define PYRAVIN_JCM800_AVX512 1
PYRAVIN_BEGIN_AVX512VL_SECTION
// The iteration is a long chain of dependent vector operations (square roots and divisions among them): GCC's
// scheduling before register allocation, which x86 builds leave off, with its register-pressure model so
// the 32 registers still hold the live values, interleaves the independent parts of the two triodes and of
// the two blocks of the elimination. The same instructions in another order: the same results.
#pragma GCC optimize("schedule-insns,sched-pressure")
namespace
{
namespace avx512
{
#include "models/generation4/gemini/GeminiAvxLanes.inl"
#include "models/generation4/jcm800/MarshallJCM800HotModV2GeminiCoreSolve.inl"
#include "models/generation4/jcm800/MarshallJCM800HotModV2GeminiCurves.inl"

bool solveInline(Core& core) noexcept
{
    return solveSample(core, InlineModels(core));
}
} // namespace avx512
} // namespace
PYRAVIN_END_AVX512VL_SECTION
#endif
#endif

bool MarshallJCM800HotModV2GeminiSolvers::throughInterfaces(Core& core) noexcept
{
    return sse2::solveSample(core, sse2::InterfaceModels{*core.firstTriodeModels, *core.secondTriodeModels});
}

Core::Solver MarshallJCM800HotModV2GeminiSolvers::inlineCurves(Core::InlineForm form) noexcept
{
    switch (form)
    {
    case Core::InlineForm::sse2:
        return [](Core& core) noexcept { return sse2::solveSample(core, sse2::InlineModels(core)); };
    case Core::InlineForm::avx2:
#if PYRAVIN_JCM800_AVX
        if (ProcessorFeatures::hasAvx2())
            return &avx2::solveInline;
#endif
        return nullptr;
    case Core::InlineForm::avx512:
#if PYRAVIN_JCM800_AVX512
        if (ProcessorFeatures::hasAvx512VL())
            return &avx512::solveInline;
#endif
        return nullptr;
    }
    return nullptr;
}

Core::MarshallJCM800HotModV2GeminiCore(const TriodeModel& firstTriode, const TriodeModel& secondTriode,
                                       float sampleRateHz) noexcept
    : firstTriodeModels(&firstTriode), secondTriodeModels(&secondTriode),
      sampleRate(sampleRateHz), outputNodeIndex{vg2Node, vg2Node, vg2Node, vg2Node}, stepFactor(0.72),
      maxIterations(9), tolerance(0.001f), solver(&MarshallJCM800HotModV2GeminiSolvers::throughInterfaces)
{
    inlineCurves = readInlineCurves(firstTriode, firstCurves) && readInlineCurves(secondTriode, secondCurves);
    if (inlineCurves)
        for (const InlineForm form : {InlineForm::avx512, InlineForm::avx2, InlineForm::sse2})
            if (useInlineForm(form))
                break;
}

bool Core::useInlineForm(InlineForm form) noexcept
{
    const Solver formSolver =
        inlineCurves ? MarshallJCM800HotModV2GeminiSolvers::inlineCurves(form) : nullptr;
    if (formSolver == nullptr)
        return false;
    solver = formSolver;
    return true;
}

bool Core::readInlineCurves(const TriodeModel& model, InlineTriodeCurves& curves) noexcept
{
    using Grid = VectorizedQuadraticToLinearTriodeGridCurrentModel<double, InstructionSet::SSE2Pair>;
    using Plate = VectorizedPyravinTriodePlateCurrentModelV2<double, InstructionSet::SSE2Pair>;
    const auto* grid = dynamic_cast<const Grid*>(model.gridCurrentModel);
    const auto* plate = dynamic_cast<const Plate*>(model.plateCurrentModel);
    if (grid == nullptr || plate == nullptr)
        return false;
    for (int lane = 0; lane < numStages; ++lane)
    {
        const auto& g = *static_cast<const Grid::Parameters*>(grid->getParameters(lane));
        curves.gridQuadratic.set(lane, g.a);
        curves.gridLinear.set(lane, g.b);
        curves.gridConstant.set(lane, g.c);
        curves.gridKnee.set(lane, g.knee);
        curves.gridSlope.set(lane, 2.0 * g.a * g.knee + g.b);
        curves.gridKneeCurrent.set(lane, g.a * g.knee * g.knee + g.b * g.knee + g.c);
        const auto& p = *static_cast<const Plate::Parameters*>(plate->getParameters(lane));
        curves.plateMu.set(lane, p.mu);
        curves.platePerveance.set(lane, p.perveance);
        curves.plateOffset.set(lane, p.offset);
        curves.platePerveanceSlope.set(lane, p.perveanceSlope);
        curves.plateKnee.set(lane, p.plateKnee);
    }
    return true;
}

void Core::setComponents(int stage, const MarshallJCM800HotModV2StageComponents& c) noexcept
{
    vb1.set(stage, c.vb1);
    gp1.set(stage, conductance(c.rp1));
    gk1.set(stage, conductance(c.rk1));
    cp1.set(stage, c.cp1);
    cgp1.set(stage, c.cgp1);
    ck1.set(stage, c.ck1);
    cc1.set(stage, c.cc1);
    gc1.set(stage, conductance(c.rc1));
    gs1.set(stage, conductance(c.rs1));
    gs2.set(stage, conductance(c.rs2));
    gsh.set(stage, conductance(c.rsh));
    gg2.set(stage, conductance(c.rg2));
    cs1.set(stage, c.cs1);
    cs2.set(stage, c.cs2);
    gst2.set(stage, conductance(c.rst2));
    vb2.set(stage, c.vb2);
    gp2.set(stage, conductance(c.rp2));
    gk2.set(stage, conductance(c.rk2));
    cp2.set(stage, c.cp2);
    cgp2.set(stage, c.cgp2);
    ck2.set(stage, c.ck2);
    glk2.set(stage, conductance(c.rlk2));
    cc2.set(stage, c.cc2);
    gl2.set(stage, conductance(c.rl2));
    constantsValid = false;
}

void Core::refreshSampleConstants() noexcept
{
    SampleConstants& k = sampleConstants;
    const Packed one(1.0);
    const Packed twoFs(2.0 * static_cast<double>(sampleRate));
    k.Gcp1 = cp1 * twoFs;
    k.Gcgp1 = cgp1 * twoFs;
    k.Gcc1 = cc1 * twoFs;
    k.Gck1 = ck1 * twoFs;
    k.Gcs1 = cs1 * twoFs;
    k.Gcs2 = cs2 * twoFs;
    k.Gcgp2 = cgp2 * twoFs;
    k.Gcp2 = cp2 * twoFs;
    k.Gcc2 = cc2 * twoFs;
    k.Gck2 = ck2 * twoFs;

    // Eliminated nodes: vn1 = a vo1 + b vn2 + ..., vlk2 = lambda vk2 + ..., vo2 = rho vp2 + ...
    const Packed gcs1 = gs1 + k.Gcs1, gcs2 = gs2 + k.Gcs2;
    k.inverseD = one / (gcs1 + gcs2);
    k.a = gcs1 * k.inverseD;
    k.b = gcs2 * k.inverseD;
    k.inverseLk = one / (glk2 + k.Gck2);
    k.lambda = k.Gck2 * k.inverseLk;
    k.inverseO = one / (gl2 + k.Gcc2);
    k.rho = k.Gcc2 * k.inverseO;

    // Parts of the Jacobian that do not depend on the valves.
    k.gcc1 = gc1 + k.Gcc1;
    k.j11Linear = -(gp1 + gc1 + k.Gcp1 + k.Gcgp1 + k.Gcc1);
    k.j22Linear = -(gk1 + k.Gck1);
    k.j33 = -k.gcc1 - gcs1 * (one - k.a);
    k.j34 = gcs1 * k.b;
    k.j43 = gcs2 * k.a;
    k.j44 = -(gcs2 * (one - k.b)) - gst2 - gsh;
    k.j55Linear = -(gst2 + gg2 + k.Gcgp2);
    k.j66Linear = -(gp2 + k.Gcp2 + k.Gcgp2 + k.Gcc2 * (one - k.rho));
    k.j77Linear = -(gk2 + k.Gck2 * (one - k.lambda));
    k.gp1vb1 = gp1 * vb1;
    k.gp2vb2 = gp2 * vb2;

    constantsRate = sampleRate;
    constantsValid = true;
}

void Core::setIdleState(int stage, const SingleStageVoltageState& state, bool resetMemory) noexcept
{
    for (int node = 0; node < numNodes; ++node)
        idleState[node].set(stage, state[node]);
    if (resetMemory)
        resetToIdleState();
}

void Core::resetToIdleState() noexcept
{
    previousInput = Packed();
    for (int node = 0; node < numNodes; ++node)
    {
        nodes[node].previous = idleState[node];
        nodes[node].beforePrevious = idleState[node];
    }
    for (Packed& state : capacitorStates)
        state = Packed();
    laneInputs = Packed();
    for (int node = 0; node < numNodes; ++node)
        lastSolution[node] = Packed();
}

void Core::abandonSample() noexcept
{
    resetToIdleState();
    lastSolution = idleState;
}

void Core::process(double x) noexcept
{
    laneInputs.low = _mm_move_sd(laneInputs.low, _mm_set_sd(x)); // lane 0 := x, lane 1 kept
    input = laneInputs;
    ++iterationCounts.samples;
    if (!solver(*this))
        abandonSample();
}

String Core::VoltageState::toString() const
{
    StringBuilder builder;
    for (int stage = 0; stage < numStages; ++stage)
    {
        for (int node = 0; node < numNodes; ++node)
        {
            builder.newLine(1);
            builder.append(String("[") + stage + nodeLabels[node] +
                           String::valueOf((*this)[node].get(stage), "%.15f") + ";");
        }
        builder.newLine(1);
    }
    return builder.toString();
}

} // namespace Pyravin
