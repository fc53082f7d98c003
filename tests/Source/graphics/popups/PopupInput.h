#pragma once

// Input as the desktop delivers it: mouse presses and key presses handed to a window's peer, so that JUCE's
// own routing (modal blocking, keyboard focus, key listeners) decides where they go.

#include <juce_gui_basics/juce_gui_basics.h>

namespace PopupTest
{

/** A left-button press and release at a point of the window (in its coordinates). */
inline void pressAt(juce::Component& window, juce::Point<int> where)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return;
    const auto time = juce::Time::currentTimeMillis();
    const auto position = where.toFloat();
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, position,
                           juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                           juce::MouseInputSource::defaultOrientation, time);
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, position, juce::ModifierKeys(),
                           juce::MouseInputSource::defaultPressure,
                           juce::MouseInputSource::defaultOrientation, time + 20);
}

/** A press at the centre of a component shown in the window. */
inline void pressOn(juce::Component& window, juce::Component& target)
{
    pressAt(window, window.getLocalPoint(&target, target.getLocalBounds().getCentre()));
}

/** A key press as the window's peer receives it. */
inline void pressKey(juce::Component& window, const juce::KeyPress& key)
{
    if (auto* peer = window.getPeer())
        peer->handleKeyPress(key);
}

/** Counts the change messages of a broadcaster while it lives. */
struct ChangeCounter : juce::ChangeListener
{
    explicit ChangeCounter(juce::ChangeBroadcaster& source) : source(source)
    {
        source.addChangeListener(this);
    }
    ~ChangeCounter() override { source.removeChangeListener(this); }
    void changeListenerCallback(juce::ChangeBroadcaster*) override { ++count; }

    juce::ChangeBroadcaster& source;
    int count = 0;
};

} // namespace PopupTest
