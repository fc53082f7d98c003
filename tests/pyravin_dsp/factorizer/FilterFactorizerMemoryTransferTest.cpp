/*
 * Tests how the state of a running cascade is carried into a newly built one. Sections are made by
 * hand and placed directly in a wrapper's active chain (old) and inactive chain (new), then
 * transferMemory() fills the new sections and may reorder them. The checks cover a continued
 * output after splits, merges and reorderings, the exact values a merge picks, and the refusal of
 * a split that has no unique solution. The wrapper's own filter plays no part; it only hosts the
 * call.
 */
#include "FactorizerTestFilters.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

using namespace Pyravin;
using namespace Pyravin::FactorizerTest;

namespace
{
using W = Wrapper<AnalogFilter<4>>;
using Section = TBaseFilter<double>;

// Analog description of one section. A first-order design uses the first two entries of b and a,
// and the third stays 0.
struct SectionDesign
{
    int order;
    std::array<double, 3> b; // analog, lowest power first
    std::array<double, 3> a;
};

// The section kind follows d.order, and only order + 1 coefficients are copied. The digital
// coefficients are then derived at 44.1 kHz, and a test that wants a special digital case has to
// overwrite them after this call.
std::unique_ptr<Section> makeSection(const SectionDesign& d)
{
    std::unique_ptr<Section> s;
    if (d.order == 1)
        s = std::make_unique<TBilinearFilterExtended<double>>();
    else
        s = std::make_unique<TBiquadraticFilter<double>>();
    for (int k = 0; k <= d.order; ++k)
    {
        s->analogB[k] = d.b[k];
        s->analogA[k] = d.a[k];
    }
    ZTransform<>::transform(44100.0f, s->analogA, s->analogB, s->digitalA, s->digitalB, s->order);
    return s;
}

double runCascade(std::vector<Section*>& chain, double x)
{
    for (auto* s : chain)
        x = s->process(x);
    return x;
}

// 5e6 / ((s + 1000)(s + 5000)) as one section and as two, and a resonance at 2 kHz.
const SectionDesign lowPair{2, {5e6, 0.0, 0.0}, {5e6, 6000.0, 1.0}};
// Together with low5000 this equals lowPair: 1000 * 5000 = 5e6 and 1000 + 5000 = 6000. Both have
// unit gain at DC, so the split needs no extra scaling.
const SectionDesign low1000{1, {1000.0, 0.0, 0.0}, {1000.0, 1.0, 0.0}};
const SectionDesign low5000{1, {5000.0, 0.0, 0.0}, {5000.0, 1.0, 0.0}};
// Gain 300 / 600 = 0.5 at DC and 2 at high frequencies. Its value differs clearly from its
// neighbours', so a swapped section shows up.
const SectionDesign highShelf{1, {300.0, 2.0, 0.0}, {600.0, 1.0, 0.0}};
const SectionDesign resonance{2, {1.58e8, 0.0, 0.0}, {1.58e8, 4000.0, 1.0}};
// Zeros at +-5000j rad/s. The poles are complex too (7000^2 < 4 * 2.5e7), so this section can't be
// mistaken for one that splits into real poles.
const SectionDesign notch{2, {2.5e7, 0.0, 1.0}, {2.5e7, 7000.0, 1.0}};

} // namespace

