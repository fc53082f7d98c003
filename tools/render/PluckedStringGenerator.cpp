#include "render/PluckedStringGenerator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Pyravin::Render
{

namespace
{
constexpr double excitationCutoffHz = 1200.0;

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
    // Gain per period for a 60 dB decay in decaySeconds.
    const double loss = std::pow(10.0, -3.0 / (note.frequencyHz * std::max(note.decaySeconds, 0.01)));

    // Excitation: noise through two one-pole low-passes at 1.2 kHz (a soft pick and the pickup's roll-off, so
    // the harmonics fall off as a guitar's do), then a comb for the pick position at a fifth of the string,
    // without its mean so the string holds no DC.
    std::vector<double> line(static_cast<size_t>(length));
    const double pole = std::exp(-2.0 * std::numbers::pi * excitationCutoffHz / sampleRate);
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

} // namespace Pyravin::Render
