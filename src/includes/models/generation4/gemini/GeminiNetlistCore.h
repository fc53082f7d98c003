#pragma once

#include "models/generation4/gemini/GeminiIterationSchedule.h"
#include "models/generation4/gemini/GeminiLaneOperations.h"
#include "models/generation4/gemini/GeminiNetlist.h"
#include "models/generation4/gemini/GeminiNetlistAvx2Solver.h"
#include "models/generation4/gemini/GeminiNetlistSolvers.h"
#include "models/generation4/gemini/GeminiNodalSystem.h"
#include "models/generation4/gemini/GeminiTriodeCurrents.h"
#include "models/generation4/gemini/NewtonIterationCounter.h"

#include <cstdint>
#include <iterator>
#include <utility>

namespace Pyravin
{

/**
    A Gemini preamp solver for one netlist: resistors, capacitors, DC supplies and triodes, solved once per
    sample by Newton's method on the node voltages. Capacitors are trapezoidal companions (conductance
    2 C fs beside the history current -2 C fs u[n-1] - i[n-1], u the voltage across, i the current a to b).
    Each sample starts from the linear prediction 2 v[n-1] - v[n-2] and follows GeminiIterationSchedule
    (restarts from v[n-1] with doubled budgets and shorter steps); the convergence test bounds every
    iterated node's correction by `tolerance`, a NaN never passes. The eliminated nodes are folded into
    the iterated ones exactly each pass (GeminiNodalSystem) and are on their KCL after every pass.

    A sample that does not converge returns the circuit to its idle operating point and publishes the idle
    voltages, so a failure holds the operating point instead of dropping the output to 0 V. A capacitor
    of 0 F keeps no history, so a capacitor switched out carries no current afterwards.

    V is double (one circuit) or PackedType<double, InstructionSet::SSE2Pair> (four circuits with their own
    components, one per lane, solved in lockstep: every lane must converge, and all lanes restart and fail
    together). Netlist provides numNodes, numComponents, iteratedNodes (in an order that keeps the folded
    Jacobian within lowerBand and upperBand of its diagonal), eliminatedNodes, resistors, capacitors and
    triodes (see GeminiNetlist.h); TriodeModel is the record evaluateTriode takes for V.
*/
template <class Netlist, typename V, typename TriodeModel>
class GeminiNetlistCore
{
public:
    using NetlistType = Netlist;
    using Value = V;
    static constexpr int numNodes = Netlist::numNodes;
    static constexpr int numComponents = Netlist::numComponents;
    static constexpr int numIterated = static_cast<int>(std::size(Netlist::iteratedNodes));
    static constexpr int numEliminated = static_cast<int>(std::size(Netlist::eliminatedNodes));
    static constexpr int numResistors = static_cast<int>(std::size(Netlist::resistors));
    static constexpr int numCapacitors = static_cast<int>(std::size(Netlist::capacitors));
    static constexpr int numTriodes = static_cast<int>(std::size(Netlist::triodes));

    /** A node's solutions of the two previous samples. */
    struct NodeHistory
    {
        V previous, beforePrevious;
    };

    /** Conductance of a resistance as stored: 0 (open) above 1e8 ohm. */
    static double conductance(double resistance) noexcept
    {
        return resistance > 1e8 ? 0.0 : 1.0 / resistance;
    }

    /** Whether component entry `entry` is a resistor (stored as its conductance). */
    static constexpr bool isResistor(int entry) noexcept
    {
        for (const GeminiTwoTerminal& r : Netlist::resistors)
            if (r.entry == entry)
                return true;
        return false;
    }

    /** A table value (V, ohm, F) in stored form: resistors as conductances, the rest unchanged. */
    static double storedValue(int entry, double value) noexcept
    {
        return isResistor(entry) ? conductance(value) : value;
    }

    /** A terminal's position in the node equations: iterated nodes first, then eliminated ones; -1 if fixed.
     */
    static constexpr int positionOf(int terminal) noexcept
    {
        for (int i = 0; i < numIterated; ++i)
            if (Netlist::iteratedNodes[i] == terminal)
                return i;
        for (int e = 0; e < numEliminated; ++e)
            if (Netlist::eliminatedNodes[e] == terminal)
                return numIterated + e;
        return -1;
    }

