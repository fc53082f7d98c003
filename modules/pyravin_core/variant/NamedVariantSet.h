#pragma once

#include "pyravin_core/containers/Array.h"
#include "pyravin_core/variant/NamedVariant.h"

namespace Pyravin
{

/** The members of an object, in insertion order, searched linearly by name. set keeps names unique. */
class NamedVariantSet
{
public:
    NamedVariantSet() : members(0) {}
    NamedVariantSet(const NamedVariantSet& other) = default;
    NamedVariantSet& operator=(const NamedVariantSet& other);

    /** Whether some member has a non-null name byte-equal to name; false for a null name. */
    bool contains(const String& name) const;

    /** The value of the first member with that name, or Variant::null. Valid until the set changes. */
    const Variant& get(const String& name) const;

    /** The first member with that name takes the value; without one, a member is appended. */
    void set(const String& name, const Variant& value);

    /** Index of the first member with that name, or -1. */
    int indexOf(const String& name) const;

    String& getNameAt(int index) noexcept { return members[index].getName(); }
    const String& getNameAt(int index) const noexcept { return members[index].getName(); }
    Variant& getVariantAt(int index) noexcept { return members[index].getVariant(); }
    const Variant& getVariantAt(int index) const noexcept { return members[index].getVariant(); }
    int size() const noexcept { return members.size(); }

    Array<NamedVariant>& getProperties() noexcept { return members; }
    const Array<NamedVariant>& getProperties() const noexcept { return members; }

private:
    Array<NamedVariant> members;
};

} // namespace Pyravin
