#pragma once

#include "pyravin_dsp/polynomials/ComplexNumber.h"

#include <cmath>
#include <cstdint>
#include <type_traits>

namespace Pyravin
{

/** All complex roots of a real polynomial by Laguerre's method with deflation.

    Each root (or conjugate pair) is searched from 0 with Laguerre steps whose acceptance and
    real-root tests loosen as the search runs; an accepted root is divided out of the polynomial
    (synthetic division by x - r, or by x² - 2 Re(r) x + |r|² for a complex pair) and the last one
    or two roots come from the closed form. A search that stalls or escapes restarts from a
    pseudo-random real point in [-1, 1) drawn from the finder's own generator, so results are
    reproducible per instance and no process-wide state is touched. Nothing is allocated and the
    work is bounded by 1000 steps per degree, so it runs on the audio thread.

    Coefficients are lowest power first; roots are written as (real, imaginary) pairs. */
class PolynomialRootFinder
{
public:
    static constexpr uint32_t defaultSeed = 0x2545F491u;

    explicit PolynomialRootFinder(uint32_t seed = defaultSeed) noexcept : randomState(seed) {}

    /** Finds the roots of the polynomial of the given degree with a finder seeded by default.

        @param coefficients  degree + 1 entries, lowest power first; the entries below the
                             effective degree are used as work space and are meaningless on return
        @param roots         room for degree roots, two T each
        @return the effective degree (the number of roots written), or -1 when the iteration
                budget ran out; the roots found until then stay written */
    template <typename T>
    static int findroot(T* coefficients, T* roots, int degree) noexcept
    {
        PolynomialRootFinder finder;
        return finder.find(coefficients, roots, degree);
    }

    template <typename T>
    static int findroot(T* coefficients, ComplexNumber<T>* roots, int degree) noexcept
    {
        return findroot(coefficients, reinterpret_cast<T*>(roots), degree);
    }

    /** Allocating form for design-time use: returns a new[] array of degree roots (entries without
        a root are 0), or nullptr for degree 0. The caller releases it with delete[]. */
    template <typename T>
    static ComplexNumber<T>* findRoots(T* coefficients, int degree)
    {
        if (degree == 0)
            return nullptr;
        auto* roots = new ComplexNumber<T>[static_cast<size_t>(degree)]();
        int effectiveDegree = degree;
        while (effectiveDegree > 0 && coefficients[effectiveDegree] == T(0))
            --effectiveDegree;
        findroot(coefficients, roots, effectiveDegree);
        return roots;
    }

    /** The same as findroot, with restarts drawn from this finder's generator. */
    template <typename T>
    int find(T* coefficients, T* roots, int degree) noexcept;

    template <typename T>
    int find(T* coefficients, ComplexNumber<T>* roots, int degree) noexcept
    {
        return find(coefficients, reinterpret_cast<T*>(roots), degree);
    }

private:
    /** Next value in [0, 2^31 - 1] of a 32-bit linear congruential generator (upper 31 bits). */
    uint32_t nextRandom() noexcept
    {
        randomState = randomState * 1664525u + 1013904223u;
        return randomState >> 1;
    }

    template <typename T>
    T randomStart() noexcept
    {
        const uint32_t r = nextRandom();
        if constexpr (std::is_same_v<T, float>)
            return (2.0f * static_cast<float>(r)) * 4.656612873077393e-10f - 1.0f;
        else
            return T(2) * static_cast<T>(r) / T(2147483647) - T(1);
    }

