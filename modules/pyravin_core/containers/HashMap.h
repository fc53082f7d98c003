#pragma once

#include "pyravin_core/containers/DefaultHashGenerator.h"
#include "pyravin_core/containers/ElementEquality.h"
#include "pyravin_core/containers/PointersArray.h"

#include <cassert>
#include <cstdint>
#include <utility>

namespace Pyravin
{

/** Map from unique keys to values by separate chaining over a power-of-two table of buckets. The bucket of a
    key is H's hash, then mixed (r ^= r >> 12 ^ r >> 20; r ^= r >> 7 ^ r >> 4, arithmetic shifts) and masked
    with the bucket count - 1. A new entry goes to the head of its chain; an insertion that finds the size at
   or above the threshold (bucket count * load factor) doubles the table. Four virtual hooks report every
   read, insertion, update and removal of an entry, so that derived maps can track their entries. */
template <typename K, typename V, typename H = DefaultHashGenerator>
class HashMap
{
public:
    struct Entry
    {
        Entry(const K& k, const V& v, Entry* nextInChain) : key(k), value(v), next(nextInChain) {}

        K key;
        V value;
        Entry* next;
    };

    /** Visits every entry in bucket order (bucket 0 upward, each chain from its head); calls no hook. */
    class Iterator
    {
    public:
        explicit Iterator(const HashMap& mapToVisit) : map(mapToVisit) { seek(0); }

        bool hasNext() const noexcept { return nextEntry != nullptr; }

        Entry& next() noexcept
        {
            Entry* const entry = nextEntry;
            nextEntry = entry->next;
            if (nextEntry == nullptr)
                seek(bucket + 1);
            return *entry;
        }

    private:
        void seek(int firstBucket) noexcept
        {
            for (bucket = firstBucket; bucket < map.buckets.count; ++bucket)
                if ((nextEntry = map.buckets.storage.data[bucket]) != nullptr)
                    return;
        }

        const HashMap& map;
        int bucket = 0;
        Entry* nextEntry = nullptr;
    };

    static constexpr int maximumBucketCount = 1 << 30;

    /** An empty map whose bucket count is the smallest power of two not below initialCapacity (1 to 2^30). */
    explicit HashMap(int initialCapacity = 16, float loadFactorToUse = 0.75f) : loadFactor(loadFactorToUse)
    {
        const int bucketCount = bucketCountFor(initialCapacity);
        buckets.resize(bucketCount);
        threshold = thresholdFor(bucketCount, loadFactor);
    }

    /** The same table as other's: bucket count, size, threshold, load factor and every chain in order. */
    HashMap(const HashMap& other) : size(other.size), threshold(other.threshold), loadFactor(other.loadFactor)
    {
        buckets.resize(other.buckets.count);
        try
        {
            for (int i = 0; i < other.buckets.count; ++i)
            {
                Entry** link = buckets.storage.data + i;
                for (const Entry* e = other.buckets.storage.data[i]; e != nullptr; e = e->next)
                {
                    *link = new Entry(e->key, e->value, nullptr);
                    link = &(*link)->next;
                }
            }
        }
        catch (...)
        {
            deleteAllEntries();
            throw;
        }
    }

    /** Removes every own entry (reporting each) and puts copies of other's entries, in its bucket order. The
        bucket count is kept; load factor and threshold are other's. */
    HashMap& operator=(const HashMap& other)
    {
        if (this == &other)
            return *this;
        clear();
        loadFactor = other.loadFactor;
        threshold = other.threshold;
        for (Iterator it(other); it.hasNext();)
        {
            const Entry& e = it.next();
            put(e.key, e.value);
        }
        return *this;
    }

    /** Deletes every entry without calling a hook. */
    virtual ~HashMap() { deleteAllEntries(); }

    //==================================================================================================================
    // Hooks, in their fixed slot order; empty here.

    virtual void onEntryGet(Entry*) const {}
    virtual void onEntryAdd(Entry*) const {}
    virtual void onEntrySet(Entry*) const {}
    virtual void onEntryRemove(Entry*) const {}

    /** Rebuilds the table with the smallest power of two not below newCapacity as its bucket count. The
       entries are relinked, in bucket order, to the heads of their new chains (as put into a new map would
       place them); they are not copied. */
    virtual void resize(int newCapacity)
    {
        HashMap rebuilt(newCapacity, loadFactor);
        for (int i = 0; i < buckets.count; ++i)
            for (Entry* e = buckets.storage.data[i]; e != nullptr;)
            {
                Entry* const following = e->next;
                rebuilt.adoptEntry(e);
                e = following;
            }
        detachAllEntries();
        swapTable(rebuilt);
    }

    //==================================================================================================================

    /** Sets the value of the key: an existing entry's value is assigned (onEntrySet), otherwise an entry is
     * added. */
    void put(const K& key, const V& value)
    {
        const int index = bucketIndexOf(key);
        for (Entry* e = buckets.storage.data[index]; e != nullptr; e = e->next)
            if (elementsEqual(e->key, key))
            {
                e->value = value;
                onEntrySet(e);
                return;
            }
        addEntry(key, value, index);
    }

