/*
 * Checks the value type that holds null, a boolean, a number, a text, an array or a set of named
 * members, together with that set. The two are tested together because they nest: a member is
 * itself a variant, so copying, comparing and assigning recurse through both. Null is unequal to
 * null, and this carries through to containers that hold one. Copies are independent at every
 * depth tested, although texts may share their character buffer.
 */
#include "pyravin_core/variant/Variant.h"
#include "pyravin_core/variant/NamedVariantSet.h"

#include <gtest/gtest.h>

#include <cmath>

using Pyravin::Array;
using Pyravin::NamedVariant;
using Pyravin::NamedVariantSet;
using Pyravin::String;
using Pyravin::Variant;

namespace
{
// Members are added in list order, which matters because comparing two sets depends on order. A
// repeated name would replace the earlier value instead of adding a member.
NamedVariantSet object(std::initializer_list<std::pair<const char*, Variant>> members)
{
    NamedVariantSet set;
    for (const auto& [name, value] : members)
        set.set(String(name), value);
    return set;
}
} // namespace

TEST(Variant, KindsAndConstruction)
{
    EXPECT_TRUE(Variant().isNull());
    EXPECT_TRUE(Variant(true).isBoolean());
    EXPECT_TRUE(Variant(3).isInteger());
    EXPECT_TRUE(Variant(3.0).isDouble());
    EXPECT_TRUE(Variant("x").isString());
    EXPECT_TRUE(Variant(String("x")).isString());
    EXPECT_TRUE(Variant(NamedVariantSet()).isObject());
    EXPECT_TRUE(Variant(1).isNumeric());
    EXPECT_TRUE(Variant(1.0).isNumeric());
    EXPECT_FALSE(Variant(true).isNumeric());

    // Constructing from a type alone gives that type's default content: a null text rather than an
    // empty one, an array with room for 16 elements, an object with no storage reserved, or 0.0.
    const Variant emptyString(Variant::Type::String);
    EXPECT_TRUE(emptyString.isString());
    EXPECT_TRUE(emptyString.stringValue().isNull());
    const Variant emptyArray(Variant::Type::Array);
    EXPECT_EQ(emptyArray.arrayValue().size(), 0);
    EXPECT_EQ(emptyArray.arrayValue().getCapacity(), 16);
    const Variant emptyObject(Variant::Type::Object);
    EXPECT_EQ(emptyObject.objectValue().size(), 0);
    EXPECT_EQ(emptyObject.objectValue().getProperties().getCapacity(), 0);
    EXPECT_EQ(Variant(Variant::Type::Double).doubleValue(), 0.0);
}

TEST(Variant, EqualityRules)
{
    struct Case
    {
        Variant a, b;
        bool equal;
        const char* what;
    };
    // Types have to match before values count, so 1 and 1.0 differ. Doubles follow the usual
    // floating-point rules: the two zeros are equal and NaN is unequal to itself.
    const Case cases[] = {
        {Variant(), Variant(), false, "two nulls"},
        {Variant(1), Variant(1.0), false, "integer and double"},
        {Variant(1), Variant(1), true, "integers"},
        {Variant(true), Variant(true), true, "booleans"},
        {Variant(0.0), Variant(-0.0), true, "signed zeros"},
        {Variant(std::nan("")), Variant(std::nan("")), false, "NaN"},
        {Variant("a"), Variant("a"), true, "strings"},
        {Variant("a"), Variant("b"), false, "different strings"},
        {Variant(Variant::Type::String), Variant(Variant::Type::String), false, "null strings"},
        {Variant(object({{"a", 1}, {"b", 2}})), Variant(object({{"a", 1}, {"b", 2}})), true, "same members"},
        {Variant(object({{"a", 1}, {"b", 2}})), Variant(object({{"b", 2}, {"a", 1}})), false, "member order"},
        {Variant(object({{"a", 1}})), Variant(object({{"a", 1}, {"b", 2}})), false, "member count"},
        {Variant(object({{"n", Variant()}})), Variant(object({{"n", Variant()}})), false, "null member"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.a == c.b, c.equal) << c.what;
        EXPECT_EQ(c.a != c.b, !c.equal) << c.what;
    }
    EXPECT_FALSE(Variant::null == Variant::null);

    const Variant withNull(object({{"n", Variant()}}));
    // An object compared with itself is equal even with a null member, but its copy is compared
    // member by member and fails on the null.
    EXPECT_TRUE(withNull == withNull);
    EXPECT_FALSE(Variant(withNull) == withNull);

    Variant list(Variant::Type::Array);
    list.arrayValue().insertLast(Variant(1));
    Variant same(Variant::Type::Array);
    same.arrayValue().insertLast(Variant(1));
    EXPECT_TRUE(list == same);
    list.arrayValue().insertLast(Variant());
    // Arrays differ from objects here: once a null element is added, even the same array is
    // unequal to itself.
    EXPECT_FALSE(list == list);
}

