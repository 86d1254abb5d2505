/*
 * Keeps the records in a path-ordered map: Add files an entry as deleted, SetReplaced turns a
 * record already there into a replaced one, and First and Next walk the records of one state. The
 * walk's cursor is a member, so Clear and CopyTo end a walk in progress.
 */
#include "imageio/CDirEntryDeletedTracker.h"

void CDirEntryDeletedTracker::Add(const SaverEntryPtr& entry)
{
    if (!entry)
        return;
    m_records.try_emplace(entry->GetPath(), DeletedEntryRecord{entry, DDES_DIRENTRY_DELETED});
}

bool CDirEntryDeletedTracker::SetReplaced(const std::u16string& path)
{
    const auto found = m_records.find(path);
    if (found == m_records.end())
        return false;
    found->second.state = DDES_FILE_REPLACED;
    return true;
}

void CDirEntryDeletedTracker::Clear()
{
    m_records.clear();
    m_position = m_records.end();
}

void CDirEntryDeletedTracker::CopyTo(CDirEntryDeletedTracker* other)
{
    if (other == nullptr || other == this)
        return;
    other->Clear();
    m_position = m_records.end();
    other->m_records = m_records;
    other->m_position = other->m_records.end();
}

SaverEntryPtr CDirEntryDeletedTracker::First(std::int32_t state)
{
    m_position = m_records.begin();
    return Next(state);
}

SaverEntryPtr CDirEntryDeletedTracker::Next(std::int32_t state)
{
    while (m_position != m_records.end()) {
        const DeletedEntryRecord& record = m_position->second;
        // Step before returning, so the following call resumes after this record.
        ++m_position;
        if (record.state == state)
            return record.entry;
    }
    return nullptr;
}
