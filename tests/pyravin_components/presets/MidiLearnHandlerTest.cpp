/*
 * Exercises MIDI learning and the rules for which bindings may share a message, along with range
 * edits, removals, notifications and the handover between threads. A learn is armed with a target
 * that has no message yet, then completed with the message that arrived, either in one call or by
 * claiming a token first and completing with it. The tests watch three places: the handler's
 * lookups, the changes recorded by the listener and the count of global writes. Tables that a
 * change replaces are kept until their readers let go and takeReleasedTables collects them.
 */
#include "pyravin_components/midi/MidiLearnHandler.h"
#include "pyravin_core/variant/NamedVariantSet.h"

#include "MidiFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace Pyravin;
using namespace MidiFixtures;

namespace
{

/** Counts the writes of the global bindings. */
class TestHandler : public MidiLearnHandler
{
public:
    TestHandler() : MidiLearnHandler(applicationParameterNames(), String("MIDI Bindings")) {}

    std::atomic<int> writes{0};

    // Counts the call and reports success, so a test can tell how often the global bindings were
    // to be saved without touching a disk.
    Result persistGlobalBindings() override
    {
        ++writes;
        return Result::OK;
    }
};

// One notification as the listener received it. type is 0 for a preset binding and 1 for a global
// one, the same numbers that getBinding takes as its scope.
struct Change
{
    int32_t parameterId;
    int32_t type;
    int change;
};

// Keeps the notifications in order of arrival, so back() is the latest one. The callback that was
// called decides the recorded type, not the binding's own type field.
class RecordingListener : public MidiBindingChangeListener
{
public:
    std::vector<Change> changes;

    void onPresetMidiBindingChanged(MidiBindingChangeBroadcaster&, const MidiBinding& binding,
                                    MidiBindingChangeType::Value change) override
    {
        changes.push_back({binding.parameterId, 0, change});
    }
    void onGlobalMidiBindingChanged(MidiBindingChangeBroadcaster&, const MidiBinding& binding,
                                    MidiBindingChangeType::Value change) override
    {
        changes.push_back({binding.parameterId, 1, change});
    }
};

// Describes what to learn, not yet by which message: message type None and number -1 hold the
// place until the learn completes.
MidiBinding target(MidiBinding::Type::Value scope, int32_t parameterId, float min = 0.0f, float max = 1.0f,
                   const Variant& extra = Variant(), bool tap = false)
{
    return {scope, parameterId, MidiMessageType::None, -1, min, max, extra, tap};
}

Variant presetSelection(const char* bank, const char* preset)
{
    NamedVariantSet object;
    object.set(String("Bank"), Variant(bank));
    object.set(String("Preset"), Variant(preset));
    return Variant(object);
}

// The listener is attached before the test body runs, so changes holds the notifications since the
// start of the test unless the test clears it.
class MidiLearnHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override { handler.attachListener(&listener); }

    // Arms and completes in one step and leaves the handler disarmed. The result points to the
    // learned binding; replaced names an old message whose binding is dropped on completion.
    const MidiBinding* learn(const MidiBinding& binding, int32_t messageType, uint8_t number,
                             const MidiMessageReference* replaced = nullptr)
    {
        handler.startLearningLoop(binding, replaced);
        return handler.saveCurrentLearning({messageType, number}, true);
    }

    /** The targets bound to a number in one scope, in set order. */
    std::vector<int32_t> targets(bool global, int32_t messageType, uint8_t number)
    {
        std::vector<int32_t> ids;
        // Tries the ids 0 to 3, the fixture's four application parameters, then jumps from 3 to
        // Special::first and goes on to Special::last. A lookup counts only if it gives back the
        // id asked for. If the fixture gets a fifth parameter name, the 3 has to change with it,
        // or that parameter is skipped.
        for (int32_t id = 0; id <= Special::last; id = id == 3 ? Special::first : id + 1)
            if (handler.getBinding(global ? 1 : 0, messageType, id, number).parameterId == id)
                ids.push_back(id);
        return ids;
    }

    TestHandler handler;
    RecordingListener listener;
};

} // namespace

