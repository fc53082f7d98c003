#pragma once

#include "pyravin_core/containers/Array.h"
#include "pyravin_core/text/String.h"

#include <cstdint>

namespace Pyravin
{

class NamedVariantSet;

/** The framework's value tree: null, boolean, 32-bit integer, double, string, object (named values in
    insertion order) or array. A Variant owns its payload and copies it deeply; a string payload shares its
    text buffer. The accessors read the payload without looking at the kind: test the kind first. */
class Variant
{
public:
    enum class Type : int32_t
    {
        Null = 0,
        Boolean = 1,
        Integer = 2,
        Double = 3,
        String = 4,
        Object = 5,
        Array = 6
    };

    static const Variant null;

    constexpr Variant() noexcept {}
    Variant(bool value) noexcept : type(Type::Boolean) { payload.boolean = value; }
    Variant(int value) noexcept : type(Type::Integer) { payload.integer = value; }
    Variant(double value) noexcept : type(Type::Double) { payload.real = value; }
    Variant(const char* text);
    Variant(const String& text);
    Variant(const NamedVariantSet& object);
    /** An empty value of that kind: false, 0, 0.0, a null String, an empty object without storage or an empty
        array with room for 16 elements. */
    explicit Variant(Type emptyValueType);
    Variant(const Variant& other);
    Variant(Variant&& other) noexcept;
    ~Variant();

    Variant& operator=(const Variant& other);
    Variant& operator=(Variant&& other) noexcept;
    Variant& operator=(bool value);
    Variant& operator=(int value);
    Variant& operator=(double value);
    Variant& operator=(const char* text);
    Variant& operator=(const String& text);
    Variant& operator=(const NamedVariantSet& object);
    Variant& operator=(const Array<Variant>& array);

    Type getType() const noexcept { return type; }
    bool isNull() const noexcept { return type == Type::Null; }
    bool isBoolean() const noexcept { return type == Type::Boolean; }
    bool isInteger() const noexcept { return type == Type::Integer; }
    bool isDouble() const noexcept { return type == Type::Double; }
    bool isString() const noexcept { return type == Type::String; }
    bool isObject() const noexcept { return type == Type::Object; }
    bool isArray() const noexcept { return type == Type::Array; }
    bool isNumeric() const noexcept { return type == Type::Integer || type == Type::Double; }

    bool boolValue() const noexcept { return payload.boolean; }
    int intValue() const noexcept { return payload.integer; }
    double doubleValue() const noexcept { return payload.real; }
    String& stringValue() noexcept { return *payload.text; }
    const String& stringValue() const noexcept { return *payload.text; }
    NamedVariantSet& objectValue() noexcept { return *payload.object; }
    const NamedVariantSet& objectValue() const noexcept { return *payload.object; }
    Array<Variant>& arrayValue() noexcept { return *payload.array; }
    const Array<Variant>& arrayValue() const noexcept { return *payload.array; }

    operator String() const { return *payload.text; }
    operator NamedVariantSet() const;

    /** Same kind and equal payload; two null values are never equal, nor is an array holding a null element.
     */
    bool operator==(const Variant& other) const;
    bool operator!=(const Variant& other) const { return !(*this == other); }

private:
    union Payload
    {
        bool boolean;
        int32_t integer;
        double real;
        String* text;
        NamedVariantSet* object;
        Array<Variant>* array;
    };

    void release() noexcept;
    void copyPayloadFrom(const Variant& other);

    Type type = Type::Null;
    Payload payload{};
};

} // namespace Pyravin
