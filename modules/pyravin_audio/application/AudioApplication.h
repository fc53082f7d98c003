#pragma once

#include "pyravin_audio/application/Event.h"
#include "pyravin_audio/application/MidiEvent.h"
#include "pyravin_components/banks/ApplicationDescriptor.h"
#include "pyravin_components/banks/ProgramBankAggregator.h"
#include "pyravin_components/banks/ProgramBankPersistenceManager.h"
#include "pyravin_components/history/AbstractUndoRedoHandler.h"
#include "pyravin_components/midi/MidiBindingChangeListener.h"
#include "pyravin_components/midi/MidiLearnHandler.h"
#include "pyravin_components/midi/MidiLearnRequest.h"
#include "pyravin_components/programs/ProgramBackwardCompatibilityHandler.h"
#include "pyravin_core/containers/HashMap.h"
#include "pyravin_core/threads/HandOverQueue.h"
#include "pyravin_core/threads/Singleton.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace Pyravin
{

class TapTempoCalculator;

/**
 * The framework side of an application that the audio host drives: the preset model (a bank list whose
 * current bank's current program is the program in force), the host parameters made from a program's
 * parameters, the session metadata, undo and redo, MIDI learn and bindings, the saved state, the play head's
 * tempo and the audio block entry. It depends on no audio framework: the JUCE bridge
 * (juce_ext::AudioApplication) forwards JUCE's processor calls here and redirects the host-parameter
 * operations to JUCE's parameter objects.
 *
 * Threads: registration, programs, metadata, state and posted calls run on the message thread; processBlock
 * on the audio thread. Host parameter values are single atomics written from either thread. What the audio
 * thread hands to the message thread (MIDI special actions, tap times, learn completions, tempo changes) goes
 * through one preallocated lock-free queue of plain records (handOver), which the message thread empties with
 * dispatchHandOvers; the audio thread never locks or allocates for it. Host parameter values a block sets (a
 * MIDI binding) are stored at once; the host's notification of them and their copy into the program follow
 * on the message thread with dispatchHandOvers (one atomic bit per parameter each). Other threads post calls
 * (postToMessageThread), which run when the message thread dispatches them; a posted call that runs after the
 * application was destroyed does nothing. Rearrangements of the chain suspend processing: a block that starts
 * while processing is suspended outputs silence, and suspendProcessing(true) returns only once no block is
 * running.
 */
class AudioApplication : public MidiBindingChangeListener, public MidiLearnListener
{
public:
    /** What the host's play head tells: the tempo, when it has one. */
    class PlayHead
    {
    public:
        virtual ~PlayHead() = default;
        /** False when the play head has no position now; hasTempo false when the position has no tempo. */
        virtual bool getPosition(bool& hasTempo, double& bpm) const = 0;
    };

    /** The play head of the standalone program: a position holding only a tempo (120 until set). */
    class StandaloneBasicAudioPlayHead : public PlayHead, public Singleton<StandaloneBasicAudioPlayHead>
    {
    public:
        bool getPosition(bool& hasTempo, double& bpm) const override
        {
            hasTempo = true;
            bpm = tempo.load(std::memory_order_relaxed);
            return true;
        }
        void setBpm(double bpm) noexcept { tempo.store(bpm, std::memory_order_relaxed); }

    private:
        friend class Singleton<StandaloneBasicAudioPlayHead>;
        StandaloneBasicAudioPlayHead() = default;
        std::atomic<double> tempo{120.0};
    };

    /** The position the block last read from the play head. */
    struct PositionInfo
    {
        bool present = false;
        bool hasTempo = false;
        double bpm = 0.0;
        double getTempoOr120() const noexcept { return present && hasTempo ? bpm : 120.0; }
    };

    /** Records what the user did, one action per deed: a parameter gesture, a metadata change, a group of
        metadata changes made by one command (identifier, old and new value are then arrays, one entry per
        key that changed) or a program whose settings were replaced ("Program": the program's JSON before
        and after). Undo applies the old values, redo the new ones. While an action is being applied nothing
        is recorded and a program reload keeps the history. */
    class UndoRedoHandler : public AbstractUndoRedoHandler
    {
    public:
        explicit UndoRedoHandler(AudioApplication& application) : application(application) {}

        void beginRecordParameterValueChange(int index);
        void endRecordParameterValueChange(int index);
        void recordMetadataValueChange(const String& key, const Variant& oldValue, const Variant& newValue);
        void recordProgramChange(const Variant& oldProgram, const Variant& newProgram);

        /** Metadata changes recorded between the two calls become one action (none when nothing changed).
            Groups nest: the outermost end records. */
        void beginActionGroup();
        void endActionGroup();

        /** Whether undo or redo is applying an action now. */
        bool isApplyingAction() const noexcept { return applying; }

        /** Moves the position only when the recorded change is applied again successfully. */
        bool undo() override;
        bool redo() override;

    protected:
        // undo and redo apply the action themselves before the base moves the position.
        void onUndo(const Action&) override {}
        void onRedo(const Action&) override {}

    private:
        bool apply(const Action& action, bool undoing);
        bool applyMetadata(const Variant& key, const Variant& value);

        AudioApplication& application;
        std::unordered_map<int, Action> pending;
        int groupDepth = 0;
        std::vector<String> groupKeys;
        std::vector<Variant> groupOldValues, groupNewValues;
        bool applying = false;
    };

    /** The host's own parameter objects, when an audio framework holds them: values are read and written
       there, and the host reports changes back through parameterValueChanged and parameterGestureChanged.

       setValue must store without locking or allocating: inside a block the application stores a value there
       itself and hands the host's notification to the message thread, where notifyHost tells the host's
       listeners (but not the application, which has applied the value already). */
    class HostParameterConnection
    {
    public:
        virtual ~HostParameterConnection() = default;
        virtual float getValue(int index) const = 0;
        virtual void setValue(int index, float value) = 0;
        virtual void setValueNotifyingHost(int index, float value) = 0;
        /** Message thread: tells the host's listeners of the value stored; no report back. */
        virtual void notifyHost(int index, float value) = 0;
        virtual void beginGesture(int index) = 0;
        virtual void endGesture(int index) = 0;
    };

    /** bankFiles: how the application's bank files are read, kept aside and saved (its list of files). */
    AudioApplication(const ApplicationDescriptor& descriptor, const StoredFile& bankFiles);
    ~AudioApplication() override;

    AudioApplication(const AudioApplication&) = delete;
    AudioApplication& operator=(const AudioApplication&) = delete;

    virtual const ApplicationDescriptor& getProperties() const = 0;

    //==================================================================================================================
    // Host parameters.

    /** Makes one host parameter per parameter of the program (identifier and name: the parameter's name),
        starting at the current program's value, or at the program's default while no bank exists. */
    virtual void registerParameters(const Program& program);
    int getNumHostParameters() const noexcept { return numHostParameters; }
    virtual float getHostParameterValue(int index) const;
    /** Sets the value without telling anybody (a program reload). */
    virtual void setHostParameterValue(int index, float value);
    /** Sets the value and reports it: parameterValueChanged runs on the calling thread. Inside a block (a
       MIDI binding) the host's parameter object only stores the value; its listeners hear of it on the
       message thread, when the hand-overs are dispatched (their notification may lock). */
    virtual void setHostParameterValueNotifyingHost(int index, float value);
    /** Message thread: a value the application plays already (its processors hold it) reaches the host
       parameter, the current program and the host's listeners, and onParameterValueChanged runs; the
       application is not asked again (no parameterValueChanged), so nothing can refuse it. */
    void setHostParameterValueAsPlayed(int index, float value);
    virtual void beginHostParameterGesture(int index);
    virtual void endHostParameterGesture(int index);
    /** Routes the host-parameter operations to the host's parameter objects (null: the plain store here). */
    void connectHostParameters(HostParameterConnection* connection) noexcept { hostConnection = connection; }
    const ParametricComponent::Descriptor& getHostParameterDescriptor(int index) const;
    String getHostParameterName(int index, int maximumLength) const;
    /** The parameter's value text (its value mapped into its range). */
    String getHostParameterText(int index, int maximumLength) const;
    /** Value text: with decimals > 0 the number with that many decimals, else truncated to a whole number;
       then a blank and the unit; when longer than maximumLength (> 0), the number cut to fit before the unit.
     */
    static String valueToText(const ParametricComponent::Descriptor& descriptor, float value,
                              int maximumLength);

    /** JUCE's listener operations: the host parameter index changed / a gesture started or ended. The value
        applied is held to 0..1 (a NaN counts as the parameter's default). */
    virtual void parameterValueChanged(int index, float value);
    virtual void parameterGestureChanged(int index, bool starting);

    //==================================================================================================================
    // Banks, programs and metadata.

    ProgramBankAggregator& getProgramBanks() noexcept { return banks; }
    Program& getCurrentProgram() const { return banks.getDefaultProgramBank().getDefaultProgram(); }
    bool hasCurrentProgram() const;

    /** Loads every file of the folder with the extension (case-insensitive name order, on this thread); the
       bank named defaultBankName becomes current; with createIfEmpty an empty list gets that bank holding one
       copy of defaultProgram. Files that cannot be loaded, banks whose names repeat an earlier one and banks
       holding presets that could not be read (each loaded with the others) are reported in
       getBankLoadingIssues(). */
    virtual void registerProgramBanks(const File& folder, const String& extension,
                                      const String& defaultBankName, const Program& defaultProgram,
                                      bool createIfEmpty);
    /** The same loading on a thread of its own (AsyncProgramBanksLoaderThread), which the application does
       not use: with createIfEmpty a bank named defaultBankName holding one copy of defaultProgram is added as
       the current bank at once; the thread then adds the folder's banks, brings them to the latest version,
       puts the current program (and a program restored meanwhile) back into the list and calls
        onProgramBanksRegistered on its thread. A loader still running is stopped first. While it runs the
        bank list is the loader's: the message thread leaves it alone (isLoadingProgramBanks) and
        getMetadataValue answers from the restored program when there is one. */
    virtual void registerProgramBanksAsync(const File& folder, const String& extension,
                                           const String& defaultBankName, const Program& defaultProgram,
                                           bool createIfEmpty);
    bool isLoadingProgramBanks() const noexcept;
    /** Banks added from the folder; the problems met are appended to issues. On the loader thread a stop
        request ends the listing with nothing added, or the loading between two files with the banks added so
        far. */
    int addProgramBanksFromFolder(const File& folder, const String& extension, const Program& defaultProgram,
                                  std::vector<String>& issues);
    const std::vector<String>& getBankLoadingIssues() const noexcept { return bankLoadingIssues; }
    virtual void updateProgramBanksToLatestVersion();
    virtual void refreshProgramBanksRetainingState(Program& program);
    virtual void reloadCurrentProgram();

    /** Out-of-range indexes are refused: nothing changes. */
    virtual void setCurrentProgram(int bankIndex, int programIndex, bool force);
    virtual void setCurrentProgram(int programIndex, bool force);
    virtual void setCurrentBank(int bankIndex);

    /** The current program's value; null for a key it does not hold. */
    virtual const Variant& getMetadataValue(const String& key) const;
    /** Through the change hooks, recorded for undo on success. */
    virtual Result setMetadataValue(const String& key, const Variant& value);
    /** Through the change hooks, not recorded; a key the program does not hold is refused. */
    virtual Result setMetadataValueInternal(const String& key, const Variant& value);
    /** The current program takes over the parameter and metadata values of settings (those of names and
        keys it holds) and is reloaded; one undoable action, and the history before it stays. */
    virtual void setCurrentProgramSettings(const Program& settings);
    virtual const Variant& getSessionMetadataValue(const String& key) const;
    virtual Result setSessionMetadataValue(const String& key, const Variant& value);
    virtual void registerSessionMetadata(const String& key, const Variant& defaultValue);
    const HashMap<String, Variant>& getSessionMetadata() const noexcept { return sessionMetadata; }

    virtual void
    registerProgramBackwardCompatibilityHandler(std::unique_ptr<ProgramBackwardCompatibilityHandler> h);
    virtual void registerMidiLearnHandler(std::unique_ptr<MidiLearnHandler> handler);
    MidiLearnHandler* getMidiLearnHandler() const noexcept { return midiLearnHandler.get(); }
    ProgramBackwardCompatibilityHandler& getCompatibilityHandler() const noexcept
    {
        return *compatibilityHandler;
    }
    UndoRedoHandler& getUndoRedoHandler() noexcept { return undoRedoHandler; }

    //==================================================================================================================
    // State: the current program's JSON with a "Session Metadata" member, as UTF-8 text and a terminating 0.

    virtual void getStateInformation(std::vector<uint8_t>& destination);
    virtual void setStateInformation(const void* data, int numBytes);

    //==================================================================================================================
    // Audio.

    void prepareToPlay(double sampleRate, int blockSize);
    void releaseResources() { onReleaseResources(); }
    /** Denormals flushed to zero for the call; output channels beyond the inputs cleared; silence while
        processing is suspended; then onProcessBlock. */
    void processBlock(float* const* channels, int numInputChannels, int numOutputChannels, int numSamples,
                      const MidiEvent* events, int numEvents);
    void resetMemory() { onMemoryReset(); }
    int getTotalNumOutputChannels() const noexcept
    {
        return numOutputChannels.load(std::memory_order_relaxed);
    }
    void setNumOutputChannels(int count) noexcept
    {
        numOutputChannels.store(count, std::memory_order_relaxed);
    }

    virtual void suspendProcessing(bool shouldSuspend);
    bool isSuspended() const noexcept { return suspended.load(); }

    void setPlayHead(const PlayHead* playHead) noexcept { this->playHead.store(playHead); }
    const PlayHead* getPlayHead() const noexcept { return playHead.load(); }
    const PositionInfo& getCurrentPositionInfo() const noexcept { return currentPositionInfo; }
    /** Audio thread: asks the play head again and keeps its answer. */
    PositionInfo updateAndGetCurrentPositionInfo();

    //==================================================================================================================
    // Message thread hand-over.

    using Call = std::function<void()>;
    /** Queues a call for the message thread from a thread other than the audio thread (it allocates and may
        lock); the default queue runs when dispatchPostedCalls is called. */
    virtual void postToMessageThread(Call call);
    /** Hands posted calls to the host's message loop instead of the queue here. */
    void setMessagePoster(std::function<void(Call)> poster) { messagePoster = std::move(poster); }
    /** Message thread: runs what the audio thread handed over (dispatchHandOvers), then the queued calls in
        order; returns how many ran. */
    int dispatchPostedCalls();

    /** One hand-over from the audio thread to the message thread: a plain record, copied whole. */
    struct HandOver
    {
        enum class Kind : uint8_t
        {
            SpecialAction,   // a special-action binding fired: target, binding, timeMillis
            Tap,             // a tap binding fired: target, minimum, maximum, timeMillis
            LearnCompletion, // the armed learn got its message: messageType, number, stop, learnToken
            TempoChange      // the play head's tempo changed: bpm
        };

        Kind kind = Kind::SpecialAction;
        int32_t target = -1;
        float minimum = 0.0f, maximum = 1.0f;
        int64_t timeMillis = 0;
        /** The special-action binding inside the binding tables the audio thread held; those tables stay
            alive until the record is dispatched. */
        const MidiBinding* binding = nullptr;
        int32_t messageType = 0;
        uint8_t number = 0;
        bool stop = false;
        uint32_t learnToken = 0;
        double bpm = 0.0;

        /** A full queue drops the oldest record when it is one of these: a lost tap, a repeated press or an
            intermediate tempo costs little, a lost learn completion would leave learning armed for nothing.
         */
        bool mayBeDropped() const noexcept { return kind != Kind::LearnCompletion; }
    };
    static constexpr size_t handOverCapacity = 256;

    /** Audio thread (or any one producer at a time): queues a record; false when the queue was full and
        refused it. Never locks, never allocates, never waits. */
    bool handOver(const HandOver& record) noexcept;
    /** Message thread: runs every queued record, then frees binding tables no block holds any more, then
        tells the host of the parameter values blocks stored and copies them into the current program;
        returns how many records ran. */
    int dispatchHandOvers();
    /** Records dropped or refused because the queue was full. */
    uint64_t getNumDroppedHandOvers() const noexcept { return handOvers.getNumDropped(); }
    /** A call that runs only while this application exists. */
    Call guarded(std::function<void(AudioApplication&)> call);

    //==================================================================================================================
    // MIDI.

    void enableMidiLearn(int bindingType, int targetId, float minimum, float maximum, const Variant& value,
                         bool tap, const MidiMessageReference* replaced);
    void disableMidiLearn();
    /** A control's learn request: scope 0 arms a preset binding, scope 1 a global one, with the request's
        target, range, value and tap flag; other scopes are ignored. Message thread. */
    void onMidiLearn(const MidiLearnRequest& request) override;
    /** Audio thread: hands a CC or PC message to the message thread, which completes the armed learn with it;
        with stop, messages that follow are swallowed until the binding is in the tables. */
    void commitMidiLearn(const MidiEvent& message, bool stop);
    /** Audio thread: applies the bindings of a CC or PC message, reading the published tables. */
    void onMidiMessage(const MidiEvent& message);
    /** Audio thread: hands the action over; it runs in runSpecialAction on the message thread. */
    virtual void onMidiMessageSpecialBinding(const MidiBinding& binding);
    /** Audio thread: hands the tap's arrival time over; the tap tempo is worked out on the message thread. */
    virtual void onMidiMessageTap(const MidiBinding& binding);
    void onPresetMidiBindingChanged(MidiBindingChangeBroadcaster& source, const MidiBinding& binding,
                                    MidiBindingChangeType::Value change) override;
    void onGlobalMidiBindingChanged(MidiBindingChangeBroadcaster&, const MidiBinding&,
                                    MidiBindingChangeType::Value) override
    {
    }

    /** Wall-clock milliseconds, as a tap is stamped. */
    static int64_t currentTimeMillis() noexcept;

    /** A custom event: refused, code 0, with "Unsupported event" followed directly by the event's text. */
    virtual Result onCustomEventReceived(Event event)
    {
        return {false, String("Unsupported event") + event.text, 0};
    }

protected:
    virtual void onParameterValueChanged(int, float) {}
    virtual Result onMetadataValueChangeRequested(const String&, const Variant&) const
    {
        return {true, "OK", 0};
    }
    virtual Result onSessionMetadataValueChangeRequested(const String&, const Variant&) const
    {
        return {true, "OK", 0};
    }
    virtual void onMetadataValueChanged(const String&, const Variant&) {}
    virtual void onSessionMetadataValueChanged(const String&, const Variant&) {}
    virtual void onCurrentStateRequested() {}
    virtual void onCurrentStateProvided() {}
    virtual void onCurrentProgramChange() {}
    virtual void onMemoryReset() {}
    virtual void onSampleRateChange(float) {}
    virtual void onBlockSizeChange(int) {}
    virtual void onProgramBanksRegistered() {}
    virtual void onReleaseResources() {}
    virtual void onProcessBlock(float* const* channels, int numChannels, int numSamples,
                                const MidiEvent* events, int numEvents) = 0;

    /** A stored or reported value as the application applies it: held to 0..1, a NaN taken as the current
        program's default of that parameter. */
    float heldParameterValue(int index, float value) const;
    /** Inside parameterValueChanged, instead of the base's version: a value the application did not take. The
        host parameter goes back to the value last applied (the current program keeps its own), and the host's
        listeners hear of it when the hand-overs are next dispatched. Any thread; no lock, no allocation. */
    void keepHostParameterValue(int index) noexcept;
    /** Message thread: a special action whose binding fired (value: the binding's extra value; timeMillis:
        when its message arrived). The framework selects presets (next, previous, user selected). */
    virtual void runSpecialAction(int32_t target, const Variant& value, int64_t timeMillis);
    /** Message thread: a tempo the audio thread handed over with HandOver::Kind::TempoChange. */
    virtual void onTempoHandedOver(double) {}

private:
    struct HostParameter;
    class AsyncProgramBanksLoaderThread;

    void applyPresetSelection(int target, const Variant& data);
    static bool bankLoadingShouldStop() noexcept;
    void applyTap(const HandOver& tap);
    void run(const HandOver& record);
    void copyAudioThreadParameterChangesIntoProgram();
    void notifyHostOfAudioThreadParameterChanges();

    const ApplicationDescriptor& descriptor;
    ProgramBankAggregator banks;
    UndoRedoHandler undoRedoHandler;
    bool keepHistoryOnReload = false;
    std::unique_ptr<ProgramBackwardCompatibilityHandler> compatibilityHandler;
    std::unique_ptr<ProgramBankPersistenceManager> persistenceManager;
    std::unique_ptr<MidiLearnHandler> midiLearnHandler;
    HashMap<String, Variant> sessionMetadata{16, 0.75f};
    std::unique_ptr<Program> restoredProgram;
    std::unique_ptr<AsyncProgramBanksLoaderThread> bankLoader;
    std::vector<String> bankLoadingIssues;

    std::unique_ptr<HostParameter[]> hostParameters;
    HostParameterConnection* hostConnection = nullptr;
    std::function<void(Call)> messagePoster;
    int numHostParameters = 0;

    std::atomic<const PlayHead*> playHead{nullptr};
    PositionInfo currentPositionInfo;
    std::atomic<int> numOutputChannels{2};
    std::atomic<bool> suspended{false};
    std::atomic<bool> inBlock{false};

    HandOverQueue<HandOver, handOverCapacity> handOvers;
    /** One bit per host parameter that a MIDI binding changed inside a block: the message thread copies those
        values into the current program, which the audio thread never touches. */
    std::unique_ptr<std::atomic<uint64_t>[]> changedOnAudioThread;
    /** One bit per host parameter whose value a block stored into the host's parameter object: the message
        thread tells the host's listeners. */
    std::unique_ptr<std::atomic<uint64_t>[]> hostNotificationsPending;

    std::mutex postedCallsLock;
    std::vector<Call> postedCalls;
    std::shared_ptr<AudioApplication*> lifeToken;
    std::unique_ptr<TapTempoCalculator> tapTempo;
};

} // namespace Pyravin
