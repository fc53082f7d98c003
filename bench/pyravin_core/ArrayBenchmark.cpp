// Array<int> against std::vector<int> (the reference) for appending one element at a time and for sorting
// the whole array with a comparator.

#include "pyravin_core/containers/Array.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
// The three-way result comes from comparisons, not from a - b, because randomValues spans the
// whole int range and the difference of two such values can overflow.
struct AscendingInts : Pyravin::AbstractComparator<int>
{
    int compare(const int& a, const int& b) const override { return a < b ? -1 : (a > b ? 1 : 0); }
    bool equals(const int& a, const int& b) const override { return a == b; }
};

// The fixed seed gives ArraySort and VectorSort the same sequence for the same n. The generator
// yields unsigned 32-bit values, so the cast makes about half of them negative.
std::vector<int> randomValues(int n)
{
    std::mt19937 random(42);
    std::vector<int> values(static_cast<size_t>(n));
    for (int& v : values)
        v = static_cast<int>(random());
    return values;
}

void ArrayAppend(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        // A new, empty array in each iteration keeps growth from nothing, and the release at the
        // end, inside the timing. VectorAppend does the same.
        Pyravin::Array<int> array;
        for (int i = 0; i < n; ++i)
            array.add(i);
        benchmark::DoNotOptimize(array.getData());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void VectorAppend(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        std::vector<int> vector;
        for (int i = 0; i < n; ++i)
            vector.push_back(i);
        benchmark::DoNotOptimize(vector.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void ArraySort(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<int> values = randomValues(n);
    const AscendingInts comparator;
    Pyravin::Array<int> array(n);
    // This fill creates the elements that the copy in the loop overwrites; that copy writes
    // through begin() and adds none.
    for (int v : values)
        array.add(v);
    for (auto _ : state)
    {
        state.PauseTiming();
        // Puts the unsorted values back while the clock is stopped. Without this, iterations after
        // the first would sort data that is already in order.
        std::copy(values.begin(), values.end(), array.begin());
        state.ResumeTiming();
        // The last bound is an element index, not a count: 0 and 63 for n = 64.
        array.sort(comparator, 0, n - 1, true);
        benchmark::DoNotOptimize(array.getData());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void VectorSort(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<int> values = randomValues(n);
    std::vector<int> vector(values);
    for (auto _ : state)
    {
        state.PauseTiming();
        std::copy(values.begin(), values.end(), vector.begin());
        state.ResumeTiming();
        std::sort(vector.begin(), vector.end());
        benchmark::DoNotOptimize(vector.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
} // namespace

BENCHMARK(ArrayAppend)->Arg(64)->Arg(4096)->Arg(1 << 18);
BENCHMARK(VectorAppend)->Arg(64)->Arg(4096)->Arg(1 << 18);
BENCHMARK(ArraySort)->Arg(64)->Arg(4096)->Arg(1 << 18);
BENCHMARK(VectorSort)->Arg(64)->Arg(4096)->Arg(1 << 18);
