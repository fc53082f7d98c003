// A note that starts after silence shows on the tuner at the first detection whose reading is already within
// a cent of the reading the note settles on (half a second in): plucked strings and plain sines, seven notes,
// each started at six offsets against the detector's hops, 84 onsets.

#include "models/tuner/GuitarTuner.h"
#include "render/PluckedStringGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

namespace Pyravin
{
namespace
{
constexpr double rate = 44100.0;

struct Detection
{
    long time;         // samples since the note's start, when the detection was made
    double hz;         // what the detector read
    bool shown;        // whether the tuner shows a note then
    int band;          // the band the tuner shows
    double confidence; // the detector's confidence
    double clarity;    // its onset clarity
};

/** Plays the signal through a tuner in blocks of 64 and keeps one record per detection from the note's start
    on. */
std::vector<Detection> detectionsOf(const std::vector<float>& signal, long noteStart)
{
    GuitarTuner tuner(String("Guitar Tuner"), static_cast<float>(rate));
    std::vector<Detection> detections;
    std::vector<double> in(64), out(64);
    double lastHz = -1.0;
    double lastConfidence = -1.0;
    for (size_t start = 0; start + 64 <= signal.size(); start += 64)
    {
        for (size_t i = 0; i < 64; ++i)
            in[i] = signal[start + i];
        tuner.processMono(in.data(), out.data(), 64);
        const auto& accumulator = tuner.getTuner().getAccumulator();
        double cycles = 0.0;
        accumulator.getCurrentValue(cycles);
        const double confidence = accumulator.getCurrentConfidence();
        const long time = static_cast<long>(start) + 64 - noteStart;
        if (time <= 0 || (cycles * rate == lastHz && confidence == lastConfidence))
            continue;
        lastHz = cycles * rate;
        lastConfidence = confidence;
        GuitarTuner::State state;
        tuner.getCurrentState(state);
        detections.push_back({time, lastHz, state.detected, static_cast<int>(state.note), confidence,
                              accumulator.getCurrentOnsetClarity()});
    }
    return detections;
}

double centsBetween(double a, double b)
{
    return 1200.0 * std::log2(a / b);
}
} // namespace

TEST(GuitarTunerOnset, TheFirstReadingWithinACentOfTheSettledOneShows)
{
    struct Note
    {
        const char* name;
        double hz;
    };
    const Note notes[] = {{"A1", 55.0},  {"E2", 82.41},  {"A2", 110.0}, {"D3", 146.83},
                          {"G3", 196.0}, {"E4", 329.63}, {"E5", 659.26}};
    const long offsets[] = {0, 171, 341, 512, 683, 853};
    int late = 0, onsets = 0;
    for (const bool plucked : {true, false})
        for (const Note& note : notes)
            for (const long offset : offsets)
            {
                const long noteStart = 22050 + offset;
                std::vector<float> signal;
                if (plucked)
                    signal = Render::PluckedStringGenerator::render(
                        {{static_cast<double>(noteStart) / rate, note.hz, 1.0, 3.0}}, 1.5, rate, 0.3);
                else
                {
                    signal.assign(static_cast<size_t>(1.5 * rate), 0.0f);
                    for (size_t i = static_cast<size_t>(noteStart); i < signal.size(); ++i)
                        signal[i] = static_cast<float>(
                            0.3 * std::sin(2.0 * std::numbers::pi * note.hz / rate *
                                           static_cast<double>(static_cast<long>(i) - noteStart)));
                }
                ++onsets;
                const std::vector<Detection> detections = detectionsOf(signal, noteStart);
                ASSERT_GT(detections.size(), 10u);
                // The settled reading: half a second into the note.
                const Detection* settled = nullptr;
                for (const Detection& d : detections)
                    if (d.time >= static_cast<long>(0.5 * rate))
                    {
                        settled = &d;
                        break;
                    }
                ASSERT_NE(settled, nullptr);
                ASSERT_TRUE(settled->shown) << note.name;
                for (const Detection& d : detections)
                {
                    if (!(d.hz > 0.0) || std::abs(centsBetween(d.hz, settled->hz)) > 1.0)
                        continue;
                    if (!(d.shown && d.band == settled->band))
                        ++late;
                    EXPECT_TRUE(d.shown && d.band == settled->band)
                        << (plucked ? "plucked " : "sine ") << note.name << " +" << offset
                        << ": within a cent at " << d.time << " samples (" << centsBetween(d.hz, settled->hz)
                        << " cent, confidence " << d.confidence << ", onset clarity " << d.clarity
                        << ") and not shown";
                    break;
                }
            }
    EXPECT_EQ(onsets, 84);
    EXPECT_EQ(late, 0);
}

} // namespace Pyravin
