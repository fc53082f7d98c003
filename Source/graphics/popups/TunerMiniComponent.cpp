/*
 * Shows the live tuner reading in miniature. On each idle call it passes the tuner's smoothed
 * position to the meter and the note name to the label, keeping no reading of its own in between.
 * The layout is worked out on a 64 by 92 reference canvas through the resize helper.
 */
#include "graphics/popups/TunerMiniComponent.h"

#include "graphics/look_and_feel/KavaroLookAndFeel.h"
#include "graphics/popups/TunerComponent.h"
#include "juce_ext/AudioApplication.h"

TunerMiniComponent::TunerMiniComponent(KavaroAudioApplication& app)
    : AudioApplicationEditor(KavaroViews::processorOf(app), "TunerMiniView"),
      tunerMeter(KavaroLookAndFeelImpl::getThemePrimaryColour(), 100, {}), application(app)
{
    setInterceptsMouseClicks(false, false);
    tunerMeter.setInterceptsMouseClicks(false, false);
    noteLabel.setInterceptsMouseClicks(false, false);

    tunerMeter.setBackgroundColour(juce::Colours::transparentBlack);
    tunerMeter.setOutlineColour(juce::Colours::transparentBlack);

    noteLabel.setText({}, juce::dontSendNotification);
    noteLabel.setFont(juce::Font(KavaroLookAndFeelImpl::Fonts::getLCDFont()).withHeight(18.0f));
    noteLabel.setJustificationType(juce::Justification::centred);
    noteLabel.setColour(juce::Label::backgroundColourId, KavaroLookAndFeelImpl::getThemeBackgroundColour());
    noteLabel.setMinimumHorizontalScale(0.5f);

    addAndMakeVisible(tunerMeter, -1);
    addAndMakeVisible(noteLabel, -1);

    setReferenceSize(64, 92);
}

TunerMiniComponent::~TunerMiniComponent() = default;

void TunerMiniComponent::onIdle()
{
    auto& tuner = application.getTuner();
    Pyravin::GuitarTuner::State state;
    tuner.getCurrentState(state);
    tunerMeter.setValue(static_cast<float>(tuner.getCurrentPitchSmoothed()));
    // The name goes blank while no clear pitch is heard, but the meter above is still given the
    // smoothed position.
    noteLabel.setText(TunerComponent::noteTextOf(state), juce::dontSendNotification);
}

void TunerMiniComponent::onResize()
{
    auto* helper = getResizeHelper();
    if (helper == nullptr)
        return;
    const int w = helper->getReferenceWidth();
    const int h = helper->getReferenceHeight();
    // The meter's test stands for both children, so both keep their size once the helper remembers
    // the meter. On the 64 wide canvas the casts cut 57.6 to 57 for the meter and 44.8 to 44 for
    // the label.
    if (!helper->isRemembered(tunerMeter))
    {
        tunerMeter.setSize(static_cast<int>(static_cast<float>(w) * 0.9f), 12);
        noteLabel.setSize(static_cast<int>(static_cast<float>(w) * 0.7f), 44);
    }
    helper->setCenter(tunerMeter, w / 2, static_cast<int>(static_cast<float>(h) * 0.1f));
    helper->setCenter(noteLabel, w / 2, h / 2);
    helper->resizeLabelFont(noteLabel, 34.0f);
}
