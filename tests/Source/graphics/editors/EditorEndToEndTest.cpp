// The panels inside the running application: the real application object behind JUCE's processor bridge, its
// slot controller and the user interface's editor maker. A knob drag reaches both processors and the slot's
// host parameter, marks the preset modified and is one step of undo; the reset reaches the host parameters;
// MIDI learn arms on the mapped host parameter; a saved preset carries the panel's values.

#include "EditorTestSupport.h"
#include "engine/application/KavaroAudioApplication.h"
#include "graphics/modules/amplifiers/DidurarivOvizudAvurazoroComponent.h"
#include "graphics/modules/amplifiers/MarshallJCM800HotModV2Component.h"
#include "juce_ext/AudioApplication.h"
#include "pyravin_gui_basics/editors/AudioApplicationEditor.h"
#include "pyravin_gui_basics/editors/EditorApplicationAccess.h"

using Kavaro::Model;
using Layout = KavaroProgramLayout;

namespace
{
/** The application as the program builds it for JUCE (createPluginFilter without the service layer). */
class ApplicationFilter final : public Pyravin::juce_ext::AudioApplication,
                                public Pyravin::juce_ext::EditorApplicationAccess
{
public:
    ApplicationFilter() : Pyravin::juce_ext::AudioApplication(std::make_unique<KavaroAudioApplication>(false))
    {
    }

    const Pyravin::Program& getEditorCurrentProgram() const override
    {
        return getApplication().getCurrentProgram();
    }
    Pyravin::Result setEditorMetadataValue(const Pyravin::String& key, const Pyravin::Variant& value) override
    {
        return getApplication().setMetadataValue(key, value);
    }
    KavaroAudioApplication& kavaro() { return static_cast<KavaroAudioApplication&>(getApplication()); }
};

class EndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        filter = std::make_unique<ApplicationFilter>();
        filter->prepareToPlay(48000.0, 64);
        master = std::make_unique<Pyravin::juce_ext::AudioApplicationEditor>(*filter, "Main");
        app().getController().setModuleMasterEditor(master.get());
    }
    void TearDown() override
    {
        app().getController().setModuleMasterEditor(nullptr);
        master.reset();
        filter.reset();
    }
    KavaroAudioApplication& app() { return filter->kavaro(); }

    std::unique_ptr<ApplicationFilter> filter;
    std::unique_ptr<Pyravin::juce_ext::AudioApplicationEditor> master;
};
} // namespace

TEST_F(EndToEnd, AKnobOfEachPanelIsOneUndoStepOnBothProcessorsAndTheHostParameter)
{
    struct Case
    {
        Model::Value model;
        int slot;
        int x, y;
        int parameter;
    };
    const Case cases[] = {{Model::BossGE7, 0, 161, 174, 1},
                          {Model::AirisEffectsLiverkick, 1, 196, 140, 1},
                          {Model::MaxonApex, 2, 266, 202, 2},
                          {Model::VudaveDuzeder, 4, 345, 608, 6},
                          {Model::DidurarivOvizudAvurazoro, 4, 1060, 545, 7},
                          {Model::MarshallJCM800HotModV2, 4, 989, 613, 1},
                          {Model::MarrowindGEQ10, 6, 64, 227, 1},
                          {Model::DigitalDelay, 7, 160, 134, 6},
                          {Model::DigitalReverb, 8, 160, 134, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Model::getDescriptor(c.model)->name.toStdString());
        KavaroModule::Instance* instance = app().getController().insertModule(c.model, c.slot);
        ASSERT_NE(instance, nullptr);
        KavaroModuleEditor& panel = EditorTest::panelOf(*instance);
        EXPECT_EQ(panel.getMasterEditor(), master.get());
        const int host = Layout::getSlotBlockStart(c.slot) + c.parameter;
        const float before = instance->getProcessor(0).getParameterValue(c.parameter);
        EXPECT_FLOAT_EQ(app().getHostParameterValue(host), before);

        EditorTest::dragAt(panel, c.x, c.y, before > 0.7f ? 50.0f : -50.0f);
        const float after = instance->getProcessor(0).getParameterValue(c.parameter);
        ASSERT_NE(after, before);
        EXPECT_EQ(instance->getProcessor(1).getParameterValue(c.parameter), after);
        EXPECT_FLOAT_EQ(app().getHostParameterValue(host), after);
        EXPECT_TRUE(app().getCurrentProgram().isModified());

        ASSERT_TRUE(app().getUndoRedoHandler().undo());
        EXPECT_FLOAT_EQ(instance->getProcessor(0).getParameterValue(c.parameter), before);
        EXPECT_FLOAT_EQ(instance->getProcessor(1).getParameterValue(c.parameter), before);
        EXPECT_FLOAT_EQ(app().getHostParameterValue(host), before);
        ASSERT_TRUE(app().getUndoRedoHandler().redo());
        EXPECT_FLOAT_EQ(instance->getProcessor(0).getParameterValue(c.parameter), after);
        EXPECT_FLOAT_EQ(instance->getProcessor(1).getParameterValue(c.parameter), after);
        EXPECT_FLOAT_EQ(app().getHostParameterValue(host), after);
    }
}

