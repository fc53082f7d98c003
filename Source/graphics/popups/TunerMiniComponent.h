#pragma once

#include "graphics/popups/TunerNoteLabel.h"
#include "graphics/views/ViewSupport.h"
#include "pyravin_gui_basics/editors/AudioApplicationEditor.h"
#include "pyravin_gui_basics/meters/VectorSimpleTunerMeterV2.h"

/** The compact tuner that sits on the footer's tuner button: a ball meter over the pitch class of the note
    being played, nothing else. It is never modal and takes no mouse clicks, so a click on it reaches the
    button below; it only reads the tuner (atomics the audio thread writes) and changes nothing. */
class TunerMiniComponent : public Pyravin::juce_ext::AudioApplicationEditor
{
public:
    explicit TunerMiniComponent(KavaroAudioApplication& application);
    ~TunerMiniComponent() override;

    void paint(juce::Graphics&) override {}
    void onIdle() override;
    void onResize() override;

    VectorSimpleTunerMeterV2 tunerMeter;
    TunerNoteLabel noteLabel;

private:
    KavaroAudioApplication& application;
};
