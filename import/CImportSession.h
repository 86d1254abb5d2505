#pragma once
// The record of one import: the options the dialog chose, the progress, the cancel flag, the
// errors and the files that arrived. The job, the status window and the dialog share it by
// counted references, so it outlives whichever of them lets go first. It owns the list it
// imports from and notifies its observers of progress, of each file started and of the end.

#include "core/Observable.h"
#include "import/ImportItems.h"
#include "import/ImportTypes.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CBackgroundTask;

class CImportSession final : public Observable {
public:
    CImportSession(std::u16string sourcePath, std::uint32_t sourceKind = kImportSourceRemovable);
    ~CImportSession();

    // The list.
    void SetFileList(std::unique_ptr<IImportItems> items);
    IImportItems* GetFileList();

    // Cancel, errors, progress.
    bool IsCancelled() const;
    void Cancel();
    void AddError(const std::u16string& text);
    std::vector<std::u16string> GetErrors() const;
    /// done is held at or below total; notifies ImportProgress.
    void SetProgress(std::uint64_t done, std::uint64_t total);
    std::uint64_t GetBytesDone() const { return m_done.load(); }
    std::uint64_t GetBytesTotal() const { return m_total.load(); }
    void NotifyItemStarted(int row);
    void SetComplete();
    bool IsComplete() const { return m_complete.load(); }

    // What arrived.
    void SetCurrentItem(int row);
    std::u16string GetCurrentPath() const;
    void AddImportedEntry(const std::u16string& path);
    std::vector<std::u16string> GetImportedEntries() const;
    std::size_t GetImportedCount() const;
    std::u16string GetLastImportedEntry() const;
    /// The folder of the path, once.
    void AddImportedFolder(const std::u16string& path);
    std::vector<std::u16string> GetImportedFolders() const;

    // RAW+JPEG pairs, kept by the files' paths so that views which number their rows afresh
    // still pair the same files.
    void BuildRawJpegPairs();
    void PairItems();
    void UnpairItem(int row);
    bool FindPairByJpeg(const std::u16string& jpegPath, std::u16string* rawPath = nullptr) const;
    bool FindPairByRaw(const std::u16string& rawPath, std::u16string* jpegPath = nullptr) const;
    std::map<std::u16string, std::u16string> GetPairs() const;

    // The running task. The task clears itself before it reports its end, so the status
    // window never reaches a task the engine has deleted.
    void SetBackgroundTask(CBackgroundTask* task);
    bool HasBackgroundTask() const;
    void PauseJob();
    void ResumeJob();
    bool IsPaused() const { return m_paused.load(); }
    /// Brings the run's status window forward (a second import command).
    void SetStatusWindowShower(std::function<void()> show);
    void ShowStatusWindow();

    // Options (filled by the dialog before the run starts).
    std::u16string sourcePath;
    /// The root the source's own folders are named from (a card's mount point); "/" when empty.
    std::u16string sourceRoot;
    std::uint32_t sourceKind = kImportSourceRemovable;
    std::u16string destinationFolder;
    std::u16string backupFolder;
    std::u16string renameTemplate;
    bool keepMediaNames = false;
    bool useSubfolder = false;
    std::uint32_t subfolderMode = 5;
    std::u16string subfolderText;
    bool deleteSources = false;
    bool autoRotate = false;
    std::int32_t dateMode = 0;
    /// 0 none, 1 the JPEG of each pair goes to the companion subfolder, 2 the RAW does.
    std::uint32_t rawJpegMode = 0;
    std::u16string companionSubfolder;
    /// The date of date mode 2, local time (the dialog's date picker shows it as it stands).
    SYSTEMTIME fixedDate{};
    bool statusWindowShown = false;

private:

    mutable std::mutex m_listLock;
    std::unique_ptr<IImportItems> m_items;

    mutable std::mutex m_cancelLock;
    bool m_cancelled = false;

    mutable std::mutex m_lock; // errors, entries, folders, pairs, current item
    std::vector<std::u16string> m_errors;
    std::vector<std::u16string> m_imported;
    std::vector<std::u16string> m_folders;
    std::map<std::u16string, std::u16string> m_pairs; // RAW path -> JPEG path
    std::u16string m_current;

    std::atomic<std::uint64_t> m_done{0};
    std::atomic<std::uint64_t> m_total{0};
    std::atomic<bool> m_complete{false};
    std::atomic<bool> m_paused{false};

    mutable std::mutex m_taskLock;
    CBackgroundTask* m_task = nullptr;
    std::function<void()> m_showStatusWindow;
};

using ImportSessionPtr = std::shared_ptr<CImportSession>;
