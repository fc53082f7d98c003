// Runs one model processor over a WAV file and reports how fast it ran.
//
//   marrowind-render --list
//   marrowind-render --model NAME --parameters
//   marrowind-render --model NAME --input in.wav --output out.wav
//                    [--rate HZ] [--block N] [--set "NAME=VALUE"]...
//   marrowind-render --pluck out.wav [--rate HZ] [--seconds S] [--level PEAK]
//   marrowind-render --di-phrase out.wav
//   marrowind-render --chain --input in.wav --output out.wav [--state FILE | --bank FILE --program N]
//                    [--remove SLOT]... [--insert "SLOT=MODEL"]... [--routing R] [--host "NAME=VALUE"]...
//                    [--midi FILE] [--cabinets DIR]
//                    [--rate HZ] [--block N]
//
// --chain runs the whole application (the factory preset unless a state or a bank program is given) with mono
// in and stereo out, and counts the memory allocations and lock acquisitions of the audio thread after
// preparation. Cabinet models come from the cabinet archives of --cabinets, else from the product's cabinet
// folder below PYRAVIN_COMMON_DATA_DIR; a model not found there plays the transparent cabinet, and the report
// says so. Its standard output carries the report only; log lines go to standard error. A MIDI script has
// one message a line: the sample offset in the signal, then two or three hex bytes ("24000 B0 07 7F").
//
// The input is mixed to mono (for --chain under the Stereo routing a stereo file keeps its two channels for
// the two inputs and a mono file feeds both) and, when --rate differs from its rate, resampled to the host
// rate; an oversampled model runs inside the oversampler at the factor the chain would choose for that rate.
// A model plays as the first processor of a slot holding it (the slot's values, defaults, ranges and locks);
// --set reaches a parameter the slot locks all the same. Parameter values are normalised (0 to 1); others are
// refused. A state or bank file that does not load is an error that names the file and the reason. The output
// is a 32-bit float WAV at the host rate, mono, or stereo for the effects the chain runs mono in, stereo out;
// the real-time factor is the length of the audio over the time spent processing it.

#include "engine/application/KavaroAudioApplication.h"
#include "render/AudioThreadProbe.h"
#include "render/ChainRenderer.h"
#include "render/ModelRenderer.h"
#include "render/PanelCaptions.h"
#include "render/PluckedStringGenerator.h"
#include "render/WavFile.h"

#include "pyravin_audio/processors/AudioProcessor.h"
#include "pyravin_components/parameters/ProgrammableComponent.h"
#include "pyravin_dsp/resampling/R8BrainResampler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace Pyravin;
using namespace Pyravin::Render;

namespace
{
[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "marrowind-render: %s\n", message.c_str());
    std::exit(2);
}

void printUsage()
{
    std::printf(
        "usage:\n"
        "  marrowind-render --list\n"
        "  marrowind-render --model NAME --parameters\n"
        "  marrowind-render --model NAME --input IN.wav --output OUT.wav [--rate HZ] [--block N]\n"
        "                   [--set \"NAME=VALUE\"]...\n"
        "  marrowind-render --pluck OUT.wav [--rate HZ] [--seconds S] [--level PEAK]\n"
        "  marrowind-render --di-phrase OUT.wav\n"
        "  marrowind-render --chain --input IN.wav --output OUT.wav [--state FILE | --bank FILE "
        "--program N]\n"
        "                   [--remove SLOT]... [--insert \"SLOT=MODEL\"]... [--routing R]\n"
        "                   [--host \"NAME=VALUE\"]... [--midi FILE] [--cabinets DIR]\n"
        "                   [--rate HZ] [--block N]\n"
        "\n"
        "--list names the models --model takes and the chain models --insert takes (slots 0 to 9);\n"
        "--routing is Mono, Mono/Stereo or Stereo; parameter and host values are normalised, 0 to 1.\n");
}

double parseNumber(const std::string& text, const std::string& what)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end == nullptr || *end != '\0' || !std::isfinite(value))
        fail("invalid " + what + " '" + text + "'");
    return value;
}

/** The value of a NAME=VALUE setting of option, which must lie from 0 to 1. */
float parseNormalisedValue(const std::string& option, const std::string& setting, const std::string& text)
{
    const double value = parseNumber(text, "value");
    if (value < 0.0 || value > 1.0)
        fail(option + " \"" + setting + "\": values are normalised, from 0 to 1");
    return static_cast<float>(value);
}

