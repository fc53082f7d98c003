/*
 * Runs one audio processor against the machine's audio and MIDI devices and carries its state, the
 * device setup and the mute flag between settings and live objects. Construction creates the
 * processor, restores its state, hands it to the player and only then opens a device; destruction
 * detaches the processor before the callbacks are removed. Device blocks enter through the audio
 * callback and reach the player with either the real inputs or a prepared silent buffer. Each
 * attempt to open a device ends in audioDeviceProblem, whose text is empty once a device is open.
 * The settings dialog works on the same device manager and mute value, so a choice made there
 * takes effect immediately and is stored by saveAudioDeviceState.
 */
#include "standalone/StandalonePluginHolder.h"

#include "pyravin_core/logging/ConsoleLogger.h"
#include "standalone/JackLibraryMessages.h"

#include <algorithm>
#include <limits>

// The processor has to exist before init runs: init restores its state and gives it to the player,
// and getStartingChannels asks it for its main buses when no configurations were passed.
StandalonePluginHolder::StandalonePluginHolder(juce::PropertySet* settingsToUse, bool takeOwnershipOfSettings,
                                               const juce::String& preferredDefaultDeviceName,
                                               const juce::Array<PluginInOuts>& channels)
    : settings(settingsToUse, takeOwnershipOfSettings), channelConfigurations(channels)
{
    // Orders by inputs, then outputs, so element 0 is the smallest pair. getStartingChannels
    // begins its search there and getChannelBounds takes its lower bounds from it.
    channelConfigurations.sort();
    muteInput.addListener(this);
    createPlugin();
    init(true, preferredDefaultDeviceName);
}

StandalonePluginHolder::~StandalonePluginHolder()
{
    // The processor goes first, while the device may still be calling back; the player then runs
    // without one. The device setup is saved while the device is still open, so that its current
    // rate and buffer size can be read. The processor's state is not stored here: savePluginState
    // needs the processor and has to be called before destruction.
    deletePlugin();
    saveAudioDeviceState();
    deviceManager.removeMidiInputDeviceCallback({}, &player);
    deviceManager.removeAudioCallback(this);
    deviceManager.removeChangeListener(this);
    muteInput.removeListener(this);
}

void StandalonePluginHolder::createPlugin()
{
    // A JUCE processor picks up its wrapper type in its constructor, so the type is set just
    // before creation and put back just after, which keeps it from marking processors created
    // later.
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Standalone);
    processor.reset(createPluginFilter());
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    if (processor == nullptr)
        return;

    processor->disableNonMainBuses();
    // Provisional values, in force until a device starts and the player prepares the processor
    // with the real rate and block size.
    processor->setRateAndBufferSizeDetails(44100.0, 512);

    const PluginInOuts channels = getStartingChannels();
    // Decides whether the settings dialog shows the mute box: a 1-in, 2-out start sets it, a 0-in,
    // 2-out start does not.
    hasPotentialFeedbackLoop = channels.inputs > 0 && channels.outputs > 0;
}

void StandalonePluginHolder::deletePlugin()
{
    // The player must let go of the processor before it is destroyed, because the audio thread may
    // be inside the player at this moment.
    player.setProcessor(nullptr);
    processor.reset();
}

void StandalonePluginHolder::init(bool enableAudioInput, const juce::String& preferredDefaultDeviceName)
{
    // Registered before any device is open, so the first device to start already reaches
    // audioDeviceAboutToStart. The empty identifier in the next call subscribes the player to all
    // enabled MIDI inputs, not to one named device.
    deviceManager.addAudioCallback(this);
    deviceManager.addMidiInputDeviceCallback({}, &player);
    deviceManager.addChangeListener(this);
    // The player has the processor before any device opens: each device start prepares it in
    // audioDeviceAboutToStart, before the device runs the callback, so no block waits on the player's lock
    // while the processor is being prepared.
    reloadPluginState();
    player.setProcessor(processor.get());
    reloadAudioDeviceState(enableAudioInput, preferredDefaultDeviceName);
}

