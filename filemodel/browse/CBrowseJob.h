#pragma once
// One browse or scan: the request's entries, the state of the work, the threads working on it
// and the window that asked for it. Everything the workers report goes through the job to the
// window call-backs. The job is counted: the starter, each worker thread and each posted message
// that carries it hold a reference, and the last one to let go deletes it, so a window that is
// handed the job never sees freed memory.

#include "core/ThreadStore.h"
#include "filemodel/CDirRefTable.h"
#include "filemodel/folders/BrowseJobList.h"
#include "filemodel/folders/FolderServices.h"
#include "platform/base/WinTypes.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orquil::browse {

class IBrowseDataManager;
class CBrowseJob;

/// A counted reference to a job.
class CBrowseJobRef {
public:
    CBrowseJobRef() = default;
    /// Adds a reference to job (none for null).
    explicit CBrowseJobRef(CBrowseJob* job);
    CBrowseJobRef(const CBrowseJobRef& other) : CBrowseJobRef(other.m_job) {}
    CBrowseJobRef(CBrowseJobRef&& other) noexcept : m_job(other.m_job) { other.m_job = nullptr; }
    CBrowseJobRef& operator=(CBrowseJobRef other) noexcept
    {
        std::swap(m_job, other.m_job);
        return *this;
    }
    ~CBrowseJobRef();

    CBrowseJob* Get() const { return m_job; }
    CBrowseJob* operator->() const { return m_job; }
    explicit operator bool() const { return m_job != nullptr; }

private:
    CBrowseJob* m_job = nullptr;
};

/// The nine window call-backs of browse jobs. Payloads passed by value or unique_ptr pass to
/// the call-back, which frees them when it cannot deliver them.
struct BrowseJobWindowMessages {
    void (*OnBrowseFinished)(HWND window, int flag, CBrowseJobRef job) = nullptr;
    void (*OnJobProgress)(HWND window, int position, int total) = nullptr;
    void (*OnScanFinished)(HWND window, std::unique_ptr<CDirRefTable> entries) = nullptr;
    void (*OnSearchResults)(HWND window, std::unique_ptr<CDirRefTable> entries) = nullptr;
    void (*OnSearchResultsFinal)(HWND window, std::unique_ptr<CDirRefTable> entries) = nullptr;
    void (*OnBrowseFinishedQuiet)(HWND window) = nullptr;
    void (*OnEntryUpdated)(HWND window, std::int32_t uniqueId) = nullptr;
    void (*OnEntryObjectUpdated)(HWND window, std::unique_ptr<DirEntryRefCountPtr> entry) = nullptr;
    void (*OnRefineCount)(HWND window, int count) = nullptr;

    /// Installs the table (copied whole); false, changing nothing, when a slot is empty.
    static bool SetTable(const BrowseJobWindowMessages& table);
    static const BrowseJobWindowMessages& GetTable();
};

class CBrowseJob final : public BrowseJob {
public:
    static constexpr std::int32_t kNew = 0;
    static constexpr std::int32_t kBrowsing = 1;
    static constexpr std::int32_t kBrowseFinished = 2;
    static constexpr std::int32_t kScanning = 3;
    static constexpr std::int32_t kScanFinished = 4;
    static constexpr std::int32_t kCancelled = 101;

    /// A new job with one reference, the caller's. It registers in jobList when given (and keeps
    /// the list alive while it is listed); the quit holder's reference moves into the job.
    static CBrowseJobRef Create(IBrowseDataManager* dataManager, std::shared_ptr<BrowseJobList> jobList,
                                int scanMode, int postKind, CThreadStore::QuitThreadPtr quit, const HWND* window,
                                bool deleteWhenIdle, bool doneVariant, bool report, bool passEntries);

    void AddRef() { m_refs.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    void BeginBrowse();
    void EndBrowse(bool notify);
    void BeginScan();
    void EndScan();
    /// Cancels, and raises the threads working on the job so they see it sooner.
    void Cancel();
    bool IsCancelled() const override;
    std::int32_t GetState() const;
    /// Whether a browser or scanner thread is still recorded.
    bool HasThreads() const;

    /// Copies the rows and counts the distinct entries (by unique ID).
    void SetEntries(const CDirRefTable& table);
    /// Puts the rows of the entries given first, in the order given (the order a list shows
    /// them, so that its scan comes to the rows on screen first), then the other rows in their
    /// own order. Nothing is added or dropped; for a job whose scan has not started.
    void OrderEntriesAs(const CDirRefTable& order);
    DirEntryRefCountPtr GetEntry(int index) const;
    int GetEntryCount() const { return m_entries.GetCount(); }
    int GetDistinctCount() const { return m_distinct; }
    int GetRemaining() const { return m_remaining.load(); }
    int GetScanMode() const { return m_scanMode; }
    void SetScanMode(int mode) { m_scanMode = mode; }
    int GetPostKind() const { return m_postKind; }
    bool GetDoneVariant() const { return m_doneVariant; }
    bool IsReporting() const { return m_report; }
    bool IsDeleteWhenIdle() const { return m_deleteWhenIdle; }
    IBrowseDataManager* GetDataManager() const { return m_dataManager; }
    bool HasWindow() const { return m_window.has_value(); }

    /// A folder of the browse whose contents could not be read, with the system's reason.
    struct UnreadableFolder {
        DirEntryRefCountPtr folder;
        std::u16string reason;
    };
    void AddUnreadableFolder(const DirEntryRefCountPtr& folder, const std::u16string& reason);
    std::vector<UnreadableFolder> GetUnreadableFolders() const;

    /// One distinct entry is done (the holder is released at the end).
    void EntryDone(DirEntryRefCountPtr entry, bool notify);
    void EntryRefined(DirEntryRefCountPtr entry, int index, int total);
    void ReportRefineCount(int count);
    void ReportPercent(int percent);
    void PostScanFinished();
    void PostSearchResults(std::unique_ptr<CDirRefTable> table);
    void PostSearchResultsFinal(std::unique_ptr<CDirRefTable> table);

private:
    CBrowseJob(IBrowseDataManager* dataManager, std::shared_ptr<BrowseJobList> jobList, int scanMode, int postKind,
               CThreadStore::QuitThreadPtr quit, const HWND* window, bool deleteWhenIdle, bool doneVariant,
               bool report, bool passEntries);
    ~CBrowseJob() override;

    bool IsCancelledLocked() const;
    bool AnyOtherJobScanning();

    IBrowseDataManager* m_dataManager;
    std::shared_ptr<BrowseJobList> m_jobList;
    int m_postKind;
    mutable std::recursive_mutex m_lock;
    mutable std::int32_t m_state = kNew;
    CThreadStore::QuitThreadPtr m_quit;
    DWORD m_browserThread = 0;
    DWORD m_scannerThread = 0;
    bool m_deleteWhenIdle;
    bool m_doneVariant;
    int m_scanMode;
    bool m_report;
    bool m_passEntries;
    CDirRefTable m_entries;
    std::atomic<int> m_remaining{0};
    int m_distinct = 0;
    std::optional<HWND> m_window;
    std::vector<UnreadableFolder> m_unreadable;
    std::atomic<int> m_refs{1};
};

} // namespace orquil::browse
