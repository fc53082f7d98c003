// A panel built from a table of controls: one control per row in the row's order (the first lowest), each of
// its kind and drawn from its strip, bound, learnable and titled when the row names a parameter; the value
// labels hidden above every control, attached in the table's label order; each row placed at its centre and
// scale at every size.

#include "EditorTestSupport.h"
#include "models/maxonapex/MaxonApex.h"
#include "pyravin_gui_basics/controls/FilmStripButtons.h"
#include "pyravin_gui_basics/controls/FilmStripKnob.h"
#include "pyravin_gui_basics/controls/FilmStripMultiStateButton.h"
#include "pyravin_gui_basics/controls/ImageSlider.h"
#include "pyravin_gui_basics/controls/MidiConfigurableControl.h"

#include <typeinfo>

namespace
{
using Kind = PanelControl::Kind;
using Pedal = Pyravin::MaxonApex;

constexpr ValueDisplay tenths{1, "", 10.0};

// Strips of the overdrive pedal's archive; rows of every kind, two of them unbound.
// clang-format off
constexpr PanelControl rows[] = {
    {"reset",      Kind::kick,       "ButtonFootswitch.png", 2,   PanelControl::unbound,     0.5f, 100, 400, {}, PanelControl::invertedFrames},
    {"lamp",       Kind::lamp,       "IndicatorPower.png",   2,   Pedal::statusParameter,    0.5f, 266, 94},
    {"footswitch", Kind::footswitch, "ButtonFootswitch.png", 2,   Pedal::statusParameter,    0.5f, 266, 370},
    {"drive",      Kind::knob,       "KnobDrive.png",        111, Pedal::overdriveParameter, 0.5f, 208, 122, valueLabelAt(207, 61, tenths)},
    {"tone",       Kind::knob,       "KnobTone.png",         111, Pedal::toneParameter,      1.0f, 266, 202, valueLabelAt(266, 145, tenths)},
    {"level",      Kind::fader,      "KnobLevel.png",        200, Pedal::balanceParameter,   0.5f, 327, 122, valueLabelAt(326, 61, {0, "%", 100.0})},
    {"mode",       Kind::selector,   "KnobLevel.png",        3,   Pedal::balanceParameter,   0.5f, 400, 300},
    {"spare",      Kind::toggle,     "IndicatorPower.png",   2,   PanelControl::unbound,     0.5f, 450, 300},
};
// clang-format on
constexpr const char* labelOrder[] = {"tone", "level", "drive"};

// The base class gets null in place of a module instance, so what the tests see comes from the
// rows and the label order alone.
struct Panel : KavaroModuleEditor
{
    Panel() : KavaroModuleEditor(nullptr, {Kavaro::Model::MaxonApex, rows, labelOrder})
    {
        // The rows' centres are written for a square of this size; the placement test scales them
        // by side / 533.
        setResizable(533, 533);
    }
};

// The type is held by reference because std::type_info cannot be copied. The objects typeid yields
// live until the program ends, so the reference stays valid.
struct KindCase
{
    const char* name;
    const std::type_info& type;
    bool enabled;
};
} // namespace

