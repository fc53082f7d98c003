#pragma once

#include "pyravin_audio/pitch/Tuner.h"
#include "pyravin_audio/processors/ProgrammableSpecializedAudioProcessor.h"

#include <atomic>

namespace Pyravin
{

/**
    The tuner of the chain's front end: passes the signal on (or silences it while the user tunes) and detects
    the pitch of its mono or left input with YIN over the latest 4096 samples every 1024 samples. The note
    table spans 88 half-semitone bands from the reference / 32; a pitch reads as its band, the band's pitch
    class and its position inside the band (0.5 on the note).

    Parameters (0 to 1): 0 "Status", 1 "Mute", 2 "Sensitivity" (200 to 800 Hz: cutoff of the meter
    smoother). None is stored in presets.

    The audio thread feeds the analysis; the display polls the state on the message thread. A detection whose
    confidence is below Tuner::minConfidence (silence, noise) reads as no note.
*/
class GuitarTuner : public ProgrammableSpecializedAudioProcessor<double>
{
public:
    enum Parameter
    {
        statusParameter,
        muteParameter,
        sensitivityParameter,
        numParameters
    };

    static constexpr int frameSize = 4096;
    static constexpr int hopSize = 1024;

    struct State
    {
        /** Position inside the band, 0 to 1 (0.5 on the note). */
        double pitch = 0.0;
        /** The detected frequency in Hz. */
        double frequency = 0.0;
        Note::Value note = Note::first;
        Note::Class::Value noteClass = Note::Class::A;
        /** False while the input has no clear pitch (silence or noise); the other fields then read as no
            frequency. */
        bool detected = false;
    };

    GuitarTuner(const String& name, float sampleRate);

    /** The reference in Hz: band 0's base times 16, over the frequency scale (440 after construction). */
    double getCalibrationFrequency() const;

    /** Rebuilds the bands from a reference in Hz (message thread). */
    void setCalibrationFrequency(double referenceHz);

    /** One step of the meter smoother towards the current position; every call is a step. */
    double getCurrentPitchSmoothed();

    void getCurrentState(State& state) const;

    double getSmoothingCoefficient() const noexcept { return smoothingCoefficient; }
    const Tuner<double>& getTuner() const noexcept { return tuner; }

protected:
    void onSampleRateChange(float newSampleRate) override;
    void onMemoryReset() override;
    void onProcessMono(const double* in, double* out, int numSamples) override;
    void onProcessMonoToStereo(const double* in, double* outLeft, double* outRight, int numSamples) override;
    void onProcessStereo(const double* inLeft, const double* inRight, double* outLeft, double* outRight,
                         int numSamples) override;
    void onProcessMonoMute(const double* in, double* out, int numSamples) override;
    void onProcessMonoToStereoMute(const double* in, double* outLeft, double* outRight,
                                   int numSamples) override;
    void onProcessStereoMute(const double* inLeft, const double* inRight, double* outLeft, double* outRight,
                             int numSamples) override;
    void onParameterValueChange(int index, float value) override;

private:
    double currentFrequency() const noexcept;
    void setSmoothingCutoff(float hz) noexcept;

    Tuner<double> tuner;
    double smoothingCoefficient = 0.0;
    double smoothingComplement = 1.0;
    std::atomic<double> smoothedPitch{0.0};
    float sampleRate;
    double frequencyScale = 0.5;
};

} // namespace Pyravin