TEST_F(MidiLearnHandlerTest, SpecialNamesAndIds)
{
    struct Case
    {
        int32_t id;
        const char* name;
    };
    const Case cases[] = {{Special::PresetNext, "Preset - Next"},
                          {Special::PresetPrevious, "Preset - Previous"},
                          {Special::PresetUserSelected, "Preset - User selected"},
                          {Special::TunerShowHide, "Tuner - Show/Hide"},
                          {Special::MetronomeOnOff, "Metronome - On/Off"},
                          {Special::TapTempo, "Tap Tempo"}};
    for (const Case& c : cases)
    {
        EXPECT_TRUE(Special::getName(c.id).equals(String(c.name))) << c.name;
        EXPECT_EQ(Special::getIndex(String(c.name)), c.id);
    }
    // An id without a special action has an empty name. Names are matched with their case, so "tap
    // tempo" is not found.
    EXPECT_TRUE(Special::getName(0x10006).isEmpty());
    EXPECT_EQ(Special::getIndex(String("tap tempo")), -1);
    // getTargetId covers both kinds of target: an application parameter gives its position in the
    // name list, a special action its own id, and an unknown name -1.
    EXPECT_EQ(handler.getTargetId(String("AMP P12")), 1);
    EXPECT_EQ(handler.getTargetId(String("Tap Tempo")), Special::TapTempo);
    EXPECT_EQ(handler.getTargetId(String("Nothing")), -1);

    const MidiBinding none = MidiBinding::none();
    EXPECT_EQ(none.parameterId, -1);
    EXPECT_EQ(none.messageType, MidiMessageType::None);
    EXPECT_EQ(none.data, -1);
    EXPECT_FLOAT_EQ(none.max, 1.0f);
}

TEST_F(MidiLearnHandlerTest, ParameterAndTapTempoShareNoGlobalMessage)
{
    // The rule works both ways: whichever of the two was learned last takes CC 20 and the other
    // loses it.
    learn(target(MidiBinding::Type::Global, Special::TapTempo), cc, 20);
    ASSERT_EQ(targets(true, cc, 20), (std::vector<int32_t>{Special::TapTempo}));

    learn(target(MidiBinding::Type::Global, 1), cc, 20);
    EXPECT_EQ(targets(true, cc, 20), (std::vector<int32_t>{1}));

    learn(target(MidiBinding::Type::Global, Special::TapTempo), cc, 20);
    EXPECT_EQ(targets(true, cc, 20), (std::vector<int32_t>{Special::TapTempo}));
}

TEST_F(MidiLearnHandlerTest, SpecialActionKeepsOneMessagePerScope)
{
    learn(target(MidiBinding::Type::Preset, Special::TunerShowHide), cc, 31);
    // Learning the same action on CC 30 moves it there. An application parameter behaves otherwise
    // and can be bound to several messages at once, as the range tests show with CC 60 and 61.
    learn(target(MidiBinding::Type::Preset, Special::TunerShowHide), cc, 30);
    EXPECT_TRUE(targets(false, cc, 31).empty());
    EXPECT_EQ(targets(false, cc, 30), (std::vector<int32_t>{Special::TunerShowHide}));
    EXPECT_FALSE(handler.hasCCBinding(31));
}

TEST_F(MidiLearnHandlerTest, UserSelectedPresetKeepsOneMessagePerPreset)
{
    // The bank and preset in the extra value are part of what identifies this target. Selecting A
    // moves from program change 5 to 6, while selecting B on 7 is a different target and leaves 6
    // in place.
    const auto selectA =
        target(MidiBinding::Type::Preset, Special::PresetUserSelected, 0, 1, presetSelection("Default", "A"));
    const auto selectB =
        target(MidiBinding::Type::Preset, Special::PresetUserSelected, 0, 1, presetSelection("Default", "B"));
    learn(selectA, pc, 5);
    learn(selectA, pc, 6);
    EXPECT_FALSE(handler.hasPCBinding(5));
    EXPECT_TRUE(handler.hasPCBinding(6));

    learn(selectB, pc, 7);
    EXPECT_TRUE(handler.hasPCBinding(6));
    EXPECT_TRUE(handler.hasPCBinding(7));
    EXPECT_TRUE(handler.getPCBindings(7)[0].extraValue == presetSelection("Default", "B"));
}

