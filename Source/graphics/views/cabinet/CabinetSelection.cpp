/*
 * Treats the preset metadata as the one record of what is chosen: the populate methods read it to
 * fill the selectors, and selector changes and button steps write it back. Entries found at run
 * time use item ids from 1000 up, so an id minus 1000 is a position in the cabinet references or
 * in a half's irFiles. That list is filled by populateIRSelector, which therefore has to run
 * before an impulse response can be picked or stepped to. Dialogs answer later, so their callbacks
 * first check that the view still exists and then repopulate the selector from the metadata.
 */
#include "graphics/views/cabinet/CabinetComponent.h"

#include "cabinet/KavaroCabinetManager.h"
#include "graphics/popups/alerts/AlertManager.h"
#include "juce_ext/AudioApplication.h"
#include "pyravin_core/files/FileIterator.h"
#include "pyravin_gui_basics/dialogs/AsyncDialogs.h"

#include <sys/stat.h>
#include <utility>
#include <vector>

// The view's choices of cabinet and impulse response: the four selectors, the files behind them, and the
// buttons that step through them or choose the type that plays.

namespace
{
using Metadata = KavaroAudioApplication::Metadata;

juce::String text(const Pyravin::String& value)
{
    return Pyravin::juce_ext::toJuceString(value);
}

/** Leading and trailing blanks (U+0020 only) removed. */
juce::String trimBlanks(const juce::String& value)
{
    return value.trimCharactersAtStart(" ").trimCharactersAtEnd(" ");
}

/** The string of a metadata value, empty for any other kind. */
juce::String stringOf(const Pyravin::Variant& value)
{
    return value.isString() ? text(value.stringValue()) : juce::String();
}

/** Impulse responses are read from regular files only (no folders, devices, pipes or sockets). */
bool isRegularFile(const juce::String& path)
{
    struct stat info;
    // stat follows symbolic links, so a link to a regular file passes. An empty path is refused
    // before stat is called.
    return path.isNotEmpty() && ::stat(path.toRawUTF8(), &info) == 0 && S_ISREG(info.st_mode);
}
} // namespace

//======================================================================================================================
// Selectors.

void CabinetComponent::populateCabinetSelectors()
{
    // The stored names are read before the menus are built, because ticks and selection are
    // decided by comparing against them.
    juce::String current[2];
    for (auto& half : halves)
    {
        half.modelSelector.clear(juce::dontSendNotification);
        half.modelSelector.addItem("Disconnected", 1);
        half.modelSelector.addSeparator();
        current[half.cabinet] = stringOf(application.getMetadataValue(half.modelKey));
    }

    // A vector of pairs, not a map, keeps the models in the order in which the references first
    // name them.
    std::vector<std::pair<juce::String, juce::StringArray>> groups;
    const auto& references = cabinetManager.getCabinetReferences();
    for (int i = 0; i < references.size(); ++i)
    {
        const auto name = text(references[i].name);
        // The name is cut at the first separator: "A - B - C" gives model "A" and microphone "B -
        // C". A name without the separator gets no menu entry.
        const int cut = name.indexOf(" - ");
        if (cut < 0)
            continue;
        const auto model = trimBlanks(name.substring(0, cut));
        const auto microphone = trimBlanks(name.substring(cut + 3));
        auto group =
            std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == model; });
        if (group == groups.end())
        {
            groups.emplace_back(model, juce::StringArray());
            // emplace_back may move the vector's storage and invalidate iterators, so the iterator
            // is taken anew.
            group = groups.end() - 1;
        }
        group->second.addIfNotAlreadyThere(microphone);
    }

    // Id 1, Disconnected, stays selected when the stored name is missing or matches no listed
    // cabinet.
    int selected[2] = {1, 1};
    for (const auto& [model, microphones] : groups)
    {
        juce::PopupMenu menus[2];
        bool holdsCurrent[2] = {false, false};
        for (const auto& microphone : microphones)
        {
            const auto full = model + " - " + microphone;
            const int index = cabinetManager.getCabinetIndex(Pyravin::juce_ext::fromJuceString(full));
            if (index == -1)
                continue;
            // A cabinet that failed stays in the menu but cannot be chosen.
            const bool enabled = !references[index].isFailed();
            for (int cabinet = 0; cabinet < 2; ++cabinet)
            {
                const bool ticked = full == current[cabinet];
                if (ticked)
                {
                    selected[cabinet] = index + 1000;
                    holdsCurrent[cabinet] = true;
                }
                menus[cabinet].addItem(index + 1000, microphone, enabled, ticked);
            }
        }
        // The submenus go straight into the root menu, since ComboBox::addItem makes flat entries
        // only. The submenu holding the current microphone is ticked too, so the choice can be
        // found without opening each one.
        for (auto& half : halves)
            half.modelSelector.getRootMenu()->addSubMenu(model, menus[half.cabinet], true, nullptr,
                                                         holdsCurrent[half.cabinet], 0);
    }
    // Selected last, because setSelectedId finds its text among the items already present. Without
    // notification, or comboBoxChanged would write the metadata back.
    for (auto& half : halves)
        half.modelSelector.setSelectedId(selected[half.cabinet], juce::dontSendNotification);
}

