/*
 * Smooths a signal into an envelope with separate attack and release speeds and keeps a threshold
 * beside it in decibels and as linear gain. The two detectors only turn times and sample rate into
 * coefficients here; the running state is the single envelope member. No gain is applied: process
 * returns the envelope itself.
 */
#pragma once

#include "pyravin_audio/dynamics/EnvelopeDetector.h"

#include <cmath>

namespace Pyravin
{

/**
 * Threshold in decibels with separate attack and release time constants: the envelope follows its
 * input with the attack coefficient while rising and the release coefficient otherwise.
 */
template <typename T>
class BaseDynamicProcessor
{
public:
    BaseDynamicProcessor(T thresholdDb, T attackMillis, T releaseMillis, float sampleRate)
        : attackDetector(attackMillis, sampleRate), releaseDetector(releaseMillis, sampleRate)
    {
        // Calls the private helper, since a virtual call made here would not reach a derived
        // override.
        setThresholdValue(thresholdDb);
    }

    virtual void setAttack(T ms) { attackDetector.setTimeMillis(ms); }
    virtual T getAttack() const { return attackDetector.getTimeMillis(); }
    virtual void setRelease(T ms) { releaseDetector.setTimeMillis(ms); }
    virtual T getRelease() const { return releaseDetector.getTimeMillis(); }

    virtual void setAttackAndRelease(T attackMillis, T releaseMillis)
    {
        setAttack(attackMillis);
        setRelease(releaseMillis);
    }

    virtual void setThreshold(T dB) { setThresholdValue(dB); }
    virtual T getThreshold() const { return threshold; }

    // Recomputes both coefficients for the new rate; the envelope carries on from its current
    // value.
    virtual void setSampleRate(float fs)
    {
        attackDetector.setSampleRate(fs);
        releaseDetector.setSampleRate(fs);
    }

    virtual void resetMemory() noexcept
    {
        attackDetector.resetMemory();
        releaseDetector.resetMemory();
        envelope = 0;
    }

    virtual ~BaseDynamicProcessor() = default;

    // The input is not rectified, so a negative x pulls the envelope below zero.
    virtual T process(T x) noexcept
    {
        envelope = follow(x, envelope, attackDetector.getCoefficient(), releaseDetector.getCoefficient());
        return envelope;
    }

    /** One step of the envelope towards x: with the attack coefficient while x is above it, else release. */
    static T follow(T x, T envelope, T attack, T release) noexcept
    {
        // Equal values take the release branch, where the step is zero anyway. With envelope 0.5,
        // x 1 and attack 0.2, the result is 0.6.
        const T k = x > envelope ? attack : release;
        return envelope + (x - envelope) * k;
    }

    // Runs the virtual single-sample process, so an override of it also shapes blocks. Each input
    // is read before its output is written, so both may be one buffer.
    virtual void process(T* input, T* output, int count) noexcept
    {
        for (int i = 0; i < count; ++i)
            output[i] = process(input[i]);
    }

    T getThresholdGain() const noexcept { return thresholdGain; }
    T getAttackCoefficient() const noexcept { return attackDetector.getCoefficient(); }
    T getReleaseCoefficient() const noexcept { return releaseDetector.getCoefficient(); }
    T getEnvelope() const noexcept { return envelope; }

protected:
    T thresholdGain = 1;
    T threshold = 0;
    EnvelopeDetector<T> attackDetector;
    EnvelopeDetector<T> releaseDetector;
    T envelope = 0;

private:
    void setThresholdValue(T dB)
    {
        threshold = dB;
        // Amplitude decibels, dB / 20 as the exponent: -20 dB gives 0.1, 0 dB gives 1.
        thresholdGain = static_cast<T>(std::pow(10.0, static_cast<double>(dB) * 0.05));
    }
};

} // namespace Pyravin
