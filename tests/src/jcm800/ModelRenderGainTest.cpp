// A model rendered by the render tool from the plucked-string test phrase at rising Gain: the share of
// high harmonics must rise, and the output must stay finite, free of DC and silent until the first note.
// The stand-in waveshaper checks the measurement itself; each amplifier model runs once it is registered.
//
// The JCM800's bright capacitor across the upper leg of its gain pot makes low Gain settings brighter, so a
// share of power above a frequency mixes tone with distortion. For it the harmonics are measured on a string
// plucked in its fundamental mode alone: every harmonic in the output is then the amplifier's own.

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

/** Share of the power above 1 kHz in a Hann-windowed frame of the single 110 Hz note (its 10th harmonic up),
    taken 100 ms after the pluck. */
double highHarmonicShare(const std::vector<float>& signal)
{
    const auto start = static_cast<size_t>((PluckedStringGenerator::singleNoteStartSeconds + 0.1) * hostRate);
    std::vector<double> frame(frameSize), re(frameSize / 2 + 1), im(frameSize / 2 + 1);
    for (int i = 0; i < frameSize; ++i)
        frame[static_cast<size_t>(i)] = signal[start + static_cast<size_t>(i)] *
                                        (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / frameSize));
    OouraFFTProcessor fft(frameSize);
    fft.fft(frame.data(), re.data(), im.data());
    double total = 0.0;
    double high = 0.0;
    for (int k = 1; k <= frameSize / 2; ++k)
    {
        const double hz = k * hostRate / frameSize;
        const double power = re[static_cast<size_t>(k)] * re[static_cast<size_t>(k)] +
                             im[static_cast<size_t>(k)] * im[static_cast<size_t>(k)];
        if (hz < 50.0)
            continue;
        total += power;
        if (hz >= 1000.0)
            high += power;
    }
    return total > 0.0 ? high / total : 0.0;
}

/** A Karplus-Strong string whose loop starts with one period of its fundamental, after 100 ms of silence. */
std::vector<float> fundamentalModeString(double hz, double seconds, double peak)
{
    const auto period = static_cast<size_t>(std::lround(hostRate / hz));
    std::vector<double> loop(period);
    for (size_t i = 0; i < period; ++i)
        loop[i] = std::sin(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(period));
    std::vector<float> out(static_cast<size_t>(0.1 * hostRate), 0.0f);
    size_t index = 0;
    for (size_t n = 0; n < static_cast<size_t>(seconds * hostRate); ++n)
    {
        const size_t next = (index + 1) % period;
        out.push_back(static_cast<float>(peak * loop[index]));
        loop[index] = 0.998 * 0.5 * (loop[index] + loop[next]);
        index = next;
    }
    return out;
}

/** Power of harmonics 2 to 40 of f over the power of f itself, over the whole signal after its first 100 ms
    (Hann window, bands of +-5 Hz). */
double harmonicRatio(const std::vector<float>& signal, double f)
{
    const size_t start = static_cast<size_t>(0.1 * hostRate);
    const size_t n = 65536;
    std::vector<double> frame(n, 0.0), re(n / 2 + 1), im(n / 2 + 1);
    const size_t length = std::min(n, signal.size() - start);
    for (size_t i = 0; i < length; ++i)
        frame[i] = signal[start + i] * (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / length));
    OouraFFTProcessor fft(static_cast<int>(n));
    fft.fft(frame.data(), re.data(), im.data());
    const auto band = [&](double centre)
    {
        double power = 0.0;
        for (size_t k = 1; k <= n / 2; ++k)
        {
            const double hz = k * hostRate / n;
            if (std::abs(hz - centre) < 5.0)
                power += re[k] * re[k] + im[k] * im[k];
        }
        return power;
    };
    double harmonics = 0.0;
    for (int h = 2; h <= 40; ++h)
        harmonics += band(h * f);
    return harmonics / band(f);
}

void checkRisingHarmonics(const ModelRegistry::Entry& model, bool ownHarmonicsOnly = false)
{
    const std::vector<float> phrase =
        PluckedStringGenerator::render(PluckedStringGenerator::getTestPhrase(), 2.0, hostRate, 0.5);
    const auto firstNote = static_cast<size_t>(PluckedStringGenerator::singleNoteStartSeconds * hostRate);
    double previousShare = -1.0;
    for (const float gain : {0.1f, 0.4f, 0.7f, 1.0f})
    {
        SCOPED_TRACE("Gain " + std::to_string(gain));
        ModelRenderer renderer(model, hostRate, blockSize);
        std::string error;
        ASSERT_TRUE(renderer.setParameter("Gain", gain, error)) << error;
        renderer.resetMemory();
        std::vector<float> out;
        renderer.render(phrase, out);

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

        // No DC step: the mean over every 100 ms window stays small against the peak.
        constexpr size_t window = 4800;
        for (size_t start = 0; start + window <= out.size(); start += window)
        {
            double mean = 0.0;
            for (size_t i = start; i < start + window; ++i)
                mean += out[i];
            mean /= window;
            EXPECT_LT(std::abs(mean), 0.02 * peak) << "window at " << start;
        }

        if (ownHarmonicsOnly)
        {
            ModelRenderer pure(model, hostRate, blockSize);
            ASSERT_TRUE(pure.setParameter("Gain", gain, error)) << error;
            pure.resetMemory();
            std::vector<float> note;
            pure.render(fundamentalModeString(110.0, 1.5, 0.05), note);
            const double ratio = harmonicRatio(note, 110.0);
            EXPECT_GT(ratio, previousShare);
            previousShare = ratio;
            continue;
        }
        const double share = highHarmonicShare(out);
        EXPECT_GT(share, previousShare);
        previousShare = share;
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
    checkRisingHarmonics(*model, true);
}
