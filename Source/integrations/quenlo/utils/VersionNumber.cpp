/*
 * Walks two version texts from the left, one dot-separated field at a time, and stops at the first
 * field that decides. Each field is cut into its leading digits and the rest; the digits are
 * compared first, then whether a rest exists, then its text.
 */
#include "VersionNumber.h"

#include <cctype>
#include <string>

namespace
{
struct Field
{
    std::string_view digits;
    std::string_view suffix;
};

Field splitField(std::string_view field)
{
    size_t end = 0;
    while (end < field.size() && std::isdigit(static_cast<unsigned char>(field[end])))
        ++end;
    return {field.substr(0, end), field.substr(end)};
}

int compareNumbers(std::string_view a, std::string_view b)
{
    // Without leading zeros the longer run of digits is the larger number, so nothing is converted
    // and no length can overflow: "010" against "9" becomes "10" against "9", 2 digits against 1,
    // giving 1.
    while (!a.empty() && a.front() == '0')
        a.remove_prefix(1);
    while (!b.empty() && b.front() == '0')
        b.remove_prefix(1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    const int order = a.compare(b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

int compareTextIgnoringCase(std::string_view a, std::string_view b)
{
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::string_view nextField(std::string_view& text)
{
    const size_t dot = text.find('.');
    const std::string_view field = text.substr(0, dot);
    text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    return field;
}
} // namespace

int VersionNumber::compare(std::string_view a, std::string_view b)
{
    // A text that has run out yields empty fields, whose digits equal 0, so "1.2" and "1.2.0"
    // compare as 0.
    while (!a.empty() || !b.empty())
    {
        const Field fa = splitField(nextField(a));
        const Field fb = splitField(nextField(b));
        if (const int numbers = compareNumbers(fa.digits, fb.digits); numbers != 0)
            return numbers;
        if (fa.suffix.empty() != fb.suffix.empty())
            return fa.suffix.empty() ? 1 : -1;
        if (const int suffixes = compareTextIgnoringCase(fa.suffix, fb.suffix); suffixes != 0)
            return suffixes;
    }
    return 0;
}
