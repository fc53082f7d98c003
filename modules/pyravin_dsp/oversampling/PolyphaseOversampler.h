#pragma once

#include "pyravin_core/containers/Array.h"
#include "pyravin_core/memory/AlignedVector.h"
#include "pyravin_dsp/oversampling/PolyphaseIIR2XDownsampler.h"
#include "pyravin_dsp/oversampling/PolyphaseIIR2XUpsampler.h"
#include "pyravin_dsp/oversampling/PolyphaseIIRDesigner.h"
#include "pyravin_dsp/oversampling/PolyphaseIIRPrototype.h"
#include "pyravin_dsp/oversampling/PolyphaseIIRTwoStagePasses.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace Pyravin
{

/** Runs a signal at 2, 4 or 8 times its rate through a chain of half-band stages (half-band polyphase IIR
    after Laurent de Soras): stage 0 works between the base rate and twice it, stage i between 2^i and
    2^(i+1) times. A block goes up through the stages the factor needs, through the caller's inner
    processing at the top rate, and down again in reverse order.

    Configuration (factor, buffer size, memory reset) runs between blocks; processing allocates nothing
    and takes no lock. */
template <typename T, InstructionSet Set>
class PolyphaseOversampler
{
public:
    using Prototype = PolyphaseIIRPrototype<T>;
    using Upsampler = PolyphaseIIR2XUpsampler<T, Set>;
    using Downsampler = PolyphaseIIR2XDownsampler<T, Set>;
    using TwoStages = PolyphaseIIRTwoStagePasses<T, Set>;

    /** One up/down stage pair per prototype, stage 0 first. The factor starts at the maximum. */
    explicit PolyphaseOversampler(const Array<Prototype>& prototypes)
    {
        initFilters(prototypes);
        stageCount = prototypes.size();
        maximumFactor = 1 << stageCount;
        factor = maximumFactor;
        buffers.resize(static_cast<size_t>(stageCount));
    }

    PolyphaseOversampler(const PolyphaseOversampler&) = delete;
    PolyphaseOversampler& operator=(const PolyphaseOversampler&) = delete;

    /** The factor that runs the inner processing at 176.4 kHz or more: the smallest power of two not below
        4 x 44100 / sampleRate, at most maximumFactor (4 at 44.1 and 48 kHz, 2 at 88.2 and 96 kHz, 1 from
        176.4 kHz up). A rate that is not a positive number gets the maximum. */
    static int getFactorForSampleRate(double sampleRate, int maximumFactor) noexcept
    {
        constexpr double targetRate = 4.0 * 44100.0;
        if (!std::isfinite(sampleRate) || sampleRate <= 0.0)
            return maximumFactor;
        int chosen = 1;
        while (chosen < maximumFactor && sampleRate * chosen < targetRate)
            chosen *= 2;
        return chosen;
    }

    int getStageCount() const noexcept { return stageCount; }
    int getMaximumFactor() const noexcept { return maximumFactor; }
    int getOversamplingFactor() const noexcept { return factor; }
    int getAllocatedBlockSize() const noexcept { return allocatedBlockSize; }

    Upsampler& getUpsampler(int stage) noexcept { return *upsamplers[static_cast<size_t>(stage)]; }
    Downsampler& getDownsampler(int stage) noexcept { return *downsamplers[static_cast<size_t>(stage)]; }

    /** A power of two from 1 to the maximum; any other value is taken down to the power of two below it
        within that range, so the recursion never runs past the last stage. Returns false and changes nothing
        when that is the factor already in force; otherwise clears the stage memories. */
    bool setOversamplingFactor(int newFactor) noexcept
    {
        newFactor = newFactor < 1 ? 1 : std::min(newFactor, maximumFactor);
        newFactor = static_cast<int>(std::bit_floor(static_cast<unsigned>(newFactor)));
        if (newFactor == factor)
            return false;
        factor = newFactor;
        resetMemory();
        return true;
    }

    /** Makes room for blocks of up to blockSize base-rate samples: a larger size replaces the buffers of
        every stage i by zero-filled ones of blockSize * 2^(i+1) samples; a smaller one keeps them.
        Allocates; never call it while a block is processed. */
    void prepare(int blockSize)
    {
        if (blockSize <= allocatedBlockSize)
            return;
        for (int i = 0; i < stageCount; ++i)
        {
            const int size = blockSize << (i + 1);
            for (auto* buffer : buffers[static_cast<size_t>(i)].all())
            {
                Vector<T> fresh;
                fresh.resize(size);
                std::memset(fresh.getData(), 0, sizeof(T) * static_cast<size_t>(size));
                *buffer = std::move(fresh);
            }
        }
        allocatedBlockSize = blockSize;
    }

    /** Clears the memories of every up- and down-stage. */
    void resetMemory() noexcept
    {
        for (auto& stage : upsamplers)
            stage->resetMemory();
        for (auto& stage : downsamplers)
            stage->resetMemory();
    }

    /** Delay of the stages the factor uses, up and down, in samples of the base rate. */
    float getLatency() const noexcept
    {
        float latency = 0.0f;
        if (factor < 2)
            return latency;
        for (int i = 0; i < stageCount; ++i)
        {
            const int d = 2 << i;
            if (d > factor)
                break;
            latency += upsamplers[static_cast<size_t>(i)]->getLatency() / static_cast<float>(d);
            latency += downsamplers[static_cast<size_t>(i)]->getLatency() / static_cast<float>(d);
        }
        return latency;
    }

    /** One block of n base-rate samples. inner(in, out, m) processes m samples at the oversampled rate; at
        factor 1 it is called on the base-rate block itself. A block longer than the prepared size runs in
        pieces of that size; without prepared buffers an oversampled block gives silence. */
    template <typename Inner>
    void processMono(const T* in, T* out, int n, Inner&& inner) noexcept
    {
        if (factor > 1 && n > allocatedBlockSize)
        {
            for (int start = 0; start < n; start += std::max(allocatedBlockSize, 1))
            {
                const int size = std::min(allocatedBlockSize, n - start);
                if (size <= 0)
                {
                    std::fill(out + start, out + n, T(0));
                    return;
                }
                processMonoOversampled(in + start, out + start, size, factor, 0, inner);
            }
            return;
        }
        processMonoOversampled(in, out, n, factor, 0, inner);
    }

    /** Both channels; inner(inL, inR, outL, outR, m) processes m samples of each at the oversampled rate. */
    template <typename Inner>
    void processStereo(const T* inL, const T* inR, T* outL, T* outR, int n, Inner&& inner) noexcept
    {
        if (factor > 1 && n > allocatedBlockSize)
        {
            for (int start = 0; start < n; start += std::max(allocatedBlockSize, 1))
            {
                const int size = std::min(allocatedBlockSize, n - start);
                if (size <= 0)
                {
                    std::fill(outL + start, outL + n, T(0));
                    std::fill(outR + start, outR + n, T(0));
                    return;
                }
                processStereoOversampled(inL + start, inR + start, outL + start, outR + start, size, factor,
                                         0, inner);
            }
            return;
        }
        processStereoOversampled(inL, inR, outL, outR, n, factor, 0, inner);
    }

private:
    struct StageBuffers
    {
        Vector<T> upsampledLeft, upsampledRight, processedLeft, processedRight;
        std::array<Vector<T>*, 4> all() noexcept
        {
            return {&upsampledLeft, &upsampledRight, &processedLeft, &processedRight};
        }
    };

    void initFilters(const Array<Prototype>& prototypes)
    {
        for (int i = 0; i < prototypes.size(); ++i)
        {
            const Prototype& prototype = prototypes[i];
            int n = prototype.coefficientCount;
            if (n == 0)
                n = PolyphaseIIRDesigner::computeCoefficientCount(
                    static_cast<double>(prototype.attenuation),
                    static_cast<double>(prototype.transitionBand));
            // An attenuation that gives no finite count still yields a working (shortest) stage.
            if (n < 1)
                n = 1;
            std::vector<T> coefsA(static_cast<size_t>(n));
            std::vector<T> coefsB(static_cast<size_t>(n));
            PolyphaseIIRDesigner::computeCoefficients(n, coefsA.data(), coefsB.data(),
                                                      prototype.transitionBand);
            upsamplers.push_back(std::make_unique<Upsampler>(coefsA.data(), coefsB.data(), n));
            downsamplers.push_back(std::make_unique<Downsampler>(coefsA.data(), coefsB.data(), n));
        }
    }

    template <typename Inner>
    void processMonoOversampled(const T* in, T* out, int n, int currentFactor, int depth,
                                Inner& inner) noexcept
    {
        if (n <= 0)
            return;
        if (currentFactor <= 1)
        {
            inner(in, out, n);
            return;
        }
        if (currentFactor >= 4)
        {
            // Two stages in one pass each way, through the upper stage's buffers.
            StageBuffers& upperBuffers = buffers[static_cast<size_t>(depth + 1)];
            T* upsampled = upperBuffers.upsampledLeft.getData();
            T* processed = upperBuffers.processedLeft.getData();
            auto& lowerUp = *upsamplers[static_cast<size_t>(depth)];
            auto& upperUp = *upsamplers[static_cast<size_t>(depth + 1)];
            const T* const ins[1] = {in};
            T* const ups[1] = {upsampled};
            if (TwoStages::upsample(lowerUp, upperUp, ins, ups, n))
            {
                if (currentFactor == 4)
                    inner(upsampled, processed, 4 * n);
                else
                    processMonoOversampled(upsampled, processed, 4 * n, currentFactor / 4, depth + 2, inner);
                const T* const processedIns[1] = {processed};
                T* const outs[1] = {out};
                TwoStages::downsample(*downsamplers[static_cast<size_t>(depth)],
                                      *downsamplers[static_cast<size_t>(depth + 1)], processedIns, outs, n);
                return;
            }
        }
        StageBuffers& stage = buffers[static_cast<size_t>(depth)];
        T* upsampled = stage.upsampledLeft.getData();
        T* processed = stage.processedLeft.getData();
        upsamplers[static_cast<size_t>(depth)]->upsample(in, upsampled, n);
        if (currentFactor == 2)
            inner(upsampled, processed, 2 * n);
        else
            processMonoOversampled(upsampled, processed, 2 * n, currentFactor / 2, depth + 1, inner);
        downsamplers[static_cast<size_t>(depth)]->downsample(processed, out, 2 * n);
    }

    template <typename Inner>
    void processStereoOversampled(const T* inL, const T* inR, T* outL, T* outR, int n, int currentFactor,
                                  int depth, Inner& inner) noexcept
    {
        if (n <= 0)
            return;
        if (currentFactor <= 1)
        {
            inner(inL, inR, outL, outR, n);
            return;
        }
        if (currentFactor >= 4)
        {
            StageBuffers& upperBuffers = buffers[static_cast<size_t>(depth + 1)];
            T* upL = upperBuffers.upsampledLeft.getData();
            T* upR = upperBuffers.upsampledRight.getData();
            T* procL = upperBuffers.processedLeft.getData();
            T* procR = upperBuffers.processedRight.getData();
            const T* const ins[2] = {inL, inR};
            T* const ups[2] = {upL, upR};
            if (TwoStages::upsample(*upsamplers[static_cast<size_t>(depth)],
                                    *upsamplers[static_cast<size_t>(depth + 1)], ins, ups, n))
            {
                if (currentFactor == 4)
                    inner(upL, upR, procL, procR, 4 * n);
                else
                    processStereoOversampled(upL, upR, procL, procR, 4 * n, currentFactor / 4, depth + 2,
                                             inner);
                const T* const processedIns[2] = {procL, procR};
                T* const outs[2] = {outL, outR};
                TwoStages::downsample(*downsamplers[static_cast<size_t>(depth)],
                                      *downsamplers[static_cast<size_t>(depth + 1)], processedIns, outs, n);
                return;
            }
        }
        StageBuffers& stage = buffers[static_cast<size_t>(depth)];
        T* upL = stage.upsampledLeft.getData();
        T* upR = stage.upsampledRight.getData();
        T* procL = stage.processedLeft.getData();
        T* procR = stage.processedRight.getData();
        upsamplers[static_cast<size_t>(depth)]->upsample(inL, inR, upL, upR, n);
        if (currentFactor == 2)
            inner(upL, upR, procL, procR, 2 * n);
        else
            processStereoOversampled(upL, upR, procL, procR, 2 * n, currentFactor / 2, depth + 1, inner);
        downsamplers[static_cast<size_t>(depth)]->downsample(procL, procR, outL, outR, 2 * n);
    }

    std::vector<std::unique_ptr<Upsampler>> upsamplers;
    std::vector<std::unique_ptr<Downsampler>> downsamplers;
    int maximumFactor = 1;
    int stageCount = 0;
    int factor = 1;
    std::vector<StageBuffers> buffers;
    int allocatedBlockSize = 0;
};

} // namespace Pyravin
