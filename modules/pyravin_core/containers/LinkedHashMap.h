#pragma once

#include "pyravin_core/containers/HashMap.h"
#include "pyravin_core/containers/LinkedList.h"

#include <utility>

namespace Pyravin
{

/** HashMap that also lists its entries, kept through the entry hooks: in insertion order (index 0 the
   oldest), or with accessOrder, the most recently added, read or updated entry first. Callers read `order` by
   index from 0 to its count - 1. */
template <typename K, typename V, typename H = DefaultHashGenerator>
class LinkedHashMap : public HashMap<K, V, H>
{
public:
    using Entry = typename HashMap<K, V, H>::Entry;

    explicit LinkedHashMap(int initialCapacity = 16, float loadFactor = 0.75f, bool accessOrderToUse = false)
        : HashMap<K, V, H>(initialCapacity, loadFactor), accessOrder(accessOrderToUse)
    {
    }

    LinkedHashMap(const LinkedHashMap&) = delete;
    LinkedHashMap& operator=(const LinkedHashMap&) = delete;

    ~LinkedHashMap() override = default;

    void onEntryGet(Entry* entry) const override
    {
        if (!accessOrder)
            return;
        auto* const node = nodeOf(entry);
        if (node->next == nullptr)
            return;
        order.removeNode(node);
        order.insert(0, entry);
    }

    void onEntryAdd(Entry* entry) const override
    {
        if (accessOrder)
            order.insert(0, entry);
        else
            order.add(entry);
    }

    /** An update counts as a read. */
    void onEntrySet(Entry* entry) const override { this->onEntryGet(entry); }

    void onEntryRemove(Entry* entry) const override
    {
        if (auto* const node = nodeOf(entry))
            order.removeNode(node);
    }

    /** Rebuilds the table, relinking the entries in list order; the list and accessOrder are unchanged. */
    void resize(int newCapacity) override
    {
        LinkedHashMap rebuilt(newCapacity, this->loadFactor, false);
        for (auto* node = order.oldest(); node != nullptr; node = node->previous)
            rebuilt.adoptEntry(node->value);
        this->detachAllEntries();
        this->swapTable(rebuilt);
        std::swap(order.head, rebuilt.order.head);
        std::swap(order.count, rebuilt.order.count);
    }

    /** True when a read or an update moves the entry to the front. */
    bool isAccessOrder() const noexcept { return accessOrder; }

    /** The entries in order, index 0 first. */
    mutable LinkedList<Entry*> order;

private:
    bool accessOrder;

    typename LinkedList<Entry*>::Node* nodeOf(Entry* entry) const noexcept
    {
        for (auto* node = order.head; node != nullptr; node = node->next)
            if (node->value == entry)
                return node;
        return nullptr;
    }
};

} // namespace Pyravin
