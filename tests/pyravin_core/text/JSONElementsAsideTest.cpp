// Reading the elements of one member aside (their bytes and only their outline, whatever their layout)
// must read every text the way the ordinary reader does: the same outcome and message, the same values, and
// an element called canonical exactly when the writer writes its bytes again for the value they read as.

#include "pyravin_core/json/JSONParser.h"
#include "pyravin_core/json/JSONSerializer.h"
#include "pyravin_core/variant/NamedVariantSet.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace Pyravin;

namespace
{
std::string serialize(const Variant& value)
{
    return JSONSerializer::serialize(value).toStdString();
}

/** Compares the reading aside of text with the ordinary reading; the number of canonical elements read. */
int expectReadAsParseReads(const std::string& original)
{
    const String text(original.c_str());
    const std::string bytes(text.getCharPointer(), static_cast<size_t>(text.getSizeInBytes(false)));
    Variant whole;
    const Result parsed = JSONParser::parse(text, whole);
    Variant outside;
    std::vector<JSONParser::ElementText> elements;
    const Result aside = JSONParser::parseSettingElementsAside(text, String("Programs"), outside, elements);
    EXPECT_EQ(aside.success, parsed.success) << original;
    EXPECT_EQ(aside.message.toStdString(), parsed.message.toStdString()) << original;
    if (!parsed.success || !aside.success)
    {
        EXPECT_TRUE(elements.empty()) << original;
        return 0;
    }

    const bool hasList = whole.isObject() && whole.objectValue().get(String("Programs")).isArray();
    if (!hasList)
    {
        EXPECT_TRUE(elements.empty()) << original;
        EXPECT_EQ(serialize(outside), serialize(whole)) << original;
        return 0;
    }
    const Array<Variant>& list = whole.objectValue().get(String("Programs")).arrayValue();
    EXPECT_EQ(static_cast<int>(elements.size()), list.size()) << original;
    int canonical = 0;
    for (size_t i = 0; i < elements.size() && static_cast<int>(i) < list.size(); ++i)
    {
        const JSONParser::ElementText& element = elements[i];
        const std::string slice = bytes.substr(element.begin, element.end - element.begin);
        Variant fromSlice;
        EXPECT_TRUE(JSONParser::parseValue(slice.data(), slice.data() + slice.size(), fromSlice).success)
            << slice;
        const std::string expected = serialize(list[static_cast<int>(i)]);
        EXPECT_EQ(serialize(fromSlice), expected) << slice;
        EXPECT_EQ(element.canonical, serialize(fromSlice) == slice) << slice;
        if (element.canonical)
            ++canonical;
        // Whatever the element's layout, its outline's members down to two levels are the value's.
        {
            if (fromSlice.isObject())
            {
                const NamedVariantSet& members = fromSlice.objectValue();
                const bool sameMembers =
                    element.value.isObject() && element.value.objectValue().size() == members.size();
                EXPECT_TRUE(sameMembers) << slice;
                for (int m = 0; sameMembers && m < members.size(); ++m)
                {
                    EXPECT_TRUE(element.value.objectValue().getNameAt(m).equals(members.getNameAt(m)))
                        << slice;
                    const Variant& value = members.getVariantAt(m);
                    if (!value.isObject() && !value.isArray())
                    {
                        EXPECT_EQ(serialize(element.value.objectValue().getVariantAt(m)), serialize(value))
                            << slice;
                    }
                }
            }
            else if (!fromSlice.isArray())
            {
                EXPECT_EQ(serialize(element.value), expected) << slice;
            }
        }
    }
    // Outside the list, the same tree; the list itself is left empty.
    Variant withoutList = whole;
    withoutList.objectValue().set(String("Programs"), Variant(Variant::Type::Array));
    EXPECT_EQ(serialize(outside), serialize(withoutList)) << original;
    return canonical;
}

/** One program as the writer writes it, with values that take every form of the writer's text. */
const std::string writtenProgram =
    "{ \"Model\" : null, \"Name\" : \"Crunch \\\"Ü\\\" \\u005cn\\t\\u0001 \xE2\x82\xAC\", \"Author\" : null, "
    "\"Attributes\" : { \"Read Only\" : false, \"Copyable\" : true, \"Bank\" : \"Rock\", \"Version\" : 1220 "
    "}, "
    "\"Parameters\" : [ { \"Input\" : 0.500000 }, { \"Gain\" : 1e-07 }, { \"Bass\" : 0 }, "
    "{ \"Mid\" : -2.250000 }, { \"Treble\" : 0.1234567 }, { \"Count\" : 12 }, { \"Big\" : 10000000000.000000 "
    "} ], "
    "\"Metadata\" : { \"Tempo\" : 120.000000, \"Bindings\" : { \"CC\" : [ 1, 2 ] }, \"Empty\" : {  }, "
    "\"List\" : [  ], \"On\" : true } }";

std::string bankWith(const std::string& programs)
{
    return "{ \"Name\" : \"Rock\", \"Attributes\" : { \"Version\" : 1220 }, \"Programs\" : " + programs +
           ", \"Default Program\" : 0 }";
}
} // namespace

