/*
 * Connects a host and its audio callback to the application's parameters, program banks, undo
 * history, saved state and MIDI bindings. Work is split between two threads: the message thread
 * owns the bank list and the current program, while a block on the audio thread writes atomic
 * values, sets a bit per changed parameter and queues small records. dispatchPostedCalls() empties
 * that queue, then tells the host of the changes and copies them into the program. Virtual hooks
 * named on... let a derived application accept or refuse changes and react to them. Banks can also
 * be read on a loader thread, which must end before the bank list or the application goes away.
 */
#include "pyravin_audio/application/AudioApplication.h"

#include "pyravin_audio/tempo/TapTempoCalculator.h"
#include "pyravin_core/files/FileIterator.h"
#include "pyravin_core/json/JSONParser.h"
#include "pyravin_core/json/JSONSerializer.h"
#include "pyravin_core/text/Encoding.h"
#include "pyravin_core/threads/AudioThread.h"
#include "pyravin_core/threads/Thread.h"
#include "pyravin_core/variant/NamedVariantSet.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>
#include <xmmintrin.h>

namespace Pyravin
{

namespace
{
/** Flush-to-zero and denormals-are-zero for a scope; the previous mode comes back at its end. */
class ScopedNoDenormals
{
public:
    // The bits are added to the mode found, so rounding and exception settings stay as they were.
    // The register belongs to the calling thread, so the object must be destroyed on the thread
    // that made it.
    ScopedNoDenormals() noexcept : saved(_mm_getcsr()) { _mm_setcsr(saved | 0x8040); }
    ~ScopedNoDenormals() { _mm_setcsr(saved); }

private:
    unsigned saved;
};

const String parameterActionType = "Parameter";
const String metadataActionType = "Metadata";
const String programActionType = "Program";
// getStateInformation writes the session values under this key and setStateInformation looks them
// up by it, so a different text would leave the session part of stored states unread.
const String sessionMetadataKey = "Session Metadata";
} // namespace

/** Loads the banks of a folder on its own thread (registerProgramBanksAsync); holds copies of what it needs.
 */
class AudioApplication::AsyncProgramBanksLoaderThread : public Runnable
{
public:
    AsyncProgramBanksLoaderThread(AudioApplication& application, const File& folder, const String& extension,
                                  const String& defaultBankName, const Program& defaultProgram)
        : application(application), folder(folder), extension(extension), defaultBankName(defaultBankName),
          defaultProgram(defaultProgram)
    {
    }
    // run() uses the application and the members below, so the thread is stopped before they are
    // destroyed.
    ~AsyncProgramBanksLoaderThread() override { thread.stopThread(-1); }

    void run() override;
    bool start() { return thread.startThread(); }
    bool isRunning() const noexcept { return thread.isThreadRunning(); }
    bool shouldExit() const noexcept { return thread.threadShouldExit(); }

