#include "cabinets/CabinetSynthesiser.h"

#include "cabinets/Biquad.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace Pyravin::Cabinets
{

namespace
{
constexpr double speedOfSound = 343.1;
constexpr double coneRadiusM = 0.13;
constexpr double speakerSpacingM = 0.36;
constexpr double boxDepthM = 0.3;

/** Numerical Recipes' 32-bit linear congruential generator: the same sequence on every platform. */
class Lcg
{
public:
    explicit Lcg(std::uint32_t seed) : state(seed) {}
    double next() noexcept
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 16777216.0;
    }

private:
    std::uint32_t state;
};

void runSection(std::vector<double>& signal, Biquad section)
{
    for (double& x : signal)
        x = section.process(x);
}

/** Adds gain times signal delayed by delaySamples (linear interpolation between samples). */
void addDelayed(std::vector<double>& target, const std::vector<double>& signal, double delaySamples,
                double gain)
{
    const auto whole = static_cast<int>(std::floor(delaySamples));
    const double fraction = delaySamples - whole;
    const int n = static_cast<int>(target.size());
    for (int i = 0; i < n; ++i)
    {
        const int j = i - whole;
        const double a = j >= 0 && j < n ? signal[static_cast<size_t>(j)] : 0.0;
        const double b = j - 1 >= 0 && j - 1 < n ? signal[static_cast<size_t>(j - 1)] : 0.0;
        target[static_cast<size_t>(i)] += gain * ((1.0 - fraction) * a + fraction * b);
    }
}

std::vector<double> lowPassed(std::vector<double> signal, double sampleRate, double cutoffHz)
{
    runSection(signal, Biquad::lowPass(sampleRate, cutoffHz, 0.6));
    return signal;
}
} // namespace

CabinetSynthesiser::CabinetSynthesiser(const SpeakerModel& speakerModel,
                                       const MicrophoneModel& microphoneModel, const GridLayout& gridLayout)
    : speaker(speakerModel), microphone(microphoneModel), layout(gridLayout)
{
}

std::vector<double> CabinetSynthesiser::renderDirect(const MicrophonePlacement& placement) const
{
    const double fs = layout.sampleRate;
    std::vector<double> h(static_cast<size_t>(layout.irLength), 0.0);
    h[0] = 1.0;

    // How much of the dust cap's and inner cone's break-up the capsule hears: all of it on the cap, little
    // at the surround, less again off axis (the cone's radiation narrows as frequency rises).
    const double across = std::min(std::abs(placement.offsetM) / coneRadiusM, 1.25);
    const double offAxis = std::clamp(placement.offAxisDeg / 90.0, 0.0, 1.0);
    const double brightness =
        std::clamp(1.0 - 0.7 * std::pow(across, 1.5), 0.12, 1.0) * (1.0 - 0.45 * offAxis);

    // Speaker in its box.
    runSection(h, Biquad::highPass(fs, speaker.resonanceHz, speaker.resonanceQ));
    runSection(h, Biquad::peaking(fs, speaker.bodyHz, 1.0, speaker.bodyDb + 2.5 * std::min(across, 1.0)));
    runSection(h, Biquad::peaking(fs, speaker.breakup1Hz * (1.0 + 0.04 * across), 3.5,
                                  speaker.breakup1Db * brightness));
    runSection(h, Biquad::peaking(fs, speaker.dipHz, 4.0, speaker.dipDb * (0.5 + 0.5 * brightness)));
    runSection(h, Biquad::peaking(fs, speaker.breakup2Hz, 3.0, speaker.breakup2Db * brightness));
    const double rollOffHz = speaker.rollOffHz * (0.42 + 0.58 * brightness);
    runSection(h, Biquad::lowPass(fs, rollOffHz, 0.6));
    runSection(h, Biquad::lowPass(fs, rollOffHz, 0.9));
    runSection(h, Biquad::lowPass(fs, std::min(1.7 * rollOffHz, 0.45 * fs), 0.7));

    // This speaker's own irregularities: three small resonances of its cone and suspension.
    Lcg random(speaker.seed);
    for (int k = 0; k < 3; ++k)
    {
        const double frequencyHz = 500.0 * std::pow(8.0, random.next());
        const double gainDb = (random.next() * 2.0 - 1.0) * 1.5;
        const double q = 2.0 + 4.0 * random.next();
        runSection(h, Biquad::peaking(fs, frequencyHz, q, gainDb));
    }

    // Microphone.
    const double closeness = std::exp(-(placement.distanceM - layout.zMinM) / 0.05);
    runSection(h, Biquad::highPass(fs, microphone.lowCutHz, 0.55));
    runSection(h, Biquad::lowShelf(fs, 200.0, microphone.proximityDb * closeness * (1.0 - 0.3 * offAxis)));
    runSection(h, Biquad::peaking(fs, microphone.presenceHz, microphone.presenceQ,
                                  microphone.presenceDb * (1.0 - 0.5 * offAxis)));
    runSection(h, Biquad::highShelf(fs, 9000.0, microphone.airDb));
    runSection(h, Biquad::highShelf(fs, 3000.0, -7.0 * offAxis));
    return h;
}

std::vector<float> CabinetSynthesiser::render(const MicrophonePlacement& placement) const
{
    const double fs = layout.sampleRate;
    const std::vector<double> direct = renderDirect(placement);
    std::vector<double> h = direct;
    const double d = placement.distanceM;

    // Back panel: the rear wave of the cone bounces off the closed back and comes through the cone, inverted
    // and stripped of its highs.
    addDelayed(h, lowPassed(direct, fs, 600.0), 2.0 * boxDepthM / speedOfSound * fs, -0.12);

    // The adjacent speakers, driven by the same signal: one beside (towards neighbourSide) and one above or
    // below, heard off their axes.
    const std::vector<double> neighbour = lowPassed(direct, fs, 2500.0);
    const double sideOffset = speaker.neighbourSide * speakerSpacingM - placement.offsetM;
    for (const double lateralM : {sideOffset, std::hypot(speakerSpacingM, placement.offsetM)})
    {
        const double path = std::hypot(d, lateralM);
        addDelayed(h, neighbour, (path - d) / speedOfSound * fs, 0.35 * d / path);
    }

    // Near the surround on the side away from the neighbour, the baffle's edge diffracts.
    if (placement.offsetM * speaker.neighbourSide < 0.0)
    {
        const double across = std::min(std::abs(placement.offsetM) / coneRadiusM, 1.25);
        addDelayed(h, lowPassed(direct, fs, 3000.0), 0.0004 * fs, 0.15 * across);
    }

    // Floor: the image source lies twice the speaker height below.
    const double floorPath = std::hypot(d, 2.0 * speaker.heightM);
    addDelayed(h, lowPassed(direct, fs, 2000.0), (floorPath - d) / speedOfSound * fs, 0.6 * d / floorPath);

    // Fade the last quarter out so that the response ends in silence.
    const size_t n = h.size();
    const size_t fade = n / 4;
    for (size_t i = 0; i < fade; ++i)
        h[n - fade + i] *= 0.5 * (1.0 + std::cos(std::numbers::pi * static_cast<double>(i + 1) / fade));

    std::vector<float> out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<float>(h[i]);
    return out;
}

} // namespace Pyravin::Cabinets
