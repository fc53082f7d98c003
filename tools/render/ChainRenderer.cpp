/*
 * Drives the whole audio application offline. Setup calls load a state or bank program, fill slots
 * and set routing or host parameters, and each returns false with a message in its error argument
 * when it refuses. All of them act on the one application object built by the constructor, so
 * their effects add up and a later render hears the sum. A render then prepares the application,
 * feeds it the input in blocks together with the scripted MIDI, and returns the output with
 * timing, allocation, lock and guard counts. For block-by-block use, call prepare before the first
 * processBlock.
 */
#include "render/ChainRenderer.h"

#include "engine/application/KavaroAudioApplication.h"
#include "engine/application/PlayerFiles.h"
#include "pyravin_components/banks/ProgramBankPersistenceManager.h"
#include "pyravin_core/json/JSONParser.h"
#include "pyravin_core/text/Encoding.h"
#include "render/AudioThreadProbe.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>

namespace Pyravin::Render
{

// The block size must be above zero, since render advances through the input by it.
ChainRenderer::ChainRenderer(double rate, int block, const std::string& cabinetFolder)
    : sampleRate(rate), blockSize(block)
{
    // Made before the application because the next statement dereferences it. With an empty folder
    // name the pointer stays null and the application gets the shared instance instead.
    if (!cabinetFolder.empty())
        cabinetManager = std::make_unique<KavaroCabinetManager>(File(String(cabinetFolder)), String("kvc"));
    application = std::make_unique<KavaroAudioApplication>(
        false, KavaroAudioApplication::ServiceLayerFactory{},
        cabinetManager != nullptr ? *cabinetManager : KavaroCabinetManager::getInstance());
}

ChainRenderer::~ChainRenderer() = default;

// Validates the text step by step, each refusal with its own reason, and hands it to the
// application only after every check has passed. A refused file therefore never reaches
// setStateInformation.
bool ChainRenderer::loadState(const std::string& path, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        error = "cannot read the state file " + path;
        return false;
    }
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A state file as an editor leaves it: trailing blanks and line ends, and maybe a final NUL byte.
    while (!text.empty() && (text.back() == '\0' || std::isspace(static_cast<unsigned char>(text.back()))))
        text.pop_back();
    const auto refuse = [&](const std::string& why)
    {
        error = "the state file " + path + " does not load: " + why;
        return false;
    };
    if (text.empty())
        return refuse("it is empty");
    // A cheap test of the outer braces that gives a clearer reason than the parser would. It
    // relies on the trimming above: without it, a file ending in a newline would be refused here.
    if (text.front() != '{' || text.back() != '}')
        return refuse("it is not a JSON object");
    // An embedded NUL would end the C string early, so the parser below would see only the text in
    // front of it. The length given to the UTF-8 check is one more than the text's size because it
    // takes in the terminating NUL.
    if (text.find('\0') != std::string::npos ||
        !Encoding<EncodingType::UTF8>::isValid(text.c_str(), static_cast<int>(text.size()) + 1, true))
        return refuse("it is not UTF-8 text");

    // The checks the application makes when it restores a state, with their reasons.
    Variant root;
    const Pyravin::Result parsed = JSONParser::parse(String(text.c_str()), root);
    if (!parsed.success || !root.isObject())
        return refuse("it is not valid JSON (" + parsed.message.toStdString() + ")");
    // A local program built from the prototype takes the trial read and the version update. It is
    // dropped on return; the application reads the state again from the raw text below.
    Program program(application->getProgramBanks().getDefaultProgramBank().getPrototypeProgram());
    const Pyravin::Result read = program.fromJSON(root, &application->getCompatibilityHandler());
    if (!read.success)
        return refuse("it holds no program of this application (" + read.message.toStdString() + ")");
    const Pyravin::Result updated =
        application->getCompatibilityHandler().updateProgramToLatestVersion(program);
    if (!updated.success)
        return refuse("its program cannot be brought to this version (" + updated.message.toStdString() +
                      ")");

    // The application is given a writable copy that ends in a NUL, with that NUL counted in the
    // size.
    std::vector<char> bytes(text.begin(), text.end());
    bytes.push_back(0);
    application->setStateInformation(bytes.data(), static_cast<int>(bytes.size()));
    return true;
}