    /** The loader whose run() is on the calling thread, or null. */
    static const AsyncProgramBanksLoaderThread*& current() noexcept
    {
        // One pointer per thread, null until run() sets it. It is returned by reference so that
        // run() can assign it.
        static thread_local const AsyncProgramBanksLoaderThread* loader = nullptr;
        return loader;
    }

private:
    AudioApplication& application;
    File folder;
    String extension;
    String defaultBankName; // kept, not used by the thread: the application decides what follows
    Program defaultProgram;
    std::vector<String> issues;
    // Declared last, so it is constructed after the members run() reads and destroyed before them.
    Thread thread{"AsyncProgramBanksLoaderThread", *this};
};

// Loads the banks, brings them to the latest version, then selects the current program again,
// because a loaded bank may have taken the place of the one that held it. A state restored during
// loading is put back last, so it wins over the program that was current.
void AudioApplication::AsyncProgramBanksLoaderThread::run()
{
    current() = this;
    application.addProgramBanksFromFolder(folder, extension, defaultProgram, issues);
    application.updateProgramBanksToLatestVersion();
    if (application.hasCurrentProgram())
    {
        // A copy, because the refresh below may rename the program, mark it temporary and add it
        // to a bank.
        Program program(application.getCurrentProgram());
        application.refreshProgramBanksRetainingState(program);
    }
    // A loader told to stop leaves the restored state alone and does not report the banks as
    // registered.
    if (!shouldExit())
    {
        if (application.restoredProgram != nullptr && application.banks.getDefaultProgramBankIndex() >= 0)
        {
            // The refresh may rename its argument and mark it temporary; working on a copy leaves
            // restoredProgram as the host gave it.
            Program restored(*application.restoredProgram);
            application.refreshProgramBanksRetainingState(restored);
        }
        application.onProgramBanksRegistered();
    }
    current() = nullptr;
}

// Lets the loading code serve both ways of registering banks: on a thread that is not running a
// loader the pointer is null and the answer is false, so registerProgramBanks is not cut short.
bool AudioApplication::bankLoadingShouldStop() noexcept
{
    const AsyncProgramBanksLoaderThread* const loader = AsyncProgramBanksLoaderThread::current();
    return loader != nullptr && loader->shouldExit();
}

struct AudioApplication::HostParameter
{
    String name;
    ParametricComponent::Descriptor descriptor;
    // Atomic because a MIDI binding writes it inside a block while the message thread reads it.
    // getHostParameterText passes it through the descriptor's range to get the real value.
    std::atomic<float> value{0.0f};
};

//======================================================================================================================
// Undo and redo.

void AudioApplication::UndoRedoHandler::beginRecordParameterValueChange(int index)
{
    // The old value is taken as the gesture starts; the 0.0 holds the place of the new value until
    // the gesture ends.
    const Action action(Variant(parameterActionType), Variant(index),
                        Variant(static_cast<double>(application.getHostParameterValue(index))), Variant(0.0));
    // A second start for the same parameter replaces the first, so the old value is that of the
    // latest start.
    pending.insert_or_assign(index, action);
}

void AudioApplication::UndoRedoHandler::endRecordParameterValueChange(int index)
{
    auto found = pending.find(index);
    if (found == pending.end())
        return;
    found->second.setParameterNewValue(
        Variant(static_cast<double>(application.getHostParameterValue(index))));
    // Recorded before the erase, which destroys the action that found refers to.
    recordAction(found->second);
    pending.erase(found);
}

// Records a step at once, or collects it while a group is open. Changes that come in while undo or
// redo applies a step are ignored, as they would otherwise add new steps to the history being
// walked.
void AudioApplication::UndoRedoHandler::recordMetadataValueChange(const String& key, const Variant& oldValue,
                                                                  const Variant& newValue)
{
    if (applying)
        return;
    if (groupDepth == 0)
    {
        recordAction(Action(Variant(metadataActionType), Variant(key), oldValue, newValue));
        return;
    }
    // Within a group a key keeps its first old value and takes its last new value.
    for (size_t i = 0; i < groupKeys.size(); ++i)
        if (groupKeys[i].equals(key))
        {
            // Changing a key from A to B and then to C within a group leaves one entry, from A to
            // C.
            groupNewValues[i] = newValue;
            return;
        }
    groupKeys.push_back(key);
    groupOldValues.push_back(oldValue);
    groupNewValues.push_back(newValue);
}

// The step covers the whole program, so its identifier stays null and its two values are the
// program's JSON before and after.
void AudioApplication::UndoRedoHandler::recordProgramChange(const Variant& oldProgram,
                                                            const Variant& newProgram)
{
    if (!applying)
        recordAction(Action(Variant(programActionType), Variant(), oldProgram, newProgram));
}

void AudioApplication::UndoRedoHandler::beginActionGroup()
{
    // Groups may nest: inner ones only count here, and the outermost end records the step.
    ++groupDepth;
}

void AudioApplication::UndoRedoHandler::endActionGroup()
{
    // The count goes down inside the condition: from 2 to 1 it returns, from 1 to 0 it goes on to
    // record. An end without a beginning leaves the count at 0.
    if (groupDepth == 0 || --groupDepth > 0)
        return;
    Variant keys(Variant::Type::Array), oldValues(Variant::Type::Array), newValues(Variant::Type::Array);
    // Keys that ended where they began are left out, so a group that goes from A to B and back to
    // A records nothing. The three arrays stay parallel, as apply() pairs them by position.
    for (size_t i = 0; i < groupKeys.size(); ++i)
        if (!(groupOldValues[i] == groupNewValues[i]))
        {
            keys.arrayValue().add(Variant(groupKeys[i]));
            oldValues.arrayValue().add(groupOldValues[i]);
            newValues.arrayValue().add(groupNewValues[i]);
        }
    // Emptied even when nothing is recorded below, so that the next group starts with no old
    // entries.
    groupKeys.clear();
    groupOldValues.clear();
    groupNewValues.clear();
    if (keys.arrayValue().size() > 0 && !applying)
        recordAction(Action(Variant(metadataActionType), keys, oldValues, newValues));
}

bool AudioApplication::UndoRedoHandler::undo()
{
    if (!canUndo())
        return false;
    // The position moves only when the old value is taken: a refused change (a locked routing) stays
    // undoable. A copy: applying may reload the program.
    const Action action = getAction(getPosition());
    if (!apply(action, true))
        return false;
    return AbstractUndoRedoHandler::undo();
}

bool AudioApplication::UndoRedoHandler::redo()
{
    if (!canRedo())
        return false;
    // The position names the last step in force, which undo takes back, so the step to repeat is
    // the one after it.
    const Action action = getAction(getPosition() + 1);
    if (!apply(action, false))
        return false;
    return AbstractUndoRedoHandler::redo();
}

// Goes through setMetadataValueInternal, which does not record, so taking a step back adds no step
// of its own. The value can still be refused by the application, which gives false.
bool AudioApplication::UndoRedoHandler::applyMetadata(const Variant& key, const Variant& value)
{
    return key.isString() && application.setMetadataValueInternal(key.stringValue(), value).success;
}

// Applies one side of a step and tells whether it was taken; on false, undo() and redo() leave the
// position where it is. The kind of step is found from the type text together with the kind of the
// identifier.
bool AudioApplication::UndoRedoHandler::apply(const Action& action, bool undoing)
{
    const Variant& type = action.getType();
    const Variant& identifier = action.getParameterIdentifier();
    const Variant& value = undoing ? action.getParameterOldValue() : action.getParameterNewValue();
    if (!type.isString())
        return false;
    // Raises the flag for the rest of the method and lowers it on each way out, exceptions
    // included. While it is up, metadata and program changes are not recorded.
    struct Applying
    {
        bool& flag;
        explicit Applying(bool& f) : flag(f) { flag = true; }
        ~Applying() { flag = false; }
    } scope(applying);

    if (type.stringValue().equals(parameterActionType) && identifier.isInteger())
    {
        const int index = identifier.intValue();
        if (index < 0 || index >= application.getNumHostParameters() || !value.isNumeric())
            return false;
        // A whole number may be held as an integer rather than a double, so the value is read by
        // the kind it holds.
        application.setHostParameterValueNotifyingHost(
            index, static_cast<float>(value.isInteger() ? value.intValue() : value.doubleValue()));
        return true;
    }
    if (type.stringValue().equals(metadataActionType) && identifier.isString())
        return applyMetadata(identifier, value);
    // Keys and values are paired by index, so arrays of different lengths are refused before the
    // loop reads them.
    if (type.stringValue().equals(metadataActionType) && identifier.isArray() && value.isArray() &&
        value.arrayValue().size() == identifier.arrayValue().size())
    {
        // A group is taken back in the reverse order of its changes and repeated in their order.
        const int count = identifier.arrayValue().size();
        bool applied = false;
        for (int n = 0; n < count; ++n)
        {
            const int i = undoing ? count - 1 - n : n;
            // The call stands before the || so that it runs for each key even after one has
            // succeeded. One accepted value is enough for the step to count as applied.
            applied = applyMetadata(identifier.arrayValue()[i], value.arrayValue()[i]) || applied;
        }
        return applied;
    }
    if (type.stringValue().equals(programActionType) && value.isObject() && application.hasCurrentProgram())
    {
        // The settings are replaced first and then reloaded, which passes them on to the host
        // parameters and the hooks.
        application.getCurrentProgram().copySettingsFrom(Program::buildFromJSON(value));
        application.reloadCurrentProgram();
        return true;
    }
    return false;
}

//======================================================================================================================
// Construction.

AudioApplication::AudioApplication(const ApplicationDescriptor& descriptorToUse, const StoredFile& bankFiles)
    : descriptor(descriptorToUse), banks(&descriptorToUse), undoRedoHandler(*this),
      compatibilityHandler(std::make_unique<ProgramBackwardCompatibilityHandler>(0)),
      persistenceManager(std::make_unique<JSONProgramBankPersistenceManager>(bankFiles)),
      lifeToken(std::make_shared<AudioApplication*>(this))
{
}

AudioApplication::~AudioApplication()
{
    // The loader goes first: its thread uses the banks and handlers, which are still alive while
    // this body runs.
    bankLoader.reset();
    // From here on, calls made by guarded() find the token gone and do nothing.
    lifeToken.reset();
}

//======================================================================================================================
// Host parameters.

void AudioApplication::registerParameters(const Program& program)
{
    // Builds the host's view of the parameters from a program. It replaces the arrays the audio
    // thread uses without a lock, so it must not run while blocks are processed.
    numHostParameters = program.getNumParameters();
    // A plain array, because atomics can be neither copied nor moved as a growing vector would
    // need.
    hostParameters = std::make_unique<HostParameter[]>(static_cast<size_t>(numHostParameters));
    for (int i = 0; i < numHostParameters; ++i)
    {
        HostParameter& parameter = hostParameters[i];
        parameter.name = program.getParameterName(i);
        parameter.descriptor = program.getParameterDescriptor(i);
        // The descriptor is a copy that may outlive the program it came from, so it keeps no
        // pointer back to an owner.
        parameter.descriptor.owner = nullptr;
        // When a program is current its values are taken over, so registering does not reset them;
        // otherwise the given program's defaults apply.
        parameter.value.store(hasCurrentProgram() ? getCurrentProgram().getParameterValue(i)
                                                  : program.getParameterDefaultValue(i));
    }
    // One bit per parameter, rounded up to whole words: 64 parameters need 1 word, 65 need 2, and
    // none need 0.
    const int words = (numHostParameters + 63) / 64;
    changedOnAudioThread = std::make_unique<std::atomic<uint64_t>[]>(static_cast<size_t>(words));
    hostNotificationsPending = std::make_unique<std::atomic<uint64_t>[]>(static_cast<size_t>(words));
    for (int w = 0; w < words; ++w)
    {
        changedOnAudioThread[w].store(0, std::memory_order_relaxed);
        hostNotificationsPending[w].store(0, std::memory_order_relaxed);
    }
}

// With a host connected, its value is the one that counts; it can differ from the application's
// copy until parameterValueChanged applies it. The index is not checked here.
float AudioApplication::getHostParameterValue(int index) const
{
    if (hostConnection != nullptr)
        return hostConnection->getValue(index);
    return hostParameters[index].value.load(std::memory_order_relaxed);
}

// Stores the value in both places without notifying listeners or running a hook. Neither index nor
// value is checked, so callers hold the value to its range first.
void AudioApplication::setHostParameterValue(int index, float value)
{
    hostParameters[index].value.store(value, std::memory_order_relaxed);
    if (hostConnection != nullptr)
        hostConnection->setValue(index, value);
}

// Has three routes. Outside a block a connected host takes the change and reports it back; inside
// a block the value is stored and the notice is left for the message thread; without a host the
// change is applied directly.
void AudioApplication::setHostParameterValueNotifyingHost(int index, float value)
{
    if (hostConnection != nullptr)
    {
        if (!AudioThread::isCurrent())
        {
            hostConnection->setValueNotifyingHost(index, value); // reports back through parameterValueChanged
            return;
        }
        // The host's notification takes its listeners' lock, which the message thread may hold for a long
        // time: inside a block the host's object only stores the value, and the message thread tells its
        // listeners when it next empties the hand-over queue.
        hostConnection->setValue(index, value);
        // Parameter 70 is bit 6 of word 1. The release order pairs with the acquire in
        // notifyHostOfAudioThreadParameterChanges: whoever sees the bit also sees the value stored
        // before it.
        if (index >= 0 && index < numHostParameters)
            hostNotificationsPending[index / 64].fetch_or(uint64_t{1} << (index % 64),
                                                          std::memory_order_release);
    }
    // The application's own copy keeps the value last applied until parameterValueChanged applies this one.
    parameterValueChanged(index, value);
}

// Applies a value to the host's object, the program and the hook in one go, and notifies the host
// last, when the new value is already in place. It writes to the current program directly, so it
// belongs on the message thread.
void AudioApplication::setHostParameterValueAsPlayed(int index, float played)
{
    if (index < 0 || index >= numHostParameters)
        return;
    const float value = heldParameterValue(index, played);
    setHostParameterValue(index, value);
    if (hasCurrentProgram() && index < getCurrentProgram().getNumParameters())
        getCurrentProgram().setParameterValue(index, value);
    onParameterValueChanged(index, value);
    if (hostConnection != nullptr)
        hostConnection->notifyHost(index, value);
}

// Undoes a change in the host's object by writing back the value last applied, and leaves a bit so
// that the host's listeners hear of it at the next dispatch. Without a host there is no second
// value to correct.
void AudioApplication::keepHostParameterValue(int index) noexcept
{
    if (index < 0 || index >= numHostParameters || hostConnection == nullptr)
        return;
    hostConnection->setValue(index, hostParameters[index].value.load(std::memory_order_relaxed));
    hostNotificationsPending[index / 64].fetch_or(uint64_t{1} << (index % 64), std::memory_order_release);
}

// With a host the gesture is passed to the host's object; without one it goes straight to the undo
// recording.
void AudioApplication::beginHostParameterGesture(int index)
{
    if (hostConnection != nullptr)
        hostConnection->beginGesture(index);
    else
        parameterGestureChanged(index, true);
}

void AudioApplication::endHostParameterGesture(int index)
{
    if (hostConnection != nullptr)
        hostConnection->endGesture(index);
    else
        parameterGestureChanged(index, false);
}

// The reference lasts until registerParameters builds a new array. The index must be in range.
const ParametricComponent::Descriptor& AudioApplication::getHostParameterDescriptor(int index) const
{
    return hostParameters[index].descriptor;
}

String AudioApplication::getHostParameterName(int index, int maximumLength) const
{
    // A maximum of 0 or less means no limit.
    const String& name = hostParameters[index].name;
    if (maximumLength > 0 && name.length() > maximumLength)
        return name.substring(0, maximumLength);
    return name;
}

// Shows the application's own copy, which is the value last applied, not the one the host may
// already hold.
String AudioApplication::getHostParameterText(int index, int maximumLength) const
{
    const HostParameter& parameter = hostParameters[index];
    return valueToText(parameter.descriptor, parameter.descriptor.range.toReal(parameter.value.load()),
                       maximumLength);
}

String AudioApplication::valueToText(const ParametricComponent::Descriptor& descriptor, float value,
                                     int maximumLength)
{
    String number;
    // With 2 decimals the pattern is "%.2f", and 3.14159 becomes "3.14". Without decimals the
    // fraction is cut off, not rounded: 7.9 becomes "7".
    if (descriptor.decimals > 0)
    {
        const std::string pattern = "%." + std::to_string(descriptor.decimals) + "f";
        number = String(static_cast<double>(value), pattern.c_str());
    }
    else
        number = String(static_cast<int>(value));
    const String& unit = descriptor.unit.isNull() ? String::empty : descriptor.unit;
    const String full = number + " " + unit;
    if (maximumLength > 0 && full.length() > maximumLength)
    {
        // The number is shortened before the unit. "440.00 Hz" has 9 characters; with a maximum of
        // 8, 8 - 1 - 2 = 5 characters of the number stay and the text is "440.0Hz". When no room
        // is left for the number, the unit stands alone and is not cut.
        const int64_t keep = maximumLength - 1 - unit.length();
        return (keep > 0 ? number.substring(0, keep) : String::empty) + unit;
    }
    return full;
}

// Brings a value into 0 to 1. NaN is dealt with first because it compares false with both limits
// and would pass through the clamp unchanged; infinities end at 0 or 1.
float AudioApplication::heldParameterValue(int index, float value) const
{
    if (std::isnan(value))
    {
        value = 0.0f;
        if (hasCurrentProgram() && index >= 0 && index < getCurrentProgram().getNumParameters())
            value = getCurrentProgram().getParameterDefaultValue(index);
        // The default may itself be NaN, so 0 is the last resort.
        if (std::isnan(value))
            value = 0.0f;
    }
    return std::clamp(value, 0.0f, 1.0f);
}

// Where a change is applied, whether a host reported it or the application made it. It updates the
// application's copy, then the current program, at once or through a bit when inside a block, and
// then runs the hook.
void AudioApplication::parameterValueChanged(int index, float reported)
{
    const float value = heldParameterValue(index, reported);
    if (index >= 0 && index < numHostParameters)
        hostParameters[index].value.store(value, std::memory_order_relaxed);
    if (AudioThread::isCurrent())
    {
        // A MIDI binding inside a block: the bank list belongs to the message thread, which copies the value
        // into the current program when it next empties the hand-over queue.
        if (index >= 0 && index < numHostParameters)
            changedOnAudioThread[index / 64].fetch_or(uint64_t{1} << (index % 64), std::memory_order_release);
        // Here the hook runs inside the block, so an override must not wait for a lock or touch
        // the bank list.
        onParameterValueChanged(index, value);
        return;
    }
    // A program may have fewer parameters than the host was given, so the index is checked against
    // the program as well.
    if (hasCurrentProgram() && index >= 0 && index < getCurrentProgram().getNumParameters())
        getCurrentProgram().setParameterValue(index, value);
    onParameterValueChanged(index, value);
}

void AudioApplication::parameterGestureChanged(int index, bool starting)
{
    if (starting)
        undoRedoHandler.beginRecordParameterValueChange(index);
    else
        undoRedoHandler.endRecordParameterValueChange(index);
}

//======================================================================================================================
// Banks and programs.

bool AudioApplication::hasCurrentProgram() const
{
    // The default indices can be negative or past the end, as when no bank is loaded, so both are
    // checked. Callers test this before using getCurrentProgram().
    const int bank = banks.getDefaultProgramBankIndex();
    if (bank < 0 || bank >= banks.size())
        return false;
    const ProgramBank& current = banks.getProgramBank(bank);
    return current.getDefaultProgramIndex() >= 0 && current.getDefaultProgramIndex() < current.size();
}

// Lists the folder, sorts the entries, then updates, reads and adds the files with the wanted
// extension. A file that fails is reported in issues and the rest go on. Returns the number of
// banks added.
int AudioApplication::addProgramBanksFromFolder(const File& folder, const String& extension,
                                                const Program& defaultProgram, std::vector<String>& issues)
{
    // A folder that does not exist yet is no error and adds no issue.
    if (!folder.exists())
        return 0;
    if (!folder.isDirectory())
    {
        // Its iterator would list the parent folder instead; no bank is read, and no save can succeed there.
        issues.push_back(
            String("The banks folder ") + folder.getFullPath() +
            " is not a folder: no bank was loaded from it, and banks cannot be saved until it is "
            "moved away");
        return 0;
    }
    Array<File> entries;
    for (FileIterator it = folder.iterator(); it.hasNext();)
    {
        // Stopping while the folder is listed leaves the bank list untouched; stopping later keeps
        // the banks added so far.
        if (bankLoadingShouldStop())
            return 0;
        const File entry = it.next();
        if (!entry.isReferenceToCurrentFolder() && !entry.isReferenceToParentFolder())
            entries.insertLast(entry);
    }
    // Names equal ignoring case are ordered by their bytes, so the folder's own order never decides.
    std::vector<File> ordered;
    for (int i = 0; i < entries.size(); ++i)
        ordered.push_back(entries[i]);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const File& a, const File& b)
                     {
                         const int folded =
                             File::CaseInsensitiveTypeAndNameComparator::getInstance().compare(a, b);
                         return folded != 0 ? folded < 0 : a.getFullPath().compareTo(b.getFullPath()) < 0;
                     });

    // The extension may be given as "abc" or ".abc"; the file's own is asked for in the same form,
    // so that the two can be compared.
    const bool withDot = extension.startsWith(".", 0);
    int added = 0;
    for (const File& file : ordered)
    {
        if (bankLoadingShouldStop())
            break;
        if (!file.getFileExtension(withDot).equals(extension))
            continue;
        ProgramBank bank("Default", defaultProgram, &descriptor);
        // The stored file is brought to the latest format before it is read. If that fails the
        // file is not read, and the reason goes into the same report as a failed load.
        Result result = persistenceManager->updateFileFormatToLatestVersion(file, defaultProgram,
                                                                            compatibilityHandler.get());
        if (result.success)
            result = persistenceManager->loadFromFile(file, bank, compatibilityHandler.get());
        if (!result.success)
        {
            issues.push_back(String("Bank file ") + file.getFullPath() +
                             " was not loaded: " + result.message);
            continue;
        }
        // A bank is known by its name: a second file of the same name (ignoring case) would take the place
        // of the first one's bank, and a save would then go to the wrong file. A bank never stored (the
        // stand-in made while loading) gives way.
        const int holder = banks.getProgramBankIndex(bank.getName());
        if (holder >= 0 && !banks.getProgramBank(holder).getFile().isNull())
        {
            issues.push_back(String("Bank file ") + file.getFullPath() + " was not loaded: the bank \"" +
                             bank.getName() + "\" is already loaded from " +
                             banks.getProgramBank(holder).getFile().getFullPath());
            continue;
        }
        bank.setFile(file);
        bank.sortProgramsByName();
        banks.addProgramBank(bank, false);
        ++added;
        if (const int skipped = bank.getNumUnreadablePrograms(); skipped > 0)
            issues.push_back(String("Bank \"") + bank.getName() + "\": " + String::valueOf(skipped, "%d") +
                             (skipped == 1
                                  ? " preset could not be read and was skipped; it stays in its file"
                                  : " presets could not be read and were skipped; they stay in its file"));
    }
    banks.sortProgramBanksByName();
    return added;
}

