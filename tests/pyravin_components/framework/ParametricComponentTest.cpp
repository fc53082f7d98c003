/*
 * Checks the component that holds parameters in numbered slots and metadata entries under keys,
 * each with a value, a default and flags. The constructor fixes the number of slots;
 * registerParameter then fills a slot with its name, default and range. The tests write by index,
 * by name or in real units and read the stored state back. A recording subclass shows which
 * operations go through the virtual setters.
 */
#include "pyravin_components/parameters/ParametricComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Pyravin;

namespace
{

/** Records every call of the virtual value setters. */
class RecordingComponent : public ParametricComponent
{
public:
    using ParametricComponent::ParametricComponent;
    using ParametricComponent::setMetadataValue;
    using ParametricComponent::setParameterValue;

    // One log for both setters, so the order between parameters and metadata can be checked too.
    std::vector<std::string> calls;

    // This override would hide the base's other overloads, such as the one that takes a name; the
    // using declarations above keep them callable.
    void setParameterValue(int index, float value) override
    {
        calls.push_back("parameter " + std::to_string(index));
        // The qualified call reaches the base version; an unqualified one would recurse into this
        // override.
        ParametricComponent::setParameterValue(index, value);
    }

    void setMetadataValue(const String& key, const Variant& value) override
    {
        calls.push_back("metadata " + key.toStdString());
        ParametricComponent::setMetadataValue(key, value);
    }
};

// Leaves the scale type and curve at their defaults; a test that needs another shape sets them
// afterwards.
Range<float> linearRange(float start, float end)
{
    Range<float> range;
    range.start = start;
    range.end = end;
    return range;
}

} // namespace

