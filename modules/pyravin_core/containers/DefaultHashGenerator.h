#pragma once

#include <concepts>
#include <cstdint>
#include <type_traits>

namespace Pyravin
{

/** Reduces a key to a signed 32-bit value for a table of bucketCount buckets: an integer by its magnitude
    modulo the count, a pointer by its address (signed 64-bit) modulo the count, and any other key by its
    hashCode() modulo the count (truncating remainder, so a negative hash code gives a negative result). */
struct DefaultHashGenerator
{
    template <typename K>
    static int generate(const K& key, int bucketCount)
    {
        return hashOf(key, bucketCount);
    }

private:
    template <typename K>
    requires std::is_pointer_v<K>
    static int hashOf(K key, int bucketCount) noexcept
    {
        return static_cast<int>(reinterpret_cast<intptr_t>(key) % static_cast<int64_t>(bucketCount));
    }

    template <typename K>
    requires std::is_integral_v<K>
    static int hashOf(K key, int bucketCount) noexcept
    {
        uint64_t magnitude = static_cast<uint64_t>(key);
        if constexpr (std::is_signed_v<K>)
            if (key < 0)
                magnitude = 0 - magnitude;
        return static_cast<int>(magnitude % static_cast<uint64_t>(bucketCount));
    }

    template <typename K>
    requires requires(const K& k)
    {
        {
            k.hashCode()
            } -> std::convertible_to<int>;
    }
    static int hashOf(const K& key, int bucketCount)
    {
        return static_cast<int>(key.hashCode()) % bucketCount;
    }
};

} // namespace Pyravin