void AudioApplication::registerProgramBanks(const File& folder, const String& extension,
                                            const String& defaultBankName, const Program& defaultProgram,
                                            bool createIfEmpty)
{
    addProgramBanksFromFolder(folder, extension, defaultProgram, bankLoadingIssues);
    // A negative index means that no bank has this name; the selection then stays as it is.
    const int named = banks.getProgramBankIndex(defaultBankName);
    if (named >= 0)
        banks.setDefaultProgramBankIndex(named);
    // The bank is created when the list is still empty after loading, so that there is a program
    // to work with.
    if (banks.size() == 0 && createIfEmpty)
        banks.addProgramBank(ProgramBank(defaultBankName, defaultProgram, &descriptor), true);
    onProgramBanksRegistered();
}

void AudioApplication::registerProgramBanksAsync(const File& folder, const String& extension,
                                                 const String& defaultBankName, const Program& defaultProgram,
                                                 bool createIfEmpty)
{
    // A loader still running is stopped and waited for before the bank list changes here.
    bankLoader.reset();
    if (createIfEmpty)
        banks.addProgramBank(ProgramBank(defaultBankName, defaultProgram, &descriptor), true);
    bankLoader = std::make_unique<AsyncProgramBanksLoaderThread>(*this, folder, extension, defaultBankName,
                                                                 defaultProgram);
    bankLoader->start();
}

