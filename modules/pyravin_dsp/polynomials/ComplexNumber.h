#pragma once

#include <cmath>

namespace Pyravin
{

/** A complex value held as a plain pair of T: the real part, then the imaginary part.

    Roots of polynomials are exchanged as arrays of this type; the layout is that of
    two consecutive T, so an array of n complex numbers is also an array of 2n T. */
template <typename T>
struct ComplexNumber
{
    T re = 0;
    T im = 0;

    constexpr ComplexNumber() noexcept = default;
    constexpr ComplexNumber(T real, T imaginary = T(0)) noexcept : re(real), im(imaginary) {}

    /** The imaginary unit (0, 1). */
    static const ComplexNumber& j() noexcept
    {
        static const ComplexNumber unit(T(0), T(1));
        return unit;
    }

    constexpr bool isReal() const noexcept { return im == T(0); }

    constexpr ComplexNumber conjugate() const noexcept { return {re, -im}; }

    /** Squared magnitude re² + im². */
    constexpr T norm() const noexcept { return re * re + im * im; }

    T abs() const noexcept { return std::hypot(re, im); }

    static ComplexNumber exp(const ComplexNumber& z) noexcept
    {
        const T magnitude = std::exp(z.re);
        return {magnitude * std::cos(z.im), magnitude * std::sin(z.im)};
    }

    constexpr ComplexNumber operator-() const noexcept { return {-re, -im}; }

    constexpr ComplexNumber& operator+=(const ComplexNumber& other) noexcept
    {
        re += other.re;
        im += other.im;
        return *this;
    }

    constexpr ComplexNumber& operator-=(const ComplexNumber& other) noexcept
    {
        re -= other.re;
        im -= other.im;
        return *this;
    }

    constexpr ComplexNumber& operator*=(const ComplexNumber& other) noexcept
    {
        const T real = re * other.re - im * other.im;
        im = re * other.im + im * other.re;
        re = real;
        return *this;
    }

    constexpr ComplexNumber& operator*=(T factor) noexcept
    {
        re *= factor;
        im *= factor;
        return *this;
    }

    /** Division formed as a · conj(b) / |b|². */
    constexpr ComplexNumber& operator/=(const ComplexNumber& other) noexcept
    {
        const T scale = T(1) / other.norm();
        *this *= other.conjugate();
        return *this *= scale;
    }

    friend constexpr ComplexNumber operator+(ComplexNumber a, const ComplexNumber& b) noexcept
    {
        return a += b;
    }
    friend constexpr ComplexNumber operator-(ComplexNumber a, const ComplexNumber& b) noexcept
    {
        return a -= b;
    }
    friend constexpr ComplexNumber operator*(ComplexNumber a, const ComplexNumber& b) noexcept
    {
        return a *= b;
    }
    friend constexpr ComplexNumber operator*(ComplexNumber a, T factor) noexcept { return a *= factor; }
    friend constexpr ComplexNumber operator*(T factor, ComplexNumber a) noexcept { return a *= factor; }
    friend constexpr ComplexNumber operator/(ComplexNumber a, const ComplexNumber& b) noexcept
    {
        return a /= b;
    }

    friend constexpr bool operator==(const ComplexNumber& a, const ComplexNumber& b) noexcept
    {
        return a.re == b.re && a.im == b.im;
    }
};

} // namespace Pyravin