TEST_F(MidiLearnHandlerTest, RelearningABoundParameterKeepsTheOldRangeAndStillNotifies)
{
    learn(target(MidiBinding::Type::Preset, 2, 0.25f, 0.75f), cc, 40);
    // Same parameter, same message, new range: the first range, 0.25 to 0.75, stays and no second
    // binding appears. The range of an existing binding is changed through the calls that set its
    // minimum and maximum.
    learn(target(MidiBinding::Type::Preset, 2, 0.0f, 0.5f), cc, 40);
    const MidiBinding kept = handler.getBinding(0, cc, 2, 40);
    EXPECT_FLOAT_EQ(kept.min, 0.25f);
    EXPECT_FLOAT_EQ(kept.max, 0.75f);
    EXPECT_EQ(handler.getCCBindings(40).size(), 1);
    ASSERT_EQ(listener.changes.size(), 2u);
    EXPECT_EQ(listener.changes[1].change, MidiBindingChangeType::Learned);
    EXPECT_EQ(listener.changes[1].type, 0);
}

TEST_F(MidiLearnHandlerTest, PresetBindingsHideGlobalOnesOfTheSameNumber)
{
    // A lookup by number gives the preset set alone when that has bindings. The global one is not
    // merged in, so index 0 is parameter 2.
    learn(target(MidiBinding::Type::Global, 1), cc, 50);
    learn(target(MidiBinding::Type::Preset, 2), cc, 50);
    EXPECT_EQ(handler.getCCBindings(50)[0].parameterId, 2);

    handler.removePresetBinding(2, {cc, 50}); // the preset set of 50 is empty now
    EXPECT_TRUE(handler.hasCCBinding(50));
    ASSERT_EQ(handler.getCCBindings(50).size(), 1);
    EXPECT_EQ(handler.getCCBindings(50)[0].parameterId, 1);
    EXPECT_EQ(handler.getCCBindings(50)[0].type, MidiBinding::Type::Global);
    EXPECT_EQ(listener.changes.back().change, MidiBindingChangeType::Removed);
    // Control changes and program changes are kept apart: a binding on CC 50 does not show up for
    // PC 50.
    EXPECT_FALSE(handler.hasPCBinding(50));
}

TEST_F(MidiLearnHandlerTest, RangeEditsOfUnboundTargetsDoNothing)
{
    // Parameter 1 has no binding in either scope, so neither call may save or notify.
    handler.setGlobalBindingMinValue(1, 0.5f);
    handler.setPresetBindingMaxValue(1, 0.5f);
    EXPECT_EQ(handler.writes, 0);
    EXPECT_TRUE(listener.changes.empty());

    learn(target(MidiBinding::Type::Global, 1), cc, 60);
    learn(target(MidiBinding::Type::Global, 1), cc, 61);
    const int writesBefore = handler.writes;
    // Without a message the call edits one binding, even though parameter 1 is bound to both CC 60
    // and CC 61, and saves once.
    handler.setGlobalBindingMaxValue(1, 0.5f);
    EXPECT_EQ(handler.writes, writesBefore + 1);
    EXPECT_EQ(listener.changes.back().change, MidiBindingChangeType::MaxChanged);
    EXPECT_EQ(listener.changes.back().type, 1);
    const float max60 = handler.getBinding(1, cc, 1, 60).max;
    const float max61 = handler.getBinding(1, cc, 1, 61).max;
    // The != works as an exclusive or: exactly one of the two maxima is 0.5. Which one it is stays
    // open, so the test does not depend on the search order.
    EXPECT_TRUE((max60 == 0.5f) != (max61 == 0.5f)) << "only the first binding found changes";
}

