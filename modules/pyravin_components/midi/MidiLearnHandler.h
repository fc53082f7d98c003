#pragma once

#include "pyravin_components/midi/MidiBinding.h"
#include "pyravin_components/midi/MidiBindingChangeBroadcaster.h"
#include "pyravin_core/containers/Array.h"
#include "pyravin_core/containers/HashMap.h"
#include "pyravin_core/containers/Set.h"
#include "pyravin_core/files/File.h"
#include "pyravin_core/services/Result.h"
#include "pyravin_core/threads/CriticalSection.h"

#include <atomic>
#include <cstdint>

namespace Pyravin
{

class Program;

/** Owns the MIDI bindings of the two scopes (the current preset's and the installation's global ones), runs
   the learning loop (a target is armed, the next suitable message completes the binding), answers which
   bindings a message has, edits and removes bindings and tells its listeners about every change.

    Preset bindings take precedence: a message number with any preset binding of a message type ignores the
    global bindings of that type and number. Within one set a target occurs at most once, and a special action
    (other than "Preset - User selected") keeps one message per scope.

    Threads: the audio thread completes learning (saveCurrentLearning) and applies bindings; everything else
    runs on the message thread. The tables are guarded by one lock held only for table work: the audio thread
    holds getLock() while it asks hasCCBinding/getCCBindings and iterates the set. Files are never written on
    the completing thread: a completion that changes global bindings marks the save as pending and calls
    onGlobalBindingsSaveRequested, whose override posts savePendingGlobalBindings to the message thread.
    Listeners are told outside the lock. */
class MidiLearnHandler : public MidiBindingChangeBroadcaster
{
public:
    using BindingSet = Set<MidiBinding>;
    using BindingMap = HashMap<uint8_t, BindingSet>;

    /** parameterNames are the names of the application's parameters; a name's index is the parameter id of a
        binding to it. bindingsKey is the program metadata key holding the preset bindings ("MIDI Bindings").
     */
    MidiLearnHandler(const Array<String>& parameterNames, const String& bindingsKey);
    /** As above, with the file that keeps the global bindings; the global bindings are read from it at once
        (a missing or unreadable file leaves them empty). */
    MidiLearnHandler(const Array<String>& parameterNames, const File& globalFile, const String& bindingsKey);
    /** The parameter names are those of program, in its parameter order. */
    MidiLearnHandler(const Program& program, const File& globalFile, const String& bindingsKey);
    ~MidiLearnHandler() override = default;

    const String& getBindingsKey() const noexcept { return bindingsKey; }

    //==================================================================================================================
    /** Arms learning for a copy of binding (its scope, target, range, extra value and tap flag); a "Tap
       Tempo" target always learns a tap binding. With replaced, the completion removes that existing binding.
     */
    void startLearningLoop(MidiBinding binding, const MidiMessageReference* replaced);
    void stopLearningLoop();
    bool isLearning() const noexcept { return learning.load(std::memory_order_acquire); }

    /** Completes the armed binding with the message: clears what it replaces, adds it to its scope and tells
        the listeners (change 0). Learning stays armed unless stop is set. Null when not learning. */
    const MidiBinding* saveCurrentLearning(const MidiLearnMessage& message, bool stop);

    //==================================================================================================================
    /** The lock guarding the tables: hold it while asking the four lookups below and iterating their sets. */
    CriticalSection& getLock() const noexcept { return lock; }

    bool hasCCBinding(uint8_t number) const { return hasBinding(presetCC, globalCC, number); }
    /** The preset set of the number when it has bindings, otherwise the global one; ask hasCCBinding first.
     */
    const BindingSet& getCCBindings(uint8_t number) const { return getBindings(presetCC, globalCC, number); }
    bool hasPCBinding(uint8_t number) const { return hasBinding(presetPC, globalPC, number); }
    const BindingSet& getPCBindings(uint8_t number) const { return getBindings(presetPC, globalPC, number); }

