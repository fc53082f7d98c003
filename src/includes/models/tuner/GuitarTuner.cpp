/*
 * Feeds the mono or left input to a pitch tuner while passing the signal on or replacing it with
 * silence, and offers the latest detection as note, frequency and position. The process and mute
 * callbacks differ only in what they write to the outputs. The reading methods share one
 * convention, 0 Hz for no pitch, and ask the tuner to place that frequency in its bands. The
 * status and mute switches together choose the mode, while sensitivity sets the coefficient of the
 * smoother behind the displayed position.
 */
#include "models/tuner/GuitarTuner.h"

#include <algorithm>

namespace Pyravin
{

namespace
{
constexpr double twoPi = 6.283185307179586;

// Copying is skipped when the host works in place; otherwise the output must not start inside the
// input range.
void copy(const double* in, double* out, int n) noexcept
{
    if (in != out)
        std::copy(in, in + n, out);
}

void clear(double* out, int n) noexcept
{
    std::fill(out, out + n, 0.0);
}
} // namespace

GuitarTuner::GuitarTuner(const String& name, float rate)
    : ProgrammableSpecializedAudioProcessor<double>(name, numParameters, 2, 2, rate),
      tuner(Tuner<double>::Algorithm::CumulativeMeanNormalizedDifference, frameSize, rate, hopSize, 220.0f),
      sampleRate(rate)
{
    // The sample rate is already set by the initialiser list, which the coefficient needs as its
    // divisor.
    setSmoothingCutoff(800.0f);
    const auto linear = [](float start, float end)
    { return Range<float>{start, end, ScaleType::Linear, 0.0f, 0.0f, true, true}; };
    registerParameter(statusParameter, String("Status"), 1.0f, linear(0.0f, 1.0f));
    registerParameter(muteParameter, String("Mute"), 0.0f, linear(0.0f, 1.0f));
    registerParameter(sensitivityParameter, String("Sensitivity"), 0.5f, linear(200.0f, 800.0f));
    reloadProgram();
}

// One-pole low-pass: 800 Hz at 48000 Hz gives w of about 0.105, a coefficient of about 0.095 and a
// complement of about 0.905. The two sum to 1, so a steady position is reached without a gain
// error.
void GuitarTuner::setSmoothingCutoff(float hz) noexcept
{
    const double w = hz * (twoPi / sampleRate);
    smoothingCoefficient = w / (w + 1.0);
    smoothingComplement = 1.0 - smoothingCoefficient;
}

void GuitarTuner::onParameterValueChange(int index, float /*value*/)
{
    const bool on = getParameterValue(statusParameter) >= 0.5f;
    const bool muted = getParameterValue(muteParameter) >= 0.5f;
    // Either switch re-evaluates both, because the mode depends on the pair: off wins over mute.
    if (index == statusParameter || index == muteParameter)
        setProcessingMode(!on     ? ProcessingMode::Bypass
                          : muted ? ProcessingMode::Mute
                                  : ProcessingMode::Process);
    else if (index == sensitivityParameter)
        setSmoothingCutoff(getParameterValueInRange(sensitivityParameter));
}

double GuitarTuner::getCalibrationFrequency() const
{
    const auto& bands = tuner.getRanges();
    // Inverse of setCalibrationFrequency(): a band 0 base of 13.75 Hz times 16 is 220, and 220 /
    // 0.5 reads as 440.
    return static_cast<double>(static_cast<float>(bands[0].baseFrequency * 16.0)) / frequencyScale;
}

void GuitarTuner::setCalibrationFrequency(double referenceHz)
{
    if (tuner.getRanges().size() == 0)
        return;
    // 0.0625 is 1 / 16, so a reference of 432 Hz gives 432 * 0.5 / 16 = 13.5 Hz as the base of
    // band 0.
    tuner.setBase(static_cast<float>(referenceHz * frequencyScale) * 0.0625f);
}

double GuitarTuner::currentFrequency() const noexcept
{
    return tuner.hasPitch() ? tuner.getCurrentFrequency() : 0.0;
}

// With no pitch the step goes towards the position the tuner gives for 0 Hz. As the smoother moves
// per call, its settling time depends on how often it is polled.
double GuitarTuner::getCurrentPitchSmoothed()
{
    const double x = tuner.getPitchOf(currentFrequency());
    const double y =
        smoothingCoefficient * x + smoothingComplement * smoothedPitch.load(std::memory_order_relaxed);
    smoothedPitch.store(y, std::memory_order_relaxed);
    return y;
}

void GuitarTuner::getCurrentState(State& state) const
{
    const double f = currentFrequency();
    state.detected = tuner.hasPitch();
    state.pitch = tuner.getPitchOf(f);
    state.frequency = f;
    // The band number is used directly as the note value, so the tuner's bands and the Note values
    // must keep the same order.
    state.note = static_cast<Note::Value>(tuner.getBandOf(static_cast<double>(static_cast<float>(f))));
    state.noteClass = Note::Class::fromNote(state.note);
}

void GuitarTuner::onSampleRateChange(float newSampleRate)
{
    tuner.setSampleRate(newSampleRate);
    // Keep the cutoff the old coefficient stood for.
    const double a = smoothingCoefficient < 1.0 ? smoothingCoefficient : 0.999999;
    // Solves a = w / (w + 1) for the frequency, so it must use the old rate, before the next line
    // replaces it. The cap on a avoids dividing by zero at a coefficient of 1. A coefficient of
    // about 0.095 at 48000 Hz gives back 800 Hz, which at 96000 Hz becomes about 0.050.
    const float cutoff = static_cast<float>(a / ((1.0 - a) * twoPi / sampleRate));
    sampleRate = newSampleRate;
    setSmoothingCutoff(cutoff);
}

void GuitarTuner::onMemoryReset()
{
    tuner.getAccumulator().reset();
    // The next smoothed reading starts from 0 instead of the last note's position.
    smoothedPitch.store(0.0, std::memory_order_relaxed);
}

void GuitarTuner::onProcessMono(const double* in, double* out, int numSamples)
{
    tuner.getAccumulator().accumulate(in, numSamples);
    copy(in, out, numSamples);
}

void GuitarTuner::onProcessMonoToStereo(const double* in, double* outLeft, double* outRight, int numSamples)
{
    onProcessMono(in, outLeft, numSamples);
    // The left output already holds the input, so both sides carry the same signal.
    copy(outLeft, outRight, numSamples);
}

void GuitarTuner::onProcessStereo(const double* inLeft, const double* inRight, double* outLeft,
                                  double* outRight, int numSamples)
{
    // Detection hears the left channel alone; the right one is just passed on.
    tuner.getAccumulator().accumulate(inLeft, numSamples);
    copy(inLeft, outLeft, numSamples);
    copy(inRight, outRight, numSamples);
}

// The samples must be taken before the output is cleared: when both share a buffer, the tuner
// would otherwise get silence.
void GuitarTuner::onProcessMonoMute(const double* in, double* out, int numSamples)
{
    tuner.getAccumulator().accumulate(in, numSamples);
    clear(out, numSamples);
}

void GuitarTuner::onProcessMonoToStereoMute(const double* in, double* outLeft, double* outRight,
                                            int numSamples)
{
    tuner.getAccumulator().accumulate(in, numSamples);
    clear(outLeft, numSamples);
    clear(outRight, numSamples);
}

void GuitarTuner::onProcessStereoMute(const double* inLeft, const double*, double* outLeft, double* outRight,
                                      int numSamples)
{
    tuner.getAccumulator().accumulate(inLeft, numSamples);
    clear(outLeft, numSamples);
    clear(outRight, numSamples);
}

} // namespace Pyravin
