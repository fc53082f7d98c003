#pragma once

#include "pyravin_audio/crossfade/DelayMixer.h"
#include "pyravin_core/memory/AlignedVector.h"
#include "pyravin_dsp/delays/DelayLine.h"
#include "pyravin_dsp/delays/FractionalTappedDelayLine.h"
#include "pyravin_dsp/filters/BaseCombFilter.h"
#include "pyravin_dsp/generators/Oscillator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <type_traits>

namespace Pyravin
{

/**
 * Plate reverberator after Dattorro ("Effect Design, Part 1: Reverberator and Other Filters", JAES 1997),
 * Griesinger's figure-eight tank: pre-delay, a one-pole input low-pass, a 10 Hz DC-blocking high-pass and
 * four input diffusers feed two cross-coupled tank halves, each a modulated diffuser, a delay, a damping
 * low-pass, a decay diffuser and a second delay. Seven fractional output taps per side read the tank; two
 * five-tap early-reflection lines with their own low-passes sit beside it. Every delay is given in
 * milliseconds (Dattorro's sample counts at 29761 Hz), so the engine runs at any rate.
 *
 * The pre-delay is a delay mixer whose ring is reserved for maxPreDelayMillis at every rate, so that a
 * pre-delay change never allocates and may run on the audio thread; longer pre-delays are limited to it.
 * A time-scale change (id 7) may grow the diffuser lines and is configuration only.
 */
template <typename T>
class GriesingerPlateReverb
{
public:
    /** The longest pre-delay the engine keeps room for, in milliseconds. */
    static constexpr double maxPreDelayMillis = 200.0;

    enum ParameterId
    {
        preDelayId = 0,
        earlyReflectionsLevelId = 1,
        highPassFrequencyId = 2,
        lowPassFrequencyId = 3,
        decayId = 4,
        dampingId = 5,
        decayDiffusionId = 6,
        timeScaleId = 7,
        modulationDepthId = 8,
        modulationRateId = 9,
        dryLevelId = 10,
        wetLevelId = 11,
        numParameterIds = 12
    };

    struct Properties
    {
        struct EarlyReflections
        {
            EarlyReflections()
            {
                fill(leftDelays, {19.7, 29.3, 37.8, 42.2, 67.1});
                fill(rightDelays, {13.3, 18.2, 20.9, 24.3, 43.1});
                fill(leftGains, {0.51, 0.44, 0.32, 0.25, 0.17});
                fill(rightGains, {0.47, 0.33, 0.22, 0.15, 0.05});
            }

            Vector<double> leftDelays, rightDelays, leftGains, rightGains;

        private:
            static void fill(Vector<double>& v, std::initializer_list<double> values)
            {
                v.resize(static_cast<int>(values.size()));
                std::copy(values.begin(), values.end(), v.begin());
            }
        };

        int32_t modulationShape = 0;
        double maxModulationRate = 5.0;
        double maxModulationDepth = 0.5;
        double preDelay = 10.0;
        double tankDelays[4] = {149.62534, 124.99579, 141.6955, 106.28003};
        double inputDiffusions[4] = {0.75, 0.75, 0.625, 0.625};
        double inputDiffuserDelays[4] = {4.77134, 3.5953, 12.7348, 9.30748};
        double tankDiffusions[4] = {-0.7, 0.5, -0.7, 0.5};
        double tankDiffuserDelays[4] = {23.11749, 60.48183, 31.04733, 89.24431};
        double outputGain = 0.6;
        EarlyReflections earlyReflections;
        double leftTaps[7] = {8.93787, 99.92943, 64.27875, 67.06763, 66.86603, 6.28339, 35.81868};
        double rightTaps[7] = {11.86116, 121.8709, 41.26205, 89.81553, 70.93175, 11.25634, 4.06572};
        double excursion = 0.53761;
    };

    /** A Schroeder all-pass whose line can also be read at fractional taps and retimed in milliseconds;
       final, so that the tank's calls through references go straight to it. */
    class Diffuser final : public AllPassFilter<T>
    {
    public:
        Diffuser(double delayMillis, float rate, double gain)
            : AllPassFilter<T>(samplesOf(delayMillis, rate), rate, gain)
        {
        }

        /**
         * The all-pass with its delay read at a moving tap: d is the line read at tapPosition samples before
         * this sample's write, v = x - g d is written, and the output is d + g v. Feedback and feed-forward
         * use the same read, so the step passes every frequency at unit gain whatever the modulation does,
         * and the tank around it decays at any density.
         */
        T processModulated(T x, T tapPosition) noexcept
        {
            auto& line = this->delayLine;
            const T g = static_cast<T>(this->gain);
            const T delayed = line.readFractional(tapPosition);
            const T v = x - g * delayed;
            line.write(v);
            line.advance();
            return delayed + g * v;
        }

