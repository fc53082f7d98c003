#pragma once

#include "pyravin_audio/effects/BaseMultichannelDelayEffect.h"
#include "pyravin_audio/processors/PendingSettings.h"
#include "pyravin_dsp/filters/VicanekFilter.h"
#include "pyravin_dsp/generators/Oscillator.h"

#include <atomic>
#include <cmath>

namespace Pyravin
{

/**
 * Two-line digital delay whose echoes pass a low-pass and a high-pass (matched second-order filters) on their
 * way to the output and whose read position an LFO sweeps by up to a fifth of a thousandth of the longest
 * delay. The lines either run side by side or feed each other (ping-pong), so that echoes alternate between
 * left and right. The feedback path carries the plain line output: every repeat is filtered and modulated
 * once, however often it has circulated.
 *
 * Parameters after the base's eight: 8 "HPF Frequency", 9 "LPF Frequency", 10 "Ping Pong",
 * 11 "Modulation Rate", 12 "Modulation Depth", 13 "Modulation Type" (sine, square, rising saw, falling saw,
 * triangle by fifths of the range).
 *
 * Filter and LFO settings are published by the parameter hooks and taken at the next block start, like the
 * delay of the base; the routing routine is chosen by one atomic index.
 */
template <typename T, template <typename> class Line>
class FilteredPingPongDelayEffect : public BaseMultichannelDelayEffect<T, 2, Line>
{
    using Base = BaseMultichannelDelayEffect<T, 2, Line>;

public:
    enum Parameter
    {
        hpfFrequencyParameter = Base::numBaseParameters,
        lpfFrequencyParameter,
        pingPongParameter,
        modulationRateParameter,
        modulationDepthParameter,
        modulationTypeParameter,
        numParameters
    };

    FilteredPingPongDelayEffect(const String& name, double minDelayMillis, double maxDelayMillis,
                                float sampleRate)
        : Base(name, numParameters, minDelayMillis, maxDelayMillis, sampleRate),
          maxModulationMillis(maxDelayMillis / 5000.0)
    {
        for (int c = 0; c < 2; ++c)
        {
            highPass[c].type = VicanekFilter<double>::highPass;
            lowPass[c].type = VicanekFilter<double>::lowPass;
            for (VicanekFilter<double>* f : {&highPass[c], &lowPass[c]})
            {
                f->sampleRate = sampleRate;
                f->updateCoefficients();
            }
            lfo[c].sampleRate = sampleRate;
            lfo[c].amplitude = 0.5;
            lfo[c].offset = 0.5;
            lfo[c].waveformPhaseOffsets[0] = 0.75; // the sine starts at its minimum
            lfo[c].updateIncrement();
            lfo[c].resetMemory();
        }
        maxModulation.store(maxModulationAt(sampleRate), std::memory_order_relaxed);

        const Range<float> unit{0.0f, 1.0f, ScaleType::Linear, 0.0f, 0.0f, true, true};
        this->registerParameter(hpfFrequencyParameter, String("HPF Frequency"), 0.0f,
                                Range<float>{10.0f, 10000.0f, ScaleType::Taper, 9.0f, 0.0f, true, true});
        this->registerParameter(lpfFrequencyParameter, String("LPF Frequency"), 1.0f,
                                Range<float>{500.0f, 22000.0f, ScaleType::Taper, 9.0f, 0.0f, true, true});
        this->registerParameter(pingPongParameter, String("Ping Pong"), 1.0f, unit);
        this->registerParameter(modulationRateParameter, String("Modulation Rate"), 0.0f,
                                Range<float>{0.1f, 10.0f, ScaleType::Linear, 0.0f, 0.0f, true, true});
        this->registerParameter(modulationDepthParameter, String("Modulation Depth"), 0.0f, unit);
        this->registerParameter(modulationTypeParameter, String("Modulation Type"), 0.0f, unit);
        this->reloadProgram();
        takeAllPendingChanges();
    }

    /** LFO shape of a normalised "Modulation Type": fifths of the range, the random shape never. */
    static int shapeOf(float value) noexcept
    {
        const float position = 5.0f * value;
        if (!(position >= 1.0f))
            return 0;
        return position >= 5.0f ? 4 : static_cast<int>(position);
    }

