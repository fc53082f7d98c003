/*
 * Turns one speaker and microphone pair into the bytes of a cabinet archive. The constructor
 * renders the centre cell once to fix a level, and renderCell later applies that level to each
 * grid cell. build writes the configuration first, then walks the grid, rendering, encoding and
 * adding one entry at a time, and gives up with an empty result at the first failure. The grid
 * layout ties it together: placementOf, configText and the loops in build all read the same
 * counts.
 */
#include "cabinets/CabinetArchiveWriter.h"

#include "cabinets/ZipWriter.h"
#include "render/WavFile.h"

#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>

namespace Pyravin::Cabinets
{

namespace
{
/** Mean magnitude of a response over 32 log-spaced frequencies from 200 Hz to 4 kHz, by direct DFT. */
double midBandMagnitude(const std::vector<float>& h, double sampleRate)
{
    double sum = 0.0;
    constexpr int points = 32;
    for (int k = 0; k < points; ++k)
    {
        // The exponent runs from 0 to 1 inclusive, so neighbouring points differ by a constant
        // ratio of about 1.10 and low octaves weigh as much as high ones.
        const double f = 200.0 * std::pow(20.0, k / (points - 1.0));
        const double w = 2.0 * std::numbers::pi * f / sampleRate;
        std::complex<double> value;
        for (size_t n = 0; n < h.size(); ++n)
            value += static_cast<double>(h[n]) * std::polar(1.0, -w * static_cast<double>(n));
        sum += std::abs(value);
    }
    return sum / points;
}

// The speaker's electrical equivalent network handed to the power amplifier: R0, R1, R2, R3, R4, RP, RX
// (ohms), C1 (farads), L1, L2, L3 (henries): a 16-ohm 4x12 closed-back load.
constexpr const char* loadKeys[] = {"R0", "R1", "R2", "R3", "R4", "RP", "RX", "C1", "L1", "L2", "L3"};
// Paired with loadKeys by position; configText walks both with a fixed count of 11, so a new
// element needs a change in all three places.
constexpr double loadValues[] = {32,     0.9425,  63.685,    8.84,    3.75, 14382,
                                 0.0105, 0.00044, 0.0004875, 0.00275, 0.003};

// Render settings: level falls 6 dB from the closest to the farthest distance and 1.5 dB at the largest
// off-axis angle; the radial level change is part of the responses themselves.
constexpr double radiusGainSlopeDb = 0.0;
// The slopes are only written to the configuration text; renderCell does not apply them.
constexpr double zGainSlopeDb = 6.0;
constexpr double wGainSlopeDb = 1.5;
} // namespace

// The scaled centre cell has a mean mid-band magnitude of 1, and since the other cells share the
// same factor, their differences in loudness survive. The body needs layout and synthesiser, which
// the initialiser list has already set up.
CabinetArchiveWriter::CabinetArchiveWriter(const SpeakerModel& speakerModel,
                                           const MicrophoneModel& microphoneModel,
                                           const GridLayout& gridLayout)
    : speaker(speakerModel), microphone(microphoneModel), layout(gridLayout),
      synthesiser(speakerModel, microphoneModel, gridLayout)
{
    // One level for the whole cabinet, from the centre at the closest distance on axis.
    level = 1.0 / midBandMagnitude(synthesiser.render(placementOf(0, 0, 0, 0)), layout.sampleRate);
}

std::string CabinetArchiveWriter::getName() const
{
    return std::string(speaker.name) + " - " + microphone.name;
}

MicrophonePlacement CabinetArchiveWriter::placementOf(int radiusIndex, int angleIndex, int zIndex,
                                                      int wIndex) const
{
    MicrophonePlacement p;
    // An index divided by count minus one covers the range with both ends included: with 5 radii,
    // index 2 lies at half the area radius. The radius, Z and W counts must therefore be at least
    // 2, or the division is 0 by 0.
    const double radius = radiusIndex / (layout.radiusCount - 1.0);
    p.offsetM = radius * layout.areaRadiusM * (angleIndex == 0 ? 1.0 : -1.0);
    p.distanceM = layout.zMinM + (layout.zMaxM - layout.zMinM) * zIndex / (layout.zCount - 1.0);
    p.offAxisDeg = layout.maxOffAxisDeg * wIndex / (layout.wCount - 1.0);
    return p;
}

std::vector<float> CabinetArchiveWriter::renderCell(int radiusIndex, int angleIndex, int zIndex,
                                                    int wIndex) const
{
    std::vector<float> h = synthesiser.render(placementOf(radiusIndex, angleIndex, zIndex, wIndex));
    for (float& x : h)
        x = static_cast<float>(x * level);
    return h;
}

std::string CabinetArchiveWriter::entryName(int radiusIndex, int angleIndex, int zIndex, int wIndex)
{
    // The angle index is ignored at radius 0, where both directions meet in one point. Radius 3,
    // angle 1, Z 2, W 0 gives "PZ_02_DL03_W00.wav". The fixed character positions hold for indices
    // up to 99, as wider numbers would shift the rest.
    const char direction = radiusIndex == 0 ? 'C' : (angleIndex == 0 ? 'R' : 'L');
    char name[32];
    std::snprintf(name, sizeof(name), "PZ_%02d_D%c%02d_W%02d.wav", zIndex, direction, radiusIndex, wIndex);
    return name;
}

std::string CabinetArchiveWriter::configText() const
{
    char buffer[512];
    std::string text = "{\n  \"IRs\": {";
    // The argument order carries the meaning of the keys: "nc" is the radius count, "na" the
    // directions, "nd" the Z count, "nr" the W count and "ns" the response length.
    std::snprintf(buffer, sizeof(buffer),
                  "\"nc\": %d, \"na\": %d, \"nd\": %d, \"nr\": %d, \"ns\": %d, \"sr\": %.1f",
                  layout.radiusCount, layout.angleCount, layout.zCount, layout.wCount, layout.irLength,
                  layout.sampleRate);
    text += buffer;
    text += "},\n  \"Load\": {";
    for (int k = 0; k < 11; ++k)
    {
        // The separator goes before each pair except the first, so no trailing comma is left,
        // which JSON does not allow.
        std::snprintf(buffer, sizeof(buffer), "%s\"%s\": %.10g", k == 0 ? "" : ", ", loadKeys[k],
                      loadValues[k]);
        text += buffer;
    }
    text += "},\n  \"Render\": {";
    std::snprintf(
        buffer, sizeof(buffer),
        "\"sdd\": true, \"zmin\": %.4f, \"zmax\": %.4f, \"rgl\": %.2f, \"zgl\": %.2f, \"wgl\": %.2f",
        layout.zMinM, layout.zMaxM, radiusGainSlopeDb, zGainSlopeDb, wGainSlopeDb);
    text += buffer;
    text += "}\n}\n";
    return text;
}

std::vector<unsigned char> CabinetArchiveWriter::build() const
{
    ZipWriter zip;
    const std::string config = configText();
    if (!zip.addEntry("Config.json", std::vector<unsigned char>(config.begin(), config.end())))
        return {};
    // Radius 0 gets a single pass over the angles, so 5 radii and 2 directions make 1 + 4 * 2 = 9
    // entries per Z and W.
    for (int z = 0; z < layout.zCount; ++z)
        for (int w = 0; w < layout.wCount; ++w)
            for (int r = 0; r < layout.radiusCount; ++r)
                for (int a = 0; a < (r == 0 ? 1 : layout.angleCount); ++a)
                {
                    Render::AudioData audio;
                    audio.sampleRate = layout.sampleRate;
                    audio.channels.push_back(renderCell(r, a, z, w));
                    std::vector<unsigned char> wav;
                    std::string error;
                    // Encoding must come first, as it fills the bytes that addEntry stores. The
                    // error text is not passed on; the caller sees only the empty result.
                    if (!Render::WavFile::encode(audio, wav, error) ||
                        !zip.addEntry(entryName(r, a, z, w), wav))
                        return {};
                }
    return zip.finish();
}

std::vector<CabinetArchiveWriter> allCabinets()
{
    // Constructing a writer already renders its centre response, so this call does one render per
    // pair; the full grids wait for build.
    std::vector<CabinetArchiveWriter> cabinets;
    for (const SpeakerModel& speaker : speakerModels)
        for (const MicrophoneModel& microphone : microphoneModels)
            cabinets.emplace_back(speaker, microphone);
    return cabinets;
}

} // namespace Pyravin::Cabinets
