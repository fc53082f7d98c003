#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Pyravin::juce_ext
{

/** Where the GUI opens its menus and message boxes. Modal loops are off, so every dialog returns at once
    and reports later: a picked menu item runs its own action, a box hands the pressed button's result to
    its completion. The program uses the default below (or the application's alert-based one); tests
    install a scripted one that answers on the spot. */
class AsyncDialogs
{
public:
    virtual ~AsyncDialogs() = default;

    virtual void showMenu(const juce::PopupMenu& menu, const juce::PopupMenu::Options& options);
    /** One button; the result is 0. */
    virtual void showMessageBox(juce::MessageBoxIconType icon, const juce::String& title,
                                const juce::String& message, const juce::String& buttonText,
                                juce::Component* parent, std::function<void(int)> completion);
    /** The OK button gives 1, the Cancel button 0. */
    virtual void showOkCancelBox(juce::MessageBoxIconType icon, const juce::String& title,
                                 const juce::String& message, const juce::String& okText,
                                 const juce::String& cancelText, juce::Component* parent,
                                 std::function<void(int)> completion);

    /** A file chooser for opening (or, with forSaving, saving) one file: it starts at the given file or
        folder and shows the files matching the pattern (e.g. "*.wav"). The completion gets the picked file,
        or a default juce::File when the user cancelled. One chooser at a time: a new one replaces an open
        one, whose completion is then never called. The default is the desktop's own dialog where one is
        installed (DesktopFileDialog), else JUCE's own window. */
    virtual void chooseFile(bool forSaving, const juce::String& title, const juce::File& start,
                            const juce::String& pattern, std::function<void(const juce::File&)> completion);

    /** The installed dialogs, or the default ones. */
    static AsyncDialogs& get();
    /** Not owned; null goes back to the default. */
    static void setInstance(AsyncDialogs* dialogs);
};

} // namespace Pyravin::juce_ext
