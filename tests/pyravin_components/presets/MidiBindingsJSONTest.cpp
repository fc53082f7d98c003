/*
 * Checks the JSON form of MIDI bindings in both directions: what a learned binding looks like when
 * exported, which entries an import accepts, and what a refused import leaves behind. Bindings get
 * into a handler through a learn that is started and completed at once, or through an import of
 * JSON put together by the small builder functions. The JSON does not carry a binding's scope; the
 * flag passed to export and import chooses it, true for preset and false for global. Results are
 * read back through the handler's lookups, where scope 0 is preset and 1 is global.
 */
#include "pyravin_components/midi/MidiLearnHandler.h"
#include "pyravin_core/variant/NamedVariantSet.h"

#include "MidiFixtures.h"

#include <gtest/gtest.h>

#include <initializer_list>

using namespace Pyravin;
using namespace MidiFixtures;

namespace
{

// Saving the global bindings reports success and stores nothing, so a test sees just the bindings
// it put into its own handler.
class Handler : public MidiLearnHandler
{
public:
    Handler() : MidiLearnHandler(applicationParameterNames(), String("MIDI Bindings")) {}
    Result persistGlobalBindings() override { return Result::OK; }

    void learn(MidiBinding::Type::Value scope, int32_t parameterId, int32_t messageType, uint8_t number,
               float min = 0.0f, float max = 1.0f, const Variant& extra = Variant())
    {
        // The target starts with no message (None, -1); the save that follows supplies it. Passing
        // true to that save ends the learning, so the next call of learn starts from a disarmed
        // handler.
        startLearningLoop({scope, parameterId, MidiMessageType::None, -1, min, max, extra, false}, nullptr);
        saveCurrentLearning({messageType, number}, true);
    }
};

Variant object(std::initializer_list<std::pair<const char*, Variant>> members)
{
    NamedVariantSet set;
    for (const auto& [name, value] : members)
        set.set(String(name), value);
    return Variant(set);
}

Variant array(std::initializer_list<Variant> elements)
{
    Variant result(Variant::Type::Array);
    for (const Variant& e : elements)
        result.arrayValue().add(e);
    return result;
}

// The message number is the name of the first member, not a value: "20" and "AMP P12" give a
// member "20" whose value is "AMP P12". Being text, it can also carry numbers that no uint8_t
// holds, such as "-1" or "12.5".
Variant entry(const char* number, const char* targetName, Variant min = Variant(0.0),
              Variant max = Variant(1.0), Variant tap = Variant(false), Variant data = Variant())
{
    return object({{number, Variant(targetName)}, {"Min", min}, {"Max", max}, {"Data", data}, {"Tap", tap}});
}

Variant emptyObject()
{
    return Variant(NamedVariantSet());
}

} // namespace