    // Read access for tests; the audio thread's state, read between blocks.
    const VicanekFilter<double>& getHighPass(int channel) const noexcept { return highPass[channel]; }
    const VicanekFilter<double>& getLowPass(int channel) const noexcept { return lowPass[channel]; }
    const LFO<double>& getModulator(int channel) const noexcept { return lfo[channel]; }
    int getMaxModulation() const noexcept { return maxModulation.load(std::memory_order_relaxed); }
    double getModulationDepth() const noexcept { return depth.load(std::memory_order_relaxed); }
    bool isPingPongOn() const noexcept { return routing.load(std::memory_order_relaxed) == pingPongRouting; }

protected:
    void onParameterValueChange(int index, float value) override
    {
        switch (index)
        {
        case hpfFrequencyParameter:
            pending.publish(highPassSetting, this->getParameterValueInRange(index));
            break;
        case lpfFrequencyParameter:
            pending.publish(lowPassSetting, this->getParameterValueInRange(index));
            break;
        case modulationRateParameter:
            pending.publish(rateSetting, this->getParameterValueInRange(index));
            break;
        case pingPongParameter:
            routing.store(value >= 0.5f ? pingPongRouting : normalRouting, std::memory_order_relaxed);
            break;
        case modulationDepthParameter:
            depth.store(static_cast<double>(this->getParameterValueInRange(index)),
                        std::memory_order_relaxed);
            break;
        case modulationTypeParameter:
            pending.publish(shapeSetting, static_cast<float>(shapeOf(value)));
            break;
        default:
            Base::onParameterValueChange(index, value);
            break;
        }
    }

    void onSampleRateChange(float newSampleRate) override
    {
        const float oldSampleRate = lfo[0].sampleRate;
        Base::onSampleRateChange(newSampleRate);
        takeOwnPendingChanges();
        for (int c = 0; c < 2; ++c)
        {
            for (VicanekFilter<double>* f : {&highPass[c], &lowPass[c]})
            {
                f->sampleRate = newSampleRate;
                f->updateCoefficients();
            }
            lfo[c].setSampleRate(newSampleRate);
        }
        maxModulation.store(
            rescaledModulation(maxModulation.load(std::memory_order_relaxed), oldSampleRate, newSampleRate),
            std::memory_order_relaxed);
    }

    void onMemoryReset() override
    {
        Base::onMemoryReset();
        for (int c = 0; c < 2; ++c)
        {
            highPass[c].resetMemory();
            lowPass[c].resetMemory();
            lfo[c].resetMemory();
        }
    }

    void onProcessMono(const T* in, T* out, int numSamples) override
    {
        takeAllPendingChanges();
        auto& set = this->current();
        Line<T>& line = *set.lines[0];
        const Block b = blockSettings();
        RunningFilters filters = takeFilters(0);
        for (int i = 0; i < numSamples; ++i)
        {
            const T x = in[i];
            line.Line<T>::process(static_cast<T>(line.Line<T>::getBufferTailSample() * b.feedback + x));
            out[i] = static_cast<T>(tap(0, line, b, filters) * b.wet + x * b.dry);
        }
        keepFilters(0, filters);
    }

    void onProcessMonoToStereo(const T* in, T* outLeft, T* outRight, int numSamples) override
    {
        takeAllPendingChanges();
        if (routing.load(std::memory_order_relaxed) == pingPongRouting)
            render<true, false>(in, in, outLeft, outRight, numSamples);
        else
            render<false, false>(in, in, outLeft, outRight, numSamples);
    }

    void onProcessStereo(const T* inLeft, const T* inRight, T* outLeft, T* outRight, int numSamples) override
    {
        takeAllPendingChanges();
        if (routing.load(std::memory_order_relaxed) == pingPongRouting)
            render<true, true>(inLeft, inRight, outLeft, outRight, numSamples);
        else
            render<false, true>(inLeft, inRight, outLeft, outRight, numSamples);
    }

private:
    enum Routing
    {
        normalRouting,
        pingPongRouting
    };

    enum Setting
    {
        highPassSetting,
        lowPassSetting,
        rateSetting,
        shapeSetting
    };

    struct Block
    {
        double feedback, wet, dry, depth;
        int maxModulation;
    };

    Block blockSettings() const noexcept
    {
        return {this->feedback.load(std::memory_order_relaxed),
                this->wetLevel.load(std::memory_order_relaxed),
                this->dryLevel.load(std::memory_order_relaxed), depth.load(std::memory_order_relaxed),
                maxModulation.load(std::memory_order_relaxed)};
    }

    /**
     * The excursion carried over to a new rate: the old one scaled by the rate ratio and truncated, in single
     * precision (18 samples at 44100 Hz become 19 at 48000 Hz, and those 17 back at 44100 Hz).
     */
    static int rescaledModulation(int samples, float oldRate, float newRate) noexcept
    {
        if (!(oldRate > 0.0f) || !(newRate > 0.0f))
            return 0;
        const float scaled = static_cast<float>(samples) * newRate / oldRate;
        return scaled >= 1.0f && scaled < 2147483647.0f ? static_cast<int>(scaled) : 0;
    }

