/*
 * Turns a panel's table into live controls and carries values between them and the slot.
 * Construction makes the controls, binds them and then attaches their labels; processors arrive
 * later and bring the parameter definitions and label ranges. Idle steps refresh the attachments,
 * while changes leave through the slot's editing interface together with the panel's handle, and
 * are dropped when no such interface is set. The table's rows, the controls and the labels are
 * parallel lists, so one row index must mean the same control in all three.
 */
#include "graphics/modules/KavaroModuleEditor.h"

#include "graphics/resources/BinaryResources.h"
#include "pyravin_core/text/JuceStringBridge.h"
#include "pyravin_gui_basics/controls/FilmStripButtons.h"
#include "pyravin_gui_basics/controls/FilmStripKnob.h"
#include "pyravin_gui_basics/controls/FilmStripMultiStateButton.h"
#include "pyravin_gui_basics/controls/ImageSlider.h"
#include "pyravin_gui_basics/controls/MidiConfigurableControl.h"

#include <algorithm>
#include <stdexcept>

namespace
{
Pyravin::Result failure()
{
    return Pyravin::Result(false, "KO", 0);
}

using Kind = PanelControl::Kind;

// Makes the unbound, unplaced control for a row. Toggle, footswitch and lamp leave the switch
// together because they share one button class and differ only in the two settings made after it.
std::unique_ptr<juce::Component> makeControl(const PanelControl& row, const juce::Image& strip)
{
    switch (row.kind)
    {
    case Kind::knob:
        return std::make_unique<FilmStripKnob>(strip, row.frames, row.inverted, juce::String());
    case Kind::fader:
        return std::make_unique<ImageSlider>(strip, row.frames, juce::Slider::LinearVertical, juce::String());
    case Kind::selector:
        return std::make_unique<FilmStripMultiStateButton>(strip, row.frames, row.inverted, juce::String());
    case Kind::kick:
        return std::make_unique<FilmStripKickButton>(strip, row.inverted, juce::String());
    case Kind::toggle:
    case Kind::footswitch:
    case Kind::lamp:
        break;
    }
    auto toggle = std::make_unique<FilmStripToggleButton>(strip, row.inverted, juce::String());
    toggle->showsDownState = row.kind == Kind::footswitch;
    // A disabled button ignores clicks, so a lamp only displays its state; it can still be bound
    // to a parameter like any other button.
    toggle->setEnabled(row.kind != Kind::lamp);
    return toggle;
}
} // namespace

KavaroModuleEditor::KavaroModuleEditor(Pyravin::juce_ext::AudioApplicationEditor* masterEditor)
    : Pyravin::juce_ext::AudioProcessorEditor(masterEditor)
{
}

KavaroModuleEditor::KavaroModuleEditor(Pyravin::juce_ext::AudioApplicationEditor* masterEditor,
                                       const PanelTable& panelTable)
    : KavaroModuleEditor(masterEditor)
{
    // The table must be stored first, since building reads its rows and its model name. Labels
    // come last because attaching one looks up the parameter its knob is already bound to.
    table = panelTable;
    buildTableControls();
    attachTableLabels();
}

KavaroModuleEditor::~KavaroModuleEditor() = default;

// Works in separate passes over the rows. JUCE stacks later children above earlier ones, so adding
// the labels after all the controls keeps a label from being hidden by the control of a later row.
void KavaroModuleEditor::buildTableControls()
{
    for (const PanelControl& row : table.controls)
        tableControls.push_back(makeControl(row, panelImage(row.strip)));
    for (size_t row = 0; row < table.controls.size(); ++row)
    {
        const int parameter = table.controls[row].parameter;
        juce::Component& control = *tableControls[row];
        // An unbound control gets no attachment, so idle does not refresh it and getBinding
        // answers -1 for it. A bound one must be a Slider or a Button, as the pointer from the
        // cast is dereferenced.
        if (parameter == PanelControl::unbound)
            addAndMakeVisible(control);
        else if (auto* slider = dynamic_cast<juce::Slider*>(&control))
            addControlAndBind(slider, parameter, true, true);
        else
            addControlAndBind(dynamic_cast<juce::Button*>(&control), parameter, true, true);
    }
    for (const PanelControl& row : table.controls)
    {
        // The empty entry is added before the row is examined, so a row without a label still
        // holds a null place and the label indices stay in step with the rows.
        auto& label = tableLabels.emplace_back();
        if (row.label.writes == PanelControl::Label::Writes::nothing)
            continue;
        label = std::make_unique<KnobListeningValueLabel>();
        addChildComponent(*label);
    }
}

