#pragma once

#include "pyravin_audio/processors/ProgrammableSpecializedAudioProcessor.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

namespace Pyravin
{

/**
 * Base of the delay effects: one delay line per channel, the delay length (free in milliseconds or synced
 * to the tempo by one of 21 note values), feedback, dry and wet levels, and the tail that rings out when
 * the effect is switched off with "Tail Spillover" on. It renders nothing itself; the derived effect wires
 * the lines into a signal path and calls takePendingChanges() at the start of every block.
 *
 * Parameters (0 to 1): 0 "Status", 1 "Delay Time", 2 "Delay Tempo", 3 "BPM Sync", 4 "Feedback",
 * 5 "Dry Level", 6 "Wet Level", 7 "Tail Spillover"; a derived effect registers its own from 8 on.
 *
 * Thread hand-over: parameter and tempo hooks compute the new delay on their own thread and publish it; the
 * audio thread moves the lines to it at its next block start. The lines are reserved for the longest
 * "Delay Time" at every rate, so that this never allocates. A longer (tempo-synced) delay gets a new, zeroed
 * set of lines built on the hook's thread and adopted by the audio thread at a block start; the set it
 * replaces is freed later by a hook, never by the audio thread. Memory clears asked for by a switch-off are
 * done at the next block start as well.
 */
template <typename T, int NumChannels, template <typename> class Line>
class BaseMultichannelDelayEffect : public ProgrammableSpecializedAudioProcessor<T>
{
public:
    using ProcessingMode = AudioProcessor::ProcessingMode;

    enum Parameter
    {
        statusParameter,
        delayTimeParameter,
        delayTempoParameter,
        bpmSyncParameter,
        feedbackParameter,
        dryLevelParameter,
        wetLevelParameter,
        tailSpilloverParameter,
        numBaseParameters
    };

    static constexpr int numNotes = 21;

    /** Note values as fractions of a whole note, triplet, straight and dotted for each of seven notes. */
    static constexpr float noteFractions[numNotes] = {
        1.0f / 48, 1.0f / 32, 3.0f / 64, 1.0f / 24, 1.0f / 16, 3.0f / 32, 1.0f / 12,
        1.0f / 8,  3.0f / 16, 1.0f / 6,  1.0f / 4,  3.0f / 8,  1.0f / 3,  1.0f / 2,
        3.0f / 4,  2.0f / 3,  1.0f,      3.0f / 2,  4.0f / 3,  2.0f,      3.0f};

    /** The longest tail, in milliseconds. */
    static constexpr float maxTailMillis = 120000.0f;

    BaseMultichannelDelayEffect(const String& name, int numParameters, double minDelayMillis,
                                double maxDelayMillis, float sampleRate)
        : ProgrammableSpecializedAudioProcessor<T>(name, numParameters, NumChannels, NumChannels, sampleRate),
          maxDelayMillis(maxDelayMillis)
    {
        const int n = toSamples(std::ceil(static_cast<double>(sampleRate) * maxDelayMillis / 1000.0));
        lines.store(new LineSet(n, sampleRate, reservationFor(sampleRate, n)), std::memory_order_relaxed);
        newestCapacity.store(current().capacity, std::memory_order_relaxed);
        delaySamples.store(n, std::memory_order_relaxed);

        const Range<float> unit{0.0f, 1.0f, ScaleType::Linear, 0.0f, 0.0f, true, true};
        this->registerParameter(statusParameter, String("Status"), 1.0f, unit);
        this->registerParameter(delayTimeParameter, String("Delay Time"), 0.5f,
                                Range<float>{static_cast<float>(minDelayMillis),
                                             static_cast<float>(maxDelayMillis), ScaleType::Linear, 0.0f,
                                             0.0f, true, true});
        this->registerParameter(delayTempoParameter, String("Delay Tempo"), 0.5f, unit);
        this->registerParameter(bpmSyncParameter, String("BPM Sync"), 0.0f, unit);
        this->registerParameter(feedbackParameter, String("Feedback"), 0.5f, unit);
        this->registerParameter(dryLevelParameter, String("Dry Level"), 1.0f, unit);
        this->registerParameter(wetLevelParameter, String("Wet Level"), 0.5f, unit);
        this->registerParameter(tailSpilloverParameter, String("Tail Spillover"), 0.0f, unit);
        this->reloadProgram();
        takePendingChanges();
    }

    ~BaseMultichannelDelayEffect() override
    {
        delete lines.load(std::memory_order_relaxed);
        delete incomingLines.load(std::memory_order_relaxed);
        delete retiredLines.load(std::memory_order_relaxed);
    }

