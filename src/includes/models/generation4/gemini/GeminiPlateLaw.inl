// The framework plate law for the Gemini solves' inline curves, on any vector type T of the including
// namespace. Included inside each instruction set's namespace (after its target pragma), so the law is
// compiled with that set's operations inlined. No include guard on purpose.

/**
    The framework plate law Ip = Vpk / (Vpk + knee) q^1.5 (perveanceSlope Vgk + perveance) and its slopes,
    for the Gemini solves' inline curves on any vector type T (+ - * /, unary -, T(double)). The caller
    gives q = mu Vgk + offset + Vpk and s = sqrt(q) (0 where q <= 0). The current and each slope are a
    factor times s, and the factors need only q, Vgk and Vpk (the division by Vpk + knee folded in early),
    so they are formed while the square root is under way: the square root is the last long step before
    the Jacobian. The cathode's slope follows from the other two, since the current depends on Vgk and Vpk
    alone.
*/
template <typename T>
[[gnu::always_inline]] inline void
evaluateGeminiPlateLaw(const T& q, const T& s, const T& vgk, const T& vpk, const T& mu, const T& perveance,
                       const T& perveanceSlope, const T& knee, T& current, T& byVg, T& byVk, T& byVp) noexcept
{
    // With D = Vpk + knee: Ip = q p Vpk / D s, dIp/dVg = (3/2 p mu + perveanceSlope q) Vpk / D s and dIp/dVp
    // = (3/2 p Vpk + q p knee / D) / D s (d/dVpk of Vpk / D is knee / D^2), each factor formed before s.
    const T p = perveanceSlope * vgk + perveance;
    const T inverseD = T(1.0) / (knee + vpk);
    const T qp = q * p;
    const T halfPower = T(1.5) * p;
    current = qp * vpk * inverseD * s;
    byVg = (halfPower * mu + perveanceSlope * q) * vpk * inverseD * s;
    byVp = (halfPower * vpk + qp * knee * inverseD) * inverseD * s;
    byVk = -(byVg + byVp);
}
