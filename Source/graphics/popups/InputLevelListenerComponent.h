#pragma once

#include "graphics/popups/BasePopupComponent.h"
#include "graphics/views/ViewSupport.h"
#include "pyravin_gui_basics/controls/FilmStripKnob.h"
#include "pyravin_gui_basics/controls/IconButtons.h"
#include "pyravin_gui_basics/meters/VectorVerticalMeter.h"

/** The calibration window of the input gain. The user picks the guitar's pickup type and plays; whenever
    the held input peak p (before the input gain) grows past the largest one heard since the listening
    started, "InputLevel" is set so that the gain brings p onto the pickup's reference level r, 6 dB of
    headroom kept: g = 20 log10(r / p) - 6 dB, limited to -12..+12 dB, stored as (g + 12) / 24. Showing the
    popup and choosing another pickup type start the listening afresh. A meter, a knob and a text follow the
    input level.

    The held peak and the level detector are atomics of the application: the audio thread writes them, this
    popup reads them on its idle step (and clears the peak), so listening costs the audio thread nothing. */
class InputLevelListenerComponent : public BasePopupComponent
{
public:
    enum PickupType
    {
        lowOutput = 1,
        mediumOutput = 2,
        highOutput = 3
    };

    explicit InputLevelListenerComponent(KavaroAudioApplication& application);
    ~InputLevelListenerComponent() override;

    void comboBoxChanged(juce::ComboBox* box) override;
    void onIdle() override;
    void onResize() override;
    void onVisibilityChanged() override;

    /** The reference level (linear) of a pickup type: 0.5, 1.0 and 2.0; 1.0 for any other id. */
    static float referenceLevelOf(int pickupType);
    /** The "InputLevel" that brings a peak onto the reference level, 0 to 1. */
    static float inputLevelFor(float peak, float referenceLevel);

    int getPickupType() const noexcept { return pickupType; }

    juce::Label title;
    IconButton closeButton;
    VectorVerticalMeter levelMeter;
    FilmStripKnob levelKnob;
    juce::ComboBox pickupTypeBox;
    juce::Label levelText;
    juce::Label instructions;
    juce::Label pickupCaption;

private:
    void restartListening();

    KavaroAudioApplication& application;
    int pickupType = mediumOutput;
    float largestPeak = 0.0f;
    float lastShownLevel = -200.0f;
};