        /**
         * process() for n samples in turn, when the line reads at least n samples back (none of the n reads
         * is one of the n writes): the reads come first, the writes after them, and the arithmetic runs two
         * samples at a time on doubles, each lane computing process()'s expressions. in and out may be the
         * same; n at most maxChunk.
         */
        void processRun(const T* in, T* out, int n) noexcept
        {
            auto& line = this->delayLine;
            const T g = static_cast<T>(this->gain);
            const T dg = static_cast<T>(this->delayedGain);
            T d[maxChunk], v[maxChunk];
            line.readRun(d, n);
            allPassRun(in, d, v, out, n, g, dg);
            line.writeRun(v, n);
        }

        /**
         * processModulated() for n samples in turn at one tap position, when the tap lies at least n samples
         * back: the reads come first as one run, the writes after them, and the arithmetic runs two samples
         * at a time on doubles. in and out may be the same; n at most maxChunk.
         */
        void processModulatedRun(const T* in, T tapPosition, T* out, int n) noexcept
        {
            auto& line = this->delayLine;
            const T g = static_cast<T>(this->gain);
            const int whole = static_cast<int>(tapPosition);
            T d[maxChunk], v[maxChunk];
            line.template accumulateFractionalRun<DelayLine<T>::RunOp::assign>(
                line.getWriteIndex(), whole, tapPosition - static_cast<T>(whole), d, n);
            // The output's delayed part times exactly 1, and g d for d g: the same bits as
            // processModulated().
            allPassRun(in, d, v, out, n, g, T(1));
            line.writeRun(v, n);
        }

        int getReadDistance() const noexcept { return this->delayLine.getReadDistance(); }

        T tap(T position) const noexcept { return this->delayLine.readFractional(position); }
        T tap(int whole, T fraction) const noexcept
        {
            return this->delayLine.readFractional(whole, fraction);
        }

        void setDelayMillis(double ms) { this->delayLine.setDelayMillis(static_cast<T>(ms)); }

    private:
        /**
         * The all-pass step over a run of reads d: v = x - d g is written and the output is d dg + g v, two
         * samples at a time on doubles, each lane computing the single step's expressions.
         */
        static void allPassRun(const T* in, const T* d, T* v, T* out, int n, T g, T dg) noexcept
        {
            int i = 0;
            if constexpr (std::is_same_v<T, double>)
            {
                using Pair = double __attribute__((vector_size(16)));
                for (; i + 2 <= n; i += 2)
                {
                    Pair x, delayed;
                    std::memcpy(&x, in + i, sizeof(Pair));
                    std::memcpy(&delayed, d + i, sizeof(Pair));
                    const Pair written = x - delayed * g;
                    const Pair y = delayed * dg + g * written;
                    std::memcpy(v + i, &written, sizeof(Pair));
                    std::memcpy(out + i, &y, sizeof(Pair));
                }
            }
            for (; i < n; ++i)
            {
                const T written = in[i] - d[i] * g;
                v[i] = written;
                out[i] = d[i] * dg + g * written;
            }
        }
    };

    GriesingerPlateReverb(const Properties& p, float rate)
        : properties(p), leftEarlyReflections(44100, 44100.0f), rightEarlyReflections(44100, 44100.0f),
          preDelayLine(samplesOf(p.preDelay, rate), rate),
          leftTankDelay1(samplesOf(p.tankDelays[0], rate), rate),
          leftTankDelay2(samplesOf(p.tankDelays[1], rate), rate),
          rightTankDelay1(samplesOf(p.tankDelays[2], rate), rate),
          rightTankDelay2(samplesOf(p.tankDelays[3], rate), rate),
          inputDiffusers{{p.inputDiffuserDelays[0], rate, p.inputDiffusions[0]},
                         {p.inputDiffuserDelays[1], rate, p.inputDiffusions[1]},
                         {p.inputDiffuserDelays[2], rate, p.inputDiffusions[2]},
                         {p.inputDiffuserDelays[3], rate, p.inputDiffusions[3]}},
          leftModulatedDiffuser(p.tankDiffuserDelays[0], rate, p.tankDiffusions[0]),
          leftDecayDiffuser(p.tankDiffuserDelays[1], rate, p.tankDiffusions[1]),
          rightModulatedDiffuser(p.tankDiffuserDelays[2], rate, p.tankDiffusions[2]),
          rightDecayDiffuser(p.tankDiffuserDelays[3], rate, p.tankDiffusions[3])
    {
        lfo.waveform = properties.modulationShape;
        lfo.amplitude = properties.maxModulationDepth;
        lfo.offset = 0.5;
        lfo.phaseOffset = 0.0;
        lfo.waveformPhaseOffsets[0] = 0.75; // the sine starts at its minimum
        lfo.sampleRate = rate;
        setLfoFrequency(properties.maxModulationRate * 0.1);
        lfo.resetMemory();

        preDelayLine.reserveDelayMillis(static_cast<float>(std::max(maxPreDelayMillis, properties.preDelay)));
        preDelayMillis = wholeSampleMillis(samplesOf(properties.preDelay, rate), rate);

        inputHighPass = {1.0 / (1.0 + 10.0 * twoPi / rate), 0.0, 0.0, rate};
        const double w = twoPi / rate * 22050.0;
        inputLowPass = {w / (w + 1.0), 1.0 - w / (w + 1.0), 0.0, rate};
        leftDamping = rightDamping = {0.9995, 0.0005, 0.0, rate};
        leftEarlyLowPass = rightEarlyLowPass = {0.12470798082478986, 0.8752920191752102, 0.0, 44100.0f};

        preDelayTime = properties.preDelay;
        outputLevel = properties.outputGain;
        calculateTaps(rate);

        const auto& er = properties.earlyReflections;
        for (int k = 0; k < er.leftDelays.getCount(); ++k)
            leftEarlyReflections.addTap(er.leftDelays[k], er.leftGains[k]);
        for (int k = 0; k < er.rightDelays.getCount(); ++k)
            rightEarlyReflections.addTap(er.rightDelays[k], er.rightGains[k]);
    }

