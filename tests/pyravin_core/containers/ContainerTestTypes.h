#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace Pyravin::Testing
{

/** Element that counts its copies, assignments and destructions and whose all-zero bytes are a valid value
    (id 0). Equality is by id; id 0 equals nothing, as a null string does. */
struct TrackedCounts
{
    int copies = 0;
    int assignments = 0;
    int destructions = 0;
};

struct Tracked
{
    static inline TrackedCounts counts;
    static void resetCounts() { counts = TrackedCounts(); }

    explicit Tracked(int idToUse) : id(idToUse) {}
    Tracked(const Tracked& other) : id(other.id) { ++counts.copies; }
    Tracked& operator=(const Tracked& other)
    {
        id = other.id;
        ++counts.assignments;
        return *this;
    }
    ~Tracked() { ++counts.destructions; }

    bool operator==(const Tracked& other) const { return id != 0 && id == other.id; }

    int id;
};

/** Relocatable text on the heap, standing in for a string: all-zero bytes are the null text, which equals
    nothing; equality is byte-exact; hashCode is h = 31 * h + byte over the signed bytes, wrapping. */
class Text
{
public:
    Text(const char* text) : chars(strdup(text)) {}
    Text(const Text& other) : chars(other.chars != nullptr ? strdup(other.chars) : nullptr) {}
    Text& operator=(const Text& other)
    {
        if (this != &other)
        {
            char* const copy = other.chars != nullptr ? strdup(other.chars) : nullptr;
            std::free(chars);
            chars = copy;
        }
        return *this;
    }
    ~Text() { std::free(chars); }

    bool equals(const Text& other) const
    {
        return chars != nullptr && other.chars != nullptr && std::strcmp(chars, other.chars) == 0;
    }

    int hashCode() const
    {
        uint32_t h = 0;
        for (const char* p = chars; *p != 0; ++p)
            h = 31 * h + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
        return static_cast<int>(h);
    }

    static Text null() { return Text(); }

    std::string str() const { return chars != nullptr ? chars : "<null>"; }
    bool isNull() const { return chars == nullptr; }

private:
    Text() = default;

    char* chars = nullptr;
};

/** Heap object that records its id in a shared log when deleted. */
struct Probe
{
    Probe(int idToUse, std::vector<int>& deletionLog) : id(idToUse), log(&deletionLog) {}
    virtual ~Probe() { log->push_back(id); }

    int id;
    std::vector<int>* log;
};

/** A key with a chosen hash code, standing in for a string key. */
struct HashedKey
{
    int hash;
    std::string text;

    int hashCode() const { return hash; }
    bool equals(const HashedKey& other) const { return text == other.text; }
};

template <typename ArrayType>
std::vector<int> idsOf(const ArrayType& array)
{
    std::vector<int> ids;
    for (int i = 0; i < array.count; ++i)
        ids.push_back(array[i].id);
    return ids;
}

template <typename T>
bool slotIsZero(const T* slot)
{
    static const unsigned char zero[sizeof(T)] = {};
    return std::memcmp(static_cast<const void*>(slot), zero, sizeof(T)) == 0;
}

/** The keys of a map's bucket chain, head first. */
template <typename Map>
std::vector<int> chainOf(const Map& map, int bucket)
{
    std::vector<int> chain;
    for (auto* e = map.getBuckets()[bucket]; e != nullptr; e = e->next)
        chain.push_back(e->key);
    return chain;
}

/** The chain a bucket holds after a resize relinked the entries, visited in visitOrder, to the heads of their
    new chains: its keys in the reverse of that order. */
template <typename Map>
std::vector<int> relinkedChain(const Map& map, const std::vector<int>& visitOrder, int bucket)
{
    std::vector<int> chain;
    for (int key : visitOrder)
        if (map.bucketIndexOf(key) == bucket)
            chain.insert(chain.begin(), key);
    return chain;
}

} // namespace Pyravin::Testing