bool AudioApplication::isLoadingProgramBanks() const noexcept
{
    return bankLoader != nullptr && bankLoader->isRunning();
}

void AudioApplication::updateProgramBanksToLatestVersion()
{
    // The check between banks keeps the wait for a stopped loader to one bank at the longest.
    for (int i = 0; i < banks.size() && !bankLoadingShouldStop(); ++i)
        compatibilityHandler->updateProgramBankToLatestVersion(banks.getProgramBank(i));
}

// Makes the given program the current one within the banks as they now stand. If its bank and name
// are found, that program is selected and takes over the settings; otherwise the given one is
// added as a temporary program, to the current bank if its own is missing. The argument itself may
// be changed.
void AudioApplication::refreshProgramBanksRetainingState(Program& program)
{
    const int bankIndex = banks.getProgramBankIndex(program.getBankName());
    if (bankIndex < 0)
    {
        // Without a selected bank there is nowhere to add the program.
        if (!hasCurrentProgram() && banks.getDefaultProgramBankIndex() < 0)
            return;
        program.setTemporary(true);
        program.setReadOnly(false);
        ProgramBank& current = banks.getDefaultProgramBank();
        // A name already in use gets " 2" added until it is free: "Lead" becomes "Lead 2", then
        // "Lead 2 2".
        while (current.containsProgram(program.getName()))
            program.setName(program.getName() + " 2");
        current.addProgram(program, true);
        return;
    }
    banks.setDefaultProgramBankIndex(bankIndex);
    ProgramBank& bank = banks.getProgramBank(bankIndex);
    const int programIndex = bank.getProgramIndex(program.getName());
    if (programIndex < 0)
    {
        program.setTemporary(true);
        program.setReadOnly(false);
        bank.addProgram(program, true);
        return;
    }
    // The stored program keeps its place in the bank; its settings are replaced in memory by those
    // given.
    bank.setDefaultProgramIndex(programIndex);
    bank.getProgram(programIndex).copySettingsFrom(program);
}

