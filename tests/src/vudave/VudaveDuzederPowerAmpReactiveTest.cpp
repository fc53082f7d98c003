#include "models/generation4/vudave/VudaveDuzederPowerAmpReactive.h"
#include "FilterResponse.h"
#include "PythonScript.h"
#include "pyravin_dsp/polynomials/PolynomialRootFinder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace Pyravin
{
namespace
{
using Network = VudaveDuzederPowerAmpReactive;
using PyravinTest::expectRelative;
constexpr double processorSource = 62670.594792579024;

TEST(VudaveDuzederPowerAmpReactive, MeetsTheCheckingTableAtTheDefaultSettings)
{
    // Both taps with all five controls at 0.5, the default load and the processor's source resistance
    // (ascending powers of s).
    const double tap0[2][10] = {
        {1.1076240953023005e39, 2.2376830290424337e37, 1.1102241786935227e35, 2.0251592908775057e32,
         2.1960978688160686e29, 1.5709972361520282e26, 4.666853642443554e22, 2.7178268831960197e18,
         2883451642156.558, 100409.65198106796},
        {4.4085581795911536e39, 1.0629727673918744e38, 4.934749318502757e35, 7.219810258888818e32,
         7.991628627799982e29, 5.510028045773175e26, 1.176245242432795e23, 2.0961345943324838e18,
         298970938783.6724, 5384.474074866892}};
    const double tap2[2][10] = {
        {5.010542387519971e31, 1.213942358740423e30, 5.765203212296591e27, 8.948272468298896e24,
         1.0171707674792867e22, 7.470925016997892e18, 2172817505789222.0, 202445399676.41476,
         3165499.658229828, 0.040383554257684355},
        {1.208643267635564e31, 3.708150279575542e29, 3.226500065092459e27, 9.833281953768457e24,
         1.0243498824691362e22, 8.334529045437279e18, 3027623408360785.5, 425780451759.07935,
         19850673.46502365, 0.2533820351824804}};
    struct Case
    {
        OutputTap::Value tap;
        const double (*expected)[10];
    };
    for (const Case& c : {Case{OutputTap::GridDrive, tap0}, Case{OutputTap::Speaker, tap2}})
    {
        const Network network(processorSource, c.tap, 176400.0f);
        for (int k = 0; k <= 9; ++k)
        {
            const std::string what = "tap " + std::to_string(c.tap) + " s^" + std::to_string(k);
            expectRelative(network.analogA[k], c.expected[0][k], 1e-12, "a " + what);
            expectRelative(network.analogB[k], c.expected[1][k], 1e-12, "b " + what);
        }
    }
}

} // namespace
} // namespace Pyravin