    /** The shape of the node equations: sizes, band, and the iterated positions each eliminated node touches.
     */
    struct Pattern
    {
        static constexpr int numIterated = GeminiNetlistCore::numIterated;
        static constexpr int numEliminated = GeminiNetlistCore::numEliminated;
        static constexpr int lower = Netlist::lowerBand;
        static constexpr int upper = Netlist::upperBand;
        static constexpr int maxNeighbours = 8;
        static constexpr int rows = numEliminated > 0 ? numEliminated : 1;

        struct Neighbours
        {
            int count[rows] = {};
            int positions[rows][maxNeighbours] = {};
        };

        static constexpr Neighbours find() noexcept
        {
            Neighbours found;
            for (int e = 0; e < numEliminated; ++e)
            {
                const int node = Netlist::eliminatedNodes[e];
                const auto add = [&](int terminal)
                {
                    const int position = positionOf(terminal);
                    if (position < 0 || position >= numIterated)
                        return;
                    for (int n = 0; n < found.count[e]; ++n)
                        if (found.positions[e][n] == position)
                            return;
                    found.positions[e][found.count[e]++] = position;
                };
                for (const GeminiTwoTerminal& r : Netlist::resistors)
                    add(r.a == node ? r.b : r.b == node ? r.a : -1);
                for (const GeminiTwoTerminal& c : Netlist::capacitors)
                    add(c.a == node ? c.b : c.b == node ? c.a : -1);
            }
            return found;
        }

        static constexpr Neighbours found = find();
        static constexpr const int (&neighbourCount)[rows] = found.count;
        static constexpr const int (&neighbours)[rows][maxNeighbours] = found.positions;

        /** Folding an eliminated node couples its neighbours to one another: they must lie within the band.
         */
        static constexpr bool foldsWithinBand() noexcept
        {
            for (int e = 0; e < numEliminated; ++e)
                for (int m = 0; m < found.count[e]; ++m)
                    for (int n = 0; n < found.count[e]; ++n)
                    {
                        const int distance = found.positions[e][n] - found.positions[e][m];
                        if (distance > upper || -distance > lower)
                            return false;
                    }
            return true;
        }
        static_assert(foldsWithinBand(), "the iterated node order must keep the folded Jacobian banded");
    };

    /**
        Input history, node histories := the idle state (so the next prediction is the idle state),
        capacitor currents := 0, published voltages := 0.
    */
    void resetToIdleState() noexcept
    {
        previousInput = V();
        for (int node = 0; node < numNodes; ++node)
        {
            nodes[node].previous = idleState[node];
            nodes[node].beforePrevious = idleState[node];
            nodeVoltages[node] = V();
        }
        for (V& current : capacitorCurrents)
            current = V();
    }

    /** Samples solved and the Newton passes they took. */
    NewtonIterationCounts iterationCounts;
    const TriodeModel* triodeModels[numTriodes];
    float sampleRate;
    /** Supplies (V), conductances (S) of the resistors, capacitances (F), in entry order. */
    V components[numComponents] = {};
    V idleState[numNodes] = {};
    V input = {};
    V previousInput = {};
    NodeHistory nodes[numNodes] = {};
    V capacitorCurrents[numCapacitors] = {};
    /** The last sample's solution in node order (the idle voltages after a failed sample). */
    V nodeVoltages[numNodes] = {};
    float tolerance = 0.001f;

    /** One sample's Newton solve: true, with the solution made the state, when it converged. */
    using Solver = bool (*)(GeminiNetlistCore&) noexcept;

protected:
    GeminiNetlistCore(const TriodeModel* const (&models)[numTriodes], float sampleRateHz,
                      Solver solveWith) noexcept
        : sampleRate(sampleRateHz), solver(solveWith)
    {
        for (int t = 0; t < numTriodes; ++t)
            triodeModels[t] = models[t];
    }

