#pragma once

#include <algorithm>
#include <vector>

namespace Pyravin
{

/**
 * Fixed-length window whose newest samples are always at its end.
 *
 * The window slides along storage twice its length: a write appends after the window, and only when the
 * storage's end is reached are the window's newest samples moved back to its start, so a window of N samples
 * written in blocks of n moves about N samples per N written instead of N per n.
 */
template <typename T>
class CircularBuffer
{
public:
    explicit CircularBuffer(int sizeToUse)
        : size(std::max(0, sizeToUse)), data(2 * static_cast<std::size_t>(size), T(0)), end(size)
    {
    }

    virtual ~CircularBuffer() = default;

    virtual void write(T x) noexcept { write(&x, 1); }

    /** Moves the window n places on and writes the n samples at its end; n at most getSize(). */
    virtual void write(const T* samples, int n) noexcept
    {
        n = std::min(n, size);
        if (end + n > static_cast<int>(data.size()))
        {
            std::copy(data.begin() + (end - (size - n)), data.begin() + end, data.begin());
            end = size - n;
        }
        std::copy(samples, samples + n, data.begin() + end);
        end += n;
    }

    void clear() noexcept
    {
        std::fill(data.begin(), data.end(), T(0));
        end = size;
    }

    const T* getData() const noexcept { return data.data() + (end - size); }
    int getSize() const noexcept { return size; }

private:
    int size;
    std::vector<T> data;
    int end;
};

} // namespace Pyravin
