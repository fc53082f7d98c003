#pragma once

#include "models/vevizu4/Vevizu4Core.h"
#include "pyravin_audio/crossfade/CrossfadeRamp.h"
#include "pyravin_audio/crossfade/FadeBuffers.h"
#include "pyravin_audio/processors/ProgrammableSpecializedAudioProcessor.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace Pyravin
{

/**
 * The processor of a built-in cabinet: cabinet cores (Vevizu4Core) of which one plays while a microphone
 * move fades to another over 200 ms (a linear crossfade), so that an impulse response never switches
 * abruptly. Every other parameter, and a new grid, reaches all cores at once.
 *
 * A move of "X", "Y", "Z" or "W" rebuilds the kernel of an idle core on the thread that makes the move, for
 * the full current position, and requests a fade to it; the audio thread starts the requested fade at its
 * next block start when no fade is running. Three cores make an idle one always available: during a fade
 * from the active core to the incoming one, the third takes the next position, and a request that has not
 * started yet is taken back and rebuilt for the newest position. So moves made before a block start share
 * one fade, a move made during a fade is faded to once that fade has ended, and a move back to the playing
 * position cancels the request. At the end of a fade the incoming core becomes the active one and the old
 * one has its signal memory cleared. The audio thread builds no kernel and allocates nothing.
 *
 * A move made on the audio thread (a MIDI-bound control, inside a block marked by AudioThread) only counts a
 * request and wakes the processor's builder thread, which reads the newest position from the parameters and
 * builds it as above; the fade starts at the first block start after the build, and never in the block that
 * asked for it, so where it starts does not depend on scheduling once the build is done. One lock orders the
 * builder and the setting thread (moves, grids, ranges, rate and block-size changes); the audio thread never
 * takes it. Other parameter changes are single stores and publications and are applied on any thread.
 *
 * Grids and parameter changes come from one setting thread at a time (besides the audio thread's moves).
 */
class Vevizu4 : public ProgrammableSpecializedAudioProcessor<float>
{
public:
    using Core = Vevizu4Core;
    using IRHandler = RadialIR4DCabinetIRHandler;

    static constexpr int numCores = 3;
    static constexpr float fadeMillis = 200.0f;

    Vevizu4(const IRHandler* grid, float sampleRate);
    ~Vevizu4() override;

    /** Gives every core the grid; the playing core switches to it at the next block without a fade. The
        grid must outlive its use. */
    void setIRHandlerAsync(const IRHandler* grid);

    /** Sets the range on the processor and on its cores, which apply the stored value under it at once. */
    void setParameterRange(int index, const Range<float>& range) override;

    /** Returns once every move requested from the audio thread so far has been built and requested as a fade
        (for offline renders and tests, which run blocks faster than real time). Not on the audio thread. */
    void waitForPendingMoves();

    bool isFading() const noexcept { return fading; }
    int getFadeLength() const noexcept { return ramp.getLength(); }
    /** The core that plays (the one faded from while a fade runs). */
    Core& getActiveCore() noexcept { return *cores[activeOf(state.load(std::memory_order_acquire))]; }
    Core& getCore(int index) noexcept { return *cores[index]; }

protected:
    using ProgrammableSpecializedAudioProcessor<float>::onSampleRateChange;
    using ProgrammableSpecializedAudioProcessor<float>::onBlockSizeChange;
    using ProgrammableSpecializedAudioProcessor<float>::onProcessMono;
    using ProgrammableSpecializedAudioProcessor<float>::onProcessMonoToStereo;

    void onSampleRateChange(float newSampleRate) override;
    void onBlockSizeChange(int newBlockSize) override;
    void onMemoryReset() override;
    void onProcessMono(const float* in, float* out, int numSamples) override;
    void onProcessMonoToStereo(const float* in, float* outLeft, float* outRight, int numSamples) override;
    void onParameterValueChange(int index, float value) override;

private:
    /** The microphone coordinates (normalised) a core was built for. */
    struct Position
    {
        float x, y, z, w;
        bool operator==(const Position&) const = default;
    };

    // Roles in one atomic word: active core, incoming core (faded to), requested core (to fade to next);
    // 3 means none.
    static constexpr std::uint32_t none = 3;
    static int activeOf(std::uint32_t s) noexcept { return static_cast<int>(s & 3); }
    static std::uint32_t incomingOf(std::uint32_t s) noexcept { return (s >> 2) & 3; }
    static std::uint32_t requestedOf(std::uint32_t s) noexcept { return (s >> 4) & 3; }
    static std::uint32_t pack(std::uint32_t active, std::uint32_t incoming, std::uint32_t requested) noexcept
    {
        return active | (incoming << 2) | (requested << 4);
    }

    /** Builds the parameters' position on an idle core and requests a fade to it; under buildLock. */
    void moveMicrophone();
    /** Audio thread: counts a move for the builder and wakes it. */
    void requestMove() noexcept;
    /** The builder thread: waits for the request count to move past taken, then builds the newest position.
     */
    void runBuilder(std::uint32_t taken);
    /** Audio thread, at a block start: counts the block; false when a move was requested inside it. */
    bool beginBlock() noexcept;
    /** Audio thread, at a block start: the fade that is due, if any. */
    void startRequestedFade() noexcept;
    /** Audio thread, after a fading block: ends the fade when it is complete. */
    void finishFadeIfComplete() noexcept;

    std::unique_ptr<Core> cores[numCores];
    std::atomic<std::uint32_t> state{pack(0, none, none)};
    Position positions[numCores]; // setting thread
    CrossfadeRamp<float> ramp;
    FadeBuffers<float> fadeBuffers;
    bool fading = false;                            // audio thread
    std::uint64_t startedBlocks = 0;                // audio thread
    std::uint64_t requestBlock = ~std::uint64_t{0}; // audio thread: the block a move was requested before

    std::mutex buildLock;                         // builder and setting thread, never the audio thread
    std::atomic<std::uint32_t> requestedMoves{0}; // counted on the audio thread
    std::atomic<std::uint32_t> builtMoves{0};     // the requests the builder has taken and built
    std::atomic<bool> stopping{false};
    std::thread builder;
};

} // namespace Pyravin