// Applies the whole current program: parameters, then its metadata, then session metadata, then
// the preset's MIDI bindings. It needs a current program, as it uses getCurrentProgram() without a
// test. Unless the reload is part of a recorded change, the undo history is emptied, since its
// steps belong to the earlier program.
void AudioApplication::reloadCurrentProgram()
{
    Program& program = getCurrentProgram();
    for (int i = 0; i < program.getNumParameters(); ++i)
    {
        // The bank keeps what it stores; what is applied is held to the parameter's range.
        const float value = heldParameterValue(i, program.getParameterValue(i));
        // The program may have more parameters than are registered with the host; those beyond
        // still reach the hook.
        if (i < numHostParameters)
            setHostParameterValue(i, value);
        onParameterValueChanged(i, value);
    }
    // Refused keys are collected first and handled after the loop, so that the fallback does not
    // write to the map while the iterator walks it.
    std::vector<String> refusedKeys;
    for (ParametricComponent::MetadataMap::Iterator it(program.getMetadata()); it.hasNext();)
    {
        const auto& entry = it.next();
        const Variant value = entry.value.value;
        if (onMetadataValueChangeRequested(entry.key, value).success)
            onMetadataValueChanged(entry.key, value);
        else
            refusedKeys.push_back(entry.key);
    }
    // A stored value the application refuses is not kept: the entry falls back to its default when that is
    // accepted. A refusal that holds for every value (a setting locked by the session) keeps what is stored.
    for (const String& key : refusedKeys)
    {
        // A copy, as the entry it comes from is written to below.
        const Variant fallback = program.getMetadata(key).defaultValue;
        if (onMetadataValueChangeRequested(key, fallback).success)
        {
            program.setMetadataValue(key, fallback);
            onMetadataValueChanged(key, fallback);
        }
    }
    for (HashMap<String, Variant>::Iterator it(sessionMetadata); it.hasNext();)
    {
        const auto& entry = it.next();
        if (onSessionMetadataValueChangeRequested(entry.key, entry.value).success)
            onSessionMetadataValueChanged(entry.key, entry.value);
    }
    // A program without the key leaves the bindings alone, whereas one that has the key with a
    // null value clears them.
    if (midiLearnHandler != nullptr && program.containsMetadata(midiLearnHandler->getBindingsKey()))
    {
        const Variant& bindings = program.getMetadataValue(midiLearnHandler->getBindingsKey());
        if (bindings.isNull())
            midiLearnHandler->clearPresetBindings();
        else
            midiLearnHandler->importPresetBindingsFromJSON(bindings);
    }
    // A reload that undo, redo or a recorded settings change makes belongs to the history it is part of.
    if (!undoRedoHandler.isApplyingAction() && !keepHistoryOnReload)
        undoRedoHandler.resetHistory();
}

// Selects and applies a program. Indices out of range are ignored, and choosing the program
// already selected does nothing unless force is set.
void AudioApplication::setCurrentProgram(int bankIndex, int programIndex, bool force)
{
    if (bankIndex < 0 || bankIndex >= banks.size() || programIndex < 0 ||
        programIndex >= banks.getProgramBank(bankIndex).size())
        return;
    ProgramBank& bank = banks.getProgramBank(bankIndex);
    if (!force && bankIndex == banks.getDefaultProgramBankIndex() &&
        programIndex == bank.getDefaultProgramIndex())
        return;
    // Both indices are set before the reload, because getCurrentProgram() follows them.
    banks.setDefaultProgramBankIndex(bankIndex);
    bank.setDefaultProgramIndex(programIndex);
    reloadCurrentProgram();
    onCurrentProgramChange();
}

// Selects within the current bank. With no bank selected the index is negative and the call below
// ignores it.
void AudioApplication::setCurrentProgram(int programIndex, bool force)
{
    setCurrentProgram(banks.getDefaultProgramBankIndex(), programIndex, force);
}

// Switches to the program the bank itself has as its default, so that each bank keeps its own
// selection.
void AudioApplication::setCurrentBank(int bankIndex)
{
    if (bankIndex < 0 || bankIndex >= banks.size() || bankIndex == banks.getDefaultProgramBankIndex())
        return;
    banks.setDefaultProgramBankIndex(bankIndex);
    reloadCurrentProgram();
    onCurrentProgramChange();
}

const Variant& AudioApplication::getMetadataValue(const String& key) const
{
    if (isLoadingProgramBanks() && restoredProgram != nullptr && restoredProgram->containsMetadata(key))
        return restoredProgram->getMetadataValue(key);
    if (!hasCurrentProgram() || !getCurrentProgram().containsMetadata(key))
        return Variant::null;
    return getCurrentProgram().getMetadataValue(key);
}

Result AudioApplication::setMetadataValue(const String& key, const Variant& value)
{
    // A copy is needed: the getter returns a reference to the stored value, which the next call
    // overwrites.
    const Variant oldValue = getMetadataValue(key);
    const Result result = setMetadataValueInternal(key, value);
    if (result.success)
        undoRedoHandler.recordMetadataValueChange(key, oldValue, value);
    return result;
}

Result AudioApplication::setMetadataValueInternal(const String& key, const Variant& value)
{
    // An unknown key is refused before the application is asked, so metadata cannot gain keys this
    // way.
    if (!hasCurrentProgram() || !getCurrentProgram().containsMetadata(key))
        return Result(false, String("Unknown metadata key: ") + key, 0);
    const Result result = onMetadataValueChangeRequested(key, value);
    if (result.success)
    {
        // Stored before the hook runs, so a hook that reads the key back gets the new value.
        getCurrentProgram().setMetadataValue(key, value);
        onMetadataValueChanged(key, value);
    }
    return result;
}

