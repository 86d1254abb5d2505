#include "options/OnlineSyncList.h"

std::uint32_t COnlineSyncList::Add(const SyncFolderRec& record)
{
    std::size_t slot = 0;
    while (slot < m_records.size() && m_records[slot])
        ++slot;
    if (slot == m_records.size())
        m_records.emplace_back();
    m_records[slot] = record;
    const auto id = static_cast<std::uint32_t>(slot + 1);
    if (!record.LocalPath.empty())
        m_byLocalPath[record.LocalPath] = id;
    if (!record.OnlinePath.empty())
        m_byOnlinePath[record.OnlinePath] = id;
    return id;
}

bool COnlineSyncList::Remove(std::uint32_t id)
{
    if (id == 0 || id > m_records.size() || !m_records[id - 1])
        return false;
    const SyncFolderRec& record = *m_records[id - 1];
    if (auto it = m_byLocalPath.find(record.LocalPath); it != m_byLocalPath.end() && it->second == id)
        m_byLocalPath.erase(it);
    if (auto it = m_byOnlinePath.find(record.OnlinePath); it != m_byOnlinePath.end() && it->second == id)
        m_byOnlinePath.erase(it);
    m_records[id - 1].reset();
    return true;
}

const SyncFolderRec* COnlineSyncList::GetRecord(std::uint32_t id) const
{
    if (id == 0 || id > m_records.size() || !m_records[id - 1])
        return nullptr;
    return &*m_records[id - 1];
}

std::uint32_t COnlineSyncList::FindByLocalPath(const std::u16string& path) const
{
    const auto it = m_byLocalPath.find(path);
    return it == m_byLocalPath.end() ? 0 : it->second;
}

std::uint32_t COnlineSyncList::FindByOnlinePath(const std::u16string& path) const
{
    const auto it = m_byOnlinePath.find(path);
    return it == m_byOnlinePath.end() ? 0 : it->second;
}

void COnlineSyncList::Clear()
{
    m_records.clear();
    m_byLocalPath.clear();
    m_byOnlinePath.clear();
}

void LocalDeSyncStatus::Compute()
{
    m_status = SYNCSTATUS_NONE;
    if (!m_entry || !m_syncList)
        return;
    if (m_entry->IsFolder()) {
        if (!m_entry->IsSyncable()) {
            m_status = SYNCSTATUS_NOTSYNCABLE;
            return;
        }
        if (m_syncList->FindByLocalPath(m_entry->GetPath()) != 0) {
            m_status = SYNCSTATUS_SYNCFOLDER;
            return;
        }
    }
    // The walk ends at the first ancestor that cannot be synchronised, without looking further up.
    for (std::shared_ptr<const IDeSyncEntry> current = m_entry->GetParent(); current; current = current->GetParent()) {
        if (!current->IsSyncable())
            break;
        if (m_syncList->FindByLocalPath(current->GetPath()) != 0) {
            m_status = SYNCSTATUS_INSYNCFOLDER;
            return;
        }
    }
    m_status = SYNCSTATUS_NOTSYNCED;
}
