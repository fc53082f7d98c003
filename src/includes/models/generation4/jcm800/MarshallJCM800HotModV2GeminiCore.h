#pragma once

#include "devices/simd/PackedType.h"
#include "devices/triodes/VectorizedTriodeModel.h"
#include "models/generation4/gemini/NewtonIterationCounter.h"
#include "models/generation4/jcm800/MarshallJCM800HotModV2StageRecords.h"
#include "pyravin_core/text/String.h"

#include <cstdint>

namespace Pyravin
{

template <typename T, InstructionSet Set>
class MarshallJCM800HotModV2GeminiCore;

/**
    Four-lane solver of the JCM800 preamp: five triodes as four chained dual-triode stages,
    one stage per lane, each stage the first triode with its plate, cathode and coupling
    networks and the second triode they drive. The owner feeds stage k + 1 with stage k's
    output of the previous sample.

    Each sample is one nonlinear nodal system of seven voltages per stage (vp1 vk1 vo1 vn2
    vg2 vp2 vk2; vn1, vlk2 and vo2 are eliminated in closed form), capacitors as trapezoidal
    companions (conductance 2 C fs, state = the capacitor's current at the last accepted
    sample), solved by damped Newton iteration from a linear prediction, with the 7 x 7
    Jacobian solved exactly by elimination along the circuit's chain. Convergence, restart
    and giving up are decided for all four lanes together.

    Resistors are stored as conductances (0 above 1e8 ohm); capacitances in farads.

    Built for InstructionSet::SSE2Pair: the four lanes live in two 128-bit SSE2 vectors, which every
    x86-64 processor runs. On processors with AVX2 or AVX-512VL the same solve source, compiled again for
    256-bit vectors, is chosen at run time (same results bit for bit); the SSE2 form stays the baseline.
*/
template <>
class alignas(32) MarshallJCM800HotModV2GeminiCore<double, InstructionSet::SSE2Pair>
{
public:
    using Packed = PackedType<double, InstructionSet::SSE2Pair>;
    using TriodeModel = VectorizedTriodeModel<double, InstructionSet::SSE2Pair>;

    static constexpr int numStages = 4;
    static constexpr int numNodes = 10;

    enum Node
    {
        vp1Node,  // plate of the first triode
        vk1Node,  // cathode of the first triode
        vo1Node,  // far side of the coupling capacitor cc1
        vn1Node,  // junction of rs1 and rs2
        vn2Node,  // junction of rs2, rsh and rst2 (gain-pot wiper in stage 0)
        vg2Node,  // grid of the second triode
        vp2Node,  // plate of the second triode
        vk2Node,  // cathode of the second triode
        vlk2Node, // junction of ck2 and rlk2
        vo2Node   // far side of the output coupling capacitor cc2
    };

    /** Node voltages of all four stages (element k: stage k), also readable by node index. */
    struct alignas(32) VoltageState
    {
        Packed vp1, vk1, vo1, vn1, vn2, vg2, vp2, vk2, vlk2, vo2;

        Packed& operator[](int node) noexcept { return (&vp1)[node]; }
        const Packed& operator[](int node) const noexcept { return (&vp1)[node]; }

        /**
            One line "[stage] name = value;" per node, stage by stage, each stage preceded by
            an empty line and the text ending with a line feed; values with "%.15f", a zero
            as "0". Allocates: diagnostics only.
        */
        String toString() const;
    };

    /** Node voltages of one stage, in node order. */
    using SingleStageVoltageState = MarshallJCM800HotModV2StageVoltages;

    /**
        Voltage of one node: the last two accepted samples, and room for the Newton iterate, which the solve
        keeps in registers instead (current is not written).
    */
    struct NodeHistory
    {
        Packed current, previous, beforePrevious;
    };

    /** Capacitors with a state, in the order of capacitorStates. */
    enum Capacitor
    {
        cp1State,
        cgp1State,
        cc1State,
        ck1State,
        cs1State,
        cs2State,
        cgp2State,
        cp2State,
        cc2State,
        ck2State,
        numCapacitors
    };

    MarshallJCM800HotModV2GeminiCore(const TriodeModel& firstTriode, const TriodeModel& secondTriode,
                                     float sampleRateHz) noexcept;

    /**
        Stores one stage's record (vb1 rp1 rk1 cp1 cgp1 ck1 cc1 rc1 rs1 rs2 rsh rg2 cs1 cs2
        rst2 vb2 rp2 rk2 cp2 cgp2 ck2 rlk2 cc2 rl2) in element stage of the component
        members; nothing else changes.
    */
    void setComponents(int stage, const MarshallJCM800HotModV2StageComponents& components) noexcept;

