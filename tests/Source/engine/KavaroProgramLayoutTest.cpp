/*
 * Pins the host-visible contract of the program layout: which index carries which parameter name
 * and default, which metadata keys exist, and how the factory preset changes the bare layout. The
 * tests read either the bare layout or the prototype built with the preset's values, and compare
 * both with literal tables. The last test checks the arithmetic between host indices and the slots
 * of the chain in both directions. The tests share no state, so they can run in any order.
 */
#include "engine/application/KavaroProgramLayout.h"
#include "pyravin_core/variant/NamedVariantSet.h"

#include <gtest/gtest.h>

using Layout = KavaroProgramLayout;

TEST(KavaroProgramLayout, HostParameterNamesAndDefaults)
{
    struct Case
    {
        int index;
        const char* name;
        float registeredDefault;
    };
    // The rows sit mostly at block edges, where a shifted index would show first: four SBX blocks
    // of 12 fill 5 to 52, AMP takes 48 up to 100, and four EFX blocks of 18 end at 172. Cabinet 2
    // repeats cabinet 1 nine indices later, so Mic Angle is at 176 and 185.
    const Case cases[] = {
        {0, "Noise Gate Threshold", 0.0f},
        {1, "Stomps Status", 1.0f},
        {4, "Effects Status", 1.0f},
        {5, "SBX1 P1", 0.0f},
        {17, "SBX2 P1", 0.0f},
        {52, "SBX4 P12", 0.0f},
        {53, "AMP P1", 0.0f},
        {100, "AMP P48", 0.0f},
        {101, "EFX1 P1", 0.0f},
        {118, "EFX1 P18", 0.0f},
        {119, "EFX2 P1", 0.0f},
        {172, "EFX4 P18", 0.0f},
        {173, "Cab1 Mic X Position", 0.5f},
        {175, "Cab1 Mic Z Position", 0.0f},
        {176, "Cab1 Mic Angle", 0.0f},
        {177, "Cab1 Resonance", 0.0f},
        {178, "Cab1 HPF", 0.0f},
        {179, "Cab1 LPF", 1.0f},
        {181, "Cab1 Level", 0.5f},
        {185, "Cab2 Mic Angle", 0.0f},
        {188, "Cab2 LPF", 1.0f},
        {190, "Cab2 Level", 0.5f},
        {191, "Cabs Balance", 0.0f},
        {192, "Output Level", 0.5f},
    };
    const Pyravin::Program layout = Layout::buildLayout();
    // Fatal on a mismatch, because the loops below index up to 192.
    ASSERT_EQ(layout.getNumParameters(), 193);
    for (const auto& c : cases)
    {
        EXPECT_EQ(layout.getParameterName(c.index).toStdString(), c.name) << c.index;
        // Exact comparison works here because 0, 0.5 and 1 have exact binary forms.
        EXPECT_EQ(layout.getParameterDefaultValue(c.index), c.registeredDefault) << c.name;
        EXPECT_EQ(layout.getParameterRange(c.index), Pyravin::Range<float>{}) << c.name;
    }
    // Names must be unique because parameters are also looked up by name, as the prototype test
    // does with indexOfParameter.
    for (int i = 0; i < 193; ++i)
        for (int j = i + 1; j < 193; ++j)
            ASSERT_FALSE(layout.getParameterName(i).equals(layout.getParameterName(j))) << i << " " << j;
}

TEST(KavaroProgramLayout, MetadataKeysAndDefaults)
{
    const Pyravin::Program layout = Layout::buildLayout();
    EXPECT_EQ(layout.getMetadata().getSize(), 23);
    EXPECT_TRUE(layout.getMetadataValue("Stompbox 1").isNull());
    EXPECT_TRUE(layout.getMetadataValue("Effect 4").isNull());
    // Cabinet 2 uses the same type words as cabinet 1, so the "Cab1" prefix in its value is
    // expected.
    EXPECT_EQ(layout.getMetadataValue("Cab2Type").stringValue().toStdString(), "Cab1TypeInternal");
    EXPECT_EQ(layout.getMetadataValue("Routing").stringValue().toStdString(), "Mono");
    EXPECT_FALSE(layout.getMetadataValue("CabsLinkLPF").boolValue());
    EXPECT_EQ(layout.getMetadataValue("Preset BPM").doubleValue(), 120.0);
    EXPECT_EQ(Layout::Metadata::Value::DidurarivOvizudAvurazoroStyleGreen.toStdString(), "Greem");
}