TEST(Variant, CopiesAreDeep)
{
    Variant original(object({{"inner", Variant(object({{"x", 1}}))}}));
    Variant copy(original);
    // getVariantAt hands out a reference into the set, so this changes the nested object of the
    // copy in place. A shallow copy would show the 2 in the original as well.
    copy.objectValue().getVariantAt(0).objectValue().set(String("x"), Variant(2));
    EXPECT_EQ(original.objectValue().get(String("inner")).objectValue().get(String("x")).intValue(), 1);
    EXPECT_EQ(copy.objectValue().get(String("inner")).objectValue().get(String("x")).intValue(), 2);

    Variant text("shared");
    Variant textCopy = text;
    // The two variants own separate String objects that point at one character buffer, so copying
    // a text does not copy its characters.
    EXPECT_EQ(text.stringValue().getCharPointer(), textCopy.stringValue().getCharPointer());
    EXPECT_NE(&text.stringValue(), &textCopy.stringValue());

    Variant list(Variant::Type::Array);
    list.arrayValue().insertLast(Variant("a"));
    Variant listCopy = list;
    listCopy.arrayValue()[0] = Variant(5);
    EXPECT_TRUE(list.arrayValue()[0].isString());
}

TEST(Variant, Assignment)
{
    Variant v(5);
    v = 7;
    EXPECT_TRUE(v.isInteger());
    EXPECT_EQ(v.intValue(), 7);

    v = Variant(object({{"a", 1}}));
    // The object held so far has to be given up when the type changes to a plain integer.
    v = 3;
    EXPECT_TRUE(v.isInteger());
    EXPECT_EQ(v.intValue(), 3);

    v = String("text");
    v = String("other");
    EXPECT_EQ(v.stringValue().toStdString(), "other");
    v = 2.5;
    EXPECT_EQ(v.doubleValue(), 2.5);
    v = true;
    EXPECT_TRUE(v.boolValue());

    Array<Variant> values;
    values.insertLast(Variant(1));
    values.insertLast(Variant("two"));
    v = values;
    EXPECT_EQ(v.arrayValue().size(), 2);
    // Assigning over an existing array replaces its content; appending would give a size of 4.
    v = values;
    EXPECT_EQ(v.arrayValue().size(), 2);

    v = object({{"k", Variant("v")}});
    v = object({{"z", 1}});
    EXPECT_EQ(v.objectValue().size(), 1);
    EXPECT_TRUE(v.objectValue().contains(String("z")));

    // A value assigned from inside itself.
    Variant nested(object({{"child", Variant(object({{"leaf", 9}}))}}));
    // The source lives inside the destination. Destroying the old object first would destroy the
    // child before it is read, so the child has to be taken out before the parent goes.
    nested = nested.objectValue().getVariantAt(0);
    EXPECT_EQ(nested.objectValue().get(String("leaf")).intValue(), 9);
    nested = nested;
    EXPECT_EQ(nested.objectValue().size(), 1);
}

TEST(NamedVariantSet, SetGetAndContains)
{
    NamedVariantSet set;
    set.set(String("a"), Variant(1));
    set.set(String("b"), Variant(2));
    // Setting an existing name overwrites the value in its place: the size stays 2, and "a" keeps
    // index 0 with the value 3.
    set.set(String("a"), Variant(3));
    ASSERT_EQ(set.size(), 2);
    EXPECT_EQ(set.getNameAt(0).toStdString(), "a");
    EXPECT_EQ(set.getVariantAt(0).intValue(), 3);
    EXPECT_TRUE(set.get(String("missing")).isNull());
    // A missing name returns a reference to the shared Variant::null, so the caller gets a valid
    // reference without an entry being added to the set.
    EXPECT_EQ(&set.get(String("missing")), &Variant::null);
    EXPECT_FALSE(set.contains(String()));
    EXPECT_TRUE(set.contains(String("b")));

    NamedVariantSet copy(set);
    copy.set(String("b"), Variant("changed"));
    EXPECT_EQ(set.get(String("b")).intValue(), 2);
    copy = set;
    EXPECT_EQ(copy.get(String("b")).intValue(), 2);
    copy = copy;
    EXPECT_EQ(copy.size(), 2);

    const NamedVariant named(String("n"), Variant(1));
    EXPECT_TRUE(named == NamedVariant(String("n"), Variant(1)));
    // Null names are unequal, as null texts are, so equal values do not make these two match.
    EXPECT_FALSE(NamedVariant(String(), Variant(1)) == NamedVariant(String(), Variant(1)));
}
