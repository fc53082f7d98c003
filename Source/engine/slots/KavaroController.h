#pragma once

#include "engine/application/KavaroApplicationMessage.h"
#include "engine/slots/KavaroApplicationWindow.h"
#include "engine/slots/KavaroModule.h"
#include "engine/slots/KavaroSlotEditing.h"
#include "pyravin_core/containers/OwnedPointersArray.h"
#include "pyravin_core/messaging/MessageListener.h"

#include <atomic>
#include <memory>
#include <vector>

class KavaroAudioProcessor;

namespace Pyravin
{
class AudioApplication;
}

/**
 * Fills the ten slots with module instances and keeps in step: its own slot table, the chain processor's, the
 * slot metadata of the current program (each slot's module program as JSON) and the host parameters of each
 * slot's block. Replaced instances wait in a cache for reuse. A slot whose program names a model that is not
 * available yet stays empty and reports the model's name (getUnavailableModel), instead of failing.
 *
 * Message thread, except application message 6 (a host parameter of a slot is changing: a panel, MIDI,
 * automation, undo), which also arrives on the audio thread when MIDI moves a host parameter: it only reads
 * the slot table (single atomic pointers) and sets two processor parameters.
 *
 * One write rule for a slot parameter's value: each of the slot's processors is written once, and the host
 * parameter and the preset keep only what the processors took. A single value (a panel, MIDI, automation,
 * undo) reaches setSlotParameter through message 6. A whole module program (a preset load, an undone slot
 * change) is installed into each processor once (rebuildSlot), a model placed, reset or moved keeps what its
 * processors hold; then synchronizeAutomatableParameters writes what they play into the slot's host
 * parameters and the preset, by a call that asks the processors nothing (no message 6), so that no flag
 * decides who writes. The slots' panels report to it (KavaroSlotEditing): values, the gestures that frame
 * a drag (so the undo history records it), MIDI learn and a reset to the defaults reach the slot's host
 * parameters; values, metadata changes and a reset mark the preset modified. Every rearrangement of the chain
 * runs with the application's processing suspended.
 */
class KavaroController : public Pyravin::MessageListener, public KavaroSlotEditing
{
public:
    static constexpr int numSlots = 10;

    KavaroController();
    ~KavaroController() override;

    /** The application whose host parameters, current program, undo history and MIDI learn the controller
        works with; the application attaches the controller to its messages (KavaroApplicationMessage). */
    void setAudioApplication(Pyravin::AudioApplication* application) noexcept
    {
        this->application = application;
    }
    void setAudioProcessor(KavaroAudioProcessor* processor);
    /** Listens to the window's messages and refreshes its views; null forgets the window. The window's
       closing message (type 3) makes the controller forget it as well. */
    void setAudioApplicationEditor(KavaroApplicationWindow* window);
    KavaroApplicationWindow* getAudioApplicationEditor() const noexcept { return window; }

    bool isModuleRegistered(Kavaro::Model::Value model) const;
    /** Registered and buildable. */
    bool isModuleAvailable(Kavaro::Model::Value model) const;
    const KavaroModule* getModuleByName(const Pyravin::String& name) const;
    const KavaroModule* getModule(Kavaro::Model::Value model) const;

    /** Puts the model into the slot; null when the model is not registered or not available. */
    KavaroModule::Instance* insertModule(Kavaro::Model::Value model, int slot);
    void removeModule(int slot);
    void moveModule(int from, int to);
    void synchronizeModules();
    /** Rebuilds one slot from the current program's slot metadata, as synchronizeModules does for each, and
        writes the module's values into the slot's host parameters (an undone or redone slot change). */
    void synchronizeSlot(int slot);
    /** Writes every slot into the current program's slot metadata; no undo step. */
    void synchronizeState();
    /** What host parameter index controls: "-", the host parameter's name, "Unused" or model "/" parameter.
     */
    Pyravin::String resolveParameterName(int index) const;

    KavaroModule::Instance* getInstance(int slot) const noexcept
    {
        return instances[slot].load(std::memory_order_acquire);
    }
    int getNumCachedInstances() const noexcept { return static_cast<int>(instanceCache.size()); }
    /** The display name of the model the slot's program asked for when that model is not available; empty
        otherwise. */
    const Pyravin::String& getUnavailableModel(int slot) const noexcept { return unavailableModels[slot]; }

