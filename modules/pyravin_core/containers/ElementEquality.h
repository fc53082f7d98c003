#pragma once

#include <concepts>

namespace Pyravin
{

/** Element equality of every container: the type's own equals(other) member where it has one (a String's
    byte-exact comparison, under which a null string equals nothing), otherwise operator==. */
template <typename T>
bool elementsEqual(const T& a, const T& b)
{
    if constexpr (requires {
                      {
                          a.equals(b)
                          } -> std::convertible_to<bool>;
                  })
        return a.equals(b);
    else
        return a == b;
}

} // namespace Pyravin