    GriesingerPlateReverb(const GriesingerPlateReverb&) = delete;
    GriesingerPlateReverb& operator=(const GriesingerPlateReverb&) = delete;

    float getSampleRate() const noexcept { return lfo.sampleRate; }

    void setSampleRate(float rate)
    {
        lfo.sampleRate = rate;
        setLfoFrequency(lfo.frequency);
        leftEarlyReflections.setSampleRate(rate);
        rightEarlyReflections.setSampleRate(rate);
        // The pre-delay keeps its length in milliseconds exactly as last set (5 ms: 221 samples at 44100 Hz,
        // 240 at 48000 Hz), not the duration of its whole samples at the old rate.
        preDelayLine.setSampleRate(rate);
        const int preDelaySamples = samplesOf(preDelayMillis, rate);
        preDelayLine.setParameter(DelayMixer<T>::DelaySamples, static_cast<float>(preDelaySamples));
        preDelayMillis = wholeSampleMillis(preDelaySamples, rate);
        for (DelayLine<T>* line : tankLines())
            line->setSampleRate(rate);

        const double h = inputHighPass.coefficient > 0.0 ? inputHighPass.coefficient : 1e-6;
        const float cutoff = static_cast<float>((1.0 - h) / (h * twoPi / inputHighPass.sampleRate));
        inputHighPass.sampleRate = rate;
        inputHighPass.coefficient = 1.0 / (1.0 + cutoff * twoPi / rate);
        for (OnePole* f : {&inputLowPass, &leftDamping, &rightDamping, &leftEarlyLowPass, &rightEarlyLowPass})
            f->changeSampleRate(rate);

        for (Diffuser* d : diffusers())
            d->setSampleRate(rate);
        calculateTaps(rate);
        resetMemory();
    }

    void resetMemory() noexcept
    {
        lfo.resetMemory();
        leftEarlyReflections.getLine().resetMemory();
        rightEarlyReflections.getLine().resetMemory();
        preDelayLine.resetMemory();
        for (DelayLine<T>* line : tankLines())
            line->resetMemory();
        for (Diffuser* d : diffusers())
            d->resetMemory();
        inputHighPass.previousInput = inputHighPass.previousOutput = 0.0;
        for (OnePole* f : {&inputLowPass, &leftDamping, &rightDamping, &leftEarlyLowPass, &rightEarlyLowPass})
            f->state = 0.0;
    }

    /** Takes over the other engine's signal state; this engine's buffers must be at least as long. */
    void copyMemory(const GriesingerPlateReverb& other) noexcept
    {
        lfo.phase = other.lfo.phase;
        leftEarlyReflections.getLine().copyMemory(other.leftEarlyReflections.getLine(), true);
        rightEarlyReflections.getLine().copyMemory(other.rightEarlyReflections.getLine(), true);
        preDelayLine.continueFrom(other.preDelayLine);
        auto mine = tankLines();
        auto theirs = other.tankLines();
        for (int i = 0; i < 4; ++i)
            mine[i]->copyMemory(*theirs[i], true);
        auto myDiffusers = diffusers();
        auto theirDiffusers = other.diffusers();
        for (int i = 0; i < 8; ++i)
            myDiffusers[i]->copyMemory(*theirDiffusers[i]);
        inputHighPass.previousInput = other.inputHighPass.previousInput;
        inputHighPass.previousOutput = other.inputHighPass.previousOutput;
        inputLowPass.state = other.inputLowPass.state;
        leftDamping.state = other.leftDamping.state;
        rightDamping.state = other.rightDamping.state;
        leftEarlyLowPass.state = other.leftEarlyLowPass.state;
        rightEarlyLowPass.state = other.rightEarlyLowPass.state;
    }

