/*
 * Pins down the call order of a programmable component: who is asked, when the value is stored,
 * and who is told afterwards. A spy component and two spy listeners append to one shared log, so
 * comparing that log with an expected list checks content and order together. Tests clear the log
 * after their setup calls so that the comparison covers just the step under test. Further cases
 * cover real-value ranges, whole and selective program loading, defaults, listener attachment,
 * concurrent access, and the clamping of out-of-range values.
 */
#include "pyravin_components/parameters/ProgrammableComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using namespace Pyravin;

namespace
{

using Log = std::vector<std::string>;

/** Writes every hook into a shared log, with the value the current program holds at that moment, so that the
    log shows where the store happens. */
class SpyComponent : public ProgrammableComponent
{
public:
    // Parameters start at 0.5 because stored() recognises the old value by that number.
    // Registration must log nothing: several tests compare the whole log without clearing it after
    // construction.
    SpyComponent(Log& sharedLog, int numParams) : ProgrammableComponent("Spy", numParams), log(sharedLog)
    {
        for (int i = 0; i < numParams; ++i)
            registerParameter(i, String("P") + i, 0.5f, Range<float>{});
        registerMetadata("Key", Variant("initial"));
    }

    // Both switches are read at the moment a request hook runs, so a test can flip them between
    // two calls. The parameter veto covers value changes and default changes alike, since both go
    // through the same request hook.
    bool vetoParameters = false;
    bool vetoMetadata = false;

    // The hook is const yet can still write: log is a reference member, and constness of the
    // object does not extend to what it refers to.
    bool onParameterValueChangeRequested(int index, float) const override
    {
        log.push_back("requested " + std::to_string(index) + stored(index));
        return !vetoParameters;
    }
    // The whole Result travels back to the caller of setMetadataValue, so the distinct messages
    // and the code 7 let a test tell this answer from one produced elsewhere.
    Result onMetadataValueChangeRequested(const String& key, const Variant&) const override
    {
        log.push_back("metadata requested " + key.toStdString());
        return vetoMetadata ? Result(false, "Refused", 7) : Result(true, "Accepted", 0);
    }
    void onParameterValueAboutToChange(int index, float) override
    {
        log.push_back("about to change " + std::to_string(index) + stored(index));
    }
    void onParameterValueChange(int index, float) override
    {
        log.push_back("changed " + std::to_string(index) + stored(index));
    }
    void onParameterDefaultValueChange(int index, float) override
    {
        log.push_back("default changed " + std::to_string(index));
    }
    void onMetadataValueChange(const String& key, const Variant& value) override
    {
        log.push_back("metadata changed " + key.toStdString() + " = " + value.stringValue().toStdString());
    }
    void onCurrentParametersSetAsDefaultValue() override { log.push_back("defaults taken"); }

private:
    // Reads the current program rather than the hook's argument, which is what reveals the moment
    // of the store. "(old)" means exactly 0.5 and "(new)" means anything else, so a parameter
    // reset to 0.5 logs "(old)" and one reset to 0.3 logs "(new)". The exact comparison works
    // because 0.5 has an exact float representation.
    std::string stored(int index) const { return getParameterValue(index) == 0.5f ? " (old)" : " (new)"; }

    Log& log;
};

// Prefixes each entry with its own name, so that the log shows which listener was called and in
// which order.
class SpyListener : public ProgrammableComponent::ParameterChangeListener
{
public:
    SpyListener(Log& sharedLog, std::string listenerName) : log(sharedLog), name(std::move(listenerName)) {}

    void onListenedParameterValueChange(const ProgrammableComponent*, int index, float) override
    {
        log.push_back(name + " heard " + std::to_string(index));
    }
    void onListenedMetadataValueChange(const ProgrammableComponent*, const String& key,
                                       const Variant&) override
    {
        log.push_back(name + " heard " + key.toStdString());
    }

private:
    Log& log;
    std::string name;
};

struct Fixture
{
    // Must stay the first member: the component and both listeners bind a reference to it while
    // they are initialised, and members are destroyed in reverse order, so the log outlives them.
    Log log;
    SpyComponent component{log, 3};
    SpyListener first{log, "first"};
    SpyListener second{log, "second"};

