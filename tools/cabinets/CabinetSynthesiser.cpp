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
constexpr double degrees = std::numbers::pi / 180.0;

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

/** How the radiation of a point of the cone falls from the dust cap (0) to the surround (1) and beyond. */
double acrossTheCone(double offsetM) noexcept
{
    return std::min(std::abs(offsetM) / coneRadiusM, 1.25);
}
} // namespace

CabinetSynthesiser::CabinetSynthesiser(const SpeakerModel& speakerModel,
                                       const MicrophoneModel& microphoneModel, const GridLayout& gridLayout)
    : speaker(speakerModel), microphone(microphoneModel), layout(gridLayout)
{
}

std::vector<double> CabinetSynthesiser::radiate(double brightness, double across, std::uint32_t seed) const
{
    const double fs = layout.sampleRate;
    const SpeakerVoice& voice = *speaker.voice;
    const Enclosure& box = *speaker.enclosure;
    std::vector<double> h(static_cast<size_t>(layout.irLength), 0.0);
    h[0] = 1.0;

    // No two cones of one type are alike: each speaker's resonance and peaks sit a few per cent apart.
    Lcg random(seed);
    const auto spread = [&random](double range) { return 1.0 + range * (random.next() - 0.5); };
    const double resonanceHz = voice.resonanceHz * spread(0.12);
    const double forwardHz = voice.forwardHz * spread(0.10);
    const double notchHz = voice.notchHz * spread(0.10);
    const double presenceHz = voice.presenceHz * spread(0.12);
    const double resonanceQ = voice.resonanceQ * spread(0.4);
    const double lowMidDb = voice.lowMidDb + 3.0 * (random.next() - 0.5);
    const double forwardDb = voice.forwardDb * spread(0.5);
    const double notchDb = voice.notchDb * spread(0.5);
    const double presenceDb = voice.presenceDb * spread(0.5);

    // The low end: the mounted resonance, the box's thump, and for the bottom row the floor's coupling.
    runSection(h, Biquad::highPass(fs, resonanceHz, resonanceQ));
    runSection(h, Biquad::peaking(fs, box.thumpHz, box.thumpQ, box.thumpDb));
    if (speaker.heightM < 0.45)
        runSection(h, Biquad::lowShelf(fs, 180.0, 2.0));

    // The box's axial standing waves, each coupled to the cone by the cosine of the mode at its place: the
    // left and right (top and bottom) speakers hear odd modes with opposite signs. The front wall is
    // where every cone sits, so the depth modes couple alike.
    const double row = speaker.heightM < 0.45 ? 0.25 : 0.75;
    const struct
    {
        double lengthM, place;
    } dimensions[] = {{box.widthM, speaker.column}, {box.heightM, row}, {box.depthM, 0.0}};
    for (const auto& dimension : dimensions)
        for (int n = 1; n <= 4; ++n)
        {
            const double frequencyHz = n * speedOfSound / (2.0 * dimension.lengthM);
            if (frequencyHz > 1400.0)
                break;
            const double coupling = std::cos(n * std::numbers::pi * dimension.place);
            runSection(h, Biquad::peaking(fs, frequencyHz, 9.0, 3.0 * coupling / std::sqrt(n)));
        }

    // The voice above the piston range; the surround and off-axis hear less of the upper mids and presence.
    runSection(h, Biquad::peaking(fs, voice.lowMidHz, voice.lowMidQ, lowMidDb + 2.0 * std::min(across, 1.0)));
    runSection(h, Biquad::peaking(fs, forwardHz * (1.0 + 0.04 * across), voice.forwardQ,
                                  forwardDb * brightness));
    runSection(h, Biquad::peaking(fs, notchHz, voice.notchQ, notchDb * (0.5 + 0.5 * brightness)));
    runSection(h, Biquad::peaking(fs, presenceHz, voice.presenceQ, presenceDb * brightness));

    // Cone break-up: narrow peaks and dips from where the cone stops moving as one piece up to past the
    // roll-off, closer together and sharper as the frequency rises, different on every cone.
    for (double frequencyHz = voice.breakupStartHz * (1.0 + 0.2 * random.next());
         frequencyHz < 1.15 * voice.rollOffHz;)
    {
        const double rise = frequencyHz / voice.breakupStartHz;
        const double sign = random.next() < 0.5 ? -1.0 : 1.0;
        const double gainDb =
            sign * voice.breakupDepthDb * std::pow(rise, 0.3) * (0.5 + 0.7 * random.next()) * (0.4 + 0.6 * brightness);
        const double q = (5.0 + 12.0 * frequencyHz / voice.rollOffHz) * (0.7 + 0.6 * random.next());
        runSection(h, Biquad::peaking(fs, frequencyHz, q, gainDb));
        frequencyHz *= 1.0 + 0.22 * std::pow(rise, -0.45) * (0.6 + 0.8 * random.next());
    }

    const double rollOffHz = voice.rollOffHz * (0.42 + 0.58 * brightness);
    runSection(h, Biquad::lowPass(fs, rollOffHz, 0.6));
    runSection(h, Biquad::lowPass(fs, rollOffHz, 0.9));
    runSection(h, Biquad::lowPass(fs, std::min(1.7 * rollOffHz, 0.45 * fs), 0.7));
    return h;
}

