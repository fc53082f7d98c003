#pragma once

#include "pyravin_core/containers/Set.h"

namespace Pyravin
{

/** Set of pointers to objects it does not own; elements compare by identity. */
template <typename T>
class PointersSet : public Set<T*>
{
public:
    PointersSet() = default;
    explicit PointersSet(int initialCapacity) : Set<T*>(initialCapacity) {}
};

} // namespace Pyravin
