#include "models/tuner/GuitarTuner.h"

#include <gtest/gtest.h>

#include <cmath>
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
