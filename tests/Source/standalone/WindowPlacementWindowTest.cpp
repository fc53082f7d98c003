// The program's window on the private X server's one 1920 x 1080 screen: a stored position off every screen
// and the header's resize step both leave it wholly on the screen.

#include "GuiTestEnvironment.h"
#include "TestDocumentsFolder.h"
#include "graphics/look_and_feel/KavaroLookAndFeel.h"
#include "standalone/StandalonePluginEditor.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// The program's processor writes the bank it makes in place of none: into this process's own documents.
const bool documentsOfItsOwn = (PyravinTest::pointDocumentsAtATestFolder("standalone-test"), true);

using InOuts = StandalonePluginHolder::PluginInOuts;

struct ApplicationLookAndFeel
{
    static juce::LookAndFeel& get() { return KavaroLookAndFeel::getInstance(); }
};

const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new PyravinTest::GuiTestEnvironment<ApplicationLookAndFeel>());

std::unique_ptr<StandalonePluginEditor> openWindow(juce::PropertySet& settings)
{
    // No audio server: the window opens without a device, as it does when none is found.
    ::setenv("JACK_DEFAULT_SERVER", ("pyravin-absent-" + std::to_string(::getpid())).c_str(), 1);
    ::setenv("JACK_NO_START_SERVER", "1", 1);
    return std::make_unique<StandalonePluginEditor>(
        "QVN Veloria - Marrowind", juce::Colours::black, &settings, false, juce::String(),
        juce::Array<InOuts>{InOuts{2, 2}, InOuts{1, 2}, InOuts{1, 1}});
}

juce::Rectangle<int> screenArea()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
}

/** The window's outer bounds, frame included. */
juce::Rectangle<int> outerBounds(StandalonePluginEditor& window)
{
    const auto frameIfKnown = window.getPeer() != nullptr ? window.getPeer()->getFrameSizeIfPresent()
                                                          : juce::ComponentPeer::OptionalBorderSize();
    const juce::BorderSize<int> frame = frameIfKnown ? *frameIfKnown : juce::BorderSize<int>();
    return frame.addedTo(window.getBounds());
}
} // namespace

TEST(WindowPositionFaults, AStoredPositionOffEveryScreenOpensOnTheScreen)
{
    struct Case
    {
        int x, y;
    };
    for (const Case c : {Case{5000, 100}, {2500, 300}, {100, 4000}, {-3000, -2000}})
    {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        juce::PropertySet settings;
        settings.setValue("windowX", c.x);
        settings.setValue("windowY", c.y);
        auto window = openWindow(settings);
        window->setVisible(true);
        PyravinTest::dispatchPendingMessages();
        EXPECT_TRUE(screenArea().contains(outerBounds(*window)))
            << outerBounds(*window).toString() << " on " << screenArea().toString();
        window.reset();
        // What it stores at closing opens there again.
        EXPECT_TRUE(screenArea().contains(
            juce::Point<int>(settings.getIntValue("windowX"), settings.getIntValue("windowY"))));
    }
}

TEST(WindowPositionFaults, TheResizeStepKeepsTheWindowOnTheScreen)
{
    juce::PropertySet settings;
    settings.setValue("windowX", 360);
    settings.setValue("windowY", 188);
    auto window = openWindow(settings);
    window->setVisible(true);
    PyravinTest::dispatchPendingMessages();
    ASSERT_EQ(window->getBounds(), juce::Rectangle<int>(360, 188, 1200, 705));

    std::function<juce::Button*(juce::Component&)> find = [&find](juce::Component& parent) -> juce::Button*
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* button = dynamic_cast<juce::Button*>(child);
                button != nullptr && button->getTitle() == "Resize Graphic User Interface")
                return button;
            if (auto* found = find(*child))
                return found;
        }
        return nullptr;
    };
    juce::Button* resize = find(*window);
    ASSERT_NE(resize, nullptr);
    // 0.75 to 1.0, then 0.5, then 0.75 again: every step stays on the screen.
    for (const int width : {1600, 800, 1200})
    {
        resize->triggerClick();
        PyravinTest::dispatchPendingMessages();
        EXPECT_EQ(window->getWidth(), width);
        EXPECT_TRUE(screenArea().contains(outerBounds(*window)))
            << outerBounds(*window).toString() << " on " << screenArea().toString();
    }
}
