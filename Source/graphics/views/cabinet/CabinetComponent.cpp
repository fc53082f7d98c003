/*
 * Runs the view of the two cabinets: it stacks the controls of both halves, listens to them, binds
 * them to host parameters and refreshes them from the idle step. User changes reach the parameters
 * through the bindings, while onIdle carries parameters and metadata back to the halves. A linked
 * knob also writes its value to the other cabinet through partnerGestures, which the end of a drag
 * and the destructor close. The constructor must install the listeners before the bindings,
 * because the order of listeners decides which value goes out first.
 */
#include "graphics/views/cabinet/CabinetComponent.h"

#include "cabinet/KavaroCabinetManager.h"
#include "graphics/resources/BinaryResources.h"
#include "juce_ext/AudioApplication.h"

namespace
{
using Metadata = KavaroAudioApplication::Metadata;
using Index = KavaroProgramLayout::Index;
using Offset = Index::CabinetOffset;

/** Adds the control of each half in turn, for each control given: cabinet 1's, then cabinet 2's. A control
    that is a child already (a bound one) keeps its place. */
template <typename... Controls>
void addInTurn(juce::Component& view, CabinetHalf (&halves)[2], Controls... controls)
{
    (
        [&]
        {
            // For controls A and B the order is A of cabinet 1, A of cabinet 2, B of cabinet 1, B
            // of cabinet 2. The index -1 puts each newcomer in front of the children added before
            // it.
            for (auto& half : halves)
                if ((half.*controls).getParentComponent() != &view)
                    view.addAndMakeVisible(half.*controls, -1);
        }(),
        ...);
}

/** Adds the controls given of cabinet 1, then those of cabinet 2. */
template <typename... Controls>
void addByHalf(juce::Component& view, CabinetHalf (&halves)[2], Controls... controls)
{
    // The nesting is the reverse of addInTurn: A and B of cabinet 1 come first, then A and B of
    // cabinet 2.
    for (auto& half : halves)
        (view.addAndMakeVisible(half.*controls, -1), ...);
}
} // namespace

CabinetComponent::CabinetComponent(KavaroAudioApplication& app, const juce::String& name)
    : AudioApplicationEditor(KavaroViews::processorOf(app), name),
      blendSlider(juce::Slider::LinearVertical, {}), application(app),
      processor(KavaroViews::processorOf(app)),
      cabinetManager(app.getChainProcessor().getCabinetManager()), halves{{app, 0}, {app, 1}}
{
    // The picture catalogue: cabinet model to the stem of its two pictures.
    cabinetImageNames = {{"4x12 Gasoline V30", "CabVudaveV30"}, {"4x12 Gasoline K100", "CabVudaveK100"},
                         {"4x12 Brit G12M TL", "CabMarshall"},  {"4x12 Brit G12M TR", "CabMarshall"},
                         {"4x12 Cali Rect V30 BR", "CabMesa"},  {"4x12 Cali Rect V30 TL", "CabMesa"},
                         {"4x12 Eagle Pro V30 BR", "CabEngl"},  {"4x12 Eagle Pro V30 BL", "CabEngl"}};

    blendSlider.setSliderStyle(juce::Slider::LinearHorizontal);
    blendSlider.setSize(320, 36);
    blendSlider.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    blendSlider.setRange(0.0, 1.0, 0.0);

    // The impulse-response selectors are filled here; the model selectors get their lists through
    // populateCabinetSelectors, which a click on one of them calls.
    populateIRSelector(0);
    populateIRSelector(1);
    addControls();
    listenToControls();
    bindControls();
    setUpMidiLearn();
    for (auto& half : halves)
        half.setTitles();
    blendSlider.setTitle("Cabinets Blend");

    setReferenceSize(CabinetHalf::referenceWidth, CabinetHalf::referenceHeight);
}

CabinetComponent::~CabinetComponent()
{
    // A knob destroyed in the middle of a drag ends it on its listeners: this view no longer hears it.
    for (auto& half : halves)
        for (const auto& link : CabinetHalf::links)
            (half.*link.knob).removeListener(this);
    // With the listeners removed, sliderDragEnded no longer arrives for a drag cut short, so a
    // partner gesture still open has to be closed here.
    endPartnerGestures();
}