TEST(PanelTable, EachRowIsOneControlOfItsKindInRowOrder)
{
    Panel panel;
    // The entries follow the table's order, as the loop matches them to rows and children by
    // index. The lamp and the footswitch share a class and a parameter; the lamp is the disabled
    // one, so it shows the state without taking clicks.
    const KindCase cases[] = {{"reset", typeid(FilmStripKickButton), true},
                              {"lamp", typeid(FilmStripToggleButton), false},
                              {"footswitch", typeid(FilmStripToggleButton), true},
                              {"drive", typeid(FilmStripKnob), true},
                              {"tone", typeid(FilmStripKnob), true},
                              {"level", typeid(ImageSlider), true},
                              {"mode", typeid(FilmStripMultiStateButton), true},
                              {"spare", typeid(FilmStripToggleButton), true}};
    // This has to stop the test when it fails, because the child indices used below reach up to
    // 10.
    ASSERT_EQ(panel.getNumChildComponents(), 8 + 3) << "a control per row, a label per labelled row";
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(cases[i].name);
        juce::Component* child = panel.getChildComponent(i);
        // typeid of the dereferenced pointer gives the control's dynamic type, so a class derived
        // from the expected one would not match.
        EXPECT_EQ(typeid(*child), cases[i].type);
        EXPECT_EQ(child->isEnabled(), cases[i].enabled);
        EXPECT_TRUE(child->isVisible());
        // Unbound rows are checked here too: for them the panel has to report
        // PanelControl::unbound itself.
        EXPECT_EQ(panel.getBinding(*child), rows[i].parameter);
        auto* configurable = dynamic_cast<MidiConfigurableControl*>(child);
        ASSERT_NE(configurable, nullptr);
        const bool bound = rows[i].parameter != PanelControl::unbound;
        EXPECT_EQ(configurable->getMidiLearnListener(), bound ? &panel : nullptr) << "learnable when bound";
        if (bound)
        {
            EXPECT_EQ(configurable->getMidiLearnData().parameterId, rows[i].parameter);
        }
    }
    // Footswitch and toggle rows build the same class, and this flag tells them apart: child 2 is
    // the footswitch, child 7 the spare toggle.
    EXPECT_TRUE(dynamic_cast<FilmStripToggleButton&>(*panel.getChildComponent(2)).showsDownState);
    EXPECT_FALSE(dynamic_cast<FilmStripToggleButton&>(*panel.getChildComponent(7)).showsDownState);
    EXPECT_EQ(dynamic_cast<FilmStripKnob&>(*panel.getChildComponent(3)).numFrames, 111);
    for (int i = 8; i < 11; ++i)
    {
        auto* label = dynamic_cast<KnobListeningValueLabel*>(panel.getChildComponent(i));
        ASSERT_NE(label, nullptr);
        EXPECT_FALSE(label->isVisible()) << "shown only while its control moves";
    }
}

// The rows run drive, tone, level while the label order runs tone, level, drive. No label has the
// same place in both, so attaching order and stacking order cannot be mistaken for each other.
TEST(PanelTable, LabelsAreAttachedInTheTablesLabelOrder)
{
    Panel panel;
    const auto& labels = panel.getValueLabels();
    ASSERT_EQ(labels.size(), 3u);
    const int expected[] = {Pedal::toneParameter, Pedal::balanceParameter, Pedal::overdriveParameter};
    for (size_t i = 0; i < labels.size(); ++i)
    {
        EXPECT_EQ(labels[i].parameterIndex, expected[i]);
        EXPECT_EQ(panel.getBinding(*labels[i].knob), expected[i]);
    }
    // The labels lie in row order above the controls, whatever order they are attached in.
    EXPECT_EQ(panel.getChildComponent(8), labels[2].label);
    // Tone is attached first, at index 0, but is the second labelled row, so its label is child 9,
    // after the eight controls and the drive label.
    EXPECT_EQ(panel.getChildComponent(9), labels[0].label);
    EXPECT_EQ(panel.getChildComponent(10), labels[1].label);
    EXPECT_STREQ(labels[1].display.unit, "%");
}

TEST(PanelTable, RowsArePlacedAtTheirCentresAndScalesAtEverySize)
{
    Panel panel;
    // The reference size, its double, and just under its half, where the scaled centres fall
    // between whole pixels and have to be rounded.
    for (const int side : {533, 1066, 266})
    {
        SCOPED_TRACE(side);
        panel.setSize(side, side);
        const double r = side / 533.0;
        for (int i = 0; i < 8; ++i)
        {
            const juce::Component& child = *panel.getChildComponent(i);
            // The bounds in the parent include the child's transform, so this is the centre as
            // seen on the panel.
            const auto seen = child.getBoundsInParent().getCentre();
            EXPECT_NEAR(seen.x, rows[i].x * r, 1.5) << rows[i].name;
            EXPECT_NEAR(seen.y, rows[i].y * r, 1.5) << rows[i].name;
            // The transform holds the row's scale alone and stays the same at every panel size. It
            // scales about the parent's origin, so at 533 the half-scale reset button needs its
            // own bounds centred on (200, 800) to be seen at (100, 400).
            EXPECT_EQ(child.getTransform(), rows[i].scale == 1.0f
                                                ? juce::AffineTransform()
                                                : juce::AffineTransform::scale(rows[i].scale));
        }
        // Child 8 is the drive label, the first labelled row. Its centre follows the panel, 207
        // becoming 414 at 1066, while its width does not.
        const auto* drive = panel.getChildComponent(8);
        EXPECT_NEAR(drive->getBounds().getCentreX(), 207 * r, 1.0);
        EXPECT_NEAR(drive->getBounds().getCentreY(), 61 * r, 1.0);
        EXPECT_EQ(drive->getWidth(), 60) << "a label keeps its size";
    }
}