TEST(ParametricComponentTest, ConstructionMakesNamedPlaceholdersOverTheUnitRange)
{
    const ParametricComponent component(3, 0.5f);
    ASSERT_EQ(component.getNumParameters(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(component.getParameterName(i).toStdString(), "Parameter " + std::to_string(i));
        EXPECT_EQ(component.getParameterValue(i), 0.5f);
        EXPECT_EQ(component.getParameterDefaultValue(i), 0.5f);
        EXPECT_EQ(component.getParameterRange(i), linearRange(0.0f, 1.0f));
        const auto& descriptor = component.getParameterDescriptor(i);
        EXPECT_EQ(descriptor.type, 1);
        EXPECT_EQ(descriptor.decimals, 2);
        // The string type tells empty from null, and a placeholder's unit has to be the former.
        EXPECT_TRUE(descriptor.unit.isEmpty() && !descriptor.unit.isNull());
        EXPECT_EQ(descriptor.flags, 0u);
        // The descriptor points back at the parameter that holds it, so the pointer has to be
        // right for this component's own storage.
        EXPECT_EQ(descriptor.owner, &component.getParameter(i));
    }
}

TEST(ParametricComponentTest, ValuesAreStoredUnclampedAndRealValuesMapThroughTheRange)
{
    ParametricComponent component(2, 0.5f);
    component.setParameterValue(0, 1.7f);
    EXPECT_EQ(component.getParameterValue(0), 1.7f);

    component.registerParameter(1, "Frequency", 0.25f, linearRange(20.0f, 20000.0f));
    struct Case
    {
        float real;
        float normalised;
    };
    // The middle of 20..20000 is 20 + 19980 * 0.5 = 10010. Unlike setParameterValue, the form in
    // real units clamps: 25000 gives 1.0 and 10 gives 0.0.
    for (const Case c : {Case{25000.0f, 1.0f}, Case{10.0f, 0.0f}, Case{10010.0f, 0.5f}, Case{20000.0f, 1.0f}})
    {
        component.setParameterValueInRange(1, c.real);
        EXPECT_EQ(component.getParameterValue(1), c.normalised) << c.real;
    }
    // 20 + 19980 * 0.25 = 5015.
    EXPECT_FLOAT_EQ(component.getParameterDefaultValueInRange(1), 20.0f + 19980.0f * 0.25f);
}

TEST(ParametricComponentTest, FlagsAccumulateAndMetadataRegistrationOverwritesWhole)
{
    ParametricComponent component(1, 0.5f);
    component.setParameterFlags(0, ParametricComponent::Flags::Locked);
    component.setParameterFlags(0, ParametricComponent::Flags::NotSaved);
    // The second call adds its bit instead of replacing the first: 0x2 | 0x4 = 0x6.
    EXPECT_EQ(component.getParameterFlags(0), 0x6u);

    component.registerMetadata("Routing", Variant("Mono"));
    component.setMetadataValue("Routing", Variant("Stereo"));
    component.setMetadataFlags("Routing", 0x4);
    // Registering a key again merges nothing: value and default both become the new value, and the
    // flag 0x4 set above is lost.
    component.registerMetadata("Routing", Variant("Mono/Stereo"));
    const auto& entry = component.getMetadata("Routing");
    EXPECT_EQ(entry.value, Variant("Mono/Stereo"));
    EXPECT_EQ(entry.defaultValue, Variant("Mono/Stereo"));
    EXPECT_EQ(entry.flags, 0u);
    EXPECT_TRUE(entry.name.equals("Routing"));

    EXPECT_FALSE(component.containsMetadata("Missing"));
    // Reading an unknown key gives a null value.
    EXPECT_TRUE(component.getMetadataValue("Missing").isNull());
}

TEST(ParametricComponentTest, ResetToDefaultsNotifiesTheVirtualSettersOnlyWhenAsked)
{
    RecordingComponent component(2, 0.5f);
    component.registerMetadata("Key", Variant(1));
    component.setParameterValue(0, 0.9f);
    component.setMetadataValue("Key", Variant(2));
    // The setup went through the recording setters as well, so the log is emptied before the
    // reset.
    component.calls.clear();

    component.resetParametersToDefaultValue(false);
    // Without notification the values are reset behind the setters' backs, so a subclass that
    // overrides them does not hear of it.
    EXPECT_TRUE(component.calls.empty());
    EXPECT_EQ(component.getParameterValue(0), 0.5f);
    EXPECT_EQ(component.getMetadataValue("Key"), Variant(1));

    component.resetParametersToDefaultValue(true);
    // Parameters come first in index order, then metadata. The setters run even though the values
    // already stand at their defaults.
    EXPECT_EQ(component.calls, (std::vector<std::string>{"parameter 0", "parameter 1", "metadata Key"}));

    component.setParameterValue(1, 0.1f);
    component.setMetadataValue("Key", Variant(3));
    // Covers metadata as well as parameters.
    component.setCurrentParametersAsDefaultValue();
    EXPECT_EQ(component.getParameterDefaultValue(1), 0.1f);
    EXPECT_EQ(component.getMetadata("Key").defaultValue, Variant(3));
}

TEST(ParametricComponentTest, NameFormsReachOnlyTheFirstParameterOfThatName)
{
    ParametricComponent component(3, 0.5f);
    component.registerParameter(0, "Gain", 0.5f, linearRange(0.0f, 1.0f));
    component.registerParameter(1, "Gain", 0.5f, linearRange(0.0f, 1.0f));
    // The two parameters share a name, so each call by name must change slot 0 and leave slot 1 as
    // registered.
    component.setParameterValue("Gain", 0.2f);
    component.setParameterDefaultValue("Gain", 0.3f);
    component.setParameterFlags("Gain", 0x2);
    component.setParameterRange("Gain", linearRange(-1.0f, 1.0f));
    // An unknown name is ignored; slot 2 is checked below as a sample.
    component.setParameterValue("Nobody", 0.9f);

    EXPECT_EQ(component.getParameterValue("Gain"), 0.2f);
    EXPECT_EQ(component.getParameterValue(1), 0.5f);
    EXPECT_EQ(component.getParameterDefaultValue(1), 0.5f);
    EXPECT_EQ(component.getParameterFlags(1), 0u);
    EXPECT_EQ(component.getParameterRange(0).start, -1.0f);
    EXPECT_EQ(component.getParameterRange(1).start, 0.0f);
    EXPECT_EQ(component.getParameterValue(2), 0.5f);
}

TEST(ParametricComponentTest, RegistrationOutsideTheSlotsChangesNothing)
{
    ParametricComponent five(5, 0.5f);
    // 5 is the first index past the end and -1 lies before the start. Registration fills existing
    // slots and does not add new ones.
    for (const int index : {5, 6, -1})
        five.registerParameter(index, "Outside", 0.1f, linearRange(0.0f, 1.0f));
    ASSERT_EQ(five.getNumParameters(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(five.getParameterName(i).toStdString(), "Parameter " + std::to_string(i));

    // An empty component has no slot to fill: registering must not touch the empty set.
    ParametricComponent empty(0, 0.5f);
    empty.registerParameter(0, "First", 0.1f, linearRange(0.0f, 1.0f));
    EXPECT_EQ(empty.getNumParameters(), 0);

    five.registerParameter(2, "Middle", 0.1f, linearRange(0.0f, 1.0f));
    EXPECT_EQ(five.getParameterName(2).toStdString(), "Middle");
    EXPECT_EQ(five.getParameterName(3).toStdString(), "Parameter 3");
    // Registration replaces the descriptor, so its owner has to be set to this slot again.
    EXPECT_EQ(five.getParameter(2).descriptor.owner, &five.getParameter(2));
}

TEST(ParametricComponentTest, CopiesAreDeep)
{
    ParametricComponent original(2, 0.5f);
    // The descriptor starts from a range; unit, labels and flags are filled in before
    // registration.
    ParametricComponent::Descriptor descriptor =
        ParametricComponent::makeDescriptor(linearRange(0.0f, 10.0f));
    descriptor.unit = "dB";
    descriptor.labels.add("Low");
    descriptor.flags = 0x2;
    original.registerParameter(0, "Level", 0.4f, descriptor);
    original.registerMetadata("Key", Variant("a"));

    ParametricComponent copy(original);
    // Seven slots at first, so the assignment has to shrink the set to two and not just overwrite
    // its start.
    ParametricComponent assigned(7, 0.1f);
    assigned = original;
    for (ParametricComponent* target : {&copy, &assigned})
    {
        ASSERT_EQ(target->getNumParameters(), 2);
        EXPECT_TRUE(target->getParameterDescriptor(0).unit.equals("dB"));
        EXPECT_EQ(target->getParameterDescriptor(0).labels.size(), 1);
        // A memberwise copy would leave the owner pointing into the original, and dangling once
        // that is gone.
        EXPECT_EQ(target->getParameterDescriptor(0).owner, &target->getParameter(0));
        target->setParameterValue(0, 0.9f);
        target->setMetadataValue("Key", Variant("b"));
    }
    // Both copies were changed above; shared storage would show up here.
    EXPECT_EQ(original.getParameterValue(0), 0.4f);
    EXPECT_EQ(original.getMetadataValue("Key"), Variant("a"));

    ParametricComponent& alias = assigned;
    // The reference hides the self-assignment from compiler warnings. An assignment that cleared
    // its own set before copying would end up with no parameters.
    assigned = alias;
    EXPECT_EQ(assigned.getNumParameters(), 2);
}

TEST(ParametricComponentTest, SteppedRangeSelectsAStepEvenForValuesOffTheAxis)
{
    // Four steps over 0..3: a stored value outside 0..1 must still pick the first or last step, never an
    // index beyond the table.
    Range<float> steps = linearRange(0.0f, 4.0f);
    // The curve field holds the number of steps for this scale type.
    steps.scaleType = ScaleType::Stepped;
    steps.curve = 4.0f;
    struct Case
    {
        float normalised;
        float real;
    };
    // Each step is 1 wide and gives its middle: 0.6 * 4 = 2.4 picks step 2, so 2.5. Position 1.0
    // would pick step 4 and is held at step 3, so 3.5. NaN picks the first step.
    for (const Case c : {Case{-0.5f, 0.5f}, Case{0.0f, 0.5f}, Case{0.6f, 2.5f}, Case{1.0f, 3.5f},
                         Case{1.7f, 3.5f}, Case{NAN, 0.5f}})
        EXPECT_FLOAT_EQ(steps.toReal(c.normalised), c.real) << c.normalised;

    // No step count at all (the value-text mapper builds stepped ranges with curve 0): a straight line rather
    // than an infinite step width.
    steps.curve = 0.0f;
    EXPECT_FLOAT_EQ(steps.toReal(0.25f), 1.0f);
}
