#pragma once
// The folders kept in step with the online service: pairs of a local folder and an online folder
// with 1-based ids, looked up by either path (exact, case-sensitive), and the sync status of an
// entry against that list.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct SyncFolderRec {
    std::u16string LocalPath;
    std::u16string OnlinePath;
};

class COnlineSyncList {
public:
    /// The new record's id (the lowest free one).
    std::uint32_t Add(const SyncFolderRec& record);
    bool Remove(std::uint32_t id);
    const SyncFolderRec* GetRecord(std::uint32_t id) const;
    /// The id of the record with that path; 0 for none (an empty path finds nothing).
    std::uint32_t FindByLocalPath(const std::u16string& path) const;
    std::uint32_t FindByOnlinePath(const std::u16string& path) const;
    void Clear();

private:
    std::vector<std::optional<SyncFolderRec>> m_records;
    std::map<std::u16string, std::uint32_t> m_byLocalPath;
    std::map<std::u16string, std::uint32_t> m_byOnlinePath;
};

/// What the status asks of a directory entry.
class IDeSyncEntry {
public:
    virtual ~IDeSyncEntry() = default;
    /// Folder-like, shortcuts followed.
    virtual bool IsFolder() const = 0;
    /// The path, shortcuts followed.
    virtual std::u16string GetPath() const = 0;
    /// The parent entry (shortcuts not followed); null at the top.
    virtual std::shared_ptr<const IDeSyncEntry> GetParent() const = 0;
    /// False for the entry kinds that cannot be synchronised (roots, offline media, libraries...).
    virtual bool IsSyncable() const = 0;
};

enum : std::int32_t {
    SYNCSTATUS_NONE = 0,
    SYNCSTATUS_NOTSYNCED = 1,
    SYNCSTATUS_SYNCFOLDER = 2,
    SYNCSTATUS_INSYNCFOLDER = 3,
    SYNCSTATUS_NOTSYNCABLE = 4,
};

class DeSyncStatus {
public:
    DeSyncStatus(std::shared_ptr<const IDeSyncEntry> entry, const COnlineSyncList* syncList)
        : m_entry(std::move(entry)), m_syncList(syncList)
    {
    }
    virtual ~DeSyncStatus() = default;
    virtual bool IsOnline() const = 0;
    virtual bool IsLocal() const = 0;
    virtual void Compute() = 0;

    std::int32_t m_status = SYNCSTATUS_NONE;

protected:
    std::shared_ptr<const IDeSyncEntry> m_entry;
    const COnlineSyncList* m_syncList;
};

/// A local entry against the list's local folders: 0 no entry or list, 1 not synced, 2 the folder
/// itself is listed, 3 a folder above it is, 4 a folder that cannot be synchronised.
class LocalDeSyncStatus : public DeSyncStatus {
public:
    using DeSyncStatus::DeSyncStatus;
    bool IsOnline() const override { return false; }
    bool IsLocal() const override { return true; }
    void Compute() override;
};