    /** Adds an entry for a key known to be absent at the head of bucket bucketIndex, reports it, and doubles
       the table when the size before this insertion had reached the threshold. */
    void addEntry(const K& key, const V& value, int bucketIndex)
    {
        Entry* const entry = new Entry(key, value, buckets.storage.data[bucketIndex]);
        buckets.storage.data[bucketIndex] = entry;
        onEntryAdd(entry);
        growIfFull(size++);
    }

    /** Removes the entry of the key; false when there is none. */
    bool removeEntry(const K& key)
    {
        Entry** link = buckets.storage.data + bucketIndexOf(key);
        for (Entry* e = *link; e != nullptr; link = &e->next, e = e->next)
            if (elementsEqual(e->key, key))
            {
                *link = e->next;
                --size;
                onEntryRemove(e);
                delete e;
                return true;
            }
        return false;
    }

    /** Removes every entry, reporting each; bucket count and threshold stay. */
    void clear()
    {
        for (int i = 0; i < buckets.count; ++i)
        {
            for (Entry* e = buckets.storage.data[i]; e != nullptr;)
            {
                Entry* const following = e->next;
                onEntryRemove(e);
                --size;
                delete e;
                e = following;
            }
            buckets.storage.data[i] = nullptr;
        }
    }

    bool containsKey(const K& key) const { return findEntry(key) != nullptr; }

    /** The value of a key that is present (test containsKey first); reports the read. */
    V& get(const K& key) const
    {
        Entry* const entry = findEntry(key);
        assert(entry != nullptr);
        onEntryGet(entry);
        return entry->value;
    }

    /** The value of the key, or null when it is absent; a found entry is reported as read. */
    V* find(const K& key) const
    {
        Entry* const entry = findEntry(key);
        if (entry == nullptr)
            return nullptr;
        onEntryGet(entry);
        return &entry->value;
    }

    int getSize() const noexcept { return size; }
    bool isEmpty() const noexcept { return size == 0; }
    int getThreshold() const noexcept { return threshold; }
    float getLoadFactor() const noexcept { return loadFactor; }
    int getBucketCount() const noexcept { return buckets.count; }

    /** The table: slot i holds the head of bucket i's chain, or null. */
    const PointersArray<Entry>& getBuckets() const noexcept { return buckets; }

    /** The bucket that the key indexes in the current table. */
    int bucketIndexOf(const K& key) const { return mix(H::generate(key, buckets.count), buckets.count); }

protected:
    static int mix(int r, int bucketCount) noexcept
    {
        r ^= (r >> 12) ^ (r >> 20);
        r ^= (r >> 7) ^ (r >> 4);
        return r & (bucketCount - 1);
    }

    static int bucketCountFor(int capacity) noexcept
    {
        int n = 1;
        while (n < capacity && n < maximumBucketCount)
            n <<= 1;
        return n;
    }

    static int thresholdFor(int bucketCount, float factor) noexcept
    {
        const float t = static_cast<float>(bucketCount) * factor;
        return t >= 2147483520.0f ? INT32_MAX : static_cast<int>(t);
    }

    Entry* findEntry(const K& key) const
    {
        for (Entry* e = buckets.storage.data[bucketIndexOf(key)]; e != nullptr; e = e->next)
            if (elementsEqual(e->key, key))
                return e;
        return nullptr;
    }

    void growIfFull(int sizeBeforeInsertion)
    {
        if (sizeBeforeInsertion >= threshold && buckets.count < maximumBucketCount)
            resize(buckets.count * 2);
    }

    /** Links an existing entry, whose key is absent, into this map as addEntry would add it. */
    void adoptEntry(Entry* entry)
    {
        const int index = bucketIndexOf(entry->key);
        entry->next = buckets.storage.data[index];
        buckets.storage.data[index] = entry;
        onEntryAdd(entry);
        growIfFull(size++);
    }

    /** Forgets every entry without deleting it (they have been adopted by another table). */
    void detachAllEntries() noexcept
    {
        buckets.zeroFill();
        size = 0;
    }

    /** Exchanges bucket storage, bucket count, size, threshold and load factor with the other map. */
    void swapTable(HashMap& other) noexcept
    {
        std::swap(buckets.count, other.buckets.count);
        std::swap(buckets.storage.data, other.buckets.storage.data);
        std::swap(buckets.storage.size, other.buckets.storage.size);
        std::swap(size, other.size);
        std::swap(threshold, other.threshold);
        std::swap(loadFactor, other.loadFactor);
    }

    void deleteAllEntries() noexcept
    {
        for (int i = 0; i < buckets.count; ++i)
            for (Entry* e = buckets.storage.data[i]; e != nullptr;)
            {
                Entry* const following = e->next;
                delete e;
                e = following;
            }
    }

    PointersArray<Entry> buckets;
    int size = 0;
    int threshold = 0;
    float loadFactor = 0.75f;
};

} // namespace Pyravin
