#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

namespace Pyravin
{

namespace AlignedMemory
{
/** Allocates room for count elements of elementSize bytes, aligned to alignment bytes (a power of two).
    The block is rounded up to a multiple of the alignment, as aligned_alloc requires. Returns null for a
    count of 0 or less; throws std::bad_alloc when the system has no memory left. */
inline void* allocate(int count, std::size_t elementSize, std::size_t alignment)
{
    if (count <= 0)
        return nullptr;
    const std::size_t bytes = static_cast<std::size_t>(count) * elementSize;
    const std::size_t rounded = (bytes + alignment - 1) / alignment * alignment;
    void* block = std::aligned_alloc(alignment, rounded);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

/** Moves the contents of an old array of oldCount elements into a fresh one of newCount: keeps the first
    min(old, new) elements, zero-fills the rest and frees the old block. Allocates nothing. */
template <typename T>
T* adopt(T* fresh, T* old, int oldCount, int newCount) noexcept
{
    if (old != nullptr)
    {
        const int kept = oldCount < newCount ? oldCount : newCount;
        if (kept > 0)
            std::memcpy(fresh, old, static_cast<std::size_t>(kept) * sizeof(T));
        std::free(old);
    }
    if (newCount > oldCount)
    {
        const int from = oldCount > 0 ? oldCount : 0;
        std::memset(fresh + from, 0, static_cast<std::size_t>(newCount - from) * sizeof(T));
    }
    return fresh;
}
} // namespace AlignedMemory

/** A numeric buffer whose storage is aligned to 16 bytes, so that vector code may use aligned 128-bit loads
    and stores on it. Resizing keeps the contents that still fit and zero-fills new elements. */
template <typename T>
class Vector
{
    static_assert(std::is_trivially_copyable_v<T>, "Vector holds plain numeric values");

public:
    static constexpr std::size_t alignment = 16;

    Vector() noexcept = default;
    Vector(const Vector& other) { *this = other; }
    Vector(Vector&& other) noexcept : data(other.data), count(other.count)
    {
        other.data = nullptr;
        other.count = 0;
    }
    ~Vector() { std::free(data); }

    Vector& operator=(const Vector& other)
    {
        if (this == &other)
            return *this;
        if (count != other.count)
        {
            T* fresh = static_cast<T*>(AlignedMemory::allocate(other.count, sizeof(T), alignment));
            std::free(data);
            data = fresh;
            count = other.count > 0 ? other.count : 0;
        }
        if (count > 0)
            std::memcpy(data, other.data, static_cast<std::size_t>(count) * sizeof(T));
        return *this;
    }

    Vector& operator=(Vector&& other) noexcept
    {
        if (this != &other)
        {
            std::free(data);
            data = other.data;
            count = other.count;
            other.data = nullptr;
            other.count = 0;
        }
        return *this;
    }

    /** Sets the number of elements; the first min(old, new) are kept and new ones are zero. */
    void resize(int newCount)
    {
        if (newCount < 0)
            newCount = 0;
        if (newCount == count)
            return;
        T* fresh = static_cast<T*>(AlignedMemory::allocate(newCount, sizeof(T), alignment));
        data = AlignedMemory::adopt(fresh, data, count, newCount);
        count = newCount;
    }

    T* getData() noexcept { return data; }
    const T* getData() const noexcept { return data; }
    int getCount() const noexcept { return count; }

    T& operator[](int index) noexcept { return data[index]; }
    const T& operator[](int index) const noexcept { return data[index]; }

    T* begin() noexcept { return data; }
    T* end() noexcept { return data + count; }
    const T* begin() const noexcept { return data; }
    const T* end() const noexcept { return data + count; }

private:
    T* data = nullptr;
    int count = 0;
};

/** A split complex signal: one array of real parts and one of imaginary parts, each aligned to
    Alignment bytes. Resizing keeps both arrays' contents that still fit and zero-fills new elements. */
template <typename T, int Alignment>
class AlignedComplexVector
{
    static_assert(std::is_trivially_copyable_v<T>, "AlignedComplexVector holds plain numeric values");
    static_assert(Alignment >= static_cast<int>(alignof(T)) && (Alignment & (Alignment - 1)) == 0,
                  "the alignment must be a power of two no smaller than the element's own");

public:
    static constexpr std::size_t alignment = static_cast<std::size_t>(Alignment);

    AlignedComplexVector() noexcept = default;
    AlignedComplexVector(const AlignedComplexVector& other) { *this = other; }
    AlignedComplexVector(AlignedComplexVector&& other) noexcept
        : real(other.real), imaginary(other.imaginary), count(other.count)
    {
        other.real = other.imaginary = nullptr;
        other.count = 0;
    }
    ~AlignedComplexVector()
    {
        std::free(real);
        std::free(imaginary);
    }

    AlignedComplexVector& operator=(const AlignedComplexVector& other)
    {
        if (this == &other)
            return *this;
        if (count != other.count)
        {
            T* freshReal = nullptr;
            T* freshImaginary = nullptr;
            allocatePair(other.count, freshReal, freshImaginary);
            std::free(real);
            std::free(imaginary);
            real = freshReal;
            imaginary = freshImaginary;
            count = other.count;
        }
        if (count > 0)
        {
            std::memcpy(real, other.real, static_cast<std::size_t>(count) * sizeof(T));
            std::memcpy(imaginary, other.imaginary, static_cast<std::size_t>(count) * sizeof(T));
        }
        return *this;
    }

    AlignedComplexVector& operator=(AlignedComplexVector&& other) noexcept
    {
        if (this != &other)
        {
            std::free(real);
            std::free(imaginary);
            real = other.real;
            imaginary = other.imaginary;
            count = other.count;
            other.real = other.imaginary = nullptr;
            other.count = 0;
        }
        return *this;
    }

    /** Sets the number of complex elements of both arrays; the first min(old, new) are kept and new ones
        are zero. */
    void resize(int newCount)
    {
        if (newCount < 0)
            newCount = 0;
        if (newCount == count)
            return;
        T* freshReal = nullptr;
        T* freshImaginary = nullptr;
        allocatePair(newCount, freshReal, freshImaginary);
        real = AlignedMemory::adopt(freshReal, real, count, newCount);
        imaginary = AlignedMemory::adopt(freshImaginary, imaginary, count, newCount);
        count = newCount;
    }

    T* getReal() noexcept { return real; }
    const T* getReal() const noexcept { return real; }
    T* getImaginary() noexcept { return imaginary; }
    const T* getImaginary() const noexcept { return imaginary; }
    int getCount() const noexcept { return count; }

private:
    static void allocatePair(int newCount, T*& freshReal, T*& freshImaginary)
    {
        freshReal = static_cast<T*>(AlignedMemory::allocate(newCount, sizeof(T), alignment));
        try
        {
            freshImaginary = static_cast<T*>(AlignedMemory::allocate(newCount, sizeof(T), alignment));
        }
        catch (...)
        {
            std::free(freshReal);
            throw;
        }
    }

    T* real = nullptr;
    T* imaginary = nullptr;
    int count = 0;
};

} // namespace Pyravin
