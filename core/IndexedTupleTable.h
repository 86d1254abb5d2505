#pragma once
// Rows of byte-buffer fields with one hash index per column, guarded by a readers-writer lock
// (readers share the table; a writer waits until no reader is inside).

#include "core/PointerList.h"
#include "core/Tuple.h"

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <vector>

class CIndexedTupleTable {
public:
    static constexpr std::uint32_t kDefaultBuckets = 1999;

    explicit CIndexedTupleTable(std::uint32_t columnCount, std::uint32_t bucketCount = kDefaultBuckets);
    CIndexedTupleTable(const CIndexedTupleTable&) = delete;
    CIndexedTupleTable& operator=(const CIndexedTupleTable&) = delete;
    ~CIndexedTupleTable();

    /// Stores a copy of the row; 1, or 0 (table unchanged) when it cannot be stored.
    int Insert(const CTuple& row);
    /// 1 with found set when a row matches the key; otherwise inserts as Insert does.
    int InsertIfAbsent(std::uint32_t column, const CByteBuffer& key, const CTuple& row, bool& found);
    /// Copies the matching row to existing (found set), or inserts newRow.
    int FindOrInsert(std::uint32_t column, const CByteBuffer& key, CTuple& existing, const CTuple& newRow, bool& found);
    /// Removes the matching row and answers a copy of it (an empty tuple when none matched).
    CTuple Remove(std::uint32_t column, const CByteBuffer& key);
    /// Removes every matching row; answers how many, with their copies.
    std::uint32_t RemoveAll(std::uint32_t column, const CByteBuffer& key, std::vector<CTuple>& removed);
    /// Stores value in targetColumn of the matching row and indexes it again; a copy of the row.
    CTuple UpdateField(std::uint32_t column, const CByteBuffer& key, std::uint32_t targetColumn,
                       const CByteBuffer& value);
    /// The same for every field i of values whose mask entry is non-zero.
    CTuple UpdateFields(std::uint32_t column, const CByteBuffer& key, const CTuple& values,
                        const std::vector<std::uint8_t>& mask);
    CTuple Find(std::uint32_t column, const CByteBuffer& key);
    std::uint32_t FindAll(std::uint32_t column, const CByteBuffer& key, std::vector<CTuple>& rows);
    std::uint32_t GetRowCount();
    std::uint32_t GetAllRows(std::vector<CTuple>& rows);
    /// Appends a new copy (CTuple*, owned by the caller) of every row to the list.
    std::uint32_t CopyAllRows(PointerList& list);
    /// Empties the table, answering the rows in insertion order.
    std::uint32_t TakeAllRows(std::vector<CTuple>& rows);
    /// Empties the table, appending the rows themselves (CTuple*, now owned by the caller).
    std::uint32_t TakeAllRowsToList(PointerList& list);

    std::uint32_t GetColumnCount() const { return m_columnCount; }
    /// Rows indexed in one bucket of a column (for checks of the index itself).
    std::uint32_t GetBucketSize(std::uint32_t column, std::uint32_t bucket);

    static std::uint32_t Hash(const CByteBuffer& key, std::uint32_t bucketCount);

private:
    class ReadLock;
    class WriteLock;

    PointerList& Bucket(std::uint32_t column, const CByteBuffer& key);
    PointerList::Node* Lookup(std::uint32_t column, const CByteBuffer& key);
    bool Index(CTuple* row);
    void Unindex(CTuple* row);
    void UnindexColumn(CTuple* row, std::uint32_t column);
    bool IndexColumn(CTuple* row, std::uint32_t column);
    int InsertLocked(const CTuple& row);
    CTuple* Unlink(CTuple* row);

    std::uint32_t m_columnCount;
    std::uint32_t m_rowCount = 0;
    std::uint32_t m_bucketCount;
    std::vector<std::unique_ptr<PointerList[]>> m_indexes;
    PointerList m_rows;
    // Readers share the table; a writer has it alone.
    std::shared_mutex m_lock;
};
