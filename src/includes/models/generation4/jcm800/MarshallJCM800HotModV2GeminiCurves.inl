// The triode curves of the JCM800 preamp evaluated inline on the vector type V of the including namespace
// (see MarshallJCM800HotModV2GeminiCoreSolve.inl), with the constants read from the model objects at
// construction: the quadratic-to-linear grid current and the plate current with a linear effective voltage,
// the same formulas as their four-lane model classes, arranged for fewer operations and a shorter chain (so
// the two agree to rounding). No include guard on purpose.

#include "models/generation4/gemini/GeminiPlateLaw.inl"

struct InlineCurves
{
    explicit InlineCurves(const Core::InlineTriodeCurves& curves) noexcept : c(curves) {}

    /** Ig = a x^2 + b x + c below the knee, the tangent line above it; x = max(Vgk, 0). */
    void grid(const V& vg, const V& vk, const V&, V& current, V& byVg, V& byVk, V& byVp) const noexcept
    {
        const V gridQuadratic = load(c.gridQuadratic), gridLinear = load(c.gridLinear);
        const V gridKnee = load(c.gridKnee), gridSlope = load(c.gridSlope);
        const V x = nonNegativeOrZero(vg - vk);
        const V ax = gridQuadratic * x;
        const V quadratic = (ax + gridLinear) * x + load(c.gridConstant);
        const V quadraticSlope = (ax + ax) + gridLinear;
        const V linear = (x - gridKnee) * gridSlope + load(c.gridKneeCurrent);
        current = selectBelow(x, gridKnee, quadratic, linear);
        byVg = selectBelow(x, gridKnee, quadraticSlope, gridSlope);
        byVk = -byVg;
        byVp = broadcast(0.0);
    }

    /** Ip = Vpk / (Vpk + knee) q^1.5 (perveanceSlope Vgk + perveance), q = mu Vgk + offset + Vpk (0 if q <=
     * 0). */
    void plate(const V& vg, const V& vk, const V& vp, V& current, V& byVg, V& byVk, V& byVp) const noexcept
    {
        const V plateMu = load(c.plateMu);
        const V vgk = vg - vk;
        const V vpk = vp - vk;
        const V q = plateMu * vgk + (load(c.plateOffset) + vpk);
        evaluateGeminiPlateLaw(q, squareRoot(nonNegativeOrZero(q)), vgk, vpk, plateMu, load(c.platePerveance),
                               load(c.platePerveanceSlope), load(c.plateKnee), current, byVg, byVk, byVp);
    }

    const Core::InlineTriodeCurves& c;
};

/** The model policy of the solve: both triode positions through their inline curves. */
struct InlineModels
{
    explicit InlineModels(const Core& core) noexcept : first(core.firstCurves), second(core.secondCurves) {}

    void firstGrid(const V& g, const V& k, const V& p, V& i, V& dg, V& dk, V& dp) const noexcept
    {
        first.grid(g, k, p, i, dg, dk, dp);
    }
    void firstPlate(const V& g, const V& k, const V& p, V& i, V& dg, V& dk, V& dp) const noexcept
    {
        first.plate(g, k, p, i, dg, dk, dp);
    }
    void secondGrid(const V& g, const V& k, const V& p, V& i, V& dg, V& dk, V& dp) const noexcept
    {
        second.grid(g, k, p, i, dg, dk, dp);
    }
    void secondPlate(const V& g, const V& k, const V& p, V& i, V& dg, V& dk, V& dp) const noexcept
    {
        second.plate(g, k, p, i, dg, dk, dp);
    }

    InlineCurves first;
    InlineCurves second;
};
