#pragma once

#include "pyravin_core/containers/Array.h"

namespace Pyravin
{

/** Array that refuses duplicates: every insertion first searches the whole set for an equal element (linear
    search, the element type's equality). set and insertAll are always refused. */
template <typename T>
class Set : public Array<T>
{
public:
    Set() = default;
    explicit Set(int initialCapacity) : Array<T>(initialCapacity) {}
    Set(const Set&) = default;

    /** Copies other's elements without a duplicate check; the capacity grows when needed and never shrinks.
     */
    Set& operator=(const Set& other)
    {
        Array<T>::operator=(other);
        return *this;
    }

    bool set(int, const T&) override { return false; }

    bool insert(int index, const T& element) override
    {
        if (this->indexOfElement(element) >= 0)
            return false;
        this->insertCopy(index, element);
        return true;
    }

    bool insertFirst(const T& element) override
    {
        if (this->indexOfElement(element) >= 0)
            return false;
        this->insert(0, element);
        return true;
    }

    bool insertLast(const T& element) override
    {
        if (this->indexOfElement(element) >= 0)
            return false;
        this->insert(this->count, element);
        return true;
    }

    bool insertAll(int, const Array<T>&) override { return false; }

    /** Adds every element of other through add; true when every one of them was added. */
    bool addAll(const Array<T>& other) override
    {
        bool allAdded = true;
        for (int k = 0; k < other.count; ++k)
            if (!this->add(other.storage.data[k]))
                allAdded = false;
        return allAdded;
    }
};

} // namespace Pyravin
