#include "pyravin_dsp/factorizer/FilterFactorizerInstances.h"
#include "pyravin_dsp/filters/SpeakerResonanceFilter.h"

#include "PedalTestHelpers.h"

#include <gtest/gtest.h>

namespace Pyravin
{
namespace
{
using namespace PedalTest;

// The cabinet's speaker resonance, factorised in single precision: sorted by magnitude and paired first
// free, its roots give a first-order, a second-order and a first-order section; a new rate rediscretises
// them without a crossfade (same roots, same pairing) and the crossfade keeps its 10 ms.
TEST(FilterFactorizerInstances, SpeakerResonanceCascadeInSinglePrecision)
{
    auto factorizer =
        makeCircuitFactorizer<SpeakerResonanceFactorizer>(new SpeakerResonanceFilter<float>(44100.0f));
    EXPECT_EQ(factorizer->crossfadeLength, 441);
    EXPECT_EQ(factorizer->crossfadePolicy, SpeakerResonanceFactorizer::LinearCrossfade);
    ASSERT_EQ(factorizer->activeCount, 3);
    const int orders[3] = {1, 2, 1};
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ(factorizer->activeChain[s]->order, orders[s]) << s;

    std::vector<float> block(256);
    for (size_t n = 0; n < block.size(); ++n)
        block[n] = static_cast<float>(std::sin(0.01 * static_cast<double>(n)));
    factorizer->process(block.data(), block.data(), 256);

    factorizer->setSampleRate(48000.0f);
    EXPECT_EQ(factorizer->crossfadeLength, 480);
    factorizer->process(block.data(), block.data(), 64);
    EXPECT_FALSE(factorizer->crossfading);
    ASSERT_EQ(factorizer->activeCount, 3);

    // The cascade is the filter's bilinear transform at the new rate: about +6.7 dB near 70 Hz.
    double magnitude = 1.0;
    for (int s = 0; s < 3; ++s)
    {
        const auto& section = *factorizer->activeChain[s];
        double b[3] = {}, a[3] = {};
        for (int k = 0; k <= section.order; ++k)
        {
            b[k] = section.digitalB[k];
            a[k] = section.digitalA[k];
        }
        magnitude *= digitalMagnitude(b, a, section.order, 70.0, 48000.0);
    }
    EXPECT_NEAR(decibels(magnitude), 6.7, 0.1);
}

// The boost's instance: a curved crossfade of 500 ms at the rate it holds, in single precision.
TEST(FilterFactorizerInstances, CurvedCrossfadeLengths)
{
    struct Case
    {
        float rate;
        int length;
    };
    for (const Case& c : {Case{44100.0f, 22050}, Case{48000.0f, 24000}, Case{176400.0f, 88200}})
    {
        auto factorizer =
            makeCircuitFactorizer<SpeakerResonanceFactorizer>(new SpeakerResonanceFilter<float>(c.rate));
        useCurvedCrossfade(*factorizer, 500.0f);
        EXPECT_EQ(factorizer->crossfadeLength, c.length) << c.rate;
        EXPECT_EQ(factorizer->crossfadePolicy, SpeakerResonanceFactorizer::CurvedCrossfade);
        EXPECT_EQ(factorizer->crossfadePosition, 0.0f);
    }
}

} // namespace
} // namespace Pyravin
