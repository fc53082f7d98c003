#include "models/tuner/GuitarTuner.h"
#include "render/PluckedStringGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

namespace Pyravin
{
namespace
{
using Mode = AudioProcessor::ProcessingMode;

class GuitarTunerTest : public ::testing::Test
{
protected:
    /** Plays n samples of a tone (0 Hz: silence) through the mono entry in blocks of 256. */
    void play(double hz, int n = 8192, double level = 0.3)
    {
        std::vector<double> in(256), out(256);
        for (int start = 0; start < n; start += 256)
        {
            for (int i = 0; i < 256; ++i)
                in[i] = level * std::sin(2.0 * std::numbers::pi * hz / 44100.0 * static_cast<double>(time++));
            tuner->processMono(in.data(), out.data(), 256);
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ(out[i], tuner->getProcessingMode() == Mode::Mute ? 0.0 : in[i]);
        }
    }

    GuitarTuner::State state() const
    {
        GuitarTuner::State s;
        tuner->getCurrentState(s);
        return s;
    }

    std::unique_ptr<GuitarTuner> tuner = std::make_unique<GuitarTuner>(String("Guitar Tuner"), 44100.0f);
    long time = 0;
};

TEST_F(GuitarTunerTest, FreshTuner)
{
    EXPECT_EQ(tuner->getCalibrationFrequency(), 440.0);
    EXPECT_EQ(tuner->getProcessingMode(), Mode::Process);
    EXPECT_DOUBLE_EQ(tuner->getSmoothingCoefficient(), 0.06650056607164512);
    const auto s = state();
    EXPECT_FALSE(s.detected);
    EXPECT_EQ(s.pitch, 0.0);
    EXPECT_EQ(s.frequency, 0.0);
    EXPECT_EQ(s.note, 0);
    EXPECT_EQ(s.noteClass, Note::Class::A);
}

// The table starts at the reference / 32: A at 440 Hz is band 60, in the middle of its band; a quarter
// semitone sharp sits three quarters up; a half semitone sharp is the next band.
TEST_F(GuitarTunerTest, ReadsNotesAndPositions)
{
    struct Case
    {
        double reference, hz;
        int note;
        Note::Class::Value noteClass;
        double pitch;
    };
    const double quarterSharp = 440.0 * std::pow(2.0, 0.25 / 12.0);
    for (const Case c : {Case{440.0, 440.0, 60, Note::Class::A, 0.5},
                         {440.0, quarterSharp, 60, Note::Class::A, 0.752},
                         {440.0, 440.0 * std::pow(2.0, 0.55 / 12.0), 61, Note::Class::ASharp, -1.0},
                         {440.0, 82.41, 31, Note::Class::E, 0.5},
                         {432.0, 432.0, 60, Note::Class::A, 0.5},
                         {440.0, 2200.0, 87, Note::Class::C, 1.0}})
    {
        tuner->setCalibrationFrequency(c.reference);
        tuner->resetMemory();
        play(c.hz);
        const auto s = state();
        EXPECT_TRUE(s.detected) << c.hz;
        EXPECT_NEAR(s.frequency, c.hz, 0.01 + c.hz * 3e-5);
        EXPECT_EQ(s.note, c.note) << c.hz;
        EXPECT_EQ(s.noteClass, c.noteClass) << c.hz;
        if (c.pitch >= 0.0)
        {
            EXPECT_NEAR(s.pitch, c.pitch, 0.005) << c.hz;
        }
    }
    EXPECT_NEAR(tuner->getCalibrationFrequency(), 440.0, 1e-4);
}

// Silence and noise read as no note, also right after a played one; the smoother follows the position
// geometrically by 1 - alpha per call.
TEST_F(GuitarTunerTest, SilenceIsNotANote)
{
    play(440.0);
    ASSERT_TRUE(state().detected);
    const double alpha = tuner->getSmoothingCoefficient();
    double expected = 0.0;
    for (int call = 0; call < 20; ++call)
    {
        expected = alpha * state().pitch + (1.0 - alpha) * expected;
        EXPECT_DOUBLE_EQ(tuner->getCurrentPitchSmoothed(), expected);
    }

    play(0.0, 5120);
    const auto s = state();
    EXPECT_FALSE(s.detected);
    EXPECT_EQ(s.frequency, 0.0);
    EXPECT_EQ(s.pitch, 0.0);
}

TEST_F(GuitarTunerTest, MuteStatusAndStereo)
{
    tuner->setParameterValue(GuitarTuner::muteParameter, 1.0f);
    EXPECT_EQ(tuner->getProcessingMode(), Mode::Mute);
    play(440.0); // outputs checked silent; the analysis keeps running
    EXPECT_EQ(state().note, 60);

    tuner->setParameterValue(GuitarTuner::statusParameter, 0.0f);
    EXPECT_EQ(tuner->getProcessingMode(), Mode::Bypass);
    play(330.0);
    EXPECT_EQ(state().note, 60); // frozen while off
    tuner->setParameterValue(GuitarTuner::statusParameter, 1.0f);
    tuner->setParameterValue(GuitarTuner::muteParameter, 0.0f);
    EXPECT_EQ(tuner->getProcessingMode(), Mode::Process);

    // Stereo: only the left input is analysed.
    tuner->resetMemory();
    std::vector<double> left(8192, 0.0), right(8192), outL(8192), outR(8192);
    for (int i = 0; i < 8192; ++i)
        right[i] = 0.3 * std::sin(2.0 * std::numbers::pi * 440.0 / 44100.0 * i);
    tuner->processStereo(left.data(), right.data(), outL.data(), outR.data(), 8192);
    EXPECT_EQ(outR, right);
    EXPECT_FALSE(state().detected);
}

TEST_F(GuitarTunerTest, SensitivityFollowsTheRate)
{
    tuner->setParameterValue(GuitarTuner::sensitivityParameter, 1.0f);
    EXPECT_DOUBLE_EQ(tuner->getSmoothingCoefficient(), 0.10231836807665741);
    tuner->setSampleRate(48000.0f);
    EXPECT_NEAR(tuner->getSmoothingCoefficient(), 0.09479305012366404, 1e-12);
    tuner->setParameterValue(GuitarTuner::sensitivityParameter, 0.0f);
    EXPECT_NEAR(tuner->getSmoothingCoefficient(),
                2.0 * std::numbers::pi * 200.0 / 48000.0 / (2.0 * std::numbers::pi * 200.0 / 48000.0 + 1.0),
                1e-12);
}

} // namespace
} // namespace Pyravin

