#pragma once

// What the editor tests share: slot instances built by the model factory with the user interface's editor
// maker, their panels, and synthetic drags and clicks at reference-canvas points.

#include "GuiTestEnvironment.h"
#include "engine/slots/ModelFactory.h"
#include "graphics/modules/KavaroModuleEditor.h"
#include "graphics/modules/ModuleEditorHandle.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace EditorTest
{

/** Plays the slot controller's part for the panels of instances built without one: a value a panel sends
    reaches its instance's two processors as the controller writes it, and a reset gives both their defaults.
 */
class ControllerStandIn final : public KavaroSlotEditing
{
public:
    static ControllerStandIn& get()
    {
        static ControllerStandIn standIn;
        return standIn;
    }
    void serve(KavaroModule::Instance& instance)
    {
        served[instance.getEditor()] = &instance;
        instance.getEditor()->reportTo(this);
    }
    void beginGesture(const KavaroModuleEditorHandle*, int) override {}
    void setParameter(const KavaroModuleEditorHandle* from, int parameter, float value) override
    {
        if (const auto found = served.find(from); found != served.end())
            KavaroModule::setOnBothProcessors(found->second->getProcessor(0), found->second->getProcessor(1),
                                              parameter, value);
    }
    void endGesture(const KavaroModuleEditorHandle*, int) override {}
    void resetToDefaults(const KavaroModuleEditorHandle* from) override
    {
        if (const auto found = served.find(from); found != served.end())
        {
            found->second->getProcessor(0).resetToPrototypeProgram();
            found->second->getProcessor(1).resetToPrototypeProgram();
        }
    }
    void metadataChanged(const KavaroModuleEditorHandle*, const Pyravin::String&) override {}
    void learnMidi(const KavaroModuleEditorHandle*, int, const Pyravin::MidiLearnRequest::Data&) override {}

private:
    /** Keyed by editor handle; an entry outlives its instance until a handle at the same address replaces it.
     */
    std::map<const KavaroModuleEditorHandle*, KavaroModule::Instance*> served;
};

/** A slot instance of the model, its processors at their slot defaults, with its panel, whose values reach
    the processors through the controller's stand-in. */
inline std::unique_ptr<KavaroModule::Instance> makeInstance(Kavaro::Model::Value model)
{
    std::unique_ptr<KavaroModule::Instance> instance(
        Kavaro::ModelFactory::getBuilder(model)(Kavaro::Model::getDescriptor(model)->name));
    if (instance != nullptr && instance->getEditor() != nullptr)
        ControllerStandIn::get().serve(*instance);
    return instance;
}

inline KavaroModuleEditor& panelOf(const KavaroModule::Instance& instance)
{
    KavaroModuleEditor* editor = ModuleEditorHandle::editorOf(instance.getEditor());
    if (editor == nullptr)
        throw std::runtime_error("the instance has no panel");
    // Shown as a slot view shows it, so that it takes mouse events and hit tests find its children.
    editor->setVisible(true);
    return *editor;
}

/** The topmost visible child under a reference point of the panel at its current size. */
inline juce::Component* childAt(KavaroModuleEditor& panel, int x, int y)
{
    const double r = static_cast<double>(panel.getHeight()) / panel.getReferenceBounds().getHeight();
    const juce::Point<int> point(juce::roundToInt(x * r), juce::roundToInt(y * r));
    juce::Component* hit = panel.getComponentAt(point);
    return hit == &panel ? nullptr : hit;
}

/** A vertical mouse drag of dy pixels (negative: up) on the child under the reference point. */
inline juce::Component* dragAt(KavaroModuleEditor& panel, int x, int y, float dy)
{
    juce::Component* child = childAt(panel, x, y);
    if (child == nullptr)
        return nullptr;
    const double r = static_cast<double>(panel.getHeight()) / panel.getReferenceBounds().getHeight();
    const auto start =
        child->getLocalPoint(&panel, juce::Point<int>(juce::roundToInt(x * r), juce::roundToInt(y * r)))
            .toFloat();
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
    child->mouseDown(PyravinTest::mouseEventOn(*child, start, left, 1, start));
    for (int step = 1; step <= 4; ++step)
        child->mouseDrag(PyravinTest::mouseEventOn(*child, start + juce::Point<float>(0.0f, dy * step / 4.0f),
                                                   left, 1, start));
    child->mouseUp(PyravinTest::mouseEventOn(*child, start + juce::Point<float>(0.0f, dy),
                                             juce::ModifierKeys(), 1, start));
    return child;
}

/** A click as JUCE delivers it to a button (enabled buttons only), with its messages dispatched. */
inline void click(juce::Button& button)
{
    button.triggerClick();
    PyravinTest::dispatchPendingMessages(5);
}

/** The values of a processor's parameters. */
inline std::vector<float> valuesOf(const Pyravin::ProgrammableComponent& processor)
{
    std::vector<float> values;
    for (int i = 0; i < processor.getNumParameters(); ++i)
        values.push_back(processor.getParameterValue(i));
    return values;
}

/** Records what a panel sends as short texts ("value 3 0.5000", "begin 3", "end 3", "defaults", "learn 0 2",
    "metadata Style") while it listens to it, passing everything on to the one the panel reported to before.
 */
struct MessageLog final : KavaroSlotEditing
{
    ~MessageLog() override { stopListening(); }
    void listenTo(KavaroModuleEditor& panel)
    {
        stopListening();
        listened = &panel;
        next = panel.getSlotEditing();
        panel.reportTo(this, panel.getSlotHandle());
    }
    void stopListening()
    {
        if (listened != nullptr)
            listened->reportTo(next, listened->getSlotHandle());
        listened = nullptr;
        next = nullptr;
    }

    void beginGesture(const KavaroModuleEditorHandle* from, int parameter) override
    {
        events.push_back("begin " + std::to_string(parameter));
        if (next != nullptr)
            next->beginGesture(from, parameter);
    }
    void setParameter(const KavaroModuleEditorHandle* from, int parameter, float value) override
    {
        events.push_back("value " + std::to_string(parameter) + " " + juce::String(value, 4).toStdString());
        if (next != nullptr)
            next->setParameter(from, parameter, value);
    }
    void endGesture(const KavaroModuleEditorHandle* from, int parameter) override
    {
        events.push_back("end " + std::to_string(parameter));
        if (next != nullptr)
            next->endGesture(from, parameter);
    }
    void resetToDefaults(const KavaroModuleEditorHandle* from) override
    {
        events.push_back("defaults");
        if (next != nullptr)
            next->resetToDefaults(from);
    }
    void metadataChanged(const KavaroModuleEditorHandle* from, const Pyravin::String& key) override
    {
        events.push_back("metadata " + key.toStdString());
        if (next != nullptr)
            next->metadataChanged(from, key);
    }
    void learnMidi(const KavaroModuleEditorHandle* from, int scope,
                   const Pyravin::MidiLearnRequest::Data& request) override
    {
        events.push_back("learn " + std::to_string(scope) + " " + std::to_string(request.parameterId));
        if (next != nullptr)
            next->learnMidi(from, scope, request);
    }

    std::vector<std::string> events;

private:
    KavaroModuleEditor* listened = nullptr;
    KavaroSlotEditing* next = nullptr;
};

} // namespace EditorTest
