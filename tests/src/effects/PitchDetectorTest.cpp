#include "pyravin_audio/pitch/PitchDetector.h"
#include "pyravin_audio/pitch/Note.h"
#include "pyravin_audio/pitch/PitchAccumulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace Pyravin
{
namespace
{
using Detector = PitchDetector<double>;

std::vector<double> sine(double hz, int n, double rate = 44100.0, double phase = 0.3)
{
    std::vector<double> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        x[i] = 0.5 * std::sin(2.0 * std::numbers::pi * hz / rate * i + phase);
    return x;
}

// Steady tones over the guitar's range. YIN finds them to within a hundredth of a hertz. The peak pickers
// see the autocorrelation's peaks pulled towards shorter lags by the shrinking overlap (about 2 samples at
// 82 Hz), so they are checked to 1 %; the two plain normalisations may settle on a multiple of the period,
// whose peaks score almost alike on a pure tone, and the first-strong-peak rule is there to avoid that.
TEST(PitchDetector, FindsSteadyTonesWithEveryAlgorithm)
{
    Detector detector(4096, 44100.0f);
    for (const double hz : {82.41, 110.0, 146.83, 196.0, 246.94, 329.63, 440.0, 987.77})
    {
        const auto frame = sine(hz, 4096);
        Detector::PitchInfo info;
        detector.detect(frame.data(), Detector::CumulativeMeanNormalizedDifference, info);
        EXPECT_NEAR(info.frequency * 44100.0, hz, hz == 82.41 ? 0.01 : hz * 1e-4);
        EXPECT_GT(info.confidence, 0.9);
        EXPECT_LE(info.confidence, 1.0);

        for (const auto algorithm : {Detector::NormalizedAutocorrelation,
                                     Detector::SquaredNormalizedAutocorrelation, Detector::FirstStrongPeak})
        {
            detector.detect(frame.data(), algorithm, info);
            const double detected = info.frequency * 44100.0;
            const double multiple = algorithm == Detector::FirstStrongPeak ? 1.0 : std::round(hz / detected);
            EXPECT_NEAR(detected * multiple, hz, hz * 0.01) << hz << " Hz, algorithm " << algorithm;
            EXPECT_GE(multiple, 1.0);
            EXPECT_GT(info.confidence, 0.9) << hz << " Hz, algorithm " << algorithm;
            EXPECT_LE(info.confidence, 1.0);
        }
    }
}

TEST(PitchDetector, SilenceAndNoiseHaveNoConfidentPitch)
{
    Detector detector(4096, 44100.0f);
    const std::vector<double> zeros(4096, 0.0);
    Detector::PitchInfo info;
    detector.detect(zeros.data(), Detector::CumulativeMeanNormalizedDifference, info);
    EXPECT_EQ(info.frequency, 1.0);
    EXPECT_EQ(info.confidence, 0.0);

    std::mt19937 random(7);
    std::normal_distribution<double> gauss(0.0, 0.3);
    std::vector<double> noise(4096);
    for (double& x : noise)
        x = gauss(random);
    detector.detect(noise.data(), Detector::CumulativeMeanNormalizedDifference, info);
    EXPECT_LT(info.confidence, 0.9);
}

// The first detection follows exactly 4096 samples and every later one 1024 more, over the latest 4096
// samples, however the input is cut into blocks: a gliding tone gives the same detections at the same
// sample positions with blocks of 1 to 3200 samples.
TEST(PitchAccumulator, DetectionsDoNotDependOnTheBlockSize)
{
    const int total = 4 * 6400;
    std::vector<double> glide(total);
    double phase = 0.0;
    for (int i = 0; i < total; ++i)
    {
        phase += 2.0 * std::numbers::pi * (100.0 + 300.0 * i / total) / 44100.0;
        glide[i] = 0.4 * std::sin(phase);
    }
    std::vector<std::vector<double>> seen;
    for (const int block : {1, 64, 100, 256, 3200})
    {
        PitchAccumulator<double> accumulator(Detector::CumulativeMeanNormalizedDifference, 4096, 44100.0f,
                                             1024);
        std::vector<double> checkpoints;
        for (int start = 0; start < total; start += block)
        {
            accumulator.accumulate(glide.data() + start, std::min(block, total - start));
            if ((start + block) % 6400 == 0)
            {
                double f = 0.0;
                accumulator.getCurrentValue(f);
                checkpoints.push_back(f);
                checkpoints.push_back(static_cast<double>(accumulator.getNumAccumulatedSamples()));
            }
        }
        seen.push_back(checkpoints);
    }
    ASSERT_EQ(seen[0].size(), 8u);
    EXPECT_EQ(seen[0][1], 6144.0);
    for (size_t b = 1; b < seen.size(); ++b)
        EXPECT_EQ(seen[b], seen[0]) << "block set " << b;

    PitchAccumulator<double> accumulator(Detector::CumulativeMeanNormalizedDifference, 4096, 44100.0f, 1024);
    const auto tone = sine(440.0, 5120);
    accumulator.accumulate(tone.data(), 4095);
    EXPECT_EQ(accumulator.getNumAccumulatedSamples(), 0);
    accumulator.accumulate(tone.data() + 4095, 1);
    EXPECT_EQ(accumulator.getNumAccumulatedSamples(), 4096);
    accumulator.accumulate(tone.data() + 4096, 1024);
    EXPECT_EQ(accumulator.getNumAccumulatedSamples(), 5120);
    accumulator.reset();
    double f = 1.0;
    accumulator.getCurrentValue(f);
    EXPECT_EQ(f, 0.0);
    EXPECT_EQ(accumulator.getNumAccumulatedSamples(), 0);
}

TEST(Note, NamesAndClasses)
{
    const String* names = Note::getNames();
    struct Case
    {
        int key;
        const char* name;
        Note::Class::Value noteClass;
    };
    for (const Case c : {Case{0, "A0", Note::Class::A},
                         {1, "A0#", Note::Class::ASharp},
                         {3, "C1", Note::Class::C},
                         {4, "C1#", Note::Class::CSharp},
                         {48, "A4", Note::Class::A},
                         {86, "B7", Note::Class::B},
                         {87, "C8", Note::Class::C}})
    {
        EXPECT_EQ(names[c.key].toStdString(), c.name);
        EXPECT_EQ(Note::Class::fromNote(static_cast<Note::Value>(c.key)), c.noteClass);
    }
    EXPECT_EQ(Note::Class::fromNote(static_cast<Note::Value>(88)), Note::Class::C);
    EXPECT_EQ(Note::Class::toString(Note::Class::C).toStdString(), "C");
    EXPECT_EQ(Note::Class::toString(Note::Class::B).toStdString(), "B");
    EXPECT_EQ(Note::Class::toString(static_cast<Note::Class::Value>(12)).toStdString(), "Error");
    EXPECT_EQ(Note::Class::toString(static_cast<Note::Class::Value>(-1)).toStdString(), "Error");
}

} // namespace
} // namespace Pyravin
