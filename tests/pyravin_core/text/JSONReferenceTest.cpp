// Our JSON writer against Python's json module (Debian's /usr/bin/python3), both ways: random trees written
// here must read back in Python as the same values (json_reference_check.py), and random texts that Python
// writes (json_reference_make.py) must read here as the values it wrote.

#include "pyravin_core/json/JSONParser.h"
#include "pyravin_core/json/JSONSerializer.h"
#include "pyravin_core/variant/NamedVariantSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>

using Pyravin::Array;
using Pyravin::JSONParser;
using Pyravin::JSONSerializer;
using Pyravin::NamedVariantSet;
using Pyravin::Result;
using Pyravin::String;
using Pyravin::Variant;

namespace
{
/** Random trees with the values that stress the writer: special characters in names and strings, doubles of
    every magnitude, non-finite doubles, the 32-bit limits, deep and empty containers. */
class RandomTrees
{
public:
    explicit RandomTrees(unsigned seed) : random(seed) {}

    Variant tree() { return container(0); }

private:
    Variant container(int depth)
    {
        const int n = int(random() % 6);
        if (random() % 2 == 0)
        {
            NamedVariantSet members;
            for (int i = 0; i < n; ++i)
            {
                String name = text();
                if (name.isEmpty())
                    name = String("empty");
                members.set(name, value(depth + 1));
            }
            return Variant(members);
        }
        Array<Variant> elements;
        for (int i = 0; i < n; ++i)
            elements.insertLast(value(depth + 1));
        Variant result(Variant::Type::Array);
        result = elements;
        return result;
    }

    Variant value(int depth)
    {
        switch (random() % (depth < 6 ? 8 : 6))
        {
        case 0:
            return Variant();
        case 1:
            return Variant(random() % 2 == 0);
        case 2:
            return integer();
        case 3:
        case 4:
            return Variant(real());
        case 5:
            return Variant(text());
        default:
            return container(depth);
        }
    }

    Variant integer()
    {
        const int extremes[] = {0, -1, 2147483647, -2147483647 - 1};
        if (random() % 4 == 0)
            return Variant(extremes[random() % 4]);
        return Variant(int(int32_t(random())));
    }

    double real()
    {
        switch (random() % 6)
        {
        case 0:
        {
            const double special[] = {0.0,
                                      -0.0,
                                      std::numeric_limits<double>::quiet_NaN(),
                                      std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity(),
                                      std::numeric_limits<double>::denorm_min(),
                                      std::numeric_limits<double>::max()};
            return special[random() % 7];
        }
        case 1:
        {
            uint64_t bits = (uint64_t(random()) << 32) | random();
            double value;
            std::memcpy(&value, &bits, sizeof(value));
            return value;
        }
        case 2:
            return double(int32_t(random())) / 64.0; // values presets hold: few decimals
        default:
            return std::ldexp(double(random()) / 4294967296.0, int(random() % 120) - 60) *
                   (random() % 2 == 0 ? 1 : -1);
        }
    }

    String text()
    {
        static const char32_t alphabet[] = {'a', 'n', 'r', 't', 'u',  '0',    'F',     '\\',  '"',
                                            '/', ' ', ':', ',', '{',  '\n',   '\r',    '\t',  8,
                                            12,  1,   31,  127, 0xE9, 0x20AC, 0x1F3B8, 0xFFFD};
        std::string bytes;
        for (int i = 0, n = int(random() % 10); i < n; ++i)
            bytes += String::parseChar(wchar_t(alphabet[random() % std::size(alphabet)])).toStdString();
        return String(bytes);
    }

