#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Message and confirmation boxes that open inside the program's window: each alert is a hidden child of
    the given parent, centred on it, modal, always on top among its siblings. With a null parent the alert
    opens as a window of its own, centred on the screen, with the look-and-feel passed or the default one.
    The pressed button ends the modal state (asynchronously: modal loops are off) and the caller's callback
    receives its result; then the callback, the custom component and, unless kept, the alert are deleted. The
    callback and custom component belong to AlertManager once passed in. */
class AlertManager
{
public:
    AlertManager() = delete;

    static juce::AlertWindow* showMessageBox(juce::MessageBoxIconType icon, const juce::String& title,
                                             const juce::String& message, const juce::String& buttonText,
                                             juce::Component* parent,
                                             juce::ModalComponentManager::Callback* callback,
                                             juce::LookAndFeel* lookAndFeel, bool keep, int extraHeight);
    static juce::AlertWindow*
    showMessageBoxWithCustomComponent(juce::MessageBoxIconType icon, const juce::String& title,
                                      const juce::String& message, const juce::String& buttonText,
                                      juce::Component* customComponent, juce::Component* parent,
                                      juce::ModalComponentManager::Callback* callback,
                                      juce::LookAndFeel* lookAndFeel, bool keep, int extraHeight);
    static juce::AlertWindow* showOkCancelBox(juce::MessageBoxIconType icon, const juce::String& title,
                                              const juce::String& message, const juce::String& okText,
                                              const juce::String& cancelText, juce::Component* parent,
                                              juce::ModalComponentManager::Callback* callback,
                                              juce::LookAndFeel* lookAndFeel, bool keep, int extraHeight);
    static juce::AlertWindow* showOkCancelBoxWithCustomComponent(
        juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
        const juce::String& okText, const juce::String& cancelText, juce::Component* customComponent,
        juce::Component* parent, juce::ModalComponentManager::Callback* callback,
        juce::LookAndFeel* lookAndFeel, bool keep, int extraHeight);

    static juce::AlertWindow* createAndInitializeAlert(juce::MessageBoxIconType icon,
                                                       const juce::String& title, const juce::String& message,
                                                       juce::Component* parent,
                                                       juce::LookAndFeel* lookAndFeel);
    static void showAlert(juce::AlertWindow* alert, juce::ModalComponentManager::Callback* callback,
                          bool keep, juce::Component* customComponent, int extraHeight);
    /** A read-only, scrollable text block for a custom-component box; the caller owns it until then. */
    static juce::TextEditor* createAlertScrollableMessage(const juce::String& text, int width, int height,
                                                          juce::LookAndFeel* lookAndFeel);
    /** The outermost juce::AudioProcessorEditor at or above the component, or null. */
    static juce::AudioProcessorEditor* getTopLevelAudioProcessorEditor(juce::Component* component);
    /** Where a component's boxes open: the outermost editor holding it (so that a box is never cut off by a
        small view or popup), or the component itself outside any editor. */
    static juce::Component* getAlertParent(juce::Component& component);
};
