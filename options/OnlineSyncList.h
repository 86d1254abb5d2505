#pragma once
// The folders kept in step with the online service: pairs of a local folder and an online folder
// with 1-based ids, looked up by either path (exact, case-sensitive), and the sync status of an
// entry against that list.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct SyncFolderRec {
    SyncFolderRec() = default;
    SyncFolderRec(std::u16string localPath, std::u16string onlinePath)
        : LocalPath(std::move(localPath)), OnlinePath(std::move(onlinePath))
    {
    }

    std::u16string LocalPath;
    /// Relative to the account's root, "/" between folders, without a leading one.
    std::u16string OnlinePath;
    /// Carried through unchanged (the first two are stored, the third is 1 after loading).
    std::int32_t Reserved1 = 1;
    std::int32_t Reserved2 = 0;
    std::int32_t Reserved3 = 1;
    /// Upload type 2 to 5; 0 for the option's upload type.
    std::int32_t SyncMode = 0;
    std::int32_t LastSyncMode = 0;
    /// Local time of the last synchronisation as YYYYMMDDhhmmss; empty when never.
    std::u16string LastSyncTime;
};

/// The header and trailer of the stored list.
inline constexpr char16_t kSyncListHeader[] = u"ZELONLINE_SYNCLIST_VER1.2";
inline constexpr char16_t kSyncListTrailer[] = u"END";
inline constexpr char16_t kSyncListFileName[] = u"OnlineSyncList.dat";

class COnlineSyncList {
public:
    /// The new record's id (the lowest free one).
    std::uint32_t Add(const SyncFolderRec& record);
    /// Stores the record's paths, numbers and time under the id; false when the id names no record.
    bool Replace(std::uint32_t id, const SyncFolderRec& record);
    bool Remove(std::uint32_t id);
    /// Appends the live ids in ascending order; returns the vector's size.
    std::size_t GetIds(std::vector<std::int32_t>& ids) const;
    const SyncFolderRec* GetRecord(std::uint32_t id) const;
    /// The id of the record with that path; 0 for none (an empty path finds nothing).
    std::uint32_t FindByLocalPath(const std::u16string& path) const;
    std::uint32_t FindByOnlinePath(const std::u16string& path) const;
    void Clear();

    /// Reads the stored list; on any fault (missing, foreign, cut short, damaged) the list is empty
    /// and false is returned.
    bool Load(const std::u16string& filePath);
    /// Writes the list through a temporary file, so that a failed save leaves the old file as it was.
    bool Save(const std::u16string& filePath) const;
    /// The stored form of the list, byte for byte.
    std::string Serialize() const;
    /// Reads a stored form; false (the list empty) when it is not a complete list.
    bool Deserialize(const std::string& bytes);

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

/// An online entry against the list's online folders, by its path text: 2 the folder itself is
/// listed, 3 a folder above it is (whole components only), 1 otherwise, 0 no entry or list.
class OnlineDeSyncStatus : public DeSyncStatus {
public:
    using DeSyncStatus::DeSyncStatus;
    bool IsOnline() const override { return true; }
    bool IsLocal() const override { return false; }
    void Compute() override;
};

/// An online path in the list's form: relative to the account's root, without a leading separator
/// ("//orquil-online-root/alice/Trips/2012" gives "Trips/2012").
std::u16string ToSyncOnlinePath(const std::u16string& path);
/// The text before the last "/"; empty without one.
std::u16string ParentPathOf(const std::u16string& path);
/// The online status (as OnlineDeSyncStatus computes it) of a folder or file given by its online
/// path or by the list's own form of it.
std::int32_t OnlineSyncStatusOfPath(const std::u16string& path, bool folder, const COnlineSyncList* list);
bool IsOnlineSyncFolder(const IDeSyncEntry* entry, const COnlineSyncList* list);
bool IsLocalSyncFolder(const IDeSyncEntry* entry, const COnlineSyncList* list);
