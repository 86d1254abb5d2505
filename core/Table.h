#pragma once
// Growable arrays of items (raw pointers or counted holders), a sorted variant and a stack.
// The growth steps, the ownership flag and the null answers out of range are relied on
// throughout the program, so they are kept exactly: 32 slots by default, then +64 each time.

#include "core/Deleters.h"

#include <algorithm>
#include <type_traits>
#include <utility>

namespace orquil::detail {

template <class P> bool IsNullItem(const P& item)
{
    if constexpr (std::is_pointer_v<P>)
        return item == nullptr;
    else
        return !static_cast<bool>(item);
}

template <class T, class P> void DefaultItemDeleter(P item)
{
    if constexpr (std::is_pointer_v<P>) {
        // Tables of characters hold new[] strings.
        if constexpr (std::is_arithmetic_v<T>)
            DeleteArray(item);
        else if constexpr (std::has_virtual_destructor_v<T>)
            DeleteVirtual(item);
        else
            DeleteIfNotNull(item);
    } else {
        // A holder releases its reference when the copy passed here goes away.
        (void)item;
    }
}

} // namespace orquil::detail

template <class T, class P = T*> class Table {
public:
    using Item = P;
    using ItemDeleter = void (*)(P);

    static constexpr int kDefaultSize = 32;
    static constexpr int kGrowStep = 64;

    explicit Table(int initialSize, ItemDeleter deleter = &orquil::detail::DefaultItemDeleter<T, P>)
        : m_deleter(deleter ? deleter : &orquil::detail::DefaultItemDeleter<T, P>)
    {
        Allocate(initialSize < 0 ? 0 : initialSize);
    }
    Table() : Table(kDefaultSize) {}

    // A copy never owns its items, even when the source does.
    Table(const Table& other) : m_deleter(other.m_deleter) { CopyItems(other); }
    Table& operator=(const Table& other)
    {
        if (this != &other)
            CopyFrom(other);
        return *this;
    }

    // A moved table hands over its items and its ownership; the source is left empty.
    Table(Table&& other) noexcept
        : m_items(std::exchange(other.m_items, nullptr)), m_count(std::exchange(other.m_count, 0)),
          m_lastIndex(std::exchange(other.m_lastIndex, -1)), m_ownsItems(std::exchange(other.m_ownsItems, false)),
          m_growStep(other.m_growStep), m_deleter(other.m_deleter)
    {
    }
    Table& operator=(Table&& other) noexcept
    {
        if (this != &other) {
            ReleaseItems();
            delete[] m_items;
            m_items = std::exchange(other.m_items, nullptr);
            m_count = std::exchange(other.m_count, 0);
            m_lastIndex = std::exchange(other.m_lastIndex, -1);
            m_ownsItems = std::exchange(other.m_ownsItems, false);
            m_deleter = other.m_deleter;
        }
        return *this;
    }

    virtual ~Table()
    {
        ReleaseItems();
        delete[] m_items;
    }

    /// Appends a non-null item; a null pointer or an empty holder is ignored.
    void Add(const P& item)
    {
        if (!orquil::detail::IsNullItem(item))
            Append(item);
    }

    /// Appends without the null test.
    void Append(const P& item)
    {
        GrowIfFull();
        m_items[m_count++] = item;
    }

    /// The item at index, or null (an empty holder) out of range.
    P GetAt(int index) const
    {
        if (index < 0 || index >= m_count)
            return P{};
        return m_items[index];
    }

    /// For 0 <= index <= count, inserts the item before index; any other index does nothing.
    void InsertAt(int index, const P& item)
    {
        if (index < 0 || index > m_count)
            return;
        GrowIfFull();
        for (int i = m_count; i > index; --i)
            m_items[i] = std::move(m_items[i - 1]);
        m_items[index] = item;
        ++m_count;
    }

    /// For 0 <= index < count, removes the item (deleting it when the table owns its items).
    void RemoveAt(int index)
    {
        if (index < 0 || index >= m_count)
            return;
        if (m_ownsItems)
            m_deleter(m_items[index]);
        for (int i = index; i + 1 < m_count; ++i)
            m_items[i] = std::move(m_items[i + 1]);
        m_items[--m_count] = P{};
    }

    /// Drops every item (deleting them when owning) and starts again with 32 slots.
    void RemoveAll()
    {
        ReleaseItems();
        delete[] m_items;
        m_items = nullptr;
        Allocate(kDefaultSize);
    }

    /// Becomes a non-owning copy of the other table.
    void CopyFrom(const Table& other)
    {
        if (this == &other)
            return;
        ReleaseItems();
        delete[] m_items;
        m_items = nullptr;
        CopyItems(other);
    }

    int GetCount() const { return m_count; }
    int GetSize() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    /// Number of slots the array holds before it grows.
    int GetCapacity() const { return m_lastIndex + 1; }
    bool OwnsItems() const { return m_ownsItems; }
    void SetOwnsItems(bool owns) { m_ownsItems = owns; }

    const P* begin() const { return m_items; }
    const P* end() const { return m_items + m_count; }

protected:
    P* Items() { return m_items; }

private:
    void Allocate(int size)
    {
        m_items = size > 0 ? new P[size]() : nullptr;
        m_count = 0;
        m_lastIndex = size - 1;
        m_growStep = kGrowStep;
    }

    void CopyItems(const Table& other)
    {
        m_items = other.m_lastIndex >= 0 ? new P[other.m_lastIndex + 1]() : nullptr;
        for (int i = 0; i < other.m_count; ++i)
            m_items[i] = other.m_items[i];
        m_count = other.m_count;
        m_lastIndex = other.m_lastIndex;
        m_ownsItems = false;
        m_growStep = kGrowStep;
    }

    void GrowIfFull()
    {
        if (m_count != m_lastIndex + 1)
            return;
        const int newSize = m_lastIndex + 1 + m_growStep;
        P* grown = new P[newSize]();
        for (int i = 0; i < m_count; ++i)
            grown[i] = std::move(m_items[i]);
        delete[] m_items;
        m_items = grown;
        m_lastIndex += m_growStep;
    }

    void ReleaseItems()
    {
        if (m_ownsItems) {
            for (int i = 0; i < m_count; ++i)
                m_deleter(m_items[i]);
        }
        for (int i = 0; i < m_count; ++i)
            m_items[i] = P{};
        m_count = 0;
    }

    P* m_items = nullptr;
    int m_count = 0;
    int m_lastIndex = -1;
    bool m_ownsItems = false;
    int m_growStep = kGrowStep;
    ItemDeleter m_deleter;
};

