#pragma once

#include "graphics/views/ViewSupport.h"
#include "graphics/views/cabinet/CabinetMicPositionerComponent.h"
#include "pyravin_core/containers/Array.h"
#include "pyravin_core/files/File.h"
#include "pyravin_gui_basics/controls/ComboBoxWithClickCallback.h"
#include "pyravin_gui_basics/controls/FilmStripButtons.h"
#include "pyravin_gui_basics/controls/FilmStripKnob.h"
#include "pyravin_gui_basics/controls/IconButtons.h"
#include "pyravin_gui_basics/controls/KnobListeningValueLabel.h"
#include "pyravin_gui_basics/editors/AudioApplicationEditor.h"

#include <map>

class KavaroCabinetManager;

/** The view of the cabinet stage: cabinet 1 in the left half, cabinet 2 in the right, the blend between
    them. Each cabinet has an internal cabinet (a cabinet of the library heard through one of its
    microphones, with a microphone positioner and distance and angle knobs) and an external impulse response
    (a WAV file of the user's); its power buttons choose which one plays. High-pass, low-pass, resonance,
    phase and level apply to either. Three link buttons couple the distance, high-pass and low-pass settings
    of the two cabinets.

    Knobs, sliders and phase switches are bound to host parameters 173 to 191; every other choice is program
    metadata ("Cab1Model", "Cab1IRPath", "Cab1Type", "CabsLinkDistance", ...). The idle step brings every
    control up to date from the parameters and the metadata; the view keeps no copy of them. */
