#pragma once

#include "graphics/modules/KavaroModuleEditor.h"
#include "pyravin_core/text/String.h"
#include "pyravin_gui_basics/controls/FilmStripButtons.h"
#include "pyravin_gui_basics/controls/FilmStripKnob.h"

#include <cstdint>

/** The panel of the filtered ping-pong delay (model 7) on its 533 x 533 canvas: eight knobs, the "Status"
    footswitch and lamp, the "BPM Sync" and "Ping Pong" switches and the Tap button. "BPM Sync" decides on
    every idle tick whether the free time ("Delay Time", milliseconds) or the note value ("Delay Tempo") is
    shown, at one shared place; the Tap button sets "Delay Time" from the mean of the last two intervals of
    three taps within 3000 ms, one tap history for every delay panel of the process. */
class DigitalDelayComponent : public KavaroModuleEditor
{
public:
    explicit DigitalDelayComponent(Pyravin::juce_ext::AudioApplicationEditor* masterEditor);
    /** The panel's controls, their captions and what the manual says of them. */
    static PanelTable table();
    ~DigitalDelayComponent() override;

    void paint(juce::Graphics& g) override;
    void onIdle() override;
    void onResize() override;
    void onControlledInstanceAdded(Pyravin::ProgrammableComponent* instance) override;

    /** A tap at the given time in milliseconds (the Tap button taps at the current time). */
    void tapAt(std::int64_t timeMillis);

    /** The note values of "Delay Tempo", entry i covering i/21 to (i+1)/21. */
    static const Pyravin::String delaySignatures[21];

    FilmStripKnob &wetLevelKnob, &delayTimeKnob, &delayTempoKnob, &modulationRateKnob, &hpfKnob, &lpfKnob;
    FilmStripKickButton& tapButton;
    KnobListeningValueLabel &wetLevelLabel, &delayTimeLabel, &delayTempoLabel, &modulationRateLabel,
        &hpfLabel, &lpfLabel;

private:
    void applyTapRate(bool accepted, double rateMillis);
    Pyravin::MidiLearnRequest::Data tapLearnData() const;
};