    /** Solves the sample whose input is `input`; returns whether it converged (else the core is at idle). */
    bool solveSample() noexcept
    {
        ++iterationCounts.samples;
        if (solver(*this))
            return true;
        resetToIdleState();
        for (int node = 0; node < numNodes; ++node)
            nodeVoltages[node] = idleState[node];
        return false;
    }

    Solver solver;
};

/**
    A Gemini core of four chained stages, one per lane of PackedType<double, InstructionSet::SSE2Pair>:
    lane 0 takes the new sample, lanes 1 to 3 the inputs the owner cascades into laneInputs
    (GeminiLaneCascade.h); Record is the stage's named component record and Netlist::entriesOf lists its
    fields in entry order.
*/
template <class Netlist, class Record>
class alignas(32) GeminiFourLaneCore
    : public GeminiNetlistCore<Netlist, PackedType<double, InstructionSet::SSE2Pair>,
                               VectorizedTriodeModel<double, InstructionSet::SSE2Pair>>,
      public NewtonIterationCounter
{
public:
    using Base = GeminiNetlistCore<Netlist, PackedType<double, InstructionSet::SSE2Pair>,
                                   VectorizedTriodeModel<double, InstructionSet::SSE2Pair>>;
    using Packed = PackedType<double, InstructionSet::SSE2Pair>;
    using TriodeModel = VectorizedTriodeModel<double, InstructionSet::SSE2Pair>;
    static constexpr int numLanes = Packed::numLanes;

    /** Node voltages of one stage in node order. */
    using SingleStageVoltageState = GeminiNodeVoltages<Base::numNodes>;

    /** Stores a stage's table into lane `stage` in stored form; the other lanes and the state stay. */
    void setComponents(int stage, const Record& record) noexcept
    {
        const auto values = Netlist::entriesOf(record);
        for (int entry = 0; entry < Base::numComponents; ++entry)
            this->components[entry].set(stage, Base::storedValue(entry, values[static_cast<size_t>(entry)]));
    }

    /** Stores lane `stage`'s idle state; with resetMemory, resets all four lanes to idle. */
    void setIdleState(int stage, const SingleStageVoltageState& state, bool resetMemory) noexcept
    {
        for (int node = 0; node < Base::numNodes; ++node)
            this->idleState[node].set(stage, state.node[node]);
        if (resetMemory)
            resetToIdleState();
    }

    /** The reset of every lane to idle; the lane inputs become 0. */
    void resetToIdleState() noexcept
    {
        Base::resetToIdleState();
        laneInputs = Packed();
    }

    /** One sample with x into lane 0 and laneInputs' lanes 1 to 3 into the others. */
    void process(double x) noexcept
    {
        laneInputs.set(0, x);
        this->input = laneInputs;
        if (!this->solveSample())
            laneInputs = Packed();
    }

    /** Lane k's output: its node outputIndex[k] of the last sample. */
    double laneOutput(int lane) const noexcept { return this->nodeVoltages[outputIndex[lane]].get(lane); }

    NewtonIterationCounts getNewtonIterationCounts() const noexcept override { return this->iterationCounts; }

    Packed laneInputs;
    int32_t outputIndex[numLanes];
    /** The triode positions' curve constants, when their models are the framework's four-lane fits. */
    GeminiInlineTriodeCurves inlineCurves[Base::numTriodes];

protected:
    /** Solves with `solveWith` from now on (the same netlist in another instruction set). */
    void useSolver(typename Base::Solver solveWith) noexcept { this->solver = solveWith; }

    GeminiFourLaneCore(const TriodeModel& first, const TriodeModel& second, float sampleRateHz,
                       int defaultOutput) noexcept
        : Base({&first, &second}, sampleRateHz, &GeminiNetlistSolvers::solveThroughInterfaces<Base>),
          outputIndex{defaultOutput, defaultOutput, defaultOutput, defaultOutput}
    {
        const bool curvesRead = inlineCurves[0].read(first) && inlineCurves[1].read(second);
        useSolver(GeminiNetlistSolvers::fastestSolver<GeminiFourLaneCore>(curvesRead));
    }
};

} // namespace Pyravin
