#pragma once

#include "models/vevizu4/RadialIR4DCabinetIRHandler.h"
#include "models/vevizu4/RadialIR4DInterpolator.h"
#include "pyravin_audio/cabinet/IRCabinetProcessor.h"
#include "pyravin_audio/processors/SpecializedAudioProcessor.h"

#include <vector>

namespace Pyravin
{

/**
 * The built-in cabinet's microphone: turns a position in a square area plus the Z (distance) and W (angle)
 * coordinates into one impulse response, interpolated over the cabinet's four-dimensional grid
 * (RadialIR4DInterpolator), resampled to the running rate when the grid was recorded at another, and plays
 * the signal through it in an inner convolution channel. The distance also sets the channel's delay, the
 * travel time of sound over zmin + (zmax - zmin) z metres at 343.1 m/s, and radius, Z and W the gain,
 * gainOffset - (rgl radius + zgl z + wgl w) dB, with the channel's polarity.
 *
 * Kernels are built on the thread that changes the position or the grid, never on the audio thread: the
 * inner channel publishes each new convolver and the audio thread adopts it at the start of its next block.
 * The owner writes positionX, positionY, z and w and calls refreshState on that one thread.
 */
class RadialIR4DCabinetProcessor : public SpecializedAudioProcessor<float>
{
public:
    using IRHandler = RadialIR4DCabinetIRHandler;
    using Channel = IRCabinetProcessor<float, InstructionSet::SSE2>;

    static constexpr float speedOfSound = 343.1f;

    RadialIR4DCabinetProcessor(const IRHandler* handler, float sampleRate, float areaSize, float originX,
                               float originY);
    ~RadialIR4DCabinetProcessor() override = default;

    RadialIR4DCabinetProcessor(const RadialIR4DCabinetProcessor&) = delete;
    RadialIR4DCabinetProcessor& operator=(const RadialIR4DCabinetProcessor&) = delete;

    /** Recomputes the polar coordinates, corners and weights of the written position and rebuilds the
        kernel, delay and gain. */
    void refreshState();

    /** Makes the grid the one in use and re-evaluates the position on it; the grid in use again changes
        nothing. The grid must outlive the processor's use of it. */
    void setIRHandler(const IRHandler* handler);
    const IRHandler* getIRHandler() const noexcept { return irHandler; }

    Channel& getChannel() noexcept { return channel; }
    const RadialIR4DInterpolator& getInterpolator() const noexcept { return interpolator; }
    /** The kernel handed to the channel last, at the running rate. */
    const std::vector<float>& getKernel() const noexcept { return kernel; }
    /** The delay set last, in milliseconds (0: off). */
    float getDelayMillis() const noexcept { return delayMillis; }

    float positionX;
    float positionY;
    float z = 0.0f;
    float w = 0.0f;

protected:
    using SpecializedAudioProcessor<float>::onSampleRateChange;
    using SpecializedAudioProcessor<float>::onBlockSizeChange;
    using SpecializedAudioProcessor<float>::onProcessMono;

    void onSampleRateChange(float newSampleRate) override;
    void onBlockSizeChange(int newBlockSize) override;
    void onMemoryReset() override;
    void onProcessMono(const float* in, float* out, int numSamples) override;

private:
    void refreshIR();

    const float areaSize;
    const float originX;
    const float originY;
    const IRHandler* irHandler;
    RadialIR4DInterpolator interpolator;
    std::vector<float> sum;
    std::vector<float> kernel;
    float delayMillis = 0.0f;
    Channel channel;
};

} // namespace Pyravin
