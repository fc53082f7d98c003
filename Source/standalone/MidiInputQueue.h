#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <memory>

/**
    The MIDI inputs' messages on their way to the audio thread, in storage made when the queue is built: the
    MIDI input threads push, the audio thread takes one block's messages at a time into a MidiBuffer reserved
    with reserveBlock, and neither allocates nor waits for the other.

    A block passes on at most maxMessagesPerBlock messages; the rest stay queued for the next blocks, in their
    order. When the queue itself is full (more than `capacity` messages waiting), a control change or program
    change is kept as the newest value of its controller (or program of its channel), which the next block
    passes on first; other messages that do not fit are dropped. A queued message older than a value already
    passed on for its controller is left out, so that a controller never steps back.

    The application reads short messages only: a message of more than three bytes (system exclusive) is not
    queued.
*/
class MidiInputQueue
{
public:
    /** Messages held between two blocks: a USB MIDI port at its full rate (about 300 messages a millisecond)
        for 50 ms. */
    static constexpr int capacity = 16384;
    /** Messages one block passes on. JUCE's MidiBuffer looks for each added message's place from its start,
        so that a block's cost grows with the square of its messages: 512 take about 0.4 ms, 4,096 about
        20 ms. At 128 samples a block and 48 kHz that is 190 messages a millisecond. */
    static constexpr int maxMessagesPerBlock = 512;

    MidiInputQueue();
    ~MidiInputQueue();

    /** Empties the queue for a device about to start at sampleRate (not while a block is taken). */
    void reset(double sampleRate);

    /** Makes room in buffer for the messages of one block (call it off the audio thread). */
    static void reserveBlock(juce::MidiBuffer& buffer);

    /** Queues a message; MIDI input threads (one at a time is not required). */
    void push(const juce::MidiMessage& message) noexcept;

    /** Audio thread: appends the messages that arrived since the last block (and those it could not take) to
        destination, placed by their time stamps within the block's numSamples. */
    void takeBlock(juce::MidiBuffer& destination, int numSamples) noexcept;

private:
    struct Entry
    {
        uint64_t sequence;
        double timeStampSeconds;
        uint8_t bytes[3];
        uint8_t size;
    };

    /** The newest value of each controller of each channel, then each channel's program: its sequence number
        (shifted up by 8), a flag (bit 7) that it waits to be passed on, and the value (bits 0 to 6). */
    static constexpr int controllerSlots = 16 * 128;
    static constexpr int latestSlots = controllerSlots + 16;
    static constexpr uint64_t waitingFlag = 0x80;

    static int latestSlotOf(const uint8_t* bytes, int size) noexcept;
    bool isBehindPassedOn(int slot, uint64_t sequence) const noexcept;
    void add(juce::MidiBuffer& destination, const uint8_t* bytes, int size, int position, int slot,
             uint64_t sequence) noexcept;

    juce::AbstractFifo fifo{capacity};
    std::unique_ptr<Entry[]> entries;
    std::unique_ptr<std::atomic<uint64_t>[]> latest;
    std::atomic<bool> latestWaiting{false};
    /** Producers, one at a time (the audio thread never takes it). */
    juce::SpinLock pushLock;
    uint64_t nextSequence = 1;

    // Audio thread.
    /** The sequence number of the newest message passed on per latest slot. */
    std::unique_ptr<uint64_t[]> passedOn;
    double sampleRate = 44100.0;
    double lastBlockMilliseconds = 0.0;
};
