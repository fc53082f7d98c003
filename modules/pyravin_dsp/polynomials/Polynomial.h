#pragma once

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace Pyravin
{

template <typename T>
class Polynomial;

/** A real polynomial of any order on the heap, lowest power first (entry k multiplies x^k),
    with product and sum. Order -1 is the polynomial without coefficients. Meant for design-time
    work such as expanding a filter's transfer function from its sections. */
template <>
class Polynomial<double>
{
public:
    Polynomial() = default;
    Polynomial(std::initializer_list<double> lowestPowerFirst) : coefficients(lowestPowerFirst) {}
    Polynomial(const double* lowestPowerFirst, int numCoefficients)
        : coefficients(lowestPowerFirst, lowestPowerFirst + std::max(numCoefficients, 0))
    {
    }
    Polynomial(const Polynomial&) = default;
    Polynomial& operator=(const Polynomial&) = default;
    virtual ~Polynomial() = default;

    /** The polynomial 1; copy it to start a product. */
    static const Polynomial& unity()
    {
        static const Polynomial one{1.0};
        return one;
    }

    int getOrder() const noexcept { return static_cast<int>(coefficients.size()) - 1; }

    double& operator[](int index) noexcept { return coefficients[static_cast<size_t>(index)]; }
    double operator[](int index) const noexcept { return coefficients[static_cast<size_t>(index)]; }

    const double* getCoefficients() const noexcept { return coefficients.data(); }

    /** Replaces this polynomial by its product with another one, of order o1 + o2. */
    Polynomial& operator*=(const Polynomial& other)
    {
        const int o1 = getOrder();
        const int o2 = other.getOrder();
        const int productOrder = o1 + o2;
        std::vector<double> product(static_cast<size_t>(std::max(productOrder + 1, 0)), 0.0);
        if (o1 >= 0 && o2 >= 0)
            for (int i = 0; i <= o1; ++i)
                for (int j = 0; j <= o2; ++j)
                    product[static_cast<size_t>(i + j)] =
                        other[j] * (*this)[i] + product[static_cast<size_t>(i + j)];
        coefficients = std::move(product);
        return *this;
    }

    /** The sum, aligned at x^0, of the order of the larger operand; top zeros are kept. */
    Polynomial operator+(const Polynomial& other) const
    {
        const bool thisIsLarger = getOrder() >= other.getOrder();
        Polynomial sum = thisIsLarger ? *this : other;
        const Polynomial& smaller = thisIsLarger ? other : *this;
        for (int k = 0; k <= smaller.getOrder(); ++k)
            sum[k] += smaller[k];
        return sum;
    }

private:
    std::vector<double> coefficients;
};

} // namespace Pyravin
