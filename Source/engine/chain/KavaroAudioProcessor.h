#pragma once

#include "cabinet/KavaroCabinetManager.h"
#include "devices/SpeakerReactiveLoad.h"
#include "engine/chain/SubsonicFilter.h"
#include "engine/slots/KavaroModule.h"
#include "models/vevizu4/Vevizu4.h"
#include "pyravin_audio/cabinet/Raziz.h"
#include "pyravin_audio/graph/ProgrammableSpecializedAudioProcessorGraph.h"
#include "pyravin_audio/graph/SpecializedAudioProcessorSplitterMerger.h"
#include "pyravin_audio/oversampling/PolyphaseIIROversamplerWrapper.h"
#include "pyravin_audio/processors/ProgrammableSpecializedAudioProcessor.h"

#include <atomic>

/**
 * The chain between the application's front end and its back end: the ten module slots arranged in processing
 * graphs around a polyphase oversampler, and the two-cabinet stage.
 *
 * Stompbox slots before the first model marked oversampled run at the base rate (preGraph), the rest of the
 * stompboxes and the amplifier inside the oversampler (oversampledGraph), then a fourth-order 5 Hz high-pass
 * (SubsonicFilter), the cabinet mixers (cabinet 1 in branch 0, cabinet 2 in branch 1, blended by the balance,
 * single precision) and the effect graphs of the routing. Parameters 0 to 3 are the section statuses, 4 to 21
 * the two cabinets' controls, 22 the balance; the six metadata keys choose cabinet models, user impulse
 * responses and cabinet types.
 *
 * Each cabinet is a pair (left, right) of built-in microphone-position cabinets (Vevizu4) playing the
 * impulse-response grid of a cabinet archive from the cabinet library, or a pair of user impulse-response
 * stages (Raziz). A cabinet model that is not in the library, or whose archive cannot be read, leaves that
 * cabinet not loaded: its built-in pair plays the transparent cabinet's grid (a unit impulse) with the
 * default speaker load, so the chain always runs. A cabinet whose user impulse response cannot be played (a
 * preset's file that is missing or no longer readable) plays its built-in pair until a path is set again,
 * rather than passing the amplifier on unfiltered.
 *
 * Threads: the slot table, sample rate, block size and metadata change on the message thread; the slot
 * controller suspends audio around every rearrangement. Parameter hooks may run on either thread; they only
 * store single values (modes, gains, speaker load) that the next block reads. The slot table is a set of
 * atomic pointers, so the audio thread's speaker-load refresh (a MIDI-bound balance) reads whole entries.
 * Cabinet archives are read and kernels rebuilt by the metadata hooks on the message thread; a new grid
 * reaches the audio thread whole, through the built-in cabinets' triple buffers, at its next block start. A
 * MIDI-bound microphone control only wakes the built-in cabinets' builder threads, which build its kernels.
 */
class KavaroAudioProcessor : public Pyravin::ProgrammableSpecializedAudioProcessor<double>
{
public:
    using Graph = Pyravin::ProgrammableSpecializedAudioProcessorGraph<double>;
    using Oversampler = Pyravin::PolyphaseIIROversamplerWrapper<double, Pyravin::InstructionSet::SSE2>;
    using CabinetMixer = Pyravin::SpecializedAudioProcessorSplitterMerger<float, 2>;
    using BuiltInCabinet = Pyravin::Vevizu4;
    using ImpulseResponseCabinet = Pyravin::Raziz<float, 1, Pyravin::InstructionSet::SSE2>;

    static constexpr int numSlots = 10;
    static constexpr int numParameters = 23;
    static constexpr int amplifierSlot = 4;
    static constexpr int cabinetSlot = 5;

    struct Parameter
    {
        static constexpr int stompsStatus = 0;
        static constexpr int amplifierStatus = 1;
        static constexpr int cabinetStatus = 2;
        static constexpr int effectsStatus = 3;
        static constexpr int firstCabinet1 = 4;
        static constexpr int firstCabinet2 = 13;
        static constexpr int balance = 22;
    };

