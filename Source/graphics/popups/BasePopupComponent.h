#pragma once

#include "pyravin_core/messaging/MessageBroadcaster.h"
#include "pyravin_gui_basics/editors/AudioApplicationEditor.h"

/** Darkens the window behind a shown popup. */
class BackgroundDimmer : public juce::Component
{
public:
    ~BackgroundDimmer() override = default;
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black.withAlpha(0.5f)); }
};

/** Base of the modal popups that open over the main window (tuner, MIDI settings, input level, update
    notice). Each stays a hidden child of a full-window component; while it is showing it is modal and a
    dimmer lies directly behind it over the whole editor. Escape and clicks beside it leave it open. */
class BasePopupComponent : public Pyravin::juce_ext::AudioApplicationEditor,
                           public Pyravin::MessageBroadcaster
{
public:
    BasePopupComponent(juce::AudioProcessor& application, const juce::String& name);
    ~BasePopupComponent() override;

    void visibilityChanged() override;
    void paint(juce::Graphics& g) override;

    /** Called after the modal state and the dimmer are in place when shown, before they go when hidden. */
    virtual void onVisibilityChanged() {}

    const BackgroundDimmer& getDimmer() const noexcept { return dimmer; }

private:
    BackgroundDimmer dimmer;
};