void StandalonePluginHolder::reloadAudioDeviceState(bool enableAudioInput,
                                                    const juce::String& preferredDefaultDeviceName)
{
    std::unique_ptr<juce::XmlElement> savedState;
    if (settings != nullptr)
    {
        savedState = settings->getXmlValue("audioSetup");
        // Input is muted when nothing was stored. Without settings the flag keeps its initial
        // value, which is also muted.
        muteInput.setValue(settings->getBoolValue("shouldMuteInput", true));
        // A juce::Value tells its listeners asynchronously, so valueChanged would run only after
        // the device below has opened. Storing the flag directly makes the first block obey the
        // restored setting.
        muteInputOnAudioThread.store(static_cast<bool>(muteInput.getValue()), std::memory_order_release);
    }

    const PluginInOuts channels = getStartingChannels();
    const juce::String storedDriver =
        savedState != nullptr ? savedState->getStringAttribute("deviceType") : juce::String();
    preferredDeviceName = preferredDefaultDeviceName;

    // Without any device (a build machine, a desktop with no sound card, a stored JACK setup while no JACK
    // server runs) this opens nothing and the program runs silent; the window's strip says why.
    const juce::String error =
        deviceManager.initialise(enableAudioInput ? channels.inputs : 0, channels.outputs, savedState.get(),
                                 true, preferredDefaultDeviceName, nullptr);
    // Gets the driver read before initialise ran, since the device manager may have fallen back to
    // another one by now. On a first start the name is empty.
    updateAudioDeviceProblem(storedDriver, error);
    rememberOpenedDevice();
}

StandalonePluginHolder::PluginInOuts StandalonePluginHolder::getStartingChannels() const
{
    // Without configurations the processor's main buses decide; without a processor the result is
    // 0 in, 0 out.
    if (channelConfigurations.isEmpty())
        return {static_cast<short>(processor != nullptr ? processor->getMainBusNumInputChannels() : 0),
                static_cast<short>(processor != nullptr ? processor->getMainBusNumOutputChannels() : 0)};
    PluginInOuts chosen = channelConfigurations.getReference(0);
    for (const PluginInOuts& candidate : channelConfigurations)
    {
        // A configuration with inputs beats one without, then fewer inputs win, then more outputs.
        // With {0,2}, {1,1}, {1,2}, {2,2} the choice moves from {0,2} to {1,1} to {1,2} and stays
        // there, because {2,2} has more inputs. If no configuration has inputs, the one with the
        // most outputs wins.
        const bool fewerInputs =
            candidate.inputs > 0 && (chosen.inputs == 0 || candidate.inputs < chosen.inputs);
        if (fewerInputs || (candidate.inputs == chosen.inputs && candidate.outputs > chosen.outputs))
            chosen = candidate;
    }
    return chosen;
}

void StandalonePluginHolder::updateAudioDeviceProblem(const juce::String& driverType,
                                                      const juce::String& error)
{
    juce::String problem;
    if (deviceManager.getCurrentAudioDevice() == nullptr)
    {
        // The driver asked for takes precedence over the current one, so the message names what
        // the user wanted.
        const juce::String driver =
            driverType.isNotEmpty() ? driverType : deviceManager.getCurrentAudioDeviceType();
        if (driver == "JACK")
        {
            problem = "JACK is not running, so no audio device is open: start the JACK server, or choose "
                      "another driver in the Audio/MIDI Settings";
            // libjack's own lines are kept from the console; a setup that asked for JACK is told there once.
            const std::string jackError = JackLibraryMessages::firstError();
            const juce::String line =
                problem + (jackError.empty() ? juce::String()
                                             : " (JACK: " + juce::String::fromUTF8(jackError.c_str()) + ")");
            // Tests driverType, not driver: when JACK is merely the device manager's current type,
            // the strip shows the problem but the console stays quiet. The comparison covers the
            // whole line, so a different libjack error is printed again.
            if (driverType == "JACK" && line != toldJackProblem)
            {
                Pyravin::ConsoleLogger::getInstance().print(Pyravin::WARN,
                                                            Pyravin::String(line.toStdString()));
                toldJackProblem = line;
            }
        }
        else if (driver.isNotEmpty())
            problem = "The " + driver + " driver could not open an audio device" +
                      (error.isNotEmpty() ? " (" + error + ")" : juce::String()) +
                      ": choose a device in the Audio/MIDI Settings";
        else
            problem = "No audio device was found: connect one and choose it in the Audio/MIDI Settings";
    }
    // Also runs with a device open; the text is then empty and clears an earlier problem.
    audioDeviceProblem.setValue(problem);
}