    struct Metadata
    {
        static const Pyravin::String Cab1Model, Cab2Model, Cab1IRPath, Cab2IRPath, Cab1Type, Cab2Type;
        struct Value
        {
            static const Pyravin::String CabTypeExternal, CabTypeInternal;
        };
    };

    struct Oversampling
    {
        /** The half-band stages, next to the base rate first: {transition band, attenuation, coefficients}.
         */
        static Pyravin::Array<Pyravin::PolyphaseIIRPrototype<double>> prototypes();
        /** The smallest power of two not below ceil(4 x 44100 / rate), at most 8. */
        static int factorFor(float sampleRate) noexcept;
    };

    /** The load of the transparent cabinet, which every cabinet model that cannot be used falls back to. */
    static Pyravin::SpeakerReactiveLoad getDefaultSpeakerLoad()
    {
        return KavaroCabinet::getTransparentCabinet()->speakerLoad;
    }

    KavaroAudioProcessor(KavaroCabinetManager& cabinetManager, float sampleRate);
    ~KavaroAudioProcessor() override;

    /** The cabinet library this chain loads its cabinets from. */
    KavaroCabinetManager& getCabinetManager() const noexcept { return cabinetManager; }

    /** Message thread, before the instance goes into a slot before the cabinet (audio still running): sets
        its processors to the rate, block size and tempo of the graph the slot plays in, then runs them on
        settleSeconds of silence, so that they start from their resting state (the operating points of their
        stages), not from cleared memories that would swell the signal while they settle. */
    void settleProcessor(int slot, KavaroModule::Instance& instance);
    static constexpr double settleSeconds = 0.25;

    /** Message thread; the caller suspends audio around these three. */
    void setProcessor(int slot, KavaroModule::Instance* instance);
    void removeProcessor(int slot);
    void moveProcessor(int from, int to);

    void refreshGraphs();
    /** Blends the two cabinets' loads by the balance and gives the amplifier the result; any thread. */
    void refreshCabinetSpeakerLoad();
    void refreshMasterProcessingMode();

    KavaroModule::Instance* getInstance(int slot) const noexcept
    {
        return instances[slot].load(std::memory_order_acquire);
    }
    /** The slot from which the chain runs oversampled (see refreshGraphs). */
    int getSplitSlot() const noexcept { return splitSlot; }
    int getOversamplingFactor() const noexcept { return oversampler.getOversamplingFactor(); }
    const Graph& getPreGraph(int channel) const noexcept
    {
        return channel == 0 ? preGraphLeft : preGraphRight;
    }
    const Graph& getOversampledGraph(int channel) const noexcept
    {
        return channel == 0 ? *oversampledGraphLeft : *oversampledGraphRight;
    }
    const Graph& getEffectsGraph(int routing) const noexcept
    {
        return routing == 0 ? effectsGraphMono : routing == 1 ? effectsGraphMonoToStereo : effectsGraphStereo;
    }
    CabinetMixer& getCabinetMixer(int channel) noexcept
    {
        return channel == 0 ? cabinetMixerLeft : cabinetMixerRight;
    }
    BuiltInCabinet& getBuiltInCabinet(int cabinet, int channel) noexcept;
    ImpulseResponseCabinet& getImpulseResponseCabinet(int cabinet, int channel) noexcept;
    /** The cabinet library index of the model cabinet (0 or 1) plays, or -1 while it is not loaded (no model,
        a name the library does not hold, or an archive that failed) and the transparent cabinet plays. */
    int getLoadedCabinetIndex(int cabinet) const noexcept
    {
        return loadedCabinets[cabinet].load(std::memory_order_relaxed);
    }
    /** The blend last handed to the amplifier. */
    Pyravin::SpeakerReactiveLoad getBlendedSpeakerLoad() const noexcept;

