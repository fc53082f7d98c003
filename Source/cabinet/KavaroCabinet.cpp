#include "cabinet/KavaroCabinet.h"

#include "pyravin_audio/cabinet/ImpulseResponseFile.h"
#include "pyravin_audio/convolution/FFTConvolver.h"
#include "pyravin_core/json/JSONParser.h"
#include "pyravin_core/streams/MemoryOutputStream.h"
#include "pyravin_core/text/CharactersConversion.h"
#include "pyravin_core/variant/NamedVariantSet.h"
#include "pyravin_core/variant/Variant.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

using namespace Pyravin;

namespace
{
// Limits of a grid the processors can play and the program can hold, all checked before anything is
// allocated for it: at most 2 directions (entry names address no more), at most 256 points on the other
// axes and 2^16 cells, responses of at most 2^20 samples and 2 s (so that the kernel at the running rate
// stays bounded whatever the grid's rate), and at most 2^25 decoded samples (128 MB) for the whole archive.
constexpr int maximumAngleCount = 2;
constexpr int maximumAxisCount = 256;
constexpr int maximumIRLength = 1 << 20;
constexpr double maximumIRSeconds = 2.0;
constexpr std::int64_t maximumCellCount = 1 << 16;
constexpr std::int64_t maximumDecodedSamples = std::int64_t(1) << 25;
// The description is a few hundred bytes; a larger one is not inflated.
constexpr std::int64_t maximumConfigSize = 1 << 20;
// An impulse-response entry holds the grid's length in at most 16 channels of 32 bits plus 1 MB of other
// chunks. All of them together inflate to at most twice what the grid's cells need with 64 kB of other chunks
// and 4 channels each, and never more than 64 MB: a small grid must not make the reading inflate for
// seconds, and no archive for minutes.
constexpr std::int64_t maximumEntryOverhead = 1 << 20;
constexpr std::int64_t maximumEntryBytesPerFrame = 64;
constexpr std::int64_t usualEntryOverhead = 1 << 16;
constexpr std::int64_t usualEntryBytesPerFrame = 16;
constexpr std::int64_t maximumInflatedBytes = std::int64_t(64) << 20;

// An impulse-response entry name holds its indexes in its first 14 bytes, before ".wav".
constexpr std::int64_t indexedNameLength = 14;

const Variant& member(const NamedVariantSet& object, const char* name)
{
    return object.get(String(name));
}

/** A count: a JSON integer, 0 when absent; false when present but not an integer. */
bool readCount(const NamedVariantSet& object, const char* name, int& count)
{
    const Variant& value = member(object, name);
    count = value.isInteger() ? value.intValue() : 0;
    return value.isInteger() || !object.contains(String(name));
}

double readNumber(const NamedVariantSet& object, const char* name)
{
    const Variant& value = member(object, name);
    if (value.isInteger())
        return value.intValue();
    return value.isDouble() ? value.doubleValue() : 0.0;
}

/** Whether the counts, length and rate describe a grid within the limits; the cell count is formed in
    64 bits only after every count is known to be small, so it cannot overflow. */
bool isPlayableGrid(int radiusCount, int angleCount, int zCount, int wCount, int irLength, double rate)
{
    const auto axis = [](int count) { return count >= 2 && count <= maximumAxisCount; };
    if (!axis(radiusCount) || !axis(zCount) || !axis(wCount) || angleCount < 1 ||
        angleCount > maximumAngleCount || irLength < 1 || irLength > maximumIRLength ||
        !ImpulseResponseFile::isUsableSampleRate(rate) || irLength > maximumIRSeconds * rate)
        return false;
    const std::int64_t cells = std::int64_t(radiusCount) * angleCount * zCount * wCount;
    return cells <= maximumCellCount;
}
} // namespace

KavaroCabinet::KavaroCabinet(const ZipFile& archive)
    : speakerLoad(SpeakerReactiveLoad::defaultLoad()), result(true, "Not initialized", 0)
{
    initialize(archive);
}