bool ChainRenderer::loadBankProgram(const std::string& path, int programIndex, std::string& error)
{
    auto& banks = application->getProgramBanks();
    ProgramBank bank("Default", banks.getDefaultProgramBank().getPrototypeProgram(),
                     &application->getProperties());
    // A bank file is read as the program reads one.
    JSONProgramBankPersistenceManager manager(PlayerFiles::storeOf<PlayerFiles::banks>());
    const Pyravin::Result loaded =
        manager.loadFromFile(File(String(path)), bank, &application->getCompatibilityHandler());
    if (!loaded.success)
    {
        error = "cannot load the bank " + path + ": " + loaded.message.toStdString();
        return false;
    }
    // Tested before the sort below, which reorders the programs but does not change their number,
    // so the test still holds afterwards.
    if (programIndex < 0 || programIndex >= bank.size())
    {
        error = "the bank " + path + " has no program " + std::to_string(programIndex);
        return false;
    }
    // The index counts programs in name order, not in file order: with Clean stored before
    // Ambient, index 0 selects Ambient.
    bank.sortProgramsByName();
    application->getCompatibilityHandler().updateProgramBankToLatestVersion(bank);
    banks.addProgramBank(bank, false);
    // The bank's position is looked up by name only after it has been added, as it has no index
    // among the application's banks before that.
    application->setCurrentProgram(banks.getProgramBankIndex(bank.getName()), programIndex, true);
    return true;
}

// Slots run from 0 to 9. The range is tested before the name, and both failures share one message;
// a null result from the controller is reported separately, as a known model that is not
// available.
bool ChainRenderer::insertModel(int slot, const std::string& modelName, std::string& error)
{
    Kavaro::Model::Value model;
    if (slot < 0 || slot > 9 || !Kavaro::Model::find(String(modelName), model))
    {
        error = "no model '" + modelName + "' for slot " + std::to_string(slot);
        return false;
    }
    if (application->getController().insertModule(model, slot) == nullptr)
    {
        error = "model '" + modelName + "' is not available";
        return false;
    }
    return true;
}

void ChainRenderer::removeModel(int slot)
{
    application->getController().removeModule(slot);
}

bool ChainRenderer::setRouting(const std::string& routing, std::string& error)
{
    const Pyravin::Result result = application->setMetadataValue("Routing", Variant(String(routing)));
    if (!result.success)
        error = result.message.toStdString();
    return result.success;
}

bool ChainRenderer::setHostParameter(const std::string& name, float value, std::string& error)
{
    // The name is resolved against the current program on each call, so the index is not kept
    // across a change of program.
    const int index = application->getCurrentProgram().indexOfParameter(String(name));
    if (index < 0)
    {
        error = "no host parameter named '" + name + "'";
        return false;
    }
    application->setHostParameterValueNotifyingHost(index, value);
    return true;
}

// Builds the rigs from shared lists, so the last one holds the three pedals, the boost and three
// effects, seven settings in all. An empty routing means that the rig leaves the routing as it is.
std::vector<ChainRenderer::Rig> ChainRenderer::getSpeedRigs()
{
    const std::pair<std::string, float> boost{"AMP P3", 1.0f}; // "Boost Status" of the amplifier
    const std::vector<std::pair<std::string, float>> pedals = {
        {"SBX1 P1", 1.0f}, {"SBX2 P1", 1.0f}, {"SBX3 P1", 1.0f}};
    std::vector<std::pair<std::string, float>> everything = pedals;
    everything.push_back(boost);
    for (const char* effect : {"EFX1 P1", "EFX2 P1", "EFX3 P1"})
        everything.emplace_back(effect, 1.0f);
    return {{"FactoryPreset", {}, {}},
            {"BuiltInBoost", {boost}, {}},
            {"ThreePedals", pedals, {}},
            {"EverythingMonoStereo", everything, "Mono/Stereo"}};
}

// Sets only what the rig lists and resets nothing, so a rig applied after another adds to it:
// ThreePedals after BuiltInBoost still has the boost on. It stops at the first failure and keeps
// the settings made before it.
bool ChainRenderer::applyRig(const Rig& rig, std::string& error)
{
    if (!rig.routing.empty() && !setRouting(rig.routing, error))
        return false;
    for (const auto& [name, value] : rig.hostSettings)
        if (!setHostParameter(name, value, error))
            return false;
    return true;
}

std::vector<std::string> ChainRenderer::getCatalogueNames()
{
    std::vector<std::string> names;
    // Model values without a descriptor are skipped, so the list can be shorter than numModels and
    // a position in it is not a model value.
    for (int model = 0; model < Kavaro::Model::numModels; ++model)
        if (const auto* descriptor = Kavaro::Model::getDescriptor(static_cast<Kavaro::Model::Value>(model)))
            names.push_back(descriptor->name.toStdString());
    return names;
}

