// One record per model: the catalogue's descriptors, the factory's builders and module types, the slot
// voicing and the render tool's models all follow the model's record; and the amplifier slots' voicing as the
// records give it.

#include "engine/model/ModelRecords.h"
#include "engine/slots/ModelFactory.h"
#include "engine/slots/ModelVoicing.h"
#include "models/generation4/jcm800/MarshallJCM800HotModV2.h"
#include "models/generation4/vudave/VudaveDuzeder.h"
#include "render/ModelRegistry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

using Kavaro::Model;
using Kavaro::ModelFactory;
using Kavaro::ModelRecord;
using Kavaro::ModelVoicing;

namespace
{
/** The slot's two processors of the model, as the concrete class (null where they are not of it). */
template <typename Amp>
std::pair<std::unique_ptr<Amp>, std::unique_ptr<Amp>> slotPair(Model::Value model)
{
    // Builds one position's processor and hands it over as the concrete class, or gives null if
    // the cast fails.
    const auto make = [model](ModelVoicing::Position position)
    {
        auto processor = ModelVoicing::makeProcessor(model, Model::getDescriptor(model)->name, position);
        auto* amp = dynamic_cast<Amp*>(processor.get());
        // Ownership moves only after the cast has succeeded. On a failed cast the processor keeps
        // its object and deletes it on return, so nothing leaks and nothing is deleted twice.
        if (amp != nullptr)
            processor.release();
        return std::unique_ptr<Amp>(amp);
    };
    // A braced list is evaluated from left to right, so the First position is built before the
    // Second.
    return {make(ModelVoicing::Position::First), make(ModelVoicing::Position::Second)};
}
} // namespace

// Walks the records and compares each with what the catalogue, the factory and the render tool's
// registry answer for the same model, then asks for models outside the range.
TEST(ModelRecords, EveryModelOfTheCatalogueIsItsRecord)
{
    // The size check works together with the address check in the loop: two records of one model
    // could not both be what find returns, so as many records as models leaves no room for a
    // duplicate.
    ASSERT_EQ(Kavaro::ModelRecords::all().size(), static_cast<size_t>(Model::numModels));
    for (const ModelRecord& record : Kavaro::ModelRecords::all())
    {
        SCOPED_TRACE(record.name);
        // Comparing addresses shows that find returns the table's own entry and not an equal one.
        EXPECT_EQ(Kavaro::ModelRecords::find(record.model), &record);
        const Model::Descriptor* descriptor = Model::getDescriptor(record.model);
        // A failed ASSERT leaves the whole test, not just this record, which keeps the null
        // pointer from being read in the next lines.
        ASSERT_NE(descriptor, nullptr);
        EXPECT_EQ(descriptor->name.toStdString(), record.name);
        EXPECT_EQ(descriptor->kinds, record.kind);
        EXPECT_EQ(descriptor->oversampled, record.oversampled);

        const KavaroModule::Type::Value type = ModelFactory::getModuleType(record.model);
        // A kind that is neither stompbox nor amplifier has to come out as an effect.
        EXPECT_EQ(type, record.kind == Model::Kind::Stompbox    ? KavaroModule::Type::Stompbox
                        : record.kind == Model::Kind::Amplifier ? KavaroModule::Type::Amplifier
                                                                : KavaroModule::Type::Effect);
        const KavaroModule::Builder builder = ModelFactory::getBuilder(record.model);
        ASSERT_NE(builder, nullptr);
        // The builder returns a raw pointer; the unique_ptr deletes the instance at the end of
        // each round.
        const std::unique_ptr<KavaroModule::Instance> instance(builder(descriptor->name));
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->getModel(), record.model);

        // The render tool knows the model by its display name and by its earlier name.
        const auto& registry = Pyravin::Render::ModelRegistry::getBuiltIn();
        const auto* entry = registry.find(record.name);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->oversampled, record.oversampled);
        EXPECT_EQ(entry->stereoOutput, record.stereoOutput);
        // The second name is optional: a null one means that there is nothing more to look up.
        // Where it is set, it has to lead to the very same entry.
        if (record.commandLineName != nullptr)
        {
            EXPECT_EQ(registry.find(record.commandLineName), entry);
        }
    }
    // The valid values run from 0 to numModels - 1, so numModels and -1 are the nearest ones
    // outside. Lookups answer them with null, and callers have to check for it.
    EXPECT_EQ(Kavaro::ModelRecords::find(static_cast<Model::Value>(Model::numModels)), nullptr);
    EXPECT_EQ(Kavaro::ModelRecords::find(static_cast<Model::Value>(-1)), nullptr);
    EXPECT_EQ(ModelFactory::getBuilder(static_cast<Model::Value>(Model::numModels)), nullptr);
    EXPECT_EQ(ModelVoicing::makeProcessor(static_cast<Model::Value>(-1), "x", ModelVoicing::Position::First),
              nullptr);
}