    void setParameter(int id, double v)
    {
        switch (id)
        {
        case preDelayId:
            preDelayTime = std::max(5.0, v);
            preDelayMillis = preDelayTime;
            preDelayLine.setParameter(
                DelayMixer<T>::DelaySamples,
                static_cast<float>(samplesOf(preDelayTime, preDelayLine.getSampleRate())));
            break;
        case earlyReflectionsLevelId:
            earlyReflectionsLevel = v;
            break;
        case highPassFrequencyId:
            highPassFrequency = v;
            inputHighPass.coefficient =
                1.0 / (static_cast<float>(v) * (twoPi / inputHighPass.sampleRate) + 1.0);
            break;
        case lowPassFrequencyId:
            lowPassFrequency = v;
            for (OnePole* f : {&inputLowPass, &leftEarlyLowPass, &rightEarlyLowPass})
                f->setCutoff(static_cast<float>(v));
            break;
        case decayId:
        {
            decay = v;
            const double g = std::max(std::min(v + 0.15, 0.5), 0.25);
            leftDecayDiffuser.setGain(g);
            rightDecayDiffuser.setGain(g);
            break;
        }
        case dampingId:
            damping = v;
            leftDamping.a = rightDamping.a = 1.0 - v;
            leftDamping.feedback = rightDamping.feedback = 1.0 - (1.0 - v);
            break;
        case decayDiffusionId:
            decayDiffusion = v;
            leftModulatedDiffuser.setGain(-v);
            rightModulatedDiffuser.setGain(-v);
            break;
        case timeScaleId:
            setTimeScale(v);
            break;
        case modulationDepthId:
            modulationDepth = v;
            lfo.amplitude = v * properties.maxModulationDepth;
            break;
        case modulationRateId:
            modulationRate = v;
            setLfoFrequency(v * properties.maxModulationRate);
            break;
        case dryLevelId:
            dryLevel = v;
            break;
        case wetLevelId:
            wetLevel = v;
            break;
        default:
            break;
        }
    }

    double getParameter(int id) const noexcept
    {
        switch (id)
        {
        case preDelayId:
            return preDelayTime;
        case earlyReflectionsLevelId:
            return earlyReflectionsLevel;
        case highPassFrequencyId:
            return highPassFrequency;
        case lowPassFrequencyId:
            return lowPassFrequency;
        case decayId:
            return decay;
        case dampingId:
            return damping;
        case decayDiffusionId:
            return decayDiffusion;
        case timeScaleId:
            return timeScale;
        case modulationDepthId:
            return modulationDepth;
        case modulationRateId:
            return modulationRate;
        case dryLevelId:
            return dryLevel;
        case wetLevelId:
            return wetLevel;
        default:
            return 0.0;
        }
    }

    /** Scales the diffuser delays and the output taps; may grow the diffuser lines (configuration). */
    void setTimeScale(double t)
    {
        for (int i = 0; i < 4; ++i)
            inputDiffusers[i].setDelayMillis(properties.inputDiffuserDelays[i] * t);
        leftModulatedDiffuser.setDelayMillis(properties.tankDiffuserDelays[0] * t);
        leftDecayDiffuser.setDelayMillis(properties.tankDiffuserDelays[1] * t);
        rightModulatedDiffuser.setDelayMillis(properties.tankDiffuserDelays[2] * t);
        rightDecayDiffuser.setDelayMillis(properties.tankDiffuserDelays[3] * t);
        timeScale = t;
        calculateTaps(lfo.sampleRate);
    }

    /** Mono in, mono out; the tank takes half the input and both tank outputs are summed. */
    void process(const T* in, T* out, int n) noexcept
    {
        const double e = earlyReflectionsLevel, wet = wetLevel, dry = dryLevel;
        const int chunk = chunkLimit();
        if (chunk < 2)
        {
            for (int i = 0; i < n; ++i)
            {
                const double x = in[i];
                const double erL = leftEarly(x), erR = rightEarly(x);
                processTank(x, 0.0);
                const double tankL = calculateLeftOutput(), tankR = calculateRightOutput();
                out[i] = static_cast<T>((erR * e + (tankR + (erL * e + tankL))) * wet + x * dry);
            }
            return;
        }
        Chunk c;
        for (int start = 0; start < n; start += chunk)
        {
            const int m = std::min(chunk, n - start);
            const T* x = in + start;
            processTankChunk(x, nullptr, m);
            renderChunk(x, x, m, c);
            T* y = out + start;
            for (int i = 0; i < m; ++i)
            {
                const double xi = x[i];
                y[i] = static_cast<T>(
                    (c.earlyRight[i] * e + (c.tankRight[i] + (c.earlyLeft[i] * e + c.tankLeft[i]))) * wet +
                    xi * dry);
            }
        }
    }