// Reads one event per line: a decimal sample offset, then hex bytes. The line "480 90 3C 64 #
// note" gives offset 480 and the data bytes 144, 60 and 100. Entries read before a faulty line
// stay in the script when this returns false.
bool ChainRenderer::readMidiScript(const std::string& path, std::vector<ScriptedMidi>& script,
                                   std::string& error)
{
    std::ifstream file(path);
    if (!file)
    {
        error = "cannot read the MIDI script " + path;
        return false;
    }
    std::string line;
    // Counts skipped lines too, so the number in an error message is the line's place in the file.
    for (int number = 1; std::getline(file, line); ++number)
    {
        // Without a '#', find returns npos and substr keeps the whole line.
        line = line.substr(0, line.find('#'));
        std::istringstream fields(line);
        long long offset = 0;
        // Blank lines and lines holding only a comment have no offset to read and are passed over
        // without an error.
        if (!(fields >> offset))
            continue;
        ScriptedMidi entry;
        entry.sampleOffset = offset;
        std::string byte;
        while (entry.event.size < 3 && fields >> byte)
        {
            char* end = nullptr;
            const long value = std::strtol(byte.c_str(), &end, 16);
            // The first test catches text with no hex digits at all, the second a valid start with
            // something after it, such as "9G".
            if (end == byte.c_str() || *end != '\0' || value < 0 || value > 255)
            {
                error = path + ":" + std::to_string(number) + ": '" + byte + "' is not a hex byte";
                return false;
            }
            entry.event.data[entry.event.size++] = static_cast<uint8_t>(value);
        }
        if (offset < 0 || entry.event.size < 2)
        {
            error = path + ":" + std::to_string(number) + ": expected OFFSET and two or three hex bytes";
            return false;
        }
        script.push_back(entry);
    }
    // The renderer walks the script once from front to back, so it must be in time order. A stable
    // sort keeps events with equal offsets in the order they were written.
    std::stable_sort(script.begin(), script.end(),
                     [](const ScriptedMidi& a, const ScriptedMidi& b)
                     { return a.sampleOffset < b.sampleOffset; });
    return true;
}

ChainRenderer::Result ChainRenderer::render(const std::vector<float>& input,
                                            const std::vector<ScriptedMidi>& midi)
{
    return render(input, {}, midi);
}

// An empty right input means that the left one feeds both sides; otherwise it must be at least as
// long as the left, whose length sets the length of the render. It is read only with stereo
// routing.
ChainRenderer::Result ChainRenderer::render(const std::vector<float>& input, const std::vector<float>& right,
                                            const std::vector<ScriptedMidi>& midi)
{
    // Read once, so the number of input channels stays the same for all blocks of this render.
    // Value 2 is "Stereo" in the table of describeChain.
    const bool stereoInputs = application->getRouting() == 2;
    const std::vector<float>& rightInput = right.empty() ? input : right;
    prepare();

    Result result;
    const size_t length = input.size();
    result.left.assign(length, 0.0f);
    result.right.assign(length, 0.0f);
    // Sized for the whole script, so even a block that receives every event fits, and at least one
    // element, so there is an event to point at when the script is empty.
    std::vector<MidiEvent> events(std::max<size_t>(midi.size(), 1));
    const int tripsBefore = application->getGuardTrips();

    AudioThreadProbe::reset();
    size_t nextMidi = 0;
    double seconds = 0.0;
    for (size_t start = 0; start < length; start += static_cast<size_t>(blockSize))
    {
        // The last block may be shorter: 1000 samples in blocks of 512 give 512 and then 488.
        const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(blockSize), length - start));
        // The application works in place, so the input is first copied into the result, where the
        // output then replaces it.
        std::copy(input.begin() + static_cast<std::ptrdiff_t>(start),
                  input.begin() + static_cast<std::ptrdiff_t>(start) + n,
                  result.left.begin() + static_cast<std::ptrdiff_t>(start));
        if (stereoInputs)
            std::copy(rightInput.begin() + static_cast<std::ptrdiff_t>(start),
                      rightInput.begin() + static_cast<std::ptrdiff_t>(start) + n,
                      result.right.begin() + static_cast<std::ptrdiff_t>(start));
        int numEvents = 0;
        // Takes the events that fall before the end of this block. Those at or beyond the end of
        // the input are never sent.
        while (nextMidi < midi.size() && midi[nextMidi].sampleOffset < static_cast<int64_t>(start) + n)
        {
            events[static_cast<size_t>(numEvents)] = midi[nextMidi].event;
            // Turns the offset into a position within the block: offset 600 in the block starting
            // at 512 becomes 88. An event that is already late is placed at the block's first
            // sample.
            events[static_cast<size_t>(numEvents)].samplePosition = static_cast<int32_t>(
                std::max<int64_t>(0, midi[nextMidi].sampleOffset - static_cast<int64_t>(start)));
            ++numEvents;
            ++nextMidi;
        }
        float* channels[2] = {result.left.data() + start, result.right.data() + start};

        const auto began = std::chrono::steady_clock::now();
        // The mark surrounds only the processing call, so allocations and locks of the copying
        // above and the posted calls below are not counted. The clock likewise leaves them out.
        AudioThreadProbe::setAudioThread(true);
        application->processBlock(channels, stereoInputs ? 2 : 1, 2, n, events.data(), numEvents);
        AudioThreadProbe::setAudioThread(false);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

        // Calls posted by the block (MIDI special actions, tempo changes) run between blocks, as on a message
        // thread; microphone moves the block's MIDI asked for are built by the time a real-time block would
        // have ended, so a render does not depend on how the builder threads were scheduled.
        if (numEvents > 0 || start == 0)
        {
            application->dispatchPostedCalls();
            auto& chain = application->getChainProcessor();
            for (int cabinet = 0; cabinet < 2; ++cabinet)
                for (int channel = 0; channel < 2; ++channel)
                    chain.getBuiltInCabinet(cabinet, channel).waitForPendingMoves();
        }
    }
    result.processingSeconds = seconds;
    result.allocations = AudioThreadProbe::getAllocations();
    result.lockAcquisitions = AudioThreadProbe::getLockAcquisitions();
    // The application's counter runs on across renders, so only the difference belongs to this
    // one.
    result.guardTrips = application->getGuardTrips() - tripsBefore;
    result.latency = application->getChainProcessor().getLatency();
    result.oversamplingFactor = application->getChainProcessor().getOversamplingFactor();
    return result;
}