struct Options
{
    bool list = false;
    bool showParameters = false;
    bool chain = false;
    std::string model, input, output, pluck, diPhrase;
    std::string state, bank, midi, routing, cabinets;
    int program = -1;
    std::vector<std::pair<int, std::string>> inserts;
    std::vector<int> removals;
    std::vector<std::pair<std::string, float>> hostSettings;
    double rate = 0.0;
    int block = 64;
    double seconds = 2.0;
    double level = 0.5;
    std::vector<std::pair<std::string, float>> settings;
};

Options parseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        auto value = [&]() -> std::string
        {
            if (i + 1 >= argc)
                fail(option + " needs a value");
            return argv[++i];
        };
        if (option == "--help" || option == "-h")
        {
            printUsage();
            std::exit(0);
        }
        else if (option == "--list")
            options.list = true;
        else if (option == "--parameters")
            options.showParameters = true;
        else if (option == "--chain")
            options.chain = true;
        else if (option == "--state")
            options.state = value();
        else if (option == "--bank")
            options.bank = value();
        else if (option == "--program")
        {
            const double program = parseNumber(value(), "program index");
            if (program < 0 || program != std::floor(program) || program > 1e6)
                fail("the program index must be a whole number from 0");
            options.program = static_cast<int>(program);
        }
        else if (option == "--remove")
        {
            const double slot = parseNumber(value(), "slot");
            if (slot < 0 || slot > 9 || slot != std::floor(slot))
                fail("a slot is a whole number from 0 to 9");
            options.removals.push_back(static_cast<int>(slot));
        }
        else if (option == "--midi")
            options.midi = value();
        else if (option == "--cabinets")
            options.cabinets = value();
        else if (option == "--routing")
            options.routing = value();
        else if (option == "--insert" || option == "--host")
        {
            const std::string setting = value();
            const auto equals = setting.find('=');
            if (equals == std::string::npos || equals == 0)
                fail(option + " takes NAME=VALUE, not '" + setting + "'");
            if (option == "--insert")
                options.inserts.emplace_back(static_cast<int>(parseNumber(setting.substr(0, equals), "slot")),
                                             setting.substr(equals + 1));
            else
                options.hostSettings.emplace_back(
                    setting.substr(0, equals),
                    parseNormalisedValue(option, setting, setting.substr(equals + 1)));
        }
        else if (option == "--model")
            options.model = value();
        else if (option == "--input")
            options.input = value();
        else if (option == "--output")
            options.output = value();
        else if (option == "--pluck")
            options.pluck = value();
        else if (option == "--di-phrase")
            options.diPhrase = value();
        else if (option == "--rate")
            options.rate = parseNumber(value(), "rate");
        else if (option == "--seconds")
            options.seconds = parseNumber(value(), "length");
        else if (option == "--level")
            options.level = parseNumber(value(), "level");
        else if (option == "--block")
        {
            const double block = parseNumber(value(), "block size");
            if (block < 1 || block > 65536 || block != std::floor(block))
                fail("the block size must be a whole number from 1 to 65536");
            options.block = static_cast<int>(block);
        }
        else if (option == "--set")
        {
            const std::string setting = value();
            const auto equals = setting.rfind('=');
            if (equals == std::string::npos || equals == 0)
                fail("--set takes NAME=VALUE, not '" + setting + "'");
            options.settings.emplace_back(setting.substr(0, equals),
                                          parseNormalisedValue(option, setting, setting.substr(equals + 1)));
        }
        else
            fail("unknown option '" + option + "' (--help lists them)");
    }
    if (options.rate < 0.0)
        fail("the rate must be positive");
    return options;
}

const ModelRegistry::Entry& findModel(const std::string& name)
{
    const auto* entry = ModelRegistry::getBuiltIn().find(name);
    if (entry == nullptr)
        fail("no model named '" + name + "' (--list shows the models)");
    return *entry;
}

