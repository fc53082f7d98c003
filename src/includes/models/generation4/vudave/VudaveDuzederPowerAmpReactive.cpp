#include "models/generation4/vudave/VudaveDuzederPowerAmpReactive.h"

#include "models/generation4/vudave/VudaveDuzederPowerAmpData.h"
#include "models/generation4/vudave/VudaveDuzederTapers.h"

namespace Pyravin
{

namespace
{
using namespace VudaveDuzederPowerAmpData;

/** A polynomial in s of degree at most Degree, ascending powers. */
template <int Degree>
struct Polynomial
{
    double c[Degree + 1] = {};

    template <int Other>
    Polynomial<Degree + Other> operator*(const Polynomial<Other>& p) const noexcept
    {
        Polynomial<Degree + Other> r;
        for (int i = 0; i <= Degree; ++i)
            for (int j = 0; j <= Other; ++j)
                r.c[i + j] += c[i] * p.c[j];
        return r;
    }

    Polynomial operator*(double k) const noexcept
    {
        Polynomial r;
        for (int i = 0; i <= Degree; ++i)
            r.c[i] = c[i] * k;
        return r;
    }

    /** Sum with a polynomial of no higher degree. */
    template <int Other>
    Polynomial operator+(const Polynomial<Other>& p) const noexcept
    {
        static_assert(Other <= Degree);
        Polynomial r = *this;
        for (int i = 0; i <= Other; ++i)
            r.c[i] += p.c[i];
        return r;
    }
};

/** The fixed part of the network around X and S, for one load, presence and deep setting. */
struct Surroundings
{
    Polynomial<4> zn, zd;       // loudspeaker impedance zn / zd
    Polynomial<1> dp, np;       // presence branch admittance np / dp
    Polynomial<2> dd, nd;       // deep branch admittance nd / dd
    double gs, gx, k, transfer; // S and X self-conductances, tap coupling, Norton per volt of g
};

Surroundings surroundings(const SpeakerReactiveLoad& z, double rpres, double rdeep) noexcept
{
    Surroundings e;
    const Polynomial<1> branch1{{z.R2, z.L1}};
    const Polynomial<2> branch2{{z.R3, z.L2, z.R3 * z.L2 * z.C1}};
    const Polynomial<1> branch3{{z.R4, z.L3}};
    e.zd = branch1 * branch2 * branch3;
    e.zn = e.zd * z.R1 + Polynomial<1>{{0.0, z.R2 * z.L1}} * branch2 * branch3 +
           Polynomial<1>{{0.0, z.R4 * z.L3}} * branch1 * branch2 +
           Polynomial<1>{{0.0, z.R3 * z.L2}} * branch1 * branch3;
    e.dp = {{1.0, presenceCapacitor * rpres}};
    e.np = {{0.0, presenceCapacitor}};
    e.dd = {{1.0, deepCapacitor * rdeep, deepInductor * deepCapacitor}};
    e.nd = {{0.0, deepCapacitor}};
    const double reflected = turnsRatio * turnsRatio * outputPlateResistance;
    e.gs = 1.0 / reflected + tapRatio * tapRatio / feedbackResistor;
    e.gx = 1.0 / feedbackResistor + 1.0 / feedbackShunt;
    e.k = tapRatio / feedbackResistor;
    e.transfer = outputTransconductance / turnsRatio;
    return e;
}

/** Row X times the branch denominators, for a port admittance n / d seen into the inverter. */
Polynomial<5> feedbackRow(const Surroundings& e, const Polynomial<2>& d, const Polynomial<2>& n) noexcept
{
    return (d * e.gx + n) * e.dp * e.dd + e.np * d * e.dd + (e.nd * d * e.dp);
}

/**
    Determinant of the rows S (times zn) and X (times d dp dd) for a port n / d at X, with the grid drive
    following X as drive / d (zero when g is a source or held): (gs zn + zd) x - k^2 zn d dp dd
    - (gm / n) k zn drive dp dd.
*/
Polynomial<9> determinant(const Surroundings& e, const Polynomial<2>& d, const Polynomial<2>& n,
                          const Polynomial<2>& drive) noexcept
{
    const Polynomial<5> x = feedbackRow(e, d, n);
    const Polynomial<3> branches = e.dp * e.dd;
    return (e.zn * e.gs + e.zd) * x + e.zn * (d * (-e.k * e.k) + drive * (-e.transfer * e.k)) * branches;
}

/** The inverter's one-port with g driven: admittance n / d and short-circuit current per volt of g i / d,
    in the network's units. */
void inverterPort(Polynomial<2>& d, Polynomial<2>& n, Polynomial<2>& i) noexcept
{
    const InverterPort& p = inverter;
    const double g0 = 1.0 / p.r0;
    const Polynomial<1> branch1{{1.0, p.r1 * p.c1}};
    const Polynomial<1> branch2{{1.0, p.r2 * p.c2}};
    const Polynomial<1> sc1{{0.0, p.c1}};
    const Polynomial<1> sc2{{0.0, p.c2}};
    d = branch1 * branch2;
    n = d * g0 + sc1 * branch2 + sc2 * branch1;
    i = d * (p.u0 * g0) + sc1 * branch2 * p.u1 + sc2 * branch1 * p.u2;
    d = d * networkScale;
    n = n * networkScale;
    i = i * networkScale;
}

Polynomial<2> polynomial(const double (&c)[3]) noexcept
{
    return {{c[0], c[1], c[2]}};
}
} // namespace

VudaveDuzederPowerAmpReactive::VudaveDuzederPowerAmpReactive(double sourceResistanceOhms,
                                                             OutputTap::Value tap, float sampleRate)
    : PowerAmpFilter<double, 9, 5>(sourceResistanceOhms, tap, sampleRate)
{
    onParameterValueChange();
}

VudaveDuzederPowerAmpReactive::Controls VudaveDuzederPowerAmpReactive::controls() const noexcept
{
    using namespace VudaveDuzederTapers;
    // The presence value is held to its travel: beyond it Rpres would turn negative.
    const float presence = feedbackPotTaper(unitInterval(parameters[3]));
    float deep = feedbackPotTaper(parameters[4]);
    deep = deep < 0.995f ? deep : 0.995f;
    deep = deep > 0.005f ? deep : 0.005f;
    const float master = masterTaper(parameters[0] >= 0.5f ? parameters[2] : parameters[1]);
    const double r = static_cast<double>(master) * 1e6;
    return {(1.0 - static_cast<double>(presence)) * 22000.0 + 1500.0,
            (1.0 - static_cast<double>(deep)) * 22000.0 + 270.0, r * 1e6 / (r + 1e6)};
}

void VudaveDuzederPowerAmpReactive::onParameterValueChange() noexcept
{
    const Controls c = controls();
    const Surroundings e = surroundings(load, c.rpres, c.rdeep);
    if (outputTap == OutputTap::Speaker)
    {
        Polynomial<2> d, n, i;
        inverterPort(d, n, i);
        const Polynomial<9> a = determinant(e, d, n, Polynomial<2>{});
        const Polynomial<9> b = e.zn * (feedbackRow(e, d, n) * e.transfer + i * e.k * e.dp * e.dd);
        for (int k = 0; k <= 9; ++k)
        {
            analogA[k] = a.c[k];
            analogB[k] = b.c[k];
        }
    }
    else if (outputTap == OutputTap::GridDrive)
    {
        const double rser = sourceResistance + masterInputResistor;
        const double divider = c.rm + rser + c.rm * rser / inverterGridLeak;
        const Polynomial<9> a =
            determinant(e, polynomial(loop.den), polynomial(loop.num), polynomial(loop.drive));
        const Polynomial<9> b =
            determinant(e, polynomial(loop.heldDen), polynomial(loop.heldNum), Polynomial<2>{});
        for (int k = 0; k <= 9; ++k)
        {
            analogA[k] = a.c[k] * divider;
            analogB[k] = b.c[k] * c.rm;
        }
    }
    updateDigitalCoefficients();
}

} // namespace Pyravin