void StandalonePluginHolder::rememberOpenedDevice()
{
    juce::AudioIODevice* device = deviceManager.getCurrentAudioDevice();
    // A non-null state means the device manager holds a chosen setup, which setupToKeep prefers
    // anyway. With no device open, the setup remembered earlier is left as it is, so closing a
    // device does not lose it.
    if (device == nullptr || deviceManager.createStateXml() != nullptr)
        return;
    // The attributes AudioDeviceManager writes for a chosen setup and reads back in initialise().
    const juce::AudioDeviceManager::AudioDeviceSetup setup = deviceManager.getAudioDeviceSetup();
    auto xml = std::make_unique<juce::XmlElement>("DEVICESETUP");
    xml->setAttribute("deviceType", deviceManager.getCurrentAudioDeviceType());
    xml->setAttribute("audioOutputDeviceName", setup.outputDeviceName);
    xml->setAttribute("audioInputDeviceName", setup.inputDeviceName);
    xml->setAttribute("audioDeviceRate", device->getCurrentSampleRate());
    xml->setAttribute("audioDeviceBufferSize", device->getCurrentBufferSizeSamples());
    // The channel masks are written only when they differ from the default; on reading, a missing
    // attribute means default channels. The mask is binary text: channels 0 and 1 give "11".
    if (!setup.useDefaultInputChannels)
        xml->setAttribute("audioDeviceInChans", setup.inputChannels.toString(2));
    if (!setup.useDefaultOutputChannels)
        xml->setAttribute("audioDeviceOutChans", setup.outputChannels.toString(2));
    openedDeviceSetup = std::move(xml);
}

std::unique_ptr<juce::XmlElement> StandalonePluginHolder::setupToKeep() const
{
    if (auto chosen = deviceManager.createStateXml())
        return chosen;
    // Returns a copy, so the caller owns its element and the remembered setup remains for the next
    // call.
    return openedDeviceSetup != nullptr ? std::make_unique<juce::XmlElement>(*openedDeviceSetup) : nullptr;
}

void StandalonePluginHolder::changeListenerCallback(juce::ChangeBroadcaster*)
{
    // Remembering comes first, so a device opened without an explicit choice is recorded with its
    // latest rate and buffer size. Below, a problem already described is kept: this notification
    // carries neither the driver asked for nor an error, and would replace the text with a vaguer
    // one.
    rememberOpenedDevice();
    // A device chosen in the settings dialog ends the problem; closing the device there starts one.
    if (deviceManager.getCurrentAudioDevice() != nullptr)
        audioDeviceProblem.setValue(juce::String());
    else if (audioDeviceProblem.toString().isEmpty())
        updateAudioDeviceProblem({}, {});
}

void StandalonePluginHolder::saveAudioDeviceState()
{
    if (settings == nullptr)
        return;
    // Refreshes the remembered setup just before it is written. When there is neither a chosen nor
    // a remembered setup, xml is null and an empty value is stored, which the next start reads as
    // no setup.
    rememberOpenedDevice();
    const auto xml = setupToKeep();
    settings->setValue("audioSetup", xml.get());
    settings->setValue("shouldMuteInput", static_cast<bool>(muteInput.getValue()));
}

void StandalonePluginHolder::reloadPluginState()
{
    if (settings == nullptr || processor == nullptr)
        return;
    juce::MemoryBlock data;
    // A missing, undecodable or empty entry leaves the processor in the state it was created with.
    // The text is MemoryBlock's own encoding, as written by savePluginState, and not
    // interchangeable with standard base64.
    if (data.fromBase64Encoding(settings->getValue("filterState")) && data.getSize() > 0)
        processor->setStateInformation(data.getData(), static_cast<int>(data.getSize()));
}

