#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

/**
    The standalone program's settings file: a juce::PropertySet kept in the XML layout of JUCE's
    PropertiesFile (a "PROPERTIES" element holding one "VALUE" element per key, with the key in "name" and
    the value in "val", or a value that is itself XML as the element's child), so files written by either
    load in the other.

    Saving writes the whole document through Pyravin's FileOutputStream: a temporary file beside the settings
    file (its name with ".saving-" and six characters) takes every byte, each write checked and resumed when
    short, is synced and only then renamed over the old file. A full disk or a short write therefore leaves
   the old file as it was; the failure is logged and the changes stay unsaved, so a later save tries again.

    A file that exists but does not read as settings (cut short, empty, another format) is renamed aside at
    start, to its name with ".unreadable" (".unreadable-2", "-3", ... when that is taken; an earlier file kept
    aside is never replaced), with a log line; this session starts from empty settings and saves a new file.
    When it cannot be renamed, nothing is saved over it in this session. The window tells either (its notice).

    Message thread only.
*/
class SettingsFile : public juce::PropertySet, private juce::Timer
{
public:
    /** Reads the file. A change is saved autosaveDelayMs after it; with 0 or less, only when save() or
        saveIfNeeded() is called. */
    SettingsFile(const juce::File& file, int autosaveDelayMs);
    /** Saves changes not yet saved. */
    ~SettingsFile() override;

    /** Writes all values to the file (see the class comment); the failure, also logged, when it did not. */
    juce::Result save();
    /** Saves when a value changed since the last successful save. */
    juce::Result saveIfNeeded();
    bool needsToBeSaved() const;

    const juce::File& getFile() const noexcept { return file; }

    /** What happened to an unreadable file at start (kept aside, or neither read nor renamed); empty when the
        file read or was missing. */
    const juce::String& getLoadNotice() const noexcept { return loadNotice; }

    /** Called after each save with its outcome (the autosave's too). */
    std::function<void(const juce::Result&)> onSaved;

private:
    void load();
    /** The document save() writes, byte for byte as JUCE's PropertiesFile writes it. */
    juce::MemoryBlock createDocument();
    /** Renames the unreadable file aside; false (and saving off for this session) when that failed. */
    bool keepUnreadableFileAside();
    void propertyChanged() override;
    void timerCallback() override;

    juce::File file;
    int autosaveDelayMs;
    bool needsWriting = false;
    bool savingAllowed = true;
    juce::String loadNotice;
};
