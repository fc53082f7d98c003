/*
 * Checks the model catalogue: descriptors looked up by identifier, names turned into identifiers,
 * and search text matched against tags. Identifiers run from 0 to numModels - 1 without gaps, and
 * each descriptor's name leads back to its own identifier. The names and properties of identifiers
 * 0 to 8 are pinned one by one, because stored presets know the models by name.
 */
#include "engine/model/KavaroModel.h"

#include <gtest/gtest.h>

using Kavaro::Model;

TEST(KavaroModel, DescriptorsByIdentifier)
{
    struct Case
    {
        int id;
        const char* name;
        uint64_t kinds;
        bool oversampled;
    };
    const Case cases[] = {
        {0, "Divu Vu R7", 1, false},
        {1, "Vezidozu Vovizeviz", 1, false},
        {2, "Zuv Edode Vuviri", 1, true},
        {3, "Dodud-Oridud", 2, true},
        {4, "Didurariv Ovizud Avurazoro", 2, true},
        {5, "Vere Ruzirir", 2, true},
        {6, "Graphic Eq", 16, false},
        {7, "Digital Delay", 16, false},
        {8, "Digital Reverb", 16, false},
    };
    // The names stored presets know the models by stay what they were.
    for (const auto& c : cases)
    {
        const auto* descriptor = Model::getDescriptor(static_cast<Model::Value>(c.id));
        ASSERT_NE(descriptor, nullptr) << c.id;
        EXPECT_EQ(descriptor->name.toStdString(), c.name);
        EXPECT_EQ(descriptor->kinds, c.kinds) << c.name;
        EXPECT_EQ(descriptor->oversampled, c.oversampled) << c.name;
    }
    // Every model of the catalogue, those above and any later one.
    for (int id = 0; id < Model::numModels; ++id)
    {
        const auto* descriptor = Model::getDescriptor(static_cast<Model::Value>(id));
        ASSERT_NE(descriptor, nullptr) << id;
        EXPECT_TRUE(descriptor->enabled) << id;
        // Repeated lookups give the same object, so descriptors can be compared by address.
        EXPECT_EQ(descriptor, Model::getDescriptor(static_cast<Model::Value>(id)));
        EXPECT_EQ(Model::fromName(descriptor->name), id);
    }
    // One past the last identifier and one before the first both give null.
    EXPECT_EQ(Model::getDescriptor(static_cast<Model::Value>(Model::numModels)), nullptr);
    EXPECT_EQ(Model::getDescriptor(static_cast<Model::Value>(-1)), nullptr);
    EXPECT_EQ(Model::getDescriptor(Model::VudaveDuzeder)->description.toStdString(),
              "This model is based on a Vudave\xC2\xA9 Duzeder\xE2\x84\xA2 amplifier");
}

TEST(KavaroModel, NamesMatchExactly)
{
    for (const char* text : {"", "Nothing", "digital reverb", "Divu Vu R7 "})
    {
        Model::Value model;
        EXPECT_FALSE(Model::find(text, model)) << text;
        // A miss gives 0, which is also a real model's identifier, so it takes find to tell a miss
        // from a hit.
        EXPECT_EQ(Model::fromName(text), 0) << text;
    }
}

TEST(KavaroModel, TagSearch)
{
    struct Case
    {
        int id;
        const char* query;
        bool expected;
    };
    // An empty or blank query matches, and neither capitals nor blanks around the text prevent a
    // match.
    const Case cases[] = {
        {0, "ge-7", true}, {0, "  GE7 ", true}, {0, "boss ge", true},
        {0, "808", false}, {2, "808", true},    {3, "diezel", false},
        {3, "", true},     {3, "   ", true},    {5, "jcm800", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Model::getDescriptor(static_cast<Model::Value>(c.id))->hasTag(c.query), c.expected)
            << c.id << " '" << c.query << "'";
}