TEST(MidiBindingsJSON, ExportWritesTheEntryFormInMemberOrder)
{
    Handler handler;
    handler.learn(MidiBinding::Type::Global, 1, cc, 20);
    handler.learn(MidiBinding::Type::Global, Special::PresetUserSelected, pc, 3, 0.0f, 1.0f,
                  object({{"Bank", Variant("Default")}, {"Preset", Variant("A")}}));

    Variant json = emptyObject();
    handler.exportBindingsToJSON(json, false);
    const NamedVariantSet& root = json.objectValue();
    ASSERT_EQ(root.size(), 2);
    EXPECT_TRUE(root.getNameAt(0).equals(String("CC")));
    EXPECT_TRUE(root.getNameAt(1).equals(String("PC")));

    const NamedVariantSet& e = root.get(String("CC")).arrayValue()[0].objectValue();
    const char* names[] = {"20", "Min", "Max", "Data", "Tap"};
    ASSERT_EQ(e.size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(e.getNameAt(i).equals(String(names[i]))) << names[i];
    // Targets are written by name, not by id: id 1 is the second application parameter, AMP P12.
    EXPECT_TRUE(e.getVariantAt(0) == Variant("AMP P12"));
    EXPECT_TRUE(e.get(String("Min")).isDouble());
    EXPECT_TRUE(e.get(String("Data")).isNull());
    EXPECT_TRUE(e.get(String("Tap")) == Variant(false));

    const NamedVariantSet& p = root.get(String("PC")).arrayValue()[0].objectValue();
    EXPECT_TRUE(p.getVariantAt(0) == Variant("Preset - User selected"));
    EXPECT_TRUE(p.get(String("Data")).objectValue().get(String("Preset")) == Variant("A"));

    // The preset scope has no bindings: nothing is written, members already there stay.
    Variant preset = object({{"CC", Variant("kept")}});
    handler.exportBindingsToJSON(preset, true);
    EXPECT_EQ(preset.objectValue().size(), 1);
    EXPECT_TRUE(preset.objectValue().get(String("CC")) == Variant("kept"));

    // What was exported reads back into the other scope unchanged.
    Handler other;
    ASSERT_TRUE(other.importBindingsFromJSON(json, true).success);
    EXPECT_EQ(other.getBinding(0, cc, 1, 20).parameterId, 1);
    // Learned as global, the binding comes back as preset, because the import call decides the
    // scope. The last argument is the message number, the one before it the target id.
    const MidiBinding selected = other.getBinding(0, pc, Special::PresetUserSelected, 3);
    EXPECT_EQ(selected.type, MidiBinding::Type::Preset);
    EXPECT_TRUE(selected.extraValue == p.get(String("Data")));
}

TEST(MidiBindingsJSON, ImportSkipsEntriesOutsideTheRanges)
{
    Handler handler;
    // Numbers must be whole and within 0 to 127, the target must be known and Min must be a
    // number, not text. An entry that breaks a rule is dropped on its own and the import still
    // succeeds. The range limits depend on Tap: entry 7 has it off, so -0.5 to 2 is cut to 0 to 1,
    // while entry 8 has it on and keeps both values.
    const Variant json = object({{"CC", array({
                                            entry("128", "AMP P12"),
                                            entry("-1", "AMP P12"),
                                            entry("x", "AMP P12"),
                                            entry("12.5", "AMP P12"),
                                            entry("5", "No Such Parameter"),
                                            entry("6", "AMP P12", Variant("0"), Variant(1.0)),
                                            entry("7", "AMP P12", Variant(-0.5), Variant(2)),
                                            entry("8", "AMP P13", Variant(-0.5), Variant(2), Variant(true)),
                                            entry("9", "Tap Tempo", Variant(40), Variant(200), Variant(true)),
                                            entry("10", "AMP P12", Variant(0.1), Variant(0.2)),
                                            entry("10", "AMP P12", Variant(0.3), Variant(0.4)),
                                            entry("127", "Output Level"),
                                            Variant("not an entry"),
                                            emptyObject(),
                                        })}});
    ASSERT_TRUE(handler.importBindingsFromJSON(json, false).success);

    // 12 is here because of the entry "12.5", which must not be cut down to a whole number and
    // bound there.
    for (const int number : {5, 6, 12})
        EXPECT_FALSE(handler.hasCCBinding(static_cast<uint8_t>(number))) << number;
    const MidiBinding clamped = handler.getBinding(1, cc, 1, 7);
    EXPECT_FLOAT_EQ(clamped.min, 0.0f);
    EXPECT_FLOAT_EQ(clamped.max, 1.0f);
    EXPECT_FALSE(clamped.tap);
    const MidiBinding tap = handler.getBinding(1, cc, 2, 8);
    EXPECT_FLOAT_EQ(tap.min, -0.5f);
    EXPECT_FLOAT_EQ(tap.max, 2.0f);
    EXPECT_TRUE(tap.tap);
    EXPECT_EQ(handler.getBinding(1, cc, Special::TapTempo, 9).parameterId, Special::TapTempo);
    // Both entries for 10 name the same target; the first one, 0.1 to 0.2, wins and the second is
    // dropped.
    ASSERT_EQ(handler.getCCBindings(10).size(), 1);
    EXPECT_FLOAT_EQ(handler.getCCBindings(10)[0].min, 0.1f);
    EXPECT_EQ(handler.getBinding(1, cc, 3, 127).parameterId, 3);
    EXPECT_EQ(handler.getBinding(1, cc, 3, 127).type, MidiBinding::Type::Global);
}

TEST(MidiBindingsJSON, FailedImportsChangeNothingAndAMissingArrayEmptiesItsMap)
{
    Handler handler;
    handler.learn(MidiBinding::Type::Global, 1, cc, 20);
    handler.learn(MidiBinding::Type::Global, 2, pc, 4);

    struct Case
    {
        Variant json;
        const char* message;
    };
    // The last case pairs a valid CC array with a PC member of the wrong type: the CC part must
    // not be applied before PC has been checked, or the binding on CC 20 would be lost. Null
    // members count as absent.
    const Case failures[] = {
        {Variant(3), "JSON root is not an Object."},
        {emptyObject(), "JSON does not contain any CC or PC binding"},
        {object({{"CC", Variant()}, {"PC", Variant()}}), "JSON does not contain any CC or PC binding"},
        {object({{"CC", Variant("x")}}), "CC array not valid."},
        {object({{"CC", array({})}, {"PC", emptyObject()}}), "PC array not valid."},
    };
    for (const Case& c : failures)
    {
        const Result r = handler.importBindingsFromJSON(c.json, false);
        EXPECT_FALSE(r.success) << c.message;
        EXPECT_TRUE(r.message.equals(String(c.message))) << r.message.toStdString();
        EXPECT_TRUE(handler.hasCCBinding(20)) << c.message;
        EXPECT_TRUE(handler.hasPCBinding(4)) << c.message;
    }

    // A successful import replaces both maps: CC 20 goes because the JSON has no CC array, and PC
    // 4 goes because the new PC array holds just 9.
    ASSERT_TRUE(
        handler.importBindingsFromJSON(object({{"PC", array({entry("9", "Input Level")})}}), false).success);
    EXPECT_FALSE(handler.hasCCBinding(20));
    EXPECT_FALSE(handler.hasPCBinding(4));
    EXPECT_TRUE(handler.hasPCBinding(9));
}

TEST(MidiBindingsJSON, APresetWithoutBindingsDoesNotKeepThePreviousPresetsBindings)
{
    Handler handler;
    handler.learn(MidiBinding::Type::Global, 0, cc, 1);
    for (const Variant& withoutBindings : {emptyObject(), Variant(), Variant("damaged")})
    {
        // Gives each pass a preset binding on CC 2 that the next import has to remove.
        ASSERT_TRUE(
            handler.importPresetBindingsFromJSON(object({{"CC", array({entry("2", "AMP P12")})}})).success);
        ASSERT_TRUE(handler.hasCCBinding(2));
        // The result is not looked at; what counts is that null or text in place of an object also
        // empties the preset bindings.
        handler.importPresetBindingsFromJSON(withoutBindings);
        EXPECT_FALSE(handler.hasCCBinding(2));
        EXPECT_TRUE(handler.hasCCBinding(1)) << "the global bindings stay";
    }
}
