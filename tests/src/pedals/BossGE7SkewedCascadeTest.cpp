#include "models/bossge7/BossGE7SkewedCascade.h"
#include "pyravin_dsp/filters/TDFII.h"

#include "FormNotes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace Pyravin
{
namespace
{

/** A cascade of count stable stages, every third one first order, with states from an earlier signal. */
BossGE7SkewedLanes randomCascade(int count, std::mt19937& random)
{
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    BossGE7SkewedLanes lanes;
    for (int s = 0; s < count; ++s)
    {
        const bool firstOrder = s % 3 == 1;
        const double radius = 0.5 + 0.49 * std::abs(unit(random));
        const double angle = 3.0 * std::abs(unit(random));
        lanes.b0[s] = unit(random);
        lanes.b1[s] = unit(random);
        lanes.b2[s] = firstOrder ? 0.0 : unit(random);
        lanes.a1[s] = firstOrder ? -radius : -2.0 * radius * std::cos(angle);
        lanes.a2[s] = firstOrder ? 0.0 : radius * radius;
        lanes.s0[s] = 0.1 * unit(random);
        lanes.s1[s] = firstOrder ? 0.0 : 0.1 * unit(random);
    }
    return lanes;
}

/** The stages one after another, each in its own transposed direct form II of its order. */
void runStageByStage(BossGE7SkewedLanes& lanes, int count, const double* in, double* out, int n)
{
    for (int s = 0; s < count; ++s)
    {
        const bool firstOrder = lanes.a2[s] == 0.0 && lanes.b2[s] == 0.0;
        const double b[3] = {lanes.b0[s], lanes.b1[s], lanes.b2[s]};
        const double a[3] = {1.0, lanes.a1[s], lanes.a2[s]};
        double state[2] = {lanes.s0[s], lanes.s1[s]};
        const double* source = s == 0 ? in : out;
        for (int i = 0; i < n; ++i)
            out[i] = firstOrder ? TDFII<double>::step<1>(source[i], a, b, state)
                                : TDFII<double>::step<2>(source[i], a, b, state);
        lanes.s0[s] = state[0];
        lanes.s1[s] = state[1];
    }
}

TEST(BossGE7SkewedCascade, EveryFormRunsTheStagesOneAfterAnotherExactly)
{
    // Every length of cascade, in every form this processor has, over blocks shorter and longer than
    // the cascade's skew, in place: the outputs and the states left equal those of each stage run in the
    // loop of its own order.
    std::mt19937 random(36);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    // The stage-by-stage form, which processors without the vector loop run, is checked the same way.
    enum class Form
    {
        byStage,
        avx2,
        avx512
    };
    for (const Form form : {Form::byStage, Form::avx2, Form::avx512})
    {
        const FactorizerSkewedChainForm vectorForm =
            form == Form::avx512 ? FactorizerSkewedChainForm::avx512 : FactorizerSkewedChainForm::avx2;
        if (form != Form::byStage && !bossGE7SkewedCascadeAvailable(vectorForm))
        {
            if (form == Form::avx512)
                FormNotes::noteAvx512FormNotRun("the AVX-512 form");
            else
                FormNotes::noteAvx2FormNotRun("the AVX2 form");
            continue;
        }
        for (int count = 2; count <= BossGE7SkewedLanes::maxStages; ++count)
        {
            BossGE7SkewedLanes tested = randomCascade(count, random);
            BossGE7SkewedLanes reference = tested;
            for (const int n : {1, count - 1, count, count + 1, 64, 333})
            {
                std::vector<double> signal(static_cast<size_t>(n)), expected(static_cast<size_t>(n));
                for (double& x : signal)
                    x = unit(random);
                runStageByStage(reference, count, signal.data(), expected.data(), n);
                if (form == Form::byStage)
                    runBossGE7CascadeByStage(tested, count, signal.data(), signal.data(), n);
                else
                    runBossGE7SkewedCascade(tested, count, signal.data(), signal.data(), n, vectorForm);
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(signal[static_cast<size_t>(i)], expected[static_cast<size_t>(i)])
                        << static_cast<int>(form) << ": " << count << " stages, block of " << n << ", sample "
                        << i;
                for (int s = 0; s < count; ++s)
                {
                    ASSERT_EQ(tested.s0[s], reference.s0[s]) << count << " stages, stage " << s;
                    ASSERT_EQ(tested.s1[s], reference.s1[s]) << count << " stages, stage " << s;
                }
            }
        }
    }
}

} // namespace
} // namespace Pyravin
