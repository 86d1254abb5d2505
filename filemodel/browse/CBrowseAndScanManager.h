#pragma once
// The browse and scan manager of one window family: the master list (the last browse's entries,
// one item per listed folder or one item of catalogue results), the family's live jobs, and the
// starts of browses and scans on their own threads. Each start cancels the family's running
// jobs first, so only one request of a family works at a time.

#include "filemodel/browse/BrowseParams.h"
#include "filemodel/browse/CBrowseJob.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class CGroupTable;

namespace orquil::browse {

/// A field only the catalogue holds (everything but the fields every entry knows by itself; for
/// the group field the name counts as a catalogue field too).
bool IsCatalogField(METADATA_TAG field, bool groupField);

class CBrowseAndScanManager {
public:
    /// One folder's listed entries; the folder is empty for the item of catalogue results.
    struct MasterListItem {
        DirEntryRefCountPtr folder;
        CDirRefTable entries;
    };

    explicit CBrowseAndScanManager(IBrowseDataManager* dataManager);
    /// Cancels the jobs and waits for their threads.
    ~CBrowseAndScanManager();
    CBrowseAndScanManager(const CBrowseAndScanManager&) = delete;
    CBrowseAndScanManager& operator=(const CBrowseAndScanManager&) = delete;

    void SetFileListReceivers(void* r0, void* r1, void* r2, void* r3, void* r4);
    void* GetReceiver(int index) const { return m_receivers[static_cast<std::size_t>(index)]; }
    IBrowseDataManager* GetDataManager() const { return m_dataManager; }

    // Starting work: 1 when the thread runs, else 0.
    int StartBrowse(const CBrowseParam& params, const HWND* window);
    int StartBrowseWithScan(const CBrowseParam& params, const CScanParam& scanParams, const HWND* window);
    int StartScan(const CScanParam* scanParams, const HWND* window, const CDirRefTable& entries);
    int StartScanOfEntries(const CScanParam* scanParams, const HWND* window, const CDirRefTable& entries, bool full);
    /// Runs the scan of a job whose browse ended (the job handed back by the window); the job,
    /// or null when either is missing or no thread could be started.
    CBrowseJob* StartScanForJob(const CScanParam* scanParams, CBrowseJob* job);
    int RegroupAndRescan(const CScanParam& scanParams, const HWND* window);

    // Job control.
    void CancelAllJobs();
    bool IsBusy();
    /// Cancels every job, then waits up to about 2 seconds for the family's worker threads to
    /// end; false when one still runs.
    bool CancelAllAndWait();

    // Master list.
    bool GetFolderEntries(const std::u16string& path, CDirRefTable& table, bool& resultSet);
    void AddEntry(const DirEntryRefCountPtr& entry);
    void RemoveEntry(const DirEntryRefCountPtr& entry);
    void RefreshEntries(const CDirRefTable& entries);
    int GetMasterListCount();
    /// Groups the master list anew for the file list (the group table goes to filler 4), sorted
    /// by the sort field and its parameters. 1.
    int RebuildGroups(METADATA_TAG sortField, int sortA, int sortB, int sortC, bool sortFlag, METADATA_TAG groupField,
                      int groupG, int groupH);
    /// Hands the master list to the file list, grouped, and the entries in list order to the job.
    int PublishResults(CBrowserThreadParam& params);

    // The browse kinds, run on the browser thread.
    int BrowseFolders(CBrowserThreadParam& params);
    int BrowseCatalogQuery(CBrowserThreadParam& params);
    int BrowseCategory(CBrowserThreadParam& params);
    int BrowseTagged(CBrowserThreadParam& params);
    int BrowseSearchTerms(CBrowserThreadParam& params);
    int BrowseListWithScan(CBrowserThreadParam& params);

    static DWORD BrowserThreadFunc(void* param);
    static DWORD ScannerThreadFunc(void* param);

    /// Adds a master-list item (under the lock).
    void AddMasterListItem(std::unique_ptr<MasterListItem> item);
    void ClearMasterList();

private:
    CBrowseJobRef MakeJob(int scanMode, int postKind, const HWND* window, bool deleteWhenIdle, bool doneVariant,
                          bool report, bool passEntries);
    /// Starts a suspended, named worker and resumes it; false (the parameter deleted by the
    /// caller) when it could not.
    bool StartWorker(DWORD (*function)(void*), void* param, const char16_t* name);
    bool WaitForWorkers(int checks);
    /// Sorts the groups of a table (nothing without a sort field).
    void SortGroups(CGroupTable& groups, METADATA_TAG sortField, int sortA, int sortB, int sortC, bool sortFlag,
                    int mode);
    /// Folder browse: reads the records of every listed entry again when the sort or group field
    /// is one only the catalogue holds. False when cancelled.
    bool FetchCatalogSortFields(CBrowserThreadParam& params);

    IBrowseDataManager* m_dataManager;
    std::vector<std::unique_ptr<MasterListItem>> m_masterList;
    std::recursive_mutex m_lock;
    std::shared_ptr<BrowseJobList> m_jobs;
    std::array<void*, 5> m_receivers{};
    std::mutex m_workersLock;
    std::vector<DWORD> m_workers;
};

/// Lists a folder into output (or, without output, scans what it listed on this thread), with
/// the listing filters of params; descends into sub-folders when params say so. 1 unless cancelled.
int ListFolder(const DirEntryRefCountPtr& folder, const CBrowseParam& params, const CScanParam* scanParams,
               CBrowseJob* job, CDirRefTable* output, std::u16string skipPath,
               const std::set<std::u16string>& extensions);

/// The entries of a folder as its folder object lists them; false when it cannot be listed.
bool ListPreviewEntries(const DirEntryRefCountPtr& folder, CDirRefTable& out, BrowseJob* job);

/// The synchronous listing of a folder into table (no thread, no window). 1 when done, also for
/// a missing folder (a message is shown unless quiet).
int ListFolderByPath(IBrowseDataManager* dataManager, const std::u16string& path, CDirRefTable& table,
                     CThreadStore::QuitThreadPtr quit, bool foldersOnly, bool recursive, int folderTestOption,
                     bool quiet, const DirEntryRefCountPtr& hint, int filterOption, bool allEntries,
                     const std::set<std::u16string>& extensions);

/// The originals or developed folder of a folder, which listings never descend into.
bool IsSpecialFolderName(const std::u16string& name);
/// An originals or developed folder that lost its hidden mark (copied by another program, or
/// kept on a volume without the mark) gets it again, so the list shows it no more.
void KeepSpecialFolderHidden(const DirEntryRefCountPtr& folder);

/// The composed thumbnail of a folder: up to four of its pictures on a gradient, in a canvas of
/// width - 6 by height - 13. Empty for a missing entry, a root or a shortcut without target.
CDIBPtr MakeFolderThumbnail(CScanThreadParam& params, const DirEntryRefCountPtr& folder);
CDIBPtr ComposeFolderThumbnail(CScanThreadParam& params, const DirEntryRefCountPtr& folder, int width, int height,
                               const CDirRefTable& entries);

/// Scans entries on the caller's thread.
void ScanEntriesSynchronously(IBrowseDataManager* dataManager, const CScanParam* scanParams, const HWND* window,
                              const CDirRefTable& entries, bool postEntries, CThreadStore::QuitThreadPtr quit);

} // namespace orquil::browse
