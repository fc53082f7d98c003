#pragma once

#include "pyravin_core/services/Result.h"
#include "pyravin_core/variant/Variant.h"

namespace Pyravin::JSON
{

/** A type that writes itself into a Variant tree and reads itself back from one. */
class Convertible
{
public:
    virtual void toJSON(Variant& output) const = 0;
    virtual Result fromJSON(const Variant& input) = 0;
    virtual ~Convertible() = default;
};

} // namespace Pyravin::JSON
