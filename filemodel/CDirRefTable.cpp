#include "filemodel/CDirRefTable.h"

CDirRefTable::CDirRefTable() : Base(kDefaultSize)
{
    SetOwnsItems(true);
}

CDirRefTable::CDirRefTable(int count) : Base((count < 0 ? 0 : count) + kDefaultSize)
{
    SetOwnsItems(true);
}

void CDirRefTable::InsertAt(int index, const DirEntryRefCountPtr& entry)
{
    if (!entry.IsNull())
        Base::InsertAt(index, entry);
}

void CDirRefTable::SetAt(int index, const DirEntryRefCountPtr& entry)
{
    if (index >= 0 && index < GetCount())
        Items()[index] = entry;
}

int CDirRefTable::Find(const DirEntryRefCountPtr& entry) const
{
    for (int i = 0; i < GetCount(); ++i) {
        if (begin()[i] == entry)
            return i;
    }
    return -1;
}

void CDirRefTable::Move(int from, int to)
{
    const int count = GetCount();
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return;
    DirEntryRefCountPtr moved = GetAt(from);
    RemoveAt(from);
    Base::InsertAt(to, moved);
}

void CDirRefTable::Permute(const std::vector<std::uint32_t>& order)
{
    const auto count = static_cast<std::size_t>(GetCount());
    if (order.size() != count)
        return;
    std::vector<char> named(count, 0);
    for (const std::uint32_t from : order) {
        if (from >= count || named[from] != 0)
            return;
        named[from] = 1;
    }
    std::vector<DirEntryRefCountPtr> moved;
    moved.reserve(count);
    for (const std::uint32_t from : order)
        moved.push_back(std::move(Items()[from]));
    for (std::size_t i = 0; i < count; ++i)
        Items()[i] = std::move(moved[i]);
}

DirEntryRefCountPtr CDirRefTable::GetFirst()
{
    m_cursor = 0;
    return GetAt(0);
}

DirEntryRefCountPtr CDirRefTable::GetNext()
{
    if (m_cursor >= GetCount())
        return {};
    ++m_cursor;
    return GetAt(m_cursor);
}
