// libFuzzer harness of the cabinet archive reader: any bytes must give a cabinet whose result is a success
// or a failure, without a sanitizer finding, an exception or unbounded memory. The first byte chooses what
// the rest is:
//   0    a whole archive;
//   1    the text of "Config.json", in an archive whose impulse-response entries fill a 2 x 2 x 2 x 2 grid;
//   2    the bytes of one impulse-response entry, in an archive with a good description and the other cells;
//   else the text of "Config.json" (up to the first zero byte), then the bytes of one impulse-response
//        entry, with the other cells.
// A cabinet that loads must have a complete grid of finite samples within the reader's bounds. Build and run
// with tools/fuzz/run-cabinet-archive-fuzzer.sh.

#include "cabinet/KavaroCabinet.h"
#include "cabinets/ZipWriter.h"
#include "pyravin_audio/cabinet/ImpulseResponseFile.h"
#include "pyravin_core/containers/HeapBlock.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

constexpr int gridLength = 8;

void putLE(Bytes& b, std::uint32_t value, int bytes)
{
    for (int k = 0; k < bytes; ++k)
        b.push_back(static_cast<unsigned char>(value >> (8 * k)));
}

/** A mono 32-bit float WAV file of gridLength samples. */
Bytes wav(float level)
{
    Bytes data;
    for (int i = 0; i < gridLength; ++i)
    {
        const float v = level / static_cast<float>(i + 1);
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof(bits));
        putLE(data, bits, 4);
    }
    Bytes b = {'R', 'I', 'F', 'F'};
    putLE(b, static_cast<std::uint32_t>(36 + data.size()), 4);
    for (char c : std::string("WAVEfmt "))
        b.push_back(static_cast<unsigned char>(c));
    putLE(b, 16, 4);
    putLE(b, 3, 2);     // IEEE float
    putLE(b, 1, 2);     // one channel
    putLE(b, 48000, 4); // rate
    putLE(b, 192000, 4);
    putLE(b, 4, 2);
    putLE(b, 32, 2);
    for (char c : std::string("data"))
        b.push_back(static_cast<unsigned char>(c));
    putLE(b, static_cast<std::uint32_t>(data.size()), 4);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

const std::string goodConfig =
    R"({"IRs": {"nc": 2, "na": 2, "nd": 2, "nr": 2, "ns": 8, "sr": 48000},
        "Load": {"R0": 32, "R1": 0.94, "R2": 63.7, "R3": 8.8, "R4": 3.75, "RP": 14382, "RX": 0.0105,
                 "C1": 0.00044, "L1": 0.0004875, "L2": 0.00275, "L3": 0.003},
        "Render": {"sdd": true, "zmin": 0.1, "zmax": 1.1, "rgl": 6, "zgl": 3, "wgl": 1.5}})";

/** The entry name of a cell, in the layout the cabinet generator writes. */
std::string cellName(int r, int a, int z, int w)
{
    const char letter = r == 0 ? 'C' : (a == 0 ? 'R' : 'L');
    char name[32];
    std::snprintf(name, sizeof(name), "PZ_%02d_D%c%02d_W%02d.wav", z, letter, r, w);
    return name;
}

/** An archive of the description and every cell but the last, which gets the given entry. */
Bytes archiveWith(const std::string& config, const Bytes& lastEntry)
{
    Pyravin::Cabinets::ZipWriter zip;
    zip.addEntry("Config.json", Bytes(config.begin(), config.end()));
    for (int z = 0; z < 2; ++z)
        for (int w = 0; w < 2; ++w)
            for (int r = 0; r < 2; ++r)
                for (int a = 0; a < (r == 0 ? 1 : 2); ++a)
                    if (r != 1 || a != 1 || z != 1 || w != 1)
                        zip.addEntry(cellName(r, a, z, w), wav(0.5f + 0.1f * static_cast<float>(z + w)));
    zip.addEntry(cellName(1, 1, 1, 1), lastEntry);
    return zip.finish();
}

void read(const Bytes& archiveBytes)
{
    Pyravin::HeapBlock<unsigned char> block(static_cast<std::int64_t>(archiveBytes.size()));
    if (!archiveBytes.empty())
        std::memcpy(block.data, archiveBytes.data(), archiveBytes.size());
    Pyravin::ZipFile archive(block);
    archive.setMaximumEntrySize(std::int64_t(64) << 20);
    const KavaroCabinet cabinet(archive);
    if (!cabinet.result.success)
        return;
    const auto* grid = cabinet.irHandler.get();
    if (grid == nullptr || !grid->isComplete() ||
        !Pyravin::ImpulseResponseFile::isUsableSampleRate(grid->irSampleRate) || grid->irLength < 1 ||
        !std::isfinite(grid->zmin) || !std::isfinite(grid->zmax))
        std::abort();
    for (int r = 0; r < grid->radiusCount; ++r)
        for (int a = 0; a < grid->angleCount; ++a)
            for (int z = 0; z < grid->zCount; ++z)
                for (int w = 0; w < grid->wCount; ++w)
                {
                    const float* ir = grid->getIR(r, a, z, w);
                    if (ir == nullptr || !Pyravin::ImpulseResponseFile::hasUsableSamples(
                                             ir, static_cast<std::uint32_t>(grid->irLength)))
                        std::abort();
                }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const unsigned char mode = data[0];
    const Bytes rest(data + 1, data + size);
    if (mode == 0)
        read(rest);
    else if (mode == 1)
        read(archiveWith(std::string(rest.begin(), rest.end()), wav(0.25f)));
    else if (mode == 2)
        read(archiveWith(goodConfig, rest));
    else
    {
        const auto zero = std::find(rest.begin(), rest.end(), 0);
        const std::string config(rest.begin(), zero);
        const Bytes entry(zero == rest.end() ? rest.end() : zero + 1, rest.end());
        read(archiveWith(config, entry));
    }
    return 0;
}