    Fixture()
    {
        // The expected logs rely on this order, as listeners are called in the order in which they
        // were attached.
        component.attachParameterChangeListener(&first);
        component.attachParameterChangeListener(&second);
    }
};

} // namespace

// The index 1 entries read "(old)" up to the about-to-change hook and "(new)" from the changed
// hook on, which places the store between those two.
TEST(ProgrammableComponentTest, HookOrderIsVetoAboutToChangeStoreChangedThenListeners)
{
    Fixture f;
    EXPECT_TRUE(f.component.setParameterValue(1, 0.8f));
    EXPECT_EQ(f.log, (Log{"requested 1 (old)", "about to change 1 (old)", "changed 1 (new)", "first heard 1",
                          "second heard 1"}));
    // The store marks and changes the current program alone; the prototype keeps 0.5 until
    // defaults are changed.
    EXPECT_TRUE(f.component.getProgram().isModified());
    EXPECT_EQ(f.component.getParameterValue(1), 0.8f);
    EXPECT_EQ(f.component.getPrototype().getParameterValue(1), 0.5f);

    f.log.clear();
    // Metadata has no about-to-change step, so the log goes straight from the request to the
    // change. On success the caller receives the request hook's own Result, here "Accepted".
    const Result result = f.component.setMetadataValue("Key", Variant("next"));
    EXPECT_TRUE(result.isSuccess());
    EXPECT_TRUE(result.getMessage().equals("Accepted"));
    EXPECT_EQ(f.log, (Log{"metadata requested Key", "metadata changed Key = next", "first heard Key",
                          "second heard Key"}));
}

// Setting 0.5 over 0.5 leaves the modified flag clear, which shows that the store was skipped, and
// the changed hook therefore still reads "(old)". Code in the hooks cannot take a call as proof
// that the value differs.
TEST(ProgrammableComponentTest, AnEqualValueIsNotStoredButEveryHookAndListenerRuns)
{
    Fixture f;
    EXPECT_TRUE(f.component.setParameterValue(0, 0.5f));
    EXPECT_FALSE(f.component.getProgram().isModified());
    EXPECT_EQ(f.log, (Log{"requested 0 (old)", "about to change 0 (old)", "changed 0 (old)", "first heard 0",
                          "second heard 0"}));
}

TEST(ProgrammableComponentTest, LockAndVetoStopTheSequenceAtTheirStep)
{
    Fixture f;
    // The lock is tested before the request hook, so a refused set leaves the log completely
    // empty.
    f.component.setParameterFlags(2, ParametricComponent::Flags::Locked);
    EXPECT_EQ(f.component.getProgram().getParameterFlags(2), 0x4u);
    EXPECT_FALSE(f.component.setParameterValue(2, 0.9f));
    EXPECT_FALSE(f.component.refreshParameterValue(2, false, true));
    EXPECT_TRUE(f.log.empty());

    // With true and false as the last two arguments the refresh gets past the lock: it asks no
    // permission, runs both change hooks on the unchanged value and leaves the listeners out.
    EXPECT_TRUE(f.component.refreshParameterValue(2, true, false));
    EXPECT_EQ(f.log, (Log{"about to change 2 (old)", "changed 2 (old)"}));

    f.log.clear();
    // A lock guards the value, not the default. The request hook is still asked, the current value
    // stays at 0.5, and no listener hears of the new default.
    EXPECT_TRUE(f.component.setParameterDefaultValue(2, 0.3f));
    EXPECT_EQ(f.component.getParameterDefaultValue(2), 0.3f);
    EXPECT_EQ(f.log, (Log{"requested 2 (old)", "default changed 2"}));

    f.log.clear();
    // Each refused call logs its request and nothing more, so the two identical entries are one
    // from the value setter and one from the default setter.
    f.component.vetoParameters = true;
    EXPECT_FALSE(f.component.setParameterValue(0, 0.9f));
    EXPECT_FALSE(f.component.setParameterDefaultValue(0, 0.9f));
    EXPECT_EQ(f.log, (Log{"requested 0 (old)", "requested 0 (old)"}));
    EXPECT_EQ(f.component.getParameterValue(0), 0.5f);
    EXPECT_EQ(f.component.getParameterDefaultValue(0), 0.5f);

    f.log.clear();
    f.component.vetoMetadata = true;
    const Result refused = f.component.setMetadataValue("Key", Variant("x"));
    EXPECT_FALSE(refused.isSuccess());
    EXPECT_TRUE(refused.getMessage().equals("Refused"));
    EXPECT_EQ(refused.getCode(), 7);
    EXPECT_EQ(f.log, (Log{"metadata requested Key"}));

    f.log.clear();
    // The metadata veto is still on here, yet the message is "Metadata locked" and the log is
    // empty, so the lock must be checked before the hook is asked.
    f.component.setMetadataFlags("Key", ParametricComponent::Flags::Locked);
    const Result locked = f.component.setMetadataValue("Key", Variant("x"));
    EXPECT_FALSE(locked.isSuccess());
    EXPECT_TRUE(locked.getMessage().equals("Metadata locked"));
    EXPECT_TRUE(f.log.empty());
    EXPECT_EQ(f.component.getMetadataValue("Key"), Variant("initial"));
}

