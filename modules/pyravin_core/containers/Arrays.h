#pragma once

#include "pyravin_core/containers/HeapMemory.h"

namespace Pyravin::Arrays
{

/** Moves the element at from to to by assignment; the elements in between shift one place toward from. */
template <typename T, typename I>
void moveElementByAssignment(T* data, I from, I to)
{
    if (from == to)
        return;
    T moving(data[from]);
    if (to < from)
        Memory::Heap::moveBackwardByAssignment(data + to + 1, data + to, from - to);
    else
        Memory::Heap::moveForwardByAssignment(data + from, data + from + 1, to - from);
    data[to] = moving;
}

/** Exchanges two elements through a temporary copy; an element exchanged with itself keeps its value. */
template <typename T, typename I>
void swapElement(T* data, I first, I second)
{
    T temporary(data[first]);
    data[first] = data[second];
    data[second] = temporary;
}

} // namespace Pyravin::Arrays