void AudioApplication::setCurrentProgramSettings(const Program& settings)
{
    if (!hasCurrentProgram())
        return;
    Program& current = getCurrentProgram();
    // The program is written out before and after the copy, which gives undo and redo complete
    // settings to return to.
    Variant before{NamedVariantSet()};
    current.toJSON(before);
    current.copySettingsFrom(settings);
    Variant after{NamedVariantSet()};
    current.toJSON(after);
    // Without this flag the reload would empty the history, and the step recorded below would be
    // the only one left.
    keepHistoryOnReload = true;
    reloadCurrentProgram();
    keepHistoryOnReload = false;
    undoRedoHandler.recordProgramChange(before, after);
}

const Variant& AudioApplication::getSessionMetadataValue(const String& key) const
{
    const Variant* value = sessionMetadata.find(key);
    return value != nullptr ? *value : Variant::null;
}

// Asks, stores and then informs, as for program metadata, but the key need not exist beforehand
// and nothing is recorded for undo.
Result AudioApplication::setSessionMetadataValue(const String& key, const Variant& value)
{
    const Result result = onSessionMetadataValueChangeRequested(key, value);
    if (result.success)
    {
        sessionMetadata.put(key, value);
        onSessionMetadataValueChanged(key, value);
    }
    return result;
}

void AudioApplication::registerSessionMetadata(const String& key, const Variant& defaultValue)
{
    // Puts the default in place without asking or informing the hooks, and overwrites a value
    // already held under the key.
    sessionMetadata.put(key, defaultValue);
}

void AudioApplication::registerProgramBackwardCompatibilityHandler(
    std::unique_ptr<ProgramBackwardCompatibilityHandler> handler)
{
    // Null is ignored because the handler made by the constructor is used elsewhere without a
    // test. Replacing it destroys the old one, so no loader may be running at that moment.
    if (handler != nullptr)
        compatibilityHandler = std::move(handler);
}

void AudioApplication::registerMidiLearnHandler(std::unique_ptr<MidiLearnHandler> handler)
{
    if (handler == nullptr)
        return;
    // Replacing a handler destroys the one before it, which onMidiMessage uses without a lock, so
    // this has to happen while no block is processed.
    midiLearnHandler = std::move(handler);
    midiLearnHandler->attachListener(this);
}

//======================================================================================================================
// State.

void AudioApplication::getStateInformation(std::vector<uint8_t>& destination)
{
    // Asked for first, so that what the hook changes in the program is part of the state written
    // below.
    onCurrentStateRequested();
    Variant state{NamedVariantSet()};
    getCurrentProgram().toJSON(state);
    if (sessionMetadata.getSize() > 0)
    {
        NamedVariantSet session;
        for (HashMap<String, Variant>::Iterator it(sessionMetadata); it.hasNext();)
        {
            const auto& entry = it.next();
            session.set(entry.key, entry.value);
        }
        // The session values travel inside the program's JSON object as one more entry.
        state.objectValue().set(sessionMetadataKey, Variant(session));
    }
    const String text = JSONSerializer::serialize(state);
    const char* bytes = text.getCharPointer();
    const size_t length = bytes != nullptr ? std::strlen(bytes) : 0;
    // Appended after what destination already holds. The zero byte added next is required by
    // setStateInformation.
    destination.insert(destination.end(), bytes, bytes + length);
    destination.push_back(0);
}

void AudioApplication::setStateInformation(const void* data, int numBytes)
{
    const auto* bytes = static_cast<const char*>(data);
    // The data must run from '{' to '}' and end in a zero byte, so the shortest accepted is the 3
    // bytes of "{}" and its terminator. The terminator matters because the text is built below
    // from the pointer alone, without a length.
    if (bytes == nullptr || numBytes < 2 || bytes[0] != '{' || bytes[numBytes - 1] != 0 ||
        bytes[numBytes - 2] != '}' || !Encoding<EncodingType::UTF8>::isValid(bytes, numBytes, true))
        return;
    Variant root;
    if (!JSONParser::parse(String(bytes), root).success || !root.isObject())
        return;

    // Session values are applied before the program is read, and the application may refuse them
    // one by one. They stay applied even if the program then fails to load.
    const Variant& session = root.objectValue().get(sessionMetadataKey);
    if (session.isObject())
        for (int i = 0; i < session.objectValue().size(); ++i)
            setSessionMetadataValue(session.objectValue().getNameAt(i),
                                    session.objectValue().getVariantAt(i));

    Program program(banks.getDefaultProgramBank().getPrototypeProgram());
    if (!program.fromJSON(root, compatibilityHandler.get()).success)
        return;
    if (compatibilityHandler->updateProgramToLatestVersion(program).success)
    {
        // Kept before the refresh, which may rename the program or mark it temporary. The loader
        // puts this copy back once its banks are in.
        restoredProgram = std::make_unique<Program>(program);
        refreshProgramBanksRetainingState(program);
        reloadCurrentProgram();
    }
    // Runs even when the version update failed, but not for data refused earlier.
    onCurrentStateProvided();
}

//======================================================================================================================
// Audio.

void AudioApplication::prepareToPlay(double sampleRate, int blockSize)
{
    // The sample rate goes first, so the block size hook can already rely on it.
    onSampleRateChange(static_cast<float>(sampleRate));
    onBlockSizeChange(blockSize);
}

void AudioApplication::processBlock(float* const* channels, int numInputChannels, int numOutputChannels,
                                    int numSamples, const MidiEvent* events, int numEvents)
{
    const ScopedNoDenormals noDenormals;
    const AudioThread::Scope audioThread; // hooks run from here (MIDI bindings) know where they are
    // Outputs without a matching input hold no audio yet: with 2 inputs and 4 outputs, channels 2
    // and 3 are cleared.
    for (int channel = numInputChannels; channel < numOutputChannels; ++channel)
        std::fill_n(channels[channel], numSamples, 0.0f); // no access for a block of 0 samples

    // Handshake with suspendProcessing: the block announces itself, then looks at the flag.
    inBlock.store(true);
    // Both sides write their own flag and then read the other's, with sequentially consistent
    // order. So either this block sees the suspension or suspendProcessing sees the block; with a
    // weaker order both could miss each other.
    if (suspended.load())
    {
        for (int channel = 0; channel < numOutputChannels; ++channel)
            std::fill_n(channels[channel], numSamples, 0.0f); // no access for a block of 0 samples
    }
    else
        onProcessBlock(channels, numOutputChannels, numSamples, events, numEvents);
    // Comes after the hook has returned, because a waiting suspendProcessing goes on as soon as it
    // sees this.
    inBlock.store(false);
}

void AudioApplication::suspendProcessing(bool shouldSuspend)
{
    // Set before the wait, so no new block enters the hook once this returns with processing
    // suspended. A call from inside a block would wait for itself and not return.
    suspended.store(shouldSuspend);
    if (shouldSuspend)
        while (inBlock.load())
            std::this_thread::yield();
}

AudioApplication::PositionInfo AudioApplication::updateAndGetCurrentPositionInfo()
{
    PositionInfo info;
    // The pointer is read once, so a change made meanwhile cannot swap it between the test and the
    // call. Without a play head the info keeps its initial values.
    if (const PlayHead* head = playHead.load())
        info.present = head->getPosition(info.hasTempo, info.bpm);
    currentPositionInfo = info;
    return info;
}

//======================================================================================================================
// Posted calls.

