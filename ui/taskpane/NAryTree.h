#pragma once
// An n-ary tree of items addressed by integer ids. Ids come from a counter that starts at 1000 and
// are never reused while the tree lives; 0 names no node. Every node is found through a chained hash
// of its own (bucket counts from a fixed prime list), and every index entry keeps the node's
// position among its siblings, so sibling steps need no search.

#include "core/Table.h"

#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

namespace orquil::taskpane {

/// The bucket counts of the id index, smallest first.
inline constexpr std::array<int, 23> kTreeIndexPrimes = {
    3,      7,      17,      37,      79,      163,     331,      673,      1361,     2729,     5471,    10949,
    21911,  43853,  87719,   175447,  350899,  701819,  1403641,  2807303,  5614657,  11229331, 22458671};

/// The first bucket count of the list not below the wish (the largest for a larger wish).
inline int TreeIndexBucketsFor(int wish)
{
    for (int p : kTreeIndexPrimes) {
        if (p >= wish)
            return p;
    }
    return kTreeIndexPrimes.back();
}

/// A chained hash from id to value: keys go to bucket |id mod count|, new entries to the head of
/// their chain; before an insertion that finds more than 0.9 x count entries it moves to the next
/// prime and re-chains every entry.
template <class V> class TreeIdIndex {
public:
    explicit TreeIdIndex(int buckets) : m_buckets(static_cast<std::size_t>(TreeIndexBucketsFor(buckets))) {}
    ~TreeIdIndex() { Clear(); }
    TreeIdIndex(const TreeIdIndex&) = delete;
    TreeIdIndex& operator=(const TreeIdIndex&) = delete;

    /// False (nothing changed) when the key is already present.
    bool Insert(int key, V value)
    {
        if (Find(key))
            return false;
        if (m_count > static_cast<int>(0.9 * static_cast<double>(m_buckets.size())))
            Grow();
        auto* entry = new Entry{key, std::move(value), nullptr};
        Entry*& head = m_buckets[BucketOf(key, m_buckets.size())];
        entry->next = head;
        head = entry;
        ++m_count;
        return true;
    }

    V* Find(int key)
    {
        for (Entry* e = m_buckets[BucketOf(key, m_buckets.size())]; e; e = e->next) {
            if (e->key == key)
                return &e->value;
        }
        return nullptr;
    }

    bool Remove(int key)
    {
        Entry** link = &m_buckets[BucketOf(key, m_buckets.size())];
        for (Entry* e = *link; e; link = &e->next, e = e->next) {
            if (e->key == key) {
                *link = e->next;
                delete e;
                --m_count;
                return true;
            }
        }
        return false;
    }

    void Clear()
    {
        for (Entry*& head : m_buckets) {
            while (head) {
                Entry* next = head->next;
                delete head;
                head = next;
            }
        }
        m_count = 0;
    }

    int GetCount() const { return m_count; }
    int GetBucketCount() const { return static_cast<int>(m_buckets.size()); }

private:
    struct Entry {
        int key;
        V value;
        Entry* next;
    };

    static std::size_t BucketOf(int key, std::size_t count)
    {
        return static_cast<std::size_t>(std::llabs(static_cast<long long>(key) % static_cast<long long>(count)));
    }

    void Grow()
    {
        int next = GetBucketCount();
        for (int p : kTreeIndexPrimes) {
            if (p > GetBucketCount()) {
                next = p;
                break;
            }
        }
        if (next == GetBucketCount())
            return;
        std::vector<Entry*> grown(static_cast<std::size_t>(next), nullptr);
        for (Entry*& head : m_buckets) {
            while (head) {
                Entry* e = head;
                head = e->next;
                Entry*& target = grown[BucketOf(e->key, grown.size())];
                e->next = target;
                target = e;
            }
        }
        m_buckets.swap(grown);
    }

    std::vector<Entry*> m_buckets;
    int m_count = 0;
};

template <class T> class NAryTree {
public:
    struct Node {
        int id = 0;
        T* item = nullptr;
        Node* parent = nullptr;
        Table<Node, Node*> children{Table<Node, Node*>::kDefaultSize};
    };

    static constexpr int kFirstId = 1000;

    NAryTree(int buckets, bool ownsObjects) : m_index(buckets), m_ownsObjects(ownsObjects) {}
    ~NAryTree()
    {
        if (m_root)
            Remove(m_root->id);
    }
    NAryTree(const NAryTree&) = delete;
    NAryTree& operator=(const NAryTree&) = delete;

    /// The new node's id; 0 when the parent is unknown (or 0 while a root exists).
    int Insert(T* item, int parentId, int afterId)
    {
        if (!m_root && parentId == 0) {
            auto node = std::make_unique<Node>();
            node->id = m_nextId++;
            node->item = item;
            if (!m_index.Insert(node->id, IndexEntry{node.get(), 0}))
                return 0;
            m_root = node.release();
            return m_root->id;
        }
        IndexEntry* parentEntry = parentId != 0 ? m_index.Find(parentId) : nullptr;
        if (!parentEntry)
            return 0;
        Node* parent = parentEntry->node;
        auto node = std::make_unique<Node>();
        node->id = m_nextId++;
        node->item = item;
        node->parent = parent;
        int position = parent->children.GetCount();
        if (afterId != 0) {
            if (IndexEntry* after = m_index.Find(afterId); after && after->node->parent == parent)
                position = after->position + 1;
        }
        if (!m_index.Insert(node->id, IndexEntry{node.get(), position}))
            return 0;
        Node* raw = node.release();
        parent->children.InsertAt(position, raw);
        Renumber(parent, position + 1);
        return raw->id;
    }

    /// Removes the node and its subtree (items deleted when the tree owns them); 0 for an unknown id.
    int Remove(int id)
    {
        IndexEntry* entry = m_index.Find(id);
        if (!entry)
            return 0;
        Node* node = entry->node;
        const int position = entry->position;
        while (node->children.GetCount() > 0)
            Remove(node->children.GetAt(node->children.GetCount() - 1)->id);
        if (Node* parent = node->parent) {
            parent->children.RemoveAt(position);
            Renumber(parent, position);
        } else {
            m_root = nullptr;
        }
        m_index.Remove(id);
        if (m_ownsObjects)
            delete node->item;
        delete node;
        return 1;
    }

    T* GetItem(int id)
    {
        Node* node = FindNode(id);
        return node ? node->item : nullptr;
    }
    int GetRoot() const { return m_root ? m_root->id : 0; }
    int GetParent(int id)
    {
        Node* node = FindNode(id);
        return node && node->parent ? node->parent->id : 0;
    }
    int GetFirstChild(int id)
    {
        Node* node = FindNode(id);
        return node && node->children.GetCount() > 0 ? node->children.GetAt(0)->id : 0;
    }
    int GetLastChild(int id)
    {
        Node* node = FindNode(id);
        return node && node->children.GetCount() > 0 ? node->children.GetAt(node->children.GetCount() - 1)->id : 0;
    }
    int GetNextSibling(int id) { return SiblingAt(id, 1); }
    int GetPrevSibling(int id) { return SiblingAt(id, -1); }
    int GetChildCount(int id)
    {
        Node* node = FindNode(id);
        return node ? node->children.GetCount() : 0;
    }
    /// The node's place among its siblings (0 for the root), -1 for an unknown id.
    int GetPosition(int id)
    {
        IndexEntry* entry = m_index.Find(id);
        return entry ? entry->position : -1;
    }
    int GetIndexBucketCount() const { return m_index.GetBucketCount(); }
    int GetNodeCount() const { return m_index.GetCount(); }

private:
    struct IndexEntry {
        Node* node;
        int position;
    };

    Node* FindNode(int id)
    {
        IndexEntry* entry = m_index.Find(id);
        return entry ? entry->node : nullptr;
    }

    int SiblingAt(int id, int step)
    {
        IndexEntry* entry = m_index.Find(id);
        if (!entry || !entry->node->parent)
            return 0;
        Node* sibling = entry->node->parent->children.GetAt(entry->position + step);
        return sibling ? sibling->id : 0;
    }

    void Renumber(Node* parent, int from)
    {
        for (int i = from; i < parent->children.GetCount(); ++i) {
            if (IndexEntry* e = m_index.Find(parent->children.GetAt(i)->id))
                e->position = i;
        }
    }

    TreeIdIndex<IndexEntry> m_index;
    bool m_ownsObjects;
    Node* m_root = nullptr;
    int m_nextId = kFirstId;
};

} // namespace orquil::taskpane
