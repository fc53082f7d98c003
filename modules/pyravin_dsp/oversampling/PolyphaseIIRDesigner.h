#pragma once

#include <cmath>
#include <numbers>

namespace Pyravin
{

/** Coefficients of the half-band elliptic filter built from two parallel chains of first-order all-pass
    sections in z^-2 (after Laurent de Soras' HIIR design): the selectivity k follows from the transition
    band, the elliptic nome q from k, and each all-pass coefficient from a ratio of theta-function sums. */
class PolyphaseIIRDesigner
{
public:
    /** Fills the n coefficients of each path: path A takes the design's even-indexed coefficients,
        path B the odd-indexed ones. transitionBand is a fraction of the higher sample rate. */
    template <typename T>
    static void computeCoefficients(int n, T* coefsA, T* coefsB, T transitionBand)
    {
        double k = 0.0;
        double q = 0.0;
        computeTransitionParameters(static_cast<double>(transitionBand), k, q);
        const int order = 4 * n + 1;
        for (int i = 0; i < n; ++i)
        {
            coefsA[i] = static_cast<T>(computeCoefficient(2 * i, k, q, order));
            coefsB[i] = static_cast<T>(computeCoefficient(2 * i + 1, k, q, order));
        }
    }

    /** One all-pass coefficient of the design of the given order (4n + 1), index counted over both paths. */
    template <typename T>
    static T computeCoefficient(int index, T k, T q, int order)
    {
        const double pi = std::numbers::pi;
        const double u = index + 1;
        const double kd = static_cast<double>(k);
        const double qd = static_cast<double>(q);

        double num = 0.0;
        for (int i = 0;; ++i)
        {
            const double term = integerPower(qd, i * (i + 1)) * std::sin((2 * i + 1) * u * pi / order);
            num += (i % 2 == 0) ? term : -term;
            if (std::abs(term) <= 1e-100 || i > 1000)
                break;
        }

        double den = 0.0;
        for (int i = 1;; ++i)
        {
            const double term = integerPower(qd, i * i) * std::cos(2 * i * u * pi / order);
            den += (i % 2 == 0) ? term : -term;
            if (std::abs(term) <= 1e-100 || i > 1000)
                break;
        }

        const double w = std::pow(qd, 0.25) * num / (den + 0.5);
        const double w2 = w * w;
        const double x = std::sqrt((1.0 - w2 * kd) * (1.0 - w2 / kd)) / (1.0 + w2);
        return static_cast<T>((1.0 - x) / (1.0 + x));
    }

private:
    /** Selectivity k = tan^2((1 - 2t) pi / 4) and the elliptic nome q of the transition band t. */
    static void computeTransitionParameters(double transitionBand, double& k, double& q)
    {
        const double root = std::tan((1.0 - 2.0 * transitionBand) * std::numbers::pi / 4.0);
        k = root * root;
        const double r = std::pow(1.0 - k * k, 0.25);
        const double e = 0.5 * (1.0 - r) / (1.0 + r);
        const double e4 = e * e * e * e;
        q = e * (1.0 + e4 * (2.0 + e4 * (15.0 + 150.0 * e4)));
    }

public:
    /** Coefficients per path needed for the stop-band attenuation (dB) at the transition band, or 0 when
        the attenuation gives no finite count (0 dB or less, or a non-finite value). */
    static int computeCoefficientCount(double attenuation, double transitionBand)
    {
        if (!(attenuation > 0.0) || !std::isfinite(attenuation))
            return 0;
        double k = 0.0;
        double q = 0.0;
        computeTransitionParameters(transitionBand, k, q);
        const double p = std::pow(10.0, -attenuation / 10.0);
        const double a = p / (1.0 - p);
        const double mReal = std::log(a * a / 16.0) / std::log(q);
        if (!std::isfinite(mReal) || mReal < 1.0 || mReal > 1e6)
            return 0;
        int m = static_cast<int>(mReal);
        if (m % 2 == 0)
            ++m;
        const int total = m == 1 ? 1 : (m - 1) / 2;
        auto nextEven = [](int value) { return value % 2 == 0 ? value : value + 1; };
        return nextEven(nextEven(total) / 2);
    }

private:
    /** q^exponent by repeated squaring; q^0 = 1. */
    static double integerPower(double base, int exponent) noexcept
    {
        double result = 1.0;
        while (exponent > 0)
        {
            if (exponent & 1)
                result *= base;
            base *= base;
            exponent >>= 1;
        }
        return result;
    }
};

} // namespace Pyravin