KavaroCabinet::KavaroCabinet()
    : speakerLoad{0, 4, 0.001, 0.001, 0.001, 14382, 0.0105, 1e-12, 1e-12, 1e-12, 1e-12},
      irHandler(std::make_unique<RadialIR4DCabinetIRHandler>(2, 2, 2, 2, 64, 44100.0f)),
      result(true, "Transparent Cabinet", 0)
{
    for (int r = 0; r < 2; ++r)
        for (int a = 0; a < 2; ++a)
            for (int z = 0; z < 2; ++z)
                for (int w = 0; w < 2; ++w)
                    irHandler->setIR(FFTConvolver<float, InstructionSet::SSE2>::dirac, r, a, z, w);
}

KavaroCabinet::~KavaroCabinet()
{
    irHandler.reset();
}

KavaroCabinet* KavaroCabinet::getTransparentCabinet()
{
    static KavaroCabinet transparent;
    return &transparent;
}

Result KavaroCabinet::fail(const char* message)
{
    result = Result(false, String(message), 0);
    return result;
}

void KavaroCabinet::resolveIndexes(const String& name, int& radius, int& angle, int& z, int& w) const
{
    const std::string bytes = name.toStdString();
    const auto numberAt = [&bytes](size_t position)
    {
        return position + 2 <= bytes.size()
                   ? Characters::Conversion::toNumber<int>(bytes.data() + position, 2)
                   : 0;
    };
    radius = numberAt(8);
    z = numberAt(3);
    w = numberAt(12);
    const char direction = bytes.size() > 7 ? bytes[7] : '\0';
    angle = direction == 'R' || direction == 'C' ? 0 : 1;
}

Result KavaroCabinet::initialize(const ZipFile& archive)
{
    // Nothing a damaged archive can bring about may leave the reading as an exception: an allocation that
    // fails all the same ends it with the message of the step it was in.
    const char* step = unreadableConfigMessage;
    try
    {
        return read(archive, step);
    }
    catch (const std::exception&)
    {
        return fail(step);
    }
}

