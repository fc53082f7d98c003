#include "FactorizerTestFilters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace Pyravin;
using namespace Pyravin::FactorizerTest;

namespace
{
using W = Wrapper<AnalogFilter<4>>;

// Set k: k (s + z_k) / (k (s + 2000)(s + 30000)); the zero jumps between 500 and 3500 rad/s, so some
// adoptions crossfade. Every coefficient carries k, which shows whether a set arrived whole.
void writeSet(AnalogFilter<4>& filter, int k)
{
    const double scale = static_cast<double>(k);
    const double zero = k % 2 == 0 ? 500.0 : 3500.0;
    filter.set({scale * zero, scale}, {scale * 6e7, scale * 32000.0, scale});
}

bool isWholeSet(const double* set)
{
    const double k = set[1];
    const double* a = set + 5;
    const double zero = static_cast<int>(k) % 2 == 0 ? 500.0 : 3500.0;
    return set[0] == k * zero && a[0] == k * 6e7 && a[1] == k * 32000.0 && a[2] == k && set[2] == 0.0 &&
           a[3] == 0.0;
}

} // namespace

// One thread publishes coefficient sets as fast as it can while the audio thread processes blocks: every
// adopted set is whole, the output stays finite and the last publication is the one that ends up running.
TEST(FilterFactorizerWrapperThreadSafety, SetsPublishedWhileProcessingAreAdoptedWhole)
{
    auto w = std::make_unique<W>(AutoPointer<AnalogFilter<4>, ObjectAllocator>(
                                     new AnalogFilter<4>(44100.0f, {500.0, 1.0}, {6e7, 32000.0, 1.0})),
                                 W::AssociateFF, W::SortAscending, W::TransferMemory, W::CurvedCrossfade,
                                 1000.0, false);
    w->crossfadeLength = 48;
    constexpr int numPublications = 3000;

    std::atomic<bool> publishing{true};
    std::thread control(
        [&]
        {
            for (int k = 2; k <= numPublications; ++k)
            {
                writeSet(*w->filter, k);
                w->publishCoefficients();
                if (k % 16 == 0)
                    std::this_thread::yield();
            }
            publishing.store(false, std::memory_order_release);
        });

    std::vector<double> block(32);
    bool allWhole = true, allFinite = true;
    int adoptions = 0;
    const double* running = w->currentCoefficients;
    const auto processBlock = [&]
    {
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = std::sin(0.05 * static_cast<double>(i));
        w->process(block.data(), block.data(), static_cast<int>(block.size()));
        for (double y : block)
            allFinite = allFinite && std::isfinite(y);
        if (w->currentCoefficients != running) // every adoption takes another of the three copies
        {
            ++adoptions;
            running = w->currentCoefficients;
            allWhole = allWhole && isWholeSet(running);
        }
    };

    while (publishing.load(std::memory_order_acquire))
        processBlock();
    control.join();
    for (int i = 0; i < 4; ++i)
        processBlock();

    EXPECT_TRUE(allWhole);
    EXPECT_TRUE(allFinite);
    EXPECT_GT(adoptions, 0);
    EXPECT_EQ(w->currentCoefficients[1], static_cast<double>(numPublications));
}