    /** Any thread: the delay of every line in samples (negative counts as 0), from the next block on. */
    virtual void setDelay(int samples)
    {
        const int n = std::max(0, samples);
        delaySamples.store(n, std::memory_order_relaxed);
        if (n > newestCapacity.load(std::memory_order_acquire))
        {
            // Too long for the lines the audio thread holds or is about to take: a new set, zeroed.
            LineSet* fresh = new LineSet(n, this->getSampleRate(), n);
            delete retiredLines.exchange(nullptr, std::memory_order_acq_rel);
            delete incomingLines.exchange(fresh, std::memory_order_acq_rel);
            newestCapacity.store(n, std::memory_order_release);
        }
        pendingDelay.store(n, std::memory_order_release);
        refreshTailSpilloverLength();
        onDelayChanged(samples);
    }

    /** The tail lasts while the wet level, lowered by 0.99 x feedback per echo, is above 1e-6: four times the
        delay per echo, at most two minutes. */
    virtual void refreshTailSpilloverLength()
    {
        const float ms = static_cast<float>(delaySamples.load(std::memory_order_relaxed)) /
                         this->getSampleRate() * 1000.0f;
        const float feedback = this->getParameterValue(feedbackParameter);
        float wet = static_cast<float>(wetLevel.load(std::memory_order_relaxed));
        int echoes = 1;
        if (wet > 1e-6f)
        {
            const float k = feedback * 0.99f;
            do
            {
                wet *= k;
                ++echoes;
            } while (wet > 1e-6f);
        }
        const float tail = std::min(maxTailMillis, std::max(0.0f, ms) * static_cast<float>(echoes) * 4.0f);
        this->setTemporaryProcessingModeSettings(tail, ProcessingMode::Bypass, false);
    }

    /** The delay last set, in samples (the lines follow at the next block start). */
    int getDelay() const noexcept { return delaySamples.load(std::memory_order_relaxed); }
    double getFeedback() const noexcept { return feedback.load(std::memory_order_relaxed); }
    double getWetLevel() const noexcept { return wetLevel.load(std::memory_order_relaxed); }
    double getDryLevel() const noexcept { return dryLevel.load(std::memory_order_relaxed); }
    bool isTempoSyncOn() const noexcept { return tempoSync.load(std::memory_order_relaxed); }

    /** The line of a channel as the audio thread holds it; read it from the audio thread or between blocks.
     */
    const Line<T>& getLine(int channel) const noexcept { return *current().lines[channel]; }

private:
    /** Index into noteFractions of a normalised "Delay Tempo" value. */
    static int noteIndexOf(float value) noexcept
    {
        const float position = static_cast<float>(numNotes) * value;
        if (!(position >= 1.0f)) // below the second entry, or not a number
            return 0;
        return position >= static_cast<float>(numNotes) ? numNotes - 1 : static_cast<int>(position);
    }

protected:
    /** The lines of the channels; lines[c] carries channel c. */
    struct LineSet
    {
        LineSet(int delay, float rate, int reservedDelay) : capacity(std::max(delay, reservedDelay))
        {
            for (auto& line : lines)
            {
                line = std::make_unique<Line<T>>(delay, rate);
                line->reserveDelaySamples(capacity);
            }
        }

        std::unique_ptr<Line<T>> lines[NumChannels];
        /** The longest delay the lines take without allocating. */
        int capacity;
    };

    virtual bool onBaseParameterValueChange(int /*index*/, float /*value*/) { return false; }
    virtual void onDelayChanged(int /*samples*/) {}

    void onParameterValueChange(int index, float value) override
    {
        if (onBaseParameterValueChange(index, value))
            return;
        switch (index)
        {
        case statusParameter:
            if (value >= 0.5f)
                this->setProcessingMode(ProcessingMode::Process);
            else if (this->getParameterValue(tailSpilloverParameter) >= 0.5f)
                this->setProcessingMode(ProcessingMode::TemporaryTail);
            else
            {
                this->setProcessingMode(ProcessingMode::Bypass);
                requestMemoryClear();
            }
            break;
        case delayTimeParameter:
            if (!isTempoSyncOn())
                setDelayFromTime(value);
            break;
        case delayTempoParameter:
            if (isTempoSyncOn())
                setDelayFromTempo(value);
            break;
        case bpmSyncParameter:
            tempoSync.store(value >= 0.5f, std::memory_order_relaxed);
            if (isTempoSyncOn())
                setDelayFromTempo(this->getParameterValue(delayTempoParameter));
            else
                setDelayFromTime(this->getParameterValue(delayTimeParameter));
            break;
        case feedbackParameter:
            feedback.store(inRange(index, value), std::memory_order_relaxed);
            refreshTailSpilloverLength();
            break;
        case dryLevelParameter:
            dryLevel.store(inRange(index, value), std::memory_order_relaxed);
            break;
        case wetLevelParameter:
            wetLevel.store(inRange(index, value), std::memory_order_relaxed);
            refreshTailSpilloverLength();
            break;
        default:
            break;
        }
    }

    void onBpmChange(float /*bpm*/) override
    {
        if (isTempoSyncOn())
            setDelayFromTempo(this->getParameterValue(delayTempoParameter));
    }

    void onMasterProcessingModeAboutToChange(ProcessingMode::Value mode, bool immediate) override
    {
        if (mode != ProcessingMode::Bypass)
            return;
        if (this->getParameterValue(tailSpilloverParameter) >= 0.5f && !immediate)
            this->setProcessingMode(ProcessingMode::TemporaryTail);
        else
            requestMemoryClear();
    }

