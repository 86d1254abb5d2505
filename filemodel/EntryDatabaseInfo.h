#pragma once
// The database information of one entry (caption, rating, notes, author, label, catalogue date,
// embed pending, categories and keywords) as it is read, written, cleared and copied between
// entries.

#include "filemodel/DirEntryRefCountPtr.h"
#include "metadata/MetadataIDTextBuilder.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class CKeywordManager;
class CCategoryManager;

struct EntryDatabaseInfo {
    std::int32_t embedPending = 0;
    std::u16string caption;
    std::int32_t rating = 0;
    std::u16string notes;
    std::u16string author;
    std::u16string label;
    FILETIME databaseDate{};
    std::vector<MetadataIDEntry> categories;
    std::vector<MetadataIDEntry> keywords;
};

/// The managers that change categories and keywords of entries.
struct EntryTreeManagers {
    CKeywordManager* keywords = nullptr;
    CCategoryManager* categories = nullptr;
};

/// The category and keyword managers of the entry's data manager; none for an entry outside one.
EntryTreeManagers TreeManagersOf(const DirEntryRefCountPtr& entry);

/// False for a missing entry or one outside the catalogue.
bool ReadDatabaseInfo(const DirEntryRefCountPtr& entry, EntryDatabaseInfo& info, const EntryTreeManagers& managers);
/// Sets the fields, stores the record once, then brings categories and keywords in line with
/// the info when they differ.
bool WriteDatabaseInfo(const DirEntryRefCountPtr& entry, const EntryDatabaseInfo& info, const EntryTreeManagers& managers);
/// Empties caption, notes and author, rating and date; not pending; every keyword and category
/// removed. The label stays.
bool ClearDatabaseInfo(const DirEntryRefCountPtr& entry, const EntryTreeManagers& managers);
/// False when either is missing or outside the catalogue, or both are the same asset.
bool CopyDatabaseInfoBetweenEntries(const DirEntryRefCountPtr& source, const DirEntryRefCountPtr& target,
                                    const EntryTreeManagers& managers);
/// Gives the target file a copy of the source's catalogue row (under the target's folder and
/// name) and marks the target embed pending when the copied information cannot have travelled
/// inside the file. Always true.
bool CopyAssetRecordToEntry(const DirEntryRefCountPtr& source, const DirEntryRefCountPtr& target);
/// The entry's modification time as a system time; false for a missing entry, one outside the
/// catalogue, or a time that cannot be read.
bool GetEntryModifiedTime(const DirEntryRefCountPtr& entry, SYSTEMTIME& time);
