// The generated panels and the cabinet view print a caption for each control from the same centres the
// editors and the view place their controls at (tools/art/ArtCatalogue.cpp). At both window sizes every
// caption lies clear of every control and of every other caption, a caption stays next to its control, and
// its capital letters stay tall enough to read. The readouts that show a value beside a control read in the
// smallest window too, measured on the painted window.

#include "EditorTestSupport.h"
#include "KavaroWindowFixture.h"
#include "PaintedInk.h"
#include "art/ArtCatalogue.h"
#include "art/Painters.h"
#include "engine/model/ModelRecords.h"
#include "graphics/modules/effects/DigitalDelayComponent.h"
#include "graphics/views/cabinet/CabinetComponent.h"
#include "views/ViewsFixture.h"

#include <limits>
#include <vector>

using Kavaro::Model;

namespace
{
/** The panel art of an archive: its last panel image (the two Didurariv backgrounds share their captions). */
const KavaroArt::Entry* panelArt(const std::string& archive, const std::string& name = {})
{
    const KavaroArt::Entry* found = nullptr;
    for (const auto& entry : KavaroArt::catalogue())
        if (entry.archive == archive && entry.kind == KavaroArt::Kind::Panel &&
            (name.empty() || entry.name == name))
            found = &entry;
    return found;
}

/** The height in pixels of a capital letter printed in the font. */
float capHeight(const juce::Font& font)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, "H", 0.0f, 0.0f);
    return glyphs.getBoundingBox(0, -1, true).getHeight();
}

/** Where the visible controls of a panel or view are, labels apart (they show values or titles). */
std::vector<juce::Rectangle<float>> controlsOf(juce::Component& parent)
{
    std::vector<juce::Rectangle<float>> controls;
    for (juce::Component* child : parent.getChildren())
        if (child->isVisible() && dynamic_cast<juce::Label*>(child) == nullptr && child->getAlpha() > 0.0f)
            controls.push_back(child->getBoundsInParent().toFloat());
    return controls;
}

/** Every caption of the art, drawn for a window of the given height (its layout's unit is a pixel at 900),
    clear of the controls and of the other captions and beside a control: under or over one (within 40
    units), or, where `sideways`, also level with one (within 60 units). */
void expectCaptionsBesideControls(const KavaroArt::Entry& art, juce::Component& parent, int height,
                                  bool sideways)
{
    const float r = static_cast<float>(height) / 900.0f;
    const auto controls = controlsOf(parent);
    std::vector<juce::Rectangle<float>> placed;
    for (const auto& caption : art.captions)
    {
        SCOPED_TRACE(art.archive + " \"" + caption.text + "\" at height " + std::to_string(height));
        const auto box = KavaroArt::captionBox(caption, r);
        float nearest = std::numeric_limits<float>::max();
        for (const auto& control : controls)
        {
            EXPECT_FALSE(box.intersects(control)) << "over a control at " << control.toString();
            // Headers between controls ("HOT MOD", "CHANNEL 2") belong to none; rounding may let an edge
            // touch them at half size.
            if (control.getX() + 2.0f < box.getCentreX() && box.getCentreX() < control.getRight() - 2.0f)
                nearest = std::min(
                    nearest, std::max(box.getY() - control.getBottom(), control.getY() - box.getBottom()));
            if (sideways && control.getY() < box.getCentreY() && box.getCentreY() < control.getBottom())
            {
                const float gap = std::max(box.getX() - control.getRight(), control.getX() - box.getRight());
                nearest = std::min(nearest, gap * 40.0f / 60.0f);
            }
        }
        if (nearest < std::numeric_limits<float>::max() || sideways)
        {
            EXPECT_LE(nearest, 40.0f * r) << "far from its control";
        }
        for (const auto& other : placed)
            EXPECT_FALSE(box.intersects(other)) << "crowds another caption";
        placed.push_back(box);
    }
}

/** The capital letters of every caption of the art are at least 10 pixels tall in a window 900 pixels
    high, and at least 5 in one 450 high. */
void expectReadableCaptions(const KavaroArt::Entry& art)
{
    for (const int height : {900, 450})
    {
        const float r = static_cast<float>(height) / 900.0f;
        for (const auto& caption : art.captions)
            EXPECT_GE(capHeight(KavaroArt::captionFont(caption.size * r)), 10.0f * r)
                << art.archive << " \"" << caption.text << "\" at height " << height;
    }
}

/** The showing component of that type inside the window, or null. */
template <typename Type>
Type* showingIn(juce::Component& root)
{
    if (auto* found = dynamic_cast<Type*>(&root); found != nullptr && root.isShowing())
        return found;
    for (juce::Component* child : root.getChildren())
        if (auto* found = showingIn<Type>(*child))
            return found;
    return nullptr;
}

/** How a label's text reads on the painted window: the height in pixels of its tallest line of ink (its
    figures and capitals) and the highest WCAG contrast between a pixel of the label and the same pixel
   painted without the text. */
struct Reading
{
    int capHeight = 0;
    double contrast = 1.0;
};

