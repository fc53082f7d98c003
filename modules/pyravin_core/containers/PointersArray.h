#pragma once

#include "pyravin_core/containers/Array.h"

#include <cstring>

namespace Pyravin
{

/** Array of pointers to objects it does not own. A null pointer is an empty slot: the array can be sized with
    empty slots, resized directly, and let an empty slot absorb a move. Elements compare by identity. */
template <typename T>
class PointersArray : public Array<T*>
{
public:
    PointersArray() = default;

    /** size empty slots, with exactly that capacity. */
    explicit PointersArray(int size) : Array<T*>(size) { this->count = size > 0 ? size : 0; }

    using Array<T*>::move;

    /** Moves the pointer at from to to. With useEmptySlots, the empty slot nearest the destination between
        destination (included) and source (excluded) absorbs the shift and the source slot becomes empty;
        otherwise, or when there is none, every slot in between shifts one place toward from. */
    virtual void move(int from, int to, bool useEmptySlots)
    {
        if (from == to)
            return;
        T** const d = this->storage.data;
        T* const moving = d[from];
        if (useEmptySlots)
        {
            if (from < to)
            {
                for (int e = to; e > from; --e)
                    if (d[e] == nullptr)
                    {
                        shift(d + e, d + e + 1, to - e);
                        d[to] = moving;
                        d[from] = nullptr;
                        return;
                    }
            }
            else
            {
                for (int e = to; e < from; ++e)
                    if (d[e] == nullptr)
                    {
                        shift(d + to + 1, d + to, e - to);
                        d[to] = moving;
                        d[from] = nullptr;
                        return;
                    }
            }
        }
        if (from < to)
            shift(d + from, d + from + 1, to - from);
        else
            shift(d + to + 1, d + to, from - to);
        d[to] = moving;
    }

    /** Makes the count n, growing the storage by the array's rule when needed. Slots that come into range are
        empty: pointers left beyond the count by earlier removals or shrinks are never brought back. */
    virtual void resize(int n)
    {
        this->ensureCapacity(n);
        if (n > this->count)
            std::memset(static_cast<void*>(this->storage.data + this->count), 0,
                        static_cast<size_t>(n - this->count) * sizeof(T*));
        this->count = n;
    }

private:
    static void shift(T** destination, T** source, int n) noexcept
    {
        if (n > 0)
            std::memmove(static_cast<void*>(destination), static_cast<const void*>(source),
                         static_cast<size_t>(n) * sizeof(T*));
    }
};

} // namespace Pyravin