// Uses the base class directly, without the spy's overrides, to fix what a component that does not
// override the metadata request hook returns: success, "OK" and code 0.
TEST(ProgrammableComponentTest, DefaultMetadataHookAcceptsWithOK)
{
    ProgrammableComponent component("Plain", 1);
    component.registerMetadata("Key", Variant(1));
    const Result result = component.setMetadataValue("Key", Variant(2));
    EXPECT_TRUE(result.isSuccess());
    EXPECT_TRUE(result.getMessage().equals("OK"));
    EXPECT_EQ(result.getCode(), 0);
    EXPECT_EQ(component.getMetadataValue("Key"), Variant(2));
}

TEST(ProgrammableComponentTest, RealValuesUseThePrototypesRange)
{
    ProgrammableComponent component("Ranges", 1);
    Range<float> range;
    range.start = 100.0f;
    range.end = 200.0f;
    component.registerParameter(0, "Cutoff", 0.5f, range);

    // 250 lies above the range end and is held to 200, which normalises to 1.0. 125 gives (125 -
    // 100) / (200 - 100) = 0.25.
    EXPECT_TRUE(component.setParameterValueInRange(0, 250.0f));
    EXPECT_EQ(component.getParameterValue(0), 1.0f);
    EXPECT_TRUE(component.setParameterValueInRange(0, 125.0f));
    EXPECT_FLOAT_EQ(component.getParameterValue(0), 0.25f);

    // Another path changes only the current program's range: the prototype's still answers.
    Range<float> other;
    other.start = 0.0f;
    other.end = 1.0f;
    component.getProgram().setParameterRange(0, other);
    EXPECT_FLOAT_EQ(component.getParameterValueInRange(0), 125.0f);

    // The component's own setter does reach the prototype. The normalised 0.25 is kept and merely
    // read through the new range, so the real value becomes 0.25 instead of 125.
    component.setParameterRange(0, other);
    EXPECT_FLOAT_EQ(component.getParameterValueInRange(0), 0.25f);
}

