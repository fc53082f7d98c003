// The start-up's bank loading and a Save into a large bank. Each start builds the application (which reads
// the empty banks folder of a temporary home), then loads a folder of generated banks (one-line presets, as a
// user's bank file holds them) and brings them up to date, as the program does before its window shows. The
// start with an empty folder is the reference in the same run. Counter heldMB: the heap the started
// application holds once its banks are loaded (bytes the allocator handed out and did not get back); with
// the presets as the program writes them (every parameter and metadata entry, about 6 KB each) also fileMB,
// the bytes of the bank files, and heldPerFileByte, the heap held above the empty start per byte of them
// (one bank of 7,000 such presets stays under the 64 MB cap of a bank file; 200 banks of 50 hold 10,000).
// The same banks written compactly (one line, no blank outside strings, as a generator or a hand edit may
// write them) are read too; there peakMB is the resident memory's peak during the load above its level
// before it, peakAboveEmptyMB that peak above the empty start's, and firstSaveMs the first Save into such a
// bank (the later ones are the benchmark's time).
//
//   kavaro_bank_loading_bench [--benchmark_filter=Start ...]

#include "ProcessMemory.h"
#include "TempFolder.h"
#include "engine/application/KavaroAudioApplication.h"
#include "engine/application/KavaroProgramLayout.h"
#include "engine/application/PluginProperties.h"
#include "engine/banks/BankFileRewrite.h"
#include "engine/banks/BankStore.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace
{
using PyravinTest::heapInUseBytes;
using PyravinTest::statusBytes;

/** The product's folders below a temporary home, set before the application's folders are first asked for. */
const PyravinTest::TempFolder& home()
{
    static const auto folder = []
    {
        auto made = std::make_unique<PyravinTest::TempFolder>();
        ::setenv("PYRAVIN_HOME", made->path().c_str(), 1);
        ::setenv("HOME", made->path().c_str(), 1);
        // The first application of the process also sets up what every later one shares.
        KavaroAudioApplication warmUp(false);
        return made;
    }();
    return *folder;
}

/** A bank file of one-line presets; version 0 is an older bank's (no version stored). */
void writeBank(const std::filesystem::path& file, const std::string& name, int presets, int version = 0)
{
    std::ofstream out(file);
    out << "{\"Name\": \"" << name << "\", \"Application\": {\"Name\": \"QVN Veloria - Marrowind\"}, "
        << "\"Attributes\": {\"Read Only\": false"
        << (version > 0 ? ", \"Version\": " + std::to_string(version) : std::string()) << "}, "
        << "\"Default Program\": 0, \"Programs\": [\n";
    for (int i = 0; i < presets; ++i)
        out << (i > 0 ? ",\n" : "") << "{\"Name\": \"" << name << " " << i
            << "\", \"Parameters\": [{\"Input\": 0.5}]}";
    out << "\n]}\n";
}

/** Banks "Bank 1000", "Bank 1001", ... of one-line presets each, into the folder. */
void writeBanks(const std::filesystem::path& folder, int banks, int presets)
{
    for (int b = 0; b < banks; ++b)
    {
        const std::string name = "Bank " + std::to_string(1000 + b);
        writeBank(folder / (name + ".bank"), name, presets);
    }
}

/** A folder of banks of presets each, generated once per shape for the whole run. */
const std::filesystem::path& banksFolder(int banks, int presets)
{
    static std::map<std::pair<int, int>, std::unique_ptr<PyravinTest::TempFolder>> folders;
    auto& folder = folders[{banks, presets}];
    if (folder == nullptr)
    {
        folder = std::make_unique<PyravinTest::TempFolder>();
        writeBanks(folder->path(), banks, presets);
    }
    return folder->path();
}

/** The application as the program builds it at start-up, with the folder's banks loaded. */
std::unique_ptr<KavaroAudioApplication> start(const std::filesystem::path& folder);

/** A folder of banks of presets each as the program writes them: older banks of one-line presets, each
    brought up to date and written again whole by the program, as its first save into each does. */
const std::filesystem::path& programWrittenBanksFolder(int banks, int presets)
{
    static std::map<std::pair<int, int>, std::unique_ptr<PyravinTest::TempFolder>> folders;
    auto& folder = folders[{banks, presets}];
    if (folder == nullptr)
    {
        folder = std::make_unique<PyravinTest::TempFolder>();
        writeBanks(folder->path(), banks, presets);
        const auto application = start(folder->path());
        auto& loaded = application->getProgramBanks();
        // (The application's own bank, never stored, stays out.)
        for (int b = 0; b < loaded.size(); ++b)
            if (const auto written = loaded.getProgramBank(b).getFile().isNull()
                                         ? Pyravin::Result::OK
                                         : BankFileRewrite::bankFiles().saveToFile(
                                               loaded.getProgramBank(b).getFile(), loaded.getProgramBank(b));
                !written.success)
            {
                std::fprintf(stderr, "The bank could not be written: %s\n",
                             written.message.toStdString().c_str());
                std::abort();
            }
    }
    return folder->path();
}

/** The writer's text of a bank file with every blank outside strings left out: one line. */
std::string compacted(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (inString)
        {
            out.push_back(c);
            if (c == '\\' && i + 1 < text.size())
                out.push_back(text[++i]);
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
        {
            inString = true;
            out.push_back(c);
        }
        else if (c != ' ' && c != '\n' && c != '\t' && c != '\r')
            out.push_back(c);
    }
    return out;
}

/** The program-written banks of that shape, each file written compactly. */
const std::filesystem::path& compactBanksFolder(int banks, int presets)
{
    static std::map<std::pair<int, int>, std::unique_ptr<PyravinTest::TempFolder>> folders;
    auto& folder = folders[{banks, presets}];
    if (folder == nullptr)
    {
        folder = std::make_unique<PyravinTest::TempFolder>();
        for (const auto& entry :
             std::filesystem::directory_iterator(programWrittenBanksFolder(banks, presets)))
        {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::ofstream(folder->path() / entry.path().filename(), std::ios::binary) << compacted(text);
        }
    }
    return folder->path();
}

/** Runs the work and gives the resident memory's peak during it above the resident memory before it. */
template <typename Work>
double residentPeakDuring(Work&& work)
{
    // Writing 5 there sets the peak back to the resident memory of now.
    std::ofstream("/proc/self/clear_refs") << "5";
    const double before = statusBytes("VmRSS");
    work();
    return statusBytes("VmHWM") - before;
}

double folderBytes(const std::filesystem::path& folder)
{
    double bytes = 0.0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        bytes += static_cast<double>(entry.file_size());
    return bytes;
}

/** The application as the program builds it at start-up, with the folder's banks loaded. */
std::unique_ptr<KavaroAudioApplication> start(const std::filesystem::path& folder)
{
    auto application = std::make_unique<KavaroAudioApplication>(false);
    application->registerProgramBanks(Pyravin::File(folder.c_str()), ".bank", "Default",
                                      KavaroProgramLayout::buildPrototype(), false);
    application->updateProgramBanksToLatestVersion();
    return application;
}

double startedHeldBytes(benchmark::State& state, const std::filesystem::path& folder)
{
    double held = 0.0;
    for (auto _ : state)
    {
        const double before = heapInUseBytes();
        auto application = start(folder);
        held = heapInUseBytes() - before;
        benchmark::DoNotOptimize(application->getProgramBanks().size());
        state.PauseTiming();
        application.reset();
        state.ResumeTiming();
    }
    return held;
}

/** The heap the empty start holds, measured once per run: the reference of the starts below. */
double emptyStartHeldBytes()
{
    static const double held = []
    {
        PyravinTest::TempFolder empty;
        double least = 0.0;
        for (int i = 0; i < 3; ++i)
        {
            const double before = heapInUseBytes();
            auto application = start(empty.path());
            const double now = heapInUseBytes() - before;
            least = i == 0 ? now : std::min(least, now);
        }
        return least;
    }();
    return held;
}

void startWith(benchmark::State& state, int banks, int presets)
{
    home();
    state.counters["heldMB"] = startedHeldBytes(state, banksFolder(banks, presets)) / (1024.0 * 1024.0);
}

void startWithProgramWritten(benchmark::State& state, int banks, int presets)
{
    home();
    const std::filesystem::path& folder = programWrittenBanksFolder(banks, presets);
    const double empty = emptyStartHeldBytes();
    const double held = startedHeldBytes(state, folder);
    const double file = folderBytes(folder);
    state.counters["heldMB"] = held / (1024.0 * 1024.0);
    state.counters["fileMB"] = file / (1024.0 * 1024.0);
    state.counters["heldPerFileByte"] = (held - empty) / file;
}

/** The peak of an empty start, measured once per run. */
double emptyStartPeakBytes()
{
    static const double peak = []
    {
        PyravinTest::TempFolder empty;
        double least = 0.0;
        for (int i = 0; i < 3; ++i)
        {
            std::unique_ptr<KavaroAudioApplication> application;
            const double now = residentPeakDuring([&] { application = start(empty.path()); });
            application.reset();
            least = i == 0 ? now : std::min(least, now);
        }
        return least;
    }();
    return peak;
}

void startWithCompact(benchmark::State& state, int banks, int presets)
{
    home();
    const std::filesystem::path& folder = compactBanksFolder(banks, presets);
    const double empty = emptyStartHeldBytes();
    const double emptyPeak = emptyStartPeakBytes();
    double held = 0.0;
    double peak = 0.0;
    for (auto _ : state)
    {
        std::unique_ptr<KavaroAudioApplication> application;
        const double before = heapInUseBytes();
        peak = std::max(peak, residentPeakDuring([&] { application = start(folder); }));
        held = heapInUseBytes() - before;
        benchmark::DoNotOptimize(application->getProgramBanks().size());
        state.PauseTiming();
        application.reset();
        ::malloc_trim(0);
        state.ResumeTiming();
    }
    const double file = folderBytes(folder);
    state.counters["heldMB"] = held / (1024.0 * 1024.0);
    state.counters["fileMB"] = file / (1024.0 * 1024.0);
    state.counters["heldPerFileByte"] = (held - empty) / file;
    state.counters["peakMB"] = peak / (1024.0 * 1024.0);
    state.counters["peakAboveEmptyMB"] = (peak - emptyPeak) / (1024.0 * 1024.0);
}

void StartWithNoBanks(benchmark::State& state)
{
    startWith(state, 0, 0);
}

void StartWithOneBankAsTheProgramWritesIt(benchmark::State& state)
{
    startWithProgramWritten(state, 1, static_cast<int>(state.range(0)));
}

void StartWith200BanksOf50AsTheProgramWritesThem(benchmark::State& state)
{
    startWithProgramWritten(state, 200, 50);
}

void StartWithOneBank(benchmark::State& state)
{
    startWith(state, 1, static_cast<int>(state.range(0)));
}

void StartWithOneCompactBank(benchmark::State& state)
{
    startWithCompact(state, 1, static_cast<int>(state.range(0)));
}

void StartWith200CompactBanksOf50(benchmark::State& state)
{
    startWithCompact(state, 200, 50);
}

void StartWith200BanksOf50(benchmark::State& state)
{
    startWith(state, 200, 50);
}

/** Saves of the current preset into its bank of 2,000 presets, which is read anew and written whole each
   time. The presets are one-line presets of the current version; or, with programWritten, the presets as the
    program writes them (every parameter and metadata entry), as the first save of an older bank leaves them.
 */
void saveInto2000PresetBank(benchmark::State& state, bool programWritten)
{
    home();
    PyravinTest::TempFolder folder;
    writeBank(folder.path() / "Large.bank", "Large", 2000,
              programWritten ? 0 : PluginProperties::getInstance().getVersion());
    auto application = start(folder.path());
    application->setCurrentProgram(application->getProgramBanks().getProgramBankIndex("Large"), 0, true);
    BankStore store(*application, Pyravin::File(folder.path().c_str()));
    double tempo = 100.0;
    if (programWritten)
    {
        application->setMetadataValue(KavaroAudioApplication::Metadata::PresetBPM, Pyravin::Variant(++tempo));
        store.savePreset();
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        application->setMetadataValue(KavaroAudioApplication::Metadata::PresetBPM, Pyravin::Variant(++tempo));
        state.ResumeTiming();
        if (!store.savePreset().succeeded())
            state.SkipWithError("the save failed");
    }
    state.counters["fileMB"] =
        static_cast<double>(std::filesystem::file_size(folder.path() / "Large.bank")) / (1024.0 * 1024.0);
}

/** Saves into a bank of 2,000 presets as the program writes them, the bank's file written compactly: the
    first Save (timed alone) and the later ones. */
void SaveInto2000PresetCompactBank(benchmark::State& state)
{
    home();
    PyravinTest::TempFolder folder;
    std::filesystem::copy_file(compactBanksFolder(1, 2000) / "Bank 1000.bank", folder.path() / "Large.bank");
    auto application = start(folder.path());
    application->setCurrentProgram(application->getProgramBanks().getProgramBankIndex("Bank 1000"), 0, true);
    BankStore store(*application, Pyravin::File(folder.path().c_str()));
    double tempo = 100.0;
    application->setMetadataValue(KavaroAudioApplication::Metadata::PresetBPM, Pyravin::Variant(++tempo));
    const auto firstStart = std::chrono::steady_clock::now();
    if (!store.savePreset().succeeded())
        state.SkipWithError("the first save failed");
    state.counters["firstSaveMs"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - firstStart).count();
    for (auto _ : state)
    {
        state.PauseTiming();
        application->setMetadataValue(KavaroAudioApplication::Metadata::PresetBPM, Pyravin::Variant(++tempo));
        state.ResumeTiming();
        if (!store.savePreset().succeeded())
            state.SkipWithError("the save failed");
    }
    state.counters["fileMB"] =
        static_cast<double>(std::filesystem::file_size(folder.path() / "Large.bank")) / (1024.0 * 1024.0);
}

void SaveInto2000PresetBank(benchmark::State& state)
{
    saveInto2000PresetBank(state, false);
}

void SaveInto2000PresetBankAsTheProgramWritesIt(benchmark::State& state)
{
    saveInto2000PresetBank(state, true);
}
} // namespace

BENCHMARK(StartWithNoBanks)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(StartWithOneBank)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(StartWith200BanksOf50)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(StartWithOneBankAsTheProgramWritesIt)->Arg(7000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(StartWith200BanksOf50AsTheProgramWritesThem)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(StartWithOneCompactBank)->Arg(7000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(StartWith200CompactBanksOf50)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SaveInto2000PresetCompactBank)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(SaveInto2000PresetBank)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(SaveInto2000PresetBankAsTheProgramWritesIt)->Unit(benchmark::kMillisecond)->Iterations(5);
