#include "pyravin_gui_basics/dialogs/AsyncDialogs.h"

namespace Pyravin::juce_ext
{

namespace
{
AsyncDialogs*& installed()
{
    static AsyncDialogs* dialogs = nullptr;
    return dialogs;
}

juce::ModalComponentManager::Callback* callbackFor(std::function<void(int)> completion)
{
    return completion ? juce::ModalCallbackFunction::create(std::move(completion)) : nullptr;
}
} // namespace

void AsyncDialogs::showMenu(const juce::PopupMenu& menu, const juce::PopupMenu::Options& options)
{
    juce::PopupMenu(menu).showMenuAsync(options);
}

void AsyncDialogs::showMessageBox(juce::MessageBoxIconType icon, const juce::String& title,
                                  const juce::String& message, const juce::String& buttonText,
                                  juce::Component* parent, std::function<void(int)> completion)
{
    juce::AlertWindow::showMessageBoxAsync(icon, title, message, buttonText, parent,
                                           callbackFor(std::move(completion)));
}

void AsyncDialogs::showOkCancelBox(juce::MessageBoxIconType icon, const juce::String& title,
                                   const juce::String& message, const juce::String& okText,
                                   const juce::String& cancelText, juce::Component* parent,
                                   std::function<void(int)> completion)
{
    juce::AlertWindow::showOkCancelBox(icon, title, message, okText, cancelText, parent,
                                       callbackFor(std::move(completion)));
}

AsyncDialogs& AsyncDialogs::get()
{
    static AsyncDialogs defaults;
    return installed() != nullptr ? *installed() : defaults;
}

void AsyncDialogs::setInstance(AsyncDialogs* dialogs)
{
    installed() = dialogs;
}

} // namespace Pyravin::juce_ext
