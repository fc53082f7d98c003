#include "render/PluckedStringGenerator.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>

namespace Pyravin::Render
{

namespace
{
/** Marsaglia's xorshift32, mapped to [-1, 1). */
class NoiseSource
{
public:
    explicit NoiseSource(uint32_t seed) noexcept : state(seed != 0 ? seed : 0x9e3779b9u) {}

    double next() noexcept
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<double>(state) / 2147483648.0 - 1.0;
    }

private:
    uint32_t state;
};

void addString(std::vector<double>& mix, const PluckedStringGenerator::Note& note, double sampleRate,
               NoiseSource& noise)
{
    const auto start = static_cast<size_t>(std::llround(note.startSeconds * sampleRate));
    if (start >= mix.size() || !(note.frequencyHz > 0.0) || note.frequencyHz >= sampleRate / 4.0)
        return;

    // Loop delay of one period: N samples of line, half a sample of the average, delta of the all-pass,
    // with delta kept in [0.1, 1.1) where the all-pass delay is nearly flat.
    const double period = sampleRate / note.frequencyHz;
    const int length = std::max(2, static_cast<int>(std::floor(period - 0.5 - 0.1)));
    const double delta = period - 0.5 - length;
    const double allpass = (1.0 - delta) / (1.0 + delta);
    // Gain per period for a 60 dB decay in decaySeconds; from the end of a held note on, for the decay of the
    // damped string.
    double loss = std::pow(10.0, -3.0 / (note.frequencyHz * std::max(note.decaySeconds, 0.01)));
    const double dampedLoss =
        std::min(loss, std::pow(10.0, -3.0 / (note.frequencyHz * PluckedStringGenerator::releaseSeconds)));
    const size_t release = note.durationSeconds > 0.0
                               ? start + static_cast<size_t>(std::llround(note.durationSeconds * sampleRate))
                               : mix.size();

    // Excitation: noise through two one-pole low-passes at the note's brightness, 1.2 kHz by default (a soft
    // pick and the pickup's roll-off, so the harmonics fall off as a guitar's do), then a comb for the pick
    // position at a fifth of the string, without its mean so the string holds no DC.
    std::vector<double> line(static_cast<size_t>(length));
    const double pole = std::exp(-2.0 * std::numbers::pi * note.brightnessHz / sampleRate);
    double first = 0.0;
    double second = 0.0;
    for (auto& sample : line)
    {
        first = (1.0 - pole) * noise.next() + pole * first;
        second = (1.0 - pole) * first + pole * second;
        sample = second;
    }
    const int pick = std::max(1, length / 5);
    for (int i = length - 1; i >= pick; --i)
        line[static_cast<size_t>(i)] -= line[static_cast<size_t>(i - pick)];
    double mean = 0.0;
    for (double sample : line)
        mean += sample;
    mean /= length;
    for (auto& sample : line)
        sample = (sample - mean) * note.amplitude;

    int position = 0;
    double previous = 0.0;
    double allpassIn = 0.0;
    double allpassOut = 0.0;
    for (size_t n = start; n < mix.size(); ++n)
    {
        if (n == release)
            loss = dampedLoss;
        const double current = line[static_cast<size_t>(position)];
        mix[n] += current;
        const double averaged = loss * 0.5 * (current + previous);
        previous = current;
        allpassOut = allpass * (averaged - allpassOut) + allpassIn;
        allpassIn = averaged;
        line[static_cast<size_t>(position)] = allpassOut;
        position = position + 1 == length ? 0 : position + 1;
    }
}
} // namespace

std::vector<float> PluckedStringGenerator::render(const std::vector<Note>& notes, double seconds,
                                                  double sampleRate, double peakLevel, uint32_t seed)
{
    if (!(seconds > 0.0) || !(sampleRate > 0.0))
        return {};
    std::vector<double> mix(static_cast<size_t>(std::llround(seconds * sampleRate)), 0.0);
    NoiseSource noise(seed);
    for (const auto& note : notes)
        addString(mix, note, sampleRate, noise);

    double peak = 0.0;
    for (double sample : mix)
        peak = std::max(peak, std::abs(sample));
    const double scale = peak > 0.0 ? peakLevel / peak : 0.0;
    std::vector<float> out(mix.size());
    for (size_t i = 0; i < mix.size(); ++i)
        out[i] = static_cast<float>(mix[i] * scale);
    return out;
}