namespace Pyravin
{
namespace
{
/** The band of the tuner's table (reference 440 Hz) that holds f; -1 for no frequency. */
int bandOf(const GuitarTuner& tuner, double hz)
{
    return hz > 0.0 ? tuner.getTuner().getBandOf(hz) : -1;
}

struct Reading
{
    long time;     // samples since the note's start, at the end of the block read
    bool detected; // the tuner shows a note
    int note;      // its band
    int detector;  // the band of the detector's own reading
};

/** Plays a signal through a tuner and beside it through the detector the tuner is built on (YIN over 4096
    samples every 1024), in blocks of 64; one reading after every block from the note's start on. */
std::vector<Reading> readAlong(const std::vector<float>& signal, long noteStart)
{
    GuitarTuner tuner(String("Guitar Tuner"), 44100.0f);
    PitchAccumulator<double> detector(PitchDetector<double>::Algorithm::CumulativeMeanNormalizedDifference,
                                      4096, 44100.0f, 1024);
    std::vector<Reading> readings;
    std::vector<double> in(64), out(64);
    for (size_t start = 0; start + 64 <= signal.size(); start += 64)
    {
        std::copy(signal.begin() + static_cast<long>(start), signal.begin() + static_cast<long>(start) + 64,
                  in.begin());
        tuner.processMono(in.data(), out.data(), 64);
        detector.accumulate(in.data(), 64);
        const long time = static_cast<long>(start) + 64 - noteStart;
        if (time <= 0)
            continue;
        GuitarTuner::State state;
        tuner.getCurrentState(state);
        double cycles = 0.0;
        detector.getCurrentValue(cycles);
        readings.push_back(
            {time, state.detected, static_cast<int>(state.note), bandOf(tuner, cycles * 44100.0)});
    }
    return readings;
}
} // namespace

// A note plucked after silence reads as soon as the detector's own reading has settled on it: at the first
// detection from which the detector stays in the note's band, the tuner shows that note, and before it the
// tuner shows no note at all (never a wrong one). The confidence rule used to hold a low A back to 98 ms
// where the detector had it at 29 ms, and a high E to 29 ms for 5 ms. Each note starts at a few offsets
// against the detector's hops.
TEST(GuitarTunerOnset, APluckedNoteReadsAsSoonAsTheDetectorHasIt)
{
    struct Case
    {
        const char* name;
        double hz;
    };
    for (const Case c :
         {Case{"A1", 55.0}, {"E2", 82.41}, {"A2", 110.0}, {"D3", 146.83}, {"E4", 329.63}, {"E5", 659.26}})
        for (long offset : {0L, 200L, 555L, 900L})
        {
            const long noteStart = 22050 + offset;
            const std::vector<float> signal = Render::PluckedStringGenerator::render(
                {{static_cast<double>(noteStart) / 44100.0, c.hz, 1.0, 3.0}}, 1.0, 44100.0, 0.3);
            const std::vector<Reading> readings = readAlong(signal, noteStart);
            ASSERT_FALSE(readings.empty());
            const int band = readings.back().detector;
            ASSERT_EQ(band, GuitarTuner(String("Guitar Tuner"), 44100.0f).getTuner().getBandOf(c.hz))
                << c.name;

            // The first reading from which the detector stays on the note.
            size_t settled = readings.size();
            while (settled > 0 && readings[settled - 1].detector == band)
                --settled;
            ASSERT_LT(settled, readings.size()) << c.name;
            long wrongAt = -1, missingAt = -1;
            for (size_t i = 0; i < readings.size(); ++i)
            {
                const Reading& r = readings[i];
                if (i < settled && r.detected && r.note != band && wrongAt < 0)
                    wrongAt = r.time;
                if (i >= settled && !(r.detected && r.note == band) && missingAt < 0)
                    missingAt = r.time;
            }
            EXPECT_EQ(wrongAt, -1) << c.name << " +" << offset << ": a wrong note at " << wrongAt
                                   << " samples";
            EXPECT_EQ(missingAt, -1) << c.name << " +" << offset << ": no note at " << missingAt
                                     << " samples, where the detector has it since "
                                     << readings[settled].time;
        }
}

// Silence, and noise whether it starts after silence or not, read as no note at every detection.
TEST(GuitarTunerOnset, SilenceAndNoiseReadAsNoNote)
{
    struct Case
    {
        const char* name;
        double level;
        double smoothing; // one-pole low-pass of the noise: 0 white, towards 1 darker
        long start;       // samples of silence before it
    };
    for (const Case c : {Case{"silence", 0.0, 0.0, 0},
                         {"white noise", 0.3, 0.0, 0},
                         {"white noise after silence", 0.3, 0.0, 30000},
                         {"hum-like dark noise", 0.3, 0.9, 0},
                         {"dark noise after silence", 0.3, 0.9, 30000},
                         {"quiet hiss", 1e-4, 0.0, 0}})
    {
        std::vector<float> signal(88200, 0.0f);
        uint32_t state = 0x9e3779b9u;
        double y = 0.0;
        for (size_t i = static_cast<size_t>(c.start); i < signal.size(); ++i)
        {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const double white = static_cast<double>(state) / 4294967296.0 * 2.0 - 1.0;
            y = c.smoothing * y + (1.0 - c.smoothing) * white;
            signal[i] = static_cast<float>(c.level * y);
        }
        for (const Reading& r : readAlong(signal, 0))
            EXPECT_FALSE(r.detected) << c.name << " at " << r.time << " samples reads band " << r.note;
    }
}

} // namespace Pyravin
