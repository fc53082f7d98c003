// The main window's dialogs: the name dialogs and questions it builds, the slot that holds the open one, the
// warnings and errors shown through the asynchronous message boxes, and how the outcome of a preset or bank
// command is shown.

#include "graphics/window/WindowDialogs.h"

#include "graphics/KavaroAudioApplicationEditor.h"
#include "graphics/window/DisplayInputFocus.h"
#include "juce_ext/AudioApplication.h"
#include "pyravin_gui_basics/dialogs/AsyncDialogs.h"

namespace WindowDialogs
{

std::unique_ptr<juce::AlertWindow> makeNameDialog(const juce::String& title, const juce::String& message,
                                                  const juce::String& field, const juce::String& initialText)
{
    // No icon: the look's question mark would lie over the title and the text field.
    auto dialog = std::make_unique<juce::AlertWindow>(title, message, juce::MessageBoxIconType::NoIcon);
    dialog->addTextEditor(field, initialText, {}, false);
    dialog->addButton("OK", 1, juce::KeyPress(juce::KeyPress::returnKey));
    dialog->addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    return dialog;
}

std::unique_ptr<juce::AlertWindow> makeQuestion(const juce::String& title, const juce::String& message,
                                                const juce::String& okText, const juce::String& cancelText)
{
    auto dialog = std::make_unique<juce::AlertWindow>(title, message, juce::MessageBoxIconType::QuestionIcon);
    dialog->addButton(okText, 1, juce::KeyPress(juce::KeyPress::returnKey));
    dialog->addButton(cancelText, 0, juce::KeyPress(juce::KeyPress::escapeKey));
    return dialog;
}

Pyravin::String enteredName(juce::AlertWindow& dialog, const juce::String& field)
{
    return Pyravin::juce_ext::fromJuceString(dialog.getTextEditorContents(field)).trim(L' ');
}

FieldFocusKeeper::FieldFocusKeeper(juce::Component& d, juce::TextEditor& f) : dialog(&d), field(&f)
{
    juce::Desktop::getInstance().addFocusChangeListener(this);
    d.addKeyListener(this);
}

FieldFocusKeeper::~FieldFocusKeeper()
{
    juce::Desktop::getInstance().removeFocusChangeListener(this);
    if (dialog != nullptr)
        dialog->removeKeyListener(this);
}

void FieldFocusKeeper::globalFocusChanged(juce::Component* focused)
{
    if (dialog == nullptr || field == nullptr || focused == nullptr || !field->isShowing())
        return;
    if (focused != dialog.getComponent() && !dialog->isParentOf(focused))
        takeFocusBack();
}

void FieldFocusKeeper::takeFocusBack()
{
    // Taking the focus selects the field's whole text; what was typed so far stays as it is.
    const juce::Range<int> selected = field->getHighlightedRegion();
    const int caret = field->getCaretPosition();
    field->grabKeyboardFocus();
    if (selected.isEmpty())
        field->setCaretPosition(caret);
    else
        field->setHighlightedRegion(selected);
}

bool FieldFocusKeeper::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    if (field == nullptr || !field->isShowing() || field->hasKeyboardFocus(false))
        return false;
    for (const int dialogsOwn :
         {juce::KeyPress::returnKey, juce::KeyPress::escapeKey, juce::KeyPress::tabKey})
        if (key.isKeyCode(dialogsOwn))
            return false;
    takeFocusBack();
    return field->keyPressed(key);
}

} // namespace WindowDialogs

void KavaroAudioApplicationEditor::showDialog(std::unique_ptr<juce::AlertWindow> dialog,
                                              std::function<void(int)> onResult)
{
    alertWindow = std::move(dialog);
    juce::Component::SafePointer<juce::AlertWindow> shown(alertWindow.get());
    // The dialog opens inside the window, as its warnings and errors do (AlertManager): a warning the dialog
    // raises is then a later sibling, drawn above the dialog instead of behind it on another layer.
    addChildComponent(*alertWindow);
    alertWindow->setAlwaysOnTop(true);
    alertWindow->centreAroundComponent(this, alertWindow->getWidth(), alertWindow->getHeight());
    alertWindow->setVisible(true);
    alertWindow->toFront(true);
    alertWindow->enterModalState(true,
                                 juce::ModalCallbackFunction::create(
                                     [shown, onResult = std::move(onResult)](int result)
                                     {
                                         if (shown != nullptr)
                                             onResult(result);
                                     }),
                                 false);
    // A dialog that asks for a name takes the keys typed as it opens: its field has the focus, which selects
    // its text so that they replace it (entering the modal state gives the focus to the dialog itself). The
    // field's notice of its first text is delivered now: it sets the field to that text again, and a pending
    // one would undo keys typed before it arrives.
    // When a popup menu opened the dialog, the window may not hold the display's input focus, and the field
    // could not take the keyboard's: the window takes it first.
    dialogFieldFocus.reset();
    for (juce::Component* child : alertWindow->getChildren())
        if (auto* field = dynamic_cast<juce::TextEditor*>(child))
        {
            field->getTextValue().getValueSource().sendChangeMessage(true);
            if (auto* peer = field->getPeer())
                DisplayInputFocus::takeFor(*peer);
            field->grabKeyboardFocus();
            dialogFieldFocus = std::make_unique<WindowDialogs::FieldFocusKeeper>(*alertWindow, *field);
            break;
        }
}