// A table row's Min and Max name the row's message: only that binding of the parameter changes.
TEST_F(MidiLearnHandlerTest, RangeEditsOfOneMessageChangeOnlyThatBinding)
{
    struct Case
    {
        bool global;
        bool isMax;
        MidiMessageReference message;
    };
    // The rows cover minimum and maximum in both scopes. In the first, the global minimum on PC 3
    // becomes 0.5 while the binding on CC 7 keeps 0.1 to 0.9.
    const Case cases[] = {
        {true, false, {pc, 3}}, {true, true, {cc, 7}}, {false, true, {pc, 3}}, {false, false, {cc, 7}}};
    for (const Case& c : cases)
    {
        const auto scope = c.global ? MidiBinding::Type::Global : MidiBinding::Type::Preset;
        learn(target(scope, 2, 0.1f, 0.9f), cc, 7);
        learn(target(scope, 2, 0.1f, 0.9f), pc, 3);
        const int writesBefore = handler.writes;
        if (c.global && c.isMax)
            handler.setGlobalBindingMaxValue(2, c.message, 0.5f);
        else if (c.global)
            handler.setGlobalBindingMinValue(2, c.message, 0.5f);
        else if (c.isMax)
            handler.setPresetBindingMaxValue(2, c.message, 0.5f);
        else
            handler.setPresetBindingMinValue(2, c.message, 0.5f);

        const int other = c.message.messageType == cc ? pc : cc;
        const uint8_t otherNumber = c.message.messageType == cc ? 3 : 7;
        const MidiBinding changed = handler.getBinding(scope, c.message.messageType, 2, c.message.number);
        const MidiBinding kept = handler.getBinding(scope, other, 2, otherNumber);
        EXPECT_EQ(c.isMax ? changed.max : changed.min, 0.5f);
        EXPECT_EQ(kept.min, 0.1f);
        EXPECT_EQ(kept.max, 0.9f);
        // A global edit is saved once; a preset edit leaves the count alone.
        EXPECT_EQ(handler.writes, writesBefore + (c.global ? 1 : 0));
        EXPECT_EQ(listener.changes.back().change,
                  c.isMax ? MidiBindingChangeType::MaxChanged : MidiBindingChangeType::MinChanged);

        // A message the parameter is not bound to changes nothing.
        const size_t changesBefore = listener.changes.size();
        handler.setGlobalBindingMinValue(2, {cc, 8}, 0.75f);
        handler.setPresetBindingMinValue(2, {cc, 8}, 0.75f);
        EXPECT_EQ(listener.changes.size(), changesBefore);
        // Needed before the next row: learning a message the parameter is already bound to keeps
        // the old range, so the edited 0.5 would survive into a row that expects 0.1 to 0.9. The
        // last argument is true for the preset scope.
        handler.removeBinding(2, {cc, 7}, !c.global);
        handler.removeBinding(2, {pc, 3}, !c.global);
    }
}

TEST_F(MidiLearnHandlerTest, CompletionWithoutStopStaysArmed)
{
    // Nothing is armed yet, so there is no target to bind and the result is null.
    EXPECT_EQ(handler.saveCurrentLearning({cc, 1}, true), nullptr);
    handler.startLearningLoop(target(MidiBinding::Type::Preset, 0), nullptr);
    // With false the learn stays armed after CC 10 is bound, so the next message, CC 11, is bound
    // to the same parameter and both bindings remain. Passing true then ends it.
    ASSERT_NE(handler.saveCurrentLearning({cc, 10}, false), nullptr);
    EXPECT_TRUE(handler.isLearning());
    const MidiBinding* second = handler.saveCurrentLearning({cc, 11}, true);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->data, 11);
    EXPECT_FALSE(handler.isLearning());
    EXPECT_TRUE(handler.hasCCBinding(10));
    EXPECT_TRUE(handler.hasCCBinding(11));
}

TEST_F(MidiLearnHandlerTest, TapTempoAlwaysLearnsATap)
{
    // The target asks for tap false; completion turns it on for Tap Tempo, in the returned binding
    // as well as in the stored one.
    const MidiBinding* learned =
        learn(target(MidiBinding::Type::Global, Special::TapTempo, 0, 1, Variant(), false), cc, 64);
    ASSERT_NE(learned, nullptr);
    EXPECT_TRUE(learned->tap);
    EXPECT_TRUE(handler.getBinding(1, cc, Special::TapTempo, 64).tap);
}

TEST_F(MidiLearnHandlerTest, ReplacedReferenceIsRemovedOnCompletion)
{
    learn(target(MidiBinding::Type::Preset, 3), cc, 70);
    const MidiMessageReference old{cc, 70};
    // Without the reference, parameter 3 would answer to both CC 70 and PC 9, because a parameter
    // may have several messages.
    learn(target(MidiBinding::Type::Preset, 3), pc, 9, &old);
    EXPECT_FALSE(handler.hasCCBinding(70));
    EXPECT_EQ(handler.getBinding(0, pc, 3, 9).parameterId, 3);
}

TEST_F(MidiLearnHandlerTest, CompletionWritesTheGlobalFileWhenGlobalBindingsChange)
{
    learn(target(MidiBinding::Type::Global, 1), cc, 80);
    EXPECT_EQ(handler.writes, 1);

    // A preset-scope special action clears the global set of its message: that change is saved too.
    learn(target(MidiBinding::Type::Preset, Special::PresetNext), cc, 80);
    EXPECT_FALSE(handler.getBinding(1, cc, 1, 80).parameterId == 1);
    EXPECT_EQ(handler.writes, 2);

    // A preset parameter binding leaves the global bindings alone.
    learn(target(MidiBinding::Type::Preset, 2), cc, 81);
    EXPECT_EQ(handler.writes, 2);
}