// Attaches the labels that show their control's value; a label with other content stays
// unattached. The order of attaching becomes the order of getValueLabels. A non-empty labelOrder
// replaces row order completely: with rows A, B, C and the order C, A, the list is C, A and B is
// not attached.
void KavaroModuleEditor::attachTableLabels()
{
    const auto attach = [this](size_t row)
    {
        const PanelControl& control = table.controls[row];
        if (control.label.writes != PanelControl::Label::Writes::value)
            return;
        auto& knob = *tableControls[row];
        // Only faders and film-strip knobs can carry a value label: any control other than a fader
        // is cast to a knob by reference, which throws std::bad_cast if it is something else.
        if (control.kind == Kind::fader)
            attachValueLabel(dynamic_cast<ImageSlider&>(knob), *tableLabels[row], control.label.display);
        else
            attachValueLabel(dynamic_cast<FilmStripKnob&>(knob), *tableLabels[row], control.label.display);
    };
    if (table.labelOrder.empty())
        for (size_t row = 0; row < table.controls.size(); ++row)
            attach(row);
    for (const char* name : table.labelOrder)
        attach(indexOf(name));
}

// Compares the text of the names and returns the first match, so names should be unique within a
// table. An unknown name throws, which also stops the constructor when labelOrder holds a misspelt
// one.
size_t KavaroModuleEditor::indexOf(std::string_view name) const
{
    for (size_t row = 0; row < table.controls.size(); ++row)
        if (name == table.controls[row].name)
            return row;
    throw std::out_of_range("no panel control named " + std::string(name));
}

KnobListeningValueLabel& KavaroModuleEditor::labelOf(std::string_view name) const
{
    return *tableLabels.at(indexOf(name));
}

// Rows without a label are skipped, so positions match those of controlsOfKind only when each row
// of the kind has one. With three faders of which the second has no label, entry 1 here belongs to
// the third fader.
std::vector<KnobListeningValueLabel*> KavaroModuleEditor::labelsOfKind(PanelControl::Kind kind) const
{
    std::vector<KnobListeningValueLabel*> found;
    for (size_t row = 0; row < table.controls.size(); ++row)
        if (table.controls[row].kind == kind && tableLabels[row] != nullptr)
            found.push_back(tableLabels[row].get());
    return found;
}

juce::Image KavaroModuleEditor::panelImage(const char* name) const
{
    return BinaryResources::getImage(name, table.model);
}

void KavaroModuleEditor::onResize()
{
    for (size_t row = 0; row < table.controls.size(); ++row)
    {
        const PanelControl& place = table.controls[row];
        // This scale works about the panel's origin, so it shifts a control as well as resizing
        // it; the centring below runs with the transform already in place.
        tableControls[row]->setTransform(place.scale == 1.0f ? juce::AffineTransform()
                                                             : juce::AffineTransform::scale(place.scale));
    }
    if (auto* helper = getResizeHelper())
        for (size_t row = 0; row < table.controls.size(); ++row)
        {
            const PanelControl& place = table.controls[row];
            helper->setCenter(*tableControls[row], place.x, place.y);
            if (tableLabels[row] != nullptr)
                helper->setCenterPreservingSize(*tableLabels[row], place.label.x, place.label.y);
        }
}

// A control that does not implement MidiConfigurableControl is passed over silently, so callers
// can ask for MIDI learn on any component.
void KavaroModuleEditor::enableMidiLearn(juce::Component& control, int parameterIndex, bool midiLearnable)
{
    auto* configurable = dynamic_cast<MidiConfigurableControl*>(&control);
    if (configurable == nullptr || !midiLearnable)
        return;
    Pyravin::MidiLearnRequest::Data data;
    data.parameterId = parameterIndex;
    configurable->setMidiLearn(this, data, nullptr);
}

