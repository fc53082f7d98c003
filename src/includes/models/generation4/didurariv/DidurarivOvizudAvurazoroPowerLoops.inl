// The power amp's fused loops for one instruction set. Included inside a namespace of
// DidurarivOvizudAvurazoroPowerLoops.cpp right after FactorizerSkewedChainLoop.inl, in that set's target
// section. No include guard on purpose.

template <int Count>
void gridDrive(FactorizerSkewedChainLanes& lanes, DirectForm front, double driveGain, const double* in,
               double* out, int n) noexcept
{
    constexpr int order = DirectForm::order;
    double a[order + 1], b[order + 1], state[order];
    for (int i = 0; i <= order; ++i)
    {
        a[i] = front.a[i];
        b[i] = front.b[i];
    }
    for (int i = 0; i < order; ++i)
        state[i] = front.state[i];
    SkewedChain<Count> chain(lanes);
    chain.runWith(
        [&](int k)
        {
            const double x = std::isfinite(in[k]) ? in[k] : 0.0;
            return TDFII<double>::step<order>(x, a, b, state) * driveGain;
        },
        [out](int i, double y) { out[i] = y; }, n);
    chain.store(lanes);
    for (int i = 0; i < order; ++i)
        front.state[i] = state[i];
}

template <int Count>
void speakerTap(FactorizerSkewedChainLanes& lanes, DCFilter& dcBlocker, double gain, const double* in,
                double* out, int n) noexcept
{
    double lastInput = dcBlocker.getX1(), lastOutput = dcBlocker.getY1();
    const double k = dcBlocker.getK();
    SkewedChain<Count> chain(lanes);
    chain.runWith([&](int i) { return DCFilter::step(in[i], lastInput, lastOutput, k); },
                  [out, gain](int i, double y) { out[i] = y * gain; }, n);
    chain.store(lanes);
    dcBlocker.setMemory(lastInput, lastOutput, false);
}

template <int... Counts>
void runGridDriveCount(FactorizerSkewedChainLanes& lanes, int count, DirectForm front, double driveGain,
                       const double* in, double* out, int n, std::integer_sequence<int, Counts...>) noexcept
{
    static_cast<void>(
        ((count == Counts + 2 && (gridDrive<Counts + 2>(lanes, front, driveGain, in, out, n), true)) || ...));
}

template <int... Counts>
void runSpeakerTapCount(FactorizerSkewedChainLanes& lanes, int count, DCFilter& dcBlocker, double gain,
                        const double* in, double* out, int n, std::integer_sequence<int, Counts...>) noexcept
{
    static_cast<void>(
        ((count == Counts + 2 && (speakerTap<Counts + 2>(lanes, dcBlocker, gain, in, out, n), true)) || ...));
}