    std::mt19937 random;
};

void describe(std::string& out, const String& text)
{
    static const char hex[] = "0123456789abcdef";
    out += 's';
    for (const char* p = text.getCharPointer(); *p != 0; ++p)
    {
        out += hex[(unsigned char)*p >> 4];
        out += hex[(unsigned char)*p & 15];
    }
    out += ';';
}

/** The value in the prefix notation that json_reference_check.py decodes. */
void describe(std::string& out, const Variant& value)
{
    char number[64];
    switch (value.getType())
    {
    case Variant::Type::Boolean:
        out += value.boolValue() ? 't' : 'f';
        break;
    case Variant::Type::Integer:
        out += "i" + std::to_string(value.intValue()) + ";";
        break;
    case Variant::Type::Double:
        if (std::isnan(value.doubleValue()))
            out += "dnan;";
        else
        {
            std::snprintf(number, sizeof(number), "d%a;", value.doubleValue());
            out += number;
        }
        break;
    case Variant::Type::String:
        if (value.stringValue().isNull())
            out += 'n';
        else
            describe(out, value.stringValue());
        break;
    case Variant::Type::Object:
        out += "o" + std::to_string(value.objectValue().size()) + ";";
        for (int i = 0; i < value.objectValue().size(); ++i)
        {
            describe(out, value.objectValue().getNameAt(i));
            describe(out, value.objectValue().getVariantAt(i));
        }
        break;
    case Variant::Type::Array:
        out += "a" + std::to_string(value.arrayValue().size()) + ";";
        for (int i = 0; i < value.arrayValue().size(); ++i)
            describe(out, value.arrayValue()[i]);
        break;
    default:
        out += 'n';
    }
}

/** Whether read is what our reader should give for written: zero doubles come back as the integer 0 and
    non-finite ones as null; everything else as it was. */
bool sameAfterReading(const Variant& read, const Variant& written)
{
    if (written.isDouble())
    {
        const double value = written.doubleValue();
        if (!std::isfinite(value))
            return read.isNull();
        if (value == 0.0)
            return read.isInteger() && read.intValue() == 0;
        return read.isDouble() && read.doubleValue() == value;
    }
    if (written.isNull() || (written.isString() && written.stringValue().isNull()))
        return read.isNull();
    if (written.isObject())
    {
        if (!read.isObject() || read.objectValue().size() != written.objectValue().size())
            return false;
        for (int i = 0; i < written.objectValue().size(); ++i)
            if (!read.objectValue().getNameAt(i).equals(written.objectValue().getNameAt(i)) ||
                !sameAfterReading(read.objectValue().getVariantAt(i), written.objectValue().getVariantAt(i)))
                return false;
        return true;
    }
    if (written.isArray())
    {
        if (!read.isArray() || read.arrayValue().size() != written.arrayValue().size())
            return false;
        for (int i = 0; i < written.arrayValue().size(); ++i)
            if (!sameAfterReading(read.arrayValue()[i], written.arrayValue()[i]))
                return false;
        return true;
    }
    return read == written;
}
/** Decodes the prefix notation of the Python scripts into the value our reader should give: integers beyond
    32 bits as doubles. */
Variant decode(const std::string& notation, size_t& at)
{
    const char kind = notation[at++];
    if (kind == 'n')
        return Variant();
    if (kind == 't' || kind == 'f')
        return Variant(kind == 't');
    const size_t end = notation.find(';', at);
    const std::string body = notation.substr(at, end - at);
    at = end + 1;
    switch (kind)
    {
    case 'i':
    {
        const long long value = std::stoll(body);
        if (value >= -2147483648LL && value <= 2147483647LL)
            return Variant(int(value));
        return Variant(double(value));
    }
    case 'd':
        return Variant(std::strtod(body.c_str(), nullptr));
    case 's':
    {
        std::string bytes;
        for (size_t i = 0; i + 1 < body.size(); i += 2)
            bytes.push_back(char(std::stoi(body.substr(i, 2), nullptr, 16)));
        return Variant(String::parseRawData(bytes.data(), 0, int64_t(bytes.size())));
    }
    case 'o':
    {
        NamedVariantSet members;
        for (int i = 0, n = std::stoi(body); i < n; ++i)
        {
            const Variant name = decode(notation, at);
            members.set(name.stringValue(), decode(notation, at));
        }
        return Variant(members);
    }
    default:
    {
        Array<Variant> elements;
        for (int i = 0, n = std::stoi(body); i < n; ++i)
            elements.insertLast(decode(notation, at));
        Variant result(Variant::Type::Array);
        result = elements;
        return result;
    }
    }
}

/** Same kinds and values, nulls included. */
bool sameValues(const Variant& a, const Variant& b)
{
    if (a.getType() != b.getType())
        return false;
    if (a.isNull())
        return true;
    if (a.isObject())
    {
        if (a.objectValue().size() != b.objectValue().size())
            return false;
        for (int i = 0; i < a.objectValue().size(); ++i)
            if (!a.objectValue().getNameAt(i).equals(b.objectValue().getNameAt(i)) ||
                !sameValues(a.objectValue().getVariantAt(i), b.objectValue().getVariantAt(i)))
                return false;
        return true;
    }
    if (a.isArray())
    {
        if (a.arrayValue().size() != b.arrayValue().size())
            return false;
        for (int i = 0; i < a.arrayValue().size(); ++i)
            if (!sameValues(a.arrayValue()[i], b.arrayValue()[i]))
                return false;
        return true;
    }
    return a == b;
}

bool havePython(const std::string& python)
{
    std::FILE* probe = std::fopen(python.c_str(), "rb");
    if (probe != nullptr)
        std::fclose(probe);
    return probe != nullptr;
}
} // namespace

