/*
 * Implements the set on an array of named values. Lookups by name all go through the linear search
 * in indexOf, so the first match decides what get returns and set changes.
 */
#include "pyravin_core/variant/NamedVariantSet.h"

namespace Pyravin
{

NamedVariantSet& NamedVariantSet::operator=(const NamedVariantSet& other)
{
    if (this != &other)
    {
        const NamedVariantSet copy(other); // other may be held inside one of our members
        members.clearAndEnsureCapacity(copy.size());
        for (int i = 0; i < copy.size(); ++i)
            members.insertLast(copy.members[i]);
    }
    return *this;
}

int NamedVariantSet::indexOf(const String& name) const
{
    if (name.isNull())
        return -1;
    const int n = members.size();
    for (int i = 0; i < n; ++i)
        if (members[i].getName().equals(name))
            return i;
    return -1;
}

bool NamedVariantSet::contains(const String& name) const
{
    return indexOf(name) >= 0;
}

const Variant& NamedVariantSet::get(const String& name) const
{
    const int index = indexOf(name);
    // A missing name yields the shared null, so the returned reference never points at a
    // temporary.
    return index < 0 ? Variant::null : members[index].getVariant();
}

// A null name is never found, so each call with one appends another member.
void NamedVariantSet::set(const String& name, const Variant& value)
{
    const int index = indexOf(name);
    if (index >= 0)
        members[index].getVariant() = value;
    else
        members.insertLast(NamedVariant(name, value));
}

} // namespace Pyravin