    uint32_t randomState;
};

template <typename T>
int PolynomialRootFinder::find(T* c, T* roots, int degree) noexcept
{
    using Complex = ComplexNumber<T>;
    constexpr T initialTolerance = std::is_same_v<T, float> ? T(5.9604645e-14f) : T(5.960464477539062e-14);
    constexpr T toleranceGrowth = std::is_same_v<T, float> ? T(1.4142135f) : T(1.4142135);
    constexpr int stepsBeforeRestart = 1000;

    int m = degree;
    while (m > 0 && c[m] == T(0))
        --m;

    int written = 0;
    auto writeRoot = [&](T re, T im) noexcept
    {
        roots[2 * written] = re;
        roots[2 * written + 1] = im;
        ++written;
    };

    int lo = 0;
    if (m >= 1 && c[0] == T(0))
    {
        writeRoot(T(0), T(0));
        lo = 1;
        for (int i = 1; i < m && c[i] == T(0); ++i)
        {
            writeRoot(T(0), T(0));
            ++lo;
        }
    }

    int d = m - lo;
    long budget = 1000L * degree;

    while (d >= 3)
    {
        Complex x;
        int count = 0;
        T tol = initialTolerance;
        const T escapeRadius = T(1) + std::abs(c[lo]) / std::abs(c[m]);
        const T escapeRadiusSquared = T(4) * escapeRadius * escapeRadius;

        auto restart = [&]() noexcept
        {
            x = Complex(randomStart<T>(), T(0));
            count = 0;
            tol = initialTolerance;
        };

        for (;;)
        {
            Complex f(c[m]), g(c[m]), derivative, halfSecond;
            const Complex shifted((T(1) + tol) * x.re, x.im);
            for (int k = m - 1; k >= lo; --k)
            {
                halfSecond = halfSecond * x + derivative;
                derivative = derivative * x + f;
                f = f * x + Complex(c[k]);
                g = g * shifted + Complex(c[k]);
            }

            if ((g - f).norm() >= f.norm())
                break;

            if (budget <= 0)
                return -1;

            if (count >= stepsBeforeRestart)
            {
                restart();
                continue;
            }

            const T dm1 = T(d - 1);
            const Complex h2 = dm1 * (dm1 * (derivative * derivative) - T(d) * T(2) * (halfSecond * f));
            const T magnitude = std::sqrt(h2.norm());
            Complex h(std::sqrt((magnitude + h2.re) * T(0.5)), std::sqrt((magnitude - h2.re) * T(0.5)));
            if (h2.im < T(0))
                h.im = -h.im;
            if ((derivative * h.conjugate()).re < T(0))
                h = -h;
            const Complex e = derivative + h;
            const T eNorm = e.norm();

            if (eNorm > T(0))
            {
                tol *= toleranceGrowth;
                x -= (T(d) / eNorm) * (f * e.conjugate());
                if (x.norm() > escapeRadiusSquared)
                    restart();
                else
                    ++count;
            }
            else
            {
                restart();
            }
            --budget;
        }

        if (x.im * x.im <= std::sqrt(tol) * tol * (x.re * x.re))
        {
            writeRoot(x.re, T(0));
            for (int j = m - 1; j > lo; --j)
                c[j] = c[j + 1] * x.re + c[j];
            lo += 1;
            d -= 1;
        }
        else
        {
            writeRoot(x.re, x.im);
            writeRoot(x.re, -x.im);
            const T sum = T(2) * x.re;
            const T product = x.norm();
            for (int j = m - 1; j > lo; --j)
            {
                c[j] = c[j + 1] * sum + c[j];
                c[j - 1] = c[j - 1] - c[j + 1] * product;
            }
            lo += 2;
            d -= 2;
        }
    }

    if (d == 2)
    {
        const T a = c[m], b = c[m - 1], c0 = c[lo];
        const T discriminant = (T(-4) * a) * c0 + b * b;
        const T scale = T(-0.5) / a;
        if (discriminant >= T(0))
        {
            const T root = std::sqrt(discriminant);
            writeRoot((b - root) * scale, T(0));
            writeRoot((root + b) * scale, T(0));
        }
        else
        {
            const T root = std::sqrt(-discriminant);
            writeRoot(b * scale, scale * root);
            writeRoot(b * scale, -(scale * root));
        }
    }
    else if (d == 1)
    {
        writeRoot(-c[lo] / c[m], T(0));
    }

    return m;
}

} // namespace Pyravin
