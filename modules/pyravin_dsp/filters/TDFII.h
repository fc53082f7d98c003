#pragma once

#include <cstddef>
#include <vector>

namespace Pyravin
{

/** Transposed direct form II realisation of a digital IIR filter of any order.

    y = b0 x + s0; s(i-1) = (b(i) x + s(i)) - a(i) y; s(N-1) = b(N) x - a(N) y. The coefficients
    are owned by the filter and passed in; a[0] is taken as 1 and never read. The compile-time
    order of the processing calls lets the block loop keep the state in locals. */
template <typename T>
class TDFII
{
public:
    explicit TDFII(int filterOrder)
        : order(filterOrder), state(static_cast<size_t>(filterOrder), T(0)),
          defaultState(static_cast<size_t>(filterOrder), T(0))
    {
    }
    virtual ~TDFII() = default;

    void resetMemory() noexcept { state = defaultState; }

    template <int N>
    T process(T x, const T* a, const T* b) noexcept
    {
        return step<N>(x, a, b, state.data());
    }

    template <int N>
    void process(const T* in, T* out, int count, const T* a, const T* b) noexcept
    {
        T aLocal[N + 1], bLocal[N + 1], s[N];
        for (int i = 0; i <= N; ++i)
        {
            aLocal[i] = a[i];
            bLocal[i] = b[i];
        }
        for (int i = 0; i < N; ++i)
            s[i] = state[static_cast<size_t>(i)];

        for (int n = 0; n < count; ++n)
            out[n] = step<N>(in[n], aLocal, bLocal, s);

        for (int i = 0; i < N; ++i)
            state[static_cast<size_t>(i)] = s[i];
    }

    /** One step of the recurrence on an external state of N values. */
    template <int N>
    [[gnu::always_inline]] static T step(T x, const T* a, const T* b, T* s) noexcept
    {
        const T y = b[0] * x + s[0];
        // Unrolled, so that a block keeps the whole state in registers.
#pragma GCC unroll 16
        for (int i = 1; i < N; ++i)
            s[i - 1] = (b[i] * x + s[i]) - a[i] * y;
        s[N - 1] = b[N] * x - a[N] * y;
        return y;
    }

    const std::vector<T>& getState() const noexcept
    {
        return state;
    }

    /** The state's N values, for an owner that runs step() itself (on a copy in locals, or over stages). */
    T* getStateData() noexcept
    {
        return state.data();
    }

private:
    int order;
    std::vector<T> state;
    std::vector<T> defaultState;
};

} // namespace Pyravin
