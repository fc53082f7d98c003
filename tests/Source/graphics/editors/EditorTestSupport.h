#pragma once

// What the editor tests share: slot instances built by the model factory with the user interface's editor
// maker, their panels, and synthetic drags and clicks at reference-canvas points.

#include "GuiTestEnvironment.h"
#include "KavaroModuleEditor.h"
#include "engine/slots/ModelFactory.h"
#include "graphics/modules/ModuleEditorHandle.h"
#include "pyravin_core/messaging/MessageListener.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace EditorTest
{

/** Plays the slot controller's part for the panels of instances built without one: a value a panel sends
    reaches its instance's two processors as the controller writes a value that has no host parameter, and
    a reset gives both their defaults. */
class ControllerStandIn final : public Pyravin::MessageListener
{
public:
    static ControllerStandIn& get()
    {
        static ControllerStandIn standIn;
        return standIn;
    }
    void serve(KavaroModule::Instance& instance)
    {
        auto& panel = instance.getEditor()->getMessageBroadcaster();
        served[&panel] = &instance;
        panel.attachListener(this);
    }
    void onMessage(Pyravin::MessageBroadcaster* sender, const Pyravin::Message& message) override
    {
        const auto found = served.find(sender);
        if (found == served.end())
            return;
        if (message.type == KavaroModuleEditorMessage::DefaultsRequested)
        {
            found->second->getProcessor(0).resetToPrototypeProgram();
            found->second->getProcessor(1).resetToPrototypeProgram();
        }
        if (message.type != KavaroModuleEditorMessage::ParameterValue)
            return;
        const auto* change =
            static_cast<const KavaroModuleEditorMessage::ParameterValuePayload*>(message.payload);
        KavaroModule::setOnBothProcessors(found->second->getProcessor(0), found->second->getProcessor(1),
                                          change->index, change->value);
    }

private:
    /** Keyed by panel; an entry outlives its instance until a panel at the same address replaces it. */
    std::map<const Pyravin::MessageBroadcaster*, KavaroModule::Instance*> served;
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

/** Records the panel's messages as short texts: "value 3 0.5000", "begin 3", "end 3", "learn 2 1", ... */
struct MessageLog : Pyravin::MessageListener
{
    void onMessage(Pyravin::MessageBroadcaster*, const Pyravin::Message& message) override
    {
        using M = KavaroModuleEditorMessage;
        const auto* value = static_cast<const M::ParameterValuePayload*>(message.payload);
        switch (message.type)
        {
        case M::ParameterValue:
            events.push_back("value " + std::to_string(value->index) + " " +
                             juce::String(value->value, 4).toStdString());
            break;
        case M::GestureBegin:
            events.push_back("begin " + std::to_string(value->index));
            break;
        case M::GestureEnd:
            events.push_back("end " + std::to_string(value->index));
            break;
        case M::DefaultsRequested:
            events.push_back("defaults");
            break;
        default:
            events.push_back("type " + std::to_string(message.type));
        }
    }
    std::vector<std::string> events;
};

} // namespace EditorTest