    /** The main window every module editor reports to: handed to the editors of the slots, then of the cache,
        and to every instance made later; null takes it away. */
    void setModuleMasterEditor(Pyravin::juce_ext::AudioApplicationEditor* editor);

    void onMessage(Pyravin::MessageBroadcaster* sender, const Pyravin::Message& message) override;

    /** A slot's panel: the gestures go to the slot's host parameter, a value to setParameterFromEditor, a
        reset to both processors; a value, a metadata change and a reset mark the preset modified. A cached
        instance's panel reaches nothing else. */
    void beginGesture(const KavaroModuleEditorHandle* from, int parameter) override;
    void setParameter(const KavaroModuleEditorHandle* from, int parameter, float value) override;
    void endGesture(const KavaroModuleEditorHandle* from, int parameter) override;
    void resetToDefaults(const KavaroModuleEditorHandle* from) override;
    void metadataChanged(const KavaroModuleEditorHandle* from, const Pyravin::String& key) override;
    void learnMidi(const KavaroModuleEditorHandle* from, int scope,
                   const Pyravin::MidiLearnRequest::Data& request) override;

private:
    void registerModule(Kavaro::Model::Value model);
    KavaroModule::Instance* createModule(Kavaro::Model::Value model);
    void moveInstanceToCache(int slot);
    void placeInstance(int slot, KavaroModule::Instance* instance);
    void emptySlot(int slot);
    /** Installs the slot's module program from the current program's slot metadata, each processor once, as
        a whole: a new instance takes it over (no lock or veto is asked, every parameter's hook runs once),
        an instance of the same model takes each stored value it allows, in the stored order. The program
        also holds what no host parameter has (the module's metadata, parameters beyond the slot's block).
        Then the slot's host parameters and the preset follow what the processors took. */
    void rebuildSlot(int slot);
    /** The slot's host parameters and the preset take the first processor's values, which the processors
        play already: not through message 6, so the processors are not asked again and a value a lock would
        refuse is copied all the same. Message thread. */
    void synchronizeAutomatableParameters(int slot, KavaroModule::Instance& instance);
    /** Whether a slot metadata write is an undo step (a change the user made) or not (the program brought up
        to the modules). */
    enum class Record
    {
        no,
        yes
    };
    void writeSlotMetadata(int slot, Record record);
    /** Message 6: a host parameter of a slot's block is changing; the answer goes back in the change. */
    void onSlotParameterChanged(KavaroApplicationMessage::SlotParameterChange& change);
    /** The one write of a single slot parameter's value, whichever way it came (a panel, MIDI, automation,
        undo): each processor once, through KavaroModule::setOnBothProcessors, so that neither keeps a value
        one of them refuses (its lock or its veto); false then, and the host parameter and the preset keep
        their value. An empty slot refuses nothing. Any thread: it reads the slot table only. */
    bool setSlotParameter(int slot, int parameter, float value);
    /** A panel's value: through the slot's host parameter when the parameter has one (its change reaches
        setSlotParameter as every other one does), else straight to setSlotParameter. */
    void setParameterFromEditor(int slot, int parameter, float value);
    void onWindowMessage(const Pyravin::Message& message);
    /** The slot whose instance has the editor, or -1 (a cached instance's editor, or none). */
    int findSlotOfEditor(const KavaroModuleEditorHandle* editor) const;
    /** The host parameter of the editor's slot for its parameter, or -1 (none, or beyond the slot's block).
     */
    int findHostParameterOfEditor(const KavaroModuleEditorHandle* editor, int parameter) const;
    void markPresetModified();
    void adoptEditor(KavaroModule::Instance& instance);

    Pyravin::AudioApplication* application = nullptr;
    Pyravin::juce_ext::AudioApplicationEditor* moduleMasterEditor = nullptr;
    KavaroAudioProcessor* audioProcessor = nullptr;
    KavaroApplicationWindow* window = nullptr;
    std::vector<KavaroModule> modules;
    std::atomic<KavaroModule::Instance*> instances[numSlots] = {};
    std::vector<std::unique_ptr<KavaroModule::Instance>> instanceCache;
    Pyravin::String unavailableModels[numSlots];
};
