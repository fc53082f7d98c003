#pragma once

#include <utility>

namespace Pyravin
{

/** The analog-to-digital mappings a filter can be designed with. */
enum ZTransformMethod : int
{
    /** Bilinear transform s = 2 fs (z - 1)/(z + 1), without frequency prewarping. */
    BilinearTransform = 0
};

/** Turns an analog transfer function B(s)/A(s) into the digital B(z)/A(z) that the filter
    structures run, normalised so that the constant term of the digital denominator is 1.

    Analog coefficients are lowest power of s first; digital ones are in powers of z^-1. The
    denominator always comes before the numerator. Stateless, reentrant and allocation-free: the
    work arrays are on the stack, sized by the template order of the body that runs. */
template <int Method = BilinearTransform>
struct ZTransform
{
    static_assert(Method == BilinearTransform, "only the bilinear transform is available");

    /** Selects the fixed-order body for orders 1 to 6 and the order-16 body otherwise. */
    template <typename T>
    static void transform(float sampleRate, const T* analogA, const T* analogB, T* digitalA, T* digitalB,
                          int order) noexcept
    {
        switch (order)
        {
        case 1:
            bilinearTransform<T, 1>(sampleRate, analogA, analogB, digitalA, digitalB, order);
            break;
        case 2:
            bilinearTransform<T, 2>(sampleRate, analogA, analogB, digitalA, digitalB, order);
            break;
        case 3:
            bilinearTransform<T, 3>(sampleRate, analogA, analogB, digitalA, digitalB, order);
            break;
        case 4:
            bilinearTransform<T, 4>(sampleRate, analogA, analogB, digitalA, digitalB, order);
            break;
        case 5:
            bilinearTransform<T, 5>(sampleRate, analogA, analogB, digitalA, digitalB, order);
            break;
        case 6:
            bilinearTransform<T, 6>(sampleRate, analogA, analogB, digitalA, digitalB, order);
            break;
        default:
            bilinearTransform<T, 16>(sampleRate, analogA, analogB, digitalA, digitalB, order);
            break;
        }
    }

    /** The bilinear transform of a transfer function of the runtime order (0 to Order).

        Both polynomials are evaluated at s = K (z - 1)/(z + 1) and multiplied by (z + 1)^n, with
        K = 2 fs: W accumulates K^k (z - 1)^k while P and Q accumulate the partial sums, each
        previous sum multiplied by (z + 1). Top coefficients that are zero in both polynomials
        lower the effective order, so the result is padded with zeros rather than given
        pole-zero pairs at z = -1. */
    template <typename T, int Order>
    static void bilinearTransform(float sampleRate, const T* analogA, const T* analogB, T* digitalA,
                                  T* digitalB, int order) noexcept
    {
        T w[Order + 1] = {};
        T p[Order + 1] = {};
        T q[Order + 1] = {};

        int n = order;
        while (n >= 0 && analogA[n] == T(0) && analogB[n] == T(0))
            --n;

        if (n >= 0)
        {
            const T k2 = static_cast<T>(2.0f * sampleRate);
            w[0] = T(1);
            p[0] = analogA[0];
            q[0] = analogB[0];

            for (int k = 1; k <= n; ++k)
            {
                const T alpha = analogA[k];
                const T beta = analogB[k];
                w[k] = w[k - 1] * k2;
                p[k] = alpha * w[k] + p[k - 1];
                q[k] = beta * w[k] + q[k - 1];
                for (int d = k - 1; d >= 1; --d)
                {
                    w[d] = (w[d - 1] - w[d]) * k2;
                    p[d] = alpha * w[d] + (p[d - 1] + p[d]);
                    q[d] = beta * w[d] + (q[d - 1] + q[d]);
                }
                w[0] = w[0] * -k2;
                p[0] = alpha * w[0] + p[0];
                q[0] = beta * w[0] + q[0];
            }

            for (int j = 0; j < n - j; ++j)
            {
                std::swap(p[j], p[n - j]);
                std::swap(q[j], q[n - j]);
            }

            const T r = T(1) / p[0];
            for (int j = 0; j <= n; ++j)
                q[j] *= r;
            for (int j = 0; j <= n; ++j)
                p[j] *= r;
        }

        for (int j = 0; j <= order; ++j)
            digitalB[j] = q[j];
        for (int j = 0; j <= order; ++j)
            digitalA[j] = p[j];
    }
};

} // namespace Pyravin