    /** Stores one stage's idle point; with resetMemory, resets all four stages to their idle points. */
    void setIdleState(int stage, const SingleStageVoltageState& state, bool resetMemory) noexcept;

    /**
        Both node histories := the idle state, capacitor states, previous and lane inputs
        := 0, lastSolution := 0.
    */
    void resetToIdleState() noexcept;

    /**
        Advances all four stages by one sample with x as stage 0's input (elements 1 to 3 of
        laneInputs are the owner's). On success lastSolution holds the node voltages; a
        sample that does not converge within three attempts returns the core to its idle
        state, and lastSolution then holds the idle voltages, so the stages' outputs hold
        their operating point instead of dropping to 0 V.
    */
    void process(double x) noexcept;

    /** Conductance of a resistance as stored: 0 (open) above 1e8 ohm. */
    static double conductance(double resistance) noexcept
    {
        return resistance > 1e8 ? 0.0 : 1.0 / resistance;
    }

    const TriodeModel* firstTriodeModels;
    const TriodeModel* secondTriodeModels;
    float sampleRate;

    // The stored record: supplies (V), conductances (S), capacitances (F).
    Packed vb1, vb2, gp1, cp1, cgp1, gc1, cc1, gk1, ck1, gs1, cs1, gs2, cs2, gst2, gsh, gg2, cgp2, gp2, cp2,
        cc2, gk2, ck2, glk2, gl2;

    VoltageState idleState;
    Packed input;
    Packed previousInput;
    NodeHistory nodes[numNodes];
    Packed capacitorStates[numCapacitors];
    Packed laneInputs;
    VoltageState lastSolution;
    int32_t outputNodeIndex[numStages];
    Packed stepFactor;
    int32_t maxIterations;
    float tolerance;

    /** Samples solved and the Newton iterations they took (all four lanes advance together). */
    NewtonIterationCounts iterationCounts;

    /** Budget at which a sample is given up: a third failed attempt doubles it past this. */
    static constexpr int32_t abandonBudget = 40;

    /**
        Curve constants of the framework's quadratic-to-linear grid model and linear-q plate model,
        read from the model objects at construction when both triode positions use those types: the
        solve then evaluates the curves inline instead of through the model interfaces.
    */
    struct InlineTriodeCurves
    {
        Packed gridQuadratic, gridLinear, gridConstant, gridKnee, gridSlope, gridKneeCurrent;
        Packed plateMu, platePerveance, plateOffset, platePerveanceSlope, plateKnee;
    };

    /** What the solve derives from the components and the rate alone (Gx: companion conductances 2 C fs). */
    struct SampleConstants
    {
        Packed Gcp1, Gcgp1, Gcc1, Gck1, Gcs1, Gcs2, Gcgp2, Gcp2, Gcc2, Gck2;
        Packed inverseD, a, b, inverseLk, lambda, inverseO, rho;
        Packed gcc1, j11Linear, j22Linear, j33, j34, j43, j44, j55Linear, j66Linear, j77Linear;
        Packed gp1vb1, gp2vb2;
    };

    /**
        The constants for the present components and rate: recomputed after setComponents, after
        componentsChanged() and when sampleRate differs from the rate they were made for. An owner that
        writes component members directly calls componentsChanged() before the next solve.
    */
    const SampleConstants& getSampleConstants() noexcept
    {
        if (!constantsValid || constantsRate != sampleRate)
            refreshSampleConstants();
        return sampleConstants;
    }

    void componentsChanged() noexcept { constantsValid = false; }

    /** The curves of the first and the second triode position, when usesInlineCurves(). */
    InlineTriodeCurves firstCurves;
    InlineTriodeCurves secondCurves;

    bool usesInlineCurves() const noexcept { return inlineCurves; }

    /** The instruction sets the inline-curve solve is built for; all give the same results bit for bit. */
    enum class InlineForm
    {
        sse2,
        avx2,
        avx512 // AVX-512VL on 256-bit vectors: twice the registers of AVX2
    };

    /**
        Solves with the inline curves in form from now on (construction picks the widest the processor
        runs); false, nothing changed, when the curves are not inline or the build or processor lacks form.
    */
    bool useInlineForm(InlineForm form) noexcept;

private:
    void abandonSample() noexcept;
    static bool readInlineCurves(const TriodeModel& model, InlineTriodeCurves& curves) noexcept;

    using Solver = bool (*)(MarshallJCM800HotModV2GeminiCore&) noexcept;

    void refreshSampleConstants() noexcept;

    Solver solver;
    bool inlineCurves = false;
    SampleConstants sampleConstants;
    float constantsRate = 0.0f;
    bool constantsValid = false;

    friend struct MarshallJCM800HotModV2GeminiSolvers;
};

} // namespace Pyravin
