// A model rendered by the render tool from the plucked-string test phrase at rising Gain: the harmonics its
// nonlinearity adds must rise, and the output must stay finite, free of DC and silent until the first note.
// The stand-in waveshaper checks the measurement itself; each amplifier model runs once it is registered.

#include "render/TanhStandIn.h"

#include "pyravin_components/parameters/ProgrammableComponent.h"
#include "pyravin_dsp/fft/OouraFFTProcessor.h"
#include "render/ModelRenderer.h"
#include "render/PluckedStringGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

using namespace Pyravin;
using namespace Pyravin::Render;

namespace
{
constexpr double hostRate = 48000.0;
constexpr int blockSize = 64;
constexpr int frameSize = 8192;

constexpr int numHarmonics = 79;

/** Power of harmonics 1 to 79 of the single 110 Hz note (each the bins within 20 Hz of it) in a Hann-windowed
    frame taken 100 ms after the pluck, as shares of their sum. */
std::vector<double> harmonicShares(const std::vector<float>& signal)
{
    const auto start = static_cast<size_t>((PluckedStringGenerator::singleNoteStartSeconds + 0.1) * hostRate);
    std::vector<double> frame(frameSize), re(frameSize / 2 + 1), im(frameSize / 2 + 1);
    for (int i = 0; i < frameSize; ++i)
        frame[static_cast<size_t>(i)] = signal[start + static_cast<size_t>(i)] *
                                        (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / frameSize));
    OouraFFTProcessor fft(frameSize);
    fft.fft(frame.data(), re.data(), im.data());
    std::vector<double> shares(numHarmonics, 0.0);
    double total = 0.0;
    for (int k = 1; k <= frameSize / 2; ++k)
    {
        const double hz = k * hostRate / frameSize;
        const int harmonic =
            static_cast<int>(std::lround(hz / PluckedStringGenerator::singleNoteFrequencyHz));
        if (harmonic < 1 || harmonic > numHarmonics ||
            std::abs(hz - harmonic * PluckedStringGenerator::singleNoteFrequencyHz) > 20.0)
            continue;
        const double power = re[static_cast<size_t>(k)] * re[static_cast<size_t>(k)] +
                             im[static_cast<size_t>(k)] * im[static_cast<size_t>(k)];
        shares[static_cast<size_t>(harmonic - 1)] += power;
        total += power;
    }
    for (auto& share : shares)
        share = total > 0.0 ? share / total : 0.0;
    return shares;
}

std::vector<float> render(const ModelRegistry::Entry& model, float gain, const std::vector<float>& input)
{
    ModelRenderer renderer(model, hostRate, blockSize);
    std::string error;
    EXPECT_TRUE(renderer.setParameter("Gain", gain, error)) << error;
    renderer.resetMemory();
    std::vector<float> out;
    renderer.render(input, out);
    return out;
}

/** The harmonic content the nonlinearity adds: how far the output's harmonic shares move from those of the
    same model at the same settings driven 60 dB softer, where it acts as a linear filter (a level-independent
    measure, so the tone controls and a bright capacitor that changes the linear response with the gain pot
    do not count). Half the sum of the absolute differences: 0 for a linear model, at most 1. */
double addedHarmonics(const std::vector<float>& loud, const std::vector<float>& soft)
{
    const auto a = harmonicShares(loud);
    const auto b = harmonicShares(soft);
    double distance = 0.0;
    for (int k = 0; k < numHarmonics; ++k)
        distance += std::abs(a[static_cast<size_t>(k)] - b[static_cast<size_t>(k)]);
    return 0.5 * distance;
}

void checkRisingHarmonics(const ModelRegistry::Entry& model)
{
    const std::vector<float> phrase =
        PluckedStringGenerator::render(PluckedStringGenerator::getTestPhrase(), 2.0, hostRate, 0.5);
    std::vector<float> softPhrase(phrase);
    for (auto& sample : softPhrase)
        sample *= 0.001f;
    const auto firstNote = static_cast<size_t>(PluckedStringGenerator::singleNoteStartSeconds * hostRate);
    double previous = -1.0;
    for (const float gain : {0.1f, 0.4f, 0.7f, 1.0f})
    {
        SCOPED_TRACE("Gain " + std::to_string(gain));
        const std::vector<float> out = render(model, gain, phrase);

        float peak = 0.0f;
        for (size_t i = 0; i < out.size(); ++i)
        {
            ASSERT_TRUE(std::isfinite(out[i])) << "sample " << i;
            peak = std::max(peak, std::abs(out[i]));
        }
        ASSERT_GT(peak, 0.0f);

        // No click at start: the output stays 60 dB below its peak until the first note, and so does its
        // first difference (a step or a single jump would show in either).
        float before = 0.0f;
        float jump = 0.0f;
        for (size_t i = 0; i < firstNote; ++i)
        {
            before = std::max(before, std::abs(out[i]));
            if (i > 0)
                jump = std::max(jump, std::abs(out[i] - out[i - 1]));
        }
        EXPECT_LT(before, 1e-3f * peak);
        EXPECT_LT(jump, 1e-3f * peak);

        // No DC step: the mean over every half second stays within 5 % of the peak. The windows hold 40 or
        // more periods of the lowest note, so the notes themselves leave less than 1 % in a window's mean.
        constexpr size_t window = 24000;
        for (size_t start = 0; start + window <= out.size(); start += window)
        {
            double mean = 0.0;
            for (size_t i = start; i < start + window; ++i)
                mean += out[i];
            mean /= window;
            EXPECT_LT(std::abs(mean), 0.05 * peak) << "window at " << start;
        }

        const std::vector<float> soft = render(model, gain, softPhrase);
        for (size_t i = 0; i < soft.size(); ++i)
            ASSERT_TRUE(std::isfinite(soft[i])) << "soft sample " << i;
        const double added = addedHarmonics(out, soft);
        EXPECT_GT(added, previous);
        previous = added;
    }
}
} // namespace

TEST(ModelRenderGain, StandInHarmonicsRiseWithGain)
{
    const ModelRegistry::Entry standIn{
        "Tanh", true, [](float rate) { return std::make_unique<RenderTest::TanhStandIn>(rate); }};
    checkRisingHarmonics(standIn);
}

TEST(ModelRenderGain, JCM800HarmonicsRiseWithGain)
{
    const auto* model = ModelRegistry::getBuiltIn().find("JCM800");
    if (model == nullptr)
        GTEST_SKIP() << "the JCM800 model is not registered with the render tool";
    checkRisingHarmonics(*model);
}
