#pragma once
// The backup engine: one backup unit of the current catalogue into a unit folder of its own, with
// the catalogue's tables zipped into "OrquilDB.zip", the thumbnail tables the set asks for, the
// files of the set's scope with their related files, and the information file "Orquil.bkup".
// An update of a set writes a new unit holding only what changed since the set's earlier units.
//
// The engine reaches the catalogue, the zip writer and the progress page through the small
// interfaces below, so that a run can go on a worker thread while the page stays responsive.

#include "maintenance/BackupRecords.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace orquil::backup {

inline constexpr int kCatalogueOk = 513;
inline constexpr int kCatalogueStopped = 514;

/// What a backup needs of the catalogue; codes are the request layer's (513 success).
class IBackupCatalogue {
public:
    virtual ~IBackupCatalogue() = default;
    /// Every unit record of the catalogue with the fields of its set.
    virtual int GetBackupList(std::vector<CBackupInfo>& units) = 0;
    /// The estimates for the record: catalogue, thumbnail and file bytes, number of files; fills
    /// RootFolderID for a folder-tree scope.
    virtual int GetBackupSize(CBackupInfo& record, double& catalogue, double& thumbnails, double& files,
                              std::int64_t& count) = 0;
    /// Adds the unit (and, for previousUnit 0, its set); fills RootID, UnitID and Date.
    virtual int AddBackupUnit(std::int64_t previousUnit, CBackupInfo& record) = 0;
    /// Removes the unit, its file rows and a set left without units.
    virtual int RemoveBackupUnit(std::int64_t unitId) = 0;
    /// The files the unit is to hold (asset ID and full path), then those of earlier units of the
    /// set that left its scope (empty source).
    virtual int GetBackupAssets(const CBackupInfo& record, std::vector<CBackupAsset>& list) = 0;
    /// One file row for every entry with an asset ID above 0, its target as the copy's place.
    virtual int AddBackupAssetInfo(std::int64_t unitId, const std::vector<CBackupAsset>& list) = 0;
    /// Copies the catalogue's own files and the thumbnail tables the set asks for into the folder;
    /// progress gets percentages and answers true to stop. Returns once the copy has ended: 513,
    /// 514 when it was stopped, else the failure.
    virtual int CopyCatalogue(const CBackupInfo& record, const std::u16string& folder,
                              const std::function<bool(int percent)>& progress) = 0;
};

/// Writes a zip of files (full path, name in the archive).
class IBackupArchiver {
public:
    enum Result { Ok = 0, NoPlugIn, CannotCreate, Failed };
    virtual ~IBackupArchiver() = default;
    /// progress(done, total) answers false to stop.
    virtual Result Zip(const std::u16string& zipPath,
                       const std::vector<std::pair<std::u16string, std::u16string>>& files,
                       const std::function<bool(std::int64_t, std::int64_t)>& progress) = 0;
};

/// The zip writer over the archive plug-in host's zip plug-in.
std::unique_ptr<IBackupArchiver> MakePlugInArchiver();

/// What the run shows; calls may come from the run's thread.
class IBackupProgress {
public:
    virtual ~IBackupProgress() = default;
    /// False once the user cancelled.
    virtual bool SetPos(int position) = 0;
    virtual void SetStatusText(const std::u16string& text) = 0;
    virtual void HideThirdStep() {}
    virtual void ShowFirstStepActive() {}
    virtual void ShowSecondStepActive() {}
    /// A message of the run: string textId, with detail appended after a line break when not empty.
    virtual void ShowMessage(int textId, const std::u16string& detail) = 0;
};

/// The user's special folders as they are now; empty where unknown.
struct SpecialFolderPaths {
    std::u16string desktop, documents, pictures, video, music;
};
SpecialFolderPaths CurrentSpecialFolders();

/// Strings of the run.
enum : int {
    IDS_BACKUP_DEFAULT_NAME = 6220,
    IDS_BACKUP_STATUS_START = 6223,
    IDS_BACKUP_STATUS_COPY = 6226,
    IDS_BACKUP_STATUS_ZIP = 6231,
    IDS_BACKUP_ASK_LOCATION_GONE = 11466,
    IDS_BACKUP_NO_ZIP_PLUGIN = 11473,
    IDS_BACKUP_ZIP_NOT_CREATED = 11474,
    IDS_BACKUP_UNIT_NOT_ADDED = 11480,
    IDS_BACKUP_CATALOGUE_COPY_FAILED = 11482,
    IDS_BACKUP_ZIP_FAILED = 11483,
    IDS_BACKUP_INFO_NOT_WRITTEN = 11486,
    IDS_BACKUP_ROWS_NOT_STORED = 11487,
    IDS_BACKUP_FILES_NOT_COPIED = 11491,
    IDS_BACKUP_PATH_TOO_LONG = 11492,
    IDS_BACKUP_SIZE_UNIT = 11522,
};

/// Sorts by set and unit and fills Update No, the set date, the span of a span's first unit and
/// Master on a span's last unit.
void NormaliseBackupList(std::vector<CBackupInfo>& list);
/// Later Date first.
void SortBackupsNewestFirst(std::vector<CBackupInfo>& list);
/// Name, or "Name(n)" from the second unit of a set on.
std::u16string GetBackupDisplayName(const CBackupInfo& record);
/// "MMMM dd yyyy HH:mm:ss" of a FILETIME that already holds local time; false when it has none.
bool FormatBackupDate(const FILETIME& time, std::u16string& text);
/// The size shown for the estimates, in whole megabytes and at least 1.
std::int64_t EstimatedMegabytes(double catalogue, double thumbnails, double files);
/// Creates the destination's missing folders, then copies (replacing unless failIfExists): a
/// failed copy leaves no new file behind and an existing one as it was.
bool CopyFileCreatingFolders(const std::u16string& source, const std::u16string& destination, bool failIfExists);

