#include "models/vevizu4/RadialIR4DCabinetProcessor.h"

#include "pyravin_dsp/resampling/R8BrainResampler.h"

#include <algorithm>
#include <cmath>

namespace Pyravin
{

RadialIR4DCabinetProcessor::RadialIR4DCabinetProcessor(const IRHandler* handler, float sampleRate, float area,
                                                       float x0, float y0)
    : SpecializedAudioProcessor<float>(1, 1, sampleRate), positionX(x0 + area / 2.0f),
      positionY(y0 + area / 2.0f), areaSize(area), originX(x0), originY(y0), irHandler(handler),
      channel(sampleRate)
{
    // The distance delay follows the microphone continuously: read between samples.
    channel.getDelay().getActive().setFractionalDelay(true);
    channel.getDelay().getStandby().setFractionalDelay(true);
    refreshState();
}

void RadialIR4DCabinetProcessor::refreshState()
{
    z = z >= 0.0f ? std::min(z, 1.0f) : 0.0f; // NaN: 0
    w = w >= 0.0f ? std::min(w, 1.0f) : 0.0f;
    interpolator.locate(*irHandler, positionX, positionY, z, w, areaSize, originX, originY);
    refreshIR();
}

void RadialIR4DCabinetProcessor::setIRHandler(const IRHandler* handler)
{
    if (handler == irHandler || handler == nullptr)
        return;
    irHandler = handler;
    refreshState();
}

void RadialIR4DCabinetProcessor::refreshIR()
{
    const IRHandler& grid = *irHandler;
    const int length = std::max(grid.irLength, 0);
    sum.resize(static_cast<size_t>(length));
    interpolator.mix(grid, sum.data());

    const float rate = getSampleRate();
    if (rate == grid.irSampleRate || length == 0)
        kernel = sum;
    else
    {
        // Linear interpolation commutes with resampling: the mixed response is resampled once.
        const float q = rate / grid.irSampleRate;
        const auto n = static_cast<int>(static_cast<float>(length) * q);
        kernel.assign(static_cast<size_t>(n + 1), 0.0f);
        R8BrainResampler::resample(sum.data(), length, kernel.data(), n + 1, grid.irSampleRate, rate);
        const float scale = 1.0f / q;
        for (float& x : kernel)
            x *= scale;
    }
    channel.setKernel(kernel.data(), static_cast<int>(kernel.size()));

    delayMillis = 0.0f;
    if (grid.sdd)
    {
        const float distance = grid.zmin + (grid.zmax - grid.zmin) * z;
        const float samples = std::max(0.0f, distance / speedOfSound * 44100.0f);
        // Beyond the channel's reserved delay line a change would allocate where it is applied.
        delayMillis = std::min(std::max(0.0f, samples * 1000.0f / 44100.0f), Channel::maxDelayMillis);
    }
    channel.setDelayInMillis(delayMillis);

    float gainDb = grid.gainOffset - (grid.rgl * interpolator.getRadius() + grid.zgl * z + grid.wgl * w);
    gainDb = gainDb > -120.0f ? std::min(gainDb, 40.0f) : -120.0f; // a NaN gives silence, never a NaN
    const float gain = std::pow(10.0f, gainDb * 0.05f);
    channel.setInputLevel(channel.isPhaseInverted() ? -gain : gain);
}

void RadialIR4DCabinetProcessor::onSampleRateChange(float newSampleRate)
{
    channel.setSampleRate(newSampleRate);
    refreshIR();
}

void RadialIR4DCabinetProcessor::onBlockSizeChange(int newBlockSize)
{
    channel.setBlockSize(newBlockSize);
}

void RadialIR4DCabinetProcessor::onMemoryReset()
{
    // The kernel depends only on the position and the grid: a reset clears the signal memory alone, the
    // convolver's stored input included, so that a core coming back into a fade builds up from silence
    // whether or not its kernel is rebuilt.
    channel.resetMemory();
    channel.clearConvolverHistory();
}

void RadialIR4DCabinetProcessor::onProcessMono(const float* in, float* out, int numSamples)
{
    channel.processMono(in, out, numSamples);
}

} // namespace Pyravin