void StandalonePluginHolder::savePluginState()
{
    if (settings == nullptr || processor == nullptr)
        return;
    juce::MemoryBlock data;
    processor->getStateInformation(data);
    settings->setValue("filterState", data.toBase64Encoding());
}

StandalonePluginHolder::ChannelBounds StandalonePluginHolder::getChannelBounds() const
{
    // The minima start at the largest int and the maxima at 0, so the first value folded in sets
    // both. A first configuration of {1,2} and main buses of 2 in, 2 out give inputs 1 to 2 and
    // outputs 2 to 2.
    ChannelBounds bounds{std::numeric_limits<int>::max(), 0, std::numeric_limits<int>::max(), 0};
    const auto fold = [](int& minimum, int& maximum, int n)
    {
        minimum = std::min(minimum, n);
        maximum = std::max(maximum, n);
    };
    if (!channelConfigurations.isEmpty())
    {
        fold(bounds.minInputs, bounds.maxInputs, channelConfigurations.getReference(0).inputs);
        fold(bounds.minOutputs, bounds.maxOutputs, channelConfigurations.getReference(0).outputs);
    }
    if (processor != nullptr)
    {
        if (auto* bus = processor->getBus(true, 0))
            fold(bounds.minInputs, bounds.maxInputs, bus->getDefaultLayout().size());
        if (auto* bus = processor->getBus(false, 0))
            fold(bounds.minOutputs, bounds.maxOutputs, bus->getDefaultLayout().size());
    }
    // Matters when nothing was folded in for a direction: the minimum is still the largest int and
    // is pulled down to the maximum, giving 0 to 0.
    bounds.minInputs = std::min(bounds.minInputs, bounds.maxInputs);
    bounds.minOutputs = std::min(bounds.minOutputs, bounds.maxOutputs);
    return bounds;
}

void StandalonePluginHolder::showAudioSettingsDialog()
{
    // Done before the content is built, so the device selector starts out from the reopened
    // device.
    reopenAudioDevice();
    const ChannelBounds bounds = getChannelBounds();
    auto content = std::make_unique<SettingsComponent>(
        *this, deviceManager, bounds.minInputs, bounds.maxInputs, bounds.minOutputs, bounds.maxOutputs);
    // The dialog takes its size from its content, so this has to be set before the launch.
    content->setSize(500, 550);

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = juce::translate("Audio/MIDI Settings");
    options.dialogBackgroundColour =
        content->getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    // The dialog window owns the content from here on, yet the content refers to this holder and
    // its device manager, so both must outlive the dialog.
    options.content.setOwned(content.release());
    options.launchAsync();
}

void StandalonePluginHolder::reopenAudioDevice()
{
    if (deviceManager.getCurrentAudioDevice() != nullptr)
        return;
    // Device types answer from the list of their last scan, so the scan has to precede initialise
    // for newly appeared devices to be found.
    for (juce::AudioIODeviceType* type : deviceManager.getAvailableDeviceTypes())
        type->scanForDevices();
    const PluginInOuts channels = getStartingChannels();
    const std::unique_ptr<juce::XmlElement> chosen = setupToKeep();
    const juce::String driver = chosen != nullptr ? chosen->getStringAttribute("deviceType") : juce::String();
    const juce::String error =
        deviceManager.initialise(channels.inputs, channels.outputs, chosen.get(), true, preferredDeviceName);
    updateAudioDeviceProblem(driver, error);
}