/** Adds every control in the stacking order of the view (later ones in front): a value label in front of the
   knob and link button it overlaps, a model label in front of its selector, the blend labels in front of the
   blend slider. */
void CabinetComponent::addControls()
{
    addAndMakeVisible(blendSlider, -1);
    for (auto& half : halves)
        addAndMakeVisible(half.levelSlider, -1);
    for (auto& half : halves)
        addAndMakeVisible(half.phaseButton, -1);
    // addChildComponent leaves the icons hidden. CabinetHalf::showModel later decides when the
    // model's warning appears.
    for (auto icon : {&CabinetHalf::modelWarningIcon, &CabinetHalf::irWarningIcon})
        for (auto& half : halves)
            addChildComponent(half.*icon, -1);
    for (auto& half : halves)
        addAndMakeVisible(half.irInfoIcon, -1);

    using H = CabinetHalf;
    addInTurn(*this, halves, &H::modelSelector, &H::irSelector, &H::linkDistanceButton, &H::linkHPFButton,
              &H::linkLPFButton);
    addByHalf(*this, halves, &H::nextMicButton, &H::previousMicButton);
    addByHalf(*this, halves, &H::nextIRButton, &H::previousIRButton);
    // The phase buttons are children since the start of this method, so addInTurn skips them and
    // they stay behind the controls added in between.
    addInTurn(*this, halves, &H::internalPowerButton, &H::externalPowerButton, &H::phaseButton,
              &H::blendLabel, &H::modelLabel, &H::internalTitleLabel, &H::irTitleLabel, &H::micPositioner);

    for (auto& half : halves)
        for (const auto& knob : CabinetHalf::knobs)
            addAndMakeVisible(half.*knob.knob, -1);
    for (auto& half : halves)
        for (const auto& knob : CabinetHalf::knobs)
            addChildComponent(half.*knob.valueLabel, -1);
}

/** Binds the knobs, sliders and phase switches to their host parameters, after the view listens to them: a
    linked knob's copy goes out before the knob's own value, as the knob's listeners hear a change first. */
void CabinetComponent::bindControls()
{
    bindings.bind(blendSlider, Index::cabsBalance);
    for (auto& half : halves)
        bindings.bind(half.levelSlider, half.parameter(Offset::level));
    for (auto& half : halves)
        bindings.bind(half.phaseButton, half.parameter(Offset::phase));
    // parameter() turns an offset within a cabinet's block into the host index for that half,
    // which lets one knob table serve both cabinets.
    for (auto& half : halves)
        for (const auto& knob : CabinetHalf::knobs)
            bindings.bind(half.*knob.knob, half.parameter(knob.offset));
}

void CabinetComponent::listenToControls()
{
    for (auto& half : halves)
    {
        half.modelSelector.addListener(this);
        half.irSelector.addListener(this);
    }
    // Listening is limited to the knobs that a link can couple. The remaining knobs need no copy
    // to the partner, so their bindings are enough.
    for (const auto& link : CabinetHalf::links)
        for (auto& half : halves)
            (half.*link.knob).addListener(this);
    for (auto& half : halves)
        half.micPositioner.addMicPositionListener(this);

    for (auto& half : halves)
    {
        // The callbacks outlive this loop, so they hold the cabinet's index by value.
        const int cabinet = half.cabinet;
        half.nextMicButton.onClick = [this, cabinet] { stepInternalCabinet(cabinet, true); };
        half.previousMicButton.onClick = [this, cabinet] { stepInternalCabinet(cabinet, false); };
        half.nextIRButton.onClick = [this, cabinet] { stepImpulseResponse(cabinet, true); };
        half.previousIRButton.onClick = [this, cabinet] { stepImpulseResponse(cabinet, false); };
        half.modelSelector.clickCallback = [this] { populateCabinetSelectors(); };
        half.irSelector.clickCallback = [this, cabinet] { populateIRSelector(cabinet); };
        half.internalPowerButton.onClick = [this, cabinet] { selectCabinetType(cabinet, true); };
        half.externalPowerButton.onClick = [this, cabinet] { selectCabinetType(cabinet, false); };
        for (const auto& link : CabinetHalf::links)
        {
            // Both pointers stay valid as long as the callback: the button is a member of this
            // view's half and the key is a static metadata name.
            auto* button = &(half.*link.button);
            const auto* key = link.flag;
            button->onClick = [this, button, key] { storeCabinetLink(*button, *key); };
        }
    }
}

