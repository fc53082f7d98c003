#pragma once

#include "engine/application/KavaroApplicationMessage.h"
#include "engine/application/KavaroProgramLayout.h"
#include "engine/application/PluginProperties.h"
#include "engine/application/ProgramNotices.h"
#include "engine/chain/KavaroAudioProcessor.h"
#include "engine/slots/KavaroController.h"
#include "models/gate/NoiseGate.h"
#include "models/tuner/GuitarTuner.h"
#include "pyravin_audio/application/AudioApplication.h"
#include "pyravin_audio/dynamics/PeakDetector.h"
#include "pyravin_audio/tempo/TapTempoCalculator.h"
#include "pyravin_components/parameters/ParameterBinder.h"
#include "pyravin_core/messaging/MessageBroadcaster.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

/**
 * The running audio engine: the framework application with the product's layout (193 host parameters, program
 * and session metadata, the factory preset as default program, the banks of the banks folder), the front end
 * (input gain, tuner, noise gates, input meters), the chain processor with its slot controller and the back
 * end (output gain, output meters, the guard against non-finite samples). It broadcasts
 * KavaroAudioApplication messages to the slot controller.
 *
 * It owns the service layer (the usage reporter and the service facade) when the program that builds it
 * supplies one; the audio block's first step hands that layer one usage report.
 *
 * Scalars shared with the audio thread (gains, routing, meter levels, held peak, sample rate) are atomics.
 * The audio block allocates nothing and takes no lock, MIDI included: what MIDI asks of the message thread
 * goes through the framework's hand-over queue.
 */
class KavaroAudioApplication : public Pyravin::AudioApplication, public Pyravin::MessageBroadcaster
{
public:
    using Metadata = KavaroProgramLayout::Metadata;
    using Tuner = Pyravin::GuitarTuner;
    using NoiseGate = Pyravin::NoiseGate;
    using Meter = Pyravin::PeakDetector<float>;

    /** The input peak that fills an input meter: the input side runs hotter than the output. */
    static constexpr float inputMeterScalingFactor = 3.0f;

    /** What its windows tell the player: the files this application left out at start (bank files, the global
        MIDI bindings file), printed when it was built, and what the program's shell adds. */
    ProgramNotices& getNotices() noexcept { return notices; }

    using Message = KavaroApplicationMessage;
    /** Payload of message 6. */
    using SlotParameterChange = KavaroApplicationMessage::SlotParameterChange;

    /** The preset-sharing service and usage reporting as the application holds them; the program builds them
        (they need JUCE), the application owns them. Destroying it stops the service's threads. */
    class ServiceLayer
    {
    public:
        virtual ~ServiceLayer() = default;
        /** Audio thread, first step of every block (blocks of 0 samples included); takes no lock. */
        virtual void enqueueAudioProcessingReport(int numSamples) = 0;
    };
    using ServiceLayerFactory = std::function<std::unique_ptr<ServiceLayer>(KavaroAudioApplication&)>;

    /** Builds everything; banks come from PluginProperties' banks folder, the global MIDI bindings from its
        file, cabinet models from the cabinet library (the product's cabinet folder unless another is given).
        standalone installs the standalone play head. services, when given, builds the service layer after
        the parameter binder; it may return null (the application then runs without one). */
    explicit KavaroAudioApplication(
        bool standalone = false, const ServiceLayerFactory& services = {},
        KavaroCabinetManager& cabinetManager = KavaroCabinetManager::getInstance());
    ~KavaroAudioApplication() override;

    const Pyravin::ApplicationDescriptor& getProperties() const override
    {
        return PluginProperties::getInstance();
    }

    /** Writes the bank "Default" that the construction made when the banks folder yielded no bank to that
        folder, so that it stays once the player has banks of their own (BankStore::storeNewBank); a failure
        is logged. The program's processor calls it; a tool built on the application leaves the player's
        files alone. */
    void storeCreatedBank();

    void parameterValueChanged(int index, float value) override;
    void reloadCurrentProgram() override;
    void loadProgramSettings(const Pyravin::Program& program);
    /** Audio thread: hands the tempo to the message thread, where the chain takes it and message 4 is sent.
     */
    void onBpmChange(float bpm);