class CBackup {
public:
    CBackup();
    virtual ~CBackup();
    CBackup(const CBackup&) = delete;
    CBackup& operator=(const CBackup&) = delete;

    /// The catalogue's folder (a trailing separator is added), the program key, the catalogue.
    void Setup(std::u16string catalogFolder, std::u16string keyPath, IBackupCatalogue* catalogue);
    /// Test seams: the zip writer, the special folders and the local clock.
    void SetArchiver(std::unique_ptr<IBackupArchiver> archiver) { m_archiver = std::move(archiver); }
    void SetSpecialFolders(SpecialFolderPaths paths) { m_special = std::move(paths); m_specialSet = true; }
    void SetLocalClock(std::function<SYSTEMTIME()> clock) { m_localClock = std::move(clock); }
    void SetUtcClock(std::function<SYSTEMTIME()> clock) { m_utcClock = std::move(clock); }
    /// Marks a folder outside the catalogue, so that no scan takes the backed-up copies in.
    void SetFolderExcluder(std::function<void(const std::u16string& folder)> exclude)
    {
        m_excludeFolder = std::move(exclude);
    }

    /// The newest unit of every set, newest first; empty when the catalogue cannot answer.
    void LoadBackupList();
    const std::vector<CBackupInfo>& GetBackupList() const { return m_list; }

    void MakeDefaultName(std::u16string& name) const;
    /// Appends the unit folder's name to the location; false when no free name exists.
    bool MakeUnitFolderPath(std::u16string& path) const;
    /// The catalogue folder's parent and "OrquilBK".
    std::u16string DefaultLocation() const;
    /// "BackupLastLocal" under the key path: the last location outside the default; empty when none.
    std::u16string LastLocation() const;

    /// A new set: thumbnails 0x1, 0x2 or 0x4; kinds of files (0 for the catalogue alone); scope
    /// 0x80, 0x100 or 0x200 with its folder.
    void PrepareNewSet(std::uint32_t thumbnails, std::uint32_t kinds, std::uint32_t scope,
                       const std::u16string& folder);
    /// A new set's place: the unit folder under location; -5 no free name, -6 not writable.
    int ApplyLocation(const std::u16string& location);
    /// An update of a listed set: 0 ready, -4 refused (removable media), -5 no place, -6 not writable.
    int PrepareUpdate(const CBackupInfo& entry);

    bool GetSizes();
    /// 0 ready; -1 not enough room; -3 the unit folder cannot be made or written.
    int CheckSpaceAndPrepare();
    /// The whole run; true on success. After a failure neither the unit folder nor its records remain.
    bool Run(IBackupProgress* page);
    /// Asks a running run to stop at its next report (any thread).
    void Cancel() { m_cancelled = true; }

    bool IsUpdate() const { return m_update; }
    CBackupInfo& Current() { return m_current; }
    const CBackupInfo& Current() const { return m_current; }
    const std::vector<CBackupAsset>& CopyList() const { return m_copyList; }
    double CatalogueBytes() const { return m_catalogueBytes; }
    double ThumbnailBytes() const { return m_thumbnailBytes; }
    double FileBytes() const { return m_fileBytes; }

    /// Sets the copy list's targets (public for the tests); false when the base is too long.
    bool AssignTargetPaths(std::vector<CBackupAsset>& list);

private:
    bool WriteFolderSet();
    void AddRelatedFiles(std::vector<CBackupAsset>& list, std::size_t index);
    bool CopyFiles();
    bool WriteUnitDescription();
    int CopyCatalogue();
    bool ZipCatalogue();
    bool ReportProgress(double done, double total);
    void Status(int textId);
    void Message(int textId, const std::u16string& detail = {});
    void CleanUp();
    void RecordSuccess();
    SpecialFolderPaths Special() const;
    SYSTEMTIME LocalNow() const;
    SYSTEMTIME UtcNow() const;

    std::u16string m_catalogFolder;
    std::u16string m_keyPath;
    IBackupCatalogue* m_catalogue = nullptr;
    std::unique_ptr<IBackupArchiver> m_archiver;
    SpecialFolderPaths m_special;
    bool m_specialSet = false;
    std::function<SYSTEMTIME()> m_localClock;
    std::function<SYSTEMTIME()> m_utcClock;
    std::function<void(const std::u16string&)> m_excludeFolder;

    CBackupInfo m_current;
    std::vector<CBackupInfo> m_list;
    bool m_update = false;
    std::int64_t m_previousUnit = 0;
    double m_catalogueBytes = 0, m_thumbnailBytes = 0, m_fileBytes = 0;
    std::int64_t m_fileCount = 0;
    std::vector<CBackupAsset> m_copyList;
    /// Names of copies placed directly in the unit folder: they never go into the zip.
    std::set<std::u16string> m_topLevelCopies;

    IBackupProgress* m_page = nullptr;
    int m_rangeStart = 0, m_rangeEnd = 100, m_position = 0;
    std::atomic<bool> m_cancelled{false};
};

} // namespace orquil::backup