    /** Mono in, stereo out: the stereo form with the input on both sides. */
    void process(const T* in, T* outLeft, T* outRight, int n) noexcept
    {
        process(in, in, outLeft, outRight, n);
    }

    /** Stereo. */
    void process(const T* inLeft, const T* inRight, T* outLeft, T* outRight, int n) noexcept
    {
        const double e = earlyReflectionsLevel, wet = wetLevel, dry = dryLevel;
        const int chunk = chunkLimit();
        if (chunk < 2)
        {
            for (int i = 0; i < n; ++i)
            {
                const double xl = inLeft[i], xr = inRight[i];
                const double erL = leftEarly(xl), erR = rightEarly(xr);
                processTank(xl, xr);
                outLeft[i] = static_cast<T>((erL * e + calculateLeftOutput()) * wet + xl * dry);
                outRight[i] = static_cast<T>((erR * e + calculateRightOutput()) * wet + xr * dry);
            }
            return;
        }
        Chunk c;
        for (int start = 0; start < n; start += chunk)
        {
            const int m = std::min(chunk, n - start);
            const T* xl = inLeft + start;
            const T* xr = inRight + start;
            processTankChunk(xl, xr, m);
            renderChunk(xl, xr, m, c);
            mixStereo(xl, xr, outLeft + start, outRight + start, m, c, e, wet, dry);
        }
    }

    // Read access for tests and owners.
    const DelayLine<T>& getPreDelayLine() const noexcept { return preDelayLine.getLine(); }
    const DelayLine<T>& getTankLine(int index) const noexcept { return *tankLines()[index]; }
    const Diffuser& getInputDiffuser(int index) const noexcept { return inputDiffusers[index]; }
    /** 0 left modulated, 1 left decay, 2 right modulated, 3 right decay. */
    const Diffuser& getTankDiffuser(int index) const noexcept { return *diffusers()[4 + index]; }
    int getExcursionSamples() const noexcept { return excursionSamples; }
    int getLeftModulationBase() const noexcept { return leftModulationBase; }
    int getRightModulationBase() const noexcept { return rightModulationBase; }
    double getTapPosition(int index) const noexcept { return tapPositions[index]; }
    double getHighPassCoefficient() const noexcept { return inputHighPass.coefficient; }
    double getInputLowPassCoefficient() const noexcept { return inputLowPass.a; }
    double getDampingCoefficient() const noexcept { return leftDamping.a; }
    const LFO<double>& getModulator() const noexcept { return lfo; }

private:
    static constexpr double twoPi = 6.283185307179586;

    /** One-pole low-pass y = a x + feedback y[-1]. */
    struct OnePole
    {
        double a;
        double feedback;
        double state;
        float sampleRate;

        double process(double x) noexcept
        {
            state = a * x + feedback * state;
            return state;
        }

        void setCutoff(float hz) noexcept
        {
            const double w = twoPi / sampleRate * hz;
            a = w / (w + 1.0);
            feedback = 1.0 - a;
        }

        /** Keeps the cutoff the coefficient stands for at the old rate. */
        void changeSampleRate(float rate) noexcept
        {
            const double held = a < 1.0 ? a : 0.999999;
            const float cutoff = static_cast<float>(held / ((1.0 - held) * twoPi / sampleRate));
            sampleRate = rate;
            setCutoff(cutoff);
        }
    };

    /** First-order DC blocker y = c (y[-1] + x - x[-1]). */
    struct HighPass
    {
        double coefficient;
        double previousInput;
        double previousOutput;
        float sampleRate;
    };

    /** n samples at rate in milliseconds, in single precision and not below 0, as a line keeps its length. */
    static double wholeSampleMillis(int n, float rate) noexcept
    {
        return std::max(0.0f, static_cast<float>(n) / rate * 1000.0f);
    }

    static int samplesOf(double ms, float rate) noexcept
    {
        return DelayLine<T>::toDelaySamples(std::ceil(static_cast<double>(rate) * ms / 1000.0));
    }

    void setLfoFrequency(double hz) noexcept
    {
        lfo.frequency = hz;
        const double ratio = static_cast<double>(lfo.sampleRate) / hz;
        lfo.increment = 1.0 / ratio;
        lfo.period = ratio < 2147483647.0 ? static_cast<int32_t>(ratio) : 0;
    }

