/*
 * Checks the preset type, a set of parameters and metadata with a name, model, author, bank
 * reference, read-only state and modified flag, and its way to JSON and back. toJSON fills an
 * object value, which the serializer turns into text and the parser back into a value. fromJSON
 * fills an existing program by name and reports entries it has no place for to an optional
 * handler, whereas buildFromJSON makes the slots from the form itself. Small helpers build the
 * JSON values by hand, so malformed forms can be tried without text.
 */
#include "pyravin_components/programs/Program.h"
#include "pyravin_components/programs/ProgramBackwardCompatibilityHandler.h"
#include "pyravin_core/json/JSONParser.h"
#include "pyravin_core/json/JSONSerializer.h"
#include "pyravin_core/variant/NamedVariantSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Pyravin;

namespace
{

// Members are set in the order of the list, through a reference into the new value.
Variant object(std::initializer_list<std::pair<const char*, Variant>> members)
{
    Variant value(Variant::Type::Object);
    for (const auto& [name, member] : members)
        value.objectValue().set(name, member);
    return value;
}

// An empty list gives an empty array and not a null value, a difference fromJSON relies on: an
// empty "Parameters" array is accepted, a missing one is an error.
Variant array(std::initializer_list<Variant> elements)
{
    Variant value(Variant::Type::Array);
    for (const Variant& element : elements)
        value.arrayValue().add(element);
    return value;
}

// Returns a reference into the given value, so that value has to outlive the result.
const Variant& member(const Variant& value, const char* name)
{
    return value.objectValue().get(name);
}

// Collects both kinds of report in one list, so a test can check their order as well as their
// content.
class RecordingHandler : public ProgramBackwardCompatibilityHandler
{
public:
    RecordingHandler() : ProgramBackwardCompatibilityHandler(1220) {}

    std::vector<std::string> missing;

    void onParameterMissing(Program&, const ParametricComponent::Parameter& parameter) override
    {
        // std::to_string writes six decimals, so a value of 1 is recorded as "1.000000".
        missing.push_back("parameter " + parameter.name.toStdString() + " " +
                          std::to_string(parameter.value.get()));
    }
    void onMetadataMissing(Program&, const ParametricComponent::Metadata& entry) override
    {
        missing.push_back("metadata " + entry.name.toStdString());
    }
};

/** Two parameters "Gain" and "Tone" and one metadata key "Routing". */
Program gainAndTone()
{
    Program program("Preset", 2, "Model", "Author");
    program.registerParameter(0, "Gain", 0.5f, Range<float>{});
    program.registerParameter(1, "Tone", 0.5f, Range<float>{});
    // Registration does not count as a change, so the returned program starts out unmodified.
    program.registerMetadata("Routing", Variant("Mono"));
    return program;
}

} // namespace

TEST(ProgramTest, ModifiedFollowsRealChangesOnly)
{
    Program program = gainAndTone();
    EXPECT_FALSE(program.isModified());
    // Writing the value already held leaves the flag clear, by index, by name and for metadata.
    program.setParameterValue(0, 0.5f);
    program.setParameterValue("Tone", 0.5f);
    program.setMetadataValue("Routing", Variant("Mono"));
    EXPECT_FALSE(program.isModified());

    // NaN differs from the stored 0.5, so this write counts as a change.
    program.setParameterValue(0, NAN);
    EXPECT_TRUE(program.isModified());

    Program copy(program);
    // A copy takes the contents but starts unmodified, even when its source is modified.
    EXPECT_FALSE(copy.isModified());
    copy.setParameterValue("Tone", 0.7f);
    EXPECT_TRUE(copy.isModified());

    // A null never equals anything, so storing null over null is a change.
    program.registerMetadata("Empty", Variant());
    // The reset clears the modified flag, so the write below alone decides the result.
    program.resetParametersToDefaultValue(false);
    EXPECT_FALSE(program.isModified());
    program.setMetadataValue("Empty", Variant());
    EXPECT_TRUE(program.isModified());
}

