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

/** Counts the writes of the global bindings and the save requests of completions. */
class TestHandler : public MidiLearnHandler
{
public:
    TestHandler() : MidiLearnHandler(applicationParameterNames(), String("MIDI Bindings")) {}

    std::atomic<int> writes{0};
    std::atomic<int> saveRequests{0};

    Result persistGlobalBindings() override
    {
        ++writes;
        return Result::OK;
    }

protected:
    void onGlobalBindingsSaveRequested() override { ++saveRequests; }
};

struct Change
{
    int32_t parameterId;
    int32_t type;
    int change;
};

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

class MidiLearnHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override { handler.attachListener(&listener); }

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
    EXPECT_TRUE(Special::getName(0x10006).isEmpty());
    EXPECT_EQ(Special::getIndex(String("tap tempo")), -1);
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
    learn(target(MidiBinding::Type::Preset, Special::TunerShowHide), cc, 30);
    EXPECT_TRUE(targets(false, cc, 31).empty());
    EXPECT_EQ(targets(false, cc, 30), (std::vector<int32_t>{Special::TunerShowHide}));
    EXPECT_FALSE(handler.hasCCBinding(31));
}

TEST_F(MidiLearnHandlerTest, UserSelectedPresetKeepsOneMessagePerPreset)
{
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
    learn(target(MidiBinding::Type::Global, 1), cc, 50);
    learn(target(MidiBinding::Type::Preset, 2), cc, 50);
    EXPECT_EQ(handler.getCCBindings(50)[0].parameterId, 2);

    handler.removePresetBinding(2, {cc, 50}); // the preset set of 50 is empty now
    EXPECT_TRUE(handler.hasCCBinding(50));
    ASSERT_EQ(handler.getCCBindings(50).size(), 1);
    EXPECT_EQ(handler.getCCBindings(50)[0].parameterId, 1);
    EXPECT_EQ(handler.getCCBindings(50)[0].type, MidiBinding::Type::Global);
    EXPECT_EQ(listener.changes.back().change, MidiBindingChangeType::Removed);
    EXPECT_FALSE(handler.hasPCBinding(50));
}

TEST_F(MidiLearnHandlerTest, RangeEditsOfUnboundTargetsDoNothing)
{
    handler.setGlobalBindingMinValue(1, 0.5f);
    handler.setPresetBindingMaxValue(1, 0.5f);
    EXPECT_EQ(handler.writes, 0);
    EXPECT_TRUE(listener.changes.empty());

    learn(target(MidiBinding::Type::Global, 1), cc, 60);
    learn(target(MidiBinding::Type::Global, 1), cc, 61);
    handler.savePendingGlobalBindings();
    const int writesBefore = handler.writes;
    handler.setGlobalBindingMaxValue(1, 0.5f);
    EXPECT_EQ(handler.writes, writesBefore + 1);
    EXPECT_EQ(listener.changes.back().change, MidiBindingChangeType::MaxChanged);
    EXPECT_EQ(listener.changes.back().type, 1);
    const float max60 = handler.getBinding(1, cc, 1, 60).max;
    const float max61 = handler.getBinding(1, cc, 1, 61).max;
    EXPECT_TRUE((max60 == 0.5f) != (max61 == 0.5f)) << "only the first binding found changes";
}

TEST_F(MidiLearnHandlerTest, CompletionWithoutStopStaysArmed)
{
    EXPECT_EQ(handler.saveCurrentLearning({cc, 1}, true), nullptr);
    handler.startLearningLoop(target(MidiBinding::Type::Preset, 0), nullptr);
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
    learn(target(MidiBinding::Type::Preset, 3), pc, 9, &old);
    EXPECT_FALSE(handler.hasCCBinding(70));
    EXPECT_EQ(handler.getBinding(0, pc, 3, 9).parameterId, 3);
}

