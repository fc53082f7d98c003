#pragma once

#include "pyravin_audio/processors/AudioComponent.h"
#include "pyravin_audio/processors/TimeInfo.h"

#include <atomic>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace Pyravin
{

/**
 * Base of every block of DSP: channel counts, a routing mode (how inputs map to outputs), the processor's
 * own processing mode and a master mode imposed by its owner, the tempo, the host time record, sidechain
 * records and the latency report.
 *
 * A processing call never looks at the modes. Whenever a mode changes, the processor rebinds a table of
 * entry points (per precision: multichannel, mono, mono-to-dual-mono, mono-to-stereo, stereo,
 * stereo-to-dual-mono) to the callbacks that render the resulting behaviour; the public entry points only
 * call through that table. Each entry is an atomic function pointer, so a mode changed on one thread while
 * another processes makes each block run either the old or the new callback of each routing, never a torn
 * one. The modes and the temporary counter are atomics for the same reason: the end of a temporary mode
 * rebinds from the audio thread while owners may change modes from the message thread.
 *
 * Derived classes implement the plain processing callbacks (onProcessMono, onProcessStereo, ...); bypass,
 * mute, the temporary post-mute and tail phases and the multichannel mapping come from this class.
 */
class AudioProcessor : public AudioComponent
{
public:
    // Both enumerations have a fixed underlying type: values outside the named ones are stored and handled
    // as defined behaviour (not a mode: entry points unchanged; not a routing: multichannel mute).
    struct RoutingMode
    {
        enum Value : int32_t
        {
            Mono = 0,
            MonoToDualMono = 1,
            MonoToStereo = 2,
            Stereo = 3,
            StereoToDualMono = 4
        };
    };

    struct ProcessingMode
    {
        enum Value : int32_t
        {
            Process = 10,
            Bypass = 11,
            Mute = 12,
            TemporaryPostMute = 13,
            TemporaryTail = 14
        };
    };

    /** A record per input channel that owners may attach; stored and forwarded, never read here. */
    struct SidechainBuffer
    {
        void* buffer = nullptr;
        int32_t integer = -1;
        float real = -1.0f;
        bool flag = false;
    };

    AudioProcessor(int numInputChannels, int numOutputChannels, float sampleRate);
    ~AudioProcessor() override = default;

    /** Keeps the temporary duration in milliseconds across the change, then the component's protocol. */
    void setSampleRate(float newSampleRate) override;

    // Entry points: one call through the bound table entry of the routing and precision.
    virtual void processMultichannel(const float* const* inputs, float* const* outputs, int numInputs,
                                     int numOutputs, int numSamples)
    {
        floatEntries.multichannel.load(std::memory_order_acquire)(*this, inputs, outputs, numInputs,
                                                                  numOutputs, numSamples);
    }
    virtual void processMono(const float* in, float* out, int numSamples)
    {
        floatEntries.mono.load(std::memory_order_acquire)(*this, in, out, numSamples);
    }
    virtual void processMonoToDualMono(const float* in, float* outLeft, float* outRight, int numSamples)
    {
        floatEntries.monoToDualMono.load(std::memory_order_acquire)(*this, in, outLeft, outRight, numSamples);
    }
    virtual void processMonoToStereo(const float* in, float* outLeft, float* outRight, int numSamples)
    {
        floatEntries.monoToStereo.load(std::memory_order_acquire)(*this, in, outLeft, outRight, numSamples);
    }
    virtual void processStereo(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                               int numSamples)
    {
        floatEntries.stereo.load(std::memory_order_acquire)(*this, inLeft, inRight, outLeft, outRight,
                                                            numSamples);
    }
    virtual void processStereoToDualMono(const float* inLeft, const float* inRight, float* outLeft,
                                         float* outRight, int numSamples)
    {
        floatEntries.stereoToDualMono.load(std::memory_order_acquire)(*this, inLeft, inRight, outLeft,
                                                                      outRight, numSamples);
    }

    virtual void processMultichannel(const double* const* inputs, double* const* outputs, int numInputs,
                                     int numOutputs, int numSamples)
    {
        doubleEntries.multichannel.load(std::memory_order_acquire)(*this, inputs, outputs, numInputs,
                                                                   numOutputs, numSamples);
    }
    virtual void processMono(const double* in, double* out, int numSamples)
    {
        doubleEntries.mono.load(std::memory_order_acquire)(*this, in, out, numSamples);
    }
    virtual void processMonoToDualMono(const double* in, double* outLeft, double* outRight, int numSamples)
    {
        doubleEntries.monoToDualMono.load(std::memory_order_acquire)(*this, in, outLeft, outRight,
                                                                     numSamples);
    }
    virtual void processMonoToStereo(const double* in, double* outLeft, double* outRight, int numSamples)
    {
        doubleEntries.monoToStereo.load(std::memory_order_acquire)(*this, in, outLeft, outRight, numSamples);
    }
    virtual void processStereo(const double* inLeft, const double* inRight, double* outLeft, double* outRight,
                               int numSamples)
    {
        doubleEntries.stereo.load(std::memory_order_acquire)(*this, inLeft, inRight, outLeft, outRight,
                                                             numSamples);
    }
    virtual void processStereoToDualMono(const double* inLeft, const double* inRight, double* outLeft,
                                         double* outRight, int numSamples)
    {
        doubleEntries.stereoToDualMono.load(std::memory_order_acquire)(*this, inLeft, inRight, outLeft,
                                                                       outRight, numSamples);
    }

    /** Whether the channel counts allow the routing; advisory, setRoutingMode refuses nothing. */
    virtual bool isRoutingModeSupported(RoutingMode::Value mode) const;

    /** Samples at the processor's own rate; the bypassed form when the master or own mode is Bypass. */
    virtual float getLatency() const;

    /** The stored record of an input channel, or null for an index outside 0 .. input count - 1. */
    virtual SidechainBuffer* getSidechainInput(int index)
    {
        if (index < 0 || static_cast<size_t>(index) >= sidechainInputs.size())
            return nullptr;
        return &sidechainInputs[static_cast<size_t>(index)];
    }

    /** Stores the routing and, unless the own mode is Bypass or Mute, rebinds the multichannel entries. */
    void setRoutingMode(RoutingMode::Value mode);
    void setProcessingMode(ProcessingMode::Value mode);
    void setMasterProcessingMode(ProcessingMode::Value mode, bool immediate);

    /** Duration and target of the temporary modes; restart sets the counter back to 0. No rebinding. */
    void setTemporaryProcessingModeSettings(float durationMs, ProcessingMode::Value targetMode, bool restart);

    void setNumInputChannels(int count);
    void setNumOutputChannels(int count);
    void setBpm(float bpm);
    void setTimeInfo(const TimeInfo* info);
    /** Stores the record and calls its hook every time; an index outside the input channels is ignored. */
    void setSidechainInput(int index, const SidechainBuffer& record);

    /** Binds the entry points for the effective mode (the master mode unless it is Process, else the own
        mode). Called by the mode setters and by the end of a temporary mode on the audio thread. */
    void refreshProcessingMode();

    int getNumInputChannels() const noexcept { return numInputChannels; }
    int getNumOutputChannels() const noexcept { return numOutputChannels; }
    RoutingMode::Value getRoutingMode() const noexcept { return routingMode.load(std::memory_order_relaxed); }
    ProcessingMode::Value getProcessingMode() const noexcept
    {
        return processingMode.load(std::memory_order_relaxed);
    }
    ProcessingMode::Value getMasterProcessingMode() const noexcept
    {
        return masterProcessingMode.load(std::memory_order_relaxed);
    }
    float getBpm() const noexcept { return bpm; }
    const TimeInfo* getTimeInfo() const noexcept { return timeInfo; }
    int getTemporaryDuration() const noexcept { return temporaryDuration.load(std::memory_order_relaxed); }
    int getTemporaryCounter() const noexcept { return temporaryCounter.load(std::memory_order_relaxed); }
    ProcessingMode::Value getTemporaryTargetMode() const noexcept
    {
        return temporaryTargetMode.load(std::memory_order_relaxed);
    }
    int getMonoInputChannel() const noexcept { return monoInputChannel; }
    int getMonoOutputChannel() const noexcept { return monoOutputChannel; }

protected:
    virtual float onLatencyRequested() const { return 0.0f; }
    virtual float onLatencyRequestedWhenBypassed() const { return 0.0f; }
    virtual void onBpmChange(float /*bpm*/) {}
    virtual void onTimeInfoChange(const TimeInfo* /*info*/) {}
    virtual void onMasterProcessingModeAboutToChange(ProcessingMode::Value /*mode*/, bool /*immediate*/) {}
    virtual void onMasterProcessingModeChange(ProcessingMode::Value /*mode*/) {}
    virtual void onProcessingModeAboutToChange(ProcessingMode::Value /*mode*/) {}
    virtual void onProcessingModeChange(ProcessingMode::Value /*mode*/) {}
    virtual void onRoutingModeChange(RoutingMode::Value /*mode*/) {}
    virtual void onNumInputChannelsChange(int /*count*/) {}
    virtual void onNumOutputChannelsChange(int /*count*/) {}
    virtual void onSidechainInputChange(int /*index*/, const SidechainBuffer& /*record*/) {}

    // Processing callbacks of the Process mode. A processor without a two-output algorithm gets two equal
    // outputs from its mono callback; the stereo routings need overrides.
    virtual void onProcessMono(const float* /*in*/, float* /*out*/, int /*numSamples*/) {}
    virtual void onProcessMonoToStereo(const float* in, float* outLeft, float* outRight, int numSamples);
    virtual void onProcessMonoToDualMono(const float* in, float* outLeft, float* outRight, int numSamples);
    virtual void onProcessStereo(const float*, const float*, float*, float*, int) {}
    virtual void onProcessStereoToDualMono(const float*, const float*, float*, float*, int) {}

    virtual void onProcessMono(const double* /*in*/, double* /*out*/, int /*numSamples*/) {}
    virtual void onProcessMonoToDualMono(const double* in, double* outLeft, double* outRight, int numSamples);
    virtual void onProcessMonoToStereo(const double* in, double* outLeft, double* outRight, int numSamples);
    virtual void onProcessStereo(const double*, const double*, double*, double*, int) {}
    virtual void onProcessStereoToDualMono(const double*, const double*, double*, double*, int) {}

    // Mode renderers, float.
    virtual void onProcessMonoMute(const float* in, float* out, int numSamples);
    virtual void onProcessMonoToDualMonoMute(const float* in, float* outLeft, float* outRight,
                                             int numSamples);
    virtual void onProcessMonoToStereoMute(const float* in, float* outLeft, float* outRight, int numSamples);
    virtual void onProcessStereoMute(const float* inLeft, const float* inRight, float* outLeft,
                                     float* outRight, int numSamples);
    virtual void onProcessStereoToDualMonoMute(const float* inLeft, const float* inRight, float* outLeft,
                                               float* outRight, int numSamples);
    virtual void onProcessMonoTemporaryPostMute(const float* in, float* out, int numSamples);
    virtual void onProcessMonoToDualMonoTemporaryPostMute(const float* in, float* outLeft, float* outRight,
                                                          int numSamples);
    virtual void onProcessMonoToStereoTemporaryPostMute(const float* in, float* outLeft, float* outRight,
                                                        int numSamples);
    virtual void onProcessStereoTemporaryPostMute(const float* inLeft, const float* inRight, float* outLeft,
                                                  float* outRight, int numSamples);
    virtual void onProcessStereoToDualMonoTemporaryPostMute(const float* inLeft, const float* inRight,
                                                            float* outLeft, float* outRight, int numSamples);
    virtual void onProcessMonoTemporaryTail(const float* in, float* out, int numSamples);
    virtual void onProcessMonoToDualMonoTemporaryTail(const float* in, float* outLeft, float* outRight,
                                                      int numSamples);
    virtual void onProcessMonoToStereoTemporaryTail(const float* in, float* outLeft, float* outRight,
                                                    int numSamples);
    virtual void onProcessStereoTemporaryTail(const float* inLeft, const float* inRight, float* outLeft,
                                              float* outRight, int numSamples);
    virtual void onProcessStereoToDualMonoTemporaryTail(const float* inLeft, const float* inRight,
                                                        float* outLeft, float* outRight, int numSamples);
    virtual void onProcessMonoBypass(const float* in, float* out, int numSamples);
    virtual void onProcessMonoToDualMonoBypass(const float* in, float* outLeft, float* outRight,
                                               int numSamples);
    virtual void onProcessMonoToStereoBypass(const float* in, float* outLeft, float* outRight,
                                             int numSamples);
    virtual void onProcessStereoBypass(const float* inLeft, const float* inRight, float* outLeft,
                                       float* outRight, int numSamples);
    virtual void onProcessStereoToDualMonoBypass(const float* inLeft, const float* inRight, float* outLeft,
                                                 float* outRight, int numSamples);

    // Mode renderers, double.
    virtual void onProcessMonoMute(const double* in, double* out, int numSamples);
    virtual void onProcessMonoToDualMonoMute(const double* in, double* outLeft, double* outRight,
                                             int numSamples);
    virtual void onProcessMonoToStereoMute(const double* in, double* outLeft, double* outRight,
                                           int numSamples);
    virtual void onProcessStereoMute(const double* inLeft, const double* inRight, double* outLeft,
                                     double* outRight, int numSamples);
    virtual void onProcessStereoToDualMonoMute(const double* inLeft, const double* inRight, double* outLeft,
                                               double* outRight, int numSamples);
    virtual void onProcessMonoTemporaryPostMute(const double* in, double* out, int numSamples);
    virtual void onProcessMonoToDualMonoTemporaryPostMute(const double* in, double* outLeft, double* outRight,
                                                          int numSamples);
    virtual void onProcessMonoToStereoTemporaryPostMute(const double* in, double* outLeft, double* outRight,
                                                        int numSamples);
    virtual void onProcessStereoTemporaryPostMute(const double* inLeft, const double* inRight,
                                                  double* outLeft, double* outRight, int numSamples);
    virtual void onProcessStereoToDualMonoTemporaryPostMute(const double* inLeft, const double* inRight,
                                                            double* outLeft, double* outRight,
                                                            int numSamples);
    virtual void onProcessMonoTemporaryTail(const double* in, double* out, int numSamples);
    virtual void onProcessMonoToDualMonoTemporaryTail(const double* in, double* outLeft, double* outRight,
                                                      int numSamples);
    virtual void onProcessMonoToStereoTemporaryTail(const double* in, double* outLeft, double* outRight,
                                                    int numSamples);
    virtual void onProcessStereoTemporaryTail(const double* inLeft, const double* inRight, double* outLeft,
                                              double* outRight, int numSamples);
    virtual void onProcessStereoToDualMonoTemporaryTail(const double* inLeft, const double* inRight,
                                                        double* outLeft, double* outRight, int numSamples);
    virtual void onProcessMonoBypass(const double* in, double* out, int numSamples);
    virtual void onProcessMonoToDualMonoBypass(const double* in, double* outLeft, double* outRight,
                                               int numSamples);
    virtual void onProcessMonoToStereoBypass(const double* in, double* outLeft, double* outRight,
                                             int numSamples);
    virtual void onProcessStereoBypass(const double* inLeft, const double* inRight, double* outLeft,
                                       double* outRight, int numSamples);
    virtual void onProcessStereoToDualMonoBypass(const double* inLeft, const double* inRight, double* outLeft,
                                                 double* outRight, int numSamples);

    // Multichannel mapping onto the routing entry points (not virtual).
    template <typename T>
    void onProcessMultichannelMono(const T* const* inputs, T* const* outputs, int, int, int numSamples);
    template <typename T>
    void onProcessMultichannelMonoToDualMono(const T* const* inputs, T* const* outputs, int, int,
                                             int numSamples);
    template <typename T>
    void onProcessMultichannelMonoToStereo(const T* const* inputs, T* const* outputs, int, int,
                                           int numSamples);
    template <typename T>
    void onProcessMultichannelStereo(const T* const* inputs, T* const* outputs, int, int, int numSamples);
    template <typename T>
    void onProcessMultichannelStereoToDualMono(const T* const* inputs, T* const* outputs, int, int,
                                               int numSamples);
    template <typename T>
    void onProcessMultichannelBypass(const T* const* inputs, T* const* outputs, int numInputs, int numOutputs,
                                     int numSamples);
    template <typename T>
    void onProcessMultichannelMute(const T* const* inputs, T* const* outputs, int numInputs, int numOutputs,
                                   int numSamples);

private:
    template <typename T>
    struct EntryPoints
    {
        using Multichannel = void (*)(AudioProcessor&, const T* const*, T* const*, int, int, int);
        using Mono = void (*)(AudioProcessor&, const T*, T*, int);
        using MonoToTwo = void (*)(AudioProcessor&, const T*, T*, T*, int);
        using TwoToTwo = void (*)(AudioProcessor&, const T*, const T*, T*, T*, int);

        std::atomic<Multichannel> multichannel{nullptr};
        std::atomic<Mono> mono{nullptr};
        std::atomic<MonoToTwo> monoToDualMono{nullptr};
        std::atomic<MonoToTwo> monoToStereo{nullptr};
        std::atomic<TwoToTwo> stereo{nullptr};
        std::atomic<TwoToTwo> stereoToDualMono{nullptr};
    };

    template <typename T>
    EntryPoints<T>& entries() noexcept
    {
        if constexpr (std::is_same_v<T, float>)
            return floatEntries;
        else
            return doubleEntries;
    }

    template <typename T>
    void bindModeEntries(ProcessingMode::Value effectiveMode);
    template <typename T>
    void bindMultichannelEntry(RoutingMode::Value routing);
    void applyRouting();

    template <typename T>
    void renderMonoTemporaryPostMute(const T* in, T* out, int numSamples);
    template <typename T, typename Callback>
    void renderMonoToTwoTemporaryPostMute(const T* in, T* outLeft, T* outRight, int numSamples,
                                          Callback process);
    template <typename T, typename Callback>
    void renderTwoToTwoTemporaryPostMute(const T* inLeft, const T* inRight, T* outLeft, T* outRight,
                                         int numSamples, Callback process);
    template <typename T>
    void renderMonoTemporaryTail(const T* in, T* out, int numSamples);
    template <typename T, typename Callback>
    void renderMonoToTwoTemporaryTail(const T* in, T* outLeft, T* outRight, int numSamples, Callback process);
    template <typename T, typename Callback>
    void renderTwoToTwoTemporaryTail(const T* inLeft, const T* inRight, T* outLeft, T* outRight,
                                     int numSamples, Callback process);

    /** After a temporary block: counts it and, once the duration has run out, makes the target the own
        mode exactly as setProcessingMode does. */
    void advanceTemporaryMode(int numSamples);

    EntryPoints<float> floatEntries;
    EntryPoints<double> doubleEntries;
    std::atomic<ProcessingMode::Value> masterProcessingMode{ProcessingMode::Process};
    std::atomic<ProcessingMode::Value> processingMode{ProcessingMode::Process};
    std::atomic<RoutingMode::Value> routingMode{RoutingMode::Mono};
    int32_t numInputChannels;
    int32_t numOutputChannels;
    float bpm = 120.0f;
    std::atomic<int32_t> temporaryCounter{0};
    std::atomic<ProcessingMode::Value> temporaryTargetMode{ProcessingMode::Process};
    std::atomic<int32_t> temporaryDuration{0};
    float temporaryDurationRate;
    int32_t monoInputChannel = 0;
    int32_t monoOutputChannel = 0;
    const TimeInfo* timeInfo = nullptr;
    std::vector<SidechainBuffer> sidechainInputs;
};

} // namespace Pyravin
