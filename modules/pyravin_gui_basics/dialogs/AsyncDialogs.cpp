/*
 * Shows menus, message boxes and file choosers through JUCE, handing answers to completion
 * functions. A file choice goes to the desktop's dialog first and falls back to juce::FileChooser.
 * Callers reach the dialogs through get(), which returns the object installed by setInstance or
 * else a shared default.
 */
#include "pyravin_gui_basics/dialogs/AsyncDialogs.h"

#include "pyravin_gui_basics/dialogs/DesktopFileDialog.h"

#include <memory>

namespace Pyravin::juce_ext
{

namespace
{
// Returns the pointer by reference so that get and setInstance share one variable, initialised on
// first use whatever the order of static initialisation.
AsyncDialogs*& installed()
{
    static AsyncDialogs* dialogs = nullptr;
    return dialogs;
}

/** The X11 window of the program's active window, which the desktop's dialog is shown above; 0 for none. */
juce::uint64 activeWindowId()
{
    // The handle's pointer value is itself the window id, so it is converted to an integer and not
    // dereferenced.
    if (auto* window = juce::TopLevelWindow::getActiveTopLevelWindow())
        return static_cast<juce::uint64>(
            reinterpret_cast<juce::pointer_sized_uint>(window->getWindowHandle()));
    return 0;
}

// An empty function gives nullptr instead of a callback object wrapping nothing. A created
// callback passes to JUCE, which deletes it after use.
juce::ModalComponentManager::Callback* callbackFor(std::function<void(int)> completion)
{
    return completion ? juce::ModalCallbackFunction::create(std::move(completion)) : nullptr;
}
} // namespace

void AsyncDialogs::showMenu(const juce::PopupMenu& menu, const juce::PopupMenu::Options& options)
{
    // showMenuAsync is not a const member, so it is called on a copy of the caller's menu.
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

void AsyncDialogs::chooseFile(bool forSaving, const juce::String& title, const juce::File& start,
                              const juce::String& pattern, std::function<void(const juce::File&)> completion)
{
    // A FileChooser must outlive its open dialog, hence the static. The reset drops the one left
    // from an earlier call, so at most one exists at a time.
    static std::unique_ptr<juce::FileChooser> chooser;
    chooser.reset();

    // The desktop's own dialog where one is installed.
    DesktopFileDialog::Request request{forSaving, title, start, pattern, activeWindowId()};
    // completion is passed without a move because the fallback below still needs it when open
    // returns false.
    if (DesktopFileDialog::open(request, completion))
        return;

    // Else JUCE's own. It is asked for without the desktop's, which JUCE would look for by running `which`
    // through fork().
    chooser = std::make_unique<juce::FileChooser>(title, start, pattern, false, false, nullptr);
    const int flags =
        (forSaving ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting
                   : juce::FileBrowserComponent::openMode) |
        juce::FileBrowserComponent::canSelectFiles;
    chooser->launchAsync(flags,
                         [completion = std::move(completion)](const juce::FileChooser& finished)
                         {
                             // A cancelled dialog also arrives here, with an empty juce::File as
                             // its result, so completion has to check for that.
                             if (completion)
                                 completion(finished.getResult());
                         });
}

AsyncDialogs& AsyncDialogs::get()
{
    static AsyncDialogs defaults;
    return installed() != nullptr ? *installed() : defaults;
}

// Ownership is not taken: the object must stay alive while installed. Passing nullptr brings the
// default back.
void AsyncDialogs::setInstance(AsyncDialogs* dialogs)
{
    installed() = dialogs;
}

} // namespace Pyravin::juce_ext
