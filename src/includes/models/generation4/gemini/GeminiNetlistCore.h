#pragma once

#include "models/generation4/gemini/GeminiIterationSchedule.h"
#include "models/generation4/gemini/GeminiLaneOperations.h"
#include "models/generation4/gemini/GeminiNetlist.h"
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
    static constexpr int numNodes = Netlist::numNodes;
    static constexpr int numComponents = Netlist::numComponents;
    static constexpr int numIterated = static_cast<int>(std::size(Netlist::iteratedNodes));
    static constexpr int numEliminated = static_cast<int>(std::size(Netlist::eliminatedNodes));
    static constexpr int numResistors = static_cast<int>(std::size(Netlist::resistors));
    static constexpr int numCapacitors = static_cast<int>(std::size(Netlist::capacitors));
    static constexpr int numTriodes = static_cast<int>(std::size(Netlist::triodes));

    /** A node's Newton estimate of this sample and its solutions of the two previous samples. */
    struct NodeHistory
    {
        V estimate, previous, beforePrevious;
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

protected:
    GeminiNetlistCore(const TriodeModel* const (&models)[numTriodes], float sampleRateHz) noexcept
        : sampleRate(sampleRateHz)
    {
        for (int t = 0; t < numTriodes; ++t)
            triodeModels[t] = models[t];
    }

    /** Solves the sample whose input is `input`; returns whether it converged (else the core is at idle). */
    bool solveSample() noexcept
    {
        ++iterationCounts.samples;
        prepareCapacitors(std::make_index_sequence<numCapacitors>());
        Iteration iteration{*this};
        if (GeminiIterationSchedule::run(iteration))
        {
            accept(std::make_index_sequence<numCapacitors>());
            return true;
        }
        resetToIdleState();
        for (int node = 0; node < numNodes; ++node)
            nodeVoltages[node] = idleState[node];
        return false;
    }

private:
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

    /** The system's shape: sizes, band, and the iterated positions each eliminated node touches. */
    struct Pattern
    {
        static constexpr int numIterated = GeminiNetlistCore::numIterated;
        static constexpr int numEliminated = GeminiNetlistCore::numEliminated;
        static constexpr int lower = Netlist::lowerBand;
        static constexpr int upper = Netlist::upperBand;
        static constexpr int maxNeighbours = 8;

        struct Neighbours
        {
            int count[numEliminated > 0 ? numEliminated : 1] = {};
            int positions[numEliminated > 0 ? numEliminated : 1][maxNeighbours] = {};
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
        static constexpr const int (&neighbourCount)[numEliminated > 0 ? numEliminated : 1] = found.count;
        static constexpr const int (&neighbours)[numEliminated > 0 ? numEliminated : 1][maxNeighbours] =
            found.positions;

        /** Folding an eliminated node couples its neighbours to one another: they must lie within the band. */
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

    using System = GeminiNodalSystem<V, Pattern>;

    template <int T>
    V voltage() const noexcept
    {
        if constexpr (T >= 0)
            return nodes[T].estimate;
        else if constexpr (T == GeminiTerminal::ground)
            return V();
        else if constexpr (T == GeminiTerminal::input)
            return input;
        else
            return components[GeminiTerminal::supplyEntry(T)];
    }

    template <int T>
    V previousVoltage() const noexcept
    {
        if constexpr (T >= 0)
            return nodes[T].previous;
        else if constexpr (T == GeminiTerminal::ground)
            return V();
        else if constexpr (T == GeminiTerminal::input)
            return previousInput;
        else
            return components[GeminiTerminal::supplyEntry(T)];
    }

    template <size_t... I>
    void prepareCapacitors(std::index_sequence<I...>) noexcept
    {
        const V twoFs(2.0 * static_cast<double>(sampleRate));
        (prepareCapacitor<I>(twoFs), ...);
    }

    template <size_t I>
    void prepareCapacitor(const V& twoFs) noexcept
    {
        constexpr GeminiTwoTerminal c = Netlist::capacitors[I];
        const V y = twoFs * components[c.entry];
        companion[I] = y;
        const V across = previousVoltage<c.a>() - previousVoltage<c.b>();
        history[I] = GeminiLaneOperations::keepWherePositive(-(y * across) - capacitorCurrents[I], y);
    }

    template <size_t I>
    void stampResistor(System& s) const noexcept
    {
        constexpr GeminiTwoTerminal r = Netlist::resistors[I];
        const V g = components[r.entry];
        s.template addBranch<positionOf(r.a), positionOf(r.b)>(g, g * (voltage<r.a>() - voltage<r.b>()));
    }

    template <size_t I>
    void stampCapacitor(System& s) const noexcept
    {
        constexpr GeminiTwoTerminal c = Netlist::capacitors[I];
        const V& y = companion[I];
        s.template addBranch<positionOf(c.a), positionOf(c.b)>(y, y * (voltage<c.a>() - voltage<c.b>()) +
                                                                      history[I]);
    }

    template <size_t I>
    void stampTriode(System& s) const noexcept
    {
        constexpr GeminiTriode t = Netlist::triodes[I];
        constexpr int g = positionOf(t.grid), k = positionOf(t.cathode), p = positionOf(t.plate);
        GeminiTriodeCurrents<V> c;
        evaluateTriode(*triodeModels[t.model], voltage<t.grid>(), voltage<t.cathode>(), voltage<t.plate>(),
                       c);
        s.template addControlledCurrent<g, k, g, k, p>(c.ig, c.igByVg, c.igByVk, c.igByVp);
        s.template addControlledCurrent<p, k, g, k, p>(c.ip, c.ipByVg, c.ipByVk, c.ipByVp);
    }

    template <size_t... R, size_t... C, size_t... T>
    void stamp(System& s, std::index_sequence<R...>, std::index_sequence<C...>,
               std::index_sequence<T...>) const noexcept
    {
        (stampResistor<R>(s), ...);
        (stampCapacitor<C>(s), ...);
        (stampTriode<T>(s), ...);
    }

    /** One Newton pass at the present estimates; returns whether every correction is within tolerance. */
    bool iterate(double stepFactor) noexcept
    {
        ++iterationCounts.iterations;
        System s;
        stamp(s, std::make_index_sequence<numResistors>(), std::make_index_sequence<numCapacitors>(),
              std::make_index_sequence<numTriodes>());
        s.solve();
        const V step(stepFactor);
        const double bound = static_cast<double>(tolerance);
        bool converged = true;
        for (int i = 0; i < numIterated; ++i)
        {
            V& estimate = nodes[Netlist::iteratedNodes[i]].estimate;
            estimate = estimate - step * s.f[i];
            converged = GeminiLaneOperations::allWithin(s.f[i], bound) && converged;
        }
        for (int e = 0; e < numEliminated; ++e)
        {
            V& estimate = nodes[Netlist::eliminatedNodes[e]].estimate;
            estimate = estimate - s.eliminatedCorrection(e, step);
        }
        return converged;
    }

    template <size_t... I>
    void accept(std::index_sequence<I...>) noexcept
    {
        (acceptCapacitor<I>(), ...);
        for (int node = 0; node < numNodes; ++node)
        {
            NodeHistory& n = nodes[node];
            n.beforePrevious = n.previous;
            n.previous = n.estimate;
            nodeVoltages[node] = n.estimate;
        }
        previousInput = input;
    }

    template <size_t I>
    void acceptCapacitor() noexcept
    {
        constexpr GeminiTwoTerminal c = Netlist::capacitors[I];
        const V& y = companion[I];
        capacitorCurrents[I] =
            GeminiLaneOperations::keepWherePositive(y * (voltage<c.a>() - voltage<c.b>()) + history[I], y);
    }

    /** The schedule's view of the core: predict, restart, iterate. */
    struct Iteration
    {
        GeminiNetlistCore& core;

        void predict() noexcept
        {
            for (NodeHistory& n : core.nodes)
                n.estimate = n.previous + n.previous - n.beforePrevious;
        }
        void restart() noexcept
        {
            for (NodeHistory& n : core.nodes)
                n.estimate = n.previous;
        }
        bool iterate(double stepFactor) noexcept { return core.iterate(stepFactor); }
    };

    // Per sample: each capacitor's companion conductance 2 C fs and history current.
    V companion[numCapacitors] = {};
    V history[numCapacitors] = {};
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
    using Base = GeminiNetlistCore<Netlist, PackedType<double, InstructionSet::SSE2Pair>,
                                   VectorizedTriodeModel<double, InstructionSet::SSE2Pair>>;

public:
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

protected:
    GeminiFourLaneCore(const TriodeModel& first, const TriodeModel& second, float sampleRateHz,
                       int defaultOutput) noexcept
        : Base({&first, &second}, sampleRateHz), outputIndex{defaultOutput, defaultOutput, defaultOutput,
                                                             defaultOutput}
    {
    }
};

} // namespace Pyravin