class CabinetComponent : public Pyravin::juce_ext::AudioApplicationEditor,
                         public CabinetMicPositionerComponent::MicPositionListener
{
public:
    CabinetComponent(KavaroAudioApplication& application, const juce::String& name);
    ~CabinetComponent() override;

    void paint(juce::Graphics& g) override;
    void sliderValueChanged(juce::Slider* slider) override;
    void sliderDragStarted(juce::Slider* slider) override;
    void sliderDragEnded(juce::Slider* slider) override;
    void comboBoxChanged(juce::ComboBox* comboBox) override;
    void onIdle() override;
    void onResize() override;
    void onMicPositionChanged(CabinetMicPositionerComponent* positioner) override;
    void onMicDraggingEnded(CabinetMicPositionerComponent* positioner) override;

    /** Rebuilds both internal-cabinet selectors from the library and the metadata. */
    void populateCabinetSelectors();
    /** Rebuilds the impulse-response selector of cabinet 1 (index 0) or 2 (any other index). */
    void populateIRSelector(int cabinet);
    /** Rebuilds all four selectors; the main window calls it after the modules changed. */
    void refreshView();
    /** The notice that an impulse response cannot be used; the cabinet's selector is rebuilt once it closes.
     */
    void showIRLoadingErrorAlert(int cabinet);

    /** The cabinet-load notice of the model warning icons and the impedance note of the information icons.
     */
    static const juce::String cabinetLoadNotice;
    static const juce::String impedanceNote;

    // The controls, for the main window's tests and accessibility.
    ComboBoxWithClickCallback cab1ModelSelector{juce::String()}, cab2ModelSelector{juce::String()};
    ComboBoxWithClickCallback cab1IRSelector{juce::String()}, cab2IRSelector{juce::String()};
    IconButton cab1PreviousMicButton, cab1NextMicButton, cab2PreviousMicButton, cab2NextMicButton;
    IconButton cab1PreviousIRButton, cab1NextIRButton, cab2PreviousIRButton, cab2NextIRButton;
    FilmStripIconButton cab1InternalPowerButton, cab2InternalPowerButton, cab1ExternalPowerButton,
        cab2ExternalPowerButton;
    FilmStripIconButton cab1PhaseButton, cab2PhaseButton;
    FilmStripIconButton cab1LinkDistanceButton, cab2LinkDistanceButton, cab1LinkHPFButton, cab2LinkHPFButton,
        cab1LinkLPFButton, cab2LinkLPFButton;
    juce::Label cab1ModelLabel, cab2ModelLabel;
    juce::Label cab1BlendLabel, cab2BlendLabel;
    juce::Label cab1InternalTitleLabel, cab2InternalTitleLabel, cab1IRTitleLabel, cab2IRTitleLabel;
    CabinetMicPositionerComponent cab1MicPositioner, cab2MicPositioner;
    FilmStripKnob cab1DistanceKnob, cab1AngleKnob, cab1ResonanceKnob, cab1HPFKnob, cab1LPFKnob;
    FilmStripKnob cab2DistanceKnob, cab2AngleKnob, cab2ResonanceKnob, cab2HPFKnob, cab2LPFKnob;
    SliderMidiAware blendSlider, cab1LevelSlider, cab2LevelSlider;
    KnobListeningValueLabel cab1DistanceValueLabel, cab1AngleValueLabel, cab1ResonanceValueLabel,
        cab1HPFValueLabel, cab1LPFValueLabel;
    KnobListeningValueLabel cab2DistanceValueLabel, cab2AngleValueLabel, cab2ResonanceValueLabel,
        cab2HPFValueLabel, cab2LPFValueLabel;
    juce::ImageComponent cab1ModelWarningIcon, cab2ModelWarningIcon, cab1IRWarningIcon, cab2IRWarningIcon,
        cab1IRInfoIcon, cab2IRInfoIcon;

    const Pyravin::Array<Pyravin::File>& getIRFiles(int cabinet) const noexcept
    {
        return cabinet == 0 ? cab1IRFiles : cab2IRFiles;
    }

private:
    /** The controls of one cabinet, for the steps that treat both alike. */
    struct Side
    {
        const Pyravin::String* modelKey;
        const Pyravin::String* irPathKey;
        const Pyravin::String* typeKey;
        ComboBoxWithClickCallback* modelSelector;
        ComboBoxWithClickCallback* irSelector;
        IconButton *previousMicButton, *nextMicButton, *previousIRButton, *nextIRButton;
        FilmStripIconButton *internalPowerButton, *externalPowerButton, *phaseButton;
        FilmStripIconButton *linkDistanceButton, *linkHPFButton, *linkLPFButton;
        juce::Label *modelLabel, *blendLabel, *internalTitleLabel, *irTitleLabel;
        CabinetMicPositionerComponent* positioner;
        FilmStripKnob *distanceKnob, *angleKnob, *resonanceKnob, *hpfKnob, *lpfKnob;
        SliderMidiAware* levelSlider;
        juce::ImageComponent *modelWarningIcon, *irWarningIcon, *irInfoIcon;
        Pyravin::Array<Pyravin::File>* irFiles;
        int firstParameter;
    };

    /** A knob whose setting is copied to the other cabinet while its link flag is set. */
    struct Link
    {
        juce::Slider* knob;
        const Pyravin::String* flag;
        int partnerParameter;
    };

    const Side& side(int cabinet) const noexcept { return sides[cabinet == 0 ? 0 : 1]; }
    juce::AudioProcessorParameter* hostParameter(int index) const;
    float hostValue(int index) const;
    bool flag(const Pyravin::String& key) const;
    bool isInternal(int cabinet) const;
    bool isFailed(int cabinet) const;
    void stepInternalCabinet(int cabinet, bool next);
    void stepImpulseResponse(int cabinet, bool next);
    void selectCabinetType(int cabinet, bool internal);
    void storeCabinetLink(juce::Button& button, const Pyravin::String& key);
    void loadImpulseResponseFile(int cabinet);
    /** Copies a linked value to the partner parameter, inside a gesture of the partner that spans the
        source's drag (or one of its own when no drag is running). */
    void copyToPartner(int partnerParameter, float value, bool dragging);
    void endPartnerGestures();
    void drawCabinetPicture(juce::Graphics& g, int cabinet);

    KavaroAudioApplication& application;
    juce::AudioProcessor& processor;
    KavaroCabinetManager& cabinetManager;
    Side sides[2];
    Link links[6];
    juce::Slider* draggedKnob = nullptr;
    std::map<int, bool> partnerGestures;
    Pyravin::Array<Pyravin::File> cab1IRFiles{16}, cab2IRFiles{16};
    std::map<juce::String, juce::String> cabinetImageNames;
};