void StandalonePluginHolder::openDefaultDeviceOfChosenType()
{
    if (deviceManager.getCurrentAudioDevice() != nullptr)
        return;
    // The driver just selected in the dialog, even though no device of it is open.
    juce::AudioIODeviceType* type = deviceManager.getCurrentDeviceTypeObject();
    if (type == nullptr)
        return;
    // The list was read when the program started: a JACK server started since then has ports now.
    type->scanForDevices();
    const auto defaultName = [type](bool input)
    {
        const juce::StringArray names = type->getDeviceNames(input);
        // A driver may report -1 for no default device; the first name is used then. An empty list
        // gives an empty name, meaning no device in that direction.
        return names.isEmpty() ? juce::String() : names[std::max(0, type->getDefaultDeviceIndex(input))];
    };
    const PluginInOuts channels = getStartingChannels();
    // Starting from the present setup keeps its rate and buffer size; only the device names and
    // the channel choice are replaced.
    juce::AudioDeviceManager::AudioDeviceSetup setup = deviceManager.getAudioDeviceSetup();
    setup.inputDeviceName = channels.inputs > 0 ? defaultName(true) : juce::String();
    setup.outputDeviceName = defaultName(false);
    setup.useDefaultInputChannels = true;
    setup.useDefaultOutputChannels = true;
    if (setup.inputDeviceName.isEmpty() && setup.outputDeviceName.isEmpty())
        return;
    // The second argument marks the setup as chosen, so once it opens the device manager keeps it
    // in its own state and setupToKeep returns that one. Passing the type name on below lets a
    // failing JACK choice be told on the console too.
    const juce::String error = deviceManager.setAudioDeviceSetup(setup, true);
    updateAudioDeviceProblem(type->getTypeName(), error);
}

void StandalonePluginHolder::valueChanged(juce::Value& value)
{
    // The dialog's toggle shares this value's source, so ticking the box arrives here on the
    // message thread and reaches the audio thread through the atomic.
    if (value.refersToSameSourceAs(muteInput))
        muteInputOnAudioThread.store(static_cast<bool>(muteInput.getValue()), std::memory_order_release);
}

//==============================================================================
void StandalonePluginHolder::audioDeviceAboutToStart(juce::AudioIODevice* device)
{
    // The silent input covers the longest block the device offers, not only the present buffer size, so a
    // device that delivers more than it announced still gets silence.
    int samples = device->getCurrentBufferSizeSamples();
    for (const int size : device->getAvailableBufferSizes())
        samples = std::max(samples, size);
    // Counts the active channels, not the highest index: with inputs 0 and 2 enabled the result is
    // 2, matching the packed channel array the callback receives.
    silentInputChannels = device->getActiveInputChannels().countNumberOfSetBits();
    // At least one sample long even if the device reports 0, because the muted callback advances
    // by this length and would not move on with a length of 0.
    silentInputBuffer.setSize(silentInputChannels, std::max(samples, 1));
    silentInputBuffer.clear();
    silentInputIsClear = true;
    silentInputPointers.allocate(static_cast<size_t>(std::max(silentInputChannels, 1)), true);
    // Taken after setSize, which may move the buffer's memory.
    for (int channel = 0; channel < silentInputChannels; ++channel)
        silentInputPointers[channel] = silentInputBuffer.getReadPointer(channel);
    // Last, so the silent input is complete before the player prepares the processor and blocks
    // begin to arrive.
    player.audioDeviceAboutToStart(device);
}

void StandalonePluginHolder::audioDeviceIOCallbackWithContext(
    const float* const* inputChannelData, int numInputChannels, float* const* outputChannelData,
    int numOutputChannels, int numSamples, const juce::AudioIODeviceCallbackContext& context)
{
    // Counts device blocks, not the pieces a long muted block is split into. Relaxed order is
    // enough for a counter that publishes no other data.
    blocksProcessed.fetch_add(1, std::memory_order_relaxed);
    // Read once for each block, so a change of the mute flag takes effect at a block boundary and
    // never in the middle of one.
    if (!muteInputOnAudioThread.load(std::memory_order_acquire))
    {
        player.audioDeviceIOCallbackWithContext(inputChannelData, numInputChannels, outputChannelData,
                                                numOutputChannels, numSamples, context);
        return;
    }

    if (!silentInputIsClear)
    {
        silentInputBuffer.clear();
        silentInputIsClear = true;
    }
    const int inputs = std::min(numInputChannels, silentInputChannels);
    const int capacity = silentInputBuffer.getNumSamples();
    // A block longer than the silent buffer is passed on in pieces it covers.
    float* outputs[64];
    const int outputCount = std::min(numOutputChannels, 64);
    // With a capacity of 512 and a block of 1200 samples, the player is called at offsets 0, 512
    // and 1024 with lengths 512, 512 and 176. The output pointers move along with the offset; the
    // input pointers stay put, since every piece reads the same zeros.
    for (int offset = 0; offset < numSamples; offset += capacity)
    {
        const int length = std::min(capacity, numSamples - offset);
        for (int channel = 0; channel < outputCount; ++channel)
            outputs[channel] = outputChannelData[channel] + offset;
        player.audioDeviceIOCallbackWithContext(silentInputPointers.get(), inputs, outputs, outputCount,
                                                length, context);
    }
}

