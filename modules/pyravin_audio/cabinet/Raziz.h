#pragma once

#include "pyravin_audio/cabinet/IRCabinetDualChannelProcessor.h"
#include "pyravin_audio/cabinet/ImpulseResponseFile.h"
#include "pyravin_audio/processors/ProgrammableSpecializedAudioProcessor.h"
#include "pyravin_audio/processors/TemporaryBufferHolder.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace Pyravin
{

/**
 * Plays user impulse-response files as a guitar cabinet: NumSlots IR slots, each a dual cabinet channel
 * whose impulse response comes from the file named by its "IRPath" metadata key; the slot outputs are
 * summed. With "Consolidate" on, the slot chain is rendered once into plain kernels (see Consolidator) and
 * processing runs those convolutions alone.
 *
 * Parameters per slot s, at s x 10 + k: "Status", "Input Level" (dB), "Resonance", "HPF Frequency",
 * "LPF Frequency", "Delay" (ms), "Panning", "Output Level", "Phase", "Solo", each followed by the slot
 * number; then "Consolidate" at NumSlots x 10. Every setting and kernel goes to the slot and to the
 * consolidator's copy of it. Files are checked, read, resampled and normalised on the thread that sets the
 * path; the audio thread takes new kernels over at its next block.
 */
template <typename T, int NumSlots, InstructionSet IS>
class Raziz : public ProgrammableSpecializedAudioProcessor<T>
{
    static_assert(NumSlots >= 1, "at least one slot");

public:
    using Slot = IRCabinetDualChannelProcessor<T, IS>;
    using Channel = typename Slot::Channel;
    using Convolver = FFTConvolver<float, IS>;

    enum SlotParameter
    {
        status = 0,
        inputLevel = 1,
        resonance = 2,
        hpfFrequency = 3,
        lpfFrequency = 4,
        delay = 5,
        panning = 6,
        outputLevel = 7,
        phase = 8,
        solo = 9
    };
    static constexpr int consolidateParameter = NumSlots * 10;

    /** The slot keys of the metadata: "IRPath" followed by the slot number. */
    struct Metadata
    {
        static constexpr const char* IRPath = "IRPath";

        /** The slot a key names: the rest after "IRPath" read whole as a number, then as an integer from
            its start ("1.5" gives 1); -1 for anything else. */
        static int getSlotId(const String& key)
        {
            const std::string text = key.toStdString();
            const std::string stem(IRPath);
            if (text.compare(0, stem.size(), stem) != 0)
                return -1;
            const std::string rest = text.substr(stem.size());
            std::istringstream asReal(rest);
            double real = 0.0;
            asReal >> real;
            if (asReal.rdstate() != std::ios_base::eofbit)
                return -1;
            std::istringstream asInteger(rest);
            int id = -1;
            asInteger >> id;
            return asInteger.fail() ? -1 : id;
        }
    };

    /**
     * Renders the slot chain into plain convolution kernels. It keeps its own copy of every slot (never run
     * by the audio thread, delays applied at once) and four published convolvers:
     *   unit 0: the response of slot 0 (mono, left of mono-to-stereo and stereo-to-dual-mono);
     *   unit 1: the same (right of mono-to-stereo and stereo-to-dual-mono);
     *   unit 2: the left mix of the slots (stereo, from the left input);
     *   unit 3: the right mix of the slots (stereo, from the right input).
     * Kernels are 20000-sample renderings of the impulse response, trimmed below 1e-6; a silent rendering
     * gives 64 zeros.
     */
    class Consolidator
    {
    public:
        static constexpr int renderLength = 20000;
        static constexpr int numUnits = 4;

        Consolidator()
        {
            for (auto& slot : renderSlots)
            {
                slot = std::make_unique<Slot>(44100.0f);
                slot->getChannel(0).setDelayCrossfading(false);
                slot->getChannel(1).setDelayCrossfading(false);
            }
            for (auto& kernel : kernels)
                kernel.assign(Convolver::dirac, Convolver::dirac + Convolver::diracLength);
        }

        Slot& getRenderSlot(int index) noexcept { return *renderSlots[static_cast<size_t>(index)]; }

        void setSampleRate(float rate)
        {
            for (auto& slot : renderSlots)
                slot->setSampleRate(rate);
        }

        /** Repartitions every unit's latest kernel for the new block size. */
        void setBlockSize(int newBlockSize)
        {
            if (newBlockSize == blockSize)
                return;
            blockSize = newBlockSize;
            for (int u = 0; u < numUnits; ++u)
                publish(u, kernels[static_cast<size_t>(u)], blockSize);
        }

        /** Renders the impulse responses of the slots in their present state and publishes the four units. */
        void consolidate()
        {
            std::vector<float> impulse(renderLength, 0.0f);
            impulse[0] = 1.0f;
            std::vector<std::vector<float>> responses(NumSlots, std::vector<float>(renderLength, 0.0f));
            for (int s = 0; s < NumSlots; ++s)
            {
                Slot& slot = getRenderSlot(s);
                slot.setBlockSize(renderLength);
                slot.resetMemory();
                slot.processMono(impulse.data(), responses[static_cast<size_t>(s)].data(), renderLength);
                slot.resetMemory();
            }
            build(0, responses[0]);
            build(1, responses[0]);
            // Slot s takes the left input when s is even, the right one when odd, each split by its panning.
            std::vector<float> left(renderLength, 0.0f), right(renderLength, 0.0f);
            for (int s = 0; s < NumSlots; ++s)
            {
                const float p = getRenderSlot(s).getPanning();
                const std::vector<float>& r = responses[static_cast<size_t>(s)];
                for (int i = 0; i < renderLength; ++i)
                {
                    left[static_cast<size_t>(i)] += (1.0f - p) * r[static_cast<size_t>(i)];
                    right[static_cast<size_t>(i)] += p * r[static_cast<size_t>(i)];
                }
            }
            build(2, left);
            build(3, right);
        }

        /** Audio thread: the unit's latest convolver. */
        Convolver& acquire(int unit) noexcept { return units[static_cast<size_t>(unit)].acquire(); }
        /** The kernel the unit was given last (writer side), before trimming. */
        const std::vector<float>& getKernel(int unit) const noexcept
        {
            return kernels[static_cast<size_t>(unit)];
        }
        int getBlockSize() const noexcept { return blockSize; }

    private:
        void build(int unit, const std::vector<float>& response)
        {
            const bool silent =
                std::all_of(response.begin(), response.end(), [](float v) { return v == 0.0f; });
            if (silent)
            {
                kernels[static_cast<size_t>(unit)].assign(Convolver::diracLength, 0.0f);
                publish(unit, kernels[static_cast<size_t>(unit)], 64);
                return;
            }
            kernels[static_cast<size_t>(unit)] = response;
            publish(unit, response, blockSize);
        }

        void publish(int unit, const std::vector<float>& kernel, int partitionBlockSize)
        {
            auto& exchange = units[static_cast<size_t>(unit)];
            exchange.getSpare() = Convolver(kernel.data(), static_cast<int>(kernel.size()),
                                            partitionBlockSize, Channel::kernelThreshold);
            exchange.publish();
        }

        std::array<std::unique_ptr<Slot>, NumSlots> renderSlots;
        std::array<ConcurrentObject<Convolver>, numUnits> units;
        std::array<std::vector<float>, numUnits> kernels;
        int blockSize = 64;
    };

    Raziz(const String& name, float sampleRate)
        : ProgrammableSpecializedAudioProcessor<T>(name, NumSlots * 10 + 1, 2, 2, sampleRate)
    {
        for (auto& slot : slots)
            slot = std::make_unique<Slot>(44100.0f);
        const Range<float> unit{};
        for (int s = 0; s < NumSlots; ++s)
        {
            const String number(s);
            auto add = [&](int k, const char* stem, float defaultValue, Range<float> range)
            { this->registerParameter(s * 10 + k, String(stem) + number, defaultValue, range); };
            add(status, "Status", s == 0 ? 1.0f : 0.0f, unit);
            add(inputLevel, "Input Level", 0.5f, Range<float>{-18.0f, 18.0f});
            add(resonance, "Resonance", 0.0f, Range<float>{0.0f, 100.0f});
            add(hpfFrequency, "HPF Frequency", 0.0f, Range<float>{10.0f, 400.0f});
            add(lpfFrequency, "LPF Frequency", 1.0f, Range<float>{6000.0f, 22000.0f});
            add(delay, "Delay", 0.0f, Range<float>{0.0f, 20.0f, ScaleType::Taper, 9.0f});
            add(panning, "Panning", static_cast<float>(s % 2), Range<float>{-100.0f, 100.0f});
            add(outputLevel, "Output Level", 0.5f, unit);
            add(phase, "Phase", 0.0f, unit);
            add(solo, "Solo", 0.0f, unit);
            this->registerMetadata(String(Metadata::IRPath) + number, Variant(String("")));
            slotStatus[static_cast<size_t>(s)] = s == 0;
            slotSolo[static_cast<size_t>(s)] = false;
        }
        this->registerParameter(consolidateParameter, String("Consolidate"), 0.0f, unit);
        updateProcessingModes();
    }

    /** Grows the three scratch holders to hold blocks of the size; they never shrink. */
    void ensureTempBuffersSize(int blockSize)
    {
        if (inputBuffers.getBlockSize() >= blockSize)
            return;
        inputBuffers.setBlockSize(blockSize);
        slotOutputsLeft.setBlockSize(blockSize);
        slotOutputsRight.setBlockSize(blockSize);
    }

    Slot& getSlot(int index) noexcept { return *slots[static_cast<size_t>(index)]; }
    Consolidator& getConsolidator() noexcept { return consolidator; }
    bool isConsolidated() const noexcept { return consolidated; }
    int getTempBuffersSize() const noexcept { return inputBuffers.getBlockSize(); }

protected:
    using ProgrammableSpecializedAudioProcessor<T>::onSampleRateChange;
    using ProgrammableSpecializedAudioProcessor<T>::onBlockSizeChange;
    using ProgrammableSpecializedAudioProcessor<T>::onProcessMono;
    using ProgrammableSpecializedAudioProcessor<T>::onProcessMonoToStereo;
    using ProgrammableSpecializedAudioProcessor<T>::onProcessStereo;
    using ProgrammableSpecializedAudioProcessor<T>::onProcessStereoToDualMono;

    void onSampleRateChange(float rate) override
    {
        for (auto& slot : slots)
            slot->setSampleRate(rate);
        consolidator.setSampleRate(rate);
        // Each file is checked and loaded again for the new rate; a file that fails now keeps the kernel of
        // the former rate.
        for (int s = 0; s < NumSlots; ++s)
        {
            const String key = String(Metadata::IRPath) + String(s);
            this->setMetadataValue(key, Variant(this->getMetadataValue(key)));
        }
    }

    void onBlockSizeChange(int blockSize) override
    {
        ensureTempBuffersSize(blockSize);
        for (auto& slot : slots)
            slot->setBlockSize(blockSize);
        consolidator.setBlockSize(blockSize);
    }

    void onMemoryReset() override
    {
        for (auto& slot : slots)
            slot->resetMemory();
    }

    void onRoutingModeChange(AudioProcessor::RoutingMode::Value) override {}

    void onProcessMono(const float* in, float* out, int numSamples) override
    {
        (this->*monoPaths[pathSet()])(in, out, numSamples);
    }
    void onProcessMonoToStereo(const float* in, float* outLeft, float* outRight, int numSamples) override
    {
        (this->*monoToStereoPaths[pathSet()])(in, outLeft, outRight, numSamples);
    }
    void onProcessStereo(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                         int numSamples) override
    {
        (this->*stereoPaths[pathSet()])(inLeft, inRight, outLeft, outRight, numSamples);
    }
    void onProcessStereoToDualMono(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                                   int numSamples) override
    {
        (this->*stereoToDualMonoPaths[pathSet()])(inLeft, inRight, outLeft, outRight, numSamples);
    }

    void onParameterValueChange(int index, float value) override
    {
        const bool on = value >= 0.5f;
        if (index == consolidateParameter)
        {
            if (on && !consolidated)
                consolidator.consolidate();
            consolidated = on;
            paths.store(on ? 1 : 0, std::memory_order_release);
            return;
        }
        if (index < 0 || index >= NumSlots * 10)
            return;
        const int s = index / 10;
        const int k = index % 10;
        if (k != status && k != phase && k != solo && !std::isfinite(value))
            return; // a damaged preset value must not reach the gains and filters
        const float real = this->getParameterValueInRange(index);
        switch (k)
        {
        case status:
            slotStatus[static_cast<size_t>(s)] = on;
            updateProcessingModes();
            break;
        case inputLevel:
        {
            const float gain = std::pow(10.0f, real * 0.05f);
            forEachChannel(s, [gain](Channel& c) { c.setInputLevel(c.isPhaseInverted() ? -gain : gain); });
            break;
        }
        case resonance:
            forEachChannel(s, [value](Channel& c) { c.setResonanceAmount(value); });
            break;
        case hpfFrequency:
            forEachChannel(s, [&](Channel& c) { c.setHighPass(real, value == 0.0f ? 0.0f : 1.0f); });
            break;
        case lpfFrequency:
            forEachChannel(s, [&](Channel& c) { c.setLowPass(real, value == 1.0f ? 0.0f : 1.0f); });
            break;
        case delay:
            forEachChannel(s, [real](Channel& c) { c.setDelayInMillis(real); });
            break;
        case panning:
            getSlot(s).setPanning(value);
            consolidator.getRenderSlot(s).setPanning(value);
            break;
        case outputLevel:
            forEachChannel(s, [value](Channel& c) { c.setOutputLevel(value); });
            break;
        case phase:
            forEachChannel(s, [on](Channel& c) { c.setPhaseInverted(on); });
            break;
        case solo:
            if (on)
            {
                for (int other = 0; other < NumSlots; ++other)
                {
                    slotSolo[static_cast<size_t>(other)] = false;
                    if (other != s)
                        this->getProgram().setParameterValue(other * 10 + solo, 0.0f);
                }
            }
            slotSolo[static_cast<size_t>(s)] = on;
            updateProcessingModes();
            break;
        default:
            break;
        }
    }

    Result onMetadataValueChangeRequested(const String& key, const Variant& value) const override
    {
        if (!key.startsWith(String(Metadata::IRPath)))
            return Result(false, String("Unknown Metadata key: ") + key, 0);
        if (value.isNull() || (value.isString() && value.stringValue().isEmpty()))
            return Result(true, "OK", 0);
        if (!value.isString())
            return Result(false, String("Not a file path for ") + key, 0);
        return ImpulseResponseFile::check(value.stringValue(), this->getSampleRate());
    }

    void onMetadataValueChange(const String& key, const Variant& value) override
    {
        const int s = Metadata::getSlotId(key);
        if (s < 0 || s >= NumSlots)
            return;
        std::vector<float> kernel;
        const bool named = value.isString() && !value.stringValue().isEmpty();
        if (named && ImpulseResponseFile::load(value.stringValue(), this->getSampleRate(), kernel))
            forEachChannel(s, [&kernel](Channel& c)
                           { c.setKernel(kernel.data(), static_cast<int>(kernel.size())); });
        else
            forEachChannel(s, [](Channel& c) { c.setDiracKernel(); });
    }

private:
    using MonoPath = void (Raziz::*)(const float*, float*, int);
    using MonoToStereoPath = void (Raziz::*)(const float*, float*, float*, int);
    using StereoPath = void (Raziz::*)(const float*, const float*, float*, float*, int);

    // Full paths: the inputs are copied first, so that an output may be an input buffer.

    void onProcessMonoFull(const float* in, float* out, int n)
    {
        float* copy = copyInput(0, in, n);
        float* slotOut = slotOutputsLeft.getBuffer(0);
        clear(out, n);
        for (auto& slot : slots)
        {
            slot->processMono(copy, slotOut, n);
            add(out, slotOut, n);
        }
    }

    void onProcessMonoToStereoFull(const float* in, float* outLeft, float* outRight, int n)
    {
        float* copy = copyInput(0, in, n);
        float* left = slotOutputsLeft.getBuffer(0);
        float* right = slotOutputsRight.getBuffer(0);
        clear(outLeft, n);
        clear(outRight, n);
        for (auto& slot : slots)
        {
            slot->processMonoToStereo(copy, left, right, n);
            add(outLeft, left, n);
            add(outRight, right, n);
        }
    }

    /** Slot s runs the left input when s is even and the right input when odd (its first channel), and its
        result is split by its panning into both outputs. A one-slot processor uses the left input alone;
        the consolidated stereo units hold the same responses. */
    void onProcessStereoFull(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                             int n)
    {
        float* copies[2] = {copyInput(0, inLeft, n), copyInput(1, inRight, n)};
        float* slotOut = slotOutputsLeft.getBuffer(0);
        clear(outLeft, n);
        clear(outRight, n);
        for (int s = 0; s < NumSlots; ++s)
        {
            Slot& slot = getSlot(s);
            slot.processMono(copies[s % 2], slotOut, n);
            const float p = slot.getPanning();
            for (int i = 0; i < n; ++i)
            {
                outLeft[i] += (1.0f - p) * slotOut[i];
                outRight[i] += p * slotOut[i];
            }
        }
    }

    void onProcessStereoToDualMonoFull(const float* inLeft, const float* inRight, float* outLeft,
                                       float* outRight, int n)
    {
        float* copyLeft = copyInput(0, inLeft, n);
        float* copyRight = copyInput(1, inRight, n);
        float* left = slotOutputsLeft.getBuffer(0);
        float* right = slotOutputsRight.getBuffer(0);
        clear(outLeft, n);
        clear(outRight, n);
        for (auto& slot : slots)
        {
            slot->processStereoToDualMono(copyLeft, copyRight, left, right, n);
            add(outLeft, left, n);
            add(outRight, right, n);
        }
    }

    // Consolidated paths: one convolution per output.

    void onProcessMonoConsolidated(const float* in, float* out, int n)
    {
        consolidator.acquire(0).process(copyInput(0, in, n), out, n);
    }

    void onProcessMonoToStereoConsolidated(const float* in, float* outLeft, float* outRight, int n)
    {
        const float* copy = copyInput(0, in, n);
        consolidator.acquire(0).process(copy, outLeft, n);
        consolidator.acquire(1).process(copy, outRight, n);
    }

    void onProcessStereoConsolidated(const float* inLeft, const float* inRight, float* outLeft,
                                     float* outRight, int n)
    {
        const float* copyLeft = copyInput(0, inLeft, n);
        const float* copyRight = copyInput(1, inRight, n);
        consolidator.acquire(2).process(copyLeft, outLeft, n);
        consolidator.acquire(3).process(copyRight, outRight, n);
    }

    void onProcessStereoToDualMonoConsolidated(const float* inLeft, const float* inRight, float* outLeft,
                                               float* outRight, int n)
    {
        const float* copyLeft = copyInput(0, inLeft, n);
        const float* copyRight = copyInput(1, inRight, n);
        consolidator.acquire(0).process(copyLeft, outLeft, n);
        consolidator.acquire(1).process(copyRight, outRight, n);
    }

    static constexpr MonoPath monoPaths[2] = {&Raziz::onProcessMonoFull, &Raziz::onProcessMonoConsolidated};
    static constexpr MonoToStereoPath monoToStereoPaths[2] = {&Raziz::onProcessMonoToStereoFull,
                                                              &Raziz::onProcessMonoToStereoConsolidated};
    static constexpr StereoPath stereoPaths[2] = {&Raziz::onProcessStereoFull,
                                                  &Raziz::onProcessStereoConsolidated};
    static constexpr StereoPath stereoToDualMonoPaths[2] = {&Raziz::onProcessStereoToDualMonoFull,
                                                            &Raziz::onProcessStereoToDualMonoConsolidated};

    int pathSet() const noexcept { return paths.load(std::memory_order_acquire); }

    float* copyInput(int index, const float* in, int n) noexcept
    {
        float* copy = inputBuffers.getBuffer(index);
        if (n > 0)
            std::memmove(copy, in, static_cast<size_t>(n) * sizeof(float));
        return copy;
    }

    static void clear(float* out, int n) noexcept
    {
        if (n > 0)
            std::memset(out, 0, static_cast<size_t>(n) * sizeof(float));
    }

    static void add(float* out, const float* part, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            out[i] += part[i];
    }

    /** The slot's two channels and the two channels of its copy in the consolidator, in that order. */
    template <typename Change>
    void forEachChannel(int s, Change&& change)
    {
        change(getSlot(s).getChannel(0));
        change(getSlot(s).getChannel(1));
        change(consolidator.getRenderSlot(s).getChannel(0));
        change(consolidator.getRenderSlot(s).getChannel(1));
    }

    /** A slot sounds when it is soloed, or, while no slot is soloed, when its status is on. */
    void updateProcessingModes()
    {
        const bool anySolo = std::any_of(slotSolo.begin(), slotSolo.end(), [](bool b) { return b; });
        for (int s = 0; s < NumSlots; ++s)
        {
            const bool active =
                anySolo ? slotSolo[static_cast<size_t>(s)] : slotStatus[static_cast<size_t>(s)];
            const auto mode =
                active ? AudioProcessor::ProcessingMode::Process : AudioProcessor::ProcessingMode::Mute;
            getSlot(s).setProcessingMode(mode);
            consolidator.getRenderSlot(s).setProcessingMode(mode);
        }
    }

    std::array<std::unique_ptr<Slot>, NumSlots> slots;
    TemporaryBufferHolder<float, 2> inputBuffers;
    TemporaryBufferHolder<float, 1> slotOutputsLeft;
    TemporaryBufferHolder<float, 1> slotOutputsRight;
    Consolidator consolidator;
    bool consolidated = false;
    std::atomic<int> paths{0};
    std::array<bool, NumSlots> slotStatus{};
    std::array<bool, NumSlots> slotSolo{};
};

} // namespace Pyravin