template <typename Control>
void KavaroModuleEditor::attachAndAdd(Control& control, int parameterIndex, bool visible, bool midiLearnable)
{
    // ParameterAttachment::Target is a private base, so the conversion has to happen here inside
    // the class; make_unique could not do it from a plain reference to the panel.
    ParameterAttachment::Target& target = *this;
    // The attachments are declared after the table's controls and so are destroyed before them.
    // Controls should be bound before the processors arrive, because onControlledInstanceAdded
    // hands definitions to the attachments that exist at that moment.
    attachments.push_back(std::make_unique<ParameterAttachment>(target, control, parameterIndex));
    if (visible)
        addAndMakeVisible(&control, -1);
    else
        addChildComponent(&control, -1);
    enableMidiLearn(control, parameterIndex, midiLearnable);
}

void KavaroModuleEditor::addControlAndBind(juce::Slider* slider, int parameterIndex, bool visible,
                                           bool midiLearnable)
{
    attachAndAdd(*slider, parameterIndex, visible, midiLearnable);
}

void KavaroModuleEditor::addControlAndBind(juce::Button* button, int parameterIndex, bool visible,
                                           bool midiLearnable)
{
    attachAndAdd(*button, parameterIndex, visible, midiLearnable);
}

int KavaroModuleEditor::getBinding(const juce::Component& control) const
{
    for (const auto& attachment : attachments)
        if (attachment->isAttachedTo(control))
            return attachment->getParameter();
    return -1;
}

juce::Rectangle<int> KavaroModuleEditor::getReferenceBounds() const
{
    const auto* helper = getResizeHelper();
    return helper != nullptr ? juce::Rectangle<int>(helper->getReferenceWidth(), helper->getReferenceHeight())
                             : juce::Rectangle<int>();
}

void KavaroModuleEditor::idle(bool force)
{
    // A skipped step leaves out just the refresh of the controls; the base class's idle runs
    // either way.
    if (!isSkippingNextIdleCall())
        for (const auto& attachment : attachments)
            attachment->refresh();
    Pyravin::juce_ext::AudioProcessorEditor::idle(force);
}

bool KavaroModuleEditor::acceptsParameterValue(int index, float value) const
{
    if (processors.empty())
        return false;
    for (const auto* processor : processors)
    {
        // A processor without this parameter has no say. With processors of 20 and 12 parameters,
        // index 15 is put to the first one alone.
        if (index < 0 || index >= processor->getNumParameters())
            continue;
        // The lock is tested first, and the veto is then asked about the value the processor would
        // actually hold, which may differ from the one requested.
        if ((processor->getParameterFlags(index) & Pyravin::ParametricComponent::Flags::Locked) != 0 ||
            !processor->isParameterValueChangeAllowed(index, processor->heldParameterValue(index, value)))
            return false;
    }
    return true;
}

juce::String KavaroModuleEditor::getParameterTitle(int index) const
{
    return getAudioProcessorParameterName(index).toJuceString();
}

float KavaroModuleEditor::getParameterValue(int index) const
{
    return getAudioProcessorParameterValue(index);
}

void KavaroModuleEditor::beginGesture(int index)
{
    if (slotEditing != nullptr)
        slotEditing->beginGesture(slotHandle, index);
}

// Sends without asking whether the value is acceptable, so a caller must check
// acceptsParameterValue beforehand, as setAudioProcessorParameterValue does.
void KavaroModuleEditor::setParameter(int index, float value)
{
    if (slotEditing != nullptr)
        slotEditing->setParameter(slotHandle, index, value);
}

void KavaroModuleEditor::endGesture(int index)
{
    if (slotEditing != nullptr)
        slotEditing->endGesture(slotHandle, index);
}

Pyravin::Result KavaroModuleEditor::setAudioProcessorParameterValue(int index, float value, bool)
{
    // Checking before the gesture begins means a refused value leaves no gesture open. The gesture
    // is sent whatever the unnamed last argument says.
    if (!acceptsParameterValue(index, value))
        return failure();
    beginGesture(index);
    setParameter(index, value);
    endGesture(index);
    return Pyravin::Result(true, "OK", 0);
}

Pyravin::Result KavaroModuleEditor::setAudioProcessorMetadataValue(const Pyravin::String& key,
                                                                   const Pyravin::Variant& value,
                                                                   bool withGesture)
{
    if (processors.empty())
        return failure();
    // The base class makes the change first, so the controller hears of a key only after its new
    // value has been accepted.
    auto result =
        Pyravin::juce_ext::AudioProcessorEditor::setAudioProcessorMetadataValue(key, value, withGesture);
    if (result.isSuccess() && slotEditing != nullptr)
        slotEditing->metadataChanged(slotHandle, key);
    return result;
}

