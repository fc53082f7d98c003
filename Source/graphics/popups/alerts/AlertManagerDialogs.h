/*
 * Adapts a caller's std::function completion to the callback pointer AlertManager takes. Both
 * overrides wrap it with callbackFor, hand it over and ignore the returned alert pointer, so
 * nothing here outlives the call or is shared between dialogs.
 */
#pragma once

#include "graphics/popups/alerts/AlertManager.h"
#include "pyravin_gui_basics/dialogs/AsyncDialogs.h"

/** The program's dialogs: boxes open inside the window through AlertManager (deleted when dismissed, no
    extra height), menus as the default. The application installs one at start-up. */
class AlertManagerDialogs : public Pyravin::juce_ext::AsyncDialogs
{
public:
    void showMessageBox(juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                        const juce::String& buttonText, juce::Component* parent,
                        std::function<void(int)> completion) override
    {
        AlertManager::showMessageBox(icon, title, message, buttonText, parent,
                                     callbackFor(std::move(completion)), nullptr, false, 0);
    }

    void showOkCancelBox(juce::MessageBoxIconType icon, const juce::String& title,
                         const juce::String& message, const juce::String& okText,
                         const juce::String& cancelText, juce::Component* parent,
                         std::function<void(int)> completion) override
    {
        AlertManager::showOkCancelBox(icon, title, message, okText, cancelText, parent,
                                      callbackFor(std::move(completion)), nullptr, false, 0);
    }

private:
    /* An empty completion becomes a null callback, so a box nobody waits for carries no callback
       object. Otherwise the result is a new heap object that AlertManager takes over, so each one
       must be handed over exactly once and never deleted here. */
    static juce::ModalComponentManager::Callback* callbackFor(std::function<void(int)> completion)
    {
        return completion ? juce::ModalCallbackFunction::create(std::move(completion)) : nullptr;
    }
};
