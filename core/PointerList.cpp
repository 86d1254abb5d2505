/*
 * Links and unlinks nodes so that the head, the tail and the count always agree. Each removal of a
 * single node ends in RemoveNode, the one place that repairs the neighbours.
 */
#include "core/PointerList.h"

#include <new>

int PointerList::AddTail(void* item)
{
    Node* node = new (std::nothrow) Node{item, m_tail, nullptr};
    if (!node)
        return 0;
    if (m_tail)
        m_tail->m_next = node;
    else
        m_head = node;
    m_tail = node;
    ++m_count;
    return 1;
}

void* PointerList::RemoveHead()
{
    if (!m_head)
        return nullptr;
    // The item must be read first, because RemoveNode frees the node.
    void* item = m_head->m_item;
    RemoveNode(m_head);
    return item;
}

void* PointerList::RemoveTail()
{
    if (!m_tail)
        return nullptr;
    void* item = m_tail->m_item;
    RemoveNode(m_tail);
    return item;
}

int PointerList::Remove(const void* item)
{
    for (Node* node = m_head; node; node = node->m_next) {
        // Returning at once matters: the node is gone, so the loop could not step on from it.
        if (node->m_item == item)
            return RemoveNode(node);
    }
    return 0;
}

int PointerList::RemoveNode(Node* node)
{
    if (!node)
        return 0;
    // No neighbour on a side means the node was that end of the list.
    if (node->m_prev)
        node->m_prev->m_next = node->m_next;
    else
        m_head = node->m_next;
    if (node->m_next)
        node->m_next->m_prev = node->m_prev;
    else
        m_tail = node->m_prev;
    delete node;
    --m_count;
    return 1;
}

void PointerList::RemoveAll()
{
    Node* node = m_head;
    while (node) {
        Node* next = node->m_next;
        delete node;
        node = next;
    }
    m_head = m_tail = nullptr;
    m_count = 0;
}