TEST(ProgramTest, ReadOnlyProtectsNameAndDefaultsButNotValues)
{
    Program program = gainAndTone();
    program.setReadOnly(true);
    program.setName("Renamed");
    program.setParameterDefaultValue(0, 0.1f);
    program.setParameterDefaultValue("Tone", 0.1f);
    program.setMetadataDefaultValue("Routing", Variant("Stereo"));
    program.setParameterValue(0, 0.9f);
    // Refused for a read-only program too: the default of "Gain" stays 0.5 although its value is
    // 0.9.
    program.setCurrentParametersAsDefaultValue();

    EXPECT_EQ(program.getName().toStdString(), "Preset");
    EXPECT_EQ(program.getParameterDefaultValue(0), 0.5f);
    EXPECT_EQ(program.getParameterDefaultValue(1), 0.5f);
    EXPECT_EQ(program.getMetadata("Routing").defaultValue, Variant("Mono"));
    EXPECT_EQ(program.getParameterValue(0), 0.9f);
    EXPECT_TRUE(program.isModified());

    // The new program is not read-only even though its prototype is. It takes the prototype's
    // current values as its own defaults, so 0.9 and not 0.5 for "Gain", and therefore starts
    // unmodified.
    const Program built = Program::buildFromPrototypeForBank("Built", program, "Bank", 1220);
    EXPECT_FALSE(built.isReadOnly());
    EXPECT_FALSE(built.isModified());
    EXPECT_EQ(built.getParameterDefaultValue(0), 0.9f);
    EXPECT_EQ(built.getName().toStdString(), "Built");
    EXPECT_EQ(built.getBankName().toStdString(), "Bank");
    EXPECT_EQ(built.getBankVersion(), 1220);
}

TEST(ProgramTest, CopySettingsTakesSharedNamesAndKeysOnly)
{
    Program target = gainAndTone();
    Program source("Other", 2, "Model", String());
    // "Tone" sits at index 0 here and at index 1 in the target. A copy by index would put 0.2 into
    // "Gain".
    source.registerParameter(0, "Tone", 0.2f, Range<float>{});
    source.registerParameter(1, "Presence", 0.3f, Range<float>{});
    source.registerMetadata("Routing", Variant("Stereo"));
    source.registerMetadata("Unknown", Variant(1));

    target.copySettingsFrom(source);
    EXPECT_EQ(target.getParameterValue(0), 0.5f);
    EXPECT_EQ(target.getParameterValue(1), 0.2f);
    EXPECT_EQ(target.getMetadataValue("Routing"), Variant("Stereo"));
    // Keys the target does not have are skipped, not added.
    EXPECT_FALSE(target.containsMetadata("Unknown"));
    EXPECT_TRUE(target.isModified());
}

