#pragma once

#include "pyravin_audio/convolution/ComplexMultiplyAccumulate.h"
#include "pyravin_core/memory/AlignedVector.h"
#include "pyravin_dsp/fft/OouraFFTProcessor.h"
#include "pyravin_dsp/simd/InstructionSet.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

namespace Pyravin
{

/**
 * Zero-latency convolution of one channel with an impulse response (the kernel) by uniformly
 * partitioned FFT convolution: a frequency-domain delay line of input-segment spectra, one product per
 * kernel partition, overlap-add of the inverse transform.
 *
 * The kernel is cut into partitions of segmentSize samples (the smallest power of two not below the block
 * size) and each is transformed at 2 x segmentSize. Every call transforms the partly filled current input
 * segment again, so each output sample is produced in the call that delivers its input sample, whatever
 * the call lengths. The products of the older segments with their partitions do not change within a
 * segment and are summed once per segment.
 *
 * Configuration (constructors, assignment, setBlockSize, updateSegments) allocates and must not run while
 * another thread processes the instance; process() allocates nothing and takes no locks.
 */
template <typename T, InstructionSet IS>
class FFTConvolver
{
    static_assert(std::is_same_v<T, float>, "the convolver works on float samples");

public:
    static constexpr int diracLength = 64;
    /** The unit impulse: 1.0 followed by 63 zeros. */
    static constexpr float dirac[diracLength] = {1.0f};

    /** Block size 64, kernel = the unit impulse. */
    FFTConvolver()
    {
        setBlockSize(64, false);
        kernel.resize(diracLength);
        std::copy(dirac, dirac + diracLength, kernel.begin());
        kernelLength = diracLength;
        updateSegments();
    }

    /** The kernel without its trailing run of samples whose magnitude is below |threshold| (while more
        than 64 samples remain), partitioned for the block size. */
    FFTConvolver(const T* kernelSamples, int length, int blockSize, float threshold)
    {
        setBlockSize(blockSize, false);
        int n = std::max(length, 0);
        const float limit = std::fabs(threshold);
        while (n > diracLength && std::fabs(kernelSamples[n - 1]) < limit)
            --n;
        kernel.resize(n);
        if (n > 0)
            std::memcpy(kernel.getData(), kernelSamples, static_cast<size_t>(n) * sizeof(T));
        kernelLength = n;
        updateSegments();
    }

    /** A fresh convolver with the source's segment size and kernel; none of the source's history. */
    FFTConvolver(const FFTConvolver& other) : kernel(other.kernel), kernelLength(other.kernelLength)
    {
        setBlockSize(other.segmentSize, false);
        updateSegments();
    }

    FFTConvolver& operator=(const FFTConvolver& other)
    {
        if (this == &other)
            return *this;
        setBlockSize(other.segmentSize, false);
        kernel = other.kernel;
        kernelLength = other.kernelLength;
        updateSegments();
        std::fill(overlap.begin(), overlap.end(), T(0));
        return *this;
    }

    /** Takes the source's kernel, partitions and state as they are (no transforms). */
    FFTConvolver(FFTConvolver&&) noexcept = default;
    FFTConvolver& operator=(FFTConvolver&&) noexcept = default;

    virtual ~FFTConvolver() = default;

    /** The segment size becomes the smallest power of two not below the block size (at least 1); the
        overlap and input buffers are reallocated and cleared. With update false, updateSegments must
        follow before the next process(). */
    void setBlockSize(int blockSize, bool update)
    {
        segmentSize = static_cast<int>(std::bit_ceil(static_cast<unsigned>(std::max(blockSize, 1))));
        overlap = Vector<T>();
        overlap.resize(segmentSize);
        inputBuffer = Vector<T>();
        inputBuffer.resize(segmentSize);
        if (update)
            updateSegments();
    }

    /** Rebuilds the partition spectra and a cleared delay line for the segment size and the kernel. */
    void updateSegments()
    {
        fftSize = 2 * segmentSize;
        numSegments = static_cast<int>(std::ceil(static_cast<double>(kernelLength) / segmentSize));
        numBins = segmentSize + 1;

        inputSpectra = std::vector<Spectrum>(static_cast<size_t>(numSegments));
        for (auto& spectrum : inputSpectra)
            spectrum.resize(numBins);

        fft.initialize(static_cast<unsigned long>(fftSize));
        fftBuffer = Vector<T>();
        fftBuffer.resize(fftSize);

        kernelSpectra = std::vector<Spectrum>(static_cast<size_t>(numSegments));
        for (int i = 0; i < numSegments; ++i)
        {
            const int m = std::min(kernelLength - i * segmentSize, segmentSize);
            std::fill(fftBuffer.begin(), fftBuffer.end(), T(0));
            std::memcpy(fftBuffer.getData(), kernel.getData() + i * segmentSize,
                        static_cast<size_t>(m) * sizeof(T));
            Spectrum& spectrum = kernelSpectra[static_cast<size_t>(i)];
            spectrum.resize(numBins);
            fft.fft(fftBuffer.getData(), spectrum.getReal(), spectrum.getImaginary());
        }
        std::fill(fftBuffer.begin(), fftBuffer.end(), T(0));

        convolved.resize(numBins);
        preMultiplied.resize(numBins);
        currentSegment = 0;
        inputPosition = 0;
    }