void KavaroAudioApplicationEditor::showError(const juce::String& message, std::function<void()> afterClosing)
{
    juce::Component::SafePointer<KavaroAudioApplicationEditor> window(this);
    Pyravin::juce_ext::AsyncDialogs::get().showMessageBox(
        juce::MessageBoxIconType::WarningIcon, "Error", message, "OK", this,
        [window, afterClosing = std::move(afterClosing)](int)
        {
            if (window != nullptr && afterClosing)
                afterClosing();
        });
}

void KavaroAudioApplicationEditor::askYesOrNo(const juce::String& question, std::function<void()> onYes,
                                              std::function<void()> onNo)
{
    juce::Component::SafePointer<KavaroAudioApplicationEditor> window(this);
    Pyravin::juce_ext::AsyncDialogs::get().showOkCancelBox(
        juce::MessageBoxIconType::WarningIcon, "Warning", question, "Yes", "No", this,
        [window, onYes = std::move(onYes), onNo = std::move(onNo)](int result)
        {
            if (window == nullptr)
                return;
            if (result == 1 && onYes)
                onYes();
            else if (result != 1 && onNo)
                onNo();
        });
}

std::optional<Pyravin::String> KavaroAudioApplicationEditor::takeEnteredName(int result,
                                                                             juce::AlertWindow& dialog,
                                                                             const juce::String& field,
                                                                             const juce::String& emptyError,
                                                                             std::function<void()> restart)
{
    if (result != 1)
    {
        dialog.setVisible(false);
        return std::nullopt;
    }
    const Pyravin::String name = WindowDialogs::enteredName(dialog, field);
    if (name.isNullOrEmpty())
    {
        showError(emptyError, std::move(restart));
        return std::nullopt;
    }
    return name;
}

void KavaroAudioApplicationEditor::askForName(
    std::unique_ptr<juce::AlertWindow> dialog, const juce::String& field, const juce::String& emptyError,
    std::function<void()> restart,
    std::function<void(const Pyravin::String&, juce::Component::SafePointer<juce::AlertWindow>)> onName)
{
    juce::Component::SafePointer<KavaroAudioApplicationEditor> window(this);
    juce::Component::SafePointer<juce::AlertWindow> shown(dialog.get());
    showDialog(std::move(dialog),
               [window, shown, field, emptyError, restart = std::move(restart),
                onName = std::move(onName)](int result)
               {
                   if (const auto name = window->takeEnteredName(result, *shown, field, emptyError, restart))
                       onName(*name, shown);
               });
}

void KavaroAudioApplicationEditor::conclude(const BankStore::Result& result, const Pyravin::String& name,
                                            juce::Component::SafePointer<juce::AlertWindow> dialog,
                                            std::function<void()> restart, bool refreshSelector)
{
    switch (result.outcome)
    {
    case BankStore::Result::failed:
        showError(Pyravin::juce_ext::toJuceString(result.message), std::move(restart));
        return;
    case BankStore::Result::nameStoredElsewhere:
        showAlertErrorPresetNameAlreadyUsed(Pyravin::juce_ext::toJuceString(name));
        break;
    case BankStore::Result::done:
        if (refreshSelector)
            refreshPresetSelector(true);
        // Done, with something the player is to know (an unreadable bank file kept aside): no error.
        if (!result.message.isEmpty())
            Pyravin::juce_ext::AsyncDialogs::get().showMessageBox(
                juce::MessageBoxIconType::WarningIcon, "Warning",
                Pyravin::juce_ext::toJuceString(result.message), "OK", this, nullptr);
        break;
    case BankStore::Result::nothingToDo:
        break;
    }
    if (dialog != nullptr)
        dialog->setVisible(false);
}

void KavaroAudioApplicationEditor::showAlertErrorPresetNameAlreadyUsed(const juce::String& name)
{
    showError(Pyravin::juce_ext::toJuceString(
                  BankStore::presetNameStoredElsewhere(Pyravin::juce_ext::fromJuceString(name))),
              nullptr);
}