    /** A copy of the binding of parameterId under that number, or none() when there is none (also for a type
        or message type other than 0 and 1). */
    MidiBinding getBinding(int32_t type, int32_t messageType, int32_t parameterId, uint8_t number) const;

    //==================================================================================================================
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
        an array whose map is empty is not written. */
    void exportBindingsToJSON(Variant& object, bool preset) const;
    /** Replaces the bindings of the scope with those read from json. Entries with a message number outside 0
        to 127, an unknown target or a non-numeric range are skipped. Nothing changes on failure. */
    Result importBindingsFromJSON(const Variant& json, bool preset);
    /** The preset bindings of a program's "MIDI Bindings" value. A preset without bindings must not keep the
        previous preset's: null, an object without "CC" and "PC" and any unreadable value clear the preset
        scope. */
    Result importPresetBindingsFromJSON(const Variant& json);
    /** Stores the preset bindings in the program's bindings-key metadata entry; false, and the program
        unchanged, when it has no such entry. */
    bool copyPresetBindingsIntoProgram(Program& program) const;

    /** Writes the global bindings to the global file (atomically: the old file stays on failure). */
    virtual Result persistGlobalBindings();
    /** Writes the global bindings to a file the user chose. */
    Result exportGlobalBindingsToFile(const File& file) const;
    /** Replaces the global bindings with those of the file; the global file itself is not rewritten. */
    Result importGlobalBindingsFromFile(const File& file);
    const File& getGlobalFile() const noexcept { return globalFile; }

    //==================================================================================================================
    /** Whether global bindings changed on the audio thread and wait for savePendingGlobalBindings. */
    bool isGlobalSavePending() const noexcept { return globalSavePending.load(std::memory_order_acquire); }
    /** On the message thread: writes the global bindings when a save is pending. */
    void savePendingGlobalBindings();

protected:
    /** Called on the thread that completed a learning which changed global bindings; an override posts
        savePendingGlobalBindings to the message thread. */
    virtual void onGlobalBindingsSaveRequested() {}

    BindingMap& mapOf(bool global, int32_t messageType) noexcept;
    const BindingMap& mapOf(bool global, int32_t messageType) const noexcept;

private:
    struct ReplacedReference
    {
        int32_t parameterId = -1;
        int32_t messageType = MidiMessageType::None;
        int32_t data = -1;
    };

    static bool hasBinding(const BindingMap& preset, const BindingMap& global, uint8_t number);
    static const BindingSet& getBindings(const BindingMap& preset, const BindingMap& global, uint8_t number);
    static bool removeWhere(BindingMap& map, const auto& shouldRemove);
    static bool removeFromSet(BindingMap& map, uint8_t number, int32_t parameterId, MidiBinding* removed);
    static void addToSet(BindingMap& map, const MidiBinding& binding);

    bool removeGlobalSpecialBindingsLocked(const MidiMessageReference& reference);
    Result readBindings(const Variant& json, bool preset, BindingMap& cc, BindingMap& pc) const;
    void readEntries(const Array<Variant>& entries, bool preset, int32_t messageType, BindingMap& into) const;
    Result writeGlobalBindings(const File& file) const;
    void setRangeEnd(bool global, bool isMax, int32_t parameterId, float value);

    Array<String> parameterNames;
    String bindingsKey;
    File globalFile;

    mutable CriticalSection lock;
    std::atomic<bool> learning{false};
    std::atomic<bool> globalSavePending{false};
    MidiBinding pending = MidiBinding::none();
    /** The binding as the last completion left it, written only by the completing thread: the caller reads it
        after the lock is released, while the message thread may already arm the next learning. */
    MidiBinding completed = MidiBinding::none();
    ReplacedReference replaced;

    BindingMap presetCC{16, 0.75f};
    BindingMap presetPC{16, 0.75f};
    BindingMap globalCC{16, 0.75f};
    BindingMap globalPC{16, 0.75f};

    static const BindingSet emptySet;
};

} // namespace Pyravin
