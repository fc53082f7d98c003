#pragma once

#include "pyravin_components/midi/MidiBinding.h"
#include "pyravin_components/midi/MidiBindingChangeBroadcaster.h"
#include "pyravin_components/midi/MidiBindingTables.h"
#include "pyravin_core/containers/Array.h"
#include "pyravin_core/containers/HashMap.h"
#include "pyravin_core/containers/Set.h"
#include "pyravin_core/files/File.h"
#include "pyravin_core/files/StoredFile.h"
#include "pyravin_core/services/Result.h"
#include "pyravin_core/threads/PublishedSnapshot.h"

#include <atomic>
#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Pyravin
{

class Program;

/** Owns the MIDI bindings of the two scopes (the current preset's and the installation's global ones), runs
   the learning loop (a target is armed, the next suitable message completes the binding), answers which
   bindings a message has, edits and removes bindings and tells its listeners about every change.

    Preset bindings take precedence: a message number with any preset binding of a message type ignores the
    global bindings of that type and number. Within one set a target occurs at most once, and a special action
    (other than "Preset - User selected") keeps one message per scope.

    Threads: every change runs on the message thread, which builds a new MidiBindingTables for it (learn
    completion, import, Min and Max, removal, a preset's bindings on program load), publishes it in one atomic
    step and frees the states it replaced once the audio thread no longer holds them (takeReleasedTables).
    The audio thread reads the published state through AudioThreadReader, without lock or allocation, and
    takes part in learning only by claiming the armed learn (claimLearning) and handing the message to the
    message thread, which completes it (completeLearning): the tables change, the global file is written for
    a global binding and the listeners are told there, and isLearning() stays true until the tables hold the
    new binding. Listeners are always called on the message thread.

    The MIDI settings popup reads getTables() (or getBindingList) and changes bindings through the range
    setters, the removals and the import on the message thread; each change is published at once. */
class MidiLearnHandler : public MidiBindingChangeBroadcaster
{
public:
    using BindingSet = MidiBindingTables::BindingSet;
    using BindingMap = MidiBindingTables::BindingMap;

    /** parameterNames are the names of the application's parameters; a name's index is the parameter id of a
        binding to it. bindingsKey is the program metadata key holding the preset bindings ("MIDI Bindings").
     */
    MidiLearnHandler(const Array<String>& parameterNames, const String& bindingsKey);
    /** As above, with the file that keeps the global bindings, read, kept aside and saved through
        globalFileStore (the application's list of its files); the global bindings are read from it at once (a
        missing or unreadable file leaves them empty). */
    MidiLearnHandler(const Array<String>& parameterNames, const File& globalFile,
                     const StoredFile& globalFileStore, const String& bindingsKey);
    /** The parameter names are those of program, in its parameter order. */
    MidiLearnHandler(const Program& program, const File& globalFile, const StoredFile& globalFileStore,
                     const String& bindingsKey);
    ~MidiLearnHandler() override = default;

    const String& getBindingsKey() const noexcept { return bindingsKey; }

    //==================================================================================================================
    // Learning, message thread.

    /** Arms learning for a copy of binding (its scope, target, range, extra value and tap flag); a "Tap
       Tempo" target always learns a tap binding. With replaced, the completion removes that existing binding.
       A completion the audio thread handed over for an earlier arming is ignored. */
    void startLearningLoop(MidiBinding binding, const MidiMessageReference* replaced);
    void stopLearningLoop();
    /** True from arming until a completion with the stop flag has published the binding, or until stopped. */
    bool isLearning() const noexcept
    {
        return (learnState.load(std::memory_order_acquire) & stateMask) != idle;
    }
    /** The target of the last arming (a parameter index or a special action); -1 before the first. Message
        thread. */
    int32_t getLearningTarget() const noexcept { return pending.parameterId; }

    /** Completes the armed binding with the message: clears what it replaces, adds it to its scope, publishes
        the tables, writes the global file for a global change and tells the listeners (change 0). Learning
        stays armed unless stop is set. Null when not learning. */
    const MidiBinding* saveCurrentLearning(const MidiLearnMessage& message, bool stop);
    /** saveCurrentLearning for a message the audio thread claimed with token; null when learning was stopped
        or armed again since the claim. */
    const MidiBinding* completeLearning(const MidiLearnMessage& message, bool stop, uint32_t token);

    //==================================================================================================================
    // Learning, audio thread: no lock, no allocation.

    /** Claims the armed learn for one message. With stop, later messages find it claimed until the message
        thread completes it (or returnLearning gives it back). 0 when nothing is armed or it is claimed. */
    uint32_t claimLearning(bool stop) noexcept;
    /** Gives a claim back when its message could not be handed over; the next message claims it again. */
    void returnLearning(uint32_t token) noexcept;

    //==================================================================================================================
    // Reading the tables.

    /** The published tables; on the message thread only, valid until the next change there. */
    const MidiBindingTables& getTables() const noexcept { return tables.getCurrent(); }

    /** Holds the published tables on the audio thread for its lifetime (one real-time reader at a time). */
    class AudioThreadReader
    {
    public:
        explicit AudioThreadReader(const MidiLearnHandler& handler) noexcept : reader(handler.tables) {}
        const MidiBindingTables& getTables() const noexcept { return reader.get(); }

    private:
        PublishedSnapshot<MidiBindingTables>::Reader reader;
    };

    /** Message thread: the replaced tables the audio thread no longer holds, for the caller to free. A caller
        that queues pointers into the tables takes them before it empties its queue and frees them after. */
    std::vector<std::unique_ptr<const MidiBindingTables>> takeReleasedTables()
    {
        return tables.takeReleased();
    }
    size_t getNumRetiredTables() const noexcept { return tables.getNumRetired(); }

    // Message-thread look-ups of the published tables.
    bool hasCCBinding(uint8_t number) const
    {
        return getTables().getBindingsInForce(MidiMessageType::ControlChange, number) != nullptr;
    }
    /** The preset set of the number when it has bindings, otherwise the global one; ask hasCCBinding first.
     */
    const BindingSet& getCCBindings(uint8_t number) const
    {
        return setOrEmpty(getTables().getBindingsInForce(MidiMessageType::ControlChange, number));
    }
    bool hasPCBinding(uint8_t number) const
    {
        return getTables().getBindingsInForce(MidiMessageType::ProgramChange, number) != nullptr;
    }
    const BindingSet& getPCBindings(uint8_t number) const
    {
        return setOrEmpty(getTables().getBindingsInForce(MidiMessageType::ProgramChange, number));
    }

    /** A copy of the binding of parameterId under that number, or none() when there is none (also for a type
        or message type other than 0 and 1). */
    MidiBinding getBinding(int32_t type, int32_t messageType, int32_t parameterId, uint8_t number) const;
    /** Every binding of a scope, CC map first, then PC, each in map order: the rows of a bindings table. */
    Array<MidiBinding> getBindingList(bool global) const;

    //==================================================================================================================
    // Changes, message thread.

    /** Change the range end of the first binding of the target in the scope (CC map first, then PC); nothing
        happens when the target has no binding. */
    void setPresetBindingMinValue(int32_t parameterId, float value)
    {
        setRangeEnd(false, false, parameterId, value);
    }
    void setPresetBindingMaxValue(int32_t parameterId, float value)
    {
        setRangeEnd(false, true, parameterId, value);
    }
    void setGlobalBindingMinValue(int32_t parameterId, float value)
    {
        setRangeEnd(true, false, parameterId, value);
    }
    void setGlobalBindingMaxValue(int32_t parameterId, float value)
    {
        setRangeEnd(true, true, parameterId, value);
    }

    /** Change the range end of the target's binding under that message only (a row of a bindings table);
        nothing happens when the scope has no such binding. */
    void setPresetBindingMinValue(int32_t parameterId, const MidiMessageReference& message, float value)
    {
        setRangeEnd(false, false, parameterId, value, &message);
    }
    void setPresetBindingMaxValue(int32_t parameterId, const MidiMessageReference& message, float value)
    {
        setRangeEnd(false, true, parameterId, value, &message);
    }
    void setGlobalBindingMinValue(int32_t parameterId, const MidiMessageReference& message, float value)
    {
        setRangeEnd(true, false, parameterId, value, &message);
    }
    void setGlobalBindingMaxValue(int32_t parameterId, const MidiMessageReference& message, float value)
    {
        setRangeEnd(true, true, parameterId, value, &message);
    }

    /** Removes the preset binding of the target under the referenced message and tells the listeners (4). */
    MidiBinding removePresetBinding(int32_t parameterId, const MidiMessageReference& reference);
    /** Removes the binding of the target under the referenced message, without telling anyone; a global
        removal saves the global bindings. Returns the removed binding or none(). */
    MidiBinding removeBinding(int32_t parameterId, const MidiMessageReference& reference, bool preset);
    /** removeBinding in the global scope, then tells the listeners (4). */
    MidiBinding removeGlobalBinding(int32_t parameterId, const MidiMessageReference& reference);
    /** Removes every global special-action binding of the referenced message and saves the global bindings.
     */
    void removeSpecialParameterBindingsByMessageReference(const MidiMessageReference& reference);
    void clearPresetBindings();

    /** The target name of a parameter id (parameter name or special action), empty when it is neither. */
    String getTargetName(int32_t parameterId) const;
    /** The parameter id of a target name (first parameter of that exact name, else a special action), or -1.
     */
    int32_t getTargetId(const String& name) const;

    //==================================================================================================================
    /** Writes the "CC" and "PC" arrays of the preset (or global) scope into object, which must be an object;
        an array whose map is empty is not written unless withEmptyArrays is set. */
    void exportBindingsToJSON(Variant& object, bool preset, bool withEmptyArrays = false) const;
    /** Replaces the bindings of the scope with those read from json. Entries with a message number outside 0
        to 127, an unknown target or a non-numeric range are skipped; in the global scope, entries of which
        none is usable are a failure. A tap binding's range ends are held to +-maximumTapRangeEnd. Nothing
        changes on failure. */
    Result importBindingsFromJSON(const Variant& json, bool preset);
    /** The preset bindings of a program's "MIDI Bindings" value. A preset without bindings must not keep the
        previous preset's: null, an object without "CC" and "PC" and any unreadable value clear the preset
        scope. */
    Result importPresetBindingsFromJSON(const Variant& json);
    /** Stores the preset bindings in the program's bindings-key metadata entry; false, and the program
        unchanged, when it has no such entry. */
    bool copyPresetBindingsIntoProgram(Program& program) const;

    /** Writes the global bindings to the global file (atomically: the old file stays on failure), followed
        by the file's entries this version cannot use and its other members, as they were read (see
        getGlobalFileIssue); a binding read from an entry of the file goes back as that entry when it did not
        change, and keeps the entry's other members and unchanged numbers when it did. A failure says "Error
       writing file: ", the file's full path, an empty line and the system's reason.

        Another instance may share the file (its settings elsewhere, its documents here): the save holds the
        lock of the file's folder (BankFiles::lockFolder, which bank saves of that folder take too) from
       reading the file to renaming its replacement over it. When the file changed since this handler last
       read or wrote it, this handler's changes since then are applied onto what the file holds (the bindings
       it removed are removed, those it added or changed replace theirs), and the result becomes the global
        bindings here as well as the file's content. A file there that cannot be read is never written over:
        it is kept aside first (StoredFile::keepAside), which is logged and told once through
        takeGlobalFileNotice; when it cannot be renamed, nothing is written. */
    virtual Result persistGlobalBindings();
    /** What a save did to the global file that the player should hear of (an unreadable file kept aside),
        once; none otherwise. The window asks for it in its idle step. */
    std::optional<String> takeGlobalFileNotice() { return std::exchange(globalFileNotice, std::nullopt); }
    /** The failure of the last save that a change of the global bindings made by itself (a learn, a Min or
        Max, a removal), once; none when that save succeeded or the failure was taken already. The window asks
        for it in its idle step and tells the player that the change will not outlast the session. */
    std::optional<Result> takeGlobalSaveFailure() { return std::exchange(globalSaveFailure, std::nullopt); }
    /** Writes the global bindings to a file the user chose, "CC" and "PC" even when empty, so that every
        exported file imports back. */
    Result exportGlobalBindingsToFile(const File& file) const;
    /** Replaces the global bindings with those of the file; the global file itself is not rewritten. Only a
        regular file within maximumFileBytes is read. An empty object, which the global file holds once its
        last binding is removed, reads as no bindings. The success message says how many entries were taken
       and how many skipped, with the reason for the first one skipped. */
    Result importGlobalBindingsFromFile(const File& file);

    /** Bytes of a bindings file that is read: a few hundred bindings take some tens of kilobytes. */
    static constexpr int64_t maximumFileBytes = 4ll * 1024 * 1024;
    /** The largest magnitude of a tap binding's Min or Max: the span between them stays a finite float. */
    static constexpr float maximumTapRangeEnd = 1.0e30f;
    const File& getGlobalFile() const noexcept { return globalFile; }
    /** What the player should hear of the global file read at construction: why it was not read ("Global
        MIDI bindings not loaded: " and the reason), or how many of its entries were skipped, with the reason
        for the first. Entries this version cannot use (an unknown target, a Min that is no number, a missing
        Max) stay in the file: every save writes them back as they were, as it does the file's members other
        than "CC" and "PC"; an entry that repeats an earlier entry's target and number is dropped. Empty when
        the file was read whole, or when there was none. The handler's owner tells it (the handler prints
        nothing of it). */
    const String& getGlobalFileIssue() const noexcept { return globalFileIssue; }

private:
    struct ReplacedReference
    {
        int32_t parameterId = -1;
        int32_t messageType = MidiMessageType::None;
        int32_t data = -1;
    };

    // The learn state: the arming's generation above the two state bits.
    static constexpr uint32_t idle = 0, armed = 1, claimed = 2, stateMask = 3, generationStep = 4;

    static const BindingSet& setOrEmpty(const BindingSet* set) noexcept
    {
        return set != nullptr ? *set : emptySet;
    }
    static bool removeWhere(BindingMap& map, const auto& shouldRemove);
    static bool removeFromSet(BindingMap& map, uint8_t number, int32_t parameterId, MidiBinding* removed);
    /** False when the set of the binding's number holds its target already (the binding is not added). */
    static bool addToSet(BindingMap& map, const MidiBinding& binding);
    static bool removeGlobalSpecialBindings(MidiBindingTables& next, const MidiMessageReference& reference);

    /** A copy of the published tables to change. */
    std::unique_ptr<MidiBindingTables> copyTables() const
    {
        return std::make_unique<MidiBindingTables>(getTables());
    }
    void publish(std::unique_ptr<MidiBindingTables> next);
    /** A binding's place: its message type and number and its target. */
    struct BindingKey
    {
        int32_t messageType;
        int32_t number;
        int32_t parameterId;
        auto operator<=>(const BindingKey&) const = default;
    };
    /** A usable entry of the global file as it stood, with the binding read from it. */
    struct StoredEntry
    {
        Variant entry;
        MidiBinding read;
    };
    using StoredEntries = std::map<BindingKey, StoredEntry>;
    /** What an import took and what it skipped, with the reason for the first skipped entry. */
    struct ImportReport
    {
        int taken = 0;
        int skipped = 0;
        String firstSkipReason;
        /** The skipped entries that are kept (under "CC" and "PC") and the members other than those. */
        Variant unused{Variant::Type::Object};
        /** In the global scope, the entries taken, by the place of their binding. */
        StoredEntries takenEntries;
    };
    /** importBindingsFromJSON with its report; in the global scope, entries of which none is usable fail. */
    Result importBindings(const Variant& json, bool preset, ImportReport& report);
    Result readBindings(const Variant& json, bool preset, BindingMap& cc, BindingMap& pc,
                        ImportReport& report) const;
    void readEntries(const Array<Variant>& entries, bool preset, int32_t messageType, BindingMap& into,
                     ImportReport& report) const;
    /** Reads the bindings of a bindings file into cc and pc, with the failures importGlobalBindingsFromFile
        gives (its content named by subject: "The selected file" for an import); the tables stay as they are.
        The global file is read through its store, a file the user chose within maximumFileBytes. */
    Result readBindingsFile(const File& file, const StoredFile* store, const String& subject, BindingMap& cc,
                            BindingMap& pc, ImportReport& report) const;
    /** On failure, the message is the system's reason. With withUnused, the global file's unused entries and
        members follow the bindings, and a binding read from one of its entries is written as that entry. The
        global file is saved through its store, a file the user chose by WholeFileWriter. */
    Result writeGlobalBindings(const File& file, const StoredFile* store, bool withEmptyArrays,
                               bool withUnused) const;
    /** exportBindingsToJSON; with stored, a binding read from a stored entry is written as that entry:
        unchanged when the binding is, else with the members of what changed replaced and those it lacks
       added.
     */
    void writeBindings(Variant& object, bool preset, bool withEmptyArrays, const StoredEntries* stored) const;

    using KeyedBindings = std::map<BindingKey, MidiBinding>;
    static KeyedBindings keyed(const BindingMap& cc, const BindingMap& pc);
    static bool sameBinding(const MidiBinding& a, const MidiBinding& b);
    static bool sameBindings(const KeyedBindings& a, const KeyedBindings& b);
    /** Under the folder lock, before the global file is written: keeps an unreadable file aside, or brings
        what another instance stored into the global bindings (see persistGlobalBindings). A failure when an
        unreadable file could not be renamed aside. */
    Result mergeWithGlobalFile();
    /** persistGlobalBindings for a change made here; its failure is kept for takeGlobalSaveFailure. */
    void saveGlobalBindings();
    /** With message, only the target's binding under that message; without, the first one found. */
    void setRangeEnd(bool global, bool isMax, int32_t parameterId, float value,
                     const MidiMessageReference* message = nullptr);

    Array<String> parameterNames;
    String bindingsKey;
    File globalFile;
    /** How the global file is read, kept aside and saved; null without one. */
    const StoredFile* globalStore = nullptr;
    String globalFileIssue;
    /** The global bindings as the global file held them when this handler last read or wrote it. */
    KeyedBindings storedGlobal;
    /** The global file's entries and members this version does not use, as ImportReport::unused. */
    Variant unusedGlobal{Variant::Type::Object};
    /** The global file's usable entries as this handler last read them (the members this version does not
        know and the numbers as they were written, for the saves). */
    StoredEntries storedGlobalEntries;
    std::optional<String> globalFileNotice;

    PublishedSnapshot<MidiBindingTables> tables{std::make_unique<MidiBindingTables>()};
    std::atomic<uint32_t> learnState{idle};
    MidiBinding pending = MidiBinding::none();
    MidiBinding completed = MidiBinding::none();
    ReplacedReference replaced;
    std::optional<Result> globalSaveFailure;

    static const BindingSet emptySet;
};

} // namespace Pyravin
