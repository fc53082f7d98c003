#pragma once

#include "pyravin_core/text/String.h"
#include "pyravin_core/variant/Variant.h"

namespace Pyravin
{

/** A named value: the member of an object. Copies share the name and deep-copy the value. */
class NamedVariant
{
public:
    NamedVariant() = default;
    NamedVariant(const String& name, const Variant& value) : name(name), value(value) {}
    NamedVariant(const NamedVariant& other) = default;
    NamedVariant& operator=(const NamedVariant& other);

    /** Both names non-null and byte-equal, and the values equal. */
    bool operator==(const NamedVariant& other) const;

    String& getName() noexcept { return name; }
    const String& getName() const noexcept { return name; }
    Variant& getVariant() noexcept { return value; }
    const Variant& getVariant() const noexcept { return value; }

private:
    String name;
    Variant value;
};

} // namespace Pyravin