TEST_F(MidiLearnHandlerTest, CompletionDefersGlobalWritesToTheMessageThread)
{
    learn(target(MidiBinding::Type::Global, 1), cc, 80);
    EXPECT_EQ(handler.writes, 0);
    EXPECT_EQ(handler.saveRequests, 1);
    EXPECT_TRUE(handler.isGlobalSavePending());
    handler.savePendingGlobalBindings();
    handler.savePendingGlobalBindings();
    EXPECT_EQ(handler.writes, 1);
    EXPECT_FALSE(handler.isGlobalSavePending());

    // A preset-scope special action clears the global set of its message: that change is saved too.
    learn(target(MidiBinding::Type::Preset, Special::PresetNext), cc, 80);
    EXPECT_FALSE(handler.getBinding(1, cc, 1, 80).parameterId == 1);
    EXPECT_TRUE(handler.isGlobalSavePending());
    EXPECT_EQ(handler.saveRequests, 2);

    // A preset parameter binding leaves the global bindings alone.
    handler.savePendingGlobalBindings();
    learn(target(MidiBinding::Type::Preset, 2), cc, 81);
    EXPECT_FALSE(handler.isGlobalSavePending());
    EXPECT_EQ(handler.saveRequests, 2);
}

TEST_F(MidiLearnHandlerTest, RemovalsAndClearing)
{
    learn(target(MidiBinding::Type::Global, 1), cc, 90);
    learn(target(MidiBinding::Type::Global, Special::MetronomeOnOff), pc, 90);
    learn(target(MidiBinding::Type::Preset, 2), cc, 91);
    handler.savePendingGlobalBindings();
    listener.changes.clear();

    EXPECT_EQ(handler.removeBinding(1, {cc, 91}, false).parameterId, -1);
    EXPECT_EQ(handler.writes, 1);
    EXPECT_EQ(handler.removeGlobalBinding(1, {cc, 90}).parameterId, 1);
    EXPECT_EQ(handler.writes, 2);
    EXPECT_FALSE(handler.hasCCBinding(90));

    handler.removeSpecialParameterBindingsByMessageReference({pc, 90});
    EXPECT_FALSE(handler.hasPCBinding(90));
    EXPECT_EQ(handler.writes, 3);

    handler.clearPresetBindings();
    EXPECT_FALSE(handler.hasCCBinding(91));
    ASSERT_EQ(listener.changes.size(), 1u);
    EXPECT_EQ(listener.changes[0].type, 1);
    EXPECT_EQ(listener.changes[0].change, MidiBindingChangeType::Removed);
}

TEST(MidiLearnHandlerThreadSafetyTest, CompletingWhileAnotherThreadApplies)
{
    TestHandler handler;
    RecordingListener listener;
    std::atomic<bool> done{false};
    std::atomic<long> applied{0};
    handler.attachListener(&listener);

    std::thread audio(
        [&]
        {
            for (int i = 0; i < 2000; ++i)
            {
                const auto scope = i % 3 == 0 ? MidiBinding::Type::Global : MidiBinding::Type::Preset;
                handler.startLearningLoop(target(scope, i % 4, 0.0f, 1.0f), nullptr);
                if (const MidiBinding* learned =
                        handler.saveCurrentLearning({i % 2, static_cast<uint8_t>(i % 8)}, true))
                    applied += learned->data >= 0 ? 0 : 1;
            }
            done = true;
        });

    std::thread applier(
        [&]
        {
            while (!done)
                for (uint8_t number = 0; number < 8; ++number)
                {
                    const std::lock_guard<CriticalSection> guard(handler.getLock());
                    if (handler.hasCCBinding(number))
                        for (const MidiBinding& binding : handler.getCCBindings(number))
                            applied += static_cast<long>(binding.min + binding.max) + binding.parameterId;
                }
        });

    for (int i = 0; !done; ++i)
    {
        handler.setPresetBindingMinValue(i % 4, 0.25f);
        handler.removePresetBinding(i % 4, {MidiMessageType::ControlChange, static_cast<uint8_t>(i % 8)});
        handler.savePendingGlobalBindings();
        if (i % 50 == 0)
            handler.clearPresetBindings();
        if (i % 7 == 0) // the user arms another target while the audio thread completes
            handler.startLearningLoop(target(MidiBinding::Type::Preset, 2), nullptr);
        if (i % 20 == 10)
        {
            // A program change: the preset bindings are written into the program and read back.
            Variant bindings{NamedVariantSet()};
            handler.exportBindingsToJSON(bindings, true);
            handler.importPresetBindingsFromJSON(bindings);
        }
    }
    audio.join();
    applier.join();
    handler.savePendingGlobalBindings();
    EXPECT_FALSE(handler.isGlobalSavePending());
    EXPECT_GE(applied.load(), 0);
}