    /** The file of cabinet (0 or 1)'s user impulse response cannot be played: until a path is set on the
        cabinet again, it plays its built-in pair whatever its type. Message thread. */
    void setImpulseResponseUnavailable(int cabinet);
    bool isImpulseResponseUnavailable(int cabinet) const noexcept
    {
        return impulseResponseUnavailable[cabinet].load(std::memory_order_relaxed);
    }

    Pyravin::Result onMetadataValueChangeRequested(const Pyravin::String& key,
                                                   const Pyravin::Variant& value) const override;
    void onMetadataValueChange(const Pyravin::String& key, const Pyravin::Variant& value) override;
    void onParameterValueChange(int index, float value) override;

protected:
    void onSampleRateChange(float sampleRate) override;
    void onBlockSizeChange(int blockSize) override;
    void onMemoryReset() override;
    float onLatencyRequested() const override;
    void onBpmChange(float bpm) override;

    using Pyravin::ProgrammableSpecializedAudioProcessor<double>::onProcessMono;
    using Pyravin::ProgrammableSpecializedAudioProcessor<double>::onProcessMonoToStereo;
    using Pyravin::ProgrammableSpecializedAudioProcessor<double>::onProcessStereo;

    void onProcessMono(const double* in, double* out, int n) override;
    void onProcessMonoToStereo(const double* in, double* outLeft, double* outRight, int n) override;
    void onProcessStereo(const double* inLeft, const double* inRight, double* outLeft, double* outRight,
                         int n) override;

private:
    void applyBlendedSpeakerLoad();
    void applyCabinetModel(int cabinet, const Pyravin::Variant& value);
    void applyCabinetType(int cabinet, const Pyravin::Variant& value);
    /** Puts the processors cabinet's type and file call for into its branch of both mixers. */
    void placeCabinet(int cabinet);
    void runCabinets(CabinetMixer& mixer, double* samples, int n) noexcept;
    /** The input itself when finite, else a copy in out with every NaN or infinity replaced by 0. */
    static const double* finiteInput(const double* in, double* out, int n) noexcept;
    /** A stompbox graph before the oversampler, fed and leaving only finite samples. */
    static void runFront(Graph& graph, const double* in, double* out, int n) noexcept;
    static AudioProcessor::ProcessingMode::Value modeOf(float status) noexcept;

    Graph preGraphLeft, preGraphRight;
    Graph effectsGraphMono, effectsGraphMonoToStereo, effectsGraphStereo;
    Oversampler oversampler;
    BuiltInCabinet azimutCab1Left, azimutCab1Right, azimutCab2Left, azimutCab2Right;
    ImpulseResponseCabinet razizCab1Left, razizCab1Right, razizCab2Left, razizCab2Right;
    /** The two cabinets' loudspeaker loads, R0 to L3, as single atomic values. */
    std::atomic<double> cabSpeakerLoads[2][11] = {};
    CabinetMixer cabinetMixerLeft, cabinetMixerRight;
    SubsonicFilter subsonicLeft, subsonicRight;
    std::atomic<KavaroModule::Instance*> instances[numSlots] = {};
    KavaroCabinetManager& cabinetManager;
    std::atomic<int> loadedCabinets[2] = {-1, -1};
    /** Per cabinet: its type is the user impulse response; that response's file cannot be played. */
    std::atomic<bool> impulseResponseChosen[2] = {false, false};
    std::atomic<bool> impulseResponseUnavailable[2] = {false, false};
    Graph* oversampledGraphLeft = nullptr;
    Graph* oversampledGraphRight = nullptr;
    int splitSlot = 4;
    /** The last blend, for inspection; written where it is computed. */
    std::atomic<double> blendedLoad[11] = {};
    /** refreshCabinetSpeakerLoad's hand-over: a blend is asked for, one is being computed. */
    std::atomic<bool> speakerLoadRequested{false};
    std::atomic<bool> speakerLoadRefreshing{false};
};
