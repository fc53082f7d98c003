#include "pyravin_gui_basics/editors/AudioProcessorEditor.h"

namespace Pyravin::juce_ext
{

namespace
{
Result failure(const String& message)
{
    return Result(false, message, 0);
}
Result success()
{
    return Result(true, "OK", 0);
}

int tailSamples(double sampleRate, double tailSeconds)
{
    return static_cast<int>(sampleRate * tailSeconds);
}
} // namespace

AudioProcessorEditor::AudioProcessorEditor(AudioApplicationEditor* master, const ParameterBinder* binder)
    : masterEditor(master), parameterBinder(binder)
{
    setViewportIgnoreDragFlag(true);
    copyAudioSettings();
}

AudioProcessorEditor::~AudioProcessorEditor()
{
    resizeHelper.reset();
}

void AudioProcessorEditor::setMasterEditor(AudioApplicationEditor* editor)
{
    masterEditor = editor;
    copyAudioSettings();
}

void AudioProcessorEditor::copyAudioSettings()
{
    if (auto* app = getAudioApplication())
    {
        sampleRate = static_cast<float>(app->getSampleRate());
        blockSize = app->getBlockSize();
        latency = static_cast<float>(app->getLatencySamples());
        tailLength = tailSamples(static_cast<double>(sampleRate), app->getTailLengthSeconds());
    }
}

juce::AudioProcessor* AudioProcessorEditor::getAudioApplication() const
{
    return masterEditor != nullptr ? &masterEditor->getAudioApplication() : nullptr;
}

EditorApplicationAccess* AudioProcessorEditor::applicationAccess() const
{
    return dynamic_cast<EditorApplicationAccess*>(getAudioApplication());
}

juce::AudioProcessorParameter* AudioProcessorEditor::hostParameter(int index) const
{
    auto* app = getAudioApplication();
    return app != nullptr ? app->getParameters()[index] : nullptr;
}

void AudioProcessorEditor::addControlledInstance(ProgrammableComponent* instance)
{
    controlledInstances.push_back(instance);
    onControlledInstanceAdded(instance);
}

void AudioProcessorEditor::resetControlledInstances()
{
    if (controlledInstances.empty())
        return;
    const auto former = std::move(controlledInstances);
    controlledInstances.clear();
    for (auto* instance : former)
        onControlledInstanceRemoved(instance);
}

void AudioProcessorEditor::setResizable(int width, int height)
{
    if (resizeHelper != nullptr)
        return;
    resizeHelper = std::make_unique<ComponentResizeHelper>(this, width, height);
    setSize(width, height);
}

void AudioProcessorEditor::resizeToReferenceSize()
{
    if (resizeHelper != nullptr)
        setSize(resizeHelper->getReferenceWidth(), resizeHelper->getReferenceHeight());
}

bool AudioProcessorEditor::isSkippingNextIdleCall() const
{
    return (idleCounter + 1) % static_cast<uint64_t>(idleDivider) != 0;
}

const String& AudioProcessorEditor::getAudioProcessorParameterName(int index) const
{
    static const String unknown("Unknown");
    if (bindingMode == directMode && !controlledInstances.empty())
        return controlledInstances.front()->getParameterName(index);
    if (bindingMode == binderMode && parameterBinder != nullptr && parameterBinder->hasReverseBinding(index))
        if (auto* access = applicationAccess())
            return access->getEditorCurrentProgram().getParameterName(
                parameterBinder->getReverseBinding(index));
    return unknown;
}

float AudioProcessorEditor::getAudioProcessorParameterValue(int index) const
{
    if (bindingMode == directMode && !controlledInstances.empty())
        return controlledInstances.front()->getParameterValue(index);
    if (bindingMode == binderMode && parameterBinder != nullptr && parameterBinder->hasReverseBinding(index))
        if (auto* access = applicationAccess())
            return access->getEditorCurrentProgram().getParameterValue(
                parameterBinder->getReverseBinding(index));
    return 0.0f;
}

Result AudioProcessorEditor::setAudioProcessorParameterValue(int index, float value, bool withGesture)
{
    if (bindingMode == directMode)
    {
        bool allAccepted = true;
        for (auto* instance : controlledInstances)
            if (index < instance->getNumParameters() && !instance->setParameterValue(index, value))
                allAccepted = false;
        return allAccepted ? success() : failure("KO");
    }
    if (bindingMode != binderMode)
        return failure("KO");
    if (parameterBinder == nullptr || !parameterBinder->hasReverseBinding(index))
        return failure(String("Parameter binding not found for index: ") + index);
    auto* parameter = hostParameter(parameterBinder->getReverseBinding(index));
    if (parameter == nullptr)
        return failure("KO");
    if (withGesture)
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost(value);
        parameter->endChangeGesture();
    }
    else
    {
        parameter->setValue(value);
    }
    return success();
}