Result KavaroCabinet::read(const ZipFile& archive, const char*& step)
{
    const OptionalPointer<ZipFile::Entry> configEntry = archive.getEntry(String("Config.json"));
    if (configEntry.isEmpty())
        return fail(noConfigMessage);
    if (configEntry->uncompressedSize > maximumConfigSize)
        return fail(unreadableConfigMessage);

    Variant root;
    {
        HeapBlock<unsigned char> block;
        MemoryOutputStream stream(block);
        if (!archive.extractEntryTo(configEntry->index, stream).success || block.size > maximumConfigSize)
            return fail(unreadableConfigMessage);
        step = badConfigMessage;
        const String text = String::fromUTF8(reinterpret_cast<const char*>(block.data), block.size);
        if (!JSONParser::parse(text, root).success || !root.isObject())
            return fail(badConfigMessage);
    }

    const NamedVariantSet& description = root.objectValue();
    const Variant& irs = member(description, "IRs");
    const Variant& load = member(description, "Load");
    const Variant& render = member(description, "Render");
    if (!irs.isObject() || !load.isObject() || !render.isObject())
        return fail(incompleteConfigMessage);

    int radiusCount, angleCount, zCount, wCount, irLength;
    const NamedVariantSet& counts = irs.objectValue();
    if (!readCount(counts, "nc", radiusCount) || !readCount(counts, "na", angleCount) ||
        !readCount(counts, "nd", zCount) || !readCount(counts, "nr", wCount) ||
        !readCount(counts, "ns", irLength))
        return fail(badConfigMessage);
    const double rate = readNumber(counts, "sr");
    const auto irSampleRate = static_cast<float>(rate);
    if (!isPlayableGrid(radiusCount, angleCount, zCount, wCount, irLength, irSampleRate))
        return fail(incompleteConfigMessage);
    irHandler = std::make_unique<RadialIR4DCabinetIRHandler>(radiusCount, angleCount, zCount, wCount,
                                                             irLength, irSampleRate);

    const NamedVariantSet& loadValues = load.objectValue();
    double* loadFields[] = {&speakerLoad.R0, &speakerLoad.R1, &speakerLoad.R2, &speakerLoad.R3,
                            &speakerLoad.R4, &speakerLoad.RP, &speakerLoad.RX, &speakerLoad.C1,
                            &speakerLoad.L1, &speakerLoad.L2, &speakerLoad.L3};
    const char* loadKeys[] = {"R0", "R1", "R2", "R3", "R4", "RP", "RX", "C1", "L1", "L2", "L3"};
    for (int k = 0; k < 11; ++k)
    {
        *loadFields[k] = readNumber(loadValues, loadKeys[k]);
        if (!std::isfinite(*loadFields[k]))
            return fail(badConfigMessage);
    }

    const NamedVariantSet& settings = render.objectValue();
    const Variant& sddValue = member(settings, "sdd");
    const bool sdd = sddValue.isBoolean() && sddValue.boolValue();
    const auto zmin = static_cast<float>(readNumber(settings, "zmin"));
    const auto zmax = static_cast<float>(readNumber(settings, "zmax"));
    const auto rgl = static_cast<float>(readNumber(settings, "rgl"));
    const auto zgl = static_cast<float>(readNumber(settings, "zgl"));
    const auto wgl = static_cast<float>(readNumber(settings, "wgl"));
    // Numbers beyond the float range (such as 1e39) would reach the processors as infinities.
    for (const float value : {zmin, zmax, rgl, zgl, wgl})
        if (!std::isfinite(value))
            return fail(badConfigMessage);

    std::int64_t decodedSamples = 0, inflatedBytes = 0;
    const std::int64_t maximumEntryBytes = maximumEntryOverhead + maximumEntryBytesPerFrame * irLength;
    const std::int64_t inflatedBudget =
        std::min(maximumInflatedBytes,
                 maximumEntryOverhead + 2 * std::int64_t(irHandler->getCellCount()) *
                                            (usualEntryOverhead + usualEntryBytesPerFrame * irLength));
    for (int i = 0; i < archive.getNumEntries(); ++i)
    {
        const ZipFile::Entry* entry = archive.getEntry(i);
        if (!entry->name.startsWith(String("P")) || !entry->name.endsWith(String(".wav")))
            continue;
        step = badIRMessage;
        int radius = -1, angle = -1, z = -1, w = -1;
        resolveIndexes(entry->name, radius, angle, z, w);
        const auto nameBytes = static_cast<std::int64_t>(std::strlen(entry->name.getCharPointer()));
        if (nameBytes < indexedNameLength + 4 || radius < 0 || radius >= radiusCount || angle >= angleCount ||
            z < 0 || z >= zCount || w < 0 || w >= wCount)
            return fail(badIRMessage);

        step = unreadableIRMessage;
        inflatedBytes += entry->uncompressedSize;
        if (entry->uncompressedSize > maximumEntryBytes || inflatedBytes > inflatedBudget)
            return fail(unreadableIRMessage);
        HeapBlock<unsigned char> block;
        MemoryOutputStream stream(block);
        if (!archive.extractEntryTo(i, stream).success || block.size > 0xffffffff)
            return fail(unreadableIRMessage);
        step = badIRMessage;
        const auto length = static_cast<std::uint32_t>(block.size);
        const auto frames = static_cast<std::uint32_t>(irLength);
        // Only the grid's length is decoded, and only when the archive's decoded total stays within its
        // bound: the header tells the window's size before any sample is allocated.
        AudioFile header;
        if (block.size == 0 || header.LoadFromMemory(block.data, length, 0, frames, true) != 0)
        {
            irFiles.insertLast(new AudioFile());
            return fail(badIRMessage);
        }
        decodedSamples += std::int64_t(header.GetChannels()) * header.GetSize();
        if (header.GetSize() < frames || decodedSamples > maximumDecodedSamples)
            return fail(badIRMessage);
        auto* file = new AudioFile();
        irFiles.insertLast(file);
        if (file->LoadFromMemory(block.data, length, 0, frames, false) != 0)
            return fail(badIRMessage);
        const float* samples = file->GetSafePt(0, false);
        if (samples == nullptr || file->GetSize() < frames ||
            !ImpulseResponseFile::hasUsableSamples(samples, frames))
            return fail(badIRMessage);
        irHandler->setIR(samples, radius, angle, z, w);
    }
    if (!irHandler->isComplete())
        return fail(badIRMessage);

    irHandler->sdd = sdd;
    irHandler->zmin = zmin;
    irHandler->zmax = zmax;
    irHandler->rgl = rgl;
    irHandler->zgl = zgl;
    irHandler->wgl = wgl;
    irHandler->gainOffset = 0.0f;
    return result;
}
