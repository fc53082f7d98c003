#pragma once

namespace Pyravin
{

/** A polynomial of order N whose N + 1 coefficients live inside the object, lowest power
    first (entry k multiplies x^k), all zero after construction. It never touches the heap,
    so it can be used as work space on the audio thread. */
template <typename T, int N>
class FixedOrderPolynomial
{
public:
    static constexpr int order = N;
    static constexpr int numCoefficients = N + 1;

    FixedOrderPolynomial() noexcept = default;
    virtual ~FixedOrderPolynomial() = default;

    T& operator[](int index) noexcept { return coefficients[index]; }
    const T& operator[](int index) const noexcept { return coefficients[index]; }

    T* getCoefficients() noexcept { return coefficients; }
    const T* getCoefficients() const noexcept { return coefficients; }

    /** Index of the highest non-zero coefficient (a NaN counts as non-zero), 0 if there is none. */
    int getDegree() const noexcept
    {
        int degree = N;
        while (degree > 0 && coefficients[degree] == T(0))
            --degree;
        return degree;
    }

    void clear() noexcept
    {
        for (auto& c : coefficients)
            c = T(0);
    }

    T coefficients[N + 1] = {};
};

} // namespace Pyravin