void CabinetComponent::setUpMidiLearn()
{
    // The targets repeat the indices used in bindControls. A control that moves to another
    // parameter has to change in both places, or MIDI learn would address the old one.
    const auto learn = [this](MidiConfigurableControl& control, int target)
    { control.setMidiLearn(&application, KavaroViews::learnDataFor(target), nullptr); };
    for (auto& half : halves)
        for (const auto& knob : CabinetHalf::knobs)
            learn(half.*knob.knob, half.parameter(knob.offset));
    for (auto& half : halves)
        learn(half.levelSlider, half.parameter(Offset::level));
    learn(blendSlider, Index::cabsBalance);
    for (auto& half : halves)
        learn(half.phaseButton, half.parameter(Offset::phase));
}

//======================================================================================================================
// Parameters and metadata.

juce::AudioProcessorParameter* CabinetComponent::hostParameter(int index) const
{
    // The JUCE array answers an index out of range with null, which is why hostValue and
    // copyToPartner test the result.
    return processor.getParameters()[index];
}

float CabinetComponent::hostValue(int index) const
{
    auto* parameter = hostParameter(index);
    return parameter != nullptr ? parameter->getValue() : 0.0f;
}

bool CabinetComponent::flag(const Pyravin::String& key) const
{
    // A value that is not a boolean counts as false, so a link is off until the metadata holds
    // true.
    const auto& value = application.getMetadataValue(key);
    return value.isBoolean() && value.boolValue();
}

//======================================================================================================================
// Idle step.

void CabinetComponent::onIdle()
{
    const float balance = hostValue(Index::cabsBalance);
    // The blend slider runs from 0 to 1 like its parameter, so the same number serves as the
    // parameter and as the slider's value.
    shownBlend.follow(blendSlider, balance, balance);
    // The flags are read once per step and handed to both halves, which keeps the two buttons of a
    // link in the same state.
    bool linked[3];
    for (int l = 0; l < 3; ++l)
        linked[l] = flag(*CabinetHalf::links[l].flag);
    for (auto& half : halves)
        half.refresh(linked);
    // The cast cuts off the fraction: a balance of 0.256 gives 25, so cabinet 1 shows 75% and
    // cabinet 2 shows 25%, and the two add up to 100. shownShare starts at -1, which no balance
    // from 0 to 1 yields, so the first step writes both labels.
    const int share = static_cast<int>(balance * 100.0f);
    if (share != shownShare)
    {
        halves[0].showBlendShare(100 - share);
        halves[1].showBlendShare(share);
        shownShare = share;
    }
}

//======================================================================================================================
// Layout.

void CabinetComponent::onResize()
{
    auto* helper = getResizeHelper();
    // Without the helper there is no scale between the reference canvas and the view, so nothing
    // can be placed.
    if (helper == nullptr)
        return;
    helper->setCenter(blendSlider, helper->getReferenceWidth() / 2, 160);
    for (auto& half : halves)
        half.layout(*helper);
}

//======================================================================================================================
// Painting.

void CabinetComponent::paint(juce::Graphics& g)
{
    // What chooses the pictures: each cabinet's picture, and whether it is drawn faded.
    juce::String key;
    // With cabinet 1 internal and pictured by CabVudaveV30Left.png, and cabinet 2 external without
    // a picture, the key is "CabVudaveV30Left.png; faded;". Anything else the drawing below comes
    // to depend on must join the key, or a change of it would not be told apart.
    for (const auto& half : halves)
        key << pictureNameOf(half) << (half.isInternal() ? ";" : " faded;");
    viewPicture.draw(g, getLocalBounds(), key, false,
                     [this](juce::Graphics& picture, juce::Rectangle<float> bounds)
                     {
                         picture.drawImage(BinaryResources::getImage("CabinetView.png"), bounds,
                                           juce::RectanglePlacement(32), false);
                         // The cabinets go over the view's own picture and under the fade, which
                         // therefore covers them as well.
                         for (const auto& half : halves)
                             drawCabinetPicture(picture, half, bounds);
                         picture.drawImage(BinaryResources::getImage("BackgroundFade.png"), bounds,
                                           juce::RectanglePlacement::stretchToFit, false);
                     });
}

