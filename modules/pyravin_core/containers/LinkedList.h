#pragma once

namespace Pyravin
{

/** Doubly linked list of values addressed by index, index 0 being the oldest element. The list holds only its
    newest node (head); walking along next goes toward older elements, so access by index walks from the
   newest end. */
template <typename T>
class LinkedList
{
public:
    struct Node
    {
        T value;
        Node* previous; // one index higher (newer); null at the head
        Node* next;     // one index lower (older); null at index 0
    };

    LinkedList() noexcept = default;

    LinkedList(const LinkedList& other)
    {
        try
        {
            for (Node* n = other.oldest(); n != nullptr; n = n->previous)
                add(n->value);
        }
        catch (...)
        {
            freeAll();
            throw;
        }
    }

    LinkedList& operator=(const LinkedList&) = delete;

    /** Frees every node, newest first; pointed-to objects are not deleted. */
    virtual ~LinkedList() { freeAll(); }

    /** Appends a copy as the newest element. */
    void add(const T& value)
    {
        Node* const node = new Node{value, nullptr, head};
        if (head != nullptr)
            head->previous = node;
        head = node;
        ++count;
    }

    /** A copy of the value takes index (0 to count); the elements from index upward move up by one. */
    void insert(int index, const T& value)
    {
        if (index == count)
        {
            add(value);
            return;
        }
        Node* const p = nodeAt(index);
        Node* const node = new Node{value, p, p->next};
        if (p->next != nullptr)
            p->next->previous = node;
        p->next = node;
        ++count;
    }

    /** Unlinks the element at index (0 to count - 1) and returns a copy of it. */
    T remove(int index)
    {
        Node* const p = nodeAt(index);
        T result(p->value);
        removeNode(p);
        return result;
    }

    /** The element at index (0 to count - 1). */
    T& get(int index) const noexcept { return nodeAt(index)->value; }

    /** Unlinks and frees a node of this list. */
    void removeNode(Node* node) noexcept
    {
        if (node->next != nullptr)
            node->next->previous = node->previous;
        if (node->previous != nullptr)
            node->previous->next = node->next;
        if (head == node)
            head = node->next;
        --count;
        delete node;
    }

    /** The node at index 0, or null. */
    Node* oldest() const noexcept
    {
        Node* n = head;
        if (n != nullptr)
            while (n->next != nullptr)
                n = n->next;
        return n;
    }

    int count = 0;
    Node* head = nullptr;

private:
    Node* nodeAt(int index) const noexcept
    {
        Node* n = head;
        for (int steps = count - 1 - index; steps > 0; --steps)
            n = n->next;
        return n;
    }

    void freeAll() noexcept
    {
        while (head != nullptr)
        {
            Node* const node = head;
            head = node->next;
            delete node;
        }
        count = 0;
    }
};

} // namespace Pyravin