    float getInputGain() const noexcept { return inputGain.load(); }
    float getOutputGain() const noexcept { return outputGain.load(); }
    int getRouting() const noexcept { return routing.load(); }
    float getMeterLevel(int meter) const noexcept { return meterLevels[meter].load(); }
    /** The largest absolute raw input sample (left channel) since the peak was last cleared. */
    float getInputPeak() const noexcept { return inputPeak.load(); }
    /** Any thread: sets the peak to 0. A block running meanwhile raises it with its own samples only, never
        back to a peak from before the clear. */
    void clearInputPeak() noexcept { inputPeak.store(0.0f); }
    /** The sample rate the host set last, 0 before it set one; safe on the audio thread. */
    double getSampleRate() const noexcept { return sampleRate.load(std::memory_order_relaxed); }
    /** The display name of the model in the amplifier slot (slot 4), or empty text; safe on the audio thread,
        where it allocates nothing once the text's storage holds the longest model name. */
    void copyAmplifierModelName(std::string& name) const;
    ServiceLayer* getServiceLayer() noexcept { return serviceLayer.get(); }

    /** Blocks whose output held non-finite samples. */
    int getGuardTrips() const noexcept { return guardTrips.load(); }

    KavaroController& getController() noexcept { return controller; }
    KavaroAudioProcessor& getChainProcessor() noexcept { return chainProcessor; }
    Tuner& getTuner() noexcept { return tuner; }
    NoiseGate& getNoiseGate(int channel) noexcept { return channel == 0 ? noiseGate : noiseGateRight; }
    const Pyravin::ParameterBinder& getParameterBinder() const noexcept { return parameterBinder; }

protected:
    void onParameterValueChanged(int index, float value) override;
    Pyravin::Result onMetadataValueChangeRequested(const Pyravin::String& key,
                                                   const Pyravin::Variant& value) const override;
    void onMetadataValueChanged(const Pyravin::String& key, const Pyravin::Variant& value) override;
    void onSessionMetadataValueChanged(const Pyravin::String& key, const Pyravin::Variant& value) override;
    void onCurrentStateRequested() override;
    void onMemoryReset() override;
    void onSampleRateChange(float sampleRate) override;
    void onBlockSizeChange(int blockSize) override;
    void onProcessBlock(float* const* channels, int numChannels, int numSamples,
                        const Pyravin::MidiEvent* events, int numEvents) override;
    /** Besides the presets: "Tap Tempo" sets the preset tempo, "Tuner - Show/Hide" sends message 7. */
    void runSpecialAction(int32_t target, const Pyravin::Variant& value, int64_t timeMillis) override;
    void onTempoHandedOver(double bpm) override;

private:
    void applyRoutingText(const Pyravin::Variant& value);
    void feedMeter(Meter& meter, int index, const float* samples, int n) noexcept;
    /** Audio thread: raises the input peak to the block's largest magnitude, if larger. */
    void raiseInputPeak(const float* samples, int n) noexcept;
    bool guard(float* samples, int n) noexcept;

    std::atomic<float> inputGain{2.0f};
    std::atomic<float> outputGain{1.0f};
    std::atomic<int> routing{0};
    std::atomic<float> inputPeak{0.0f};
    std::atomic<double> sampleRate{0.0};
    /** The models' display names in UTF-8, for the audio thread's copies. */
    std::array<std::string, Kavaro::Model::numModels> modelNames;
    Tuner tuner{"Guitar Tuner", 44100.0f};
    NoiseGate noiseGate{"Noise Gate", 44100.0f};
    NoiseGate noiseGateRight{"Noise Gate", 44100.0f};
    Meter inputMeterLeft{200.0f, 44100.0f}, inputMeterRight{200.0f, 44100.0f};
    Meter outputMeterLeft{200.0f, 44100.0f}, outputMeterRight{200.0f, 44100.0f};
    std::atomic<float> meterLevels[4] = {};
    KavaroController controller;
    KavaroAudioProcessor chainProcessor;
    Pyravin::ParameterBinder parameterBinder;
    std::unique_ptr<ServiceLayer> serviceLayer;
    std::atomic<int> guardTrips{0};
    /** Message thread: a program reload is pushing the program's values into the application. */
    bool reloading = false;
    /** The "Tap Tempo" action's taps, on the message thread. */
    Pyravin::TapTempoCalculator tapTempo{3, 3000, 2.0, 960.0};
    bool standalone;
    ProgramNotices notices;
};