TEST(KavaroProgramLayout, FactoryPresetBecomesThePrototype)
{
    const Pyravin::Program prototype = Layout::buildPrototype();
    EXPECT_EQ(prototype.getName().toStdString(), "01 Dezeroziv Zidevuvudi");
    EXPECT_EQ(prototype.getBankName().toStdString(), "Default");
    EXPECT_EQ(prototype.getBankVersion(), 1000);
    EXPECT_FALSE(prototype.isModified());
    struct Case
    {
        const char* name;
        float value;
    };
    const Case cases[] = {{"Noise Gate Threshold", 0.327688f},
                          {"Cab1 HPF", 0.000719f},
                          {"Cabs Balance", 0.0f},
                          {"Cab1 LPF", 1.0f},
                          {"Output Level", 0.5f},
                          {"SBX3 P2", 0.178625f},
                          {"AMP P13", 0.5f},
                          {"AMP P20", 0.251806f},
                          {"AMP P24", 0.476128f},
                          {"EFX2 P6", 1.0f},
                          {"EFX3 P7", 0.05f},
                          {"EFX3 P14", 1.0f}};
    for (const auto& c : cases)
    {
        const int index = prototype.indexOfParameter(c.name);
        ASSERT_GE(index, 0) << c.name;
        EXPECT_FLOAT_EQ(prototype.getParameterValue(index), c.value) << c.name;
        // The preset replaces the defaults along with the values: the gate threshold defaults to 0
        // in the bare layout but to 0.327688 here.
        EXPECT_FLOAT_EQ(prototype.getParameterDefaultValue(index), c.value) << c.name;
    }
    EXPECT_TRUE(prototype.getMetadataValue("CabsLinkDistance").boolValue());
    EXPECT_EQ(prototype.getMetadataValue("Cab1Model").stringValue().toStdString(),
              "4x12 Cali Rect V30 TL - Dyn 57");
    const Pyravin::Variant& amplifier = prototype.getMetadataValue("Amplifier");
    ASSERT_TRUE(amplifier.isObject());
    EXPECT_EQ(amplifier.objectValue().get("Model").stringValue().toStdString(), "Didurariv Ovizud Avurazoro");
    const auto& parameters = amplifier.objectValue().get("Parameters").arrayValue();
    // The amplifier describes 24 parameters although its host block has room for 48. The size
    // check is fatal so that entry 12 exists when it is read.
    ASSERT_EQ(parameters.size(), 24);
    EXPECT_EQ(parameters[12].objectValue().getNameAt(0).toStdString(), "Lead Mode");
    EXPECT_TRUE(prototype.getMetadataValue("Stompbox 4").isNull());
}

TEST(KavaroProgramLayout, SlotBlocks)
{
    struct Case
    {
        int index;
        int slot;
        int parameter;
    };
    // Slot -1 marks an index outside every slot block, such as 4 and 173. Otherwise the parameter
    // is the offset within the block: 118 lies 17 past 101, the start of slot 6.
    const Case cases[] = {{4, -1, 0},   {5, 0, 0},   {16, 0, 11},  {17, 1, 0},  {52, 3, 11},  {53, 4, 0},
                          {100, 4, 47}, {101, 6, 0}, {118, 6, 17}, {119, 7, 0}, {172, 9, 17}, {173, -1, 0}};
    for (const auto& c : cases)
    {
        int parameter = 0;
        EXPECT_EQ(Layout::findSlotOfHostParameter(c.index, parameter), c.slot) << c.index;
        // For slot -1 the parameter output is left unchecked, so the 0 in those rows is only a
        // filler.
        if (c.slot >= 0)
        {
            EXPECT_EQ(parameter, c.parameter) << c.index;
            // The reverse mapping must lead back to the same index, for example 155 + 17 = 172 for
            // slot 9.
            EXPECT_EQ(Layout::getSlotBlockStart(c.slot) + parameter, c.index);
        }
    }
    // Slot 5 owns no host parameters, which is why slot 4 ends at 100 and slot 6 starts right at
    // 101.
    EXPECT_EQ(Layout::getSlotBlockSize(5), 0);
}
