#pragma once

namespace Pyravin
{

/** The digital coefficients of one filter stage (powers of z^-1, a0 = 1), as a value: a model copies
    them from its stages on the control side and hands the copies to the audio thread whole. */
template <int Order>
struct DigitalCoefficients
{
    double a[Order + 1] = {};
    double b[Order + 1] = {};

    template <typename Filter>
    void copyFrom(const Filter& filter) noexcept
    {
        static_assert(Filter::order == Order, "a stage of another order");
        for (int k = 0; k <= Order; ++k)
        {
            a[k] = filter.digitalA[k];
            b[k] = filter.digitalB[k];
        }
    }
};

/** Runs a stage's transposed direct form II memory over a block with handed-over coefficients. */
template <int Order, typename Filter>
void processStage(Filter& filter, const DigitalCoefficients<Order>& c, const double* in, double* out,
                  int n) noexcept
{
    filter.structure.template process<Order>(in, out, n, c.a, c.b);
}

} // namespace Pyravin
