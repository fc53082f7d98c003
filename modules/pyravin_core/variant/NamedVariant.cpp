/*
 * Assigns and compares name and value as a pair, so two members with unnamed (null) names never
 * compare equal.
 */
#include "pyravin_core/variant/NamedVariant.h"

namespace Pyravin
{

NamedVariant& NamedVariant::operator=(const NamedVariant& other)
{
    if (this != &other)
    {
        name = other.name;
        value = other.value;
    }
    return *this;
}

bool NamedVariant::operator==(const NamedVariant& other) const
{
    return name.equals(other.name) && value == other.value;
}

} // namespace Pyravin
