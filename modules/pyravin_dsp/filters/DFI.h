#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace Pyravin
{

/** Direct form I realisation of a digital IIR filter of any order:
    y[n] = b0 x[n] + sum over i of (b(i) x[n-i] - a(i) y[n-i]), with explicit input and output
    histories. Entry k of each history holds the value k samples back; entry 0 is the current
    step's. a[0] is taken as 1 and never read. */
template <typename T>
class DFI
{
public:
    explicit DFI(int filterOrder)
        : order(filterOrder), inputHistory(static_cast<size_t>(filterOrder) + 1, T(0)),
          outputHistory(static_cast<size_t>(filterOrder) + 1, T(0))
    {
    }
    virtual ~DFI() = default;

    void resetMemory() noexcept
    {
        std::fill(inputHistory.begin(), inputHistory.end(), T(0));
        std::fill(outputHistory.begin(), outputHistory.end(), T(0));
    }

    template <int N>
    T process(T x, const T* a, const T* b) noexcept
    {
        return step<N>(x, a, b, inputHistory.data(), outputHistory.data());
    }

    template <int N>
    void process(const T* in, T* out, int count, const T* a, const T* b) noexcept
    {
        T* xh = inputHistory.data();
        T* yh = outputHistory.data();
        for (int n = 0; n < count; ++n)
            out[n] = step<N>(in[n], a, b, xh, yh);
    }

    template <int N>
    static T step(T x, const T* a, const T* b, T* xh, T* yh) noexcept
    {
        xh[0] = x;
        T acc = b[0] * x;
        for (int i = 1; i <= N; ++i)
            acc = (b[i] * xh[i] - a[i] * yh[i]) + acc;
        yh[0] = acc;
        for (int k = N; k >= 1; --k)
        {
            yh[k] = yh[k - 1];
            xh[k] = xh[k - 1];
        }
        return acc;
    }

private:
    int order;
    std::vector<T> inputHistory;
    std::vector<T> outputHistory;
};

} // namespace Pyravin
