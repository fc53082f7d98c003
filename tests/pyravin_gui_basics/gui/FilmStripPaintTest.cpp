// The film-strip controls paint frames prepared before: a resize rescales the frame shown (a button's two
// frames), a knob's frame new at a size is rescaled on its first paint; every repaint allocates nothing, and
// after a resize the frame is drawn at the new size.

#include "CodedFilmStrip.h"
#include "GuiTestEnvironment.h"
#include "pyravin_gui_basics/controls/FilmStripButtons.h"
#include "pyravin_gui_basics/controls/FilmStripKnob.h"
#include "pyravin_gui_basics/controls/FilmStripMultiStateButton.h"
#include "render/AudioThreadProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

using Probe = Pyravin::Render::AudioThreadProbe;

namespace
{
/** A graphics context that draws nothing and notes the area of the last image drawn, so that what a paint
    allocates is what the control itself allocates. */
class DrawnImageContext : public juce::LowLevelGraphicsContext
{
public:
    bool isVectorDevice() const override { return false; }
    void setOrigin(juce::Point<int>) override {}
    void addTransform(const juce::AffineTransform&) override {}
    float getPhysicalPixelScaleFactor() override { return 1.0f; }
    bool clipToRectangle(const juce::Rectangle<int>&) override { return true; }
    bool clipToRectangleList(const juce::RectangleList<int>&) override { return true; }
    void excludeClipRectangle(const juce::Rectangle<int>&) override {}
    void clipToPath(const juce::Path&, const juce::AffineTransform&) override {}
    void clipToImageAlpha(const juce::Image&, const juce::AffineTransform&) override {}
    bool clipRegionIntersects(const juce::Rectangle<int>&) override { return true; }
    juce::Rectangle<int> getClipBounds() const override { return {0, 0, 1 << 16, 1 << 16}; }
    bool isClipEmpty() const override { return false; }
    void saveState() override {}
    void restoreState() override {}
    void beginTransparencyLayer(float) override {}
    void endTransparencyLayer() override {}
    void setFill(const juce::FillType&) override {}
    void setOpacity(float) override {}
    void setInterpolationQuality(juce::Graphics::ResamplingQuality) override {}
    void fillRect(const juce::Rectangle<int>&, bool) override {}
    void fillRect(const juce::Rectangle<float>&) override {}
    void fillRectList(const juce::RectangleList<float>&) override {}
    void fillPath(const juce::Path&, const juce::AffineTransform&) override {}
    void drawImage(const juce::Image& image, const juce::AffineTransform& transform) override
    {
        drawnArea = image.getBounds().toFloat().transformedBy(transform);
        ++imagesDrawn;
    }
    void drawLine(const juce::Line<float>&) override {}
    void setFont(const juce::Font&) override {}
    const juce::Font& getFont() override { return font; }
    void drawGlyph(int, const juce::AffineTransform&) override {}

