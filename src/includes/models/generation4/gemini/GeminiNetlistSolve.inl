// One sample's Newton solve of a GeminiNetlistCore, written once for any lane type. The including
// namespace provides the compute type W (double, or four double lanes) with + - * / and unary -, W() as 0,
// and: broadcast(double), load(const S&) and store(const W&, S&) between W and the core's storage type S,
// allWithin(const W&, double), keepWherePositive(value, present), atLeast(a, b) and
// keepWhereAtLeast(value, a, b) (see GeminiLaneOperations.h). Models evaluates triode slot I at (vg, vk, vp)
// into GeminiTriodeCurrents<W>. Included once per instruction set, each time in its own namespace; no
// include guard on purpose.

template <class Core, class Models>
struct GeminiNetlistPass
{
    using Netlist = typename Core::NetlistType;
    using Pattern = typename Core::Pattern;
    using System = GeminiNodalSystem<W, Pattern>;
    static constexpr int numNodes = Core::numNodes;
    static constexpr int numIterated = Core::numIterated;
    static constexpr int numEliminated = Core::numEliminated;
    static constexpr int numCapacitors = Core::numCapacitors;

    Core& core;
    const Models& models;
    W estimate[numNodes];
    W previous[numNodes];
    W beforePrevious[numNodes];
    W input;
    W previousInput;
    W companion[numCapacitors];
    W history[numCapacitors];

    GeminiNetlistPass(Core& c, const Models& m) noexcept : core(c), models(m)
    {
        for (int node = 0; node < numNodes; ++node)
        {
            previous[node] = load(core.nodes[node].previous);
            beforePrevious[node] = load(core.nodes[node].beforePrevious);
        }
        input = load(core.input);
        previousInput = load(core.previousInput);
        prepareCapacitors(std::make_index_sequence<numCapacitors>());
    }

    template <int T>
    [[gnu::always_inline]] W voltage() const noexcept
    {
        if constexpr (T >= 0)
            return estimate[T];
        else if constexpr (T == GeminiTerminal::ground)
            return W();
        else if constexpr (T == GeminiTerminal::input)
            return input;
        else
            return load(core.components[GeminiTerminal::supplyEntry(T)]);
    }

    template <int T>
    [[gnu::always_inline]] W previousVoltage() const noexcept
    {
        if constexpr (T >= 0)
            return previous[T];
        else if constexpr (T == GeminiTerminal::ground)
            return W();
        else if constexpr (T == GeminiTerminal::input)
            return previousInput;
        else
            return load(core.components[GeminiTerminal::supplyEntry(T)]);
    }

    template <size_t... I>
    void prepareCapacitors(std::index_sequence<I...>) noexcept
    {
        const W twoFs = broadcast(2.0 * static_cast<double>(core.sampleRate));
        (prepareCapacitor<I>(twoFs), ...);
    }

    template <size_t I>
    [[gnu::always_inline]] void prepareCapacitor(const W& twoFs) noexcept
    {
        constexpr GeminiTwoTerminal c = Netlist::capacitors[I];
        const W y = twoFs * load(core.components[c.entry]);
        companion[I] = y;
        const W across = previousVoltage<c.a>() - previousVoltage<c.b>();
        history[I] = keepWherePositive(-(y * across) - load(core.capacitorCurrents[I]), y);
    }

    template <size_t I>
    [[gnu::always_inline]] void stampResistor(System& s) const noexcept
    {
        constexpr GeminiTwoTerminal r = Netlist::resistors[I];
        const W g = load(core.components[r.entry]);
        s.template addBranch<Core::positionOf(r.a), Core::positionOf(r.b)>(
            g, g * (voltage<r.a>() - voltage<r.b>()));
    }

    template <size_t I>
    [[gnu::always_inline]] void stampCapacitor(System& s) const noexcept
    {
        constexpr GeminiTwoTerminal c = Netlist::capacitors[I];
        const W& y = companion[I];
        s.template addBranch<Core::positionOf(c.a), Core::positionOf(c.b)>(
            y, y * (voltage<c.a>() - voltage<c.b>()) + history[I]);
    }