// After the transfer the new cascade continues the old one's output: the two realise the same H(s).
TEST(FilterFactorizerMemoryTransfer, NewCascadeContinuesTheOldOutput)
{
    struct Case
    {
        const char* name;
        std::vector<SectionDesign> before;
        std::vector<SectionDesign> after;
        std::vector<int> finalOrder; // indices into after, as the new chain runs
    };
    // Each pair of lists describes the same overall transfer function. In the last case the old
    // [lowPair, notch] becomes [low1000, notch, low5000], and finalOrder {0, 2, 1} expects low5000
    // to move up beside low1000. Only then is the notch fed by the same signal as before, so that
    // its old memory still fits.
    const Case cases[] = {
        {"split of one second-order section", {lowPair}, {low1000, low5000}, {0, 1}},
        {"merge of two first-order sections", {low1000, low5000}, {lowPair}, {0}},
        {"same kinds", {highShelf, resonance}, {highShelf, resonance}, {0, 1}},
        {"[first, second] rebuilt as [second, first] ends as [first, second]",
         {highShelf, resonance},
         {resonance, highShelf},
         {1, 0}},
        {"split whose second half sits further down moves up",
         {lowPair, notch},
         {low1000, notch, low5000},
         {0, 2, 1}},
    };

    std::mt19937 random(3);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto w = makeWrapper<AnalogFilter<4>>(44100.0f, Coefficients{1.0}, Coefficients{1.0, 1.0});

        // owned keeps the sections alive while the chains hold raw pointers. Growing the vector
        // moves the unique_ptrs but not the sections, so pointers taken earlier stay valid.
        std::vector<std::unique_ptr<Section>> owned;
        std::vector<Section*> before, after;
        for (const auto& d : c.before)
            before.push_back(owned.emplace_back(makeSection(d)).get());
        for (const auto& d : c.after)
            after.push_back(owned.emplace_back(makeSection(d)).get());

        // Noise fills the old sections with arbitrary history. The new ones have processed
        // nothing, so whatever they know afterwards comes from the transfer.
        for (int n = 0; n < 200; ++n)
            runCascade(before, noise(random));

        w->activeCount = static_cast<int>(before.size());
        std::copy(before.begin(), before.end(), w->activeChain);
        w->inactiveCount = static_cast<int>(after.size());
        std::copy(after.begin(), after.end(), w->inactiveChain);
        ASSERT_TRUE(w->transferMemory());

        // Read back from the wrapper because the transfer may have reordered inactiveChain; the
        // local vector after still has the order in which the sections were built.
        std::vector<Section*> transferred(w->inactiveChain, w->inactiveChain + w->inactiveCount);
        for (size_t k = 0; k < c.finalOrder.size(); ++k)
            EXPECT_EQ(transferred[k], after[static_cast<size_t>(c.finalOrder[k])]) << "position " << k;

        for (int n = 0; n < 50; ++n)
        {
            const double x = noise(random);
            const double expected = runCascade(before, x);
            ASSERT_NEAR(runCascade(transferred, x), expected, 1e-11 * (1.0 + std::abs(expected)))
                << "sample " << n;
        }
    }
}

TEST(FilterFactorizerMemoryTransfer, MergeTakesInputOfTheFirstAndOutputOfTheSecondSection)
{
    auto w = makeWrapper<AnalogFilter<4>>(44100.0f, Coefficients{1.0}, Coefficients{1.0, 1.0});
    auto p = makeSection(low1000), q = makeSection(low5000), merged = makeSection(lowPair);
    // Index 1 is the latest sample and index 2 the one before. The tens digit identifies the
    // source: 1x and 2x are p's input and output, 3x and 4x are q's. In a real cascade p's output
    // equals q's input; here they differ, so 21 or 31 in the merged section would reveal that the
    // intermediate signal was used.
    for (int k = 1; k <= 2; ++k)
    {
        p->inputMemory[k] = 10.0 + k;
        p->outputMemory[k] = 20.0 + k;
        q->inputMemory[k] = 30.0 + k;
        q->outputMemory[k] = 40.0 + k;
    }
    w->activeCount = 2;
    w->activeChain[0] = p.get();
    w->activeChain[1] = q.get();
    w->inactiveCount = 1;
    w->inactiveChain[0] = merged.get();
    ASSERT_TRUE(w->transferMemory());
    EXPECT_EQ(merged->inputMemory[1], 11.0);
    EXPECT_EQ(merged->inputMemory[2], 12.0);
    EXPECT_EQ(merged->outputMemory[1], 41.0);
    EXPECT_EQ(merged->outputMemory[2], 42.0);
}

// Q's zero cancels P's pole: the intermediate signal is undetermined, and the transfer reports it
// instead of storing a division by zero.
TEST(FilterFactorizerMemoryTransfer, DegenerateSplitIsRefused)
{
    auto w = makeWrapper<AnalogFilter<4>>(44100.0f, Coefficients{1.0}, Coefficients{1.0, 1.0});
    auto s = makeSection(lowPair), p = makeSection(low1000), q = makeSection(low5000);
    // The past intermediate samples follow from two linear equations, one from p's recurrence and
    // one from q's. Their determinant is b1 - b0 * a1, with b from q and a1 from p: -0.5 - 1.0 *
    // (-0.5) = 0. The non-zero memory in s keeps the right-hand side from vanishing as well.
    s->inputMemory[1] = s->outputMemory[1] = 0.5;
    p->digitalA[1] = -0.5;
    q->digitalB[0] = 1.0;
    q->digitalB[1] = -0.5;

    w->activeCount = 1;
    w->activeChain[0] = s.get();
    w->inactiveCount = 2;
    w->inactiveChain[0] = p.get();
    w->inactiveChain[1] = q.get();
    EXPECT_FALSE(w->transferMemory());
    // A refusal must not leave an infinity or NaN behind in the new sections either.
    EXPECT_TRUE(std::isfinite(p->outputMemory[1]) && std::isfinite(q->inputMemory[1]));
}