TEST(JSONElementsAside, ReadsEveryTextAsTheReaderDoes)
{
    const std::vector<std::string> texts = {
        "",
        "   ",
        "7",
        "[ 1, 2 ]",
        "{ }",
        "{ \"Programs\" : 3 }",
        "{ \"Programs\" : [ ] }",
        "{ \"Programs\" : [  ] }",
        "{ \"Other\" : { \"Programs\" : [ 1 ] } }",
        bankWith("[ " + writtenProgram + " ]"),
        bankWith("[ " + writtenProgram + ", " + writtenProgram + ", 7, \"text\", null, true, [ 1 ] ]"),
        bankWith("[" + writtenProgram + "," + writtenProgram + ",]"),
        // Texts the writer would write otherwise, each read the ordinary way.
        bankWith("[ {\"Name\" : \"A\", \"Parameters\" : [ ] } ]"),
        bankWith("[ { \"Name\" : \"A\", \"Name\" : \"B\", \"Parameters\" : [  ] } ]"),
        bankWith("[ { \"Name\" : \"A\", \"Parameters\" : [ { \"X\" : 0.5 } ] } ]"),
        bankWith("[ { \"Name\" : \"A\", \"Parameters\" : [ { \"X\" : -0.000000 } ] } ]"),
        bankWith("[ { \"Name\" : \"A\", \"Parameters\" : [ { \"X\" : +1 } ] } ]"),
        bankWith("[ { \"Name\" : \"A\", \"Parameters\" : [ { \"X\" : 007 } ] } ]"),
        bankWith("[ { \"Name\" : \"A\", \"Parameters\" : [ { \"X\" : 3000000000 } ] } ]"),
        bankWith("[ { \"Name\" : \"A\\/B\", \"Parameters\" : [  ] } ]"),
        bankWith("[ { \"Name\" : \"\\u00dc\", \"Parameters\" : [  ] } ]"),
        bankWith("[ { \"Name\" : \"tab\tin\", \"Parameters\" : [  ] } ]"),
        bankWith("[ { \"Name\" : \"A\", \"Parameters\" : [  ], \"On\" : tru } ]"),
        bankWith("[ { \"Name\" : \"A\", \"Parameters\" : [  ], \"On\" : truex } ]"),
        bankWith("[ { \"Name\" : \"A\" \"Parameters\" : [  ] } ]"),
        bankWith("[ { \"Name\" : \"A\", \"Parameters\" : [  ] } ") + "]",
        bankWith("[ { \"Name\" : \"A\", \"Parameters\" : [  ] }"),
        bankWith("[ { \"Name\" : \"A, \"Parameters\" : [  ] } ]"),
        // Numbers near the writer's forms, each its own element.
        bankWith(
            "[ 0.000000, -0.000000, 1.000000, 0.100000, -0.100000, 123456789.000001, 1234567890.000001, "
            "01.500000, 1.50000, 1.5000000, 0.3333333, 1e-07, 1E-07, 2147483647, 2147483648, -2147483648, "
            "-0, 0, 1.0, 9007199254740993.000000, 0.000001, 0.0000005 ]"),
        // The last member of the name counts, as in the tree.
        "{ \"Programs\" : [ " + writtenProgram + " ], \"Programs\" : [ 1, " + writtenProgram + " ] }",
        "{ \"Programs\" : [ " + writtenProgram + " ], \"Programs\" : { } }",
        // Nesting deeper than the reader allows, inside an element.
        bankWith("[ " + std::string(300, '[') + std::string(300, ']') + " ]"),
    };
    int canonical = 0;
    for (const std::string& text : texts)
        canonical += expectReadAsParseReads(text);
    EXPECT_GE(canonical, 4) << "the programs as the writer writes them are read as their outline";
}

// Every text one byte away from a bank of written programs (one byte removed, replaced or added) is read as
// the ordinary reader reads it.
TEST(JSONElementsAside, ReadsTextsOneByteAwayFromWrittenOnesAsTheReaderDoes)
{
    const std::string bank = bankWith("[ " + writtenProgram + ", " + writtenProgram + " ]");
    const std::string alphabet = " \t\"\\{}[],:0123456789.-+eEtrufalsnxu\x80\xC3";
    std::mt19937 random(20261218u);
    for (int round = 0; round < 1500; ++round)
    {
        std::string text = bank;
        const size_t at = random() % text.size();
        const char c = alphabet[random() % alphabet.size()];
        switch (round % 3)
        {
        case 0:
            text.erase(at, 1);
            break;
        case 1:
            text[at] = c;
            break;
        default:
            text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c);
        }
        expectReadAsParseReads(text);
        if (HasFailure())
            FAIL() << "round " << round;
    }
}
