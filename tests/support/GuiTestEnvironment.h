#pragma once

// GUI tests run against a private virtual X server: the environment starts Xvfb (which picks a free display
// itself and reports it through -displayfd, so parallel test processes never collide), points DISPLAY at
// it, brings JUCE's GUI up and installs the given look-and-feel as the default. Without Xvfb on the machine
// the tests use the DISPLAY they were given.

#include "XvfbServer.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace juce
{
// JUCE's Linux message loop step: dispatches one pending message; false when none was waiting.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace PyravinTest
{

/** Runs every message already posted to the message thread (asynchronous menus, callbacks). */
inline void dispatchPendingMessages(int rounds = 50)
{
    for (int i = 0; i < rounds; ++i)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            return;
}

template <typename LookAndFeelProvider>
class GuiTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        server = std::make_unique<XvfbServer>();
        if (!server->getDisplay().empty())
            setenv("DISPLAY", server->getDisplay().c_str(), 1);
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        juce::LookAndFeel::setDefaultLookAndFeel(&LookAndFeelProvider::get());
    }

    void TearDown() override
    {
        dispatchPendingMessages();
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        gui.reset();
        server.reset();
    }

private:
    std::unique_ptr<XvfbServer> server;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};

/** A synthetic mouse event on a component, at a position in its local coordinates. */
inline juce::MouseEvent mouseEventOn(juce::Component& component, juce::Point<float> position,
                                     juce::ModifierKeys modifiers, int clicks = 1,
                                     juce::Point<float> downPosition = {},
                                     juce::Time time = juce::Time::getCurrentTime())
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component,
                            &component, time, downPosition, time, clicks, position != downPosition);
}

/** Paints the component with its children into a fresh ARGB image of its size. */
inline juce::Image paintToImage(juce::Component& component,
                                juce::Colour background = juce::Colours::transparentBlack)
{
    juce::Image image(juce::Image::ARGB, juce::jmax(1, component.getWidth()),
                      juce::jmax(1, component.getHeight()), true);
    juce::Graphics g(image);
    g.fillAll(background);
    component.paintEntireComponent(g, true);
    return image;
}

/** Records the areas a component asks to repaint, without painting anything. */
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.add({0, 0, 1 << 20, 1 << 20});
        return false;
    }
    bool invalidate(const juce::Rectangle<int>& area) override
    {
        areas.add(area);
        return false;
    }
    void releaseResources() override {}

    juce::Array<juce::Rectangle<int>> areas;
};

} // namespace PyravinTest
