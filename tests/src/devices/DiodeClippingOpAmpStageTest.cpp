#include "devices/stages/DiodeClippingOpAmpStage.h"
#include "devices/diodes/ShockleyAntiparallelDiodesCurrentModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Pyravin
{
namespace
{

class DiodeClippingOpAmpStageTest : public ::testing::Test
{
protected:
    ShockleyAntiparallelDiodesCurrentModel diodes{{2.228224e-8, 17.691988579516337, 1.92e-7}};
    DiodeClippingOpAmpStage stage{diodes, 51000, 4700, 4.7e-8, 5.1e-11, 176400};
    static constexpr double firstOutputFromRest = 0.43460778476377593; // for an input of 0.1
};

TEST_F(DiodeClippingOpAmpStageTest, NonFiniteInputGivesIdleOutputAndRestartsFromRest)
{
    for (const double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()})
    {
        for (const double x : {0.3, 0.5, -0.2})
            stage.process(x);
        EXPECT_EQ(stage.process(bad), 0.0);
        EXPECT_EQ(stage.process(0.1), firstOutputFromRest);
        stage.resetMemory();
    }
}

TEST_F(DiodeClippingOpAmpStageTest, SilenceFromRestStaysExactlyZero)
{
    for (int n = 0; n < 1000; ++n)
        ASSERT_EQ(stage.process(0.0), 0.0);
}

TEST_F(DiodeClippingOpAmpStageTest, GainChangeKeepsTheCapacitorStates)
{
    for (int n = 0; n < 200; ++n)
        stage.process(0.2 * std::sin(0.01 * n));
    DiodeClippingOpAmpStage twin = stage;
    twin.setGainResistor(51000); // same value: nothing changes
    EXPECT_EQ(twin.process(0.05), stage.process(0.05));

    DiodeClippingOpAmpStage fresh(diodes, 200000, 4700, 4.7e-8, 5.1e-11, 176400);
    stage.setGainResistor(200000);
    const double changed = stage.process(0.1);
    EXPECT_NE(changed, fresh.process(0.1)); // the histories carried over
    EXPECT_TRUE(std::isfinite(changed));

    stage.resetMemory();
    DiodeClippingOpAmpStage freshAgain(diodes, 200000, 4700, 4.7e-8, 5.1e-11, 176400);
    EXPECT_EQ(stage.process(0.1), freshAgain.process(0.1));
}

/** The same pair behind the interface, so that the stage cannot recognise its type. */
class WrappedDiodes : public AntiparallelDiodesCurrentModel
{
public:
    explicit WrappedDiodes(const AntiparallelDiodesCurrentModel& wrapped) : inner(wrapped) {}
    const ShockleyDiodeCurrentModelParameters* getParameters() const noexcept override
    {
        return inner.getParameters();
    }
    void calculateSymmetricCurrentAndDerivatives(double vi, double vo, double& i, double& byVi,
                                                 double& byVo) const noexcept override
    {
        inner.calculateSymmetricCurrentAndDerivatives(vi, vo, i, byVi, byVo);
    }
    void calculateAsymmetricCurrentAndDerivatives(double vi, double vo, double& i, double& byVi,
                                                  double& byVo) const noexcept override
    {
        inner.calculateAsymmetricCurrentAndDerivatives(vi, vo, i, byVi, byVo);
    }

private:
    const AntiparallelDiodesCurrentModel& inner;
};

TEST_F(DiodeClippingOpAmpStageTest, InlinePairGivesTheInterfaceResultsBitForBit)
{
    // The framework's Shockley pair is evaluated inline; any other model through its interface.
    WrappedDiodes wrapped(diodes);
    DiodeClippingOpAmpStage throughInterface(wrapped, 51000, 4700, 4.7e-8, 5.1e-11, 176400);
    int differing = 0;
    for (int n = 0; n < 4000; ++n)
    {
        const double x = n == 3000 ? 20.0 : 2.0 * std::sin(0.01 * n) * std::sin(0.0003 * n);
        differing += stage.process(x) == throughInterface.process(x) ? 0 : 1;
    }
    EXPECT_EQ(differing, 0);
}

// A large step from rest walks Newton's method along the diode exponential, about 1/k
// volts per iteration, which 100 iterations cannot cover; the bracketed fallback must
// still land on the clipped output, a diode drop away from the input.
TEST_F(DiodeClippingOpAmpStageTest, LargeStepFromRestStillSettlesOnTheClippedOutput)
{
    for (const double step : {10.0, -10.0, 40.0})
    {
        stage.resetMemory();
        const double y = stage.process(step);
        SCOPED_TRACE(step);
        EXPECT_LT(std::abs(y - step), 1.0);
        EXPECT_GT(std::abs(y), std::abs(step));
        EXPECT_NEAR(stage.process(step), y, 0.05); // and continues smoothly
    }
}

} // namespace
} // namespace Pyravin