    template <size_t I>
    [[gnu::always_inline]] void stampTriode(System& s) const noexcept
    {
        constexpr GeminiTriode t = Netlist::triodes[I];
        constexpr int g = Core::positionOf(t.grid), k = Core::positionOf(t.cathode),
                      p = Core::positionOf(t.plate);
        GeminiTriodeCurrents<W> c;
        models.template evaluate<t.model>(voltage<t.grid>(), voltage<t.cathode>(), voltage<t.plate>(), c);
        s.template addControlledCurrent<g, k, g, k, p>(c.ig, c.igByVg, c.igByVk, c.igByVp);
        s.template addControlledCurrent<p, k, g, k, p>(c.ip, c.ipByVg, c.ipByVk, c.ipByVp);
    }

    template <size_t... R, size_t... C, size_t... T>
    [[gnu::always_inline]] void stamp(System& s, std::index_sequence<R...>, std::index_sequence<C...>,
                                      std::index_sequence<T...>) const noexcept
    {
        (stampResistor<R>(s), ...);
        (stampCapacitor<C>(s), ...);
        (stampTriode<T>(s), ...);
    }

    void predict() noexcept
    {
        for (int node = 0; node < numNodes; ++node)
            estimate[node] = previous[node] + previous[node] - beforePrevious[node];
    }

    void restart() noexcept
    {
        for (int node = 0; node < numNodes; ++node)
            estimate[node] = previous[node];
    }

    /** One Newton pass at the present estimates; returns whether every correction is within tolerance. */
    bool iterate(double stepFactor) noexcept
    {
        ++core.iterationCounts.iterations;
        System s;
        stamp(s, std::make_index_sequence<Core::numResistors>(), std::make_index_sequence<numCapacitors>(),
              std::make_index_sequence<Core::numTriodes>());
        s.solve();
        const W step = broadcast(stepFactor);
        const double bound = static_cast<double>(core.tolerance);
#pragma GCC unroll 16
        for (int i = 0; i < numIterated; ++i)
        {
            W& v = estimate[Netlist::iteratedNodes[i]];
            v = v - step * s.f[i];
        }
#pragma GCC unroll 4
        for (int e = 0; e < numEliminated; ++e)
        {
            W& v = estimate[Netlist::eliminatedNodes[e]];
            v = v - s.eliminatedCorrection(e, step);
        }
        // One test per node, so that a node still moving settles the outcome as soon as its update is known.
#pragma GCC unroll 16
        for (int i = 0; i < numIterated; ++i)
            if (!allWithin(s.f[i], bound))
                return false;
        return true;
    }

    template <size_t I>
    [[gnu::always_inline]] void acceptCapacitor() noexcept
    {
        constexpr GeminiTwoTerminal c = Netlist::capacitors[I];
        const W& y = companion[I];
        store(keepWherePositive(y * (voltage<c.a>() - voltage<c.b>()) + history[I], y),
              core.capacitorCurrents[I]);
    }

    /** The converged sample becomes the state: capacitor currents, node histories, published voltages. */
    template <size_t... I>
    void accept(std::index_sequence<I...>) noexcept
    {
        (acceptCapacitor<I>(), ...);
        for (int node = 0; node < numNodes; ++node)
        {
            store(previous[node], core.nodes[node].beforePrevious);
            store(estimate[node], core.nodes[node].previous);
            store(estimate[node], core.nodeVoltages[node]);
        }
        core.previousInput = core.input;
    }
};

/** Solves the core's sample from its input; on convergence makes it the core's state and returns true. */
template <class Core, class Models>
bool solveNetlistSample(Core& core, const Models& models) noexcept
{
    GeminiNetlistPass<Core, Models> pass(core, models);
    if (!GeminiIterationSchedule::run(pass))
        return false;
    pass.accept(std::make_index_sequence<Core::numCapacitors>());
    return true;
}