TEST_F(EndToEnd, ResetReachesTheHostParametersAndLearnArmsTheMappedOne)
{
    KavaroModule::Instance* instance = app().getController().insertModule(Model::MarshallJCM800HotModV2, 4);
    auto& panel = dynamic_cast<MarshallJCM800HotModV2Component&>(EditorTest::panelOf(*instance));
    EditorTest::click(panel.hotModDeepSwitch);
    EXPECT_EQ(app().getHostParameterValue(53 + 8), 1.0f);
    panel.resetButton.onClick();
    EXPECT_EQ(instance->getProcessor(1).getParameterValue(8), 0.0f);
    EXPECT_EQ(app().getHostParameterValue(53 + 8), 0.0f);
    EXPECT_TRUE(app().getCurrentProgram().isModified());

    // Learn "Volume" (5): the host parameter 58 follows controller 20 from then on.
    Pyravin::MidiLearnRequest request;
    request.scope = 0;
    request.data = panel.volumeKnob.getMidiLearnData();
    panel.onMidiLearn(request);
    app().commitMidiLearn(Pyravin::MidiEvent::controller(1, 20, 0), true);
    app().dispatchPostedCalls();
    app().onMidiMessage(Pyravin::MidiEvent::controller(1, 20, 127));
    app().dispatchPostedCalls();
    EXPECT_FLOAT_EQ(app().getHostParameterValue(58), 1.0f);
    EXPECT_FLOAT_EQ(instance->getProcessor(1).getParameterValue(5), 1.0f);
}

TEST_F(EndToEnd, ThePresetCarriesThePanelsValuesAndTheStyle)
{
    KavaroModule::Instance* instance = app().getController().insertModule(Model::DidurarivOvizudAvurazoro, 4);
    auto& panel = dynamic_cast<DidurarivOvizudAvurazoroComponent&>(EditorTest::panelOf(*instance));
    EditorTest::click(panel.leadModeSwitch);
    const float leadMode = instance->getProcessor(0).getParameterValue(12);
    app().getController().synchronizeState();
    const Pyravin::Variant& slot =
        app().getCurrentProgram().getMetadataValue(Layout::Metadata::Slot::forSlot(4));
    ASSERT_TRUE(slot.isObject());
    const Pyravin::Program stored = Pyravin::Program::buildFromJSON(slot);
    EXPECT_EQ(stored.getParameterValue(12), leadMode);

    const auto style = [&]
    {
        return app()
            .getCurrentProgram()
            .getMetadataValue("DidurarivOvizudAvurazoroStyle")
            .stringValue()
            .toStdString();
    };
    EXPECT_EQ(style(), "Purple");
    EXPECT_FALSE(panel.isGreenStyle());
    EditorTest::click(panel.styleButton);
    EXPECT_EQ(style(), "Greem");
    EXPECT_TRUE(panel.isGreenStyle());
    EditorTest::click(panel.styleButton);
    EXPECT_EQ(style(), "Purple");
    ASSERT_TRUE(app().getUndoRedoHandler().undo());
    EXPECT_EQ(style(), "Greem") << "each flip is one undo step";
    app().getCurrentProgram().setMetadataValue("DidurarivOvizudAvurazoroStyle", Pyravin::Variant(3));
    EXPECT_FALSE(panel.isGreenStyle()) << "not a text: purple";
    EditorTest::click(panel.styleButton);
    EXPECT_EQ(style(), "Greem");
}
