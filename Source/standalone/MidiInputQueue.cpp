#include "standalone/MidiInputQueue.h"

#include "juce_ext/AudioApplication.h"

#include <algorithm>
#include <cmath>

// The application takes every message a block passes on.
static_assert(MidiInputQueue::maxMessagesPerBlock <=
              Pyravin::juce_ext::AudioApplication::maxMidiEventsPerBlock);

MidiInputQueue::MidiInputQueue()
    : entries(std::make_unique<Entry[]>(capacity)),
      latest(std::make_unique<std::atomic<uint64_t>[]>(latestSlots)),
      passedOn(std::make_unique<uint64_t[]>(latestSlots))
{
    reset(sampleRate);
}

MidiInputQueue::~MidiInputQueue() = default;

void MidiInputQueue::reset(double newSampleRate)
{
    const juce::SpinLock::ScopedLockType lock(pushLock);
    fifo.reset();
    for (int slot = 0; slot < latestSlots; ++slot)
    {
        latest[slot].store(0, std::memory_order_relaxed);
        passedOn[slot] = 0;
    }
    latestWaiting.store(false, std::memory_order_release);
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    lastBlockMilliseconds = juce::Time::getMillisecondCounterHiRes();
}

void MidiInputQueue::reserveBlock(juce::MidiBuffer& buffer)
{
    // A MidiBuffer keeps each event as its sample position (int32), its size (uint16) and its bytes.
    buffer.ensureSize(static_cast<size_t>(maxMessagesPerBlock) * (sizeof(int32_t) + sizeof(uint16_t) + 3));
}

int MidiInputQueue::latestSlotOf(const uint8_t* bytes, int size) noexcept
{
    const int channel = bytes[0] & 0x0F;
    if (size == 3 && (bytes[0] & 0xF0) == 0xB0)
        return channel * 128 + (bytes[1] & 0x7F);
    if (size >= 2 && (bytes[0] & 0xF0) == 0xC0)
        return controllerSlots + channel;
    return -1;
}

void MidiInputQueue::push(const juce::MidiMessage& message) noexcept
{
    const int size = message.getRawDataSize();
    if (size < 1 || size > 3)
        return;
    const uint8_t* bytes = message.getRawData();
    const juce::SpinLock::ScopedLockType lock(pushLock);
    const uint64_t sequence = nextSequence++;
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo.prepareToWrite(1, start1, size1, start2, size2);
    if (size1 == 1)
    {
        Entry& entry = entries[static_cast<size_t>(start1)];
        entry.sequence = sequence;
        entry.timeStampSeconds = message.getTimeStamp();
        std::copy_n(bytes, size, entry.bytes);
        entry.size = static_cast<uint8_t>(size);
        fifo.finishedWrite(1);
        return;
    }
    // The queue is full: a controller's (or program's) newest value is kept, in its place of the table.
    const int slot = latestSlotOf(bytes, size);
    if (slot < 0)
        return;
    const uint8_t value = slot < controllerSlots ? bytes[2] : bytes[1];
    latest[slot].store((sequence << 8) | waitingFlag | (value & 0x7F), std::memory_order_release);
    latestWaiting.store(true, std::memory_order_release);
}

bool MidiInputQueue::isBehindPassedOn(int slot, uint64_t sequence) const noexcept
{
    return slot >= 0 && passedOn[slot] > sequence;
}

void MidiInputQueue::add(juce::MidiBuffer& destination, const uint8_t* bytes, int size, int position,
                         int slot, uint64_t sequence) noexcept
{
    destination.addEvent(bytes, size, position);
    if (slot >= 0)
        passedOn[slot] = sequence;
}

void MidiInputQueue::takeBlock(juce::MidiBuffer& destination, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;
    // As JUCE's MidiMessageCollector places them: the time since the last block maps onto this block, at its
    // end when it is shorter than the block, squeezed into it when longer.
    const double blockStart = lastBlockMilliseconds;
    const double now = juce::Time::getMillisecondCounterHiRes();
    lastBlockMilliseconds = now;
    const double sourceSamples = std::max(1.0, std::round((now - blockStart) * 0.001 * sampleRate));
    const double offset = sourceSamples <= numSamples ? numSamples - sourceSamples : 0.0;
    const double scale = sourceSamples <= numSamples ? 1.0 : numSamples / sourceSamples;
    int position = 0; // never decreasing, so that the messages keep their order
    const auto placed = [&](double timeStampSeconds)
    {
        const double sample = (timeStampSeconds * 1000.0 - blockStart) * 0.001 * sampleRate;
        const double at = std::isfinite(sample) ? sample * scale + offset : 0.0;
        position = std::max(position, static_cast<int>(std::clamp(at, 0.0, numSamples - 1.0)));
        return position;
    };

    int passed = 0;
    // The newest values a full queue kept go first: what the queue still holds of their controllers is older,
    // and is left out once they are passed on.
    if (latestWaiting.exchange(false, std::memory_order_acq_rel))
        for (int slot = 0; slot < latestSlots; ++slot)
        {
            if ((latest[slot].load(std::memory_order_relaxed) & waitingFlag) == 0)
                continue;
            if (passed == maxMessagesPerBlock)
            {
                latestWaiting.store(true, std::memory_order_release); // the rest in the next block
                break;
            }
            const uint64_t kept = latest[slot].exchange(0, std::memory_order_acq_rel);
            const uint64_t sequence = kept >> 8;
            if ((kept & waitingFlag) == 0 || isBehindPassedOn(slot, sequence))
                continue;
            const uint8_t value = static_cast<uint8_t>(kept & 0x7F);
            const bool controller = slot < controllerSlots;
            const int channel = controller ? slot / 128 : slot - controllerSlots;
            const uint8_t bytes[3] = {static_cast<uint8_t>((controller ? 0xB0 : 0xC0) | channel),
                                      controller ? static_cast<uint8_t>(slot % 128) : value, value};
            add(destination, bytes, controller ? 3 : 2, 0, slot, sequence);
            ++passed;
        }

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo.prepareToRead(fifo.getNumReady(), start1, size1, start2, size2);
    int read = 0;
    for (const auto& [first, count] : {std::pair{start1, size1}, std::pair{start2, size2}})
        for (int i = first; i < first + count && passed < maxMessagesPerBlock; ++i, ++read)
        {
            const Entry& entry = entries[static_cast<size_t>(i)];
            const int slot = latestSlotOf(entry.bytes, entry.size);
            if (isBehindPassedOn(slot, entry.sequence))
                continue; // a newer value of its controller was passed on: it takes no room
            add(destination, entry.bytes, entry.size, placed(entry.timeStampSeconds), slot, entry.sequence);
            ++passed;
        }
    fifo.finishedRead(read);
}
