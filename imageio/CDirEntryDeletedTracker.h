#pragma once
// What a file operation deleted or overwrote: one record per path with the entry that stood there,
// kept so the windows can be told afterwards which entries went and which were replaced.

#include "imageio/SaverServices.h"

#include <cstdint>
#include <map>
#include <string>

enum DeletedEntryState : std::int32_t {
    DDES_UNKNOWN = 0,
    DDES_DIRENTRY_DELETED = 1,
    DDES_FILE_REPLACED = 2,
};

struct DeletedEntryRecord {
    SaverEntryPtr entry;
    std::int32_t state = DDES_DIRENTRY_DELETED;
};

class CDirEntryDeletedTracker {
public:
    CDirEntryDeletedTracker() = default;
    ~CDirEntryDeletedTracker() { Clear(); }
    CDirEntryDeletedTracker(const CDirEntryDeletedTracker&) = delete;
    CDirEntryDeletedTracker& operator=(const CDirEntryDeletedTracker&) = delete;

    /// A new deleted record under the entry's path, unless that path is present.
    void Add(const SaverEntryPtr& entry);
    /// True (and the record marked replaced) when the path is present.
    bool SetReplaced(const std::u16string& path);
    bool Contains(const std::u16string& path) const { return m_records.contains(path); }
    int GetCount() const { return static_cast<int>(m_records.size()); }
    void Clear();
    /// Replaces the other tracker's records by copies of these; nothing for null.
    void CopyTo(CDirEntryDeletedTracker* other);

    /// Iteration over one state; an empty entry at the end. One iteration at a time.
    SaverEntryPtr GetFirstReplaced() { return First(DDES_FILE_REPLACED); }
    SaverEntryPtr GetNextReplaced() { return Next(DDES_FILE_REPLACED); }
    SaverEntryPtr GetFirstDeleted() { return First(DDES_DIRENTRY_DELETED); }
    SaverEntryPtr GetNextDeleted() { return Next(DDES_DIRENTRY_DELETED); }

private:
    using RecordMap = std::map<std::u16string, DeletedEntryRecord>;
    SaverEntryPtr First(std::int32_t state);
    SaverEntryPtr Next(std::int32_t state);

    RecordMap m_records;
    RecordMap::const_iterator m_position = m_records.end();
};