/// A table kept in a caller-defined order; Find is a binary search over sorted items.
template <class T, class P = T*> class STable : public Table<T, P> {
public:
    using Compare = int (*)(const P& a, const P& b);
    using ItemDeleter = typename Table<T, P>::ItemDeleter;

    explicit STable(Compare compare, ItemDeleter deleter = &orquil::detail::DefaultItemDeleter<T, P>)
        : Table<T, P>(Table<T, P>::kDefaultSize, deleter), m_compare(compare)
    {
    }

    void Sort()
    {
        if (this->GetCount() > 1)
            std::sort(this->Items(), this->Items() + this->GetCount(),
                      [this](const P& a, const P& b) { return m_compare(a, b) < 0; });
    }

    /// Index of an item that compares equal to the key, or -1.
    int Find(const P& key) const
    {
        int low = 0;
        int high = this->GetCount() - 1;
        while (low <= high) {
            const int mid = low + (high - low) / 2;
            const int order = m_compare(this->GetAt(mid), key);
            if (order == 0)
                return mid;
            if (order < 0)
                low = mid + 1;
            else
                high = mid - 1;
        }
        return -1;
    }

private:
    Compare m_compare;
};

/// A table used last-in first-out: the top is the last item.
template <class T, class P = T*> class Stack : public Table<T, P> {
public:
    using Table<T, P>::Table;

    void Push(const P& item) { this->Append(item); }

    /// Removes and answers the top item; ownership passes to the caller. Null when empty.
    P Pop()
    {
        const int count = this->GetCount();
        if (count == 0)
            return P{};
        P top = this->GetAt(count - 1);
        const bool owns = this->OwnsItems();
        this->SetOwnsItems(false);
        this->RemoveAt(count - 1);
        this->SetOwnsItems(owns);
        return top;
    }

    P Top() const { return this->GetAt(this->GetCount() - 1); }
};