std::vector<double> CabinetSynthesiser::hear(std::vector<double> h, double arrivalDeg, double sourceDistanceM) const
{
    const double fs = layout.sampleRate;
    const MicrophoneModel& mic = microphone;
    const double offAxis = std::clamp(std::abs(arrivalDeg) / 90.0, 0.0, 1.0);
    const double polar = mic.polar + (1.0 - mic.polar) * std::cos(std::min(std::abs(arrivalDeg), 180.0) * degrees);
    const double proximity = std::min(mic.proximityM / sourceDistanceM, 1.0);

    runSection(h, Biquad::highPass(fs, mic.lowCutHz, 0.55));
    runSection(h, Biquad::lowShelf(fs, mic.proximityHz, mic.proximityDb * proximity * (1.0 - 0.3 * offAxis)));
    runSection(h, Biquad::peaking(fs, mic.bodyHz, mic.bodyQ, mic.bodyDb));
    runSection(h, Biquad::peaking(fs, mic.presenceHz, mic.presenceQ, mic.presenceDb * (1.0 - 0.5 * offAxis)));
    runSection(h, Biquad::peaking(fs, mic.topDipHz, mic.topDipQ, mic.topDipDb));
    runSection(h, Biquad::lowPass(fs, std::min(mic.topHz, 0.45 * fs), 0.7));
    runSection(h, Biquad::highShelf(fs, 3000.0, -mic.offAxisHighLossDb * offAxis));
    for (double& x : h)
        x *= polar;
    return h;
}

std::vector<float> CabinetSynthesiser::render(const MicrophonePlacement& placement) const
{
    const double fs = layout.sampleRate;
    const SpeakerVoice& voice = *speaker.voice;
    const double d = placement.distanceM;
    const double across = acrossTheCone(placement.offsetM);
    const double offAxis = std::clamp(placement.offAxisDeg / 90.0, 0.0, 1.0);
    const double brightness =
        std::clamp(1.0 - 0.7 * std::pow(across, 1.5), 0.12, 1.0) * (1.0 - 0.45 * offAxis);

    // The cone's surface lies behind the baffle, deepest at the dust cap.
    const double coneDepthM = voice.capRecessM * std::max(0.0, 1.0 - across * across);
    const double sourceDistanceM = d + microphone.grilleM + coneDepthM;
    const std::vector<double> cone = radiate(brightness, across, speaker.seed);
    std::vector<double> h = hear(cone, placement.offAxisDeg, sourceDistanceM);

    // The sound bounced from the microphone's body back to the cone and in again: a comb that moves with the
    // distance and the depth of the cone.
    addDelayed(h, lowPassed(h, fs, 9000.0), 2.0 * (d + coneDepthM) / speedOfSound * fs,
               microphone.grilleReflection * 0.03 / (0.03 + d));

    // Back panel: the rear wave of the cone bounces off the closed back and comes through the cone, inverted
    // and stripped of its highs.
    const Enclosure& box = *speaker.enclosure;
    addDelayed(h, hear(lowPassed(cone, fs, 600.0), placement.offAxisDeg, sourceDistanceM + box.depthM),
               2.0 * box.depthM / speedOfSound * fs, -box.backReflection);

    // The adjacent speakers, driven by the same signal: one beside (towards neighbourSide) and one above or
    // below, each with a cone of its own, heard off their axes and off the microphone's.
    const double sideOffset = speaker.neighbourSide * speakerSpacingM - placement.offsetM;
    std::uint32_t neighbourSeed = speaker.seed * 7919u;
    for (const double lateralM : {sideOffset, std::hypot(speakerSpacingM, placement.offsetM)})
    {
        const double path = std::hypot(d, lateralM);
        const double arrivalDeg = std::atan2(std::abs(lateralM), d) / degrees;
        const std::vector<double> neighbour = lowPassed(radiate(0.35, 0.0, ++neighbourSeed), fs, 2500.0);
        addDelayed(h, hear(neighbour, arrivalDeg, path), (path - d) / speedOfSound * fs, 0.25 * d / path);
    }

    // Near the surround on the side away from the neighbour, the baffle's edge diffracts.
    if (placement.offsetM * speaker.neighbourSide < 0.0)
        addDelayed(h, lowPassed(h, fs, 3000.0), 0.0004 * fs, 0.15 * across);

    // Floor: the image source lies twice the speaker height below, arriving from far off the axis.
    const double floorPath = std::hypot(d, 2.0 * speaker.heightM);
    const double floorDeg = std::atan2(2.0 * speaker.heightM, d) / degrees;
    addDelayed(h, hear(lowPassed(cone, fs, 2000.0), floorDeg, floorPath), (floorPath - d) / speedOfSound * fs,
               0.6 * d / floorPath);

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
