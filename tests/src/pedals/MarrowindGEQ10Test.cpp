#include "models/marrowindgeq10/MarrowindGEQ10.h"

#include "PedalTestHelpers.h"

#include "pyravin_audio/graph/SpecializedAudioProcessorStereoWrapper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace Pyravin
{
namespace
{
using namespace PedalTest;

constexpr int impulseLength = 1 << 16;

double modelDb(MarrowindGEQ10& eq, double hz)
{
    eq.resetMemory();
    return responseDb(impulseResponse(eq, impulseLength), hz, eq.getSampleRate());
}

std::complex<double> matchedResponse(const VicanekFilter<double>& f, double hz, double rate)
{
    const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * hz / rate);
    return (f.b0 + f.b1 * z1 + f.b2 * z1 * z1) / (1.0 + f.a1 * z1 + f.a2 * z1 * z1);
}

TEST(MarrowindGEQ10, DefaultsPassOnlyTheFixedNetworks)
{
    MarrowindGEQ10 eq("Graphic Eq", 44100.0f);
    struct Point
    {
        double hz, db, tolerance;
    };
    for (const Point& p : {Point{1000.0, 0.07, 0.01}, Point{6300.0, 0.5, 0.05}, Point{15000.0, -1.14, 0.01},
                           Point{20000.0, -8.69, 0.01}})
        EXPECT_NEAR(modelDb(eq, p.hz), p.db, p.tolerance) << p.hz;
}

TEST(MarrowindGEQ10, ExtrasAndLevel)
{
    MarrowindGEQ10 eq("Graphic Eq", 44100.0f);
    const double flat22 = modelDb(eq, 22.0);
    const double flat6303 = modelDb(eq, 6303.0);
    const double flat1k = modelDb(eq, 1000.0);

    // "Sub Lows" 1 lifts 22 Hz by 16.42 dB; at 0 the peak stage is transparent.
    EXPECT_EQ(eq.getSubLows().gain, 1.0f);
    eq.setParameterValue(MarrowindGEQ10::subLowsParameter, 1.0f);
    EXPECT_NEAR(modelDb(eq, 22.0) - flat22, 16.42, 0.01);
    eq.setParameterValue(MarrowindGEQ10::subLowsParameter, 0.0f);

    // "High Notch" 1 makes its first stage cut 6303 Hz by 7.85 dB; the blend is per stage.
    EXPECT_NEAR(decibels(std::abs(matchedResponse(eq.getHighNotchStage(0), 6303.0, 44100.0))), -7.85, 1e-3);
    for (const float v : {1.0f, 0.4f})
    {
        eq.setParameterValue(MarrowindGEQ10::highNotchParameter, v);
        std::complex<double> chain = 1.0;
        for (int stage = 0; stage < MarrowindGEQ10::numHighNotchStages; ++stage)
            chain *= (1.0 - v) +
                     static_cast<double>(v) * matchedResponse(eq.getHighNotchStage(stage), 6303.0, 44100.0);
        EXPECT_NEAR(modelDb(eq, 6303.0) - flat6303, decibels(std::abs(chain)), 1e-3) << v;
    }
    eq.setParameterValue(MarrowindGEQ10::highNotchParameter, 0.0f);

    struct Level
    {
        float value;
        double db;
    };
    for (const Level& level : {Level{0.0f, -12.0}, Level{0.5f, 0.0}, Level{1.0f, 12.0}})
    {
        eq.setParameterValue(MarrowindGEQ10::levelParameter, level.value);
        EXPECT_NEAR(modelDb(eq, 1000.0) - flat1k, level.db, 1e-5) << level.value;
    }
    EXPECT_EQ(eq.getParameterName(11).toStdString(), "Sub Lows");
    EXPECT_EQ(eq.getParameterName(12).toStdString(), "High Notch");
    EXPECT_EQ(eq.getParameterName(13).toStdString(), "Level");
}

TEST(MarrowindGEQ10, BandsStatusResetAndStereoWrapper)
{
    MarrowindGEQ10 eq("Graphic Eq", 44100.0f);
    const double flat = modelDb(eq, 1015.0);
    eq.setParameterValue(6, 1.0f); // "Gain 1000"
    const double boosted = modelDb(eq, 1015.0) - flat;
    EXPECT_GT(boosted, 10.3);
    EXPECT_LT(boosted, 10.5);

    std::vector<double> in(256), out(256);
    for (size_t n = 0; n < in.size(); ++n)
        in[n] = std::sin(0.2 * static_cast<double>(n));
    eq.setParameterValue(MarrowindGEQ10::statusParameter, 0.49f);
    eq.processMono(in.data(), out.data(), 256);
    EXPECT_EQ(out, in);
    eq.setParameterValue(MarrowindGEQ10::statusParameter, 0.5f);

    // A rate change keeps memories; a reset clears them and the model answers like a fresh one.
    MarrowindGEQ10 fresh("Graphic Eq", 44100.0f);
    fresh.setParameterValue(6, 1.0f);
    eq.processMono(in.data(), out.data(), 256);
    eq.setSampleRate(96000.0f);
    eq.setSampleRate(44100.0f);
    eq.resetMemory();
    EXPECT_EQ(impulseResponse(eq, 2048), impulseResponse(fresh, 2048));

    // The stereo paths: two instances behind the wrapper, both set alike, each channel its own.
    SpecializedAudioProcessorStereoWrapper<double> stereo(new MarrowindGEQ10("Graphic Eq", 44100.0f),
                                                          new MarrowindGEQ10("Graphic Eq", 44100.0f), false);
    stereo.setParameterValue(6, 1.0f);
    std::vector<double> left(2048, 0.0), right(2048, 0.0), outLeft(2048), outRight(2048);
    left[0] = 1.0;
    right[1] = 1.0;
    stereo.setRoutingMode(AudioProcessor::RoutingMode::Stereo);
    stereo.processStereo(left.data(), right.data(), outLeft.data(), outRight.data(), 2048);
    MarrowindGEQ10 reference("Graphic Eq", 44100.0f);
    reference.setParameterValue(6, 1.0f);
    const auto h = impulseResponse(reference, 2048);
    EXPECT_EQ(outLeft, h);
    for (int n = 1; n < 2048; ++n)
        ASSERT_EQ(outRight[n], h[n - 1]);
}

} // namespace
} // namespace Pyravin
