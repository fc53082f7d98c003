#include "pyravin_core/json/JSONParser.h"

#include "pyravin_core/json/JSONSerializer.h"
#include "pyravin_core/json/JSONUtils.h"
#include "pyravin_core/text/CharactersConversion.h"
#include "pyravin_core/variant/NamedVariantSet.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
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

    /** The root object's member whose array elements are read aside, and where they go. */
    struct Aside
    {
        const String* member;
        std::vector<JSONParser::ElementText>* elements;
        const char* base;
        const JSONParser::KnownTexts* known;
        const JSONParser::OutlineCut* cut = nullptr;
    };

    Reader(JSONParser::Cursor& cursor, const Aside& aside) noexcept : cursor(cursor), aside(aside) {}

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
            if (aside.elements != nullptr && cursor.depth == 1 && name.equals(*aside.member))
            {
                // The last member of that name counts, as its value does in the tree.
                aside.elements->clear();
                skipBlanks(cursor);
                if (!atEnd(cursor) && *cursor.position == '[')
                {
                    ++cursor.position;
                    if (!elementsAside(value))
                        return false;
                }
                else if (!this->value(value))
                    return false;
            }
            else if (!this->value(value))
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

    /** As array, keeping each element's bytes (and its outline or value) in the aside list instead. */
    bool elementsAside(Variant& output)
    {
        const DepthGuard depth(cursor);
        if (depth.tooDeep())
            return fail(output, "Maximum nesting depth exceeded.");

        output = Variant(Variant::Type::Array);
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

            const char* const start = cursor.position;
            JSONParser::ElementText element;
            // Bytes known to be a canonical value are that value: it is read no further.
            if (const char* const end = aside.known != nullptr ? objectEnd(start) : nullptr; end != nullptr)
            {
                element.known = (*aside.known)(std::string_view(start, static_cast<size_t>(end - start)));
                if (element.known >= 0)
                    cursor.position = end;
            }
            element.canonical = element.known >= 0 || canonical(element.value, 2);
            if (!element.canonical)
            {
                // Read again the ordinary way, which also finds and reports whatever is wrong in it.
                cursor.position = start;
                detail.clear();
                if (!value(element.value))
                    return false;
                keepOutline(element.value, 2);
            }
            element.begin = static_cast<size_t>(start - aside.base);
            element.end = static_cast<size_t>(cursor.position - aside.base);
            if (aside.cut != nullptr && element.known < 0)
                (*aside.cut)(element.value);
            aside.elements->push_back(std::move(element));

            skipBlanks(cursor);
            const char next = atEnd(cursor) ? 0 : *cursor.position++;
            if (next == ']')
                return true;
            if (next != ',')
                return fail(output, "Expected end of array character ']'.");
        }
    }

    /** Cuts a value read whole down to the outline canonical keeps. */
    static void keepOutline(Variant& value, int levels)
    {
        if (value.isArray())
            value = Variant(Variant::Type::Array);
        else if (value.isObject() && levels <= 0)
            value = Variant(Variant::Type::Object);
        else if (value.isObject())
        {
            NamedVariantSet& members = value.objectValue();
            for (int i = 0; i < members.size(); ++i)
                keepOutline(members.getVariantAt(i), levels - 1);
        }
    }

    /** Where the object starting there would end, going by its brackets and strings only; null when it
        does not start an object or the text ends first. */
    const char* objectEnd(const char* p) const noexcept
    {
        if (p >= cursor.end || *p != '{')
            return nullptr;
        int depth = 0;
        while (p < cursor.end)
        {
            const char c = *p++;
            if (c == '"')
            {
                while (p < cursor.end && *p != '"')
                    p += *p == '\\' ? 2 : 1;
                if (p >= cursor.end)
                    return nullptr;
                ++p;
            }
            else if (c == '{' || c == '[')
                ++depth;
            else if ((c == '}' || c == ']') && --depth == 0)
                return p;
        }
        return nullptr;
    }

    /** Reads a value written exactly as JSONSerializer writes the value it reads to (a text it reads back
        unchanged), keeping its outline: the members of objects while levels remain, every deeper object and
        every array empty (below level 0, where no outline is kept, only numbers and literals are set).
        False, with the cursor anywhere, at the first byte that differs; the value is then to be read the
        ordinary way. */
    bool canonical(Variant& outline, int levels)
    {
        if (atEnd(cursor))
            return false;
        switch (*cursor.position)
        {
        case '"':
        {
            ++cursor.position;
            std::string_view raw;
            String text;
            if (!canonicalString(raw, levels >= 0 ? &text : nullptr))
                return false;
            if (levels >= 0)
                outline = std::move(text);
            return true;
        }
        case '{':
            return canonicalObject(outline, levels);
        case '[':
            return canonicalArray(outline, levels);
        case 't':
            return literal("true", 4, outline, Variant(true));
        case 'f':
            return literal("false", 5, outline, Variant(false));
        case 'n':
            return literal("null", 4, outline, Variant());
        default:
            return canonicalNumber(outline);
        }
    }

