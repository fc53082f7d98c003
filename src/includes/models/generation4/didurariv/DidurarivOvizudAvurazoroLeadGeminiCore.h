#pragma once

#include "devices/simd/PackedType.h"
#include "devices/triodes/VectorizedTriodeModel.h"
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroData.h"
#include "models/generation4/gemini/GeminiInlineTriodeCurves.h"
#include "models/generation4/gemini/NewtonIterationCounter.h"

#include <cstdint>

namespace Pyravin
{

/**
    Four-lane Gemini solver of the lead channel: four copies of one dual-triode stage solved together,
    one per lane, the owner feeding lane k + 1 with lane k's result of the previous sample.

    One lane: triode 1 (grid = the lane input vg1, plate vp1, cathode vk1) with its plate load, cathode
    network and the coupling and divider network vo1, vn1, vn2 that drives triode 2 (grid vg2, plate
    vp2, cathode vk2) with its plate load, cathode network (vlk2) and output coupling (vo2). Seven node
    voltages are iterated (vp1 vk1 vo1 vn1 vg2 vp2 vk2); vn2, vlk2 and vo2 are linear in them and
    eliminated. Capacitors are trapezoidal companions (conductance 2 C fs, history = the capacitor's
    current at the last accepted sample). Each sample is solved by Newton's method on the GeminiIteration
    schedule, all lanes in lockstep; the 7 x 7 Newton system is solved in closed form by blocks (the two
    triodes by Cramer's rule, then the 2 x 2 system of vo1 and vn1 left between them).

    When both triode positions use the framework's quadratic-to-linear grid model and linear-q plate
    model, the curves are evaluated inline, on 256-bit AVX vectors where the processor has them; any other
    model set goes through the model interfaces. Every form runs the same IEEE operations in the same
    order (no fused multiply-add), so all give the same node voltages bit for bit.

    The plate law's factor Vpk / (Vpk + knee) has a pole at Vpk = -knee beyond which it gives current
    again; the plate voltage the law sees is held at or above the cathode (no current and no slope
    below it), so Newton cannot settle on that second, unphysical root.

    Resistors are held as conductances (0 above 1e8 ohm), capacitances in farads.
*/
class alignas(32) DidurarivOvizudAvurazoroLeadGeminiCore
{
public:
    using Packed = PackedType<double, InstructionSet::SSE2Pair>;
    using TriodeModel = VectorizedTriodeModel<double, InstructionSet::SSE2Pair>;
    using SingleStageVoltageState = DidurarivOvizudAvurazoroData::LeadStageIdle;

    static constexpr int numLanes = 4;
    static constexpr int numNodes = 10;

    enum Node
    {
        vp1Node,
        vk1Node,
        vo1Node,
        vn1Node,
        vn2Node,
        vg2Node,
        vp2Node,
        vk2Node,
        vlk2Node,
        vo2Node
    };

    DidurarivOvizudAvurazoroLeadGeminiCore(const TriodeModel& firstTriode, const TriodeModel& secondTriode,
                                           float sampleRateHz) noexcept;

    /** Stores one lane's components; nothing else changes. */
    void setComponents(int lane,
                       const DidurarivOvizudAvurazoroData::LeadStageComponents& components) noexcept;

    /** Stores one lane's idle voltages; with resetMemory, returns all four lanes to idle. */
    void setIdleState(int lane, const SingleStageVoltageState& state, bool resetMemory) noexcept;

    /** Node histories := idle, capacitor histories, inputs and previous input := 0, outputs := idle. */
    void resetToIdleState() noexcept;

    /**
        Solves one sample of all four lanes with x as lane 0's input (lanes 1 to 3 of inputs are the
        owner's). outputs then holds the accepted node voltages; after a failed sample the solver is
        back at idle and outputs holds the idle voltages, so every lane hands on its operating point.
        Returns whether the sample converged.
    */
    bool process(double x) noexcept;

    /** Writes the gain pot's legs of lane 0 (conductances, S). */
    void setGainLegs(double upperConductance, double lowerConductance) noexcept
    {
        g11.set(0, upperConductance);
        g12.set(0, lowerConductance);
        componentsChanged();
    }

    /** To be called by an owner that writes component members directly, before the next sample. */
    void componentsChanged() noexcept { constantsValid = false; }

    /** Whether the triode curves are evaluated inline rather than through the model interfaces. */
    bool usesInlineCurves() const noexcept { return inlineCurves; }

    /** The sum of the currents into every iterated node at the idle state, for each lane (A). */
    void idleResiduals(Packed (&residuals)[7]) noexcept;

    Packed inputs;
    Packed outputs[numNodes];
    int32_t outputNodeIndex[numLanes] = {vg2Node, vg2Node, vg2Node, vg2Node};
    float sampleRate;

    /** Samples solved and the Newton iterations they took (all four lanes advance together). */
    NewtonIterationCounts iterationCounts;

    // Components by their number in LeadStageComponents: e supplies (V), g conductances (S), c capacitances
    // (F).
    Packed e1, g1, g2, c3, c4, c5, g6, c7, g8, g9, g10, g11, g12, c13, c14, c15, g16, e2, g18, g19, c20, c21,
        c22, c23, g24, g25, c26;

private:
    friend struct DidurarivOvizudAvurazoroLeadSolvers;
    using Solver = bool (*)(DidurarivOvizudAvurazoroLeadGeminiCore&) noexcept;

    /** What a sample's solve derives from the components and the rate alone (y: companion conductances). */
    struct SampleConstants
    {
        Packed y3, y4, y5, y7, y13, y14, y15, y20, y21, y22, y23, y26;
        Packed inverseD4, inverseD8, inverseD9; // of the denominators of vn2, vlk2, vo2
        // The Jacobian's entries that depend on the components and the rate only.
        Packed j00, j11, j22, j23, j33, j34, j44, j55, j66, g67;
        Packed g11PlusY14;
        // The eliminated nodes' slopes: vn2 by vn1 and by vg2, vo2 by vp2, vlk2 by vk2.
        Packed n2ByVn1, n2ByVg2, o2ByVp2, lk2ByVk2;
    };

    /** The constants for the present components and rate (recomputed when either has changed). */
    const SampleConstants& getSampleConstants() noexcept
    {
        if (!constantsValid || constantsRate != sampleRate)
            refreshSampleConstants();
        return constants;
    }
    void refreshSampleConstants() noexcept;

    const TriodeModel& firstModels;
    const TriodeModel& secondModels;
    GeminiInlineTriodeCurves firstCurves;
    GeminiInlineTriodeCurves secondCurves;
    bool inlineCurves = false;
    Solver solver;
    SampleConstants constants;
    float constantsRate = 0.0f;
    bool constantsValid = false;

    Packed idle[numNodes];
    Packed previous[numNodes];
    Packed beforePrevious[numNodes];
    Packed input;
    Packed previousInput;
    // Capacitor histories, by component number.
    Packed h3, h4, h5, h7, h13, h14, h15, h20, h21, h22, h23, h26;
};

} // namespace Pyravin