void AudioApplication::postToMessageThread(Call call)
{
    // With a poster the call is passed on at once; otherwise it waits for dispatchPostedCalls().
    // The queue takes a lock, so code inside a block uses handOver() instead.
    if (messagePoster)
    {
        messagePoster(std::move(call));
        return;
    }
    const std::lock_guard<std::mutex> guard(postedCallsLock);
    postedCalls.push_back(std::move(call));
}

int AudioApplication::dispatchPostedCalls()
{
    const int handedOver = dispatchHandOvers();
    std::vector<Call> calls;
    {
        const std::lock_guard<std::mutex> guard(postedCallsLock);
        // The list is taken under the lock but run outside it, so a call may post another without
        // a deadlock; that one runs at the next dispatch.
        calls.swap(postedCalls);
    }
    for (Call& call : calls)
        call();
    // Counts records and calls; parameter changes passed on along the way are not included.
    return handedOver + static_cast<int>(calls.size());
}

// The test passed along decides whether the oldest record may be given up for this one. The result
// tells the caller whether the record was queued, which commitMidiLearn uses to give its claim
// back.
bool AudioApplication::handOver(const HandOver& record) noexcept
{
    return handOvers.push(record, [](const HandOver& oldest) { return oldest.mayBeDropped(); });
}

int AudioApplication::dispatchHandOvers()
{
    // Tables the audio thread let go of before this point cannot be named by a record queued after it: they
    // are taken first and freed only once the queue, which may still point into them, is empty.
    auto released = midiLearnHandler != nullptr ? midiLearnHandler->takeReleasedTables()
                                                : std::vector<std::unique_ptr<const MidiBindingTables>>{};
    int count = 0;
    HandOver record;
    // Runs until the queue is empty, including records added meanwhile, as the tables held in
    // released are freed on return.
    while (handOvers.pop(record))
    {
        run(record);
        ++count;
    }
    notifyHostOfAudioThreadParameterChanges();
    copyAudioThreadParameterChangesIntoProgram();
    return count;
}

void AudioApplication::notifyHostOfAudioThreadParameterChanges()
{
    if (hostNotificationsPending == nullptr)
        return;
    for (int w = 0; w < (numHostParameters + 63) / 64; ++w)
    {
        // Takes the word's bits and clears them in one step, so a change arriving during the loop
        // sets its bit again and is handled next time.
        uint64_t bits = hostNotificationsPending[w].exchange(0, std::memory_order_acquire);
        // Ends once no set bits remain. Several changes to one parameter share a bit, so the host
        // gets one notice with the latest value.
        for (int bit = 0; bits != 0; ++bit, bits >>= 1)
            if ((bits & 1) != 0 && hostConnection != nullptr)
            {
                const int index = w * 64 + bit;
                hostConnection->notifyHost(index, getHostParameterValue(index));
            }
    }
}

// Completes what parameterValueChanged left undone inside a block. It uses a second set of bits
// because a change can need copying into the program without needing a notice to the host, as when
// no host is connected.
void AudioApplication::copyAudioThreadParameterChangesIntoProgram()
{
    if (changedOnAudioThread == nullptr)
        return;
    for (int w = 0; w < (numHostParameters + 63) / 64; ++w)
    {
        uint64_t bits = changedOnAudioThread[w].exchange(0, std::memory_order_acquire);
        for (int bit = 0; bits != 0; ++bit, bits >>= 1)
        {
            const int index = w * 64 + bit;
            if ((bits & 1) != 0 && hasCurrentProgram() && index < getCurrentProgram().getNumParameters())
                getCurrentProgram().setParameterValue(index, getHostParameterValue(index));
        }
    }
}

void AudioApplication::run(const HandOver& record)
{
    switch (record.kind)
    {
    case HandOver::Kind::SpecialAction:
        // The binding may lie in a table already replaced; dispatchHandOvers keeps such tables
        // until the queue is empty.
        runSpecialAction(record.target,
                         record.binding != nullptr ? record.binding->extraValue : Variant::null,
                         record.timeMillis);
        break;
    case HandOver::Kind::Tap:
        applyTap(record);
        break;
    case HandOver::Kind::LearnCompletion:
        if (midiLearnHandler != nullptr)
            midiLearnHandler->completeLearning({record.messageType, record.number}, record.stop,
                                               record.learnToken);
        break;
    case HandOver::Kind::TempoChange:
        onTempoHandedOver(record.bpm);
        break;
    }
}

AudioApplication::Call AudioApplication::guarded(std::function<void(AudioApplication&)> call)
{
    // The call holds a weak reference, so it does not keep the application alive. The lock below
    // does not hold back the destructor either, so the call must run on the thread that destroys
    // the application.
    std::weak_ptr<AudioApplication*> weak = lifeToken;
    return [weak, call = std::move(call)]()
    {
        if (const auto alive = weak.lock())
            call(**alive);
    };
}

//======================================================================================================================
// MIDI.

int64_t AudioApplication::currentTimeMillis() noexcept
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void AudioApplication::enableMidiLearn(int bindingType, int targetId, float minimum, float maximum,
                                       const Variant& value, bool tap, const MidiMessageReference* replaced)
{
    if (midiLearnHandler == nullptr)
        return;
    // The message type None and the number -1 stand for the control still to be learned. A
    // bindingType of 1 makes the binding global; other values make it a preset binding.
    midiLearnHandler->startLearningLoop(
        MidiBinding(bindingType == 1 ? MidiBinding::Type::Global : MidiBinding::Type::Preset, targetId,
                    MidiMessageType::None, -1, minimum, maximum, value, tap),
        replaced);
}

void AudioApplication::onMidiLearn(const MidiLearnRequest& request)
{
    // Other scopes are dropped here, because enableMidiLearn would treat them as preset bindings.
    if (request.scope != 0 && request.scope != 1)
        return;
    const MidiLearnRequest::Data& data = request.data;
    enableMidiLearn(request.scope, data.parameterId, data.min, data.max, data.value, data.tap, nullptr);
}

void AudioApplication::disableMidiLearn()
{
    if (midiLearnHandler != nullptr)
        midiLearnHandler->stopLearningLoop();
}

void AudioApplication::commitMidiLearn(const MidiEvent& message, bool stop)
{
    if (midiLearnHandler == nullptr)
        return;
    MidiLearnMessage learned;
    if (message.isController())
        learned = {MidiMessageType::ControlChange, static_cast<uint8_t>(message.getControllerNumber())};
    else if (message.isProgramChange())
        learned = {MidiMessageType::ProgramChange, static_cast<uint8_t>(message.getProgramChangeNumber())};
    else
        return;
    // Claiming comes before queueing, so that a burst of messages from one control completes the
    // learning once. The token ties the later completion to this claim.
    const uint32_t token = midiLearnHandler->claimLearning(stop);
    if (token == 0)
        return; // not armed, or armed and already completing with an earlier message
    HandOver record;
    record.kind = HandOver::Kind::LearnCompletion;
    record.messageType = learned.messageType;
    record.number = learned.number;
    record.stop = stop;
    record.learnToken = token;
    // If the queue takes no more, the claim is given back, so a later message can still complete
    // the learning.
    if (!handOver(record))
        midiLearnHandler->returnLearning(token);
}