private:
    bool literal(const char* letters, size_t n, Variant& outline, Variant&& value)
    {
        if (static_cast<size_t>(cursor.end - cursor.position) < n ||
            std::memcmp(cursor.position, letters, n) != 0)
            return false;
        cursor.position += n;
        outline = std::move(value);
        return true;
    }

    /** Whether the text goes on with these letters; if so, the cursor moves past them. */
    bool take(const char* letters, size_t n) noexcept
    {
        if (static_cast<size_t>(cursor.end - cursor.position) < n ||
            std::memcmp(cursor.position, letters, n) != 0)
            return false;
        cursor.position += n;
        return true;
    }

    /** After the opening quote: the content up to the closing quote, when it is what the writer writes
        for the text it reads as (given in text when asked for). */
    bool canonicalString(std::string_view& raw, String* text)
    {
        const char* const start = cursor.position;
        const char* p = start;
        // Printable ASCII other than quote and backslash stands for itself and is written as itself.
        while (p < cursor.end && static_cast<unsigned char>(*p) >= 0x20 &&
               static_cast<unsigned char>(*p) < 0x7F && *p != '"' && *p != '\\')
            ++p;
        if (p < cursor.end && *p == '"')
        {
            raw = std::string_view(start, static_cast<size_t>(p - start));
            if (text != nullptr)
                *text = String::fromUTF8(start, static_cast<int64_t>(p - start));
            cursor.position = p + 1;
            return true;
        }
        // Escapes or other bytes: read as the reader does and written again as the writer does.
        String read;
        if (readString(cursor, read) != nullptr)
            return false;
        raw = std::string_view(start, static_cast<size_t>(cursor.position - 1 - start));
        scratch.clear();
        JSONUtils::appendEscaped(scratch, read.getCharPointer(),
                                 static_cast<size_t>(read.getSizeInBytes(false)));
        if (scratch != raw)
            return false;
        if (text != nullptr)
            *text = std::move(read);
        return true;
    }

    bool canonicalNumber(Variant& outline)
    {
        const char* const start = cursor.position;
        const char c = *start;
        if (c != '-' && (c < '0' || c > '9'))
            return false;
        if (!number(outline))
            return false;
        const std::string_view token(start, static_cast<size_t>(cursor.position - start));
        if (outline.isDouble() && isSixDecimals(token))
        {
            // The writer writes a double other than zero with six decimals when that text reads back as the
            // same double. The reader reads the nearest double (std::from_chars), and with at most nine
            // digits before the point six decimals of it are the text again, which reads back as that double.
            return outline.doubleValue() != 0.0;
        }
        scratch.clear();
        JSONSerializer::appendValue(scratch, outline);
        return scratch == token;
    }

    /** A number of the form -?D.DDDDDD: one to nine digits before the point, without a leading zero unless
        it is the only one, and six after it. */
    static bool isSixDecimals(std::string_view token) noexcept
    {
        size_t i = !token.empty() && token[0] == '-' ? 1 : 0;
        const size_t point = token.find('.');
        if (point == std::string_view::npos || point <= i || point - i > 9 || token.size() != point + 7)
            return false;
        if (token[i] == '0' && point - i > 1)
            return false;
        for (size_t k = i; k < token.size(); ++k)
            if (k != point && (token[k] < '0' || token[k] > '9'))
                return false;
        return true;
    }

    bool canonicalObject(Variant& outline, int levels)
    {
        const DepthGuard depth(cursor);
        if (depth.tooDeep() || !take("{ ", 2))
            return false;
        if (levels >= 0)
            outline = Variant(Variant::Type::Object);
        if (take(" }", 2))
            return true;
        // The names read so far, to refuse a repeated one (the writer writes each name once); an object of
        // more members than that is read the ordinary way.
        constexpr size_t maximumMembers = 64;
        const size_t firstName = names.size();
        const auto done = [this, firstName](bool result)
        {
            names.resize(firstName);
            return result;
        };
        for (;;)
        {
            if (!take("\"", 1))
                return done(false);
            std::string_view raw;
            String name;
            if (!canonicalString(raw, levels > 0 ? &name : nullptr) || raw.empty())
                return done(false);
            for (size_t i = firstName; i < names.size(); ++i)
                if (names[i] == raw)
                    return done(false);
            if (names.size() - firstName >= maximumMembers)
                return done(false);
            names.push_back(raw);
            if (!take(" : ", 3))
                return done(false);
            Variant value;
            if (!canonical(value, levels - 1))
                return done(false);
            if (levels > 0)
            {
                NamedVariantSet& members = outline.objectValue();
                members.getProperties().insertLast(NamedVariant());
                members.getNameAt(members.size() - 1) = std::move(name);
                members.getVariantAt(members.size() - 1) = std::move(value);
            }
            if (take(" }", 2))
                return done(true);
            if (!take(", ", 2))
                return done(false);
        }
    }

    bool canonicalArray(Variant& outline, int levels)
    {
        const DepthGuard depth(cursor);
        if (depth.tooDeep() || !take("[ ", 2))
            return false;
        if (levels >= 0)
            outline = Variant(Variant::Type::Array);
        if (take(" ]", 2))
            return true;
        for (;;)
        {
            Variant element;
            if (!canonical(element, -1))
                return false;
            if (take(" ]", 2))
                return true;
            if (!take(", ", 2))
                return false;
        }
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
    Aside aside{nullptr, nullptr, nullptr, nullptr};
    /** The writer's text of a value, compared with what was read. */
    std::string scratch;
    /** The member names of the objects being read canonically, innermost last. */
    std::vector<std::string_view> names;
};
} // namespace