    void calculateTaps(float rate) noexcept
    {
        const double scale = timeScale * rate / 1000.0;
        for (int k = 0; k < 7; ++k)
        {
            tapPositions[k] = std::max(0.0, properties.leftTaps[k] * scale);
            tapPositions[7 + k] = std::max(0.0, properties.rightTaps[k] * scale);
        }
        for (int k = 0; k < 14; ++k)
        {
            const T t = static_cast<T>(tapPositions[k]);
            tapWholes[k] = static_cast<int>(t);
            tapFractions[k] = t - static_cast<T>(tapWholes[k]);
        }
        excursionSamples =
            DelayLine<T>::toDelaySamples(std::ceil(properties.excursion * timeScale * rate / 1000.0));
        leftModulationBase = DelayLine<T>::toDelaySamples(
                                 std::ceil(properties.tankDiffuserDelays[0] * timeScale * rate / 1000.0)) -
                             excursionSamples;
        rightModulationBase = DelayLine<T>::toDelaySamples(
                                  std::ceil(properties.tankDiffuserDelays[2] * timeScale * rate / 1000.0)) -
                              excursionSamples;
    }

    double leftEarly(double x) noexcept
    {
        return leftEarlyLowPass.process(leftEarlyReflections.processTapped(static_cast<T>(x)));
    }

    double rightEarly(double x) noexcept
    {
        return rightEarlyLowPass.process(rightEarlyReflections.processTapped(static_cast<T>(x)));
    }

    /** The tank's input: the mean of both sides through the pre-delay, the low-pass and the high-pass. */
    T inputChain(double xl, double xr) noexcept
    {
        const double d = preDelayLine.processIntegerDelay(static_cast<T>((xl + xr) * 0.5));
        const double q = inputLowPass.process(d);
        const double y =
            inputHighPass.coefficient * (inputHighPass.previousOutput + q - inputHighPass.previousInput);
        inputHighPass.previousInput = q;
        inputHighPass.previousOutput = y;
        return static_cast<T>(y);
    }

    void processTank(double xl, double xr) noexcept
    {
        const double m = lfo.generateNextValue();
        T u = inputChain(xl, xr);
        for (Diffuser& diffuser : inputDiffusers)
            u = diffuser.process(u);

        const double fromLeft = leftTankDelay2.get();
        const double fromRight = rightTankDelay2.get();
        const double excursion = excursionSamples * m;

        T left = leftModulatedDiffuser.processModulated(static_cast<T>(u + decay * fromRight),
                                                        static_cast<T>(leftModulationBase + excursion));
        left = leftTankDelay1.process(left);
        left = static_cast<T>(leftDamping.process(left) * decay);
        leftTankDelay2.process(leftDecayDiffuser.process(left));

        T right = rightModulatedDiffuser.processModulated(static_cast<T>(u + decay * fromLeft),
                                                          static_cast<T>(rightModulationBase + excursion));
        right = rightTankDelay1.process(right);
        right = static_cast<T>(rightDamping.process(right) * decay);
        rightTankDelay2.process(rightDecayDiffuser.process(right));
    }

    /** The longest stretch of samples the block forms run each part over. */
    static constexpr int maxChunk = FractionalTappedDelayLine<T>::maxBlock;

    /** The early reflections and the tank's output taps of one stretch of samples. */
    struct Chunk
    {
        double earlyLeft[maxChunk], earlyRight[maxChunk], tankLeft[maxChunk], tankRight[maxChunk];
        T early[maxChunk];
        double sum[maxChunk];
    };

    /** The lines an output tap reads, in tap order. */
    const DelayLine<T>& tapLine(int k) const noexcept
    {
        switch (k)
        {
        case 0:
        case 1:
        case 11:
            return rightTankDelay1;
        case 2:
        case 12:
            return rightDecayDiffuser.getDelayLine();
        case 3:
        case 13:
            return rightTankDelay2;
        case 4:
        case 7:
        case 8:
            return leftTankDelay1;
        case 5:
        case 9:
            return leftDecayDiffuser.getDelayLine();
        default:
            return leftTankDelay2;
        }
    }

    /**
     * How many samples the tank may run ahead of its output taps: a tap read after a stretch of n samples
     * reads what it read right after each of them while it lies at least one sample back and no later sample
     * of the stretch overwrote its two slots (its distance plus n within the ring). Below 2 the samples run
     * one by one.
     */
    int chunkLimit() const noexcept
    {
        int limit = maxChunk;
        for (int k = 0; k < 14; ++k)
        {
            if (tapWholes[k] < 1)
                return 0;
            limit = std::min(limit, tapLine(k).getBufferSize() - tapWholes[k]);
        }
        return limit;
    }

