#include "models/generation4/didurariv/DidurarivOvizudAvurazoroTS.h"
#include "FilterResponse.h"
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroTriodeModels.h"
#include "pyravin_core/platform/ProcessorFeatures.h"
#include "pyravin_dsp/filters/DCFilter.h"

#include "FormNotes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace Pyravin
{
namespace
{
using Boost = DidurarivOvizudAvurazoroTS;

/** Processes silence one sample at a time until the tone and level glide ends; returns its updates. */
uint64_t glideUpdates(Boost& boost)
{
    const uint64_t start = boost.getToneLevelSmoother().getCounter();
    double x = 0.0, y = 0.0;
    boost.processMono(&x, &y, 1);
    for (int i = 0; i < 100000 && boost.getToneLevelSmoother().active; ++i)
        boost.processMono(&x, &y, 1);
    return boost.getToneLevelSmoother().getCounter() - start;
}

/** Where the processor lacks AVX-512, the best form is the baseline loop: the wide loop is not run. */
void noteTheLoopForms()
{
    if (!ProcessorFeatures::hasAvx512VL())
        FormNotes::noteAvx512FormNotRun("the wide (AVX-512) loop");
}

TEST(DidurarivOvizudAvurazoroTS, DriveSetsTheGainResistorThroughItsTaper)
{
    struct Case
    {
        float drive;
        double ohms;
        double tolerance;
    };
    Boost boost(String("Didurariv Ovizud Avurazoro TS"), 44100.0f);
    EXPECT_EQ(boost.getGainResistor(), 51000.0);
    for (const Case& c :
         {Case{0.0f, 51000.0, 0.0}, Case{0.25f, 76000.0, 0.01}, Case{0.5f, 101000.00074505806, 0.0},
          Case{0.75f, 326000.0, 0.01}, Case{1.0f, 551000.0, 0.0}})
    {
        boost.setParameterValue(Boost::driveParameter, c.drive);
        EXPECT_NEAR(boost.getGainResistor(), c.ohms, c.tolerance) << c.drive;
    }
}

TEST(DidurarivOvizudAvurazoroTS, ToneAndLevelGlideAtTheirUpdateRate)
{
    struct Case
    {
        float sampleRate;
        float from, to;
        uint64_t updates;
        uint64_t samplesPerUpdate;
    };
    for (const Case& c : {Case{44100.0f, 0.0f, 1.0f, 688, 1}, Case{44100.0f, 0.5f, 1.0f, 619, 1},
                          Case{176400.0f, 0.0f, 1.0f, 688, 4}})
    {
        Boost boost(String("Didurariv Ovizud Avurazoro TS"), c.sampleRate);
        boost.setParameterValue(Boost::toneParameter, c.from);
        glideUpdates(boost);
        // Park exactly at the start value, as a finished glide from far away would not.
        boost.getToneLevelSmoother().getFilter()->setParameter(0, c.from, true);
        boost.setParameterValue(Boost::toneParameter, c.to);
        const uint64_t samples = glideUpdates(boost);
        EXPECT_NEAR(static_cast<double>(samples), static_cast<double>(c.updates * c.samplesPerUpdate),
                    static_cast<double>(c.samplesPerUpdate))
            << c.sampleRate << " " << c.from;
        EXPECT_NEAR(boost.getToneLevelSmoother().getFilter()->parameters[0], c.to, 0.001f);
    }
    // A value the parameter already has ends the glide at the first update.
    Boost boost(String("Didurariv Ovizud Avurazoro TS"), 44100.0f);
    glideUpdates(boost);
    boost.setParameterValue(Boost::levelParameter, 0.5f);
    EXPECT_EQ(glideUpdates(boost), 1u);
}

TEST(DidurarivOvizudAvurazoroTS, ToneAndLevelNetworkResponse)
{
    DidurarivOvizudAvurazoroTSToneLevelCircuit circuit(0.0, 44100.0f);
    const auto decibels = [&](double hz)
    { return 20.0 * std::log10(PyravinTest::analogMagnitude(circuit.analogB, circuit.analogA, 4, hz)); };
    struct Case
    {
        double hz;
        double expected;
        double tolerance;
    };
    // "About -7.4 dB from 20 to 200 Hz": a shelf within 0.15 dB of it.
    for (const Case& c : {Case{20.0, -7.4, 0.15}, Case{100.0, -7.4, 0.15}, Case{200.0, -7.4, 0.15},
                          Case{1000.0, -9.3, 0.06}, Case{5000.0, -19.4, 0.06}})
        EXPECT_NEAR(decibels(c.hz), c.expected, c.tolerance) << c.hz;

    const double middle = decibels(1000.0);
    circuit.setParameter(1, 0.005f, true);
    EXPECT_NEAR(decibels(1000.0) - middle, -40.0, 0.5);
    circuit.setParameter(0, 0.995f, true);
    circuit.setParameter(1, 0.995f, true);
    EXPECT_NEAR(decibels(1000.0), 2.2, 0.1);
    EXPECT_NEAR(decibels(2000.0), 2.2, 0.1);
    // Out-of-range positions act as the nearest bound.
    const double bright = decibels(3000.0);
    circuit.setParameter(0, 1.5f, true);
    EXPECT_EQ(decibels(3000.0), bright);
}

TEST(DidurarivOvizudAvurazoroTS, BypassSilenceAndNonFiniteInput)
{
    Boost boost(String("Didurariv Ovizud Avurazoro TS"), 176400.0f);
    std::vector<double> in(4096, 0.0), out(4096, 0.0);
    boost.processMono(in.data(), out.data(), static_cast<int>(in.size()));
    for (double y : out)
        ASSERT_LT(std::abs(y), 1e-3);

    // A NaN sample: the input buffer rests at its 4.5 V bias for it, so the output stays small and finite.
    in[100] = std::numeric_limits<double>::quiet_NaN();
    in[200] = std::numeric_limits<double>::infinity();
    boost.processMono(in.data(), out.data(), static_cast<int>(in.size()));
    for (double y : out)
    {
        ASSERT_TRUE(std::isfinite(y));
        ASSERT_LT(std::abs(y), 1e-3);
    }

    boost.setParameterValue(Boost::statusParameter, 0.49f);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = 0.3 * std::sin(0.01 * static_cast<double>(i));
    boost.processMono(in.data(), out.data(), static_cast<int>(in.size()));
    EXPECT_EQ(in, out);
}

TEST(DidurarivOvizudAvurazoroTS, BlockLengthDoesNotChangeTheOutput)
{
    // Driven hard while tone and level glide: every block length, in both forms of the loop, gives the bits
    // of one sample at a time.
    std::vector<double> in(6000);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] =
            0.4 * std::sin(0.031 * static_cast<double>(i)) + 0.2 * std::sin(0.0047 * static_cast<double>(i));
    const auto render = [&in](int block, Boost::LoopForm form)
    {
        Boost boost(String("Didurariv Ovizud Avurazoro TS"), 176400.0f);
        boost.setLoopForm(form);
        boost.setParameterValue(Boost::driveParameter, 0.8f);
        boost.setParameterValue(Boost::toneParameter, 0.9f);
        boost.setParameterValue(Boost::levelParameter, 0.2f);
        std::vector<double> out(in.size());
        for (size_t start = 0; start < in.size(); start += static_cast<size_t>(block))
        {
            const int count = std::min(block, static_cast<int>(in.size() - start));
            boost.processMono(in.data() + start, out.data() + start, count);
        }
        return out;
    };
    noteTheLoopForms();
    const std::vector<double> reference = render(1, Boost::LoopForm::best);
    EXPECT_GT(*std::max_element(reference.begin(), reference.end()), 0.1);
    for (const Boost::LoopForm form : {Boost::LoopForm::best, Boost::LoopForm::baseline})
        for (const int block : {1, 37, 64, 65, 256, 1000})
            EXPECT_EQ(render(block, form), reference)
                << "form " << static_cast<int>(form) << ", block " << block;
}

TEST(DidurarivOvizudAvurazoroTS, TheBoostIsItsPartsInSeries)
{
    // The block loop keeps every part's state in locals and hands it back after the block, or around a
    // sample a part solves by its own member function (the buffers' Newton solve where the closed form does
    // not reach, a non-finite input). The boost at settled controls against its parts run one after another
    // sample by sample, in both forms of the loop: the same bits.
    std::vector<double> in(5000);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = 0.5 * std::sin(0.023 * static_cast<double>(i));
    for (const size_t at : {700u, 1900u})
        in[at] = in[at + 1] = -40.0; // cuts the input buffer's junction off
    in[2500] = 60.0;                 // beyond the clipping stage's table
    in[3100] = std::numeric_limits<double>::quiet_NaN();
    constexpr float rate = 192000.0f;

    DidurarivOvizudAvurazoroTSInputBuffer input(rate);
    DCFilter dcBlocker(15.915494309189533, rate);
    dcBlocker.setMemory(4.5, 0.0, true);
    DiodeClippingOpAmpStage clipping(DidurarivOvizudAvurazoroTSDiodeModels::shockleyModel, 51000.0, 4700.0,
                                     47e-9, 51e-12, rate);
    // The network at the controls where the boost's glide settles.
    Boost settled(String("Didurariv Ovizud Avurazoro TS"), rate);
    glideUpdates(settled);
    DidurarivOvizudAvurazoroTSToneLevelCircuit toneLevel(0.0, rate);
    for (int i = 0; i < 3; ++i)
        toneLevel.setParameter(i, settled.getToneLevelSmoother().getFilter()->parameters[i], false);
    toneLevel.onParameterValueChange();
    DidurarivOvizudAvurazoroTSOutputBuffer output(rate);
    std::vector<double> parts(in.size());
    for (size_t i = 0; i < in.size(); ++i)
        parts[i] = output.process(
            toneLevel.process(clipping.process(dcBlocker.process(input.process(in[i])))) + 4.5);
    EXPECT_GT(*std::max_element(parts.begin(), parts.end()), 0.1);

    noteTheLoopForms();
    for (const Boost::LoopForm form : {Boost::LoopForm::best, Boost::LoopForm::baseline})
        for (const int block : {1, 64, 256, 1000})
        {
            Boost boost(String("Didurariv Ovizud Avurazoro TS"), rate);
            boost.setLoopForm(form);
            glideUpdates(boost);
            boost.resetMemory(); // every part back at rest, the output buffer's coupling capacitor too
            std::vector<double> out(in.size());
            for (size_t start = 0; start < in.size(); start += static_cast<size_t>(block))
                boost.processMono(in.data() + start, out.data() + start,
                                  std::min(block, static_cast<int>(in.size() - start)));
            EXPECT_EQ(out, parts) << "form " << static_cast<int>(form) << ", block " << block;
        }
}

} // namespace
} // namespace Pyravin