void AudioApplication::onMidiMessage(const MidiEvent& message)
{
    if (midiLearnHandler == nullptr || !(message.isController() || message.isProgramChange()))
        return;
    const bool controller = message.isController();
    const uint8_t number =
        static_cast<uint8_t>(controller ? message.getControllerNumber() : message.getProgramChangeNumber());

    // The published tables stay valid while the reader holds them, whatever the message thread publishes
    // meanwhile: no lock, and special actions queued from here may point into them.
    const MidiLearnHandler::AudioThreadReader reader(*midiLearnHandler);
    const MidiLearnHandler::BindingSet* const set = reader.getTables().getBindingsInForce(
        controller ? MidiMessageType::ControlChange : MidiMessageType::ProgramChange, number);
    if (set == nullptr)
        return;

    // Controller values from 0 to 127 become 0 to 1; 64 gives about 0.504. A program change does
    // not use this value.
    const float v = std::clamp(static_cast<float>(message.getControllerValue()) / 127.0f, 0.0f, 1.0f);
    for (int i = 0; i < set->size(); ++i)
    {
        const MidiBinding& binding = (*set)[i];
        if (binding.isSpecial())
        {
            // A footswitch sends its press (high value) and its release (low value): only the press acts.
            if (!controller || message.getControllerValue() >= 64)
                onMidiMessageSpecialBinding(binding);
            continue;
        }
        if (binding.tap)
        {
            onMidiMessageTap(binding);
            continue;
        }
        // A binding may name a parameter that is not registered; it is skipped and the others
        // still act.
        if (binding.parameterId < 0 || binding.parameterId >= numHostParameters)
            continue;
        // A binding may have its minimum above its maximum to turn the control round, so the
        // limits are put in order first.
        const float lo = std::min(binding.min, binding.max), hi = std::max(binding.min, binding.max);
        float value;
        // A controller sets a position within the range, while a program change has no position
        // and toggles: with limits 0 and 1, a value of 1 goes to 0, and 0.4 goes to 1.
        if (controller)
        {
            // For a binding from 0.8 down to 0.2, a full controller gives t = 0 and so 0.2, and a
            // controller at rest gives t = 1 and so 0.8.
            const float t = binding.min > binding.max ? 1.0f - v : v;
            value = lo + t * (hi - lo);
        }
        else // the host parameter holds the program's value; the program itself is the message thread's
            value = hi <= getHostParameterValue(binding.parameterId) ? lo : hi;
        setHostParameterValueNotifyingHost(binding.parameterId, value);
    }
}

void AudioApplication::onMidiMessageSpecialBinding(const MidiBinding& binding)
{
    HandOver record;
    record.kind = HandOver::Kind::SpecialAction;
    record.target = binding.parameterId;
    // A pointer into the published tables, so nothing is copied or allocated inside the block.
    record.binding = &binding;
    record.timeMillis = currentTimeMillis();
    handOver(record);
}

void AudioApplication::runSpecialAction(int32_t target, const Variant& value, int64_t)
{
    // The preset actions are tested as one range, which relies on their ids lying between these
    // two.
    if (target >= MidiBinding::SpecialParameterId::PresetNext &&
        target <= MidiBinding::SpecialParameterId::PresetUserSelected)
        applyPresetSelection(target, value);
}

void AudioApplication::applyPresetSelection(int target, const Variant& data)
{
    if (!hasCurrentProgram())
        return;
    ProgramBank& bank = banks.getDefaultProgramBank();
    const int current = bank.getDefaultProgramIndex();
    const int size = bank.size();
    if (target == MidiBinding::SpecialParameterId::PresetNext ||
        target == MidiBinding::SpecialParameterId::PresetPrevious)
    {
        // Wraps at both ends: with 3 programs, next from 2 gives 0 and previous from 0 gives 2.
        // With a single program the result equals the current one and nothing happens.
        int next;
        if (target == MidiBinding::SpecialParameterId::PresetNext)
            next = current < size - 1 ? current + 1 : 0;
        else
            next = current > 0 ? current - 1 : size - 1;
        if (next == current)
            return;
        // Done before the switch, while getCurrentProgram() still means the program being left.
        getCurrentProgram().resetParametersToDefaultValue(true);
        setCurrentProgram(next, false);
        return;
    }
    // The remaining actions name their target in the data as a bank and a preset, by name and not
    // by index, so the order of the lists may change.
    if (!data.isObject())
        return;
    const Variant& bankName = data.objectValue().get("Bank");
    const Variant& programName = data.objectValue().get("Preset");
    if (!bankName.isString() || !programName.isString())
        return;
    const int bankIndex = banks.getProgramBankIndex(bankName.stringValue());
    if (bankIndex < 0)
        return;
    const int programIndex = banks.getProgramBank(bankIndex).getProgramIndex(programName.stringValue());
    if (programIndex < 0)
        return;
    // Reached once both names have been found, so a failed lookup leaves the current program
    // untouched.
    getCurrentProgram().resetParametersToDefaultValue(true);
    banks.setDefaultProgramBankIndex(bankIndex);
    // Forced, because the bank index has just been moved: if the wanted program is that bank's
    // default, the call would otherwise see no change and skip the reload.
    setCurrentProgram(bankIndex, programIndex, true);
}

void AudioApplication::onMidiMessageTap(const MidiBinding& binding)
{
    HandOver record;
    record.kind = HandOver::Kind::Tap;
    record.target = binding.parameterId;
    // For a tap binding these limits are compared with the interval in milliseconds, not with a
    // parameter value from 0 to 1.
    record.minimum = binding.min;
    record.maximum = binding.max;
    // Taken as the message arrives, so a late message thread does not distort the interval between
    // taps.
    record.timeMillis = currentTimeMillis();
    handOver(record);
}

void AudioApplication::applyTap(const HandOver& tap)
{
    if (tapTempo == nullptr)
        tapTempo = std::make_unique<TapTempoCalculator>(3, 3000, 2.0, 960.0);
    // A tap that gives no usable interval changes nothing.
    if (!tapTempo->tapAsync(tap.timeMillis))
        return;
    const float interval = static_cast<float>(tapTempo->getTapRateMillis());
    // Maps the interval onto 0 to 1 within the binding's limits: with 100 and 1100, an interval of
    // 350 gives 250 / 1000 = 0.25. Intervals outside the limits give 0 or 1.
    const float value = interval > tap.maximum   ? 1.0f
                        : interval < tap.minimum ? 0.0f
                                                 : (interval - tap.minimum) / (tap.maximum - tap.minimum);
    if (tap.target >= 0 && tap.target < getNumHostParameters())
        setHostParameterValueNotifyingHost(tap.target, value);
}

// Keeps the preset's bindings with the program, so that they are part of it when it is written
// out. Changes reported by a source other than the registered handler are ignored.
void AudioApplication::onPresetMidiBindingChanged(MidiBindingChangeBroadcaster& source, const MidiBinding&,
                                                  MidiBindingChangeType::Value)
{
    // Every binding change runs on the message thread, which owns the current program.
    if (midiLearnHandler != nullptr && &source == midiLearnHandler.get() && hasCurrentProgram())
        midiLearnHandler->copyPresetBindingsIntoProgram(getCurrentProgram());
}

} // namespace Pyravin
