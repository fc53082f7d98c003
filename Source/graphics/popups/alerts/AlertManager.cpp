/*
 * Puts up modal alert boxes without blocking: a show method returns while the box is still open,
 * and the answer arrives later through the caller's callback. A box is created with its parent and
 * look, given its custom component and buttons, and then sized, centred and made modal, in that
 * order. A completion object attached to the modal state takes over the callback and the custom
 * component and deletes them when the box closes. Unless the box is kept, it is deleted on closing
 * too, so the returned pointer is good only until then.
 */
#include "graphics/popups/alerts/AlertManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
/** Runs when the alert's modal state ends: hands the result to the caller's callback unless the alert's
    parent has gone meanwhile, takes a kept alert off its parent (or off the screen, when it opened as a
   window of its own), and deletes the custom component and the callback in every case. */
class AlertCompletion : public juce::ModalComponentManager::Callback
{
public:
    AlertCompletion(juce::ModalComponentManager::Callback* callback, juce::Component* customComponent,
                    juce::Component* parent, bool keep, juce::AlertWindow* alert)
        : callback(callback), customComponent(customComponent), parent(parent), hadParent(parent != nullptr),
          keep(keep), alert(alert)
    {
    }

    void modalStateFinished(int result) override
    {
        if (parent != nullptr || !hadParent)
        {
            // The callback runs first, while the custom component still exists and can be read.
            if (callback != nullptr)
                callback->modalStateFinished(result);
            // The parent is tested again because the callback may have destroyed it; a kept alert
            // is then just hidden.
            if (keep && parent != nullptr)
                parent->removeChildComponent(alert);
            else if (keep)
                alert->setVisible(false);
        }
        customComponent.reset();
        callback.reset();
    }

private:
    std::unique_ptr<juce::ModalComponentManager::Callback> callback;
    std::unique_ptr<juce::Component> customComponent;
    juce::Component::SafePointer<juce::Component> parent;
    // The safe pointer turns null when the parent is destroyed, which looks the same as never
    // having had one. This flag, set at construction, tells the two apart.
    bool hadParent;
    bool keep;
    // Not owned. A kept alert is touched after the callback has run, so its keeper must not delete
    // it before the modal state has ended.
    juce::AlertWindow* alert;
};

const juce::KeyPress escape(juce::KeyPress::escapeKey);
const juce::KeyPress enter(juce::KeyPress::returnKey);
} // namespace

juce::AlertWindow* AlertManager::createAndInitializeAlert(juce::MessageBoxIconType icon,
                                                          const juce::String& title,
                                                          const juce::String& message,
                                                          juce::Component* parent,
                                                          juce::LookAndFeel* lookAndFeel)
{
    // Without a parent the alert stays the window of its own that juce::AlertWindow starts as, centred on
    // the screen: a box asked for before the program's window exists, or by a component outside any window.
    auto* alert = new juce::AlertWindow(title, message, icon,
                                        parent != nullptr ? parent->getTopLevelComponent() : nullptr);
    // Becoming a child takes the alert off the desktop, where its constructor put it. It stays
    // invisible until entering the modal state shows it.
    if (parent != nullptr)
        parent->addChildComponent(alert, -1);
    // The alert does not own its look-and-feel, so one given by the caller has to outlive the
    // alert.
    alert->setLookAndFeel(lookAndFeel != nullptr ? lookAndFeel
                          : parent != nullptr    ? &parent->getLookAndFeel()
                                                 : &juce::LookAndFeel::getDefaultLookAndFeel());
    alert->setDropShadowEnabled(true);
    alert->setAlwaysOnTop(true);
    alert->setOpaque(false);
    return alert;
}

// Must come after all buttons and custom components are added: adding one makes an AlertWindow lay
// itself out again, which would lose the extra height.
void AlertManager::showAlert(juce::AlertWindow* alert, juce::ModalComponentManager::Callback* callback,
                             bool keep, juce::Component* customComponent, int extraHeight)
{
    alert->setSize(alert->getWidth(), alert->getHeight() + extraHeight);
    auto* parent = alert->getParentComponent();
    alert->centreAroundComponent(parent, alert->getWidth(), alert->getHeight());
    // An alert on its own takes the keyboard; one inside a window only while that window shows.
    const bool takeFocus = parent == nullptr || parent->isShowing();
    alert->enterModalState(takeFocus, new AlertCompletion(callback, customComponent, parent, keep, alert),
                           !keep);
}

juce::AlertWindow* AlertManager::showMessageBox(juce::MessageBoxIconType icon, const juce::String& title,
                                                const juce::String& message, const juce::String& buttonText,
                                                juce::Component* parent,
                                                juce::ModalComponentManager::Callback* callback,
                                                juce::LookAndFeel* lookAndFeel, bool keep, int extraHeight)
{
    return showMessageBoxWithCustomComponent(icon, title, message, buttonText, nullptr, parent, callback,
                                             lookAndFeel, keep, extraHeight);
}

