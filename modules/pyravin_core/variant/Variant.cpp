/*
 * Implements a tagged union whose type says which payload member is live. Strings, objects and
 * arrays sit behind owned pointers, so release and copyPayloadFrom treat those three kinds apart
 * from the plain values. Each assignment that changes the kind builds or takes the new payload,
 * releases the old one and then sets type and payload together. Assigning an object or array
 * copies nested Variants through these same methods.
 */
#include "pyravin_core/variant/Variant.h"

#include "pyravin_core/variant/NamedVariantSet.h"

#include <utility>

namespace Pyravin
{

// The constexpr default constructor makes this constant-initialised, so it is ready before dynamic
// initialisers in other files run.
const Variant Variant::null;

Variant::Variant(const char* text) : type(Type::String)
{
    payload.text = new String(text);
}

Variant::Variant(const String& text) : type(Type::String)
{
    payload.text = new String(text);
}

Variant::Variant(const NamedVariantSet& object) : type(Type::Object)
{
    payload.object = new NamedVariantSet(object);
}

Variant::Variant(Type emptyValueType) : type(emptyValueType)
{
    switch (type)
    {
    case Type::Boolean:
        payload.boolean = false;
        break;
    case Type::Integer:
        payload.integer = 0;
        break;
    case Type::Double:
        payload.real = 0.0;
        break;
    case Type::String:
        payload.text = new String();
        break;
    case Type::Object:
        payload.object = new NamedVariantSet();
        break;
    case Type::Array:
        payload.array = new Array<Variant>();
        break;
    // Null needs nothing here: the payload is zeroed by its member initialiser.
    default:
        break;
    }
}

Variant::Variant(const Variant& other) : type(other.type)
{
    // If an allocation throws here, construction fails and no destructor runs, so the unset
    // pointer is never deleted.
    copyPayloadFrom(other);
}

// The source becomes Null, so its destructor leaves the payload, now owned here, alone.
Variant::Variant(Variant&& other) noexcept
    : type(std::exchange(other.type, Type::Null)), payload(other.payload)
{
}

Variant::~Variant()
{
    release();
}

// Frees what type says is owned but leaves type unchanged. A caller that keeps the object must set
// type and payload right after, or a second release would act on the cleared pointer.
void Variant::release() noexcept
{
    switch (type)
    {
    case Type::String:
        delete payload.text;
        break;
    case Type::Object:
        delete payload.object;
        break;
    case Type::Array:
        delete payload.array;
        break;
    default:
        break;
    }
    payload.real = 0.0;
}

void Variant::copyPayloadFrom(const Variant& other)
{
    switch (other.type)
    {
    case Type::String:
        payload.text = new String(*other.payload.text);
        break;
    case Type::Object:
        payload.object = new NamedVariantSet(*other.payload.object);
        break;
    case Type::Array:
        payload.array = new Array<Variant>(*other.payload.array);
        break;
    default:
        payload = other.payload;
        break;
    }
}

Variant& Variant::operator=(const Variant& other)
{
    if (this == &other)
        return *this;
    Variant copy(other); // taken first: other may live inside this value's payload
    return *this = std::move(copy);
}

Variant& Variant::operator=(Variant&& other) noexcept
{
    if (this != &other)
    {
        // The source is emptied before release because it may be an element of the array or object
        // that release destroys. As Null it then frees nothing, and its payload survives in the
        // local copy.
        const Type otherType = std::exchange(other.type, Type::Null);
        const Payload otherPayload = other.payload;
        release();
        type = otherType;
        payload = otherPayload;
    }
    return *this;
}

Variant& Variant::operator=(bool value)
{
    // The same kind owns no heap payload, so it is simply overwritten.
    if (type != Type::Boolean)
        release();
    type = Type::Boolean;
    payload.boolean = value;
    return *this;
}

Variant& Variant::operator=(int value)
{
    if (type != Type::Integer)
        release();
    type = Type::Integer;
    payload.integer = value;
    return *this;
}

Variant& Variant::operator=(double value)
{
    if (type != Type::Double)
        release();
    type = Type::Double;
    payload.real = value;
    return *this;
}

Variant& Variant::operator=(const char* text)
{
    return *this = String(text);
}

Variant& Variant::operator=(const String& text)
{
    if (type == Type::String)
    {
        *payload.text = text;
        return *this;
    }
    // Built before release: text may belong to the object or array about to be freed, and a failed
    // allocation leaves the old value intact.
    auto* held = new String(text);
    release();
    type = Type::String;
    payload.text = held;
    return *this;
}

Variant& Variant::operator=(const NamedVariantSet& object)
{
    // Assigning in place is allowed even when object lies inside this one, because the set's
    // assignment copies its source first.
    if (type == Type::Object)
    {
        *payload.object = object;
        return *this;
    }
    auto* held = new NamedVariantSet(object);
    release();
    type = Type::Object;
    payload.object = held;
    return *this;
}

Variant& Variant::operator=(const Array<Variant>& array)
{
    if (type == Type::Array)
    {
        if (payload.array != &array)
            *payload.array = array;
        return *this;
    }
    auto* held = new Array<Variant>(array);
    release();
    type = Type::Array;
    payload.array = held;
    return *this;
}

// Returns a copy of the set; the value must be of kind Object, since the pointer is followed
// unchecked.
Variant::operator NamedVariantSet() const
{
    return *payload.object;
}

bool Variant::operator==(const Variant& other) const
{
    if (type != other.type)
        return false;
    switch (type)
    {
    case Type::Boolean:
        return payload.boolean == other.payload.boolean;
    case Type::Integer:
        return payload.integer == other.payload.integer;
    case Type::Double:
        return payload.real == other.payload.real;
    case Type::String:
        return payload.text->equals(*other.payload.text);
    case Type::Object:
    {
        const NamedVariantSet& a = *payload.object;
        const NamedVariantSet& b = *other.payload.object;
        if (&a == &b)
            return true;
        if (a.size() != b.size())
            return false;
        // Members are compared by position, so {a:1, b:2} differs from {b:2, a:1}.
        for (int i = 0; i < a.size(); ++i)
            if (!a.getNameAt(i).equals(b.getNameAt(i)) || a.getVariantAt(i) != b.getVariantAt(i))
                return false;
        return true;
    }
    case Type::Array:
        return payload.array->equals(*other.payload.array);
    // Null ends here, so a null Variant is unequal even to itself.
    default:
        return false;
    }
}

} // namespace Pyravin