void listModels()
{
    const auto& entries = ModelRegistry::getBuiltIn().getEntries();
    std::printf("models (--model):\n");
    if (entries.empty())
        std::printf("  no models are registered\n");
    for (const auto& entry : entries)
    {
        std::string notes = entry.oversampled ? "oversampled" : "";
        for (const std::string& alias : entry.aliases)
            notes += (notes.empty() ? "also \"" : "; also \"") + alias + "\"";
        std::printf("  %s%s\n", entry.name.c_str(), notes.empty() ? "" : (" (" + notes + ")").c_str());
    }
    std::printf("chain models (--chain --insert \"SLOT=NAME\"):\n");
    for (const std::string& name : ChainRenderer::getCatalogueNames())
        std::printf("  %s\n", name.c_str());
}

void showParameters(const ModelRegistry::Entry& model)
{
    ModelRenderer renderer(model, 48000.0, 64);
    const ProgrammableComponent* parameters = renderer.getParameters();
    if (parameters == nullptr || parameters->getNumParameters() == 0)
    {
        std::printf("%s has no parameters\n", model.name.c_str());
        return;
    }
    // Beside each stored name (what --set takes), the panel's caption and its range in the panel's units.
    const std::map<int, PanelCaption> captions = panelCaptionsOf(model.name);
    for (int i = 0; i < parameters->getNumParameters(); ++i)
    {
        // A parameter the model leaves unregistered goes by the tool's name for it; its stored name follows.
        const std::string storedName = parameters->getParameterName(i).toStdString();
        const auto unregistered = model.unregisteredParameterNames.find(i);
        const bool renamed = unregistered != model.unregisteredParameterNames.end();
        char stored[128];
        std::snprintf(stored, sizeof stored, "%2d  %-24s default %.4g", i,
                      (renamed ? unregistered->second : storedName).c_str(),
                      static_cast<double>(parameters->getParameterDefaultValue(i)));
        std::string line = stored;
        if (const auto caption = captions.find(i); caption != captions.end())
            line += std::string(std::max<std::size_t>(line.size() < 44 ? 44 - line.size() : 0, 2), ' ') +
                    caption->second.caption +
                    (caption->second.range.empty() ? std::string() : ": " + caption->second.range);
        if (renamed)
            line += " (stored as \"" + storedName + "\")";
        std::printf("%s\n", line.c_str());
    }
}

void writePluck(const Options& options)
{
    AudioData audio;
    audio.sampleRate = options.rate > 0.0 ? options.rate : 48000.0;
    if (!(options.seconds > 0.0 && options.seconds <= 3600.0))
        fail("the length must be from 0 to 3600 seconds");
    audio.channels.push_back(PluckedStringGenerator::render(
        PluckedStringGenerator::getTestPhrase(), options.seconds, audio.sampleRate, options.level));
    std::string error;
    if (!WavFile::write(options.pluck, audio, error))
        fail(error);
    std::printf("wrote %s: %d samples at %g Hz\n", options.pluck.c_str(), audio.getNumSamples(),
                audio.sampleRate);
}

/** The ten-second DI phrase of the speed figures, as the committed test asset holds it: 16-bit mono at 48
 * kHz. */
void writeDIPhrase(const Options& options)
{
    AudioData audio;
    audio.sampleRate = 48000.0;
    audio.channels.push_back(PluckedStringGenerator::renderDIPhrase(audio.sampleRate));
    std::string error;
    if (!WavFile::write(options.diPhrase, audio, error, WavFile::SampleFormat::pcm16))
        fail(error);
    std::printf("wrote %s: %d samples at %g Hz, 16 bits\n", options.diPhrase.c_str(), audio.getNumSamples(),
                audio.sampleRate);
}

/** The input file's channels at the host rate: mixed to mono unless keepStereo and the file has two
    channels. rate 0 takes the file's rate. */