// A selective load goes through the ordinary setters, so locks, hooks and listeners all apply. P0
// is taken over, P1 is stopped by its lock before any hook, and entries without a counterpart in
// the component are left out.
TEST(ProgrammableComponentTest, SelectiveProgramSetsSharedNamesThroughTheSequence)
{
    Fixture f;
    f.component.setParameterFlags(1, ParametricComponent::Flags::Locked);
    Program source("Source", 3, "Spy", String());
    source.registerParameter(0, "P0", 0.5f, Range<float>{});
    source.registerParameter(1, "P1", 0.5f, Range<float>{});
    // Shares index 2 with the component's P2 but not its name. Parameter 2 staying at 0.5 shows
    // that matching goes by name, not by position.
    source.registerParameter(2, "Elsewhere", 0.5f, Range<float>{});
    source.setParameterValue(0, 0.1f);
    source.setParameterValue(1, 0.2f);
    source.setParameterValue(2, 0.3f);
    source.registerMetadata("Key", Variant("from source"));
    source.registerMetadata("Unknown", Variant(1));

    f.component.setProgram(source, true);
    EXPECT_EQ(f.component.getParameterValue(0), 0.1f);
    EXPECT_EQ(f.component.getParameterValue(1), 0.5f);
    EXPECT_EQ(f.component.getParameterValue(2), 0.5f);
    EXPECT_EQ(f.component.getMetadataValue("Key"), Variant("from source"));
    EXPECT_FALSE(f.component.getProgram().containsMetadata("Unknown"));
    EXPECT_EQ(f.log, (Log{"requested 0 (old)", "about to change 0 (old)", "changed 0 (new)", "first heard 0",
                          "second heard 0", "metadata requested Key", "metadata changed Key = from source",
                          "first heard Key", "second heard Key"}));
}

// A reset reloads the program as a whole: the changed hooks run for all three parameters and the
// metadata, with no request, no about-to-change step and no listener. Locks do not hold it back,
// as the locked parameter 1 moves from 0.5 to 0.3.
TEST(ProgrammableComponentTest, NonSelectiveProgramAndResetReloadWithoutListeners)
{
    Fixture f;
    f.component.setParameterFlags(1, ParametricComponent::Flags::Locked);
    // This default, set through the component, is the value that the reset later brings back for
    // parameter 1.
    EXPECT_TRUE(f.component.setParameterDefaultValue(1, 0.3f));
    f.component.setParameterValue(0, 0.9f);
    f.log.clear();

    f.component.resetToPrototypeProgram();
    EXPECT_EQ(f.component.getParameterValue(0), 0.5f);
    EXPECT_EQ(f.component.getParameterValue(1), 0.3f);
    // Parameter 2 was never touched and is still reported, so the changed hook here means
    // "loaded", not "different".
    EXPECT_EQ(f.log, (Log{"changed 0 (old)", "changed 1 (new)", "changed 2 (old)",
                          "metadata changed Key = initial"}));
}

// Current values become defaults in the current program and both defaults and values in the
// prototype, after which neither counts as modified. One single hook reports it; no per-parameter
// hook or listener runs.
TEST(ProgrammableComponentTest, TakingCurrentValuesAsDefaultsUpdatesBothPrograms)
{
    Fixture f;
    f.component.setParameterValue(0, 0.7f);
    f.component.setMetadataValue("Key", Variant("kept"));
    f.log.clear();

    f.component.setCurrentParametersAsDefaultValue();
    EXPECT_FALSE(f.component.getProgram().isModified());
    EXPECT_EQ(f.component.getProgram().getParameterDefaultValue(0), 0.7f);
    EXPECT_EQ(f.component.getParameterDefaultValue(0), 0.7f);
    EXPECT_EQ(f.component.getPrototype().getParameterValue(0), 0.7f);
    EXPECT_EQ(f.component.getPrototype().getMetadata("Key").defaultValue, Variant("kept"));
    EXPECT_EQ(f.component.getPrototype().getMetadataValue("Key"), Variant("kept"));
    EXPECT_FALSE(f.component.getPrototype().isModified());
    EXPECT_EQ(f.log, (Log{"defaults taken"}));
}

TEST(ProgrammableComponentTest, ListenersAttachOnceAndDetachCompletely)
{
    Fixture f;
    // The fixture has already attached this listener, so this is a repeat, and it must not lead to
    // a second notification.
    f.component.attachParameterChangeListener(&f.first);
    f.component.setParameterValue(0, 0.6f);
    EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "first heard 0"), 1);

    f.log.clear();
    f.component.detachParameterChangeListener(&f.first);
    // Detaching a listener that is no longer attached has no effect, and the other one keeps being
    // notified.
    f.component.detachParameterChangeListener(&f.first);
    f.component.setParameterValue(0, 0.7f);
    EXPECT_EQ(f.log.back(), "second heard 0");
    EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "first heard 0"), 0);
}

