#include "FactorizerReferenceData.h"
#include "FactorizerTestFilters.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Pyravin;
using namespace Pyravin::FactorizerTest;

// Publishing, refactorising an order-10 filter with second-order sections of every numerator degree, its
// memory transfer and a crossfade: nothing on these paths touches the heap.
TEST(FilterFactorizerAllocation, RefactorizationAllocatesNothing)
{
    const auto& reference = FactorizerReferenceData::cases[6];
    ASSERT_EQ(reference.order, 10);
    auto w = makeWrapper<AnalogFilter<10>>(44100.0f, Coefficients{1.0}, Coefficients{1.0, 1.0});
    w->rootChangeThreshold = 0.0;
    std::vector<double> block(256, 0.25);

    int allocations = 0;
    {
        const PyravinTest::AllocationCounter counter;
        for (double scale : {1.0, 0.5, 2.0})
        {
            for (int i = 0; i <= 10; ++i)
            {
                w->filter->analogB[i] = reference.analogB[i] * scale;
                w->filter->analogA[i] = reference.analogA[i];
            }
            w->publishCoefficients();
            w->process(block.data(), block.data(), 256);
            w->process(block.data(), block.data(), 256);
            w->process(0.5);
        }
        allocations = counter.count();
    }

    EXPECT_GT(w->activeCount, 3);
    EXPECT_EQ(allocations, 0);
}
