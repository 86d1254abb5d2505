/*
 * Keeps heap-allocated rows in one list in insertion order and files the same pointers in a hash
 * bucket per column, so a row can be found by the value of any column. The public methods check
 * the column, take the lock and then call the private helpers, which take no lock themselves. A
 * row's bucket is worked out from its present field value, so a row must leave its bucket before
 * that field is changed or moved away. Rows go in and come out as copies or moves, except in
 * TakeAllRowsToList, which hands over the row objects.
 */
#include "core/IndexedTupleTable.h"

#include <new>

// Holds the table's lock in shared mode for the length of a scope. Neither this nor WriteLock may
// be taken while the thread already holds one, because std::shared_mutex is not recursive.
class CIndexedTupleTable::ReadLock {
public:
    explicit ReadLock(CIndexedTupleTable& table) : m_lock(table.m_lock) {}

private:
    std::shared_lock<std::shared_mutex> m_lock;
};

class CIndexedTupleTable::WriteLock {
public:
    explicit WriteLock(CIndexedTupleTable& table) : m_lock(table.m_lock) {}

private:
    std::unique_lock<std::shared_mutex> m_lock;
};

// A bucket count of 0 becomes 1, so each column has at least one bucket and Hash has a non-zero
// divisor.
CIndexedTupleTable::CIndexedTupleTable(std::uint32_t columnCount, std::uint32_t bucketCount)
    : m_columnCount(columnCount), m_bucketCount(bucketCount ? bucketCount : 1)
{
    m_indexes.reserve(m_columnCount);
    for (std::uint32_t c = 0; c < m_columnCount; ++c)
        m_indexes.emplace_back(new PointerList[m_bucketCount]);
}

CIndexedTupleTable::~CIndexedTupleTable()
{
    // The row list owns the rows; the buckets hold the same pointers, so deleting through them too
    // would free a row twice. No lock is taken: no other thread may still be using the table.
    while (CTuple* row = static_cast<CTuple*>(m_rows.RemoveHead()))
        delete row;
}

std::uint32_t CIndexedTupleTable::Hash(const CByteBuffer& key, std::uint32_t bucketCount)
{
    // Weighting each byte by its position makes order count: bytes 1, 2 give 1*1 + 2*2 = 5, while
    // 2, 1 give 1*2 + 2*1 = 4. The unsigned sum simply wraps for long keys.
    std::uint32_t sum = 0;
    const std::uint8_t* bytes = key.GetData();
    for (std::uint32_t i = 0; i < key.GetLength(); ++i)
        sum += (i + 1) * bytes[i];
    return bucketCount ? sum % bucketCount : 0;
}

PointerList& CIndexedTupleTable::Bucket(std::uint32_t column, const CByteBuffer& key)
{
    return m_indexes[column][Hash(key, m_bucketCount)];
}

// Finds the first row in the bucket whose field equals the key. Different keys can share a bucket,
// hence the full comparison. The caller holds the lock, and the node belongs to the bucket, not to
// m_rows.
PointerList::Node* CIndexedTupleTable::Lookup(std::uint32_t column, const CByteBuffer& key)
{
    PointerList& bucket = Bucket(column, key);
    PointerList::Node* node = bucket.GetHead();
    while (node) {
        PointerList::Node* next = node->m_next;
        CTuple* row = static_cast<CTuple*>(node->m_item);
        if (!row)
            bucket.RemoveNode(node);
        else if (const CByteBuffer* field = row->FieldAt(column); field && *field == key)
            return node;
        node = next;
    }
    return nullptr;
}

// A row without this field is filed under a default-constructed buffer. UnindexColumn makes the
// same substitution, so it looks in the same bucket.
bool CIndexedTupleTable::IndexColumn(CTuple* row, std::uint32_t column)
{
    const CByteBuffer* field = row->FieldAt(column);
    return Bucket(column, field ? *field : CByteBuffer()).AddTail(row) != 0;
}

// Must run while the field still holds the value it was indexed under; otherwise the wrong bucket
// is searched and the old one keeps the pointer.
void CIndexedTupleTable::UnindexColumn(CTuple* row, std::uint32_t column)
{
    const CByteBuffer* field = row->FieldAt(column);
    Bucket(column, field ? *field : CByteBuffer()).Remove(row);
}

