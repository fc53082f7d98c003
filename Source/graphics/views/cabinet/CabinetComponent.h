#pragma once

#include "graphics/modules/ParameterAttachment.h"
#include "graphics/resources/RescaledPicture.h"
#include "graphics/views/cabinet/CabinetHalf.h"
#include "pyravin_gui_basics/editors/AudioApplicationEditor.h"

#include <map>

class KavaroCabinetManager;

/** The view of the cabinet stage: cabinet 1 in the left half, cabinet 2 in the right, the blend between
    them. Each cabinet has an internal cabinet (a cabinet of the library heard through one of its
    microphones, with a microphone positioner and distance and angle knobs) and an external impulse response
    (a WAV file of the user's); its power buttons choose which one plays. High-pass, low-pass, resonance,
    phase and level apply to either. Three pairs of link buttons couple the distance, high-pass and low-pass
    settings of the two cabinets.

    The controls of one cabinet are a CabinetHalf, built twice; the view adds both halves' controls to itself
    and keeps the blend slider. Knobs, sliders and phase switches are bound to the cabinets' host parameters
    (KavaroProgramLayout::Index::firstCabinet1, firstCabinet2, cabsBalance); every other choice is program
    metadata ("Cab1Model", "Cab1IRPath", "Cab1Type", "CabsLinkDistance", ...). The idle step brings the
    controls up to date from the parameters and the metadata, touching only those whose state changed; the
    view keeps no copy of the settings. */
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

    /** The controls of cabinet 1 (index 0) or cabinet 2 (any other index), for the main window's tests and
        accessibility; each also answers findChildWithID with its name ("cab1HPFKnob"). */
    CabinetHalf& cabinet(int index) noexcept { return halves[index == 0 ? 0 : 1]; }
    const CabinetHalf& cabinet(int index) const noexcept { return halves[index == 0 ? 0 : 1]; }

    SliderMidiAware blendSlider;

    const Pyravin::Array<Pyravin::File>& getIRFiles(int index) const noexcept
    {
        return cabinet(index).irFiles;
    }

private:
    void addControls();
    void bindControls();
    void listenToControls();
    void setUpMidiLearn();

    CabinetHalf& partnerOf(const CabinetHalf& half) noexcept { return halves[half.cabinet == 0 ? 1 : 0]; }
    juce::AudioProcessorParameter* hostParameter(int index) const;
    float hostValue(int index) const;
    bool flag(const Pyravin::String& key) const;
    void stepInternalCabinet(int cabinet, bool next);
    void stepImpulseResponse(int cabinet, bool next);
    void selectCabinetType(int cabinet, bool internal);
    void storeCabinetLink(juce::Button& button, const Pyravin::String& key);
    void loadImpulseResponseFile(int cabinet);
    /** Copies a linked value to the partner parameter, inside a gesture of the partner that spans the
        source's drag (or one of its own when no drag is running). */
    void copyToPartner(int partnerParameter, float value, bool dragging);
    void endPartnerGestures();
    /** The name of the cabinet's picture, or empty. */
    juce::String pictureNameOf(const CabinetHalf& half) const;
    void drawCabinetPicture(juce::Graphics& g, const CabinetHalf& half, juce::Rectangle<float> bounds) const;

    KavaroAudioApplication& application;
    juce::AudioProcessor& processor;
    KavaroCabinetManager& cabinetManager;
    RescaledPicture viewPicture;
    CabinetHalf halves[2];
    CabinetHalf::ShownSlider shownBlend;
    int shownShare = -1;
    juce::Slider* draggedKnob = nullptr;
    HostParameterBindings bindings{processor};
    ParameterGestures partnerGestures{bindings.getTarget()};
    std::map<juce::String, juce::String> cabinetImageNames;
};
