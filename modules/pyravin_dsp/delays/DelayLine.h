#pragma once

#include "pyravin_core/platform/ProcessorFeatures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

namespace Pyravin
{

/**
 * Circular-buffer delay: one sample in, the sample from delaySamples calls ago out.
 *
 * Reads at any whole or fractional distance inside the ring use linear interpolation between
 * the two neighbouring samples. The delay can be set in milliseconds and keeps its duration
 * across sample-rate changes, up to whole samples. A longer delay grows the ring by doubling,
 * which drops the stored samples.
 *
 * The ring lives in a storage block that may be larger than the ring itself: reserveDelaySamples()
 * allocates ahead, so that later growth up to that delay reuses the storage and never frees or
 * reallocates memory that another thread may still be reading. Without a reservation, growth
 * allocates on the thread that sets the delay.
 */
template <typename T>
class DelayLine
{
public:
    DelayLine(int initialDelaySamples, float sampleRateHz)
        : sampleRate(sampleRateHz), delaySamples(std::max(0, initialDelaySamples))
    {
        // A line without delay still keeps one slot, so that process() passes its input through.
        allocateStorage(delaySamples > 0 ? 2 * delaySamples : 1);
        bufferSize = storageSize;
        writeIndex = delaySamples;
        delayMillis = std::max(0.0f, static_cast<float>(delaySamples) / sampleRate * 1000.0f);
    }

    DelayLine(const DelayLine&) = delete;
    DelayLine& operator=(const DelayLine&) = delete;

    virtual ~DelayLine() = default;

    virtual T process(T x) noexcept
    {
        buffer[writeIndex] = x;
        const T y = buffer[readIndex];
        advance();
        return y;
    }

    virtual void process(T* input, T* output, int count) noexcept
    {
        for (int i = 0; i < count; ++i)
            output[i] = process(input[i]);
    }

    /** The sample the next process() returns when the delay is at least one sample. */
    virtual T get() const noexcept { return buffer[readIndex]; }

    /** The sample written d calls of process() ago; d from 1 (the latest input) to the buffer size. */
    virtual T get(int d) const noexcept
    {
        int j = writeIndex - d;
        if (j < 0)
            j += bufferSize;
        return buffer[j];
    }

    /** Linear interpolation at t samples back, t from 1 (the latest input) to bufferSize - 1. */
    virtual T getFractional(T t) const noexcept { return readFractional(t); }

    /** The interpolation of getFractional() without the virtual call, for the inner loops of owners that
        hold the line itself. */
    T readFractional(T t) const noexcept
    {
        const int i = static_cast<int>(t);
        return readFractional(i, t - static_cast<T>(i));
    }

    /** The same read with t already split into its whole samples and the fraction left (t - whole), for
        reads at a fixed distance. */
    T readFractional(int whole, T fraction) const noexcept
    {
        int j = writeIndex - whole;
        if (j < 0)
            j += bufferSize;
        const int k = j == 0 ? bufferSize - 1 : j - 1;
        const T a = buffer[j];
        const T b = buffer[k];
        return a + (b - a) * fraction;
    }

    /** How accumulateFractionalRun() combines each read r into its accumulator a. */
    enum class RunOp
    {
        assign,   // a = r
        add,      // a = a + r
        subtract, // a = a - r
        addScaled // a = a + gain * r
    };

    /**
     * The reads readFractional(whole, fraction) makes at n consecutive write positions, the first at
     * firstWrite (any index, taken modulo the ring) and each next one a sample on, with the ring as it is
     * now: the read at write position firstWrite + i goes into acc[i] as op says. Where the n reads and their
     * neighbours lie in one stretch of the ring, doubles run two at a time, each lane computing the scalar
     * expressions.
     */
    template <RunOp op, typename Acc>
    void accumulateFractionalRun(int firstWrite, int whole, T fraction, Acc* acc, int n,
                                 T gain = T(1)) const noexcept
    {
        const int size = bufferSize;
        int j = (firstWrite - whole) % size;
        if (j < 0)
            j += size;
        const T* data = buffer.get();
        if (j >= 1 && j + n <= size)
        {
            const T* a = data + j;
            const T* b = a - 1;
            int i = 0;
            if constexpr (std::is_same_v<T, double> && std::is_same_v<Acc, double>)
            {
#if defined(__x86_64__) && defined(__GNUC__)
                if (ProcessorFeatures::hasAvx2())
                    i = accumulateQuads<op>(a, b, fraction, acc, n, gain);
#endif
                using Pair = double __attribute__((vector_size(16)));
                for (; i + 2 <= n; i += 2)
                {
                    Pair x, y, s;
                    std::memcpy(&x, a + i, sizeof(Pair));
                    std::memcpy(&y, b + i, sizeof(Pair));
                    std::memcpy(&s, acc + i, sizeof(Pair));
                    combine<op>(s, x + (y - x) * fraction, gain);
                    std::memcpy(acc + i, &s, sizeof(Pair));
                }
            }
            for (; i < n; ++i)
                combine<op>(acc[i], a[i] + (b[i] - a[i]) * fraction, gain);
            return;
        }
        for (int i = 0; i < n; ++i)
        {
            const int k = j == 0 ? size - 1 : j - 1;
            combine<op>(acc[i], data[j] + (data[k] - data[j]) * fraction, gain);
            if (++j == size)
                j = 0;
        }
    }