Result AudioProcessorEditor::setAudioProcessorParameterValueInRange(int index, float value, bool)
{
    if (bindingMode == directMode)
    {
        bool allAccepted = true;
        for (auto* instance : controlledInstances)
            if (index < instance->getNumParameters() && !instance->setParameterValueInRange(index, value))
                allAccepted = false;
        return allAccepted ? success() : failure("KO");
    }
    if (bindingMode != binderMode)
        return failure("KO");
    if (parameterBinder != nullptr && parameterBinder->hasReverseBinding(index))
        return failure("Not supported");
    return failure(String("Parameter binding not found for index: ") + index);
}

Result AudioProcessorEditor::setAudioProcessorMetadataValue(const String& key, const Variant& value, bool)
{
    if (bindingMode == directMode)
    {
        bool allAccepted = true;
        for (auto* instance : controlledInstances)
            if (!instance->setMetadataValue(key, value).isSuccess())
                allAccepted = false;
        return allAccepted ? success() : failure("KO");
    }
    if (bindingMode != binderMode)
        return failure("KO");
    if (parameterBinder == nullptr || !parameterBinder->hasMetadataReverseBinding(key))
        return failure(String("Metadata binding not found for key: ") + key);
    auto* access = applicationAccess();
    if (access == nullptr)
        return failure("KO");
    return access->setEditorMetadataValue(parameterBinder->getMetadataReverseBinding(key), value);
}

Result AudioProcessorEditor::resetAudioProcessorToDefaultSettings(bool withGesture)
{
    if (bindingMode == directMode)
    {
        for (auto* instance : controlledInstances)
            instance->resetToPrototypeProgram();
        return success();
    }
    if (bindingMode != binderMode)
        return failure("KO");
    for (int i = 0; parameterBinder != nullptr && i < parameterBinder->size(); ++i)
    {
        if (!parameterBinder->hasReverseBinding(i))
            continue;
        auto* parameter = hostParameter(parameterBinder->getReverseBinding(i));
        if (parameter == nullptr)
            continue;
        const float value = parameter->getDefaultValue();
        if (withGesture)
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost(value);
            parameter->endChangeGesture();
        }
        else
        {
            parameter->setValue(value);
        }
    }
    return success();
}

void AudioProcessorEditor::idle(bool force)
{
    if (!force && !isShowing())
        return;
    auto* app = getAudioApplication();
    if (app == nullptr)
        return;
    ++idleCounter;
    if (idleCounter % static_cast<uint64_t>(idleDivider) != 0)
        return;
    const int newBlockSize = app->getBlockSize();
    const auto newLatency = static_cast<float>(app->getLatencySamples());
    const auto newSampleRate = static_cast<float>(app->getSampleRate());
    const double tailSeconds = app->getTailLengthSeconds();
    if (!(newSampleRate == sampleRate))
        onSampleRateChange(newSampleRate);
    const int newTail = tailSamples(static_cast<double>(newSampleRate), tailSeconds);
    if (newBlockSize != blockSize)
        onBlockSizeChange(newBlockSize);
    if (!(newLatency == latency))
        onLatencyChange(static_cast<int>(newLatency));
    if (newTail != tailLength)
        onTailLengthChange(newTail);
    if (routingMode != Pyravin::AudioProcessor::RoutingMode::Mono)
        onRoutingModeChange(Pyravin::AudioProcessor::RoutingMode::Mono);
    if (processingMode != Pyravin::AudioProcessor::ProcessingMode::Process)
        onProcessingModeChange(Pyravin::AudioProcessor::ProcessingMode::Process);
    sampleRate = newSampleRate;
    blockSize = newBlockSize;
    latency = newLatency;
    tailLength = newTail;
    routingMode = Pyravin::AudioProcessor::RoutingMode::Mono;
    processingMode = Pyravin::AudioProcessor::ProcessingMode::Process;
    onIdle();
}

} // namespace Pyravin::juce_ext