void KavaroModuleEditor::restoreDefaultSettings()
{
    if (!processors.empty() && slotEditing != nullptr)
        slotEditing->resetToDefaults(slotHandle);
}

void KavaroModuleEditor::onControlledInstanceAdded(Pyravin::ProgrammableComponent* instance)
{
    // The instance joins the list before anything else because getParameterRange, used below,
    // reads the first entry. Attachments take the definition of each processor, but labels take
    // their range from the first alone.
    processors.push_back(instance);
    for (const auto& attachment : attachments)
        attachment->takeDefinition(*instance);
    if (processors.size() == 1)
        for (const ValueLabel& entry : valueLabels)
        {
            entry.label->textMapper = mapperFor(getParameterRange(entry.parameterIndex), entry.display);
            // A new text mapper does not move the knob, so the slider callback is called by hand
            // to rewrite the label's text.
            entry.label->sliderValueChanged(entry.knob);
        }
}

Pyravin::ParameterTextToValueMapper<double> KavaroModuleEditor::mapperFor(const Pyravin::Range<float>& range,
                                                                          const ValueDisplay& display)
{
    // Maps a parameter value to the number shown: with offset -12 and scale 24, a range of 0 to 1
    // reads as -12 to 12. Both ends are converted, while the scale type passes through unchanged.
    const auto shown = [&display](float value)
    { return display.offset + display.scale * static_cast<double>(value); };
    return Pyravin::ParameterTextToValueMapper<double>(shown(range.start), shown(range.end), range.scaleType,
                                                       display.decimals, display.unit);
}

Pyravin::Range<float> KavaroModuleEditor::getParameterRange(int index) const
{
    // The emptiness test must come first, as front() on an empty vector is undefined. An index of
    // -1 from getBinding also ends here and gets the default range.
    if (processors.empty() || index < 0 || index >= processors.front()->getNumParameters())
        return {};
    return processors.front()->getParameterRange(index);
}

void KavaroModuleEditor::onControlledInstanceRemoved(Pyravin::ProgrammableComponent* instance)
{
    // Removing an instance that is not in the list changes nothing. If the first one goes, the
    // next in line supplies the ranges from then on.
    processors.erase(std::remove(processors.begin(), processors.end(), instance), processors.end());
}

void KavaroModuleEditor::onMidiLearn(const Pyravin::MidiLearnRequest& request)
{
    // Requests with a scope other than 0 or 1 are ignored.
    if ((request.scope == 0 || request.scope == 1) && slotEditing != nullptr)
        slotEditing->learnMidi(slotHandle, request.scope, request.data);
}

void KavaroModuleEditor::paintStretchedWithFade(juce::Graphics& g, const char* backgroundName)
{
    backgroundPicture.draw(g, getLocalBounds(), backgroundName, false,
                    [this, backgroundName](juce::Graphics& picture, juce::Rectangle<float> bounds)
                    {
                        picture.drawImage(panelImage(backgroundName), bounds,
                                          juce::RectanglePlacement::stretchToFit, false);
                        // The fade is drawn second so that it lies over the model's picture, and
                        // both stretch to the same bounds so they stay aligned at any panel shape.
                        // It is fetched without the model's name.
                        picture.drawImage(BinaryResources::getImage("BackgroundFade.png"), bounds,
                                          juce::RectanglePlacement::stretchToFit, false);
                    });
}

void KavaroModuleEditor::paintCentred(juce::Graphics& g, const char* backgroundName)
{
    backgroundPicture.draw(g, getLocalBounds(), backgroundName, false,
                    [this, backgroundName](juce::Graphics& picture, juce::Rectangle<float> bounds) {
                        // Fitting keeps the proportions and can leave strips undrawn: a square
                        // picture in bounds of 800 x 600 becomes 600 x 600 with 100 pixels free on
                        // either side.
                        picture.drawImage(panelImage(backgroundName), bounds, juce::RectanglePlacement::centred,
                                          false);
                    });
}

void KavaroModuleEditor::setParameterFromButton(int index, float value)
{
    // The result is dropped, so a button whose value is refused gets no notice and the parameter
    // keeps its value.
    setAudioProcessorParameterValue(index, value, true);
}
