#include "pyravin_core/json/JSONParser.h"

#include "pyravin_core/json/JSONUtils.h"
#include "pyravin_core/text/CharactersConversion.h"
#include "pyravin_core/variant/NamedVariantSet.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace Pyravin
{

namespace
{
inline bool isBlank(char c) noexcept
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

inline void skipBlanks(JSONParser::Cursor& cursor) noexcept
{
    while (cursor.position < cursor.end && isBlank(*cursor.position))
        ++cursor.position;
}

inline bool atEnd(const JSONParser::Cursor& cursor) noexcept
{
    return cursor.position >= cursor.end;
}

Result failure(const char* message)
{
    return Result(false, String(message), 0);
}

Result failWith(Variant& output, const char* message)
{
    output = Variant();
    return failure(message);
}

const char* const endOfStringMessage = "Expected end of string character '\"'.";

/** Counts one level of container nesting for as long as it lives. */
struct DepthGuard
{
    explicit DepthGuard(JSONParser::Cursor& cursor) noexcept : cursor(cursor) { ++cursor.depth; }
    ~DepthGuard() { --cursor.depth; }
    bool tooDeep() const noexcept { return cursor.depth > JSONParser::maxDepth; }

    JSONParser::Cursor& cursor;
};

/** Finds members by name while an object is read. Small objects are searched linearly, as the set itself
    does; from linearLimit members on, an open-addressing hash table of member indexes takes over, so that
    reading an object of n members costs O(n) name comparisons instead of O(n^2). */
class MemberIndex
{
public:
    explicit MemberIndex(const NamedVariantSet& members) noexcept : members(members) {}

    int find(const String& name) const
    {
        if (slots.empty())
            return members.indexOf(name);
        const size_t mask = slots.size() - 1;
        for (size_t i = hash(name) & mask;; i = (i + 1) & mask)
        {
            const int index = slots[i];
            if (index < 0 || members.getNameAt(index).equals(name))
                return index;
        }
    }

    /** Records the member just appended at the end of the set. */
    void added()
    {
        const int count = members.size();
        if (count < linearLimit)
            return;
        if (slots.empty() || size_t(count) * 2 > slots.size())
        {
            slots.assign(slots.empty() ? 4 * linearLimit : slots.size() * 2, -1);
            for (int i = 0; i < count; ++i)
                insert(i);
        }
        else
            insert(count - 1);
    }

private:
    static constexpr int linearLimit = 16;

    static size_t hash(const String& name) noexcept
    {
        uint64_t h = 14695981039346656037ull; // FNV-1a
        for (const char* p = name.getCharPointer(); *p != 0; ++p)
            h = (h ^ static_cast<unsigned char>(*p)) * 1099511628211ull;
        return static_cast<size_t>(h);
    }

    void insert(int index)
    {
        const size_t mask = slots.size() - 1;
        size_t i = hash(members.getNameAt(index)) & mask;
        while (slots[i] >= 0)
            i = (i + 1) & mask;
        slots[i] = index;
    }

    const NamedVariantSet& members;
    std::vector<int> slots;
};

/** Reads string content after the opening quote up to the closing one and leaves the cursor after it.
    Returns nullptr on success, else the failure message (the cursor is then left where the fault is). */
const char* readString(JSONParser::Cursor& cursor, String& text)
{
    const char* const start = cursor.position;
    const char* p = start;
    const char* const end = cursor.end;
    bool escaped = false;
    for (;;)
    {
        while (p < end && *p != '"' && *p != '\\')
            ++p;
        if (p >= end)
        {
            cursor.position = p;
            return endOfStringMessage;
        }
        if (*p == '"')
            break;
        // A backslash: the escape letter is checked here; what it means is decided when unescaping.
        escaped = true;
        const char letter = p + 1 < end ? p[1] : 0;
        if (letter == 'u')
        {
            if (end - (p + 2) < 4)
            {
                cursor.position = p;
                return "Invalid unicode escaping sequence.";
            }
        }
        else if (letter != '"' && letter != '\\' && letter != '/' && letter != 'b' && letter != 'f' &&
                 letter != 'n' && letter != 'r' && letter != 't')
        {
            cursor.position = p;
            return "Invalid character escaping sequence.";
        }
        p += 2;
    }

    const auto numBytes = static_cast<size_t>(p - start);
    if (!escaped)
        text = String::fromUTF8(start, static_cast<int64_t>(numBytes));
    else
    {
        std::string unescaped;
        unescaped.reserve(numBytes);
        JSONUtils::appendUnescaped(unescaped, start, numBytes);
        text = String::fromUTF8(unescaped.data(), static_cast<int64_t>(unescaped.size()));
    }
    cursor.position = p + 1;
    return nullptr;
}

inline bool endsNumber(char c) noexcept
{
    return isBlank(c) || c == ',' || c == '}' || c == ']';
}

/** Whether the rest of the text starts with the given letters. */
inline bool follows(const JSONParser::Cursor& cursor, const char* letters, size_t n) noexcept
{
    return static_cast<size_t>(cursor.end - cursor.position) >= n + 1 &&
           std::memcmp(cursor.position + 1, letters, n) == 0;
}
} // namespace

Result JSONParser::parse(const String& text, Variant& output)
{
    Cursor cursor{text.getCharPointer(), text.getCharPointer() + text.getSizeInBytes(false)};
    skipBlanks(cursor);
    if (atEnd(cursor))
    {
        output = Variant();
        return Result::OK;
    }
    const char c = *cursor.position;
    if (c != '{' && c != '[')
        return failure("Not a valid JSON root.");
    ++cursor.position;
    return c == '{' ? parseObject(cursor, output) : parseArray(cursor, output);
}

Result JSONParser::parseObject(Cursor& cursor, Variant& output)
{
    const DepthGuard depth(cursor);
    if (depth.tooDeep())
        return failWith(output, "Maximum nesting depth exceeded.");

    output = Variant(Variant::Type::Object);
    NamedVariantSet* members = &output.objectValue();
    MemberIndex index(*members);
    for (;;)
    {
        skipBlanks(cursor);
        if (atEnd(cursor))
            return failWith(output, "Unexpected end-of-input in object declaration");
        const char c = *cursor.position;
        if (c == '}')
        {
            ++cursor.position;
            return Result::OK;
        }
        if (c != '"')
            return failWith(output, "Expected object member declaration.");

        ++cursor.position;
        String name;
        if (const char* message = readString(cursor, name))
            return failWith(output,
                            message == endOfStringMessage ? "Expected terminating \" char." : message);
        if (name.isEmpty())
            return failWith(output, "Expected object member declaration.");

        // Whatever stands between the name and the colon is skipped.
        skipBlanks(cursor);
        const void* colon =
            std::memchr(cursor.position, ':', static_cast<size_t>(cursor.end - cursor.position));
        if (colon == nullptr)
            return failWith(output, "Expected ':' char.");
        cursor.position = static_cast<const char*>(colon) + 1;

        Variant value;
        const Result result = parseValue(cursor, value);
        if (result.failed())
            return result;

        // As NamedVariantSet::set, without copying the value: a repeated name keeps its first position.
        const int existing = index.find(name);
        if (existing >= 0)
            members->getVariantAt(existing) = std::move(value);
        else
        {
            members->getProperties().insertLast(NamedVariant(name, Variant()));
            members->getVariantAt(members->size() - 1) = std::move(value);
            index.added();
        }

        skipBlanks(cursor);
        const char next = atEnd(cursor) ? 0 : *cursor.position++;
        if (next == '}')
            return Result::OK;
        if (next != ',')
            return failWith(output, "Expected object member declaration.");
    }
}

Result JSONParser::parseArray(Cursor& cursor, Variant& output)
{
    const DepthGuard depth(cursor);
    if (depth.tooDeep())
        return failWith(output, "Maximum nesting depth exceeded.");

    output = Variant(Variant::Type::Array);
    Array<Variant>* elements = &output.arrayValue();
    for (;;)
    {
        skipBlanks(cursor);
        if (atEnd(cursor))
            return failWith(output, "Unexpected end-of-input in object declaration.");
        if (*cursor.position == ']')
        {
            ++cursor.position;
            return Result::OK;
        }

        Variant value;
        const Result result = parseValue(cursor, value);
        if (result.failed())
            return result;
        elements->insertLast(Variant());
        (*elements)[elements->size() - 1] = std::move(value);

        skipBlanks(cursor);
        const char next = atEnd(cursor) ? 0 : *cursor.position++;
        if (next == ']')
            return Result::OK;
        if (next != ',')
            return failWith(output, "Expected end of array character ']'.");
    }
}

Result JSONParser::parseValue(Cursor& cursor, Variant& output)
{
    skipBlanks(cursor);
    if (atEnd(cursor))
        return failWith(output, "Unexpected value.");
    const char c = *cursor.position;
    switch (c)
    {
    case '"':
        ++cursor.position;
        return parseString(cursor, output);
    case '{':
        ++cursor.position;
        return parseObject(cursor, output);
    case '[':
        ++cursor.position;
        return parseArray(cursor, output);
    case 't':
    case 'f':
    case 'n':
    {
        // A misspelt literal leaves the cursor on its first letter, where the enclosing reader fails.
        const char* rest = c == 't' ? "rue" : c == 'f' ? "alse" : "ull";
        const size_t n = std::strlen(rest);
        if (c == 'n')
            output = Variant();
        else
            output = (c == 't');
        if (follows(cursor, rest, n))
            cursor.position += n + 1;
        return Result::OK;
    }
    default:
        if (c == '+' || c == '-' || (c >= '0' && c <= '9'))
            return parseNumber(cursor, output);
        return failWith(output, "Unexpected value.");
    }
}

Result JSONParser::parseString(Cursor& cursor, Variant& output)
{
    String text;
    if (const char* message = readString(cursor, text))
        return failWith(output, message);
    output = text;
    return Result::OK;
}

Result JSONParser::parseNumber(Cursor& cursor, Variant& output)
{
    const char* const start = cursor.position;
    const char* p = start;
    bool isReal = false;
    while (p < cursor.end && !endsNumber(*p))
    {
        isReal = isReal || *p == '.' || *p == 'e' || *p == 'E';
        ++p;
    }
    const auto length = static_cast<size_t>(p - start);

    double value = 0.0;
    if (Characters::Conversion::Detail::extractDouble(start, length, value) != length)
    {
        output = Variant();
        return Result(false, String("Number format not valid: ") + String::fromUTF8(start, int64_t(length)),
                      0);
    }
    cursor.position = p;
    if (isReal)
    {
        output = value;
        return Result::OK;
    }
    // An integer token: 32-bit values become integers; wider ones are kept as doubles, never clamped.
    const char* digits = *start == '+' ? start + 1 : start;
    int64_t integer = 0;
    const auto [end, error] = std::from_chars(digits, p, integer);
    if (error == std::errc() && end == p && integer >= std::numeric_limits<int32_t>::min() &&
        integer <= std::numeric_limits<int32_t>::max())
        output = static_cast<int>(integer);
    else
        output = value;
    return Result::OK;
}

} // namespace Pyravin