namespace
{
/** Reads a whole text: nothing at all is null, anything else must be one object or array. */
Result parseRoot(const String& text, Variant& output, const Reader::Aside& aside)
{
    JSONParser::Cursor cursor{text.getCharPointer(), text.getCharPointer() + text.getSizeInBytes(false)};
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
    Reader reader(cursor, aside);
    return reader.result(c == '{' ? reader.object(output) : reader.array(output));
}
} // namespace

Result JSONParser::parse(const String& text, Variant& output)
{
    return parseRoot(text, output, Reader::Aside{nullptr, nullptr, nullptr, nullptr});
}

Result JSONParser::parseSettingElementsAside(const String& text, const String& member, Variant& output,
                                             std::vector<ElementText>& elements)
{
    return parseSettingElementsAside(text, member, output, elements, KnownTexts());
}

Result JSONParser::parseSettingElementsAside(const String& text, const String& member, Variant& output,
                                             std::vector<ElementText>& elements, const KnownTexts& known)
{
    return parseSettingElementsAside(text, member, output, elements, known, OutlineCut());
}

Result JSONParser::parseSettingElementsAside(const String& text, const String& member, Variant& output,
                                             std::vector<ElementText>& elements, const KnownTexts& known,
                                             const OutlineCut& cut)
{
    elements.clear();
    const Result result = parseRoot(text, output,
                                    Reader::Aside{&member, &elements, text.getCharPointer(),
                                                  known ? &known : nullptr, cut ? &cut : nullptr});
    if (!result.success)
        elements.clear();
    return result;
}

Result JSONParser::parseValue(const char* begin, const char* end, Variant& output)
{
    Cursor cursor{begin, end};
    Reader reader(cursor);
    return reader.result(reader.value(output));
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
