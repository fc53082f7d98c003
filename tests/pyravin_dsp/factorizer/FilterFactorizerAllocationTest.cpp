#include "FactorizerReferenceData.h"
#include "FactorizerTestFilters.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

// Counts the allocations of the thread that sets the flag, through the replaceable global operator new.
// GCC takes the malloc/free pair inside the replacement for a mismatch with the built-in new.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace
{
thread_local bool countAllocations = false;
thread_local int allocationCount = 0;
} // namespace

void* operator new(std::size_t size)
{
    if (countAllocations)
        ++allocationCount;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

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

    countAllocations = true;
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
    countAllocations = false;

    EXPECT_GT(w->activeCount, 3);
    EXPECT_EQ(allocationCount, 0);
}
