/*
 * Keeps a copy of the application's audio settings and, on idle ticks, compares it with the
 * current ones to call a change hook for each difference. The application is reached through the
 * master editor; without one, idle() does nothing. Parameter queries go to the first controlled
 * instance, while metadata is written to all of them.
 */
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

// 0.5 seconds at 44100 Hz give 22050 samples; a fraction is cut off.
int tailSamples(double sampleRate, double tailSeconds)
{
    return static_cast<int>(sampleRate * tailSeconds);
}
} // namespace

AudioProcessorEditor::AudioProcessorEditor(AudioApplicationEditor* master) : masterEditor(master)
{
    // Keeps a drag that starts in this editor from scrolling a surrounding viewport.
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
    // Taking the new application's settings here means the next idle tick does not report them as
    // changes; without an application the old values stay.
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

void AudioProcessorEditor::addControlledInstance(ProgrammableComponent* instance)
{
    // The pointer is kept as it is and not deleted here, so the instance must outlive its entry;
    // adding it twice lists it twice.
    controlledInstances.push_back(instance);
    onControlledInstanceAdded(instance);
}

void AudioProcessorEditor::resetControlledInstances()
{
    if (controlledInstances.empty())
        return;
    // The list is emptied before the hooks run, so they see no instances and may add new ones
    // without disturbing this loop.
    const auto former = std::move(controlledInstances);
    controlledInstances.clear();
    for (auto* instance : former)
        onControlledInstanceRemoved(instance);
}

void AudioProcessorEditor::setResizable(int width, int height)
{
    if (resizeHelper != nullptr)
        return;
    // Created before setSize(), so that a resize it triggers already finds the helper.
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
    // Adds 1 because idle() counts before it tests: with a divider of 3, a counter of 1 means the
    // next call is skipped, a counter of 2 that it is not.
    return (idleCounter + 1) % static_cast<uint64_t>(idleDivider) != 0;
}

const String& AudioProcessorEditor::getAudioProcessorParameterName(int index) const
{
    // Static, so the returned reference stays valid after the call.
    static const String unknown("Unknown");
    if (!controlledInstances.empty())
        return controlledInstances.front()->getParameterName(index);
    return unknown;
}

float AudioProcessorEditor::getAudioProcessorParameterValue(int index) const
{
    if (!controlledInstances.empty())
        return controlledInstances.front()->getParameterValue(index);
    return 0.0f;
}

Result AudioProcessorEditor::setAudioProcessorMetadataValue(const String& key, const Variant& value, bool)
{
    // A refusal does not stop the loop: the remaining instances still get the value. With no
    // instances the result is success.
    bool allAccepted = true;
    for (auto* instance : controlledInstances)
        if (!instance->setMetadataValue(key, value).isSuccess())
            allAccepted = false;
    return allAccepted ? success() : failure("KO");
}

void AudioProcessorEditor::idle(bool force)
{
    if (!force && !isShowing())
        return;
    auto* app = getAudioApplication();
    if (app == nullptr)
        return;
    // Ticks while hidden or without an application are not counted.
    ++idleCounter;
    if (idleCounter % static_cast<uint64_t>(idleDivider) != 0)
        return;
    const int newBlockSize = app->getBlockSize();
    const auto newLatency = static_cast<float>(app->getLatencySamples());
    const auto newSampleRate = static_cast<float>(app->getSampleRate());
    const double tailSeconds = app->getTailLengthSeconds();
    // The hooks run before the fields are renewed below, so they get the new value as argument
    // while the field still holds the old one.
    if (!(newSampleRate == sampleRate))
        onSampleRateChange(newSampleRate);
    // The tail is compared in samples, so a new rate alone can change it: 0.5 seconds grow from
    // 22050 to 24000 when 44100 Hz becomes 48000.
    const int newTail = tailSamples(static_cast<double>(newSampleRate), tailSeconds);
    if (newBlockSize != blockSize)
        onBlockSizeChange(newBlockSize);
    if (!(newLatency == latency))
        onLatencyChange(static_cast<int>(newLatency));
    if (newTail != tailLength)
        onTailLengthChange(newTail);
    // Both modes are compared with fixed values, not with the application's, so a hook runs only
    // when the stored mode differs from Mono or Process.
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
    // Comes last, so onIdle() sees the renewed settings.
    onIdle();
}

} // namespace Pyravin::juce_ext
