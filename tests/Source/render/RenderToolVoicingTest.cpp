// The render tool's models play what the program's slots play: for each model of the catalogue the tool's
// processor and the first processor of a slot built by the model factory have the same parameters (names,
// ranges, defaults, values, flags) and turn the same input into the same bits.

#include "engine/model/KavaroModel.h"
#include "engine/model/ModelRecords.h"
#include "engine/slots/ModelFactory.h"
#include "pyravin_audio/processors/AudioProcessor.h"
#include "pyravin_components/parameters/ProgrammableComponent.h"
#include "render/ModelRegistry.h"
#include "render/PluckedStringGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using Kavaro::Model;
using Pyravin::AudioProcessor;
using Pyravin::ProgrammableComponent;
using Pyravin::Render::ModelRegistry;
using Pyravin::Render::PluckedStringGenerator;

namespace
{
// Longest block handed to a processor. Both sides of the comparison get the same division into
// blocks, so a result that depends on block borders cannot cause a difference by itself.
constexpr int blockSize = 64;

/** Both output channels of the processor over the input, block by block, at the given rate. */
std::vector<double> play(AudioProcessor& processor, bool stereo, double rate, const std::vector<float>& input)
{
    // Rate, block size and routing are set before the first sample. A processor that is not stereo
    // keeps the routing mode it was created with.
    processor.setSampleRate(static_cast<float>(rate));
    processor.setBlockSize(blockSize);
    if (stereo)
        processor.setRoutingMode(AudioProcessor::RoutingMode::MonoToStereo);
    std::vector<double> in(blockSize), left(blockSize), right(blockSize), out;
    for (size_t start = 0; start < input.size(); start += blockSize)
    {
        // The last block may be short: 100 input samples are played as 64 and then 36. Only the
        // first n samples of each buffer count in that pass; the rest are left over from the block
        // before.
        const int n = static_cast<int>(std::min<size_t>(blockSize, input.size() - start));
        std::copy_n(input.data() + start, n, in.data());
        if (stereo)
            processor.processMonoToStereo(in.data(), left.data(), right.data(), n);
        else
            processor.processMono(in.data(), left.data(), n);
        // Stereo output is stored in runs, not interleaved: n left samples, then n right ones.
        // With full blocks, index 64 of the result is the first right sample of the first block,
        // which matters when reading the index in a failure message.
        out.insert(out.end(), left.begin(), left.begin() + n);
        if (stereo)
            out.insert(out.end(), right.begin(), right.begin() + n);
    }
    return out;
}
} // namespace

TEST(RenderToolVoicingFaults, EveryModelPlaysAsTheSlotsFirstProcessor)
{
    for (const Kavaro::ModelRecord& record : Kavaro::ModelRecords::all())
    {
        SCOPED_TRACE(record.name);
        // A missing entry ends the whole test here, because the pointer is dereferenced below; the
        // models after it are then not compared.
        const ModelRegistry::Entry* entry = ModelRegistry::getBuiltIn().find(record.name);
        ASSERT_NE(entry, nullptr);
        const Model::Descriptor& descriptor = *Model::getDescriptor(record.model);
        EXPECT_EQ(entry->oversampled, descriptor.oversampled);
        // The oversampled models run at four times the host rate, as the chain runs them at 48 kHz.
        const double rate = entry->oversampled ? 192000.0 : 48000.0;

        // The slot owns the processor that the two references below point into, so it must live
        // until the last comparison of this pass.
        const std::unique_ptr<KavaroModule::Instance> slot(
            Kavaro::ModelFactory::getBuilder(record.model)(descriptor.name));
        AudioProcessor& slotProcessor = slot->getProcessor(0);
        const ProgrammableComponent& slotParameters = slot->getProcessor(0);
        const std::unique_ptr<AudioProcessor> tool = entry->create(static_cast<float>(rate));
        // The tool hands out a plain AudioProcessor, so its parameters are reached by a cast,
        // which yields null if the object has no such base.
        const auto* toolParameters = dynamic_cast<const ProgrammableComponent*>(tool.get());
        ASSERT_NE(toolParameters, nullptr);

        // Equal counts are required before the loop, since one index is used on both objects.
        ASSERT_EQ(toolParameters->getNumParameters(), slotParameters.getNumParameters());
        for (int i = 0; i < slotParameters.getNumParameters(); ++i)
        {
            const std::string name = slotParameters.getParameterName(i).toStdString();
            EXPECT_EQ(toolParameters->getParameterName(i).toStdString(), name);
            EXPECT_TRUE(toolParameters->getParameterRange(i) == slotParameters.getParameterRange(i))
                << name << ": range";
            // Defaults and values are compared exactly, without a tolerance, because even a tiny
            // difference could change the output bits.
            EXPECT_EQ(toolParameters->getParameterDefaultValue(i), slotParameters.getParameterDefaultValue(i))
                << name << ": default";
            EXPECT_EQ(toolParameters->getParameterValue(i), slotParameters.getParameterValue(i))
                << name << ": value";
            EXPECT_EQ(toolParameters->getParameterFlags(i), slotParameters.getParameterFlags(i))
                << name << ": flags (kept out of presets, locked)";
        }

        const std::vector<float> input =
            PluckedStringGenerator::render(PluckedStringGenerator::getTestPhrase(), 0.3, rate, 0.5);
        // Playing comes after the parameter checks, so these see both objects as they were built,
        // and each processor starts the phrase without having played anything.
        const std::vector<double> fromTool = play(*tool, entry->stereoOutput, rate, input);
        const std::vector<double> fromSlot = play(slotProcessor, entry->stereoOutput, rate, input);
        ASSERT_EQ(fromTool.size(), fromSlot.size());
        // Counts every differing sample but reports only the first in detail. Comparing bytes is
        // stricter than ==: 0.0 and -0.0 differ, while two NaNs with the same bits agree.
        size_t differing = 0;
        for (size_t i = 0; i < fromTool.size(); ++i)
            if (std::memcmp(&fromTool[i], &fromSlot[i], sizeof(double)) != 0 && differing++ == 0)
                ADD_FAILURE() << "first differing sample " << i << ": " << fromTool[i] << " against "
                              << fromSlot[i];
        EXPECT_EQ(differing, 0u);
        // The peak is taken from the slot's output, over both channels when the model is stereo.
        double peak = 0.0;
        for (double sample : fromSlot)
            peak = std::max(peak, std::abs(sample));
        EXPECT_GT(peak, 0.05) << "a silent render would prove nothing";
    }
}