TEST(ProgramTest, JSONFormHasItsKeysInOrderAndLeavesOutUnsavedEntries)
{
    // The null strings for model and author have to appear in the form as JSON null.
    Program program("01 Dezeroziv Zidevuvudi", 3, String(), String());
    program.registerParameter(0, "Noise Gate Threshold", 0.327688f, Range<float>{});
    program.registerParameter(1, "Stomps Status", 1.0f, Range<float>{});
    // Slot 2 keeps its placeholder and is marked as not saved, so only two of the three parameters
    // are written.
    program.setParameterFlags(2, ParametricComponent::Flags::NotSaved);
    program.setBankReference("Default", 1210);

    Variant json(Variant::Type::Object);
    // toJSON writes into an object that already has members. An unknown one stays, and "Name"
    // keeps its place while its value is replaced, which is why it comes before "Model" here.
    json.objectValue().set("Kept", Variant(1));
    json.objectValue().set("Name", Variant("replaced"));
    program.toJSON(json);

    const NamedVariantSet& root = json.objectValue();
    // Two members from before plus four new ones; without registered metadata there is no
    // "Metadata" key.
    ASSERT_EQ(root.size(), 6);
    const char* const order[] = {"Kept", "Name", "Model", "Author", "Attributes", "Parameters"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(root.getNameAt(i).toStdString(), order[i]);
    EXPECT_TRUE(member(json, "Model").isNull());
    EXPECT_EQ(member(json, "Name"), Variant("01 Dezeroziv Zidevuvudi"));
    const Variant& attributes = member(json, "Attributes");
    EXPECT_EQ(member(attributes, "Read Only"), Variant(false));
    EXPECT_EQ(member(attributes, "Copyable"), Variant(true));
    EXPECT_EQ(member(attributes, "Bank"), Variant("Default"));
    EXPECT_EQ(member(attributes, "Version"), Variant(1210));
    const Array<Variant>& parameters = member(json, "Parameters").arrayValue();
    ASSERT_EQ(parameters.size(), 2);
    // Each parameter is an object with a single member, its name and value, and the array follows
    // the index order.
    EXPECT_EQ(parameters[1].objectValue().getNameAt(0).toStdString(), "Stomps Status");
    // A whole number such as 1.0 has to stay a double, or its text would lose the decimals.
    EXPECT_TRUE(parameters[1].objectValue().getVariantAt(0).isDouble());
    EXPECT_FALSE(root.contains("Metadata"));

    program.registerMetadata("Hidden", Variant(1));
    program.setMetadataFlags("Hidden", ParametricComponent::Flags::NotSaved);
    Variant withMetadata(Variant::Type::Object);
    program.toJSON(withMetadata);
    ASSERT_TRUE(member(withMetadata, "Metadata").isObject());
    // Once an entry is registered the key is written, even if the entry itself is not saved and
    // the object stays empty.
    EXPECT_EQ(member(withMetadata, "Metadata").objectValue().size(), 0);
}

TEST(ProgramTest, JSONFormNeverCarriesNonFiniteNumbers)
{
    Program program = gainAndTone();
    // The default is finite and the value is not, so the form carries the default 0.25.
    program.setParameterDefaultValue(0, 0.25f);
    program.setParameterValue(0, NAN);
    // Here neither the default nor the value is finite, so 0.5 is written.
    program.setParameterDefaultValue(1, INFINITY);
    program.setParameterValue(1, -INFINITY);
    // Metadata has no numeric fallback: a non-finite number becomes null at whatever depth it sits
    // here, and its neighbours are kept.
    program.setMetadataValue(
        "Routing", object({{"Level", Variant(NAN)}, {"List", array({Variant(1.5), Variant(INFINITY)})}}));

    Variant json(Variant::Type::Object);
    program.toJSON(json);
    const Array<Variant>& parameters = member(json, "Parameters").arrayValue();
    EXPECT_EQ(parameters[0].objectValue().getVariantAt(0).doubleValue(), 0.25);
    EXPECT_EQ(parameters[1].objectValue().getVariantAt(0).doubleValue(), 0.5);
    const Variant& routing = member(member(json, "Metadata"), "Routing");
    EXPECT_TRUE(member(routing, "Level").isNull());
    EXPECT_EQ(member(routing, "List").arrayValue()[0], Variant(1.5));
    EXPECT_TRUE(member(routing, "List").arrayValue()[1].isNull());
}

TEST(ProgramTest, ReadingFillsValuesAndDefaultsAndReportsMissingEntries)
{
    Program program = gainAndTone();
    program.setBankReference("Before", 1000);
    // Moves "Gain" off its default, so the check below can tell a value that was kept from one
    // that was reset.
    program.setParameterValue(0, 0.9f);
    RecordingHandler handler;
    // Only the first member of a parameter object counts, so the "Gain" next to "Tone" is ignored.
    // Text as a value, an element that is no object and an empty object are skipped without an
    // error. A model that is no string leaves the old one in place.
    const Variant json =
        object({{"Name", Variant("Loaded")},
                {"Model", Variant(3)},
                {"Parameters", array({object({{"Tone", Variant(0.25)}, {"Gain", Variant(0.0)}}),
                                      object({{"Gain", Variant("loud")}}), Variant(4), object({}),
                                      object({{"Gone", Variant(1)}})})},
                {"Metadata", object({{"Routing", Variant("Stereo")}, {"Old", Variant(true)}})}});

    const Result result = program.fromJSON(json, &handler);
    ASSERT_TRUE(result.isSuccess());
    EXPECT_EQ(result.getMessage().toStdString(), "OK");
    EXPECT_EQ(program.getName().toStdString(), "Loaded");
    EXPECT_EQ(program.getModel().toStdString(), "Model");
    EXPECT_EQ(program.getParameterValue(0), 0.9f);
    EXPECT_EQ(program.getParameterValue(1), 0.25f);
    // Reading sets the default together with the value, so a later reset returns to the preset as
    // it was loaded.
    EXPECT_EQ(program.getParameterDefaultValue(1), 0.25f);
    EXPECT_EQ(program.getMetadata("Routing").defaultValue, Variant("Stereo"));
    // Only well-formed entries with an unknown name are reported; the skipped elements are not.
    EXPECT_EQ(handler.missing, (std::vector<std::string>{"parameter Gone 1.000000", "metadata Old"}));
    EXPECT_FALSE(program.isModified());
    // No "Attributes": the four fields stay.
    EXPECT_EQ(program.getBankName().toStdString(), "Before");
    EXPECT_EQ(program.getBankVersion(), 1000);
    EXPECT_FALSE(program.isReadOnly());

    // With "Attributes" present, its fields fall back differently: a version that is not an
    // integer becomes 0, a missing "Copyable" reads as true and a missing "Read Only" as false,
    // while a bank that is no string keeps the old name.
    const Variant attributes =
        object({{"Name", Variant("A")},
                {"Parameters", array({})},
                {"Attributes", object({{"Version", Variant(1220.0)}, {"Bank", Variant(2)}})}});
    // A missing "Metadata" is no error, in contrast to one of the wrong type.
    ASSERT_TRUE(program.fromJSON(attributes, nullptr).isSuccess());
    EXPECT_EQ(program.getBankVersion(), 0);
    EXPECT_TRUE(program.isCopyable());
    EXPECT_FALSE(program.isReadOnly());
    EXPECT_EQ(program.getBankName().toStdString(), "Before");
}

TEST(ProgramTest, ReadingStopsAtTheFirstStructuralError)
{
    struct Case
    {
        Variant json;
        const char* message;
    };
    // The cases follow the order of the checks in fromJSON: each form passes the checks of the
    // cases before it and fails at the next.
    const Case cases[] = {
        {array({}), "JSON root is not an Object."},
        {object({{"Name", Variant(1)}}), "Program Name not valid."},
        {object({{"Name", Variant("N")}, {"Author", Variant("Someone")}}), "Parameters array not valid."},
        {object({{"Name", Variant("N")},
                 {"Parameters", array({object({{"Gain", Variant(0.1)}})})},
                 {"Metadata", array({})}}),
         "Metadata object not valid."},
    };
    for (const Case& c : cases)
    {
        Program program = gainAndTone();
        const Result result = program.fromJSON(c.json, nullptr);
        EXPECT_FALSE(result.isSuccess());
        EXPECT_EQ(result.getCode(), 0);
        EXPECT_EQ(result.getMessage().toStdString(), c.message);
        // The author is written before the parameters are checked and the name is not, so a failed
        // read can leave the program partly changed.
        if (std::string(c.message) == "Parameters array not valid.")
        {
            EXPECT_EQ(program.getAuthor().toStdString(), "Someone");
            EXPECT_EQ(program.getName().toStdString(), "Preset");
        }
        // By the time the metadata is checked, the parameters have already been taken over.
        if (std::string(c.message) == "Metadata object not valid.")
        {
            EXPECT_FLOAT_EQ(program.getParameterValue(0), 0.1f);
        }
    }
}

TEST(ProgramTest, BuildingFromJSONTakesTheLayoutFromTheForm)
{
    // The 3 is no parameter object but still takes a slot, which stays a placeholder at 0.5. Slot
    // numbers therefore match the positions in the array: "Drive" is slot 1.
    const Variant json =
        object({{"Name", Variant("Stand-alone")},
                {"Author", Variant("Me")},
                {"Attributes", object({{"Read Only", Variant(true)}, {"Copyable", Variant(false)}})},
                {"Parameters", array({Variant(3), object({{"Drive", Variant(0.75)}})})},
                {"Metadata", object({{"Key", Variant("value")}})}});
    const Program program = Program::buildFromJSON(json);
    ASSERT_EQ(program.getNumParameters(), 2);
    EXPECT_EQ(program.getParameterName(0).toStdString(), "Parameter 0");
    EXPECT_EQ(program.getParameterValue(0), 0.5f);
    EXPECT_EQ(program.getParameterName(1).toStdString(), "Drive");
    EXPECT_EQ(program.getParameterValue(1), 0.75f);
    EXPECT_EQ(program.getParameterDefaultValue(1), 0.75f);
    // The form has no "Model", and the missing text stays null.
    EXPECT_TRUE(program.getModel().isNull());
    EXPECT_EQ(program.getAuthor().toStdString(), "Me");
    EXPECT_TRUE(program.isReadOnly());
    EXPECT_FALSE(program.isCopyable());
    EXPECT_TRUE(program.getBankName().isNull());
    EXPECT_EQ(program.getMetadataValue("Key"), Variant("value"));
    EXPECT_FALSE(program.isModified());

    // buildFromJSON returns no Result, so a form without parameters shows as a program named
    // "Error" with no slots.
    const Program error = Program::buildFromJSON(object({{"Name", Variant("No parameters")}}));
    EXPECT_EQ(error.getName().toStdString(), "Error");
    EXPECT_EQ(error.getNumParameters(), 0);
    EXPECT_TRUE(error.getModel().isNull());
}

TEST(ProgramTest, WrittenFormReadsBackIntoAFreshProgram)
{
    Program original = gainAndTone();
    // 0.125 is a power of two and exact as a float, so it can be compared exactly after the round
    // trip.
    original.setParameterValue(1, 0.125f);
    original.setMetadataValue("Routing", Variant("Mono/Stereo"));
    original.setBankReference("Bank", 1220);
    Variant json(Variant::Type::Object);
    original.toJSON(json);

    // The target needs the same names and keys registered beforehand, because fromJSON fills
    // entries and does not create them.
    Program copy = gainAndTone();
    ASSERT_TRUE(copy.fromJSON(json, nullptr).isSuccess());
    EXPECT_EQ(copy.getParameterValue(1), 0.125f);
    EXPECT_EQ(copy.getMetadataValue("Routing"), Variant("Mono/Stereo"));
    EXPECT_EQ(copy.getBankName().toStdString(), "Bank");
    EXPECT_EQ(copy.getBankVersion(), 1220);
    EXPECT_EQ(copy.getAuthor().toStdString(), "Author");
}

TEST(ProgramTest, JSONTextOfTheFactoryPresetOpeningByteForByte)
{
    Program program("01 Dezeroziv Zidevuvudi", 2, String(), String());
    program.registerParameter(0, "Noise Gate Threshold", 0.327688f, Range<float>{});
    program.registerParameter(1, "Stomps Status", 1.0f, Range<float>{});
    program.registerMetadata("Routing", Variant("Mono"));
    program.setBankReference("Default", 1210);

    Variant json(Variant::Type::Object);
    program.toJSON(json);
    // Pins key order, spacing and number format at once: parameter values have six decimals, the
    // integer version none, and null strings print as null. In a fresh object "Model" comes before
    // "Name".
    EXPECT_EQ(
        JSONSerializer::serialize(json).toStdString(),
        "{ \"Model\" : null, \"Name\" : \"01 Dezeroziv Zidevuvudi\", \"Author\" : null, \"Attributes\" : { "
        "\"Read Only\" : false, \"Copyable\" : true, \"Bank\" : \"Default\", \"Version\" : 1210 }, "
        "\"Parameters\" : [ { \"Noise Gate Threshold\" : 0.327688 }, { \"Stomps Status\" : 1.000000 } ], "
        "\"Metadata\" : { \"Routing\" : \"Mono\" } }");
}

TEST(ProgramTest, JSONTextReadsBackToTheSameFloatsAndNeverHoldsNonFiniteNumbers)
{
    // Six decimals would turn 1e-7 into 0 and cut the last digit of 0.1234567, so the text has to
    // carry more digits where a float needs them. 1.7 shows that values above 1 are not clamped on
    // the way.
    const float values[] = {0.1234567f, 1e-7f, 0.999999f, 0.0f, 1.7f, NAN, INFINITY};
    Program original("Round trip", 7, "Model", String());
    for (int i = 0; i < 7; ++i)
        original.registerParameter(i, String("P") + i, 0.5f, Range<float>{});
    // Slot 6 gets a default that is not finite, while slot 5 keeps the default 0.5; the two take
    // different paths to the same result below.
    original.setParameterDefaultValue(6, NAN);
    for (int i = 0; i < 7; ++i)
        original.setParameterValue(i, values[i]);
    original.registerMetadata("Levels", array({Variant(0.25), Variant(-INFINITY)}));

    Variant json(Variant::Type::Object);
    original.toJSON(json);
    const String text = JSONSerializer::serialize(json);
    Variant parsed;
    ASSERT_TRUE(JSONParser::parse(text, parsed).isSuccess()) << text.toStdString();

    Program copy("Round trip", 7, "Model", String());
    // The copy starts at 0.0, so the 0.5 expected for the last two slots can only come from the
    // text.
    for (int i = 0; i < 7; ++i)
        copy.registerParameter(i, String("P") + i, 0.0f, Range<float>{});
    // The key has to exist to be filled, but the null it holds does not restrict the type that is
    // read.
    copy.registerMetadata("Levels", Variant());
    ASSERT_TRUE(copy.fromJSON(parsed, nullptr).isSuccess());
    // The first five values are finite and must come back as exactly the same floats.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(copy.getParameterValue(i), values[i]) << i;
    EXPECT_EQ(copy.getParameterValue(5), 0.5f); // the default stands in for NaN
    EXPECT_EQ(copy.getParameterValue(6), 0.5f); // neither value nor default is finite
    const Variant& levels = copy.getMetadataValue("Levels");
    ASSERT_TRUE(levels.isArray());
    EXPECT_EQ(levels.arrayValue()[0], Variant(0.25));
    // The infinity was written as null, and null is what comes back.
    EXPECT_TRUE(levels.arrayValue()[1].isNull());
}