// The audio thread claims the armed learn for a message and the message thread completes it: learning stays
// on until the published tables hold the binding, a second message meanwhile finds the learn claimed, a
// claim given back (its message could not be handed over) is claimed again, and a completion for an earlier
// arming is ignored.
TEST_F(MidiLearnHandlerTest, HandedOverCompletions)
{
    // A token of 0 means there was nothing to claim, so a caller can use the token itself as the
    // condition.
    EXPECT_EQ(handler.claimLearning(true), 0u) << "nothing armed";
    handler.startLearningLoop(target(MidiBinding::Type::Preset, 2), nullptr);
    const uint32_t token = handler.claimLearning(true);
    ASSERT_NE(token, 0u);
    EXPECT_EQ(handler.claimLearning(true), 0u) << "claimed until completed";
    // Claiming alone binds nothing. The binding appears with completeLearning, which has to be
    // given the token that the claim returned.
    EXPECT_TRUE(handler.isLearning());
    EXPECT_FALSE(handler.hasCCBinding(40));
    ASSERT_NE(handler.completeLearning({cc, 40}, true, token), nullptr);
    EXPECT_TRUE(handler.hasCCBinding(40));
    EXPECT_FALSE(handler.isLearning());

    handler.startLearningLoop(target(MidiBinding::Type::Preset, 3), nullptr);
    const uint32_t refused = handler.claimLearning(true);
    // Giving the claim back leaves the same arming in force, so the next claim yields the same
    // token and not a new one.
    handler.returnLearning(refused);
    const uint32_t again = handler.claimLearning(true);
    EXPECT_EQ(again, refused);

    // Stopping and starting again makes a new arming, which the token in again no longer fits.
    // Were it accepted, CC 41 would be bound to parameter 1 although it was claimed for parameter
    // 3.
    handler.stopLearningLoop();
    handler.startLearningLoop(target(MidiBinding::Type::Preset, 1), nullptr);
    EXPECT_EQ(handler.completeLearning({cc, 41}, true, again), nullptr) << "the message of an earlier arming";
    EXPECT_FALSE(handler.hasCCBinding(41));
    EXPECT_TRUE(handler.isLearning());
}

// Every change publishes new tables; the replaced ones wait until no reader holds them.
TEST_F(MidiLearnHandlerTest, ReplacedTablesAreFreedOnceNoReaderHoldsThem)
{
    learn(target(MidiBinding::Type::Preset, 2), cc, 30);
    // The learn has already replaced the tables the handler began with. Collecting those here
    // makes the later counts start from zero.
    handler.takeReleasedTables();
    ASSERT_EQ(handler.getNumRetiredTables(), 0u);
    {
        // Three generations of tables follow: the reader holds the first, the minimum edit
        // publishes the second and the removal the third. Nobody held the second, so it can be
        // collected at once, while the first has to wait for the end of this block, where reader
        // goes out of scope.
        const MidiLearnHandler::AudioThreadReader reader(handler);
        const MidiBindingTables& held = reader.getTables();
        handler.setPresetBindingMinValue(2, 0.25f);
        handler.removePresetBinding(2, {cc, 30});
        EXPECT_EQ(handler.takeReleasedTables().size(), 1u) << "the intermediate tables nobody read";
        EXPECT_EQ(handler.getNumRetiredTables(), 1u);
        ASSERT_NE(held.getBindingsInForce(cc, 30), nullptr) << "the held tables are intact";
        // The edit to 0.25 went into new tables instead of changing the held ones, which still
        // show 0.0.
        EXPECT_EQ((*held.getBindingsInForce(cc, 30))[0].min, 0.0f);
        EXPECT_FALSE(handler.hasCCBinding(30));
    }
    EXPECT_EQ(handler.takeReleasedTables().size(), 1u);
    EXPECT_EQ(handler.getNumRetiredTables(), 0u);
}

