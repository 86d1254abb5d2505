#pragma once
// What the acquire wizard's device pages see of a device: its files as rows with a tick each,
// their names, sizes and times, and the device operations (copy one file out, delete files).
// The mass-storage kind lists a mounted card or drive.

#include "import/acquire/AcquireSync.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;
class ISaverDataManager;

namespace orquil::acquire {

class CAcquireFLController {
public:
    virtual ~CAcquireFLController() = default;

    virtual int GetCount() const = 0;
    /// The name the file gets in the destination folder (and is remembered by on a card).
    virtual std::u16string GetItemFileName(int row) const = 0;
    /// The file's full path on the device, where it has one.
    virtual std::u16string GetItemSourcePath(int row) const = 0;
    virtual std::uint64_t GetItemSize(int row) const = 0;
    /// FILETIME ticks of the file's last write; 0 when unknown.
    virtual std::uint64_t GetItemTime(int row) const = 0;
    /// Whether the source paths are local files that can be read as they stand.
    virtual bool HasLocalFiles() const { return true; }
    /// The small image the device keeps of the row's file (encoded), read on a worker; empty
    /// when it has none. Devices without local files give theirs here.
    virtual std::vector<std::uint8_t> ReadItemThumbnail(int /*row*/) { return {}; }
    virtual void StartThumbnailFetch() {}
    virtual void StopThumbnailFetch() {}
    /// Writes the row's file to destination; false leaves nothing at destination.
    virtual bool TransferItem(int row, const std::u16string& destination) = 0;
    /// Told the bytes of the file being copied so far, where the device reports them; false
    /// stops that copy. The transfer sets it for its run.
    void SetTransferProgress(std::function<bool(std::uint64_t)> progress) { m_transferProgress = std::move(progress); }
    virtual bool CanDeleteFromDevice() const = 0;
    /// True when every row's file went.
    virtual bool DeleteItems(const std::vector<int>& rows) = 0;
    /// The device picks its pictures in its own dialog (the images page is then left out).
    virtual bool UsesDeviceDialog() const { return false; }
    virtual bool ShowDeviceDialog(QWidget* /*parent*/) { return false; }
    virtual bool IsTwainSource() const { return false; }

    /// Every row ticked.
    void ResetChecks();
    bool IsChecked(int row) const;
    void SetCheck(int row, bool checked);
    void SetAllChecks(bool checked);
    /// The rows given (the selection) all take the opposite of the row's tick.
    void ToggleSelectedChecks(int row, const std::vector<int>& selected);
    int CheckedCount() const;

    /// The rows as the sync bookkeeping reads them, with their ticks.
    std::vector<SyncItem> MakeSyncItems() const;
    /// Takes the ticks back from the bookkeeping.
    void TakeChecks(const std::vector<SyncItem>& items);

protected:
    /// True while the copy of a file may go on.
    bool ReportTransfer(std::uint64_t bytes) const { return !m_transferProgress || m_transferProgress(bytes); }

private:
    std::vector<int> m_checks;
    std::function<bool(std::uint64_t)> m_transferProgress;
};

/// A mounted card or drive: its regular files with those of its sub-folders, in path order.
class CAcquireFLControllerMSD : public CAcquireFLController {
public:
    /// files runs the deletions as file operations, so that the catalogue and the background
    /// tasks follow; null: the plain file system's.
    explicit CAcquireFLControllerMSD(std::u16string root, ISaverDataManager* files = nullptr);

    int GetCount() const override { return static_cast<int>(m_files.size()); }
    std::u16string GetItemFileName(int row) const override;
    std::u16string GetItemSourcePath(int row) const override;
    std::uint64_t GetItemSize(int row) const override;
    std::uint64_t GetItemTime(int row) const override;
    bool TransferItem(int row, const std::u16string& destination) override;
    bool CanDeleteFromDevice() const override;
    bool DeleteItems(const std::vector<int>& rows) override;

    const std::u16string& Root() const { return m_root; }

private:
    struct File {
        std::u16string path;
        std::uint64_t size = 0;
        std::uint64_t time = 0;
    };
    std::u16string m_root;
    ISaverDataManager* m_dataManager = nullptr;
    std::vector<File> m_files;
};

/// A camera's picture path below root: DCIM/ddd + five name characters / four name characters,
/// a number other than 0000, "." and three name characters (name characters: letters, digits
/// and "_"; the folder number 100 to 999).
bool IsDcfImagePath(std::u16string_view root, std::u16string_view path);

} // namespace orquil::acquire
