#pragma once

namespace Pyravin
{

/** Ordering of elements for Array::sort: compare returns a negative number when a comes before b in ascending
    order, zero when neither comes first, positive when a comes after b. equals need not agree with compare.
 */
template <typename T>
class AbstractComparator
{
public:
    virtual ~AbstractComparator() = default;
    virtual int compare(const T& a, const T& b) const = 0;
    virtual bool equals(const T& a, const T& b) const = 0;
};

} // namespace Pyravin