TEST_F(MidiLearnHandlerTest, RemovalsAndClearing)
{
    learn(target(MidiBinding::Type::Global, 1), cc, 90);
    learn(target(MidiBinding::Type::Global, Special::MetronomeOnOff), pc, 90);
    learn(target(MidiBinding::Type::Preset, 2), cc, 91);
    // Drops the notifications of the three learns, so that the count at the end covers removals
    // alone.
    listener.changes.clear();
    const int writes = handler.writes;

    // CC 91 is bound to parameter 2 in the preset scope, so a global removal for parameter 1
    // matches nothing: the result has id -1 and nothing is saved.
    EXPECT_EQ(handler.removeBinding(1, {cc, 91}, false).parameterId, -1);
    EXPECT_EQ(handler.writes, writes);
    EXPECT_EQ(handler.removeGlobalBinding(1, {cc, 90}).parameterId, 1);
    EXPECT_EQ(handler.writes, writes + 1);
    EXPECT_FALSE(handler.hasCCBinding(90));

    handler.removeSpecialParameterBindingsByMessageReference({pc, 90});
    EXPECT_FALSE(handler.hasPCBinding(90));
    EXPECT_EQ(handler.writes, writes + 2);

    handler.clearPresetBindings();
    EXPECT_FALSE(handler.hasCCBinding(91));
    // Three removals leave a single notification, and it is for the global scope, so
    // clearPresetBindings told the listener nothing.
    ASSERT_EQ(listener.changes.size(), 1u);
    EXPECT_EQ(listener.changes[0].type, 1);
    EXPECT_EQ(listener.changes[0].change, MidiBindingChangeType::Removed);
}

// The audio thread reads the published tables and claims learns while the message thread completes them,
// edits ranges, removes, clears and imports: the tables a reader holds stay intact (run under
// ThreadSanitizer), and every replaced state is freed once no reader holds it.
TEST(MidiLearnHandlerThreadSafetyTest, ReadingAndClaimingWhileTheMessageThreadChangesTables)
{
    TestHandler handler;
    RecordingListener listener;
    handler.attachListener(&listener);
    std::atomic<bool> done{false};
    // Passes the token between the threads. The audio thread stores one just when it finds 0, and
    // the message thread takes it with exchange(0), so a token is not overwritten before it has
    // been taken.
    std::atomic<uint32_t> claim{0};
    std::atomic<long> applied{0};

    std::thread audio(
        [&]
        {
            // Gives the reads a use. It cannot fall below zero: the ids run from 0 to 3, and even
            // min 0 with max 0.75 is cut to 0 by the cast.
            long sum = 0;
            while (!done)
            {
                if (claim.load() == 0)
                    claim.store(handler.claimLearning(true));
                // The reader lives for one pass over the eight numbers. The sets it looks at stay
                // valid that long, and tables replaced meanwhile can be collected once it is gone.
                const MidiLearnHandler::AudioThreadReader reader(handler);
                for (uint8_t number = 0; number < 8; ++number)
                    if (const auto* set = reader.getTables().getBindingsInForce(cc, number))
                        for (const MidiBinding& binding : *set)
                            sum += static_cast<long>(binding.min + binding.max) + binding.parameterId;
            }
            applied = sum;
        });

    for (int i = 0; i < 2000; ++i)
    {
        const auto scope = i % 3 == 0 ? MidiBinding::Type::Global : MidiBinding::Type::Preset;
        if (!handler.isLearning())
            handler.startLearningLoop(target(scope, i % 4, 0.0f, 1.0f), nullptr);
        // The token may belong to a learn armed some passes ago, so the target and the message can
        // come from different values of i.
        if (const uint32_t token = claim.exchange(0))
            handler.completeLearning({i % 2, static_cast<uint8_t>(i % 8)}, true, token);
        handler.setPresetBindingMinValue(i % 4, 0.25f);
        handler.setGlobalBindingMaxValue(i % 4, 0.75f);
        // Shifted by 3 from the number used for learning: at i = 6 the removal aims at CC 1, while
        // a completion in that pass uses number 6.
        handler.removePresetBinding(i % 4, {cc, static_cast<uint8_t>((i + 3) % 8)});
        if (i % 50 == 0)
            handler.clearPresetBindings();
        if (i % 20 == 10)
        {
            // A program change: the preset bindings are written into the program and read back.
            Variant bindings{NamedVariantSet()};
            handler.exportBindingsToJSON(bindings, true);
            handler.importPresetBindingsFromJSON(bindings);
        }
        // Collecting in each pass keeps replaced tables from piling up. Tables the audio thread
        // holds at that moment stay for a later pass.
        handler.takeReleasedTables();
    }
    // The order matters: the thread must have ended, and its last reader with it, before the final
    // collection, or a table could still be held and the count would not be 0.
    done = true;
    audio.join();
    handler.takeReleasedTables();
    EXPECT_EQ(handler.getNumRetiredTables(), 0u);
    EXPECT_GE(applied.load(), 0);
}
