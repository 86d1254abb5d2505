#pragma once
// Identifier-keyed collections that keep insertion order and, when they own them, free their records.
// Records are found by key in logarithmic time and walked in the order they were added.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

template <class Key, class T> class CollectionClassBase {
public:
    /// With replace set, Add stores a record under a key that already has one.
    explicit CollectionClassBase(bool ownsRecords = true, bool replace = false)
        : m_owns(ownsRecords), m_replace(replace)
    {
    }
    CollectionClassBase(const CollectionClassBase&) = delete;
    CollectionClassBase& operator=(const CollectionClassBase&) = delete;
    virtual ~CollectionClassBase() { RemoveAll(); }

    /// Refuses a key that is already present with a record unless replacing; false then (the caller
    /// keeps the record).
    bool Add(const Key& key, T* record)
    {
        auto found = m_byKey.find(key);
        if (found != m_byKey.end() && found->second && !m_replace)
            return false;
        m_byKey[key] = record;
        m_order.push_back(record);
        return true;
    }
    T* Find(const Key& key) const
    {
        auto found = m_byKey.find(key);
        return found == m_byKey.end() ? nullptr : found->second;
    }
    /// Removes (and frees, when owning) the record of key; false when absent.
    bool Remove(const Key& key)
    {
        auto found = m_byKey.find(key);
        if (found == m_byKey.end())
            return false;
        T* record = found->second;
        m_byKey.erase(found);
        std::erase(m_order, record);
        if (m_owns)
            delete record;
        m_cursor = 0;
        return true;
    }
    void RemoveAll()
    {
        if (m_owns)
            for (T* record : m_order)
                delete record;
        m_order.clear();
        m_byKey.clear();
        m_cursor = 0;
    }
    int GetCount() const { return static_cast<int>(m_order.size()); }
    T* GetAt(int index) const
    {
        return index >= 0 && index < GetCount() ? m_order[static_cast<std::size_t>(index)] : nullptr;
    }
    /// First and next in insertion order; null at the end.
    T* GetFirst()
    {
        m_cursor = 0;
        return GetNext();
    }
    T* GetNext() { return m_cursor < m_order.size() ? m_order[m_cursor++] : nullptr; }
    bool OwnsRecords() const { return m_owns; }
    bool Replaces() const { return m_replace; }
    const std::vector<T*>& Records() const { return m_order; }

private:
    bool m_owns;
    bool m_replace;
    std::map<Key, T*> m_byKey;
    std::vector<T*> m_order;
    std::size_t m_cursor = 0;
};

/// The catalogue's collections are keyed by 64-bit identifiers.
template <class T> class CollectionClass : public CollectionClassBase<std::int64_t, T> {
public:
    using CollectionClassBase<std::int64_t, T>::CollectionClassBase;
};