bool CIndexedTupleTable::Index(CTuple* row)
{
    for (std::uint32_t c = 0; c < m_columnCount; ++c) {
        if (!IndexColumn(row, c)) {
            // Takes the row out of the columns already done: a failure at column 2 undoes columns
            // 1 and 0.
            while (c-- > 0)
                UnindexColumn(row, c);
            return false;
        }
    }
    return true;
}

void CIndexedTupleTable::Unindex(CTuple* row)
{
    for (std::uint32_t c = 0; c < m_columnCount; ++c)
        UnindexColumn(row, c);
}

// Needs the write lock. Each failure undoes the steps before it, and the row is counted only once
// it is in both the buckets and the row list. Duplicates of stored rows are accepted.
int CIndexedTupleTable::InsertLocked(const CTuple& row)
{
    CTuple* copy = new (std::nothrow) CTuple(row);
    if (!copy || copy->GetFieldCount() != row.GetFieldCount()) {
        delete copy;
        return 0;
    }
    if (!Index(copy)) {
        delete copy;
        return 0;
    }
    if (!m_rows.AddTail(copy)) {
        Unindex(copy);
        delete copy;
        return 0;
    }
    ++m_rowCount;
    return 1;
}

// Needs the write lock and intact fields, since Unindex hashes them. The caller becomes the owner
// of the row.
CTuple* CIndexedTupleTable::Unlink(CTuple* row)
{
    Unindex(row);
    m_rows.Remove(row);
    --m_rowCount;
    return row;
}

int CIndexedTupleTable::Insert(const CTuple& row)
{
    WriteLock lock(*this);
    return InsertLocked(row);
}

// One write lock covers both the search and the insertion, so two threads cannot each miss the key
// and both insert. The key is compared with stored rows only; the new row is indexed by its own
// fields, whether or not they contain the key. A bad column answers 0 with found false.
int CIndexedTupleTable::InsertIfAbsent(std::uint32_t column, const CByteBuffer& key, const CTuple& row, bool& found)
{
    found = false;
    if (column >= m_columnCount)
        return 0;
    WriteLock lock(*this);
    if (Lookup(column, key)) {
        found = true;
        return 1;
    }
    return InsertLocked(row);
}

int CIndexedTupleTable::FindOrInsert(std::uint32_t column, const CByteBuffer& key, CTuple& existing,
                                     const CTuple& newRow, bool& found)
{
    found = false;
    if (column >= m_columnCount)
        return 0;
    WriteLock lock(*this);
    if (PointerList::Node* node = Lookup(column, key)) {
        found = true;
        existing = *static_cast<CTuple*>(node->m_item);
        return 1;
    }
    return InsertLocked(newRow);
}

CTuple CIndexedTupleTable::Remove(std::uint32_t column, const CByteBuffer& key)
{
    if (column >= m_columnCount)
        return CTuple();
    WriteLock lock(*this);
    PointerList::Node* node = Lookup(column, key);
    if (!node)
        return CTuple();
    // Unlinked before its fields are moved out, because unlinking needs them to find the buckets.
    CTuple* row = Unlink(static_cast<CTuple*>(node->m_item));
    CTuple copy(std::move(*row));
    delete row;
    return copy;
}

std::uint32_t CIndexedTupleTable::RemoveAll(std::uint32_t column, const CByteBuffer& key, std::vector<CTuple>& removed)
{
    removed.clear();
    if (column >= m_columnCount)
        return 0;
    WriteLock lock(*this);
    // Each round searches the bucket afresh, as Unlink has just removed the node that the last
    // round found.
    while (PointerList::Node* node = Lookup(column, key)) {
        CTuple* row = Unlink(static_cast<CTuple*>(node->m_item));
        removed.push_back(std::move(*row));
        delete row;
    }
    return static_cast<std::uint32_t>(removed.size());
}

CTuple CIndexedTupleTable::UpdateField(std::uint32_t column, const CByteBuffer& key, std::uint32_t targetColumn,
                                       const CByteBuffer& value)
{
    if (column >= m_columnCount || targetColumn >= m_columnCount)
        return CTuple();
    WriteLock lock(*this);
    PointerList::Node* node = Lookup(column, key);
    if (!node)
        return CTuple();
    CTuple* row = static_cast<CTuple*>(node->m_item);
    // Out of the old value's bucket, change, into the new one's. The row joins that bucket's tail,
    // so Lookup reaches it after rows already there with the same value.
    UnindexColumn(row, targetColumn);
    row->SetField(targetColumn, value);
    IndexColumn(row, targetColumn);
    return *row;
}

