/*
 * Routes each audio call to the callback for the current processing mode and channel routing,
 * through a set of atomic function pointers per sample type. The mode setters work out an
 * effective mode, the master's unless that is Process, and rebind the pointers. A routing change
 * rebinds only the multichannel pointer, whose mapping functions pick channels and call the mono
 * or stereo process functions. The two temporary modes count samples as they render and, once the
 * set duration is reached, move the processor to a target mode through the same rebinding path.
 */
#include "pyravin_audio/processors/AudioProcessor.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace Pyravin
{

namespace
{
// Samples of silence rendered per step in the tail modes. The scratch arrays have this fixed size,
// so two channels of double take 512 bytes of stack for any block length.
constexpr int tailChunk = 32;

// Uses memmove, so the two ranges may overlap; an in-place call with equal pointers costs nothing.
// The count is tested before the cast because a negative int would turn into a huge size_t.
template <typename T>
void copySamples(const T* from, T* to, int numSamples) noexcept
{
    if (from != to && numSamples > 0)
        std::memmove(to, from, static_cast<size_t>(numSamples) * sizeof(T));
}

// Writes zero bytes, which for float and double is the value 0.0. A zero or negative count leaves
// the buffer untouched.
template <typename T>
void clearSamples(T* buffer, int numSamples) noexcept
{
    if (numSamples > 0)
        std::memset(buffer, 0, static_cast<size_t>(numSamples) * sizeof(T));
}

/** A sample count from a rounded-up real one, saturated to the 32-bit range; NaN (a NaN or zero rate) gives
 * 0. */
int32_t toSampleCount(double samples) noexcept
{
    // The test is negated so that NaN, for which the comparison is false, enters this branch too.
    // The inner test then gives INT_MIN for real values at or below that limit and 0 for NaN.
    if (!(samples > static_cast<double>(INT_MIN)))
        return samples < 0.0 ? INT_MIN : 0;
    // Converting a double outside the int range is undefined behaviour, so large values and
    // infinity stop here: 1e12 becomes 2147483647.
    if (samples >= static_cast<double>(INT_MAX))
        return INT_MAX;
    // The cast truncates, which is why the callers apply ceil first.
    return static_cast<int32_t>(samples);
}

// Accumulates instead of overwriting, which is how the tail modes lay the processor's output over
// the dry signal already in the buffer.
template <typename T>
void addSamples(const T* from, T* to, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        to[i] += from[i];
}
} // namespace

// A negative channel count gives an empty sidechain table; cast to size_t it would ask for a huge
// allocation. Hooks called while this constructor runs do not reach overrides in derived classes,
// because the derived part of the object does not exist yet.
AudioProcessor::AudioProcessor(int numInputChannels, int numOutputChannels, float sampleRate)
    : AudioComponent(sampleRate), numInputChannels(numInputChannels), numOutputChannels(numOutputChannels),
      temporaryDurationRate(sampleRate),
      sidechainInputs(static_cast<size_t>(numInputChannels > 0 ? numInputChannels : 0))
{
    // Default length of a temporary mode: 250 ms in samples, rounded up. 44100 Hz gives 11025, and
    // 22050 Hz gives 5513 from 5512.5.
    temporaryDuration.store(toSampleCount(std::ceil(static_cast<double>(sampleRate) * 250.0 / 1000.0)),
                            std::memory_order_relaxed);
    // Fills the entry points before the refresh. bindModeEntries() in Process mode leaves the
    // multichannel pointer alone, so bindMultichannelEntry() has to supply it, and
    // refreshProcessingMode() returns without binding when it does not know the mode value.
    bindModeEntries<float>(ProcessingMode::Process);
    bindModeEntries<double>(ProcessingMode::Process);
    bindMultichannelEntry<float>(RoutingMode::Mono);
    bindMultichannelEntry<double>(RoutingMode::Mono);
    refreshProcessingMode();
}

// Keeps the duration of the temporary modes constant in time: the stored count is turned back into
// milliseconds with the rate it was computed at, then into samples at the new rate. At 44100 Hz,
// 11025 samples are 250 ms, which become 12000 samples at 48000 Hz.
void AudioProcessor::setSampleRate(float newSampleRate)
{
    const double durationMs = temporaryDuration.load(std::memory_order_relaxed) * 1000.0 /
                              static_cast<double>(temporaryDurationRate);
    temporaryDuration.store(
        toSampleCount(std::ceil(static_cast<double>(newSampleRate) * durationMs / 1000.0)),
        std::memory_order_relaxed);
    // Updated only after the conversion above, which needs the old rate. The base call comes last,
    // so its change hooks already find the rescaled duration.
    temporaryDurationRate = newSampleRate;
    AudioComponent::setSampleRate(newSampleRate);
}

// Points the five channel-layout entries of one sample type at the callbacks for a mode. The
// lambdas capture nothing, so they convert to plain function pointers, and the processor comes in
// as an argument. Each store is atomic by itself: a concurrent reader gets either the old or the
// new pointer of an entry. A value without a case changes nothing.
template <typename T>
void AudioProcessor::bindModeEntries(ProcessingMode::Value effectiveMode)
{
    // Release makes what was written before the store, such as a reset counter, visible to a
    // thread that reads the pointer with acquire.
    constexpr auto order = std::memory_order_release;
    EntryPoints<T>& e = entries<T>();
    switch (effectiveMode)
    {
    // The multichannel entry is not set here, nor in the temporary modes, because it depends on
    // the routing; refreshProcessingMode() follows up with applyRouting() for it.
    case ProcessingMode::Process:
        e.mono.store([](AudioProcessor& p, const T* i, T* o, int n) { p.onProcessMono(i, o, n); }, order);
        e.monoToDualMono.store([](AudioProcessor& p, const T* i, T* l, T* r, int n)
                               { p.onProcessMonoToDualMono(i, l, r, n); },
                               order);
        e.monoToStereo.store([](AudioProcessor& p, const T* i, T* l, T* r, int n)
                             { p.onProcessMonoToStereo(i, l, r, n); },
                             order);
        e.stereo.store([](AudioProcessor& p, const T* il, const T* ir, T* l, T* r, int n)
                       { p.onProcessStereo(il, ir, l, r, n); },
                       order);
        e.stereoToDualMono.store([](AudioProcessor& p, const T* il, const T* ir, T* l, T* r, int n)
                                 { p.onProcessStereoToDualMono(il, ir, l, r, n); },
                                 order);
        break;
    // Bypass replaces the multichannel entry as well: channels are copied by index and the routing
    // plays no part. Leaving this mode therefore requires the routing to be bound again.
    case ProcessingMode::Bypass:
        e.mono.store([](AudioProcessor& p, const T* i, T* o, int n) { p.onProcessMonoBypass(i, o, n); },
                     order);
        e.monoToDualMono.store([](AudioProcessor& p, const T* i, T* l, T* r, int n)
                               { p.onProcessMonoToDualMonoBypass(i, l, r, n); },
                               order);
        e.monoToStereo.store([](AudioProcessor& p, const T* i, T* l, T* r, int n)
                             { p.onProcessMonoToStereoBypass(i, l, r, n); },
                             order);
        e.stereo.store([](AudioProcessor& p, const T* il, const T* ir, T* l, T* r, int n)
                       { p.onProcessStereoBypass(il, ir, l, r, n); },
                       order);
        e.stereoToDualMono.store([](AudioProcessor& p, const T* il, const T* ir, T* l, T* r, int n)
                                 { p.onProcessStereoToDualMonoBypass(il, ir, l, r, n); },
                                 order);
        e.multichannel.store([](AudioProcessor& p, const T* const* i, T* const* o, int ni, int no, int n)
                             { p.onProcessMultichannelBypass<T>(i, o, ni, no, n); },
                             order);
        break;
    // Mute also takes over the multichannel entry, so that every output is cleared and not just
    // the one or two channels a routing would write.
    case ProcessingMode::Mute:
        e.mono.store([](AudioProcessor& p, const T* i, T* o, int n) { p.onProcessMonoMute(i, o, n); }, order);
        e.monoToDualMono.store([](AudioProcessor& p, const T* i, T* l, T* r, int n)
                               { p.onProcessMonoToDualMonoMute(i, l, r, n); },
                               order);
        e.monoToStereo.store([](AudioProcessor& p, const T* i, T* l, T* r, int n)
                             { p.onProcessMonoToStereoMute(i, l, r, n); },
                             order);
        e.stereo.store([](AudioProcessor& p, const T* il, const T* ir, T* l, T* r, int n)
                       { p.onProcessStereoMute(il, ir, l, r, n); },
                       order);
        e.stereoToDualMono.store([](AudioProcessor& p, const T* il, const T* ir, T* l, T* r, int n)
                                 { p.onProcessStereoToDualMonoMute(il, ir, l, r, n); },
                                 order);
        e.multichannel.store([](AudioProcessor& p, const T* const* i, T* const* o, int ni, int no, int n)
                             { p.onProcessMultichannelMute<T>(i, o, ni, no, n); },
                             order);
        break;
    // These entries lead to renderers that still run the processor, discard its output and count
    // the samples towards the switch to the target mode.
    case ProcessingMode::TemporaryPostMute:
        e.mono.store([](AudioProcessor& p, const T* i, T* o, int n)
                     { p.onProcessMonoTemporaryPostMute(i, o, n); },
                     order);
        e.monoToDualMono.store([](AudioProcessor& p, const T* i, T* l, T* r, int n)
                               { p.onProcessMonoToDualMonoTemporaryPostMute(i, l, r, n); },
                               order);
        e.monoToStereo.store([](AudioProcessor& p, const T* i, T* l, T* r, int n)
                             { p.onProcessMonoToStereoTemporaryPostMute(i, l, r, n); },
                             order);
        e.stereo.store([](AudioProcessor& p, const T* il, const T* ir, T* l, T* r, int n)
                       { p.onProcessStereoTemporaryPostMute(il, ir, l, r, n); },
                       order);
        e.stereoToDualMono.store([](AudioProcessor& p, const T* il, const T* ir, T* l, T* r, int n)
                                 { p.onProcessStereoToDualMonoTemporaryPostMute(il, ir, l, r, n); },
                                 order);
        break;
    // These entries lead to renderers that pass the dry input through and add the processor's
    // response to silence, counting samples as the post-mute ones do.
    case ProcessingMode::TemporaryTail:
        e.mono.store(
            [](AudioProcessor& p, const T* i, T* o, int n) { p.onProcessMonoTemporaryTail(i, o, n); }, order);
        e.monoToDualMono.store([](AudioProcessor& p, const T* i, T* l, T* r, int n)
                               { p.onProcessMonoToDualMonoTemporaryTail(i, l, r, n); },
                               order);
        e.monoToStereo.store([](AudioProcessor& p, const T* i, T* l, T* r, int n)
                             { p.onProcessMonoToStereoTemporaryTail(i, l, r, n); },
                             order);
        e.stereo.store([](AudioProcessor& p, const T* il, const T* ir, T* l, T* r, int n)
                       { p.onProcessStereoTemporaryTail(il, ir, l, r, n); },
                       order);
        e.stereoToDualMono.store([](AudioProcessor& p, const T* il, const T* ir, T* l, T* r, int n)
                                 { p.onProcessStereoToDualMonoTemporaryTail(il, ir, l, r, n); },
                                 order);
        break;
    }
}

// Chooses how a block of channel arrays is reduced to one mono or stereo call. The normal mappings
// continue through processMono() and its siblings, not through the onProcess callbacks. It is
// called once per sample type, so that float and double callers follow the same routing.
template <typename T>
void AudioProcessor::bindMultichannelEntry(RoutingMode::Value routing)
{
    using Entry = typename EntryPoints<T>::Multichannel;
    // Each branch of the switch, the default included, assigns this, so the null never reaches the
    // store. The single store at the end publishes only the finished choice.
    Entry entry = nullptr;
    // A switch, not a table lookup: a routing value outside the enumeration can never index past an array.
    switch (routing)
    {
    case RoutingMode::Mono:
        entry = [](AudioProcessor& p, const T* const* i, T* const* o, int ni, int no, int n)
        { p.onProcessMultichannelMono<T>(i, o, ni, no, n); };
        break;
    case RoutingMode::MonoToDualMono:
        entry = [](AudioProcessor& p, const T* const* i, T* const* o, int ni, int no, int n)
        { p.onProcessMultichannelMonoToDualMono<T>(i, o, ni, no, n); };
        break;
    case RoutingMode::MonoToStereo:
        entry = [](AudioProcessor& p, const T* const* i, T* const* o, int ni, int no, int n)
        { p.onProcessMultichannelMonoToStereo<T>(i, o, ni, no, n); };
        break;
    case RoutingMode::Stereo:
        entry = [](AudioProcessor& p, const T* const* i, T* const* o, int ni, int no, int n)
        { p.onProcessMultichannelStereo<T>(i, o, ni, no, n); };
        break;
    case RoutingMode::StereoToDualMono:
        entry = [](AudioProcessor& p, const T* const* i, T* const* o, int ni, int no, int n)
        { p.onProcessMultichannelStereoToDualMono<T>(i, o, ni, no, n); };
        break;
    // With no channel mapping to follow, an unknown routing value gives silence on all outputs.
    default:
        entry = [](AudioProcessor& p, const T* const* i, T* const* o, int ni, int no, int n)
        { p.onProcessMultichannelMute<T>(i, o, ni, no, n); };
        break;
    }
    entries<T>().multichannel.store(entry, std::memory_order_release);
}

// Binds the multichannel entry for the stored routing and reports the routing to the hook. While
// the processor's own mode is Bypass or Mute nothing is bound and the hook stays silent, since
// those modes use that entry themselves; refreshProcessingMode() calls this again when another
// mode takes effect.
void AudioProcessor::applyRouting()
{
    const ProcessingMode::Value own = processingMode.load(std::memory_order_relaxed);
    if (own == ProcessingMode::Bypass || own == ProcessingMode::Mute)
        return;
    const RoutingMode::Value routing = routingMode.load(std::memory_order_relaxed);
    bindMultichannelEntry<float>(routing);
    bindMultichannelEntry<double>(routing);
    // The hook also runs after mode changes that leave the routing as it was, so an override has
    // to accept repeated calls with the same value.
    onRoutingModeChange(routing);
}

// Works out which mode applies and rebinds the entries for it. The master wins unless it is
// Process: master Mute with own Process gives Mute, while master Process with own TemporaryTail
// gives TemporaryTail.
void AudioProcessor::refreshProcessingMode()
{
    const ProcessingMode::Value master = masterProcessingMode.load(std::memory_order_relaxed);
    const ProcessingMode::Value effective =
        master == ProcessingMode::Process ? processingMode.load(std::memory_order_relaxed) : master;
    switch (effective)
    {
    case ProcessingMode::Process:
        break;
    case ProcessingMode::TemporaryPostMute:
    case ProcessingMode::TemporaryTail:
        // Binding a temporary mode starts its count at zero. The reset precedes the binding
        // because the new renderers advance the counter as soon as they can be reached.
        temporaryCounter.store(0, std::memory_order_relaxed);
        break;
    case ProcessingMode::Bypass:
    case ProcessingMode::Mute:
        // This branch returns before applyRouting(), which looks only at the processor's own mode:
        // with master Bypass and own Process it would replace the bypass multichannel entry that
        // has just been bound.
        bindModeEntries<float>(effective);
        bindModeEntries<double>(effective);
        return;
    default:
        // Not a mode: the entry points stay as they are.
        return;
    }
    // The layout entries come first, then the multichannel one, which still points at a copying or
    // clearing callback if the previous mode was Bypass or Mute.
    bindModeEntries<float>(effective);
    bindModeEntries<double>(effective);
    applyRouting();
}

// The value is stored even when applyRouting() does not bind it, so a routing chosen during bypass
// takes effect afterwards. The channel counts must allow the mode, as isRoutingModeSupported()
// reports, because the mappings index the channel arrays directly.
void AudioProcessor::setRoutingMode(RoutingMode::Value mode)
{
    routingMode.store(mode, std::memory_order_relaxed);
    applyRouting();
}

// Setting the current mode again does nothing, so it does not restart a running temporary mode;
// setTemporaryProcessingModeSettings() with its restart flag does that.
void AudioProcessor::setProcessingMode(ProcessingMode::Value mode)
{
    if (mode == processingMode.load(std::memory_order_relaxed))
        return;
    // This hook still finds the old mode stored; the one at the end runs with the new mode stored
    // and the entries refreshed.
    onProcessingModeAboutToChange(mode);
    processingMode.store(mode, std::memory_order_relaxed);
    refreshProcessingMode();
    onProcessingModeChange(mode);
}

// With immediate false, a processor whose own mode is temporary keeps its current entries, so that
// a tail can finish. The next refreshProcessingMode(), for instance the one at the end of the
// temporary mode, then picks up the stored master mode. With any other own mode the entries are
// refreshed at once.
void AudioProcessor::setMasterProcessingMode(ProcessingMode::Value mode, bool immediate)
{
    if (mode == masterProcessingMode.load(std::memory_order_relaxed))
        return;
    onMasterProcessingModeAboutToChange(mode, immediate);
    masterProcessingMode.store(mode, std::memory_order_relaxed);
    const ProcessingMode::Value own = processingMode.load(std::memory_order_relaxed);
    if (immediate || (own != ProcessingMode::TemporaryPostMute && own != ProcessingMode::TemporaryTail))
        refreshProcessingMode();
    // Runs in the deferred case too, so it reports that the master mode was stored, not that the
    // entries have changed.
    onMasterProcessingModeChange(mode);
}

// Sets the length and the successor of the temporary modes without entering one. The length is
// rounded up to whole samples: at 44100 Hz, 10 ms is 441 samples and 1 ms is 45.
void AudioProcessor::setTemporaryProcessingModeSettings(float durationMs, ProcessingMode::Value targetMode,
                                                        bool restart)
{
    // The rate used here must be the one setSampleRate() divides by when it converts the stored
    // count back to time, hence temporaryDurationRate.
    const float samples = std::ceil(durationMs * temporaryDurationRate / 1000.0f);
    const int32_t duration = toSampleCount(static_cast<double>(samples));
    temporaryDuration.store(duration, std::memory_order_relaxed);
    temporaryTargetMode.store(targetMode, std::memory_order_relaxed);
    // Without a restart the samples already counted stay, so a shorter duration can end a running
    // mode at the close of its next block.
    if (restart)
        temporaryCounter.store(0, std::memory_order_relaxed);
}

// A changed count discards all sidechain records; they return to their default state and have to
// be set again through setSidechainInput(). The table holds one slot per input channel and none
// for a negative count.
void AudioProcessor::setNumInputChannels(int count)
{
    if (count == numInputChannels)
        return;
    // With a single channel, index 0 is the only one the mono mappings can read.
    if (count == 1)
        monoInputChannel = 0;
    sidechainInputs.assign(static_cast<size_t>(count > 0 ? count : 0), SidechainBuffer());
    numInputChannels = count;
    onNumInputChannelsChange(count);
}

// Counterpart of setNumInputChannels() without a table to resize. A single output puts the mono
// mapping back on channel 0, and the hook runs after the new count is stored.
void AudioProcessor::setNumOutputChannels(int count)
{
    if (count == numOutputChannels)
        return;
    if (count == 1)
        monoOutputChannel = 0;
    numOutputChannels = count;
    onNumOutputChannelsChange(count);
}

// An unchanged tempo does not reach the hook. A NaN compares unequal even to itself, so it gets
// through on each call.
void AudioProcessor::setBpm(float newBpm)
{
    if (newBpm == bpm)
        return;
    bpm = newBpm;
    onBpmChange(newBpm);
}

// Compares and keeps the address only. New contents behind the same pointer do not trigger the
// hook, and the object has to stay alive for as long as the stored pointer is used.
void AudioProcessor::setTimeInfo(const TimeInfo* info)
{
    if (info == timeInfo)
        return;
    timeInfo = info;
    onTimeInfoChange(info);
}

// An index outside the table is ignored without a report. An accepted record is stored and passed
// to the hook even when it equals the previous one.
void AudioProcessor::setSidechainInput(int index, const SidechainBuffer& record)
{
    if (index < 0 || static_cast<size_t>(index) >= sidechainInputs.size())
        return;
    sidechainInputs[static_cast<size_t>(index)] = record;
    onSidechainInputChange(index, record);
}

// Compares the channels a routing reads and writes with the channel counts. One input and two
// outputs allow Mono, MonoToDualMono and MonoToStereo, but neither of the modes with a stereo
// input. A value outside the enumeration falls past the switch and gives false.
bool AudioProcessor::isRoutingModeSupported(RoutingMode::Value mode) const
{
    if (numInputChannels <= 0 || numOutputChannels <= 0)
        return false;
    switch (mode)
    {
    case RoutingMode::Mono:
        return true;
    case RoutingMode::MonoToDualMono:
    case RoutingMode::MonoToStereo:
        return numOutputChannels >= 2;
    case RoutingMode::Stereo:
    case RoutingMode::StereoToDualMono:
        return numInputChannels >= 2 && numOutputChannels >= 2;
    }
    return false;
}

// Bypass on either level, own or master, selects the bypassed latency. Mute and the temporary
// modes report the normal latency.
float AudioProcessor::getLatency() const
{
    if (masterProcessingMode.load(std::memory_order_relaxed) == ProcessingMode::Bypass ||
        processingMode.load(std::memory_order_relaxed) == ProcessingMode::Bypass)
        return onLatencyRequestedWhenBypassed();
    return onLatencyRequested();
}

// ---- Multichannel mapping ----

template <typename T>
void AudioProcessor::onProcessMultichannelMono(const T* const* inputs, T* const* outputs, int, int,
                                               int numSamples)
{
    // The input and the output channel are selected separately, so a signal can be read from one
    // index and written to another. Both indices must lie inside the arrays passed in.
    processMono(inputs[monoInputChannel], outputs[monoOutputChannel], numSamples);
}

// Reads one selected input but writes outputs 0 and 1, so the output array must hold at least two
// channels; monoOutputChannel plays no part.
template <typename T>
void AudioProcessor::onProcessMultichannelMonoToDualMono(const T* const* inputs, T* const* outputs, int, int,
                                                         int numSamples)
{
    processMonoToDualMono(inputs[monoInputChannel], outputs[0], outputs[1], numSamples);
}

// Takes the same channels as the dual-mono mapping and differs in the process function it calls,
// which a processor may implement with different left and right outputs.
template <typename T>
void AudioProcessor::onProcessMultichannelMonoToStereo(const T* const* inputs, T* const* outputs, int, int,
                                                       int numSamples)
{
    processMonoToStereo(inputs[monoInputChannel], outputs[0], outputs[1], numSamples);
}

// Uses channels 0 and 1 on both sides and ignores the mono channel selections, so both arrays need
// at least two entries.
template <typename T>
void AudioProcessor::onProcessMultichannelStereo(const T* const* inputs, T* const* outputs, int, int,
                                                 int numSamples)
{
    processStereo(inputs[0], inputs[1], outputs[0], outputs[1], numSamples);
}

// Channel use and preconditions match the stereo mapping; only the process function behind it
// differs.
template <typename T>
void AudioProcessor::onProcessMultichannelStereoToDualMono(const T* const* inputs, T* const* outputs, int,
                                                           int, int numSamples)
{
    processStereoToDualMono(inputs[0], inputs[1], outputs[0], outputs[1], numSamples);
}

// Pairs channels by index up to the smaller count: with 2 inputs and 1 output only channel 0 is
// copied. A channel whose input and output buffers are the same costs no copy.
template <typename T>
void AudioProcessor::onProcessMultichannelBypass(const T* const* inputs, T* const* outputs, int numInputs,
                                                 int numOutputs, int numSamples)
{
    for (int i = 0; i < numInputs && i < numOutputs; ++i)
        copySamples(inputs[i], outputs[i], numSamples);
}

// Does not read the inputs; it clears as many outputs as the caller passes, independent of the
// routing and of the stored channel count.
template <typename T>
void AudioProcessor::onProcessMultichannelMute(const T* const*, T* const* outputs, int, int numOutputs,
                                               int numSamples)
{
    for (int i = 0; i < numOutputs; ++i)
        clearSamples(outputs[i], numSamples);
}

// Derived classes in other files may call the mapping directly.
#define PYRAVIN_INSTANTIATE_MULTICHANNEL(T)                                                                  \
    template void AudioProcessor::onProcessMultichannelMono<T>(const T* const*, T* const*, int, int, int);   \
    template void AudioProcessor::onProcessMultichannelMonoToDualMono<T>(const T* const*, T* const*, int,    \
                                                                         int, int);                          \
    template void AudioProcessor::onProcessMultichannelMonoToStereo<T>(const T* const*, T* const*, int, int, \
                                                                       int);                                 \
    template void AudioProcessor::onProcessMultichannelStereo<T>(const T* const*, T* const*, int, int, int); \
    template void AudioProcessor::onProcessMultichannelStereoToDualMono<T>(const T* const*, T* const*, int,  \
                                                                           int, int);                        \
    template void AudioProcessor::onProcessMultichannelBypass<T>(const T* const*, T* const*, int, int, int); \
    template void AudioProcessor::onProcessMultichannelMute<T>(const T* const*, T* const*, int, int, int);

// The template bodies are visible only in this source file, so a call from another one links only
// through these instantiations. They must stay below the definitions, and a new mapping function
// has to be added to the macro to be usable elsewhere.
PYRAVIN_INSTANTIATE_MULTICHANNEL(float)
PYRAVIN_INSTANTIATE_MULTICHANNEL(double)

#undef PYRAVIN_INSTANTIATE_MULTICHANNEL

// ---- Default processing callbacks ----

void AudioProcessor::onProcessMonoToDualMono(const float* in, float* outLeft, float* outRight, int numSamples)
{
    // Renders once into the left output and duplicates the result, so the right channel equals the
    // left and the processor's state advances once per block. A class that implements only
    // onProcessMono() gets both mono-to-two layouts this way.
    onProcessMono(in, outLeft, numSamples);
    copySamples<float>(outLeft, outRight, numSamples);
}

void AudioProcessor::onProcessMonoToStereo(const float* in, float* outLeft, float* outRight, int numSamples)
{
    // Falls back on the dual-mono callback, so an override of that one also changes this layout
    // unless this one is overridden too.
    onProcessMonoToDualMono(in, outLeft, outRight, numSamples);
}

// The two precisions are separate overloads, so a change to this default has to be made in both.
void AudioProcessor::onProcessMonoToDualMono(const double* in, double* outLeft, double* outRight,
                                             int numSamples)
{
    onProcessMono(in, outLeft, numSamples);
    copySamples<double>(outLeft, outRight, numSamples);
}

void AudioProcessor::onProcessMonoToStereo(const double* in, double* outLeft, double* outRight,
                                           int numSamples)
{
    onProcessMonoToDualMono(in, outLeft, outRight, numSamples);
}

// ---- Temporary modes ----

void AudioProcessor::advanceTemporaryMode(int numSamples)
{
    // The sum is formed in 64 bits and saturated, since a mode that keeps running could otherwise
    // overflow the 32-bit counter. A negative block size counts as zero.
    const int64_t counted = static_cast<int64_t>(temporaryCounter.load(std::memory_order_relaxed)) +
                            (numSamples > 0 ? numSamples : 0);
    const int32_t counter = counted > INT_MAX ? INT_MAX : static_cast<int32_t>(counted);
    temporaryCounter.store(counter, std::memory_order_relaxed);
    // Tested once per block: with a duration of 11025 samples and blocks of 512, the switch comes
    // after the 22nd block, at 11264. A duration of zero or less ends the mode after its first
    // block.
    if (counter < temporaryDuration.load(std::memory_order_relaxed))
        return;
    const ProcessingMode::Value target = temporaryTargetMode.load(std::memory_order_relaxed);
    // With the target already stored there is nothing to switch, and returning here keeps the
    // hooks from firing again on each further block.
    if (processingMode.load(std::memory_order_relaxed) == target)
        return;
    // Follows the sequence of setProcessingMode(), but from inside a processing call, so both
    // hooks run on the thread that is rendering. The current block is already written; the new
    // entries serve the next call.
    onProcessingModeAboutToChange(target);
    processingMode.store(target, std::memory_order_relaxed);
    refreshProcessingMode();
    onProcessingModeChange(target);
}

// Runs the processor on the real input so that its internal state keeps following the signal, then
// replaces the result with silence.
template <typename T>
void AudioProcessor::renderMonoTemporaryPostMute(const T* in, T* out, int numSamples)
{
    onProcessMono(in, out, numSamples);
    clearSamples(out, numSamples);
    // Counting comes last, so the block in which the duration runs out is still muted as a whole.
    advanceTemporaryMode(numSamples);
}

// Shared by the dual-mono and stereo layouts, which differ only in the callback passed in. That
// callback calls the onProcess function directly, because the bound entry leads back to this
// renderer while the mode lasts.
template <typename T, typename Callback>
void AudioProcessor::renderMonoToTwoTemporaryPostMute(const T* in, T* outLeft, T* outRight, int numSamples,
                                                      Callback process)
{
    process(in, outLeft, outRight, numSamples);
    clearSamples(outLeft, numSamples);
    clearSamples(outRight, numSamples);
    advanceTemporaryMode(numSamples);
}

// Form for two inputs. The outputs are cleared only after processing, so with in-place buffers the
// processor still gets its input.
template <typename T, typename Callback>
void AudioProcessor::renderTwoToTwoTemporaryPostMute(const T* inLeft, const T* inRight, T* outLeft,
                                                     T* outRight, int numSamples, Callback process)
{
    process(inLeft, inRight, outLeft, outRight, numSamples);
    clearSamples(outLeft, numSamples);
    clearSamples(outRight, numSamples);
    advanceTemporaryMode(numSamples);
}

// The tail feeds the processor silence in chunks of 32 samples on the stack, whatever the block size, and
// adds what it produces to the dry signal: its delay lines and reverberation decay as they would on silent
// input.

template <typename T>
void AudioProcessor::renderMonoTemporaryTail(const T* in, T* out, int numSamples)
{
    // The dry signal goes in first because the tail is added on top of it. With in-place buffers
    // it is already there and the copy is skipped.
    copySamples(in, out, numSamples);
    // One buffer serves as silent input and as output, so the callback must cope with equal input
    // and output pointers. The initialiser provides the silence for the first chunk.
    alignas(16) T a[tailChunk] = {};
    int start = 0;
    // Only full chunks run here: 100 samples give chunks at 0, 32 and 64 and leave 4 samples at
    // 96.
    for (; start + tailChunk <= numSamples; start += tailChunk)
    {
        onProcessMono(a, a, tailChunk);
        addSamples(a, out + start, tailChunk);
        // The callback has overwritten the buffer with its output; without clearing it, the next
        // chunk would feed the tail back into the processor.
        clearSamples(a, tailChunk);
    }
    // At most 31 samples remain, and a block shorter than 32 is handled entirely below. The buffer
    // is silent at this point, either from its initialiser or from the last clearing.
    const int rest = numSamples - start;
    if (rest > 0)
    {
        onProcessMono(a, a, rest);
        // numSamples - rest equals start, so the rest lands directly behind the last full chunk.
        addSamples(a, out + numSamples - rest, rest);
    }
    // Counts the whole block once, so the mode cannot switch between two chunks of it.
    advanceTemporaryMode(numSamples);
}

// Mono-to-two form of the tail, with the dual-mono or stereo callback passed in. Both outputs
// carry the same dry input, and each gets its own tail channel added.
template <typename T, typename Callback>
void AudioProcessor::renderMonoToTwoTemporaryTail(const T* in, T* outLeft, T* outRight, int numSamples,
                                                  Callback process)
{
    copySamples(in, outLeft, numSamples);
    copySamples(in, outRight, numSamples);
    alignas(16) T a[tailChunk] = {};
    alignas(16) T b[tailChunk] = {};
    int start = 0;
    for (; start + tailChunk <= numSamples; start += tailChunk)
    {
        // Silence enters through the first buffer, which also receives the left result. The second
        // is output only, which is why just the first is cleared before the next chunk.
        process(a, a, b, tailChunk);
        addSamples(a, outLeft + start, tailChunk);
        addSamples(b, outRight + start, tailChunk);
        clearSamples(a, tailChunk);
    }
    const int rest = numSamples - start;
    if (rest > 0)
    {
        process(a, a, b, rest);
        addSamples(a, outLeft + numSamples - rest, rest);
        addSamples(b, outRight + numSamples - rest, rest);
    }
    advanceTemporaryMode(numSamples);
}

// Form for two inputs, where each output keeps its own dry channel under the tail.
template <typename T, typename Callback>
void AudioProcessor::renderTwoToTwoTemporaryTail(const T* inLeft, const T* inRight, T* outLeft, T* outRight,
                                                 int numSamples, Callback process)
{
    // The left channel is copied before the right one is read, so outLeft may be the same buffer
    // as inLeft but not as inRight.
    copySamples(inLeft, outLeft, numSamples);
    copySamples(inRight, outRight, numSamples);
    alignas(16) T a[tailChunk] = {};
    alignas(16) T b[tailChunk] = {};
    int start = 0;
    for (; start + tailChunk <= numSamples; start += tailChunk)
    {
        // Both buffers are input and output at once, so both have to be cleared after the chunk,
        // unlike in the mono-to-two form.
        process(a, b, a, b, tailChunk);
        addSamples(a, outLeft + start, tailChunk);
        addSamples(b, outRight + start, tailChunk);
        clearSamples(a, tailChunk);
        clearSamples(b, tailChunk);
    }
    const int rest = numSamples - start;
    if (rest > 0)
    {
        // The callback gets the short length, so its delay lines advance by exactly the samples of
        // the block and not by a full chunk.
        process(a, b, a, b, rest);
        addSamples(a, outLeft + numSamples - rest, rest);
        addSamples(b, outRight + numSamples - rest, rest);
    }
    advanceTemporaryMode(numSamples);
}

// ---- Mode renderers, both precisions ----

#define PYRAVIN_DEFINE_MODE_RENDERERS(T)                                                                     \
    void AudioProcessor::onProcessMonoMute(const T*, T* out, int n)                                          \
    {                                                                                                        \
        clearSamples(out, n);                                                                                \
    }                                                                                                        \
    void AudioProcessor::onProcessMonoToDualMonoMute(const T*, T* l, T* r, int n)                            \
    {                                                                                                        \
        clearSamples(l, n);                                                                                  \
        clearSamples(r, n);                                                                                  \
    }                                                                                                        \
    void AudioProcessor::onProcessMonoToStereoMute(const T*, T* l, T* r, int n)                              \
    {                                                                                                        \
        clearSamples(l, n);                                                                                  \
        clearSamples(r, n);                                                                                  \
    }                                                                                                        \
    void AudioProcessor::onProcessStereoMute(const T*, const T*, T* l, T* r, int n)                          \
    {                                                                                                        \
        clearSamples(l, n);                                                                                  \
        clearSamples(r, n);                                                                                  \
    }                                                                                                        \
    void AudioProcessor::onProcessStereoToDualMonoMute(const T*, const T*, T* l, T* r, int n)                \
    {                                                                                                        \
        clearSamples(l, n);                                                                                  \
        clearSamples(r, n);                                                                                  \
    }                                                                                                        \
    void AudioProcessor::onProcessMonoBypass(const T* in, T* out, int n)                                     \
    {                                                                                                        \
        copySamples(in, out, n);                                                                             \
    }                                                                                                        \
    void AudioProcessor::onProcessMonoToDualMonoBypass(const T* in, T* l, T* r, int n)                       \
    {                                                                                                        \
        copySamples(in, l, n);                                                                               \
        copySamples(in, r, n);                                                                               \
    }                                                                                                        \
    void AudioProcessor::onProcessMonoToStereoBypass(const T* in, T* l, T* r, int n)                         \
    {                                                                                                        \
        copySamples(in, l, n);                                                                               \
        copySamples(in, r, n);                                                                               \
    }                                                                                                        \
    void AudioProcessor::onProcessStereoBypass(const T* il, const T* ir, T* l, T* r, int n)                  \
    {                                                                                                        \
        copySamples(il, l, n);                                                                               \
        copySamples(ir, r, n);                                                                               \
    }                                                                                                        \
    void AudioProcessor::onProcessStereoToDualMonoBypass(const T* il, const T* ir, T* l, T* r, int n)        \
    {                                                                                                        \
        copySamples(il, l, n);                                                                               \
        copySamples(ir, r, n);                                                                               \
    }                                                                                                        \
    void AudioProcessor::onProcessMonoTemporaryPostMute(const T* in, T* out, int n)                          \
    {                                                                                                        \
        renderMonoTemporaryPostMute<T>(in, out, n);                                                          \
    }                                                                                                        \
    void AudioProcessor::onProcessMonoToDualMonoTemporaryPostMute(const T* in, T* l, T* r, int n)            \
    {                                                                                                        \
        renderMonoToTwoTemporaryPostMute<T>(                                                                 \
            in, l, r, n, [this](const T* i, T* a, T* b, int m) { onProcessMonoToDualMono(i, a, b, m); });    \
    }                                                                                                        \
    void AudioProcessor::onProcessMonoToStereoTemporaryPostMute(const T* in, T* l, T* r, int n)              \
    {                                                                                                        \
        renderMonoToTwoTemporaryPostMute<T>(                                                                 \
            in, l, r, n, [this](const T* i, T* a, T* b, int m) { onProcessMonoToStereo(i, a, b, m); });      \
    }                                                                                                        \
    void AudioProcessor::onProcessStereoTemporaryPostMute(const T* il, const T* ir, T* l, T* r, int n)       \
    {                                                                                                        \
        renderTwoToTwoTemporaryPostMute<T>(il, ir, l, r, n,                                                  \
                                           [this](const T* i, const T* j, T* a, T* b, int m)                 \
                                           { onProcessStereo(i, j, a, b, m); });                             \
    }                                                                                                        \
    void AudioProcessor::onProcessStereoToDualMonoTemporaryPostMute(const T* il, const T* ir, T* l, T* r,    \
                                                                    int n)                                   \
    {                                                                                                        \
        renderTwoToTwoTemporaryPostMute<T>(il, ir, l, r, n,                                                  \
                                           [this](const T* i, const T* j, T* a, T* b, int m)                 \
                                           { onProcessStereoToDualMono(i, j, a, b, m); });                   \
    }                                                                                                        \
    void AudioProcessor::onProcessMonoTemporaryTail(const T* in, T* out, int n)                              \
    {                                                                                                        \
        renderMonoTemporaryTail<T>(in, out, n);                                                              \
    }                                                                                                        \
    void AudioProcessor::onProcessMonoToDualMonoTemporaryTail(const T* in, T* l, T* r, int n)                \
    {                                                                                                        \
        renderMonoToTwoTemporaryTail<T>(                                                                     \
            in, l, r, n, [this](const T* i, T* a, T* b, int m) { onProcessMonoToDualMono(i, a, b, m); });    \
    }                                                                                                        \
    void AudioProcessor::onProcessMonoToStereoTemporaryTail(const T* in, T* l, T* r, int n)                  \
    {                                                                                                        \
        renderMonoToTwoTemporaryTail<T>(                                                                     \
            in, l, r, n, [this](const T* i, T* a, T* b, int m) { onProcessMonoToStereo(i, a, b, m); });      \
    }                                                                                                        \
    void AudioProcessor::onProcessStereoTemporaryTail(const T* il, const T* ir, T* l, T* r, int n)           \
    {                                                                                                        \
        renderTwoToTwoTemporaryTail<T>(il, ir, l, r, n,                                                      \
                                       [this](const T* i, const T* j, T* a, T* b, int m)                     \
                                       { onProcessStereo(i, j, a, b, m); });                                 \
    }                                                                                                        \
    void AudioProcessor::onProcessStereoToDualMonoTemporaryTail(const T* il, const T* ir, T* l, T* r, int n) \
    {                                                                                                        \
        renderTwoToTwoTemporaryTail<T>(il, ir, l, r, n,                                                      \
                                       [this](const T* i, const T* j, T* a, T* b, int m)                     \
                                       { onProcessStereoToDualMono(i, j, a, b, m); });                       \
    }

// Each expansion defines twenty renderers: five channel layouts for mute, bypass, post-mute and
// tail. They are ordinary overloads told apart by sample type, and the temporary ones forward to
// the render templates above with the callback of their layout. Inside the macro a double-slash
// comment would swallow the following lines, because the backslashes join them before comments are
// removed.
PYRAVIN_DEFINE_MODE_RENDERERS(float)
PYRAVIN_DEFINE_MODE_RENDERERS(double)

#undef PYRAVIN_DEFINE_MODE_RENDERERS

} // namespace Pyravin
