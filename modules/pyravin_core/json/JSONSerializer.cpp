/*
 * Walks a Variant tree depth first and appends its JSON text to one byte string. appendValue picks
 * the form by the kind of the value and calls itself for members and elements, so nested values
 * share the caller's buffer and need no String of their own. Strings and names pass through
 * JSONUtils::appendEscaped, doubles through appendDouble. Bytes become a String in toText, as the
 * last step of serialize.
 */
#include "pyravin_core/json/JSONSerializer.h"

#include "pyravin_core/json/JSONUtils.h"
#include "pyravin_core/variant/NamedVariantSet.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace Pyravin
{

namespace
{
// Adds the quotes because appendEscaped writes just the content between them.
void appendQuoted(std::string& out, const String& text)
{
    out.push_back('"');
    JSONUtils::appendEscaped(out, text.getCharPointer(), static_cast<size_t>(text.getSizeInBytes(false)));
    out.push_back('"');
}
} // namespace

String JSONSerializer::toText(const std::string& bytes)
{
    // Normalised like every String built from text: invalid bytes in stored strings become U+FFFD.
    return String::fromUTF8(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void JSONSerializer::appendDouble(std::string& out, double value)
{
    // Negative zero compares equal to 0.0 too, so it is written without its sign.
    if (value == 0.0)
    {
        out.push_back('0');
        return;
    }
    // Must come before std::to_chars, which would write "inf" or "nan", words that JSON does not
    // have.
    if (!std::isfinite(value))
    {
        out.append("null");
        return;
    }
    // "%f" as the classic locale writes it, without depending on the process locale.
    char fixed[400];
    // The largest doubles have 309 digits before the point; with sign, point and six decimals that
    // is 317 characters, so the buffer suffices.
    const auto written = std::to_chars(fixed, fixed + sizeof(fixed), value, std::chars_format::fixed, 6);
    double readBack = 0.0;
    if (written.ec == std::errc())
    {
        std::from_chars(fixed, written.ptr, readBack);
        // 0.5 becomes "0.500000", which reads back equal and is kept; 0.1234567 becomes
        // "0.123457", which does not and goes on to the shortest form.
        if (readBack == value)
        {
            out.append(fixed, static_cast<size_t>(written.ptr - fixed));
            return;
        }
    }
    // Six decimals lose this value: the shortest text that reads back exactly.
    char shortest[40];
    const auto end = std::to_chars(shortest, shortest + sizeof(shortest), value).ptr;
    out.append(shortest, static_cast<size_t>(end - shortest));
    if (std::memchr(shortest, '.', static_cast<size_t>(end - shortest)) == nullptr &&
        std::memchr(shortest, 'e', static_cast<size_t>(end - shortest)) == nullptr)
        out.append(".0"); // keeps the double kind when read back
}

void JSONSerializer::appendValue(std::string& out, const Variant& value)
{
    switch (value.getType())
    {
    case Variant::Type::Boolean:
        out.append(value.boolValue() ? "true" : "false");
        break;
    case Variant::Type::Integer:
    {
        // A 32-bit integer takes at most 11 characters, as in -2147483648; a 64-bit one could need
        // 20 and a larger buffer.
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof(digits), value.intValue()).ptr;
        out.append(digits, static_cast<size_t>(end - digits));
        break;
    }
    case Variant::Type::Double:
        appendDouble(out, value.doubleValue());
        break;
    case Variant::Type::String:
        // A null String is kept apart from an empty one, which is written as two quotes.
        if (value.stringValue().isNull())
            out.append("null");
        else
            appendQuoted(out, value.stringValue());
        break;
    case Variant::Type::Object:
    {
        const NamedVariantSet& members = value.objectValue();
        out.append("{ ");
        // The index cannot decide about the comma as it does for arrays: when member 0 is skipped,
        // member 1 is the first one written.
        bool first = true;
        for (int i = 0; i < members.size(); ++i)
        {
            // The reader refuses a member without a name, and with it the whole text: such a member is left
            // out.
            if (members.getNameAt(i).isNullOrEmpty())
                continue;
            if (!first)
                out.append(", ");
            first = false;
            appendQuoted(out, members.getNameAt(i));
            out.append(" : ");
            appendValue(out, members.getVariantAt(i));
        }
        out.append(" }");
        break;
    }
    case Variant::Type::Array:
    {
        const Array<Variant>& elements = value.arrayValue();
        out.append("[ ");
        for (int i = 0; i < elements.size(); ++i)
        {
            if (i > 0)
                out.append(", ");
            appendValue(out, elements[i]);
        }
        out.append(" ]");
        break;
    }
    default:
        out.append("null");
    }
}

String JSONSerializer::serialize(const Variant& value)
{
    std::string out;
    appendValue(out, value);
    return toText(out);
}

// The kind is not checked: a value that is no object is written in the form of its own kind.
String JSONSerializer::serializeJSONObject(const Variant& object)
{
    return serialize(object);
}

String JSONSerializer::serializeJSONArray(const Variant& array)
{
    return serialize(array);
}

} // namespace Pyravin