juce::AlertWindow*
AlertManager::showMessageBoxWithCustomComponent(juce::MessageBoxIconType icon, const juce::String& title,
                                                const juce::String& message, const juce::String& buttonText,
                                                juce::Component* customComponent, juce::Component* parent,
                                                juce::ModalComponentManager::Callback* callback,
                                                juce::LookAndFeel* lookAndFeel, bool keep, int extraHeight)
{
    auto* alert = createAndInitializeAlert(icon, title, message, parent, lookAndFeel);
    // The alert lays the component out but does not own it; showAlert passes it to the completion,
    // which deletes it. It must therefore come from new and have no other owner.
    if (customComponent != nullptr)
        alert->addCustomComponent(customComponent);
    // Return and Escape both press this one button, so the callback gets 0 either way.
    alert->addButton(buttonText, 0, escape, enter);
    showAlert(alert, callback, keep, customComponent, extraHeight);
    return alert;
}

juce::AlertWindow* AlertManager::showOkCancelBox(juce::MessageBoxIconType icon, const juce::String& title,
                                                 const juce::String& message, const juce::String& okText,
                                                 const juce::String& cancelText, juce::Component* parent,
                                                 juce::ModalComponentManager::Callback* callback,
                                                 juce::LookAndFeel* lookAndFeel, bool keep, int extraHeight)
{
    return showOkCancelBoxWithCustomComponent(icon, title, message, okText, cancelText, nullptr, parent,
                                              callback, lookAndFeel, keep, extraHeight);
}

juce::AlertWindow* AlertManager::showOkCancelBoxWithCustomComponent(
    juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
    const juce::String& okText, const juce::String& cancelText, juce::Component* customComponent,
    juce::Component* parent, juce::ModalComponentManager::Callback* callback, juce::LookAndFeel* lookAndFeel,
    bool keep, int extraHeight)
{
    auto* alert = createAndInitializeAlert(icon, title, message, parent, lookAndFeel);
    if (customComponent != nullptr)
        alert->addCustomComponent(customComponent);
    // Return gives 1 and Escape 0. Leaving the modal state from code without a value also gives 0,
    // so a callback sees that as a cancel.
    alert->addButton(okText, 1, enter);
    alert->addButton(cancelText, 0, escape);
    showAlert(alert, callback, keep, customComponent, extraHeight);
    return alert;
}

// The look-and-feel is dereferenced here, so null is not allowed, unlike in the show methods. The
// editor is the caller's to delete until it is passed on as an alert's custom component.
juce::TextEditor* AlertManager::createAlertScrollableMessage(const juce::String& text, int width, int height,
                                                             juce::LookAndFeel* lookAndFeel)
{
    auto* editor = new juce::TextEditor({}, 0);
    editor->setLookAndFeel(lookAndFeel);
    editor->setMultiLine(true, true);
    editor->setSize(width, height);
    editor->setFont(lookAndFeel->getAlertWindowMessageFont());
    editor->setReadOnly(true);
    editor->setCaretVisible(false);
    editor->setPopupMenuEnabled(false);
    // Without background, outline or shadow the text looks like part of the alert. The clear
    // highlight, together with the equal text colours below, also keeps a selection from showing.
    for (int id : {juce::TextEditor::backgroundColourId, juce::TextEditor::focusedOutlineColourId,
                   juce::TextEditor::outlineColourId, juce::TextEditor::highlightColourId,
                   juce::TextEditor::shadowColourId})
        editor->setColour(id, juce::Colours::transparentBlack);
    const auto textColour = lookAndFeel->findColour(juce::Label::textColourId);
    editor->setColour(juce::TextEditor::textColourId, textColour);
    editor->setColour(juce::TextEditor::highlightedTextColourId, textColour);
    // Set last, because a TextEditor applies its current font and text colour to text as it is
    // added.
    editor->setText(text, true);
    return editor;
}

// Each editor met on the way up replaces the one before, so for a component in editor A inside
// editor B the result is B. The component itself counts only when no ancestor is an editor; null
// means that neither is one.
juce::AudioProcessorEditor* AlertManager::getTopLevelAudioProcessorEditor(juce::Component* component)
{
    if (component == nullptr)
        return nullptr;
    juce::AudioProcessorEditor* outermost = nullptr;
    for (auto* c = component->getParentComponent(); c != nullptr; c = c->getParentComponent())
        if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*>(c))
            outermost = editor;
    return outermost != nullptr ? outermost : dynamic_cast<juce::AudioProcessorEditor*>(component);
}

// The result is never null: a component outside any editor becomes the alert's parent itself.
juce::Component* AlertManager::getAlertParent(juce::Component& component)
{
    auto* editor = getTopLevelAudioProcessorEditor(&component);
    return editor != nullptr ? static_cast<juce::Component*>(editor) : &component;
}