std::vector<std::vector<float>> readInput(const std::string& path, double& rate, bool keepStereo)
{
    AudioData audio;
    std::string error;
    if (!WavFile::read(path, audio, error))
        fail(error);
    std::vector<std::vector<float>> channels;
    if (keepStereo && audio.getNumChannels() == 2)
        channels = audio.channels;
    else
    {
        channels.emplace_back(static_cast<size_t>(audio.getNumSamples()), 0.0f);
        const float share = 1.0f / static_cast<float>(audio.getNumChannels());
        for (const auto& channel : audio.channels)
            for (size_t i = 0; i < channels[0].size(); ++i)
                channels[0][i] += channel[i] * share;
    }
    if (rate <= 0.0 || rate == audio.sampleRate)
    {
        rate = audio.sampleRate;
        return channels;
    }
    for (auto& channel : channels)
    {
        const auto length = static_cast<int>(static_cast<double>(channel.size()) * rate / audio.sampleRate);
        std::vector<float> resampled(static_cast<size_t>(length));
        R8BrainResampler::resample(channel.data(), static_cast<int>(channel.size()), resampled.data(), length,
                                   static_cast<float>(audio.sampleRate), static_cast<float>(rate));
        channel = std::move(resampled);
    }
    std::printf("resampled %s from %g Hz to %g Hz\n", path.c_str(), audio.sampleRate, rate);
    return channels;
}

std::vector<float> readMonoInput(const std::string& path, double& rate)
{
    return std::move(readInput(path, rate, false).front());
}