TEST(JSONReference, TextsWrittenByPythonReadAsTheSameValues)
{
    const std::string python = "/usr/bin/python3";
    if (!havePython(python))
        GTEST_SKIP() << python << " is not installed";
    const std::string path = std::string(PYRAVIN_TEST_BINARY_DIR) + "/json_reference_python_cases.txt";
    const std::string script =
        std::string(PYRAVIN_TEST_SOURCE_DIR) + "/tests/pyravin_core/text/json_reference_make.py";
    const std::string command = python + " '" + script + "' '" + path + "' 3000 2024";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    std::ifstream cases(path, std::ios::binary);
    std::string text, notation;
    int count = 0;
    while (std::getline(cases, text) && std::getline(cases, notation))
    {
        ++count;
        Variant read;
        const Result result =
            JSONParser::parse(String::parseRawData(text.data(), 0, int64_t(text.size())), read);
        ASSERT_TRUE(result.isSuccess()) << result.getMessage().toStdString() << ": " << text;
        size_t at = 0;
        EXPECT_TRUE(sameValues(read, decode(notation, at))) << text;
    }
    EXPECT_EQ(count, 3000);
}

TEST(JSONReference, RandomTreesReadBackByOurReaderAndByPython)
{
    const std::string python = "/usr/bin/python3";
    const std::string path = std::string(PYRAVIN_TEST_BINARY_DIR) + "/json_reference_cases.txt";
    std::ofstream cases(path, std::ios::binary);
    RandomTrees trees(2024);
    for (int i = 0; i < 3000; ++i)
    {
        const Variant tree = trees.tree();
        const String text = JSONSerializer::serialize(tree);
        Variant read;
        ASSERT_TRUE(JSONParser::parse(text, read).isSuccess()) << text.toStdString();
        ASSERT_TRUE(sameAfterReading(read, tree)) << text.toStdString();

        std::string notation;
        describe(notation, tree);
        cases << text.toStdString() << '\n' << notation << '\n';
    }
    cases.close();

    if (!havePython(python))
        GTEST_SKIP() << python << " is not installed";
    const std::string script =
        std::string(PYRAVIN_TEST_SOURCE_DIR) + "/tests/pyravin_core/text/json_reference_check.py";
    const std::string command = python + " '" + script + "' '" + path + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}
