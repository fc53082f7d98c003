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

const char* const endOfStringMessage = "Expected end of string character '\"'.";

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
/** The readers of the dialect. They report success as a bool and keep the failure message, so that the
    many successful steps of a read copy no Result. */
class Reader
{
public:
    explicit Reader(JSONParser::Cursor& cursor) noexcept : cursor(cursor) {}

    Result result(bool success) const
    {
        if (success)
            return Result::OK;
        if (!detail.empty())
            return Result(false, String(message) + String::fromUTF8(detail.data(), int64_t(detail.size())),
                          0);
        return Result(false, String(message), 0);
    }

    bool object(Variant& output)
    {
        const DepthGuard depth(cursor);
        if (depth.tooDeep())
            return fail(output, "Maximum nesting depth exceeded.");

        output = Variant(Variant::Type::Object);
        NamedVariantSet& members = output.objectValue();
        MemberIndex index(members);
        for (;;)
        {
            skipBlanks(cursor);
            if (atEnd(cursor))
                return fail(output, "Unexpected end-of-input in object declaration");
            const char c = *cursor.position;
            if (c == '}')
            {
                ++cursor.position;
                return true;
            }
            if (c != '"')
                return fail(output, "Expected object member declaration.");

            ++cursor.position;
            String name;
            if (const char* failure = readString(cursor, name))
                return fail(output,
                            failure == endOfStringMessage ? "Expected terminating \" char." : failure);
            if (name.isEmpty())
                return fail(output, "Expected object member declaration.");

            // Whatever stands between the name and the colon is skipped.
            skipBlanks(cursor);
            const void* colon =
                std::memchr(cursor.position, ':', static_cast<size_t>(cursor.end - cursor.position));
            if (colon == nullptr)
                return fail(output, "Expected ':' char.");
            cursor.position = static_cast<const char*>(colon) + 1;

            Variant value;
            if (!this->value(value))
                return false;

            // As NamedVariantSet::set, moving instead of copying: a repeated name keeps its first position.
            const int existing = index.find(name);
            if (existing >= 0)
                members.getVariantAt(existing) = std::move(value);
            else
            {
                members.getProperties().insertLast(NamedVariant());
                const int last = members.size() - 1;
                members.getNameAt(last) = std::move(name);
                members.getVariantAt(last) = std::move(value);
                index.added();
            }

            skipBlanks(cursor);
            const char next = atEnd(cursor) ? 0 : *cursor.position++;
            if (next == '}')
                return true;
            if (next != ',')
                return fail(output, "Expected object member declaration.");
        }
    }

    bool array(Variant& output)
    {
        const DepthGuard depth(cursor);
        if (depth.tooDeep())
            return fail(output, "Maximum nesting depth exceeded.");

        output = Variant(Variant::Type::Array);
        Array<Variant>& elements = output.arrayValue();
        for (;;)
        {
            skipBlanks(cursor);
            if (atEnd(cursor))
                return fail(output, "Unexpected end-of-input in object declaration.");
            if (*cursor.position == ']')
            {
                ++cursor.position;
                return true;
            }

            Variant element;
            if (!value(element))
                return false;
            elements.insertLast(Variant());
            elements[elements.size() - 1] = std::move(element);

            skipBlanks(cursor);
            const char next = atEnd(cursor) ? 0 : *cursor.position++;
            if (next == ']')
                return true;
            if (next != ',')
                return fail(output, "Expected end of array character ']'.");
        }
    }

    bool value(Variant& output)
    {
        skipBlanks(cursor);
        if (atEnd(cursor))
            return fail(output, "Unexpected value.");
        const char c = *cursor.position;
        switch (c)
        {
        case '"':
            ++cursor.position;
            return string(output);
        case '{':
            ++cursor.position;
            return object(output);
        case '[':
            ++cursor.position;
            return array(output);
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
            return true;
        }
        default:
            if (c == '+' || c == '-' || (c >= '0' && c <= '9'))
                return number(output);
            return fail(output, "Unexpected value.");
        }
    }

    bool string(Variant& output)
    {
        String text;
        if (const char* failure = readString(cursor, text))
            return fail(output, failure);
        output = text;
        return true;
    }

    bool number(Variant& output)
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

        double real = 0.0;
        if (Characters::Conversion::Detail::extractDouble(start, length, real) != length)
        {
            detail.assign(start, length);
            return fail(output, "Number format not valid: ");
        }
        cursor.position = p;
        if (isReal)
        {
            output = real;
            return true;
        }
        // An integer token: 32-bit values become integers; wider ones are kept as doubles, never clamped.
        const char* digits = *start == '+' ? start + 1 : start;
        int64_t integer = 0;
        const auto [end, error] = std::from_chars(digits, p, integer);
        if (error == std::errc() && end == p && integer >= std::numeric_limits<int32_t>::min() &&
            integer <= std::numeric_limits<int32_t>::max())
            output = static_cast<int>(integer);
        else
            output = real;
        return true;
    }

private:
    /** Counts one level of container nesting for as long as it lives. */
    struct DepthGuard
    {
        explicit DepthGuard(JSONParser::Cursor& cursor) noexcept : cursor(cursor) { ++cursor.depth; }
        ~DepthGuard() { --cursor.depth; }
        bool tooDeep() const noexcept { return cursor.depth > JSONParser::maxDepth; }

        JSONParser::Cursor& cursor;
    };

    bool fail(Variant& output, const char* failure)
    {
        output = Variant();
        message = failure;
        return false;
    }

    JSONParser::Cursor& cursor;
    const char* message = nullptr;
    std::string detail;
};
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
        return Result(false, String("Not a valid JSON root."), 0);
    ++cursor.position;
    Reader reader(cursor);
    return reader.result(c == '{' ? reader.object(output) : reader.array(output));
}

Result JSONParser::parseObject(Cursor& cursor, Variant& output)
{
    Reader reader(cursor);
    return reader.result(reader.object(output));
}

Result JSONParser::parseArray(Cursor& cursor, Variant& output)
{
    Reader reader(cursor);
    return reader.result(reader.array(output));
}

Result JSONParser::parseValue(Cursor& cursor, Variant& output)
{
    Reader reader(cursor);
    return reader.result(reader.value(output));
}

Result JSONParser::parseString(Cursor& cursor, Variant& output)
{
    Reader reader(cursor);
    return reader.result(reader.string(output));
}

Result JSONParser::parseNumber(Cursor& cursor, Variant& output)
{
    Reader reader(cursor);
    return reader.result(reader.number(output));
}

} // namespace Pyravin
