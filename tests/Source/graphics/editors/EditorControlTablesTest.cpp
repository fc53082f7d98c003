// Per model, every row of its panel's table that a player works (a bound knob, fader, selector or switch;
// lamps only show, the unbound buttons act through the panel's own code): a drag at its reference centre or a
// click on it moves exactly its parameter, on both of the slot's processors alike, and a knob then shows the
// frame its value selects. The models are every value of the catalogue, so a model without its record or its
// panel's table fails here.

#include "EditorTestSupport.h"
#include "FakeAudioApplication.h"
#include "engine/model/ModelRecords.h"
#include "graphics/modules/ModuleEditors.h"
#include "pyravin_gui_basics/controls/FilmStripButtons.h"
#include "pyravin_gui_basics/controls/FilmStripKnob.h"
#include "pyravin_gui_basics/controls/ImageSlider.h"
#include "pyravin_gui_basics/editors/AudioApplicationEditor.h"

#include <cmath>

using Kavaro::Model;
using Kind = PanelControl::Kind;

namespace
{
bool isWorked(const PanelControl& row)
{
    return row.parameter != PanelControl::unbound && row.kind != Kind::lamp;
}

/** Whether an enabled control of the panel bound to the parameter is shown. */
bool isShown(KavaroModuleEditor& panel, int parameter)
{
    for (juce::Component* child : panel.getChildren())
        if (dynamic_cast<juce::Label*>(child) == nullptr && child->isEnabled() && child->isVisible() &&
            panel.getBinding(*child) == parameter)
            return true;
    return false;
}

/** Works the control of row `index` of the model's table on a panel of its own, reporting to the window, and
    checks what moved. */
void checkRow(Model::Value model, size_t index, Pyravin::juce_ext::AudioApplicationEditor& window)
{
    const PanelControl& row = ModuleEditors::tableOf(model).controls[index];
    SCOPED_TRACE(std::string(row.name) + " at " + std::to_string(row.x) + ", " + std::to_string(row.y));
    auto instance = EditorTest::makeInstance(model);
    KavaroModuleEditor& panel = EditorTest::panelOf(*instance);
    // With a window to report to, each tick runs the panel's own idle step (which knob the delay shows).
    panel.setMasterEditor(&window);
    const struct Detach
    {
        KavaroModuleEditor& panel;
        ~Detach() { panel.setMasterEditor(nullptr); }
    } detach{panel};
    panel.idle(true);
    auto& first = instance->getProcessor(0);
    auto& second = instance->getProcessor(1);
    const auto before = EditorTest::valuesOf(first);

    juce::Component* control = EditorTest::childAt(panel, row.x, row.y);
    ASSERT_NE(control, nullptr) << "no control at the row's centre";
    if (panel.getBinding(*control) != row.parameter && !isShown(panel, row.parameter))
        return; // shown in place of another row's control at the same centre (the delay's tempo knob)
    ASSERT_EQ(panel.getBinding(*control), row.parameter) << "the row's control lies at its centre";

    const float value = first.getParameterValue(row.parameter);
    switch (row.kind)
    {
    case Kind::knob:
        ASSERT_EQ(dynamic_cast<FilmStripKnob&>(*control).numFrames, row.frames);
        EditorTest::dragAt(panel, row.x, row.y, value > 0.7f ? 60.0f : -60.0f);
        break;
    case Kind::fader:
        ASSERT_NE(dynamic_cast<ImageSlider*>(control), nullptr);
        EditorTest::dragAt(panel, row.x, row.y, value > 0.7f ? 40.0f : -40.0f);
        break;
    case Kind::selector:
    {
        auto& selector = dynamic_cast<FilmStripKnob&>(*control);
        ASSERT_EQ(selector.numFrames, row.frames);
        selector.mouseUp(PyravinTest::mouseEventOn(selector, {2.0f, 2.0f}, juce::ModifierKeys()));
        break;
    }
    case Kind::toggle:
    case Kind::footswitch:
    case Kind::kick:
        ASSERT_EQ(row.frames, 2);
        EditorTest::click(dynamic_cast<juce::Button&>(*control));
        break;
    case Kind::lamp:
        FAIL() << "a lamp is not worked";
    }

    const auto after = EditorTest::valuesOf(first);
    for (int i = 0; i < static_cast<int>(after.size()); ++i)
    {
        if (i == row.parameter)
            EXPECT_NE(after[static_cast<size_t>(i)], before[static_cast<size_t>(i)]) << "parameter " << i;
        else
            EXPECT_EQ(after[static_cast<size_t>(i)], before[static_cast<size_t>(i)]) << "parameter " << i;
        EXPECT_EQ(second.getParameterValue(i), after[static_cast<size_t>(i)]) << "both processors alike";
    }
    if (row.kind == Kind::knob)
    {
        panel.idle(true);
        const int expected =
            std::min(static_cast<int>(std::floor(row.frames * after[static_cast<size_t>(row.parameter)])),
                     row.frames - 1);
        EXPECT_EQ(dynamic_cast<FilmStripKnob&>(*control).getFrameIndex(), expected);
    }
}

/** Checks every worked row of every model of the slot kind (each model's record and table must exist). */
void checkModelsOfKind(uint64_t kind)
{
    PyravinTest::FakeAudioApplication host(4);
    Pyravin::juce_ext::AudioApplicationEditor window(host, "Main");
    int models = 0;
    for (int id = 0; id < Model::numModels; ++id)
    {
        const auto model = static_cast<Model::Value>(id);
        const Kavaro::ModelRecord* record = Kavaro::ModelRecords::find(model);
        ASSERT_NE(record, nullptr) << "model " << id << " has no record";
        if (record->kind != kind)
            continue;
        SCOPED_TRACE(record->name);
        ++models;
        const PanelTable table = ModuleEditors::tableOf(model);
        ASSERT_EQ(table.model, model);
        int worked = 0;
        for (size_t i = 0; i < table.controls.size(); ++i)
            if (isWorked(table.controls[i]))
            {
                checkRow(model, i, window);
                ++worked;
            }
        EXPECT_GT(worked, 0) << "no control of the panel's table is worked";
    }
    EXPECT_GT(models, 0);
}
} // namespace

TEST(EditorControlTables, Stompboxes)
{
    checkModelsOfKind(Model::Kind::Stompbox);
}

TEST(EditorControlTables, Amplifiers)
{
    checkModelsOfKind(Model::Kind::Amplifier);
}

TEST(EditorControlTables, Effects)
{
    checkModelsOfKind(Model::Kind::Effect);
}

// Every model of the catalogue fits one of the kinds above.
TEST(EditorControlTables, EveryModelIsAStompboxAnAmplifierOrAnEffect)
{
    for (const Kavaro::ModelRecord& record : Kavaro::ModelRecords::all())
        EXPECT_TRUE(record.kind == Model::Kind::Stompbox || record.kind == Model::Kind::Amplifier ||
                    record.kind == Model::Kind::Effect)
            << record.name;
}
