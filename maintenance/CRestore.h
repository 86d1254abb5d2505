#pragma once
// The restore engine: a chosen backup unit's catalogue is unpacked into a fresh restore folder
// beside the current catalogue and proved to open, its thumbnail tables are put beside it, the
// files of the set are put back from the newest unit that holds each of them, and only then does
// the restored catalogue take the current one's place. What could not be restored is logged in
// "RestoreErrorLog.txt" in the temporary folder.

#include "catalog/interface/CDBRecords.h"
#include "maintenance/BackupRecords.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

class VolumeProvider;

namespace orquil::backup {

/// What a restore needs of the catalogues; codes are the request layer's (513 success).
class IRestoreCatalogue {
public:
    virtual ~IRestoreCatalogue() = default;
    /// Proves that the catalogue in the folder opens on its own (1022: of an older version).
    virtual int TryOpen(const std::u16string& folder) = 0;
    /// The files the catalogue in the folder records in the units of the chosen backup's set up to
    /// the chosen one: the copy's full path in the newest such unit holding it (SourcePath), the
    /// original's path (TargetPath, empty when unknown) and its flags. kUnitsUnreadable: its list
    /// of backups cannot be read; kUnitNotRecorded: the chosen backup is not in it.
    virtual int GetRestoreAssets(const std::u16string& folder, const CBackupInfo& chosen,
                                 std::vector<CBackupAsset>& assets) = 0;
    static constexpr int kUnitsUnreadable = -1;
    static constexpr int kUnitNotRecorded = -2;
    /// The catalogue in the folder takes the current catalogue's place.
    virtual int Swap(const std::u16string& folder) = 0;
    /// The local folder roots of the catalogue in the folder, in ID order (none by default).
    virtual int GetLocalRoots(const std::u16string& folder, std::vector<CDBFolderRootRec>& roots)
    {
        (void)folder;
        roots.clear();
        return 513;
    }
    /// Writes a root of the catalogue in the folder.
    virtual int EditRoot(const std::u16string& folder, const CDBFolderRootRec& root)
    {
        (void)folder, (void)root;
        return 513;
    }
    /// Points what the catalogue in the folder holds at a special folder's old place to its new
    /// place (1017: nothing there).
    virtual int RebindSpecialFolder(const std::u16string& folder, const std::u16string& oldPath,
                                    const std::u16string& newPath)
    {
        (void)folder, (void)oldPath, (void)newPath;
        return 513;
    }
};

/// The special folders whose places a backup records.
struct SpecialFolderPaths;

/// Unpacks a zip into a folder; progress(done, total) answers false to stop. NoRoom: the members
/// unpacked need more than the folder's volume has free for the user.
class IRestoreArchive {
public:
    enum Result { Ok = 0, NoPlugIn, Unreadable, Stopped, NoRoom };
    virtual ~IRestoreArchive() = default;
    virtual Result Extract(const std::u16string& zipPath, const std::u16string& folder,
                           const std::function<bool(int done, int total)>& progress) = 0;
};

/// The free bytes the user may use on the volume of a folder; none when it cannot be told.
using FreeSpaceQuery = std::function<std::optional<std::uint64_t>(const std::u16string& folder)>;

/// The unpacking over the archive plug-in host's zip plug-in. A member whose name is not a bare
/// file name (separators, "..", empty) refuses the whole archive before anything is written, and
/// so does a sum of unpacked sizes above the free space (by default the file system's own answer).
std::unique_ptr<IRestoreArchive> MakePlugInRestoreArchive(FreeSpaceQuery freeSpace = {});

/// What the run shows; calls may come from the run's thread.
class IRestoreProgress {
public:
    enum StepState { Running, Done, Failed };
    virtual ~IRestoreProgress() = default;
    virtual void SetRange(int low, int high) = 0;
    /// False once the user cancelled.
    virtual bool SetPos(int position) = 0;
    virtual void SetStep(int row, StepState state) { (void)row, (void)state; }
    virtual void DisableClose() {}
    virtual void ShowMessage(int textId) = 0;
    /// Asks the user to send the restored catalogue's roots to the present drives (the map holds
    /// the guesses); false when the user cancelled. The restore goes on as it is by default.
    virtual bool MapDrives(const std::vector<CDBFolderRootRec>& roots, const std::vector<CDBFolderRootRec>& drives,
                           std::map<std::u16string, std::int64_t>& map)
    {
        (void)roots, (void)drives, (void)map;
        return true;
    }
};

enum : int {
    IDS_RESTORE_OLDER_CATALOGUE = 6029,
    IDS_RESTORE_NO_ZIP_PLUGIN = 6112,
    IDS_RESTORE_ZIP_UNREADABLE = 6113,
    IDS_RESTORE_NOT_OPENED = 6161,
    IDS_RESTORE_UNITS_UNREADABLE = 6162,
    IDS_RESTORE_UNIT_NOT_RECORDED = 6179,
    IDS_RESTORE_FILES_UNREADABLE = 6180,
    IDS_RESTORE_THUMBNAILS_LOG = 6186,
    IDS_RESTORE_FILE_LOG = 6187,
    IDS_RESTORE_LOG_HEADING = 6192,
    IDS_RESTORE_NO_ROOM = 6230,
    IDS_RESTORE_INFO_WRONG = 6260,
    IDS_RESTORE_NO_INFO = 6262,
    IDS_RESTORE_NO_ZIP = 6264,
    IDS_RESTORE_NO_FOLDER = 6266,
    IDS_RESTORE_SWAP_FAILED = 11493,
    IDS_RESTORE_UNKNOWN_PLACE = 11508,
};

inline constexpr const char16_t* kRestoreLogName = u"RestoreErrorLog.txt";

class CRestore {
public:
    CRestore();
    virtual ~CRestore();
    CRestore(const CRestore&) = delete;
    CRestore& operator=(const CRestore&) = delete;