juce::String CabinetComponent::pictureNameOf(const CabinetHalf& half) const
{
    const auto& value = application.getMetadataValue(half.modelKey);
    const auto name =
        value.isString() ? Pyravin::juce_ext::toJuceString(value.stringValue()) : juce::String();
    if (name.isEmpty())
        return {};
    // The text from " -" on is dropped before the lookup: "4x12 Gasoline V30 - Mic" becomes "4x12
    // Gasoline V30", whose stem gives CabVudaveV30Left.png for cabinet 1. A name without that mark
    // is looked up whole.
    const auto cut = name.indexOf(" -");
    const auto model = cut >= 0 ? name.substring(0, cut) : name;
    const auto found = cabinetImageNames.find(model);
    // A model the catalogue does not list has no picture; drawCabinetPicture then leaves its place
    // empty.
    if (found == cabinetImageNames.end())
        return {};
    return found->second + (half.cabinet == 0 ? "Left.png" : "Right.png");
}

void CabinetComponent::drawCabinetPicture(juce::Graphics& g, const CabinetHalf& half,
                                          juce::Rectangle<float> bounds) const
{
    const auto name = pictureNameOf(half);
    if (name.isEmpty())
        return;
    auto picture = BinaryResources::getImage(name);
    if (!picture.isValid())
        return;
    if (!half.isInternal())
    {
        // A copy, so the cached picture keeps its opacity.
        picture = picture.createCopy();
        picture.multiplyAllAlphas(0.4f);
    }
    g.drawImage(picture, bounds, juce::RectanglePlacement::stretchToFit, false);
}

//======================================================================================================================
// Links between the cabinets.

void CabinetComponent::copyToPartner(int partnerParameter, float value, bool dragging)
{
    // The write goes to the partner's parameter and not to its knob. CabinetHalf::refresh moves
    // that knob later without notifying listeners, so this step starts no copy back.
    if (hostParameter(partnerParameter) != nullptr)
        partnerGestures.write(partnerParameter, value, dragging);
}

void CabinetComponent::endPartnerGestures()
{
    partnerGestures.endAll();
}

void CabinetComponent::sliderValueChanged(juce::Slider* slider)
{
    for (auto& half : halves)
        for (const auto& link : CabinetHalf::links)
            if (slider == &(half.*link.knob))
            {
                // The knobs hold the normalised parameter value, so it goes to the partner
                // unconverted. The flag is read at each change, so a link switched on takes effect
                // from the next movement and does not align the two cabinets at once.
                if (flag(*link.flag))
                    copyToPartner(partnerOf(half).parameter(link.offset),
                                  static_cast<float>(slider->getValue()), draggedKnob == slider);
                return;
            }
}

void CabinetComponent::sliderDragStarted(juce::Slider* slider)
{
    // JUCE reports the start of a drag before the drag's value changes, so the copies that follow
    // find the knob marked and share one gesture. A change without a drag finds no mark.
    draggedKnob = slider;
}

void CabinetComponent::sliderDragEnded(juce::Slider* slider)
{
    // The mark is cleared by the knob that holds it, so the end of one drag does not wipe the mark
    // of another knob.
    if (draggedKnob == slider)
        draggedKnob = nullptr;
    endPartnerGestures();
}

void CabinetComponent::onMicPositionChanged(CabinetMicPositionerComponent* positioner)
{
    // The positioner moves the distance, which its link copies like the distance knob's.
    const auto& distance = CabinetHalf::links[0];
    if (!flag(*distance.flag))
        return;
    // The value comes from the host parameter and not from the positioner, so the positioner must
    // have written its distance before it reports the change. Its pressed state takes the part
    // that draggedKnob plays for a knob.
    for (auto& half : halves)
        if (positioner == &half.micPositioner)
            copyToPartner(partnerOf(half).parameter(distance.offset), half.value(distance.offset),
                          positioner->isPressed());
}

void CabinetComponent::onMicDraggingEnded(CabinetMicPositionerComponent*)
{
    // The positioner sends no slider events, so its own end of dragging has to close the partner's
    // gesture.
    endPartnerGestures();
}
