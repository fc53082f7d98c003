#pragma once

// Dialogs that answer on the spot: a menu picks the item whose text was scripted (running its action, as a
// user's pick would), a box answers with the scripted result, a file
// chooser with the scripted file (or a cancel). Everything asked is logged. Installed for
// the lifetime of the object.

#include "pyravin_gui_basics/dialogs/AsyncDialogs.h"

#include <deque>

namespace PyravinTest
{

class ScriptedDialogs : public Pyravin::juce_ext::AsyncDialogs
{
public:
    ScriptedDialogs() { setInstance(this); }
    ~ScriptedDialogs() override { setInstance(nullptr); }

    std::deque<juce::String> menuPicks;
    std::deque<int> boxAnswers;
    /** Answers of file choosers, in order; a default juce::File (or none left) is a cancel. */
    std::deque<juce::File> fileAnswers;
    juce::StringArray log;
    /** The message of every box, in the order asked. */
    juce::StringArray messages;

    void showMenu(const juce::PopupMenu& menu, const juce::PopupMenu::Options&) override
    {
        log.add("menu");
        const auto pick = menuPicks.empty() ? juce::String() : menuPicks.front();
        if (!menuPicks.empty())
            menuPicks.pop_front();
        for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
        {
            const auto& item = it.getItem();
            if (item.text == pick && item.isEnabled && item.action)
            {
                item.action();
                return;
            }
        }
    }

    void showMessageBox(juce::MessageBoxIconType, const juce::String& title, const juce::String& message,
                        const juce::String&, juce::Component*, std::function<void(int)> completion) override
    {
        messages.add(message);
        answer("message " + title, std::move(completion));
    }

    void showOkCancelBox(juce::MessageBoxIconType, const juce::String& title, const juce::String& message,
                         const juce::String&, const juce::String&, juce::Component*,
                         std::function<void(int)> completion) override
    {
        messages.add(message);
        answer("confirm " + title, std::move(completion));
    }

    void chooseFile(bool forSaving, const juce::String& title, const juce::File& start,
                    const juce::String& pattern, std::function<void(const juce::File&)> completion) override
    {
        log.add((forSaving ? "save " : "open ") + title + " " + start.getFullPathName() + " " + pattern);
        const auto file = fileAnswers.empty() ? juce::File() : fileAnswers.front();
        if (!fileAnswers.empty())
            fileAnswers.pop_front();
        if (completion)
            completion(file);
    }

private:
    void answer(const juce::String& entry, std::function<void(int)> completion)
    {
        log.add(entry);
        const int result = boxAnswers.empty() ? 0 : boxAnswers.front();
        if (!boxAnswers.empty())
            boxAnswers.pop_front();
        if (completion)
            completion(result);
    }
};

} // namespace PyravinTest