    /** The early reflections and the output taps of the last m samples the tank took in. */
    void renderChunk(const T* xl, const T* xr, int m, Chunk& c) noexcept
    {
        leftEarlyReflections.processTapped(xl, c.early, m);
        for (int i = 0; i < m; ++i)
            c.earlyLeft[i] = leftEarlyLowPass.process(c.early[i]);
        rightEarlyReflections.processTapped(xr, c.early, m);
        for (int i = 0; i < m; ++i)
            c.earlyRight[i] = rightEarlyLowPass.process(c.early[i]);
        sumTaps(0, m, c, c.tankLeft);
        sumTaps(7, m, c, c.tankRight);
    }

    /** outputLevel * (t0 + t1 - t2 + t3 - t4 - t5 - t6) of the seven taps from first, per sample, in the
        order calculateLeftOutput() adds them. */
    void sumTaps(int first, int m, Chunk& c, double* out) const noexcept
    {
        using Op = typename DelayLine<T>::RunOp;
        for (int k = 0; k < 7; ++k)
        {
            const DelayLine<T>& line = tapLine(first + k);
            const int from = line.getWriteIndex() - m + 1;
            const int whole = tapWholes[first + k];
            const T fraction = tapFractions[first + k];
            if (k == 0)
                line.template accumulateFractionalRun<Op::assign>(from, whole, fraction, c.sum, m);
            else if (k == 1 || k == 3)
                line.template accumulateFractionalRun<Op::add>(from, whole, fraction, c.sum, m);
            else
                line.template accumulateFractionalRun<Op::subtract>(from, whole, fraction, c.sum, m);
        }
        for (int i = 0; i < m; ++i)
            out[i] = outputLevel * c.sum[i];
    }

    void mixStereo(const T* xl, const T* xr, T* outLeft, T* outRight, int m, const Chunk& c, double e,
                   double wet, double dry) const noexcept
    {
        for (int i = 0; i < m; ++i)
        {
            const double l = xl[i], r = xr[i];
            outLeft[i] = static_cast<T>((c.earlyLeft[i] * e + c.tankLeft[i]) * wet + l * dry);
            outRight[i] = static_cast<T>((c.earlyRight[i] * e + c.tankRight[i]) * wet + r * dry);
        }
    }

    /**
     * processTank() for m samples in turn (xr null: a right input of 0). Where every line the tank's parts
     * hand on through reads at least m samples back, each part runs over all m samples before the next: the
     * input chain's recurrences, the input diffusers, the lines' reads and writes, each half of the tank
     * (the halves feed each other only through their second lines, read for all m samples first). Otherwise
     * sample by sample.
     */
    void processTankChunk(const T* xl, const T* xr, int m) noexcept
    {
        bool far = m <= maxChunk;
        for (const Diffuser& d : inputDiffusers)
            far = far && d.getReadDistance() >= m;
        for (const Diffuser* d : {&leftDecayDiffuser, &rightDecayDiffuser})
            far = far && d->getReadDistance() >= m;
        for (const DelayLine<T>* line : tankLines())
            far = far && line->getReadDistance() >= m;
        if (!far)
        {
            for (int i = 0; i < m; ++i)
                processTank(xl[i], xr != nullptr ? static_cast<double>(xr[i]) : 0.0);
            return;
        }

        double modulation[maxChunk];
        T u[maxChunk], fromLeft[maxChunk], fromRight[maxChunk], left[maxChunk];
        lfo.generateValues(modulation, m);
        for (int i = 0; i < m; ++i)
            u[i] = inputChain(xl[i], xr != nullptr ? static_cast<double>(xr[i]) : 0.0);
        for (Diffuser& diffuser : inputDiffusers)
            diffuser.processRun(u, u, m);
        leftTankDelay2.readRun(fromLeft, m);
        rightTankDelay2.readRun(fromRight, m);
        runHalf(u, fromRight, leftModulationBase, modulation, leftModulatedDiffuser, leftTankDelay1,
                leftDamping, leftDecayDiffuser, leftTankDelay2, left, m);
        runHalf(u, fromLeft, rightModulationBase, modulation, rightModulatedDiffuser, rightTankDelay1,
                rightDamping, rightDecayDiffuser, rightTankDelay2, left, m);
    }

    /** One half of the tank over m samples, as processTank() runs it sample by sample; work is scratch. */
    void runHalf(const T* u, const T* fromOther, int modulationBase, const double* modulation,
                 Diffuser& modulated, DelayLine<T>& first, OnePole& damping, Diffuser& decayDiffuser,
                 DelayLine<T>& second, T* work, int m) noexcept
    {
        T delayed[maxChunk], positions[maxChunk];
        for (int i = 0; i < m; ++i)
        {
            const double excursion = excursionSamples * modulation[i];
            positions[i] = static_cast<T>(modulationBase + excursion);
            work[i] = static_cast<T>(u[i] + decay * fromOther[i]);
        }
        // Without modulation (one tap position, far enough back) the modulated diffuser runs as the others
        // do.
        const T position = static_cast<T>(modulationBase + excursionSamples * modulation[0]);
        bool still = static_cast<int>(position) >= m;
        for (int i = 1; i < m && still; ++i)
            still = positions[i] == position;
        if (still)
            modulated.processModulatedRun(work, position, work, m);
        else
            for (int i = 0; i < m; ++i)
                work[i] = modulated.processModulated(work[i], positions[i]);
        first.readRun(delayed, m);
        first.writeRun(work, m);
        for (int i = 0; i < m; ++i)
            delayed[i] = static_cast<T>(damping.process(delayed[i]) * decay);
        decayDiffuser.processRun(delayed, delayed, m);
        second.writeRun(delayed, m);
    }