// Lists the .wav files in the folder of the stored impulse response and selects the stored one.
// With no stored path, or a missing file, the selector offers only "Load...".
void CabinetComponent::populateIRSelector(int cabinet)
{
    auto& half = this->cabinet(cabinet);
    auto& selector = half.irSelector;
    selector.clear(juce::dontSendNotification);
    selector.addItem("Load...", 1);
    selector.addSeparator();

    const auto path = stringOf(application.getMetadataValue(half.irPathKey));
    const Pyravin::File file(Pyravin::juce_ext::fromJuceString(path));
    const bool exists = path.isNotEmpty() && file.existsAsFile();
    if (exists)
    {
        auto& files = half.irFiles;
        files.clear();
        for (auto entries = file.getParentDirectory().iterator(); entries.hasNext();)
        {
            const auto entry = entries.next();
            // The extension is compared without regard to case, so "Room.WAV" is listed as well.
            if (isRegularFile(text(entry.getFullPath())) &&
                text(entry.getFileExtension(true)).equalsIgnoreCase(".wav"))
                files.add(entry);
        }
        // Sorting has to come before the items are added, because an item's id is its file's
        // position in this list.
        if (files.size() >= 2)
            files.sort(Pyravin::File::CaseInsensitiveTypeAndNameComparator::getInstance(), 0,
                       files.size() - 1, true);
        // Stays -1 when the stored file is not among those listed, for example because it has
        // another extension; then nothing is selected.
        int current = -1;
        for (int k = 0; k < files.size(); ++k)
        {
            selector.addItem(text(files[k].getFileName(false)), 1000 + k);
            if (files[k] == file)
                current = k;
        }
        if (current >= 0)
            selector.setSelectedId(1000 + current, juce::dontSendNotification);
    }
    half.irWarningIcon.setTooltip("Error loading IR from path:\n" + text(file.getFullPath()) +
                                  ".\nCheck if the file exists on your drive");
    // An empty path is an ordinary state and shows no warning; only a stored path whose file is
    // missing does.
    half.irWarningIcon.setVisible(!exists && path.isNotEmpty());
}

void CabinetComponent::refreshView()
{
    populateCabinetSelectors();
    populateIRSelector(0);
    populateIRSelector(1);
}

// Finds which half the selector belongs to by address, then turns the item id back into a name or
// path for the metadata.
void CabinetComponent::comboBoxChanged(juce::ComboBox* comboBox)
{
    const int id = comboBox->getSelectedId();
    for (auto& half : halves)
    {
        if (comboBox == &half.modelSelector)
        {
            const auto& references = cabinetManager.getCabinetReferences();
            // Everything but a valid reference disconnects the cabinet. With three references, ids
            // 1000 to 1002 are valid, while 1003 gives position 3 and clears the key.
            if (id <= 1 || id - 1000 < 0 || id - 1000 >= references.size())
                application.setMetadataValue(half.modelKey, Pyravin::Variant());
            else
                application.setMetadataValue(half.modelKey, Pyravin::Variant(references[id - 1000].name));
            repaint();
            return;
        }
        if (comboBox == &half.irSelector)
        {
            if (id <= 0)
                application.setMetadataValue(half.irPathKey, Pyravin::Variant());
            else if (id == 1)
                loadImpulseResponseFile(half.cabinet);
            else if (id - 1000 >= 0 && id - 1000 < half.irFiles.size())
            {
                const auto path = half.irFiles[id - 1000].getFullPath();
                // The file may have gone since the list was built, so it is checked again. A
                // failed check skips the metadata write, and a refused write ends in the same
                // alert.
                if (!isRegularFile(text(path)) ||
                    !application.setMetadataValue(half.irPathKey, Pyravin::Variant(path)).isSuccess())
                    showIRLoadingErrorAlert(half.cabinet);
                repaint();
            }
            return;
        }
    }
    repaint();
}

