#pragma once

#include "graphics/popups/BasePopupComponent.h"
#include "graphics/popups/TunerNoteLabel.h"
#include "graphics/resources/RescaledPicture.h"
#include "graphics/views/ViewSupport.h"
#include "models/tuner/GuitarTuner.h"
#include "pyravin_gui_basics/controls/FilmStripButtons.h"
#include "pyravin_gui_basics/controls/FilmStripKnob.h"
#include "pyravin_gui_basics/controls/IconButtons.h"
#include "pyravin_gui_basics/controls/KnobListeningValueLabel.h"
#include "pyravin_gui_basics/meters/VectorSimpleTunerMeterV2.h"

/** The modal tuner over the main window: the pitch class of the note being played, a ball meter for its
    place inside the note's band (the ends are 50 cents flat and sharp), a button that mutes the output while
    tuning (the tuner's "Mute" parameter), a knob for how fast the meter follows ("TunerSensitivity", shown as
    50 to 150 %) and a field for the reference pitch of A4 (200 to 600 Hz).

    It reads the tuner on the message thread only: the detected frequency and the smoothed position are
    atomics the audio thread writes, and the note table it rebuilds for a new reference is read by nobody
    else. Hiding or destroying it switches "Mute" off, so the chain never stays silent behind a closed
    tuner. */
class TunerComponent : public BasePopupComponent
{
public:
    static constexpr double minimumReferenceHz = 200.0;
    static constexpr double maximumReferenceHz = 600.0;

    explicit TunerComponent(KavaroAudioApplication& application);
    ~TunerComponent() override;

    /** The note name a tuner display shows for a reading: its pitch class while the tuner hears a clear
        pitch, nothing while it hears none (silence, noise, nothing analysed yet). */
    static juce::String noteTextOf(const Pyravin::GuitarTuner::State& state);

    void paint(juce::Graphics& g) override;
    void onIdle() override;
    void onResize() override;
    void onVisibilityChanged() override;

    /** What Return in the reference field does: a text that is one number (leading blanks allowed, nothing
        after it) becomes the reference, limited to 200 to 600 Hz; anything else changes nothing. The field
        then shows the reference's whole hertz and gives away the focus. */
    void applyReferenceEntry();

    juce::Label titleLabel;
    IconButton closeButton;
    VectorSimpleTunerMeterV2 tunerMeter;
    juce::Label plusFiftyLabel;
    juce::Label minusFiftyLabel;
    juce::Label muteLabel;
    juce::Label sensitivityLabel;
    TunerNoteLabel noteLabel;
    juce::Label referenceLabel;
    juce::TextEditor referenceEditor;
    FilmStripIconButton muteButton;
    FilmStripKnob sensitivityKnob;
    KnobListeningValueLabel sensitivityValueLabel;

private:
    RescaledPicture viewPicture;
    void setMute(bool on);
    void showReference();
    /** The reference digits keep their 28 pixels while three of them fit the field; on a small window they
        shrink with the field instead of being cut off. */
    void fitReferenceFont();

    KavaroAudioApplication& application;
};