    virtual T getFractionalFromMillis(T ms) const noexcept
    {
        return getFractional(ms * static_cast<T>(sampleRate) * static_cast<T>(0.001f));
    }

    virtual T getBufferTailSample() const noexcept
    {
        return get();
    }

    virtual void resetMemory() noexcept
    {
        std::fill(buffer.get(), buffer.get() + bufferSize, T(0));
        readIndex = 0;
        writeIndex = delaySamples;
    }

    /** Takes over the other line's ring contents and, when asked, its read and write positions. */
    virtual void copyMemory(const DelayLine& other, bool copyIndexes) noexcept
    {
        if (copyIndexes)
        {
            readIndex = other.readIndex;
            writeIndex = other.writeIndex;
        }
        std::copy(other.buffer.get(), other.buffer.get() + std::min(other.bufferSize, storageSize),
                  buffer.get());
    }

    /**
     * Makes room for a delay of n samples: when n is not below the ring size, the ring doubles until
     * it exceeds n and restarts zeroed, reading from slot 0 and writing delaySamples ahead of it.
     */
    virtual void ensureBufferSize(int n)
    {
        if (n < bufferSize)
            return;
        const int newSize = grownSize(bufferSize, n);
        if (newSize > storageSize)
            allocateStorage(newSize);
        else
            std::fill(buffer.get(), buffer.get() + newSize, T(0));
        bufferSize = newSize;
        readIndex = 0;
        writeIndex = delaySamples;
    }

    virtual void onDelaySamplesAboutToChange(int d) noexcept
    {
        readIndex = writeIndex - d;
        if (readIndex < 0)
            readIndex += bufferSize;
    }

    void setDelayMillis(T ms)
    {
        const int n = toDelaySamples(std::ceil(static_cast<T>(sampleRate) * ms / static_cast<T>(1000)));
        setDelaySamples(n);
    }

    /** Moves to a new rate keeping the delay in milliseconds, up to whole samples. */
    void setSampleRate(float rate)
    {
        if (rate == sampleRate)
            return;
        const int n = toDelaySamples(std::ceil(static_cast<double>(rate) * delayMillis / 1000.0));
        if (n != delaySamples)
        {
            ensureBufferSize(n);
            onDelaySamplesAboutToChange(n);
            delaySamples = n;
        }
        sampleRate = rate;
        delayMillis = std::max(0.0f, static_cast<float>(n) / rate * 1000.0f);
    }

    /**
     * Sets a whole-sample delay (negative counts as 0), growing the ring as needed, and stores its
     * duration in milliseconds at the current rate.
     */
    void setDelaySamples(int n)
    {
        n = std::max(0, n);
        if (n != delaySamples)
        {
            ensureBufferSize(n);
            onDelaySamplesAboutToChange(n);
            delaySamples = n;
        }
        delayMillis = std::max(0.0f, static_cast<float>(n) / sampleRate * 1000.0f);
    }

    /**
     * Allocates ahead for delays up to maxDelaySamples, keeping the ring and its contents, so that
     * a later setDelayMillis(), setDelaySamples() or ensureBufferSize() within that delay neither
     * allocates nor frees. Call it while the line is not being processed.
     */
    void reserveDelaySamples(int maxDelaySamples)
    {
        const int needed = maxDelaySamples < bufferSize ? bufferSize : grownSize(bufferSize, maxDelaySamples);
        if (needed <= storageSize)
            return;
        auto grown = std::make_unique<T[]>(static_cast<std::size_t>(needed));
        std::copy(buffer.get(), buffer.get() + bufferSize, grown.get());
        buffer = std::move(grown);
        storageSize = needed;
    }

    /**
     * Copies the other line's most recent samples into this ring, aligned to this line's write position:
     * afterwards get(d) of both lines agree for every d up to the smaller ring. The positions stay.
     */
    void copyHistoryFrom(const DelayLine& other) noexcept
    {
        const int n = std::min(bufferSize, other.bufferSize);
        int to = writeIndex;
        int from = other.writeIndex;
        for (int d = 0; d < n; ++d)
        {
            to = to == 0 ? bufferSize - 1 : to - 1;
            from = from == 0 ? other.bufferSize - 1 : from - 1;
            buffer[to] = other.buffer[from];
        }
    }

