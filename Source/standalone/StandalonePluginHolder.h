#pragma once

#include "standalone/ProcessorPlayer.h"
#include "standalone/ProgramDeviceManager.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>
#include <memory>

/** Creates the application object; defined by the application. */
juce::AudioProcessor* createPluginFilter();

/**
    The audio host of the standalone program: owns the application object, opens the audio interface and the
    MIDI inputs through JUCE's device manager and drives the application from the device callback through a
    processor player whose buffers, the MIDI ones too, are made before the device starts. While input muting is
    on (a guitar input and monitor speakers on one interface can form a feedback loop) the application receives
    silence instead of the interface's inputs. The device setup, the muting flag and the application state are
    kept in the standalone settings file.

    Everything runs on the message thread except the device callbacks. The muting flag is written on the
    message thread and mirrored into an atomic that the audio thread reads at the start of each block.
*/
class StandalonePluginHolder : private juce::AudioIODeviceCallback,
                               private juce::Value::Listener,
                               private juce::ChangeListener
{
public:
    /** One channel configuration. */
    struct PluginInOuts
    {
        short inputs;
        short outputs;

        bool operator<(const PluginInOuts& other) const noexcept
        {
            return inputs != other.inputs ? inputs < other.inputs : outputs < other.outputs;
        }
        bool operator==(const PluginInOuts& other) const noexcept
        {
            return inputs == other.inputs && outputs == other.outputs;
        }
    };

    /** Opens the device and starts audio. settings may be null: then nothing is read or stored. */
    StandalonePluginHolder(juce::PropertySet* settingsToUse, bool takeOwnershipOfSettings,
                           const juce::String& preferredDefaultDeviceName,
                           const juce::Array<PluginInOuts>& channels);
    ~StandalonePluginHolder() override;

    virtual void createPlugin();
    virtual void deletePlugin();

    void init(bool enableAudioInput, const juce::String& preferredDefaultDeviceName);
    void reloadAudioDeviceState(bool enableAudioInput, const juce::String& preferredDefaultDeviceName);
    void saveAudioDeviceState();
    void reloadPluginState();
    void savePluginState();

    /** Opens the "Audio/MIDI Settings" dialog and returns at once. While no device is open it first tries
        again what a start tries (reopenAudioDevice), so that a JACK server started since then plays at once.
     */
    void showAudioSettingsDialog();

    /** Nothing while a device is open. Otherwise every driver's device list is read again (a JACK server
        started after the program has ports now) and the device manager is set up as at a start: the chosen
        setup when its devices exist, else the default devices with the channels of a first start. */
    void reopenAudioDevice();

    /** What choosing a driver in the settings dialog does after the device manager has switched to it: when
        no device of it is open (the stored ports are gone, or the driver's server was not running at start),
        the driver's device list is read again and its default devices are opened with the channels of a
        first start. Nothing happens while a device is open. */
    void openDefaultDeviceOfChosenType();

    /** The channels a first start opens: of the configurations with the fewest inputs (above none), the one
        with the most outputs, so that a mono-in, stereo-out application plays on both outputs. A device
        with fewer outputs opens the ones it has. */
    PluginInOuts getStartingChannels() const;

    /** The channel bounds the settings dialog offers: minimum and maximum inputs, then outputs. */
    struct ChannelBounds
    {
        int minInputs, maxInputs, minOutputs, maxOutputs;
    };
    ChannelBounds getChannelBounds() const;

    /** The settings dialog's content: the device selector and the "Mute audio input" box. */
    class SettingsComponent : public juce::Component
    {
    public:
        SettingsComponent(StandalonePluginHolder& owner, juce::AudioDeviceManager& deviceManager,
                          int minInputs, int maxInputs, int minOutputs, int maxOutputs);

        void paint(juce::Graphics& g) override;
        void resized() override;

        juce::ToggleButton& getMuteToggle() noexcept { return muteToggle; }
        juce::AudioDeviceSelectorComponent& getDeviceSelector() noexcept { return deviceSelector; }

    private:
        StandalonePluginHolder& owner;
        juce::AudioDeviceSelectorComponent deviceSelector;
        juce::Label feedbackLabel{"Feedback Loop:", "Feedback Loop:"};
        juce::ToggleButton muteToggle{"Mute audio input"};
    };

    juce::OptionalScopedPointer<juce::PropertySet> settings;
    std::unique_ptr<juce::AudioProcessor> processor;
    ProgramDeviceManager deviceManager;
    ProcessorPlayer player;
    juce::Array<PluginInOuts> channelConfigurations;
    bool hasPotentialFeedbackLoop = true;
    juce::Value muteInput{juce::var(true)};
    juce::AudioBuffer<float> silentInputBuffer;

    /** Why no audio device is open, in words for the window's strip (which offers the settings); empty while
        a device is open. Message thread. */
    juce::Value audioDeviceProblem{juce::var(juce::String())};

    /** Blocks the device has delivered since the start (read by tests and diagnostics). */
    std::atomic<int64_t> blocksProcessed{0};

private:
    void audioDeviceIOCallbackWithContext(const float* const* inputChannelData, int numInputChannels,
                                          float* const* outputChannelData, int numOutputChannels,
                                          int numSamples,
                                          const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart(juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

    void valueChanged(juce::Value& value) override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

    /** Sets audioDeviceProblem from the device manager's state; driverType is the driver the stored setup
        asked for (empty on a first start), error what opening the device reported. A stored JACK setup that
        opens nothing is also told on the console, in one line with libjack's first error. */
    void updateAudioDeviceProblem(const juce::String& driverType, const juce::String& error);
    /** Keeps the open device's setup in openedDeviceSetup while the device manager holds no chosen setup. */
    void rememberOpenedDevice();
    /** The setup the settings keep: the one chosen (stored or picked in the dialog), else the one of the
        device this session opened by itself (openedDeviceSetup); null when neither exists. */
    std::unique_ptr<juce::XmlElement> setupToKeep() const;

    /** The device a start without a stored setup opened (driver, devices, rate, buffer size), in the
        device manager's own form: the device manager keeps only a setup that was chosen, and a first start
        that played through the default device (JACK's, when its server runs) would leave none. */
    std::unique_ptr<juce::XmlElement> openedDeviceSetup;
    /** The last line told on the console for a JACK setup that opened nothing (the same is not told twice).
     */
    juce::String toldJackProblem;
    /** The device name pattern a first start prefers (may be empty). */
    juce::String preferredDeviceName;
    /** The muting flag as the audio thread reads it. */
    std::atomic<bool> muteInputOnAudioThread{true};
    /** True while silentInputBuffer holds only zeros; audio thread only. */
    bool silentInputIsClear = true;
    /** Input pointers of a muted block: the silent buffer's channels. */
    juce::HeapBlock<const float*> silentInputPointers;
    int silentInputChannels = 0;
};