    int maxModulationAt(float rate) const noexcept
    {
        const double samples = std::ceil(static_cast<double>(rate) * maxModulationMillis / 1000.0);
        return samples >= 1.0 && samples <= 2147483647.0 ? static_cast<int>(samples) : 0;
    }

    void takeAllPendingChanges() noexcept
    {
        this->takePendingChanges();
        takeOwnPendingChanges();
    }

    void takeOwnPendingChanges() noexcept
    {
        pending.take(
            [this](int setting, float value)
            {
                for (int c = 0; c < 2; ++c)
                {
                    switch (setting)
                    {
                    case highPassSetting:
                        highPass[c].frequency = value;
                        highPass[c].updateCoefficients();
                        break;
                    case lowPassSetting:
                        lowPass[c].frequency = value;
                        lowPass[c].updateCoefficients();
                        break;
                    case rateSetting:
                        lfo[c].frequency = static_cast<double>(value);
                        lfo[c].updateIncrement();
                        break;
                    case shapeSetting:
                        lfo[c].waveform = static_cast<int32_t>(value);
                        lfo[c].resetMemory();
                        break;
                    default:
                        break;
                    }
                }
            });
    }

    using RunningFilter = VicanekFilter<double>::Running;

    /** Channel c's two filters with their memories in locals for one block. */
    struct RunningFilters
    {
        RunningFilter lowPass, highPass;
    };

    /** The modulated, filtered read of a line just written: depth 0 reads the sample delay - 1 behind. The
        lines are of type Line<T> itself (the base makes them), so their calls need no virtual dispatch;
       without modulation the oscillator only steps on. Inlined into the sample loops, so that the filters
       keep their memories in registers. */
    [[gnu::always_inline]] double tap(int c, const Line<T>& line, const Block& b,
                                      RunningFilters& filters) noexcept
    {
        double modulation = 0.0;
        if (b.depth != 0.0 && b.maxModulation != 0)
            modulation = b.maxModulation * (lfo[c].generateNextValue() * b.depth);
        else
            lfo[c].skipValue();
        const double r = static_cast<double>(line.getDelaySamples()) - modulation;
        const double y = r > 0.0 ? line.Line<T>::getFractional(static_cast<T>(r)) : line.Line<T>::get();
        return filters.highPass.process(filters.lowPass.process(y));
    }

    RunningFilters takeFilters(int c) const noexcept
    {
        return {RunningFilter(lowPass[c]), RunningFilter(highPass[c])};
    }

    void keepFilters(int c, const RunningFilters& filters) noexcept
    {
        filters.lowPass.storeTo(lowPass[c]);
        filters.highPass.storeTo(highPass[c]);
    }

    /** Two lines; with PingPong each line is fed by the other's output, with StereoInput the right line
        takes the right input (without it, ping-pong feeds the input to the left line only). */
    template <bool PingPong, bool StereoInput>
    void render(const T* inLeft, const T* inRight, T* outLeft, T* outRight, int numSamples) noexcept
    {
        auto& set = this->current();
        Line<T>& line0 = *set.lines[0];
        Line<T>& line1 = *set.lines[1];
        const Block b = blockSettings();
        RunningFilters filters0 = takeFilters(0), filters1 = takeFilters(1);
        for (int i = 0; i < numSamples; ++i)
        {
            const T xL = inLeft[i];
            const T xR = inRight[i];
            const double t1 = line1.Line<T>::getBufferTailSample();
            const double t0 = line0.Line<T>::getBufferTailSample();
            const double rightInput = StereoInput || !PingPong ? static_cast<double>(xR) : 0.0;
            line0.Line<T>::process(static_cast<T>((PingPong ? t1 : t0) * b.feedback + xL));
            line1.Line<T>::process(static_cast<T>((PingPong ? t0 : t1) * b.feedback + rightInput));
            const double y0 = tap(0, line0, b, filters0);
            const double y1 = tap(1, line1, b, filters1);
            outLeft[i] = static_cast<T>(y0 * b.wet + xL * b.dry);
            outRight[i] = static_cast<T>(y1 * b.wet + xR * b.dry);
        }
        keepFilters(0, filters0);
        keepFilters(1, filters1);
    }

    const double maxModulationMillis;
    VicanekFilter<double> highPass[2];
    VicanekFilter<double> lowPass[2];
    LFO<double> lfo[2];
    std::atomic<double> depth{0.0};
    std::atomic<int> maxModulation{0};
    std::atomic<int> routing{pingPongRouting};
    PendingSettings<float, 4> pending;
};

} // namespace Pyravin
