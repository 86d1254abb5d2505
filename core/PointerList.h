#pragma once
// A plain doubly linked list of untyped pointers. It owns its nodes, never the items, and has
// no lock: its owner guards it.

#include <cstdint>

class PointerList {
public:
    struct Node {
        void* m_item;
        Node* m_prev;
        Node* m_next;
    };

    PointerList() = default;
    PointerList(const PointerList&) = delete;
    PointerList& operator=(const PointerList&) = delete;
    ~PointerList() { RemoveAll(); }

    /// Appends the item; 1, or 0 when no node could be allocated (the list is then unchanged).
    int AddTail(void* item);
    /// Unlinks the first (last) node and answers its item; null when the list is empty.
    void* RemoveHead();
    void* RemoveTail();
    /// Unlinks the first node, from the head, whose item equals the pointer; 1 when found.
    int Remove(const void* item);
    /// Unlinks the given node; 0 for a null node.
    int RemoveNode(Node* node);
    void RemoveAll();

    Node* GetHead() const { return m_head; }
    Node* GetTail() const { return m_tail; }
    std::int32_t GetCount() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }

private:
    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    std::int32_t m_count = 0;
};
