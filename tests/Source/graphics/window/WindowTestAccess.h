/*
 * Gives tests references to the editor's own controls, and lists a popup menu's items so that one
 * can be looked up by its place and text. The accessors copy nothing, so what a test reads or
 * triggers through them is the live window, and the references last only as long as it does. For
 * menus, collect flattens the tree into entries and find then searches them. The entries point
 * into the menu, which must therefore outlive them unchanged.
 */
#pragma once

#include "graphics/KavaroAudioApplicationEditor.h"

/** The window's controls, for its tests. */
struct KavaroAudioApplicationEditorAccess
{
    using Editor = KavaroAudioApplicationEditor;
    static juce::Component& logo(Editor& w) { return w.logo; }
    static ComboBoxWithClickCallback& presetSelector(Editor& w) { return w.presetSelector; }
    static IconButton& previousPresetButton(Editor& w) { return w.previousPresetButton; }
    static IconButton& nextPresetButton(Editor& w) { return w.nextPresetButton; }
    static IconButton& resizeButton(Editor& w) { return w.resizeButton; }
    static juce::TextButton& undoButton(Editor& w) { return w.undoButton; }
    static juce::TextButton& redoButton(Editor& w) { return w.redoButton; }
    static juce::TextButton& userManualButton(Editor& w) { return w.userManualButton; }
    static TextButtonMidiAware& tapTempoButton(Editor& w) { return w.tapTempoButton; }
    static FilmStripIconButton& routingLockButton(Editor& w) { return w.routingLockButton; }
    static IconButton& updateButton(Editor& w) { return w.updateButton; }
    static juce::Label& presetsLabel(Editor& w) { return w.presetsLabel; }
    static juce::Label& tempoLabel(Editor& w) { return w.tempoLabel; }
    static juce::Label& bpmLabel(Editor& w) { return w.bpmLabel; }
    static juce::Label& routingLabel(Editor& w) { return w.routingLabel; }
    static juce::Label& versionLabel(Editor& w) { return w.versionLabel; }
    static ComboBoxWithClickCallback& routingSelector(Editor& w) { return w.routingSelector; }
    static juce::Viewport& stompboxesViewport(Editor& w) { return w.stompboxesViewport; }
    static juce::Viewport& effectsViewport(Editor& w) { return w.effectsViewport; }
    /** The views the two viewports show. */
    static StompboxesComponent& stompboxesView(Editor& w)
    {
        // The viewport must already hold its view, as the pointer is dereferenced unchecked; a
        // view of another type makes the reference cast throw std::bad_cast.
        return dynamic_cast<StompboxesComponent&>(*w.stompboxesViewport.getViewedComponent());
    }
    static EffectsComponent& effectsView(Editor& w)
    {
        return dynamic_cast<EffectsComponent&>(*w.effectsViewport.getViewedComponent());
    }
    static juce::Component& amplifierView(Editor& w) { return w.amplifierView; }
    static juce::Component& cabinetView(Editor& w) { return w.cabinetView; }
    static juce::Component& footer(Editor& w) { return w.footer; }
    static juce::Component& updateNotice(Editor& w) { return w.updateNotice; }
    static juce::Component& resizer(Editor& w) { return w.resizer; }
    static const MidiConfigurableControl::MidiLearnRequestPreprocessor& preprocessor(Editor& w)
    {
        return w.presetSelectorPreprocessor;
    }

    /** Chooses a menu item of the preset selector as the user would: the selector's change reaches the
     * window. */
    static void choose(Editor& w, int id)
    {
        // Rebuilding comes first, so that the id is looked up among the current items.
        w.refreshPresetSelector(false);
        // The selector stays silent here and the window's handler is called directly below, so it
        // runs once, before choose returns, even when the id was already selected.
        w.presetSelector.setSelectedId(id, juce::dontSendNotification);
        w.comboBoxChanged(&w.presetSelector);
    }
};

namespace WindowTest
{
/** Every item of a menu and its sub-menus, with the sub-menu it lies in. */
struct MenuEntry
{
    juce::String path;
    const juce::PopupMenu::Item* item;
};

inline void collect(const juce::PopupMenu& menu, const juce::String& path, std::vector<MenuEntry>& out)
{
    // The iterator stays on this level (false), because the recursion below has to extend the path
    // itself: under "menu", the items of a sub-menu "Bank" get the path "menu/Bank". A sub-menu's
    // own item comes before its contents.
    for (juce::PopupMenu::MenuItemIterator it(menu, false); it.next();)
    {
        const auto& item = it.getItem();
        out.push_back({path, &item});
        if (item.subMenu != nullptr)
            collect(*item.subMenu, path + "/" + item.text, out);
    }
}

inline const juce::PopupMenu::Item* find(const std::vector<MenuEntry>& entries, const juce::String& path,
                                         const juce::String& text)
{
    // Both must match exactly, and path names the enclosing menu without the item's own text.
    // Among duplicates the first in menu order wins.
    for (const auto& entry : entries)
        if (entry.path == path && entry.item->text == text)
            return entry.item;
    return nullptr;
}
} // namespace WindowTest
