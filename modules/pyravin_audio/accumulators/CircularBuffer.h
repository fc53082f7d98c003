#pragma once

#include <algorithm>
#include <vector>

namespace Pyravin
{

/** Fixed-length window whose newest samples are always at its end. */
template <typename T>
class CircularBuffer
{
public:
    explicit CircularBuffer(int sizeToUse) : data(static_cast<std::size_t>(std::max(0, sizeToUse)), T(0)) {}

    virtual ~CircularBuffer() = default;

    virtual void write(T x) noexcept { write(&x, 1); }

    /** Shifts the contents n places towards the start and appends the n samples; n at most getSize(). */
    virtual void write(const T* samples, int n) noexcept
    {
        const int size = getSize();
        n = std::min(n, size);
        std::copy(data.begin() + n, data.end(), data.begin());
        std::copy(samples, samples + n, data.begin() + (size - n));
    }

    void clear() noexcept { std::fill(data.begin(), data.end(), T(0)); }

    const T* getData() const noexcept { return data.data(); }
    int getSize() const noexcept { return static_cast<int>(data.size()); }

private:
    std::vector<T> data;
};

} // namespace Pyravin