    /** The distance from the read to the write position: how many samples back get() reads. */
    int getReadDistance() const noexcept
    {
        const int d = writeIndex - readIndex;
        return d < 0 ? d + bufferSize : d;
    }

    /** What get() returns at this sample and the next n - 1 ones, into out, when none of them is written in
        between (a read distance of at least n); n at most the ring's size. */
    void readRun(T* out, int n) const noexcept
    {
        const int first = std::min(n, bufferSize - readIndex);
        std::copy(buffer.get() + readIndex, buffer.get() + readIndex + first, out);
        std::copy(buffer.get(), buffer.get() + (n - first), out + first);
    }

    /** write() and advance() for each of n samples in turn; n at most the ring's size. */
    void writeRun(const T* in, int n) noexcept
    {
        const int first = std::min(n, bufferSize - writeIndex);
        std::copy(in, in + first, buffer.get() + writeIndex);
        std::copy(in + first, in + n, buffer.get());
        writeIndex += n;
        if (writeIndex >= bufferSize)
            writeIndex -= bufferSize;
        readIndex += n;
        if (readIndex >= bufferSize)
            readIndex -= bufferSize;
    }

    /** Writes x at the write position without advancing; pair with advance(). */
    void write(T x) noexcept
    {
        buffer[writeIndex] = x;
    }

    /** Moves the read and write positions one sample on. */
    void advance() noexcept
    {
        if (++readIndex == bufferSize)
            readIndex = 0;
        if (++writeIndex == bufferSize)
            writeIndex = 0;
    }

    float getSampleRate() const noexcept
    {
        return sampleRate;
    }
    int getDelaySamples() const noexcept
    {
        return delaySamples;
    }
    double getDelayMillis() const noexcept
    {
        return delayMillis;
    }
    int getBufferSize() const noexcept
    {
        return bufferSize;
    }
    int getReservedSize() const noexcept
    {
        return storageSize;
    }
    int getReadIndex() const noexcept
    {
        return readIndex;
    }
    int getWriteIndex() const noexcept
    {
        return writeIndex;
    }
    const T* getBuffer() const noexcept
    {
        return buffer.get();
    }

    /** Bounds of a delay in samples: below one sample, or beyond a 32-bit count, gives no delay. */
    template <typename U>
    static int toDelaySamples(U n) noexcept
    {
        return n >= U(1) && n < U(2147483648.0) ? static_cast<int>(n) : 0;
    }

private:
#if defined(__x86_64__) && defined(__GNUC__)
    /** The contiguous case of accumulateFractionalRun() four doubles at a time, where the processor has AVX2;
        returns how many samples it did. Without fused multiply-adds, each lane rounds as the scalar form. */
    template <RunOp op>
    __attribute__((target("avx2"))) static int accumulateQuads(const double* a, const double* b,
                                                               double fraction, double* acc, int n,
                                                               double gain) noexcept
    {
        using Quad = double __attribute__((vector_size(32)));
        int i = 0;
        for (; i + 4 <= n; i += 4)
        {
            Quad x, y, s;
            std::memcpy(&x, a + i, sizeof(Quad));
            std::memcpy(&y, b + i, sizeof(Quad));
            std::memcpy(&s, acc + i, sizeof(Quad));
            combine<op>(s, x + (y - x) * fraction, gain);
            std::memcpy(acc + i, &s, sizeof(Quad));
        }
        return i;
    }
#endif

    /** Combines the read r into a as op says. By reference, so that vectors of any width pass through it
        inlined into code of any instruction set. */
    template <RunOp op, typename Acc, typename Read>
    static inline __attribute__((always_inline)) void combine(Acc& a, const Read& r, T gain) noexcept
    {
        if constexpr (op == RunOp::assign)
            a = static_cast<Acc>(r);
        else if constexpr (op == RunOp::add)
            a = a + static_cast<Acc>(r);
        else if constexpr (op == RunOp::subtract)
            a = a - static_cast<Acc>(r);
        else
            a = a + static_cast<Acc>(gain * r);
    }

    static int grownSize(int size, int n) noexcept
    {
        std::int64_t grown = std::max(1, size);
        while (grown <= n)
            grown *= 2;
        return static_cast<int>(std::min<std::int64_t>(grown, INT32_MAX));
    }

    void allocateStorage(int size)
    {
        buffer = std::make_unique<T[]>(static_cast<std::size_t>(size));
        storageSize = size;
    }

    float sampleRate;
    std::unique_ptr<T[]> buffer;
    int bufferSize = 0;
    int readIndex = 0;
    int writeIndex = 0;
    int delaySamples = 0;
    double delayMillis = 0.0;
    int storageSize = 0;
};

} // namespace Pyravin
