#pragma once

#include "engine/application/StartUpReport.h"
#include "standalone/StandalonePluginHolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    The standalone program's main window: owns the audio host, carries the "I/O SETUP" button floating over
   the main editor and remembers its screen position ("windowX", "windowY"; -100 for none, which centres it).
    A restored position and every change of size keep the window on a display that is present.
    Its content shows the application's main editor and, while the audio input is muted, a strip above it.
    The program's application gets the shell's start-up lines (startUpLines, when given) as the window is
    made, then the window's own (a data folder not found).
*/
class StandalonePluginEditor : public juce::DocumentWindow, private juce::Button::Listener
{
public:
    StandalonePluginEditor(const juce::String& title, juce::Colour backgroundColour,
                           juce::PropertySet* settings, bool takeOwnershipOfSettings,
                           const juce::String& preferredDefaultDeviceName,
                           const juce::Array<StandalonePluginHolder::PluginInOuts>& channels,
                           StartUpReport* startUpLines = nullptr);
    ~StandalonePluginEditor() override;

    void resized() override;
    void closeButtonPressed() override;

    StandalonePluginHolder* getPluginHolder() noexcept { return pluginHolder.get(); }

    /** Moves the window, frame included, onto the display it overlaps most (the main display when it
        overlaps none) and inside that display's usable area (WindowPlacement). */
    void keepOnPresentDisplay();

    /** The content: the main editor and, above it, the notification strip. */
    class MainContentComponent : public juce::Component,
                                 private juce::Value::Listener,
                                 private juce::Button::Listener,
                                 private juce::ComponentListener
    {
    public:
        MainContentComponent(StandalonePluginEditor& owner, juce::Button* ioSetupButton);
        ~MainContentComponent() override;

        void resized() override;

        /** The strip above the editor. It says, first that applies: why no audio device is open, that no
            cabinet archive was found, that the audio input is muted; it offers the settings dialog. */
        class NotificationArea : public juce::Component
        {
        public:
            explicit NotificationArea(juce::Button::Listener* settingsButtonListener);

            void paint(juce::Graphics& g) override;
            void resized() override;

            juce::Label messageLabel{"notification", "Audio input is muted to avoid feedback loop"};
            juce::TextButton settingsButton{"Audio/MIDI Settings"};
        };

        static constexpr int notificationHeight = 30;

        /** Content size when the application supplies no editor: the main window's size at the default
            scale (1600 x 900 times 0.75). */
        static constexpr int defaultWidth = 1200;
        static constexpr int defaultHeight = 675;

        bool isShowingNotification() const noexcept { return showNotification; }
        NotificationArea& getNotificationArea() noexcept { return notification; }

    private:
        void valueChanged(juce::Value& value) override;
        void buttonClicked(juce::Button* button) override;
        void componentMovedOrResized(juce::Component& component, bool wasMoved, bool wasResized) override;

        void applyVisibilityRule();
        void applySizeRule();
        /** Picks the strip's message (see NotificationArea) and shows the strip when there is one. */
        void updateNotification();

        StandalonePluginEditor& owner;
        NotificationArea notification;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        bool showNotification = false;
        juce::Button* ioSetupButton = nullptr;
        /** The cabinet library's notice when it found no archive; fixed for the run. */
        juce::String cabinetNotice;
    };

    juce::TextButton& getIoSetupButton() noexcept { return ioSetupButton; }

private:
    void buttonClicked(juce::Button* button) override;

    juce::TextButton ioSetupButton{"I/O SETUP"};
    std::unique_ptr<StandalonePluginHolder> pluginHolder;
    /** The shell's lines found before the application existed, handed to it by the content; may be null. */
    StartUpReport* startUpLines;
};
