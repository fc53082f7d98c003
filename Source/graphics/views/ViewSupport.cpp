/*
 * Finds the JUCE processor and the slot editors that views are built from, and converts values for
 * their controls, keeping no state of its own.
 */
#include "graphics/views/ViewSupport.h"

#include "graphics/modules/ModuleEditorHandle.h"
#include "juce_ext/AudioApplication.h"

#include <stdexcept>

namespace KavaroViews
{

juce::AudioProcessor& processorOf(KavaroAudioApplication& application)
{
    // Views call this in their initialiser lists, so a missing bridge throws before their base
    // class is built.
    if (auto* processor = Pyravin::juce_ext::AudioApplication::getBridgeOf(application))
        return *processor;
    throw std::logic_error("The application has no JUCE processor to build a view on");
}

KavaroModuleEditor* editorOf(const KavaroModule::Instance* instance)
{
    return instance != nullptr ? ModuleEditorHandle::editorOf(instance->getEditor()) : nullptr;
}

Pyravin::MidiLearnRequest::Data learnDataFor(int target)
{
    Pyravin::MidiLearnRequest::Data data;
    data.parameterId = target;
    // The limits match the normalised range of JUCE host parameters.
    data.min = 0.0f;
    data.max = 1.0f;
    data.value = Pyravin::Variant::null;
    data.tap = false;
    return data;
}

float sessionNumber(const Pyravin::Variant& value)
{
    // The narrowing keeps about seven significant digits: 16777217 reads as 16777216.
    if (value.isInteger())
        return static_cast<float>(value.intValue());
    if (value.isDouble())
        return static_cast<float>(value.doubleValue());
    return 0.0f;
}

} // namespace KavaroViews