void StandalonePluginHolder::audioDeviceStopped()
{
    // The player stops before the silent buffer it was reading is released. The next
    // audioDeviceAboutToStart rebuilds the buffer and its pointers.
    player.audioDeviceStopped();
    silentInputBuffer.setSize(0, 0);
    silentInputChannels = 0;
    silentInputIsClear = true;
}

//==============================================================================
StandalonePluginHolder::SettingsComponent::SettingsComponent(StandalonePluginHolder& holder,
                                                             juce::AudioDeviceManager& manager, int minInputs,
                                                             int maxInputs, int minOutputs, int maxOutputs)
    : owner(holder),
      deviceSelector(manager, minInputs, maxInputs, minOutputs, maxOutputs,
                     holder.processor != nullptr && holder.processor->acceptsMidi(),
                     holder.processor != nullptr && holder.processor->producesMidi(), false, false)
{
    // An opaque component must cover its whole area itself, which paint does with a full fill.
    setOpaque(true);
    muteToggle.setClickingTogglesState(true);
    // Makes the toggle and muteInput one shared value: a click changes the holder's flag, and a
    // change of the flag updates the box.
    muteToggle.getToggleStateValue().referTo(owner.muteInput);

    // Choosing a driver in the selector's list opens its default devices when no device of it opens: the
    // selector's own handler runs first (it switches the driver and lists its devices).
    const auto& types = manager.getAvailableDeviceTypes();
    // Recognises the driver list by its contents: as many items as there are device types, with
    // the same names in the same order. The selector's other lists, such as those of sample rates
    // or buffer sizes, fail this test.
    const auto listsTypes = [&types](const juce::ComboBox& list)
    {
        if (list.getNumItems() != types.size())
            return false;
        for (int i = 0; i < types.size(); ++i)
            if (list.getItemText(i) != types[i]->getTypeName())
                return false;
        return true;
    };
    // With a single driver the selector has no such list, and no handler is installed.
    for (juce::Component* child : deviceSelector.getChildren())
        if (auto* list = dynamic_cast<juce::ComboBox*>(child); list != nullptr && listsTypes(*list))
        {
            // The capture copies the selector's handler before the assignment replaces it; without
            // calling that copy first, the driver would not be switched.
            list->onChange = [this, chosen = list->onChange]
            {
                if (chosen)
                    chosen();
                owner.openDefaultDeviceOfChosenType();
            };
            break;
        }

    addAndMakeVisible(deviceSelector);
    if (owner.hasPotentialFeedbackLoop)
    {
        addAndMakeVisible(muteToggle);
        addAndMakeVisible(feedbackLabel);
        // Attached on the left, the label follows the toggle by itself, which is why resized does
        // not place it.
        feedbackLabel.attachToComponent(&muteToggle, true);
    }
}

void StandalonePluginHolder::SettingsComponent::paint(juce::Graphics& g)
{
    g.fillAll(getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId));
}

void StandalonePluginHolder::SettingsComponent::resized()
{
    const int itemHeight = deviceSelector.getItemHeight();
    auto area = getLocalBounds();
    if (owner.hasPotentialFeedbackLoop)
    {
        const int width = getWidth();
        // The left 35 percent of the width is kept for the attached label. With a width of 500 and
        // an item height of 24, the box lies at x 175, y 12, 300 wide and 24 high.
        muteToggle.setBounds(static_cast<int>(width * 0.35), itemHeight / 2, static_cast<int>(width * 0.6),
                             itemHeight);
        // Removes one and a half item heights, 36 in that example, so the selector begins right
        // where the box ends. The min calls keep the removal within the height that is left in a
        // very small window.
        area.removeFromTop(std::min(itemHeight, area.getHeight()));
        area.removeFromTop(std::min(area.getHeight(), itemHeight / 2));
    }
    deviceSelector.setBounds(area);
}