std::vector<PluckedStringGenerator::Note> PluckedStringGenerator::getTestPhrase()
{
    std::vector<Note> notes;
    notes.push_back({singleNoteStartSeconds, singleNoteFrequencyHz, 1.0, 4.0});
    // Open E major, low string first: E2 B2 E3 G#3 B3 E4.
    const double chord[] = {82.407, 123.471, 164.814, 207.652, 246.942, 329.628};
    double start = singleNoteEndSeconds;
    for (double frequency : chord)
    {
        notes.push_back({start, frequency, 0.8, 3.0});
        start += 0.015;
    }
    return notes;
}

std::vector<PluckedStringGenerator::Note> PluckedStringGenerator::getDIPhrase()
{
    constexpr double E2 = 82.407, G2 = 97.999, A2 = 110.0, B2 = 123.471, D3 = 146.832, E3 = 164.814,
                     G3 = 195.998, A3 = 220.0, B3 = 246.942, D4 = 293.665, E4 = 329.628, G4 = 391.995,
                     A4 = 440.0, B4 = 493.883, D5 = 587.330, E5 = 659.255;
    std::vector<Note> notes;
    // A power chord (root, fifth, octave) strummed downwards, 6 ms between strings.
    const auto powerChord = [&notes](double start, std::initializer_list<double> strings, double amplitude,
                                     double decay, double duration, double brightness)
    {
        for (const double frequency : strings)
        {
            notes.push_back({start, frequency, amplitude, decay, duration, brightness});
            start += 0.006;
        }
    };

    // 0.1 s to 2.1 s: an E minor arpeggio on open strings, every string left ringing.
    const double arpeggio[] = {E2, B2, E3, G3, B3, E4, B3, G3};
    const double arpeggioLevels[] = {0.7, 0.55, 0.6, 0.5, 0.55, 0.6, 0.5, 0.45};
    for (int i = 0; i < 8; ++i)
        notes.push_back({0.1 + 0.25 * i, arpeggio[i], arpeggioLevels[i], 3.0});

    // 2.1 s to 5.1 s: power chords at 120 beats a minute, held and damped, with palm-muted chugs (short,
    // dull, on the two low strings) between them.
    const auto chugs = [&](double start, int count)
    {
        for (int i = 0; i < count; ++i)
            powerChord(start + 0.125 * i, {E2, B2}, 0.55, 0.25, 0.1, 450.0);
    };
    powerChord(2.1, {E2, B2, E3}, 1.0, 4.0, 0.45, 1500.0);
    chugs(2.6, 4);
    powerChord(3.1, {G2, D3, G3}, 1.0, 4.0, 0.45, 1500.0);
    powerChord(3.6, {A2, E3, A3}, 1.0, 4.0, 0.45, 1500.0);
    chugs(4.1, 4);
    powerChord(4.6, {D3, A3, D4}, 0.9, 4.0, 0.45, 1500.0);

    // 5.1 s to 8.85 s: a lead line in E minor pentatonic, bright and picked, each note damped by the next.
    struct LeadNote
    {
        double start, frequency, length, amplitude;
    };
    const LeadNote lead[] = {{5.1, E4, 0.25, 0.7},    {5.35, G4, 0.25, 0.65},  {5.6, A4, 0.25, 0.7},
                             {5.85, B4, 0.5, 0.8},    {6.35, A4, 0.125, 0.6},  {6.475, G4, 0.125, 0.55},
                             {6.6, E4, 0.25, 0.65},   {6.85, D4, 0.25, 0.6},   {7.1, E4, 0.125, 0.6},
                             {7.225, G4, 0.125, 0.6}, {7.35, A4, 0.125, 0.65}, {7.475, B4, 0.125, 0.7},
                             {7.6, D5, 0.25, 0.75},   {7.85, E5, 1.0, 0.85}};
    for (const LeadNote& note : lead)
        notes.push_back({note.start, note.frequency, note.amplitude, 3.0, note.length, 1800.0});

    // From 9 s: the last E power chord rings to the end.
    powerChord(9.0, {E2, B2, E3}, 1.0, 4.0, 0.0, 1500.0);
    return notes;
}

std::vector<float> PluckedStringGenerator::renderDIPhrase(double sampleRate)
{
    std::vector<float> samples = render(getDIPhrase(), diPhraseSeconds, sampleRate, diPhrasePeak);
    for (float& sample : samples)
        sample = static_cast<float>(
            std::clamp(std::round(static_cast<double>(sample) * 32768.0), -32768.0, 32767.0) / 32768.0);
    return samples;
}

} // namespace Pyravin::Render