    /// The current catalogue's folder (a trailing separator is added) and the catalogues.
    void Setup(std::u16string catalogFolder, IRestoreCatalogue* catalogue);
    void SetArchive(std::unique_ptr<IRestoreArchive> archive) { m_archive = std::move(archive); }
    /// Where the log goes; unless set, a private folder made for it in the temporary folder.
    void SetLogFolder(std::u16string folder) { m_logFolder = std::move(folder); }
    /// The log the last run wrote; empty when it wrote none.
    const std::u16string& LogPath() const { return m_logPath; }

    /// The backup to restore.
    void SetBackup(const CBackupInfo& backup) { m_backup = backup; }
    const CBackupInfo& Backup() const { return m_backup; }
    /// Reads a backup information file as the current backup; a file in another folder than the
    /// one it records makes that folder the unit folder. False when it does not read.
    bool AcceptBackupFile(const std::u16string& path);
    /// 0 when the unit folder holds a readable backup of the current one, else the message.
    int CheckBackupFolder(const std::u16string& folder) const;

    /// Whether the current backup's unit folder lies on media that can be taken out: a listed
    /// unit written there, or a browsed one whose folder is on a removable or disc drive now.
    bool IsOnRemovableMedia(bool browsed) const;
    /// Looks for the current unit folder on every removable and disc drive with a serial number,
    /// at its path below whatever mount point it had; the first folder holding this very unit
    /// becomes its BackupPath. False, saying nothing, when no drive holds it.
    bool FindSetOnRemovableDrives();
    /// The mount point the unit folder was last found on (empty until found there).
    const std::u16string& UnitDriveRoot() const { return m_unitRoot; }

    /// The catalogue's parent with "Restore", "Restore1"...: the first that does not exist.
    std::u16string MakeRestoreFolderPath() const;

    /// This machine's special folders (read at the start of each run unless set).
    void SetSpecialFolders(const SpecialFolderPaths& paths);
    /// Sends what the restored catalogue in the folder holds in the unit's special folders to
    /// this machine's, where they differ.
    void RebindSpecialFolders(const std::u16string& folder);

    /// The present fixed drives come from this provider (the mount table unless set).
    void SetVolumeProvider(std::shared_ptr<VolumeProvider> provider) { m_volumes = std::move(provider); }
    /// Sends the roots of the restored catalogue in the folder to the present drives of their key,
    /// asking the page when one has none or sits elsewhere (without a page nothing changes); false
    /// when that fails or is cancelled.
    bool RemapDrives(const std::u16string& folder, IRestoreProgress* page);

    /// The whole restore; true when the catalogue was replaced. Before the swap the current
    /// catalogue is untouched, and after a failure no restore folder remains.
    bool Run(IRestoreProgress* page);
    void Cancel() { m_cancelled = true; }

    bool HasErrors() const { return m_errors; }
    const std::u16string& LogText() const { return m_log; }
    int StepCount() const { return m_steps; }

private:
    bool Extract(const std::u16string& folder);
    bool RestoreThumbnails(const std::u16string& folder);
    /// Copies a file in blocks; the step's share done (of total bytes) shows whenever its whole
    /// percentage grows past shown. False when a read or write fails or the user cancels.
    bool CopyWithProgress(const std::u16string& from, const std::u16string& to, std::uint64_t total,
                          std::uint64_t& done, int& shown);
    bool RestoreFiles(const std::u16string& folder);
    bool RestoreAsset(const CBackupAsset& asset, const std::u16string& source);
    void Log(int textId, const std::u16string& insert);
    void WriteErrorLog() const;
    bool Position(int position);
    void Message(int textId);

    std::u16string m_catalogFolder;
    IRestoreCatalogue* m_catalogue = nullptr;
    std::unique_ptr<IRestoreArchive> m_archive;
    std::u16string m_logFolder;
    mutable std::u16string m_logPath;
    CBackupInfo m_backup;
    IRestoreProgress* m_page = nullptr;
    std::u16string m_log;
    bool m_errors = false;
    int m_steps = 0;
    std::atomic<bool> m_cancelled{false};
    std::shared_ptr<VolumeProvider> m_volumes;
    std::u16string m_unitRoot;
    std::unique_ptr<SpecialFolderPaths> m_special;
};

} // namespace orquil::backup
