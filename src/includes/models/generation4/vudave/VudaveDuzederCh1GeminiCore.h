#pragma once

#include "models/generation4/gemini/GeminiNetlistCore.h"
#include "models/generation4/gemini/GeminiNetlistScalarCurves.h"
#include "models/generation4/vudave/VudaveDuzederStageRecords.h"

#include <array>

namespace Pyravin
{

/**
    The channel 1 netlist: V1 (grid = the input, cathode node 1, plate node 0), its coupling capacitor into
    node 2, the network of nodes 2 to 5 with the volume resistor at node 5, V2 (grid node 6, cathode node 8,
    plate node 7) and the cathode follower V3 (grid node 7, cathode node 9, plate on its supply) with its
    output coupling into node 10. Nodes 2, 4 and 10 are eliminated.
*/
struct VudaveDuzederCh1Netlist
{
    static constexpr int numNodes = 11;
    static constexpr int numComponents = 28;
    static constexpr int iteratedNodes[8] = {1, 0, 3, 5, 6, 7, 8, 9};
    static constexpr int eliminatedNodes[3] = {2, 4, 10};
    static constexpr int lowerBand = 2;
    static constexpr int upperBand = 2;

    static constexpr GeminiTwoTerminal resistors[13] = {{3, GeminiTerminal::supply(0), 0},
                                                        {7, 1, GeminiTerminal::ground},
                                                        {9, 2, GeminiTerminal::ground},
                                                        {10, 2, 3},
                                                        {13, 3, GeminiTerminal::ground},
                                                        {14, 4, 3},
                                                        {16, 4, 5},
                                                        {18, 5, 6},
                                                        {19, 5, GeminiTerminal::ground},
                                                        {21, GeminiTerminal::supply(1), 7},
                                                        {23, 8, GeminiTerminal::ground},
                                                        {25, 9, GeminiTerminal::ground},
                                                        {27, 10, GeminiTerminal::ground}};
    /** In the order of capacitorCurrents: entries 4, 5, 6, 8, 11, 12, 15, 17, 20, 22, 24, 26. */
    static constexpr GeminiTwoTerminal capacitors[12] = {{4, GeminiTerminal::ground, 0},
                                                         {5, GeminiTerminal::input, 0},
                                                         {6, 0, 2},
                                                         {8, 1, GeminiTerminal::ground},
                                                         {11, 2, 5},
                                                         {12, 2, 3},
                                                         {15, 3, 4},
                                                         {17, 4, 5},
                                                         {20, 6, 7},
                                                         {22, GeminiTerminal::ground, 7},
                                                         {24, 8, GeminiTerminal::ground},
                                                         {26, 9, 10}};
    static constexpr GeminiTriode triodes[3] = {
        {0, GeminiTerminal::input, 1, 0}, {1, 6, 8, 7}, {2, 7, 9, GeminiTerminal::supply(2)}};

    static std::array<double, numComponents> entriesOf(const VudaveDuzederCh1Components& c) noexcept
    {
        return {c.vb1,  c.vb2, c.vb3, c.rp1, c.cp1, c.cgp1, c.cc1, c.rk1, c.ck1, c.r2,
                c.r23,  c.c25, c.c23, c.r3,  c.r43, c.c34,  c.r45, c.c45, c.r56, c.rv,
                c.cgp2, c.rp2, c.cp2, c.rk2, c.ck2, c.rk3,  c.cc3, c.rl3};
    }
};

template <typename T>
class VudaveDuzederCh1GeminiCore;

/**
    Scalar solver of the Vudave Duzeder's channel 1 preamp: two gain stages V1 and V2 with the volume
    network between them and the cathode follower V3 direct-coupled to V2's plate, in one netlist of eight
    iterated nodes. Its output is V3's cathode (node 9 once the owner sets outputIndex), without delay.
*/
template <>
class VudaveDuzederCh1GeminiCore<double>
    : public GeminiNetlistCore<VudaveDuzederCh1Netlist, double, CompositeTriodeModel>,
      public NewtonIterationCounter
{
public:
    /** Component entries, in the order of VudaveDuzederCh1Components. */
    enum Component
    {
        vb1,
        vb2,
        vb3,
        rp1,
        cp1,
        cgp1,
        cc1,
        rk1,
        ck1,
        r2,
        r23,
        c25,
        c23,
        r3,
        r43,
        c34,
        r45,
        c45,
        r56,
        rv,
        cgp2,
        rp2,
        cp2,
        rk2,
        ck2,
        rk3,
        cc3,
        rl3
    };

    using VoltageState = GeminiNodeVoltages<numNodes>;

    using Base = GeminiNetlistCore<VudaveDuzederCh1Netlist, double, CompositeTriodeModel>;

    /**
        V1, V2 and V3; until the owner sets it, the output is node 6. The triodes are evaluated inline when
        their models are the framework's quadratic-to-linear grid and three-halves-power plate laws, else
        through the model interfaces.
    */
    VudaveDuzederCh1GeminiCore(const CompositeTriodeModel& v1, const CompositeTriodeModel& v2,
                               const CompositeTriodeModel& v3, float sampleRateHz) noexcept
        : GeminiNetlistCore({&v1, &v2, &v3}, sampleRateHz,
                            &GeminiNetlistSolvers::solveThroughInterfaces<GeminiNetlistCore>)
    {
        if (inlineCurves[0].read(v1) && inlineCurves[1].read(v2) && inlineCurves[2].read(v3))
            solver = GeminiNetlistSolvers::fastestScalarInlineSolver<VudaveDuzederCh1GeminiCore>();
    }

    /** Stores the circuit in stored form; the state stays. */
    void setComponents(const VudaveDuzederCh1Components& record) noexcept
    {
        const auto values = VudaveDuzederCh1Netlist::entriesOf(record);
        for (int entry = 0; entry < numComponents; ++entry)
            components[entry] = storedValue(entry, values[static_cast<size_t>(entry)]);
    }

    /** Stores the idle state; with resetMemory, resets to it. */
    void setIdleState(const VoltageState& state, bool resetMemory) noexcept
    {
        for (int node = 0; node < numNodes; ++node)
            idleState[node] = state.node[node];
        if (resetMemory)
            resetToIdleState();
    }

    /** One sample; returns node outputIndex (its idle voltage when the sample failed). */
    double process(double x) noexcept
    {
        input = x;
        solveSample();
        return nodeVoltages[outputIndex];
    }

    NewtonIterationCounts getNewtonIterationCounts() const noexcept override { return iterationCounts; }

    int32_t outputIndex = 6;
    /** The triodes' curve constants, when their models are the framework's laws. */
    GeminiScalarTriodeCurves inlineCurves[numTriodes];
};

} // namespace Pyravin