Reading readingOf(juce::Component& window, juce::Label& label)
{
    const juce::String text = label.getText();
    const juce::Image drawn = PyravinTest::paintToImage(window);
    label.setText({}, juce::dontSendNotification);
    const juce::Image blank = PyravinTest::paintToImage(window);
    label.setText(text, juce::dontSendNotification);
    const auto area =
        window.getLocalArea(&label, label.getLocalBounds()).getIntersection(window.getLocalBounds());
    const auto with = drawn.getClippedImage(area), without = blank.getClippedImage(area);
    Reading reading;
    reading.capHeight = PyravinTest::inkBetween(without, with).tallestLine();
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            reading.contrast =
                std::max(reading.contrast,
                         PyravinTest::contrastRatio(with.getPixelAt(x, y), without.getPixelAt(x, y)));
    return reading;
}

class PanelReadoutsFaults : public PyravinTest::KavaroWindowFixture
{
};

/** Every model: each has a panel. */
std::vector<Model::Value> panels()
{
    std::vector<Model::Value> models;
    for (const Kavaro::ModelRecord& record : Kavaro::ModelRecords::all())
        models.push_back(record.model);
    return models;
}
} // namespace

TEST(PanelCaptions, SitNextToTheirControlsWithoutCrowding)
{
    for (const Model::Value model : panels())
    {
        const std::string archive = Model::getDescriptor(model)->name.toStdString();
        auto instance = EditorTest::makeInstance(model);
        KavaroModuleEditor& panel = EditorTest::panelOf(*instance);
        const KavaroArt::Entry* background = panelArt(archive);
        ASSERT_NE(background, nullptr) << archive;
        const auto reference = panel.getReferenceBounds();
        for (const int height : {900, 450})
        {
            // An amplifier fills the window; a pedal or effect panel keeps its own reference size at 900.
            panel.setSize(juce::roundToInt(reference.getWidth() * height / 900.0),
                          juce::roundToInt(reference.getHeight() * height / 900.0));
            expectCaptionsBesideControls(*background, panel, height, false);
        }
    }
}

TEST(PanelCaptionsFaults, EveryPanelsCaptionsReadAtTheSmallestWindow)
{
    for (const Model::Value model : panels())
    {
        const KavaroArt::Entry* background = panelArt(Model::getDescriptor(model)->name.toStdString());
        ASSERT_NE(background, nullptr);
        expectReadableCaptions(*background);
    }
}

// The cabinet view names each of its ten knobs, its level sliders, phase switches, link buttons and the
// blend, beside them on both halves.
TEST(PanelCaptionsFaults, CabinetViewNamesItsControls)
{
    ViewsTest::Application app;
    CabinetComponent view(app.application(), "CabinetView");
    const KavaroArt::Entry* art = panelArt("Commons", "CabinetView.png");
    ASSERT_NE(art, nullptr);
    for (const int height : {900, 450})
    {
        view.setSize(height * 16 / 9, height);
        expectCaptionsBesideControls(*art, view, height, true);
    }
    expectReadableCaptions(*art);
    std::map<std::string, int> named;
    for (const auto& caption : art->captions)
        ++named[caption.text];
    for (const char* text :
         {"DISTANCE", "ANGLE", "RESONANCE", "HIGH PASS", "LOW PASS", "LEVEL", "PHASE", "LINK"})
        EXPECT_EQ(named[text], 2) << text;
    EXPECT_EQ(named["BLEND"], 1);
}

// In a window of 800 x 450 the cabinet view's blend shares and level readouts and the delay's time readout
// (the factory preset holds a delay) reach a contrast of 4.5 : 1 against what is behind them, their figures
// 5 pixels tall or more.
TEST_F(PanelReadoutsFaults, ValueReadoutsReadInTheSmallestWindow)
{
    start(true, 1.0);
    window->setSize(800, 450);
    using View = KavaroAudioApplicationEditor::View;

    window->setActiveView(View::Cab);
    tick(3);
    auto* cabinets = showingIn<CabinetComponent>(*window);
    ASSERT_NE(cabinets, nullptr);
    std::vector<std::pair<std::string, juce::Label*>> readouts;
    for (const int cabinet : {0, 1})
    {
        const std::string which = "cabinet " + std::to_string(cabinet + 1);
        readouts.emplace_back(which + " blend share", &cabinets->cabinet(cabinet).blendLabel);
        for (juce::Component* child : cabinets->cabinet(cabinet).levelSlider.getChildren())
            if (auto* label = dynamic_cast<juce::Label*>(child))
                readouts.emplace_back(which + " level readout", label);
    }
    ASSERT_EQ(readouts.size(), 4u);
    auto expectReadable = [this](const std::string& what, juce::Label& label)
    {
        SCOPED_TRACE(what + " \"" + label.getText().toStdString() + "\"");
        ASSERT_TRUE(label.isShowing());
        ASSERT_FALSE(label.getText().isEmpty());
        const Reading reading = readingOf(*window, label);
        EXPECT_GE(reading.contrast, 4.5);
        EXPECT_GE(reading.capHeight, 5);
    };
    for (const auto& [what, label] : readouts)
        expectReadable(what, *label);

    window->setActiveView(View::Effects);
    tick(3);
    auto* delay = showingIn<DigitalDelayComponent>(*window);
    ASSERT_NE(delay, nullptr);
    expectReadable("delay time readout", delay->delayTimeLabel);
}