TEST(ProgrammableComponentTest, ParameterValuesCrossThreadsWithoutLocksThreadSafety)
{
    // MIDI-bound changes store from the audio thread while the message thread sets and reads others.
    ProgrammableComponent component("Shared", 4);
    // Relaxed ordering is enough because the flag only ends the loop and publishes no other data;
    // the join provides the synchronisation.
    std::atomic<bool> running{true};
    std::thread audio(
        [&]
        {
            // The second condition guarantees at least 1000 stores even if the main loop finishes
            // before this thread gets going. The values i % 128 / 127 stay within 0 to 1.
            for (int i = 0; running.load(std::memory_order_relaxed) || i < 1000; ++i)
                component.setParameterValue(0, static_cast<float>(i % 128) / 127.0f);
        });
    // Interleaving is not fixed, so no exact total can be expected; the checks rest on bounds that
    // hold for any order.
    float sum = 0.0f;
    for (int i = 0; i < 20000; ++i)
    {
        component.setParameterValue(1, static_cast<float>(i % 2));
        sum += component.getParameterValue(0) + component.getProgram().getParameterValue(1);
        (void)component.getProgram().isModified();
    }
    running.store(false, std::memory_order_relaxed);
    // Must come before the locals go out of scope: the thread captures them by reference, and
    // destroying a joinable std::thread terminates the process.
    audio.join();
    EXPECT_GE(sum, 0.0f);
    EXPECT_GE(component.getParameterValue(0), 0.0f);
    EXPECT_LE(component.getParameterValue(0), 1.0f);
}

// Whatever a caller, a preset or a program taken over whole hands in, the component applies and keeps a
// value held to 0 to 1, and a NaN as the parameter's default; the hooks and listeners see the held value.
TEST(ProgrammableComponentTest, AppliedValuesAreHeldToTheNormalisedRange)
{
    class Recorder : public ProgrammableComponent
    {
    public:
        Recorder() : ProgrammableComponent("Recorder", 1)
        {
            // A default of 0.25 differs from both limits and from the other expected results, so a
            // NaN replaced by the default cannot be confused with one that was clamped.
            registerParameter(0, String("P"), 0.25f, Range<float>{});
        }
        void onParameterValueChange(int, float value) override { applied = value; }
        // Starts outside 0 to 1, so a hook that is never called fails the comparison.
        float applied = -1.0f;
    };
    struct Case
    {
        // The held value is always an ordinary number, as a NaN compares unequal even to itself
        // and could not be checked with EXPECT_EQ.
        float given, held;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (const Case c : {Case{0.5f, 0.5f},
                         {2.0f, 1.0f},
                         {1e30f, 1.0f},
                         {inf, 1.0f},
                         {-1e30f, 0.0f},
                         {-inf, 0.0f},
                         {-0.0f, 0.0f},
                         {nan, 0.25f}})
    {
        // Each case and each path gets a new component, so no value from an earlier case can make
        // a check pass.
        Recorder viaSetter;
        EXPECT_TRUE(viaSetter.setParameterValue(0, c.given));
        EXPECT_EQ(viaSetter.applied, c.held) << c.given;
        EXPECT_EQ(viaSetter.getParameterValue(0), c.held) << c.given;

        Recorder viaProgram;
        // Works on a copy, so the raw value, such as 2.0 or NaN, sits in a program outside the
        // component. Holding it to the range must therefore happen while setProgram takes it over.
        Program stored = viaProgram.getProgram();
        stored.setParameterValue(0, c.given); // a program keeps what it is given
        viaProgram.setProgram(stored, false);
        EXPECT_EQ(viaProgram.applied, c.held) << c.given;
        EXPECT_EQ(viaProgram.getParameterValue(0), c.held) << c.given;
    }
}
