// The framework plate law for the Gemini solves' inline curves, on any vector type T of the including
// namespace. Included inside each instruction set's namespace (after its target pragma), so the law is
// compiled with that set's operations inlined. No include guard on purpose.

/**
    The framework plate law Ip = Vpk / (Vpk + knee) q^1.5 (perveanceSlope Vgk + perveance) and its slopes,
    for the Gemini solves' inline curves on any vector type T (+ - * /, unary -, T(double)). The caller
    gives q = mu Vgk + offset + Vpk and s = sqrt(q) (0 where q <= 0). The current and each slope are a
    factor times s, and the factors need only q, Vgk and Vpk, so they are formed while the square root is
    under way: the square root is the last long step before the Jacobian. The cathode's slope follows from
    the other two, since the current depends on Vgk and Vpk alone.
*/
template <typename T>
[[gnu::always_inline]] inline void
evaluateGeminiPlateLaw(const T& q, const T& s, const T& vgk, const T& vpk, const T& mu, const T& perveance,
                       const T& perveanceSlope, const T& knee, T& current, T& byVg, T& byVk, T& byVp) noexcept
{
    const T p = perveanceSlope * vgk + perveance;
    const T inverseD = T(1.0) / (knee + vpk);
    const T ratio = vpk * inverseD;
    const T ratioSlope = knee * inverseD * inverseD; // d ratio / d Vpk
    const T qp = q * p;
    const T byVgk = perveanceSlope * q * ratio; // from the perveance's slope
    const T byRatio = qp * ratioSlope;          // from the ratio's slope
    const T byQ = T(1.5) * p * ratio;           // from q^1.5
    current = qp * ratio * s;
    byVg = (byQ * mu + byVgk) * s;
    byVp = (byRatio + byQ) * s;
    byVk = -(byVg + byVp);
}
