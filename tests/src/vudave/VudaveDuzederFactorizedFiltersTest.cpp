/*
 * Checks that factoring a circuit filter into cascaded sections keeps its frequency response. The
 * filter's analog numerator and denominator are read first, then the filter goes to the factorizer
 * and the resulting cascade is driven with sines until it has settled. Correlating the output with
 * the same frequency yields a complex gain, which is compared in dB and degrees with the ratio of
 * the two polynomials. This is applied to three tonestacks, both switch positions of the mid-cut
 * and two taps of the power amp.
 */
#include "FilterResponse.h"
#include "models/generation4/vudave/VudaveDuzederCh1Tonestack.h"
#include "models/generation4/vudave/VudaveDuzederCh2Tonestack.h"
#include "models/generation4/vudave/VudaveDuzederCh3Tonestack.h"
#include "models/generation4/vudave/VudaveDuzederMidCutFilter.h"
#include "models/generation4/vudave/VudaveDuzederPowerAmpReactive.h"
#include "pyravin_dsp/factorizer/FilterFactorizerInstances.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>

namespace Pyravin
{
namespace
{
constexpr float rate = 176400.0f;

/** The steady-state response of a circuit filter run as a cascade of sections against its analog
    polynomials at the bilinear transform's frequency, s = j 2 fs tan(w / 2): the factorisation of the
    polynomials' roots must keep the response. */
template <int Order, int NumParams, typename Concrete>
void expectCascadeFollowsTheAnalogPolynomials(Concrete* concrete, const std::string& name)
{
    using Wrapper = FilterFactorizerWrapper<double, ParametricIIRFilter<double, Order, NumParams>, Order>;
    double a[Order + 1], b[Order + 1];
    // The coefficients are copied before concrete is handed to the factorizer, and concrete is not
    // used after that.
    for (int k = 0; k <= Order; ++k)
    {
        a[k] = concrete->analogA[k];
        b[k] = concrete->analogB[k];
    }
    auto wrapper = makeCircuitFactorizer<Wrapper>(concrete);
    for (double hz : {40.0, 1000.0, 9000.0})
    {
        const double w = 2.0 * M_PI * hz / rate;
        const std::complex<double> s(0.0, 2.0 * rate * std::tan(w / 2.0));
        const std::complex<double> expected =
            PyravinTest::polynomial(b, Order, s) / PyravinTest::polynomial(a, Order, s);

        // One second of the sine, then its complex amplitude over the last whole periods.
        wrapper->resetMemory();
        const int settle = static_cast<int>(rate);
        // Whole periods keep the correlation free of leakage: at 40 Hz, 4 periods last 4 * 176400
        // / 40 = 17640 samples, and 1000 Hz and 9000 Hz give the same window of a tenth of a
        // second.
        const int periods = static_cast<int>(hz * 0.1);
        const int measured = static_cast<int>(std::lround(periods * rate / hz));
        std::complex<double> sum = 0.0;
        for (int n = 0; n < settle + measured; ++n)
        {
            const double y = wrapper->process(std::sin(w * n));
            if (n >= settle)
                sum += y * std::polar(1.0, -w * n);
        }
        // A steady output |H| sin(wn + phi) sums to measured * H / (2j), so the factor 2 /
        // measured and the multiplication by j give back H itself.
        const std::complex<double> response = sum * (2.0 / measured) * std::complex<double>(0.0, 1.0);
        EXPECT_NEAR(20.0 * std::log10(std::abs(response / expected)), 0.0, 1e-4) << name << " at " << hz;
        EXPECT_NEAR(std::arg(response / expected) * 180.0 / M_PI, 0.0, 1e-3) << name << " at " << hz;
    }
}

TEST(VudaveDuzederFactorizedFilters, CascadesFollowTheAnalogPolynomials)
{
    const double stackSource = 1780.1259906523064;
    const double powerSource = 62670.594792579024;
    expectCascadeFollowsTheAnalogPolynomials<5, 3>(new VudaveDuzederCh1Tonestack(stackSource, rate),
                                                   "channel 1");
    expectCascadeFollowsTheAnalogPolynomials<5, 4>(new VudaveDuzederCh2Tonestack(stackSource, rate),
                                                   "channel 2");
    expectCascadeFollowsTheAnalogPolynomials<5, 4>(new VudaveDuzederCh3Tonestack(stackSource, rate),
                                                   "channel 3");
    for (float sw : {0.0f, 1.0f})
    {
        auto* midCut = new VudaveDuzederMidCutFilter(stackSource, rate);
        // The switch is set before the call because the expected polynomials are read on entry.
        midCut->setParameter(0, sw, true);
        expectCascadeFollowsTheAnalogPolynomials<6, 3>(midCut, "mid-cut " + std::to_string(sw));
    }
    for (OutputTap::Value tap : {OutputTap::GridDrive, OutputTap::Speaker})
        expectCascadeFollowsTheAnalogPolynomials<9, 5>(
            new VudaveDuzederPowerAmpReactive(powerSource, tap, rate), "power tap " + std::to_string(tap));
}

} // namespace
} // namespace Pyravin
