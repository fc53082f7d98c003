#include "models/vevizu4/Vevizu4.h"

#include "pyravin_core/threads/AudioThread.h"

#include <algorithm>

namespace Pyravin
{

Vevizu4::Vevizu4(const IRHandler* grid, float sampleRate)
    : ProgrammableSpecializedAudioProcessor<float>(String("Vevizu4"), Core::numParameters, 1, 2, sampleRate),
      ramp(fadeMillis, sampleRate, ScaleType::Linear)
{
    for (auto& core : cores)
        core = std::make_unique<Core>(grid, sampleRate);
    for (Position& position : positions)
        position = Position{
            cores[0]->getParameterValue(Core::xParameter), cores[0]->getParameterValue(Core::yParameter),
            cores[0]->getParameterValue(Core::zParameter), cores[0]->getParameterValue(Core::wParameter)};
    Core::registerParameters(*this);
    reloadProgram();
    // The builder starts from the count as it is now, so that no request made meanwhile is missed.
    builder = std::thread([this, taken = requestedMoves.load()] { runBuilder(taken); });
}

Vevizu4::~Vevizu4()
{
    stopping.store(true, std::memory_order_release);
    requestedMoves.fetch_add(1, std::memory_order_release);
    requestedMoves.notify_one();
    builder.join();
}

void Vevizu4::runBuilder(std::uint32_t taken)
{
    for (;;)
    {
        requestedMoves.wait(taken, std::memory_order_acquire);
        if (stopping.load(std::memory_order_acquire))
            return;
        taken = requestedMoves.load(std::memory_order_acquire);
        {
            const std::lock_guard<std::mutex> lock(buildLock);
            moveMicrophone();
        }
        builtMoves.store(taken, std::memory_order_release);
        builtMoves.notify_all();
    }
}

void Vevizu4::requestMove() noexcept
{
    requestBlock = startedBlocks;
    requestedMoves.fetch_add(1, std::memory_order_release);
    requestedMoves.notify_one(); // a futex wake: no lock, no allocation
}

void Vevizu4::waitForPendingMoves()
{
    const std::uint32_t target = requestedMoves.load(std::memory_order_acquire);
    for (;;)
    {
        const std::uint32_t built = builtMoves.load(std::memory_order_acquire);
        if (static_cast<std::int32_t>(built - target) >= 0)
            return;
        builtMoves.wait(built, std::memory_order_acquire);
    }
}

void Vevizu4::setIRHandlerAsync(const IRHandler* grid)
{
    const std::lock_guard<std::mutex> lock(buildLock);
    for (auto& core : cores)
        core->getRadialCabinet().setIRHandler(grid);
}

void Vevizu4::setParameterRange(int index, const Range<float>& range)
{
    const std::lock_guard<std::mutex> lock(buildLock);
    ProgrammableSpecializedAudioProcessor<float>::setParameterRange(index, range);
    // The stored value now means another value in range: the cores apply it at once, so that what plays
    // matches what the parameter shows.
    for (auto& core : cores)
    {
        core->setParameterRange(index, range);
        core->refreshParameterValue(index, true, false);
    }
}

void Vevizu4::onParameterValueChange(int index, float value)
{
    if (index >= Core::xParameter && index <= Core::wParameter)
    {
        if (AudioThread::isCurrent())
        {
            requestMove(); // the kernel is built on the builder thread
            return;
        }
        const std::lock_guard<std::mutex> lock(buildLock);
        moveMicrophone();
        return;
    }
    for (auto& core : cores)
        core->setParameterValue(index, value);
}

void Vevizu4::moveMicrophone()
{
    const Position target{getParameterValue(Core::xParameter), getParameterValue(Core::yParameter),
                          getParameterValue(Core::zParameter), getParameterValue(Core::wParameter)};

    // Take back a request the audio thread has not started, or find a core that plays no part.
    std::uint32_t s = state.load(std::memory_order_acquire);
    int free = -1;
    for (;;)
    {
        const std::uint32_t requested = requestedOf(s);
        if (requested != none)
        {
            if (state.compare_exchange_weak(
                    s, pack(static_cast<std::uint32_t>(activeOf(s)), incomingOf(s), none),
                    std::memory_order_acq_rel))
            {
                free = static_cast<int>(requested);
                break;
            }
            continue;
        }
        for (int k = 0; k < numCores && free < 0; ++k)
            if (k != activeOf(s) && static_cast<std::uint32_t>(k) != incomingOf(s))
                free = k;
        break;
    }

    // While a fade runs, the position to compare with is the one faded to.
    s = state.load(std::memory_order_acquire);
    const int playing = incomingOf(s) != none ? static_cast<int>(incomingOf(s)) : activeOf(s);
    if (positions[playing] == target)
        return;
    if (!(positions[free] == target))
    {
        cores[free]->setMicrophone(target.x, target.y, target.z, target.w);
        positions[free] = target;
    }
    // Only this thread sets a request; the audio thread changes the other roles meanwhile.
    s = state.load(std::memory_order_acquire);
    while (!state.compare_exchange_weak(
        s, pack(static_cast<std::uint32_t>(activeOf(s)), incomingOf(s), static_cast<std::uint32_t>(free)),
        std::memory_order_acq_rel))
    {
    }
}

bool Vevizu4::beginBlock() noexcept
{
    // A build the block's own MIDI asked for waits for the next block, however quickly it was done, so that
    // where a fade starts does not depend on how the builder was scheduled.
    return requestBlock != startedBlocks++;
}

void Vevizu4::startRequestedFade() noexcept
{
    std::uint32_t s = state.load(std::memory_order_acquire);
    while (requestedOf(s) != none)
        if (state.compare_exchange_weak(s,
                                        pack(static_cast<std::uint32_t>(activeOf(s)), requestedOf(s), none),
                                        std::memory_order_acq_rel))
        {
            ramp.restart();
            fading = true;
            return;
        }
}

void Vevizu4::finishFadeIfComplete() noexcept
{
    if (!ramp.isComplete())
        return;
    std::uint32_t s = state.load(std::memory_order_acquire);
    cores[activeOf(s)]->resetMemory();
    while (
        !state.compare_exchange_weak(s, pack(incomingOf(s), none, requestedOf(s)), std::memory_order_acq_rel))
    {
    }
    ramp.restart();
    fading = false;
}

void Vevizu4::onProcessMono(const float* in, float* out, int numSamples)
{
    if (beginBlock() && !fading)
        startRequestedFade();
    const std::uint32_t s = state.load(std::memory_order_acquire);
    Core& active = *cores[activeOf(s)];
    if (!fading)
    {
        active.processMono(in, out, numSamples);
        return;
    }
    Core& incoming = *cores[incomingOf(s)];
    // Blocks longer than the block size last set are faded in pieces of the fade buffers' size.
    const int capacity = std::max(fadeBuffers.getCapacity(), 1);
    for (int offset = 0; offset < numSamples; offset += capacity)
    {
        const int n = std::min(capacity, numSamples - offset);
        if (fadeBuffers.getCapacity() > 0)
        {
            incoming.processMono(in + offset, fadeBuffers.get(0), n);
            active.processMono(in + offset, out + offset, n);
            ramp.mix(out + offset, fadeBuffers.get(0), n);
        }
        else
            incoming.processMono(in + offset, out + offset, n); // no room to fade in: switch
        ramp.advance(n);
    }
    finishFadeIfComplete();
}

void Vevizu4::onProcessMonoToStereo(const float* in, float* outLeft, float* outRight, int numSamples)
{
    if (beginBlock() && !fading)
        startRequestedFade();
    const std::uint32_t s = state.load(std::memory_order_acquire);
    Core& active = *cores[activeOf(s)];
    if (!fading)
    {
        active.processMonoToStereo(in, outLeft, outRight, numSamples);
        return;
    }
    Core& incoming = *cores[incomingOf(s)];
    const int capacity = std::max(fadeBuffers.getCapacity(), 1);
    for (int offset = 0; offset < numSamples; offset += capacity)
    {
        const int n = std::min(capacity, numSamples - offset);
        if (fadeBuffers.getCapacity() > 0)
        {
            incoming.processMonoToStereo(in + offset, fadeBuffers.get(0), fadeBuffers.get(1), n);
            active.processMonoToStereo(in + offset, outLeft + offset, outRight + offset, n);
            ramp.mix(outLeft + offset, fadeBuffers.get(0), n);
            ramp.mix(outRight + offset, fadeBuffers.get(1), n);
        }
        else
            incoming.processMonoToStereo(in + offset, outLeft + offset, outRight + offset, n);
        ramp.advance(n);
    }
    finishFadeIfComplete();
}

void Vevizu4::onSampleRateChange(float newSampleRate)
{
    const std::lock_guard<std::mutex> lock(buildLock);
    for (auto& core : cores)
        core->setSampleRate(newSampleRate);
    ramp.setLength(fadeMillis, newSampleRate);
}

void Vevizu4::onBlockSizeChange(int newBlockSize)
{
    const std::lock_guard<std::mutex> lock(buildLock);
    for (auto& core : cores)
        core->setBlockSize(newBlockSize);
    fadeBuffers.grow(newBlockSize);
}

void Vevizu4::onMemoryReset()
{
    for (auto& core : cores)
        core->resetMemory();
    ramp.restart();
}

} // namespace Pyravin