// Posted calls left over from the setup run here, before the first block rather than after it.
void ChainRenderer::prepare()
{
    application->prepareToPlay(sampleRate, blockSize);
    application->resetMemory();
    application->dispatchPostedCalls();
}

// Processes both buffers in place without MIDI, timing or counting. The right buffer must be valid
// in every routing, since two channels are passed even when only one is an input.
void ChainRenderer::processBlock(float* left, float* right, int numSamples)
{
    float* channels[2] = {left, right};
    MidiEvent none;
    application->processBlock(channels, application->getRouting() == 2 ? 2 : 1, 2, numSamples, &none, 0);
}

// Slots that are empty and have no unavailable model recorded get no line, whereas both cabinets
// always get one.
std::vector<std::string> ChainRenderer::describeChain() const
{
    std::vector<std::string> lines;
    static const char* const routings[] = {"Mono", "Mono/Stereo", "Stereo"};
    lines.push_back(std::string("program         ") +
                    application->getCurrentProgram().getName().toStdString());
    lines.push_back(std::string("routing         ") + routings[application->getRouting()]);
    auto& controller = application->getController();
    for (int slot = 0; slot < 10; ++slot)
    {
        const auto* instance = controller.getInstance(slot);
        const std::string slotName = KavaroProgramLayout::Metadata::Slot::forSlot(slot).toStdString();
        if (instance != nullptr)
        {
            const auto& processor = instance->getProcessor(0);
            const int status = processor.getPrototype().indexOfParameter(String("Status"));
            // A model without a Status parameter has a negative index here and is never shown as
            // off.
            const bool off = status >= 0 && processor.getParameterValue(status) < 0.5f;
            lines.push_back("slot " + slotName + ": " + processor.getName().toStdString() +
                            (off ? " (status off)" : ""));
        }
        else if (!controller.getUnavailableModel(slot).isNullOrEmpty())
            lines.push_back("slot " + slotName + ": " + controller.getUnavailableModel(slot).toStdString() +
                            " (model not available, slot empty)");
    }
    const KavaroAudioProcessor& chain = application->getChainProcessor();
    const Program& program = application->getCurrentProgram();
    for (int cabinet = 0; cabinet < 2; ++cabinet)
    {
        using Keys = KavaroAudioProcessor::Metadata;
        const String& typeKey = cabinet == 0 ? Keys::Cab1Type : Keys::Cab2Type;
        const Variant& type = program.getMetadataValue(typeKey);
        const bool external = type.isString() && type.stringValue().equals(Keys::Value::CabTypeExternal);
        const Variant& model = program.getMetadataValue(cabinet == 0 ? Keys::Cab1Model : Keys::Cab2Model);
        std::string line = "cabinet " + std::to_string(cabinet + 1) + "       ";
        if (external)
        {
            const Variant& path =
                program.getMetadataValue(cabinet == 0 ? Keys::Cab1IRPath : Keys::Cab2IRPath);
            line += "user impulse response " + (path.isString() && !path.stringValue().isEmpty()
                                                    ? path.stringValue().toStdString()
                                                    : std::string("(none: unit impulse)"));
        }
        else if (chain.getLoadedCabinetIndex(cabinet) >= 0 && model.isString())
            line += model.stringValue().toStdString();
        else if (model.isString() && !model.stringValue().isEmpty())
            line += "not loaded: '" + model.stringValue().toStdString() +
                    "' is not a readable cabinet of the library (transparent cabinet)";
        else
            line += "not loaded: no model (transparent cabinet)";
        lines.push_back(line);
    }
    return lines;
}

} // namespace Pyravin::Render