    /** Convolves count samples; input and output may be the same buffer. Without a kernel the output is
        silent. */
    void process(const T* input, T* output, int count) noexcept
    {
        if (count <= 0)
            return;
        if (numSegments == 0)
        {
            std::fill(output, output + count, T(0));
            return;
        }
        T* const buffer = fftBuffer.getData();
        int processed = 0;
        while (processed < count)
        {
            const int chunk = std::min(count - processed, segmentSize - inputPosition);
            std::memcpy(inputBuffer.getData() + inputPosition, input + processed,
                        static_cast<size_t>(chunk) * sizeof(T));

            std::memcpy(buffer, inputBuffer.getData(), static_cast<size_t>(segmentSize) * sizeof(T));
            std::memset(buffer + segmentSize, 0, static_cast<size_t>(segmentSize) * sizeof(T));
            Spectrum& newest = inputSpectra[static_cast<size_t>(currentSegment)];
            fft.fft(buffer, newest.getReal(), newest.getImaginary());

            if (inputPosition == 0)
            {
                std::memset(preMultiplied.getReal(), 0, static_cast<size_t>(numBins) * sizeof(T));
                std::memset(preMultiplied.getImaginary(), 0, static_cast<size_t>(numBins) * sizeof(T));
                for (int i = 1; i < numSegments; ++i)
                {
                    int slot = currentSegment + i;
                    if (slot >= numSegments)
                        slot -= numSegments;
                    const Spectrum& x = inputSpectra[static_cast<size_t>(slot)];
                    const Spectrum& h = kernelSpectra[static_cast<size_t>(i)];
                    ComplexMultiplyAccumulate<IS>::run(preMultiplied.getReal(), preMultiplied.getImaginary(),
                                                       preMultiplied.getReal(), preMultiplied.getImaginary(),
                                                       x.getReal(), x.getImaginary(), h.getReal(),
                                                       h.getImaginary(), numBins);
                }
            }
            const Spectrum& h0 = kernelSpectra[0];
            ComplexMultiplyAccumulate<IS>::run(convolved.getReal(), convolved.getImaginary(),
                                               preMultiplied.getReal(), preMultiplied.getImaginary(),
                                               newest.getReal(), newest.getImaginary(), h0.getReal(),
                                               h0.getImaginary(), numBins);
            fft.ifft(buffer, convolved.getReal(), convolved.getImaginary());

            const T* tail = overlap.getData() + inputPosition;
            const T* fresh = buffer + inputPosition;
            for (int j = 0; j < chunk; ++j)
                output[processed + j] = fresh[j] + tail[j];

            inputPosition += chunk;
            if (inputPosition == segmentSize)
            {
                std::memset(inputBuffer.getData(), 0, static_cast<size_t>(segmentSize) * sizeof(T));
                inputPosition = 0;
                std::memcpy(overlap.getData(), buffer + segmentSize,
                            static_cast<size_t>(segmentSize) * sizeof(T));
                currentSegment = currentSegment == 0 ? numSegments - 1 : currentSegment - 1;
            }
            processed += chunk;
        }
    }

    /** The convolver's memory reset: the overlap tail is dropped; the input history stays. */
    void clearOverlap() noexcept { std::fill(overlap.begin(), overlap.end(), T(0)); }

    /** Clears the whole running state (input history, overlap, partial segment): the next output starts
        from silence. Allocates nothing. */
    void clearState() noexcept
    {
        for (auto& spectrum : inputSpectra)
        {
            std::fill(spectrum.getReal(), spectrum.getReal() + numBins, T(0));
            std::fill(spectrum.getImaginary(), spectrum.getImaginary() + numBins, T(0));
        }
        std::fill(inputBuffer.begin(), inputBuffer.end(), T(0));
        clearOverlap();
        currentSegment = 0;
        inputPosition = 0;
    }

    const T* getKernel() const noexcept { return kernel.getData(); }
    int getKernelLength() const noexcept { return kernelLength; }
    int getSegmentSize() const noexcept { return segmentSize; }
    int getFFTSize() const noexcept { return fftSize; }
    int getNumSegments() const noexcept { return numSegments; }
    int getNumBins() const noexcept { return numBins; }

private:
    using Spectrum = AlignedComplexVector<T, 16>;

    Vector<T> kernel;
    int kernelLength = 0;
    int segmentSize = 0;
    int fftSize = 0;
    int numSegments = 0;
    int numBins = 0;
    int currentSegment = 0;
    int inputPosition = 0;
    std::vector<Spectrum> inputSpectra;
    std::vector<Spectrum> kernelSpectra;
    Vector<T> fftBuffer;
    OouraFFTProcessor fft;
    Spectrum preMultiplied;
    Spectrum convolved;
    Vector<T> overlap;
    Vector<T> inputBuffer;
};

} // namespace Pyravin
