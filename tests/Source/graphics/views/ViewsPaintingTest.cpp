#include "ViewsFixture.h"
#include "graphics/views/AmplifierComponent.h"
#include "graphics/views/EffectsComponent.h"
#include "graphics/views/FooterComponent.h"
#include "graphics/views/StompboxesComponent.h"
#include "graphics/views/cabinet/CabinetComponent.h"

using Metadata = KavaroAudioApplication::Metadata;
using ViewsTest::Application;

namespace
{
/** The view's own drawing, without its children. */
juce::Image paintOwn(juce::Component& view)
{
    juce::Image image(juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
    juce::Graphics g(image);
    g.fillAll(juce::Colours::black);
    view.paint(g);
    return image;
}

/** Where a picture drawn over the base changes it, the dimmed drawing changes it by `alpha` as much, channel
   by channel (compositing is linear in the picture's opacity). Returns how many pixels were compared. */
int expectScaledDifference(const juce::Image& base, const juce::Image& full, const juce::Image& dimmed,
                           float alpha, juce::Rectangle<int> area)
{
    int compared = 0;
    for (int y = area.getY(); y < area.getBottom(); y += 3)
        for (int x = area.getX(); x < area.getRight(); x += 3)
        {
            const auto b = base.getPixelAt(x, y), f = full.getPixelAt(x, y), d = dimmed.getPixelAt(x, y);
            const int spread = std::abs(f.getRed() - b.getRed()) + std::abs(f.getGreen() - b.getGreen()) +
                               std::abs(f.getBlue() - b.getBlue());
            if (spread < 60)
                continue;
            ++compared;
            EXPECT_NEAR(d.getRed() - b.getRed(), alpha * (f.getRed() - b.getRed()), 3.0) << x << "," << y;
            EXPECT_NEAR(d.getGreen() - b.getGreen(), alpha * (f.getGreen() - b.getGreen()), 3.0)
                << x << "," << y;
            EXPECT_NEAR(d.getBlue() - b.getBlue(), alpha * (f.getBlue() - b.getBlue()), 3.0) << x << "," << y;
        }
    return compared;
}
} // namespace

// A listed cabinet's picture is drawn at full opacity while the cabinet is internal and at 0.4 while it is
// external; a cabinet without a catalogued model gets none.
TEST(ViewsPainting, CabinetPictureOpacityFollowsTheType)
{
    Application app;
    CabinetComponent view(app.application(), "CabinetView");
    auto& application = app.application();
    application.setMetadataValue(Metadata::Cab1Model, Pyravin::Variant());
    application.setMetadataValue(Metadata::Cab2Model, Pyravin::Variant());
    const auto none = paintOwn(view);
    application.setMetadataValue(Metadata::Cab2Model, Pyravin::Variant("4x12 Brit G12M TL - Dyn 57"));
    application.setMetadataValue(Metadata::Cab2Type,
                                 Pyravin::Variant(KavaroAudioProcessor::Metadata::Value::CabTypeInternal));
    const auto internal = paintOwn(view);
    application.setMetadataValue(Metadata::Cab2Type,
                                 Pyravin::Variant(KavaroAudioProcessor::Metadata::Value::CabTypeExternal));
    const auto external = paintOwn(view);
    EXPECT_GT(expectScaledDifference(none, internal, external, 0.4f, view.getLocalBounds()), 100);

    // A model outside the catalogue, and a model name without " -" that is, looked up whole.
    application.setMetadataValue(Metadata::Cab2Model, Pyravin::Variant("Unknown Box - Dyn 57"));
    const auto unknown = paintOwn(view);
    EXPECT_EQ(expectScaledDifference(none, unknown, unknown, 1.0f, view.getLocalBounds()), 0);
    application.setMetadataValue(Metadata::Cab2Model, Pyravin::Variant("4x12 Brit G12M TL"));
    application.setMetadataValue(Metadata::Cab2Type,
                                 Pyravin::Variant(KavaroAudioProcessor::Metadata::Value::CabTypeInternal));
    EXPECT_GT(expectScaledDifference(none, paintOwn(view), internal, 1.0f, view.getLocalBounds()), 100);
}

// A section that is off draws its button at alpha 0.4.
TEST(ViewsPainting, DimmedSectionButton)
{
    Application app;
    FooterComponent footer(app.application(), "Footer");
    auto paintButtonArea = [&]
    {
        footer.idle(true);
        return PyravinTest::paintToImage(footer, juce::Colours::black);
    };
    app.set(1, 1.0f);
    const auto on = paintButtonArea();
    app.set(1, 0.0f);
    const auto off = paintButtonArea();
    app.set(1, 1.0f);
    footer.stompsButton.setVisible(false);
    const auto without = paintButtonArea();
    footer.stompsButton.setVisible(true);
    EXPECT_GT(expectScaledDifference(without, on, off, 0.4f, footer.stompsButton.getBoundsInParent()), 20);
}

// Snapshots of every view at 1600 x 900 and 800 x 450 into the test's binary folder (snapshots/*.png).
TEST(ViewsPainting, Snapshots)
{
    Application app;
    auto& application = app.application();
    application.setMetadataValue(Metadata::Cab1Model, Pyravin::Variant("4x12 Cali Rect V30 TL - Dyn 57"));
    application.setMetadataValue(Metadata::Cab2Model, Pyravin::Variant("4x12 Gasoline V30 - Dyn 57"));
    application.setMetadataValue(Metadata::Cab1Type,
                                 Pyravin::Variant(KavaroAudioProcessor::Metadata::Value::CabTypeInternal));
    application.setMetadataValue(Metadata::Cab2Type,
                                 Pyravin::Variant(KavaroAudioProcessor::Metadata::Value::CabTypeExternal));
    StompboxesComponent stomps(application, "StompboxesView");
    AmplifierComponent amp(application, "AmpView");
    CabinetComponent cab(application, "CabinetView");
    EffectsComponent effects(application, "EffectsView");
    FooterComponent footer(application, "Footer");
    struct Entry
    {
        Pyravin::juce_ext::AudioApplicationEditor* view;
        const char* name;
    } views[] = {{&stomps, "stompboxes"},
                 {&amp, "amplifier"},
                 {&cab, "cabinet"},
                 {&effects, "effects"},
                 {&footer, "footer"}};
    cab.refreshView();
    for (const int height : {900, 450})
        for (const auto& entry : views)
        {
            entry.view->setSize(height * 16 / 9, height);
            if (auto* container = dynamic_cast<ModuleEditorContainer*>(entry.view))
                container->refreshAllViews();
            entry.view->idle(true);
            const auto image = PyravinTest::paintToImage(*entry.view, juce::Colour(0xff202020));
            EXPECT_EQ(image.getHeight(), height);
            ViewsTest::writeSnapshot(image, juce::String(entry.name) + "-" + juce::String(height * 16 / 9) +
                                                "x" + juce::String(height));
        }
}

// Each cabinet's picture shows on its own half of the view only: with one cabinet chosen, the view's
// drawing differs from the empty view's nowhere on the other half, and its name plate is on its side.
TEST(CabinetPictureFaults, EachPictureStaysOnItsOwnHalf)
{
    Application app;
    CabinetComponent view(app.application(), "CabinetView");
    view.setSize(1600, 900);
    auto& application = app.application();
    application.setMetadataValue(Metadata::Cab1Model, Pyravin::Variant());
    application.setMetadataValue(Metadata::Cab2Model, Pyravin::Variant());
    const auto none = paintOwn(view);
    const std::pair<const Pyravin::String*, const Pyravin::String*> sides[] = {
        {&Metadata::Cab1Model, &Metadata::Cab1Type}, {&Metadata::Cab2Model, &Metadata::Cab2Type}};
    for (int cabinet = 0; cabinet < 2; ++cabinet)
    {
        SCOPED_TRACE("cabinet " + std::to_string(cabinet + 1));
        for (const auto& [model, type] : sides)
            application.setMetadataValue(*model, Pyravin::Variant());
        application.setMetadataValue(*sides[cabinet].first, Pyravin::Variant("4x12 Brit G12M TL - Dyn 57"));
        application.setMetadataValue(
            *sides[cabinet].second, Pyravin::Variant(KavaroAudioProcessor::Metadata::Value::CabTypeInternal));
        const auto shown = paintOwn(view);
        int own = 0, other = 0;
        for (int y = 0; y < 900; y += 2)
            for (int x = 0; x < 1600; x += 2)
                if (shown.getPixelAt(x, y) != none.getPixelAt(x, y))
                    ++((x < 800) == (cabinet == 0) ? own : other);
        EXPECT_GT(own, 10000);
        EXPECT_EQ(other, 0);
    }
}