    /** Output tap k of the tank: its position split as the lines' interpolation splits it. */
    double readTap(const DelayLine<T>& line, int k) const noexcept
    {
        return line.readFractional(tapWholes[k], tapFractions[k]);
    }

    double readTap(const Diffuser& diffuser, int k) const noexcept
    {
        return diffuser.tap(tapWholes[k], tapFractions[k]);
    }

    double calculateLeftOutput() const noexcept
    {
        return outputLevel *
               (readTap(rightTankDelay1, 0) + readTap(rightTankDelay1, 1) - readTap(rightDecayDiffuser, 2) +
                readTap(rightTankDelay2, 3) - readTap(leftTankDelay1, 4) - readTap(leftDecayDiffuser, 5) -
                readTap(leftTankDelay2, 6));
    }

    double calculateRightOutput() const noexcept
    {
        return outputLevel *
               (readTap(leftTankDelay1, 7) + readTap(leftTankDelay1, 8) - readTap(leftDecayDiffuser, 9) +
                readTap(leftTankDelay2, 10) - readTap(rightTankDelay1, 11) - readTap(rightDecayDiffuser, 12) -
                readTap(rightTankDelay2, 13));
    }

    struct TankLines
    {
        DelayLine<T>* lines[4];
        DelayLine<T>* operator[](int i) const noexcept { return lines[i]; }
        DelayLine<T>* const* begin() const noexcept { return lines; }
        DelayLine<T>* const* end() const noexcept { return lines + 4; }
    };

    TankLines tankLines() const noexcept
    {
        auto* self = const_cast<GriesingerPlateReverb*>(this);
        return {
            {&self->leftTankDelay1, &self->leftTankDelay2, &self->rightTankDelay1, &self->rightTankDelay2}};
    }

    struct DiffuserList
    {
        Diffuser* items[8];
        Diffuser* operator[](int i) const noexcept { return items[i]; }
        Diffuser* const* begin() const noexcept { return items; }
        Diffuser* const* end() const noexcept { return items + 8; }
    };

    /** The four input diffusers, then the tank diffusers in member order. */
    DiffuserList diffusers() const noexcept
    {
        auto* self = const_cast<GriesingerPlateReverb*>(this);
        return {{&self->inputDiffusers[0], &self->inputDiffusers[1], &self->inputDiffusers[2],
                 &self->inputDiffusers[3], &self->leftModulatedDiffuser, &self->leftDecayDiffuser,
                 &self->rightModulatedDiffuser, &self->rightDecayDiffuser}};
    }

    Properties properties;
    LFO<double> lfo;
    FractionalTappedDelayLine<T> leftEarlyReflections, rightEarlyReflections;
    DelayMixer<T> preDelayLine;
    DelayLine<T> leftTankDelay1, leftTankDelay2, rightTankDelay1, rightTankDelay2;
    HighPass inputHighPass{};
    OnePole inputLowPass{}, leftDamping{}, rightDamping{}, leftEarlyLowPass{}, rightEarlyLowPass{};
    Diffuser inputDiffusers[4];
    Diffuser leftModulatedDiffuser, leftDecayDiffuser, rightModulatedDiffuser, rightDecayDiffuser;

    double dryLevel = 1.0;
    double wetLevel = 0.5;
    double preDelayTime = 10.0;
    /** The pre-delay line's length in milliseconds: exactly as id 0 set it, or its whole samples after
        construction and after a rate change. */
    double preDelayMillis = 10.0;
    double earlyReflectionsLevel = 0.0;
    double decay = 0.5;
    double highPassFrequency = 10.0;
    double lowPassFrequency = 22050.0;
    double damping = 0.0005;
    double decayDiffusion = 0.7;
    double outputLevel = 0.6;
    double timeScale = 1.0;
    double modulationDepth = 1.0;
    double modulationRate = 0.1;

    int32_t leftModulationBase = 0, rightModulationBase = 0, excursionSamples = 0;
    double tapPositions[14] = {};
    int tapWholes[14] = {};
    T tapFractions[14] = {};
};

} // namespace Pyravin