// Both positions have to start from the same values, and those values must also be the defaults,
// so that a reset does not pull the pair apart.
TEST(ModelRecords, VudaveDuzederSlotPairSharesDefaultsAndLocksTheCircuitMode)
{
    using Amp = Pyravin::VudaveDuzeder;
    const auto [left, right] = slotPair<Amp>(Model::VudaveDuzeder);
    ASSERT_TRUE(left != nullptr && right != nullptr);
    struct Case
    {
        int index;
        float value;
    };
    // These values are exact in binary floating point, so comparing with EXPECT_EQ needs no
    // tolerance.
    const Case cases[] = {{Amp::channelParameter, 0.5f},      {Amp::ch2ModeParameter, 1.0f},
                          {Amp::midCutSwitchParameter, 0.0f}, {Amp::midCutPotBParameter, 0.0f},
                          {Amp::masterSelectParameter, 0.0f}, {Amp::master1Parameter, 0.25f},
                          {Amp::master2Parameter, 0.25f},     {Amp::ch1VolumeParameter, 0.5f}};
    for (Amp* amp : {left.get(), right.get()})
    {
        for (const Case& c : cases)
        {
            EXPECT_EQ(amp->getParameterValue(c.index), c.value) << c.index;
            EXPECT_EQ(amp->getParameterDefaultValue(c.index), c.value) << c.index;
        }
        // The channel parameter's default of 0.5 selects channel 1.
        EXPECT_EQ(amp->getChannel(), 1);
        // The refusal shows twice: the setter returns false, and the mode read afterwards is still
        // Head.
        EXPECT_FALSE(amp->setParameterValue(Amp::circuitModeParameter, 1.0f));
        EXPECT_EQ(amp->getCircuitMode(), Amp::CircuitMode::Head);
    }
}

// Unlike the test above, this one does not ask whether a mode change is accepted, only that both
// positions end in the same mode after the same request.
TEST(ModelRecords, MarshallJCM800HotModV2SlotPairCannotDivergeInCircuitMode)
{
    using Amp = Pyravin::MarshallJCM800HotModV2;
    const auto [left, right] = slotPair<Amp>(Model::MarshallJCM800HotModV2);
    ASSERT_TRUE(left != nullptr && right != nullptr);
    // Indexed by parameter number, 0 to 8. The value 0.6f has no exact binary form, so the
    // equality holds only while the slot stores the same float unchanged.
    const float slotDefaults[9] = {1.0f, 0.6f, 0.5f, 0.5f, 0.5f, 0.25f, 0.5f, 0.0f, 0.0f};
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(left->getParameterValue(i), slotDefaults[i]) << i;
        EXPECT_EQ(right->getParameterValue(i), slotDefaults[i]) << i;
    }
    for (const float value : {0.5f, 1.0f})
    {
        left->setParameterValue(Amp::circuitModeParameter, value);
        right->setParameterValue(Amp::circuitModeParameter, value);
        EXPECT_EQ(left->getCircuitMode(), right->getCircuitMode()) << value;
    }
}
