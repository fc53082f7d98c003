/*
 * Applies sample-rate and block-size changes in a fixed sequence: an equal value is dropped, the
 * request hook may refuse, and the value is stored before the two change hooks run.
 */
#include "pyravin_audio/processors/AudioComponent.h"

namespace Pyravin
{

void AudioComponent::setSampleRate(float newSampleRate)
{
    if (newSampleRate == sampleRate)
        return;
    if (!onSampleRateChangeRequested(newSampleRate).success)
        return;
    // Saved before the store because the second hook takes both values.
    const float previous = sampleRate;
    sampleRate = newSampleRate;
    onSampleRateChange(newSampleRate);
    onSampleRateChange(previous, newSampleRate);
}

void AudioComponent::setBlockSize(int newBlockSize)
{
    if (newBlockSize == blockSize)
        return;
    if (!onBlockSizeChangeRequested(newBlockSize).success)
        return;
    const int previous = blockSize;
    blockSize = newBlockSize;
    onBlockSizeChange(newBlockSize);
    onBlockSizeChange(previous, newBlockSize);
}

Result AudioComponent::onSampleRateChangeRequested(float)
{
    return Result::OK;
}

Result AudioComponent::onBlockSizeChangeRequested(int)
{
    return Result::OK;
}

} // namespace Pyravin