    juce::Rectangle<float> drawnArea;
    int imagesDrawn = 0;

private:
    juce::Font font;
};

/** A look-and-feel that draws no button body or text, so that an icon button paints only its film strip. */
struct NoButtonBody : juce::LookAndFeel_V4
{
    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override {}
    void drawButtonText(juce::Graphics&, juce::TextButton&, bool, bool) override {}
};

struct Control
{
    const char* name;
    std::unique_ptr<juce::Component> component;
    /** Moves the control to another frame. */
    std::function<void(int step)> turn;
    /** A frame it turns to may be new at the size: rescaled on its first paint (knobs). */
    bool rescalesNewFrames = false;
    /** Where the frame lands in the control's bounds: all of them, unless told otherwise. */
    std::function<juce::Rectangle<float>(juce::Rectangle<float>)> frameArea = [](auto bounds)
    { return bounds; };
};

std::vector<Control> filmStripControls()
{
    std::vector<Control> controls;
    auto knob = std::make_unique<FilmStripKnob>(PyravinTest::codedFilmStrip(111, 20, 20), 111, false, "knob");
    auto* k = knob.get();
    controls.push_back({"knob", std::move(knob),
                        [k](int step) { k->setValue((step % 4) / 3.0, juce::dontSendNotification); }, true});
    auto multi = std::make_unique<FilmStripMultiStateButton>(PyravinTest::codedFilmStrip(3, 20, 20), 3, false,
                                                             "switch");
    auto* m = multi.get();
    controls.push_back({"multi-state switch", std::move(multi),
                        [m](int step) { m->setValue((step % 3 + 0.5) / 3.0, juce::dontSendNotification); },
                        true});
    for (const bool kick : {false, true})
    {
        std::unique_ptr<juce::Button> button;
        if (kick)
            button =
                std::make_unique<FilmStripKickButton>(PyravinTest::codedFilmStrip(2, 40, 20), false, "kick");
        else
            button = std::make_unique<FilmStripToggleButton>(PyravinTest::codedFilmStrip(2, 40, 20), false,
                                                             "toggle");
        auto* b = button.get();
        controls.push_back({kick ? "kick button" : "toggle", std::move(button),
                            [b](int step)
                            {
                                b->setState(step % 2 == 0 ? juce::Button::buttonNormal
                                                          : juce::Button::buttonDown);
                                b->setToggleState(step % 2 == 1, juce::dontSendNotification);
                            }});
    }
    auto icon =
        std::make_unique<FilmStripIconButton>(PyravinTest::codedFilmStrip(2, 40, 20), 1.0f, false, "icon");
    auto* i = icon.get();
    // A text button looks its body colour up by a pooled name, which allocates when the pool has dropped the
    // name for want of users; a button that holds its colours keeps their names alive.
    for (const int id : {juce::TextButton::buttonColourId, juce::TextButton::buttonOnColourId})
        i->setColour(id, juce::Colours::transparentBlack);
    // The icon keeps its aspect ratio, centred.
    controls.push_back({"icon button", std::move(icon),
                        [i](int step) { i->setToggleState(step % 2 == 1, juce::dontSendNotification); },
                        false,
                        [](auto bounds)
                        {
                            return juce::RectanglePlacement(juce::RectanglePlacement::centred)
                                .appliedTo(juce::Rectangle<float>(40.0f, 20.0f), bounds);
                        }});
    return controls;
}

/** Two areas that agree to a thousandth of a pixel (a scale times a width need not round back exactly). */
bool sameArea(juce::Rectangle<float> a, juce::Rectangle<float> b)
{
    constexpr float tolerance = 1.0e-3f;
    return std::abs(a.getX() - b.getX()) < tolerance && std::abs(a.getY() - b.getY()) < tolerance &&
           std::abs(a.getRight() - b.getRight()) < tolerance &&
           std::abs(a.getBottom() - b.getBottom()) < tolerance;
}

/** Paints the control through the context with the calling thread counted; the allocations it made. */
int64_t allocationsOfPaint(juce::Component& component, DrawnImageContext& context)
{
    juce::Graphics g(context);
    // JUCE's pool of names drops unused ones every 30 seconds: dropped now, the paint meets the worst case.
    juce::StringPool::getGlobalPool().garbageCollect();
    Probe::reset();
    Probe::setAudioThread(true);
    component.paint(g);
    Probe::setAudioThread(false);
    return Probe::getAllocations();
}
} // namespace

TEST(FilmStripPaint, RepaintsAllocateNothingAndDrawAtTheSizeOfTheLastResize)
{
    if (!Probe::isActive())
        GTEST_SKIP() << "the allocation probe is not linked in this build";
    NoButtonBody noButtonBody;
    struct Size
    {
        int width, height;
    };
    // The knob frames' own size first, then two others: every paint after a resize draws at the new size.
    const Size sizes[] = {{20, 20}, {31, 27}, {57, 44}};
    for (auto& control : filmStripControls())
    {
        control.component->setLookAndFeel(&noButtonBody);
        for (const auto& size : sizes)
        {
            control.component->setSize(size.width, size.height);
            DrawnImageContext afterResize;
            EXPECT_EQ(allocationsOfPaint(*control.component, afterResize), 0)
                << control.name << ": the resize prepared the frame shown, at " << size.width << " x "
                << size.height;
            for (int step = 0; step < 4; ++step)
            {
                control.turn(step);
                if (control.rescalesNewFrames)
                {
                    DrawnImageContext first;
                    allocationsOfPaint(*control.component, first);
                }
                DrawnImageContext context;
                EXPECT_EQ(allocationsOfPaint(*control.component, context), 0)
                    << control.name << " at " << size.width << " x " << size.height << ", step " << step;
                EXPECT_EQ(context.imagesDrawn, 1) << control.name;
                const auto expected = control.frameArea(control.component->getLocalBounds().toFloat());
                EXPECT_TRUE(sameArea(context.drawnArea, expected))
                    << control.name << " at " << size.width << " x " << size.height << ", step " << step
                    << ": drawn at " << context.drawnArea.toString() << " instead of " << expected.toString();
            }
            // The pixels say the same: the frame reaches into the corner of its area (three pixels in, clear
            // of the blended edge), which lies outside the area of the size before.
            const auto area = control.frameArea(control.component->getLocalBounds().toFloat()).toNearestInt();
            const auto image = PyravinTest::paintToImage(*control.component);
            EXPECT_GE(PyravinTest::frameOf(image.getPixelAt(area.getRight() - 3, area.getBottom() - 3)), 0)
                << control.name << " at " << size.width << " x " << size.height;
        }
        control.component->setLookAndFeel(nullptr);
    }
}