// The dialog opens at this half's own file if it exists, else at the other half's, else in the
// documents folder.
void CabinetComponent::loadImpulseResponseFile(int cabinet)
{
    const auto& half = this->cabinet(cabinet);
    const auto own = stringOf(application.getMetadataValue(half.irPathKey));
    const auto other = stringOf(application.getMetadataValue(partnerOf(half).irPathKey));
    juce::File start;
    if (own.isNotEmpty() && juce::File(own).existsAsFile())
        start = juce::File(own);
    else if (other.isNotEmpty() && juce::File(other).existsAsFile())
        start = juce::File(other);
    else
        start = juce::File(
            text(Pyravin::File::getSpecialLocation(Pyravin::File::SpecialLocation::documents).getFullPath()));

    juce::Component::SafePointer<CabinetComponent> view(this);
    Pyravin::juce_ext::AsyncDialogs::get().chooseFile(
        false, "Select an Impulse Response file to load...", start, "*.wav",
        [view, cabinet](const juce::File& picked)
        {
            if (view == nullptr)
                return;
            // An empty File means that the dialog was cancelled; the stored path is then left
            // alone.
            if (picked != juce::File())
            {
                auto& chosen = view->cabinet(cabinet);
                const auto path = picked.getFullPathName();
                if (isRegularFile(path) &&
                    view->application
                        .setMetadataValue(chosen.irPathKey,
                                          Pyravin::Variant(Pyravin::juce_ext::fromJuceString(path)))
                        .isSuccess())
                    chosen.irSelector.setText(picked.getFileNameWithoutExtension(),
                                              juce::dontSendNotification);
                else
                    view->showIRLoadingErrorAlert(cabinet);
            }
            // Runs after a cancel too: "Load..." is still the selected item, and this puts the
            // stored file back. After a successful choice it lists the new file's folder.
            view->populateIRSelector(cabinet);
        });
}

// Once the box is closed the selector is filled again, so it stops showing the rejected file and
// returns to the stored one.
void CabinetComponent::showIRLoadingErrorAlert(int cabinet)
{
    juce::Component::SafePointer<CabinetComponent> view(this);
    Pyravin::juce_ext::AsyncDialogs::get().showMessageBox(
        juce::MessageBoxIconType::WarningIcon, "Error",
        "The selected audio file format is not valid for this plug-in.", "OK",
        AlertManager::getAlertParent(*this),
        [view, cabinet](int)
        {
            if (view != nullptr)
                view->populateIRSelector(cabinet);
        });
}

//======================================================================================================================
// Buttons.

void CabinetComponent::stepInternalCabinet(int cabinet, bool next)
{
    const auto& key = this->cabinet(cabinet).modelKey;
    const auto& value = application.getMetadataValue(key);
    // Without a stored model the search starts from -1, which stands for no cabinet.
    const int current = value.isString() ? cabinetManager.getCabinetIndex(value.stringValue()) : -1;
    const int target = next ? cabinetManager.getNextValidCabinetIndex(current, true)
                            : cabinetManager.getPreviousValidCabinetIndex(current, true);
    // No valid cabinet was found in that direction, so the half becomes disconnected.
    if (target == -1)
    {
        application.setMetadataValue(key, Pyravin::Variant());
        return;
    }
    application.setMetadataValue(key, Pyravin::Variant(cabinetManager.getCabinetReferences()[target].name));
    repaint();
}

// Steps through irFiles as last listed, wrapping at both ends. Nothing happens if the stored file
// is not in the list or has no neighbour there.
void CabinetComponent::stepImpulseResponse(int cabinet, bool next)
{
    auto& half = this->cabinet(cabinet);
    const Pyravin::File file(
        Pyravin::juce_ext::fromJuceString(stringOf(application.getMetadataValue(half.irPathKey))));
    const auto& files = half.irFiles;
    int k = -1;
    for (int i = 0; i < files.size() && k < 0; ++i)
        if (files[i] == file)
            k = i;
    if (k < 0 || files.size() < 2)
        return;
    const int last = files.size() - 1;
    // With three files last is 2: next from 2 gives 0, and previous from 0 gives 2.
    const int target = next ? (k == last ? 0 : k + 1) : (k == 0 ? last : k - 1);
    const auto path = files[target].getFullPath();
    // The selector moves only after the metadata has accepted the path, so it does not show a file
    // that was refused.
    if (isRegularFile(text(path)) &&
        application.setMetadataValue(half.irPathKey, Pyravin::Variant(path)).isSuccess())
        half.irSelector.setSelectedId(1000 + target, juce::dontSendNotification);
    else
        showIRLoadingErrorAlert(cabinet);
}

// Only the type key is written; the stored model and impulse response path remain, so switching
// back finds them again.
void CabinetComponent::selectCabinetType(int cabinet, bool internal)
{
    application.setMetadataValue(
        this->cabinet(cabinet).typeKey,
        Pyravin::Variant(internal ? KavaroAudioProcessor::Metadata::Value::CabTypeInternal
                                  : KavaroAudioProcessor::Metadata::Value::CabTypeExternal));
    repaint();
}

void CabinetComponent::storeCabinetLink(juce::Button& button, const Pyravin::String& key)
{
    application.setMetadataValue(key, Pyravin::Variant(button.getToggleState()));
    repaint();
}