CTuple CIndexedTupleTable::UpdateFields(std::uint32_t column, const CByteBuffer& key, const CTuple& values,
                                        const std::vector<std::uint8_t>& mask)
{
    if (column >= m_columnCount || values.GetFieldCount() > m_columnCount || mask.size() < values.GetFieldCount())
        return CTuple();
    WriteLock lock(*this);
    PointerList::Node* node = Lookup(column, key);
    if (!node)
        return CTuple();
    // The row is held by pointer from here on, so the loop may even change the column it was found
    // by. Columns beyond the field count of values stay as they are.
    CTuple* row = static_cast<CTuple*>(node->m_item);
    for (std::uint32_t i = 0; i < values.GetFieldCount(); ++i) {
        if (!mask[i])
            continue;
        UnindexColumn(row, i);
        row->SetField(i, *values.FieldAt(i));
        IndexColumn(row, i);
    }
    return *row;
}

CTuple CIndexedTupleTable::Find(std::uint32_t column, const CByteBuffer& key)
{
    if (column >= m_columnCount)
        return CTuple();
    // The answer is a copy because a writer may delete the row once this lock is released. An
    // empty tuple also stands for a bad column.
    ReadLock lock(*this);
    PointerList::Node* node = Lookup(column, key);
    return node ? *static_cast<CTuple*>(node->m_item) : CTuple();
}

std::uint32_t CIndexedTupleTable::FindAll(std::uint32_t column, const CByteBuffer& key, std::vector<CTuple>& rows)
{
    rows.clear();
    if (column >= m_columnCount)
        return 0;
    ReadLock lock(*this);
    for (PointerList::Node* node = Bucket(column, key).GetHead(); node; node = node->m_next) {
        const CTuple* row = static_cast<CTuple*>(node->m_item);
        if (const CByteBuffer* field = row ? row->FieldAt(column) : nullptr; field && *field == key)
            rows.push_back(*row);
    }
    return static_cast<std::uint32_t>(rows.size());
}

std::uint32_t CIndexedTupleTable::GetRowCount()
{
    ReadLock lock(*this);
    return m_rowCount;
}

std::uint32_t CIndexedTupleTable::GetAllRows(std::vector<CTuple>& rows)
{
    rows.clear();
    ReadLock lock(*this);
    for (PointerList::Node* node = m_rows.GetHead(); node; node = node->m_next)
        rows.push_back(*static_cast<CTuple*>(node->m_item));
    return static_cast<std::uint32_t>(rows.size());
}

// Unlike GetAllRows, this does not clear the list first. If a copy or an append fails it stops,
// and the count covers the copies already appended.
std::uint32_t CIndexedTupleTable::CopyAllRows(PointerList& list)
{
    ReadLock lock(*this);
    std::uint32_t appended = 0;
    for (PointerList::Node* node = m_rows.GetHead(); node; node = node->m_next) {
        CTuple* copy = new (std::nothrow) CTuple(*static_cast<CTuple*>(node->m_item));
        if (!copy)
            break;
        if (!list.AddTail(copy)) {
            delete copy;
            break;
        }
        ++appended;
    }
    return appended;
}

std::uint32_t CIndexedTupleTable::TakeAllRows(std::vector<CTuple>& rows)
{
    rows.clear();
    WriteLock lock(*this);
    while (CTuple* row = static_cast<CTuple*>(m_rows.GetHead() ? m_rows.GetHead()->m_item : nullptr)) {
        Unlink(row);
        rows.push_back(std::move(*row));
        delete row;
    }
    return static_cast<std::uint32_t>(rows.size());
}

std::uint32_t CIndexedTupleTable::TakeAllRowsToList(PointerList& list)
{
    WriteLock lock(*this);
    std::uint32_t taken = 0;
    while (m_rows.GetHead()) {
        CTuple* row = static_cast<CTuple*>(m_rows.GetHead()->m_item);
        // Appended before it is unlinked, so a row that the list cannot take stays in the table.
        // The write lock hides the moment when it is in both.
        if (!list.AddTail(row))
            break;
        Unlink(row);
        ++taken;
    }
    return taken;
}

std::uint32_t CIndexedTupleTable::GetBucketSize(std::uint32_t column, std::uint32_t bucket)
{
    if (column >= m_columnCount || bucket >= m_bucketCount)
        return 0;
    ReadLock lock(*this);
    return static_cast<std::uint32_t>(m_indexes[column][bucket].GetCount());
}