    void onMasterProcessingModeChange(ProcessingMode::Value mode) override
    {
        // A tail started by the master switch leaves the own mode at TemporaryTail or, once it has rung out,
        // at Bypass; when the section comes back the effect follows its own switch again.
        if (mode == ProcessingMode::Process && this->getParameterValue(statusParameter) >= 0.5f)
            this->setProcessingMode(ProcessingMode::Process);
    }

    /** Configuration: each line keeps its delay in milliseconds; the reservation follows the rate. */
    void onSampleRateChange(float newSampleRate) override
    {
        delete retiredLines.exchange(nullptr, std::memory_order_acq_rel);
        takePendingChanges();
        LineSet& set = current();
        const int reserved = reservationFor(newSampleRate, 0);
        for (auto& line : set.lines)
        {
            line->setSampleRate(newSampleRate);
            line->reserveDelaySamples(std::max(reserved, line->getDelaySamples()));
        }
        set.capacity = std::max(reserved, set.lines[0]->getDelaySamples());
        newestCapacity.store(set.capacity, std::memory_order_release);
        delaySamples.store(set.lines[0]->getDelaySamples(), std::memory_order_relaxed);
    }

    void onMemoryReset() override
    {
        clearRequested.store(false, std::memory_order_relaxed);
        for (auto& line : current().lines)
            line->resetMemory();
    }

    void onMemoryCopy(const AudioComponent& source) override { copyLines(source, true); }
    void onMemoryCopyForCrossfade(const AudioComponent& source) override { copyLines(source, false); }

    /** Audio thread, at the start of every block (and during configuration): adopts a new line set, does a
        requested clear and moves the lines to the newest delay. */
    void takePendingChanges() noexcept
    {
        if (retiredLines.load(std::memory_order_acquire) == nullptr)
            if (LineSet* fresh = incomingLines.exchange(nullptr, std::memory_order_acq_rel))
                retiredLines.store(lines.exchange(fresh, std::memory_order_acq_rel),
                                   std::memory_order_release);
        if (clearRequested.exchange(false, std::memory_order_acquire))
            this->onMemoryReset();
        int n = pendingDelay.load(std::memory_order_acquire);
        LineSet& set = current();
        if (n >= 0 && n <= set.capacity &&
            pendingDelay.compare_exchange_strong(n, -1, std::memory_order_acq_rel))
            for (auto& line : set.lines)
                line->setDelaySamples(n);
    }

    void requestMemoryClear() noexcept { clearRequested.store(true, std::memory_order_release); }

    LineSet& current() const noexcept { return *lines.load(std::memory_order_acquire); }

    double inRange(int index, float value) const
    {
        return static_cast<double>(this->getParameterRange(index).toReal(value));
    }

private:
    template <typename U>
    static int toSamples(U n) noexcept
    {
        return n >= U(1) && n <= U(2147483647.0) ? static_cast<int>(n) : 0;
    }

    int reservationFor(float rate, int atLeast) const noexcept
    {
        return std::max(atLeast, toSamples(std::ceil(static_cast<double>(rate) * maxDelayMillis / 1000.0)));
    }

    void setDelayFromTime(float value)
    {
        const float ms = this->getParameterRange(delayTimeParameter).toReal(value);
        setDelay(toSamples(std::ceil(ms * this->getSampleRate() / 1000.0f)));
    }

    void setDelayFromTempo(float value)
    {
        const float beat = 60000.0f / this->getBpm() * 4.0f;
        const double ms = static_cast<double>(beat) * static_cast<double>(noteFractions[noteIndexOf(value)]);
        setDelay(toSamples(std::ceil(static_cast<double>(this->getSampleRate()) * ms / 1000.0)));
    }

    void copyLines(const AudioComponent& source, bool withPositions)
    {
        const auto* other = dynamic_cast<const BaseMultichannelDelayEffect*>(&source);
        if (other == nullptr)
            return;
        for (int c = 0; c < NumChannels; ++c)
        {
            Line<T>& mine = *current().lines[c];
            const Line<T>& theirs = *other->current().lines[c];
            if (theirs.getBufferSize() <= mine.getReservedSize())
                mine.copyMemory(theirs, withPositions);
        }
    }

    const double maxDelayMillis;
    std::atomic<LineSet*> lines{nullptr};
    std::atomic<LineSet*> incomingLines{nullptr};
    std::atomic<LineSet*> retiredLines{nullptr};
    std::atomic<int> newestCapacity{0};
    std::atomic<int> pendingDelay{-1};
    std::atomic<int> delaySamples{0};
    std::atomic<bool> clearRequested{false};
    std::atomic<bool> tempoSync{false};

protected:
    std::atomic<double> feedback{0.5};
    std::atomic<double> wetLevel{0.5};
    std::atomic<double> dryLevel{1.0};
};

} // namespace Pyravin