void renderFile(const Options& options)
{
    const ModelRegistry::Entry& model = findModel(options.model);
    if (options.input.empty() || options.output.empty())
        fail("rendering needs --input and --output");
    double rate = options.rate;
    const std::vector<float> input = readMonoInput(options.input, rate);

    ModelRenderer renderer(model, rate, options.block);
    for (const auto& [name, value] : options.settings)
    {
        std::string error;
        if (!renderer.setParameter(name, value, error))
            fail(error);
    }
    renderer.resetMemory();

    AudioData result;
    result.sampleRate = rate;
    result.channels.resize(renderer.isStereo() ? 2 : 1);
    std::vector<float> unused;
    const double seconds =
        renderer.render(input, result.channels[0], renderer.isStereo() ? result.channels[1] : unused);

    int nonFinite = 0;
    for (auto& channel : result.channels)
        for (auto& sample : channel)
            if (!std::isfinite(sample))
            {
                sample = 0.0f;
                ++nonFinite;
            }
    std::string error;
    if (!WavFile::write(options.output, result, error))
        fail(error);

    const double audioSeconds = static_cast<double>(input.size()) / rate;
    std::printf("model           %s\n", model.name.c_str());
    std::printf("host rate       %g Hz, block %d\n", rate, options.block);
    std::printf("oversampling    %dx (model at %g Hz)\n", renderer.getOversamplingFactor(),
                rate * renderer.getOversamplingFactor());
    std::printf("latency         %.3f samples\n", static_cast<double>(renderer.getLatency()));
    std::printf("audio           %.3f s\n", audioSeconds);
    std::printf("processing      %.3f s\n", seconds);
    std::printf("real-time factor %.2f\n", seconds > 0.0 ? audioSeconds / seconds : 0.0);
    if (AudioThreadProbe::isActive())
        std::printf("audio thread    %lld allocations, %lld lock acquisitions while processing\n",
                    static_cast<long long>(AudioThreadProbe::getAllocations()),
                    static_cast<long long>(AudioThreadProbe::getLockAcquisitions()));
    if (nonFinite > 0)
        std::printf("warning: %d non-finite output samples were written as 0\n", nonFinite);
}
void renderChain(const Options& options)
{
    if (options.input.empty() || options.output.empty())
        fail("rendering needs --input and --output");
    if (!options.state.empty() && !options.bank.empty())
        fail("give either --state or --bank, not both");
    if (!options.bank.empty() && options.program < 0)
        fail("--bank needs --program");
    if (!options.cabinets.empty() && !std::filesystem::is_directory(options.cabinets))
        fail("no cabinet folder " + options.cabinets);

    // The report goes to the original standard output; everything else written there (log lines of the
    // models) goes to standard error.
    std::fflush(stdout);
    const int reportDescriptor = dup(STDOUT_FILENO);
    FILE* report = reportDescriptor >= 0 ? fdopen(reportDescriptor, "w") : nullptr;
    if (report == nullptr || dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        fail("cannot set up the report output");

    double rate = options.rate;
    // A stereo file keeps its channels for the Stereo routing; which routing plays is known once the state,
    // bank and options are applied, so the file is read for both cases and mixed later when need be.
    const std::vector<std::vector<float>> channels = readInput(options.input, rate, true);
    std::vector<ChainRenderer::ScriptedMidi> midi;
    std::string error;
    if (!options.midi.empty() && !ChainRenderer::readMidiScript(options.midi, midi, error))
        fail(error);

    AudioData result;
    double seconds = 0.0;
    ChainRenderer::Result rendered;
    std::vector<std::string> chain;
    std::string inputs;
    size_t inputLength = channels.front().size();
    {
        ChainRenderer renderer(rate, options.block, options.cabinets);
        if (!options.state.empty() && !renderer.loadState(options.state, error))
            fail(error);
        if (!options.bank.empty() && !renderer.loadBankProgram(options.bank, options.program, error))
            fail(error);
        for (int slot : options.removals)
            renderer.removeModel(slot);
        for (const auto& [slot, model] : options.inserts)
            if (!renderer.insertModel(slot, model, error))
                fail(error);
        if (!options.routing.empty() && !renderer.setRouting(options.routing, error))
            fail(error);
        for (const auto& [name, value] : options.hostSettings)
            if (!renderer.setHostParameter(name, value, error))
                fail(error);
        chain = renderer.describeChain();
        const std::string name = std::filesystem::path(options.input).filename().string();
        if (renderer.getApplication().getRouting() == 2)
        {
            if (channels.size() == 2)
                inputs = name + " (stereo): its left channel to the left input, its right to the right input";
            else
                inputs = name + " (mono): to both inputs";
            rendered = renderer.render(channels.front(),
                                       channels.size() == 2 ? channels[1] : std::vector<float>(), midi);
        }
        else
        {
            std::vector<float> mono = channels.front();
            if (channels.size() == 2)
                for (size_t i = 0; i < mono.size(); ++i)
                    mono[i] = 0.5f * (channels[0][i] + channels[1][i]);
            inputs = name + (channels.size() == 2 ? " (stereo, mixed to mono)" : " (mono)") +
                     ": to the left input";
            rendered = renderer.render(mono, midi);
        }
        seconds = rendered.processingSeconds;
    }
    result.sampleRate = rate;
    result.channels = {rendered.left, rendered.right};
    if (!WavFile::write(options.output, result, error))
        fail(error);

    const double audioSeconds = static_cast<double>(inputLength) / rate;
    for (const auto& line : chain)
        std::fprintf(report, "%s\n", line.c_str());
    std::fprintf(report, "input           %s\n", inputs.c_str());
    std::fprintf(report, "host rate       %g Hz, block %d, stereo out\n", rate, options.block);
    std::fprintf(report, "oversampling    %dx\n", rendered.oversamplingFactor);
    std::fprintf(report, "latency         %.3f samples\n", static_cast<double>(rendered.latency));
    std::fprintf(report, "audio           %.3f s\n", audioSeconds);
    std::fprintf(report, "processing      %.3f s\n", seconds);
    std::fprintf(report, "real-time factor %.2f\n", seconds > 0.0 ? audioSeconds / seconds : 0.0);
    if (AudioThreadProbe::isActive())
    {
        std::fprintf(report, "audio thread    %lld allocations, %lld lock acquisitions after preparation\n",
                     static_cast<long long>(rendered.allocations),
                     static_cast<long long>(rendered.lockAcquisitions));
    }
    else
        std::fprintf(report, "audio thread    allocations and locks not counted in this build\n");
    std::fprintf(report, "guard trips     %d\n", rendered.guardTrips);
    std::fclose(report);
}
} // namespace

int main(int argc, char** argv)
{
    // The tool shows no window, yet reading a panel's captions starts JUCE's desktop, which opens the X
    // display DISPLAY names (":0.0" when unset): a display that is someone else's, or that goes away while
    // the tool runs, ends the tool. Xlib refuses a display name without a colon before connecting anywhere,
    // so the desktop runs without a display, as it does where there is none.
    setenv("DISPLAY", "none", 1);
    const Options options = parseOptions(argc, argv);
    try
    {
        if (options.chain)
            renderChain(options);
        else if (options.list)
            listModels();
        else if (!options.pluck.empty())
            writePluck(options);
        else if (!options.diPhrase.empty())
            writeDIPhrase(options);
        else if (!options.model.empty() && options.showParameters)
            showParameters(findModel(options.model));
        else if (!options.model.empty())
            renderFile(options);
        else
        {
            printUsage();
            return 2;
        }
    }
    catch (const std::exception& e)
    {
        fail(e.what());
    }
    return 0;
}
