/*
 * Runs browses and scans on worker threads and keeps the master list of listed folders and their
 * entries. A start method makes a job, ties it to a heap parameter and hands that to StartWorker;
 * once the thread runs, it owns the parameter and deletes it. BrowserThreadFunc picks the listing
 * by kind and sub-kind, while ScannerThreadFunc picks the scan by the job's mode. The master list
 * is guarded by m_lock and the thread ids by m_workersLock, while running jobs are reached for
 * cancelling through the shared job list. Two free functions at the end do the same work on the
 * calling thread.
 */
#include "filemodel/browse/CBrowseAndScanManager.h"

#include "core/ThreadLib.h"
#include "filemodel/CDirEntry.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace orquil::browse {

namespace {

// Together these bound the wait before a new start: 100 sleeps of 20 ms, about two seconds.
constexpr int kWaitChecks = 100;
constexpr auto kWaitStep = std::chrono::milliseconds(20);

std::u16string FolderOfPath(const std::u16string& path)
{
    const auto slash = path.find_last_of(u'/');
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

std::u16string WithoutTrailingSlash(std::u16string path)
{
    // The size test keeps the root: "/pics//" becomes "/pics", but "/" stays as it is.
    while (path.size() > 1 && path.back() == u'/')
        path.pop_back();
    return path;
}

bool SameFolderPath(const std::u16string& a, const std::u16string& b)
{
    return orquil::text::CompareNoCase(WithoutTrailingSlash(a), WithoutTrailingSlash(b)) == 0;
}

// The scan's first catalogue request is made holding its first entry's lock, which the window's
// thread wants for the focused picture as soon as the list shows: the scan thread has its own
// connection opened before it touches an entry, so that the window's thread does not wait behind
// the open, and the connection the window's thread gave back stays for it.
DWORD ScanOnItsOwnThread(void* param)
{
    const auto* params = static_cast<const CScanThreadParam*>(param);
    if (params && params->dataManager)
        if (IBrowseCatalog* catalog = params->dataManager->GetBrowseCatalog())
            catalog->PrepareForThread();
    // Up to here the parameter is only read; ScannerThreadFunc takes ownership of it.
    return CBrowseAndScanManager::ScannerThreadFunc(param);
}

} // namespace

CBrowseAndScanManager::CBrowseAndScanManager(IBrowseDataManager* dataManager)
    : m_dataManager(dataManager), m_jobs(std::make_shared<BrowseJobList>())
{
}

CBrowseAndScanManager::~CBrowseAndScanManager()
{
    // Cancelling has to come first: the wait below has no limit and would otherwise last until the
    // workers finished all their work.
    CancelAllJobs();
    // A worker left running would still read the master list and the receivers.
    WaitForWorkers(-1);
    std::lock_guard guard(m_lock);
    m_masterList.clear();
}

void CBrowseAndScanManager::SetFileListReceivers(void* r0, void* r1, void* r2, void* r3, void* r4)
{
    // Stored without a lock, so the receivers belong here before a browse starts; a worker fetches
    // number 3 when its listing ends.
    m_receivers = {r0, r1, r2, r3, r4};
}

CBrowseJobRef CBrowseAndScanManager::MakeJob(int scanMode, int postKind, const HWND* window, bool deleteWhenIdle,
                                             bool doneVariant, bool report, bool passEntries)
{
    return CBrowseJob::Create(m_dataManager, m_jobs, scanMode, postKind, {}, window, deleteWhenIdle, doneVariant,
                              report, passEntries);
}

// True means the thread now owns the parameter; false means the caller still does and must free
// it. The thread is created suspended so that it can be named and listed before it runs.
bool CBrowseAndScanManager::StartWorker(DWORD (*function)(void*), void* param, const char16_t* name)
{
    const DWORD id = ThreadLib::CreateThread(function, param, 0);
    if (id == 0)
        return false;
    ThreadLib::SetThreadName(id, name);
    {
        // The id is listed before the thread is resumed, so WaitForWorkers cannot miss a worker
        // that is already running. Ids of ended threads are dropped on the way, which keeps the
        // list short.
        std::lock_guard guard(m_workersLock);
        std::erase_if(m_workers, [](DWORD worker) { return !ThreadLib::IsThreadValid(worker); });
        m_workers.push_back(id);
    }
    if (ThreadLib::ResumeThread(id) != 0)
        return true;
    // Never ran: the caller still owns the parameter.
    ThreadLib::KillThread(id);
    ThreadLib::JoinThread(id, 1000);
    return false;
}

// Answers true once no listed worker is left. A negative count waits without limit; otherwise
// there is one check more than the count, with a sleep between checks but none after the last.
bool CBrowseAndScanManager::WaitForWorkers(int checks)
{
    for (int i = 0; checks < 0 || i <= checks; ++i) {
        {
            std::lock_guard guard(m_workersLock);
            std::erase_if(m_workers, [](DWORD worker) { return !ThreadLib::IsThreadValid(worker); });
            if (m_workers.empty())
                return true;
        }
        if (checks >= 0 && i == checks)
            break;
        // The lock is already released here, so other threads can use the worker list during the
        // sleep.
        std::this_thread::sleep_for(kWaitStep);
    }
    return false;
}

int CBrowseAndScanManager::StartBrowse(const CBrowseParam& params, const HWND* window)
{
    auto threadParams = std::make_unique<CBrowserThreadParam>(this, params, nullptr);
    // A new listing starts once the workers of the ones it replaces have ended: a cancelled scan
    // still storing the picture it was at while the new scan stores the same picture left the
    // catalogue with thumbnails that a later start could not show.
    CancelAllAndWait();
    CBrowseJobRef job;
    switch (params.kind) {
    case kBrowseFolders:
        job = MakeJob(1, 1, window, false, false, true, false);
        break;
    case kBrowseCatalog:
        job = MakeJob(2, 1, window, false, false, true, false);
        break;
    case kBrowseCatalogSearch:
        job = MakeJob(2, 1, window, false, true, true, false);
        break;
    // The job stays empty for such a kind; the worker then frees its parameter and ends without
    // listing anything.
    default:
        break; // listings with scan start through StartBrowseWithScan only
    }
    // The parameter takes its own count, which keeps the job alive after the local reference goes
    // out of scope.
    threadParams->SetJob(job.Get());
    if (!StartWorker(&BrowserThreadFunc, threadParams.get(), u"BrowserThreadFunc"))
        return 0;
    // The running worker may already have deleted the object. release() only forgets the pointer
    // and does not touch what it points to. When the start fails, the unique_ptr frees the
    // parameter instead.
    threadParams.release();
    return 1;
}

int CBrowseAndScanManager::StartBrowseWithScan(const CBrowseParam& params, const CScanParam& scanParams,
                                               const HWND* window)
{
    CancelAllAndWait();
    // The kind is copied as given, so params.kind must be kBrowseListWithScan for the worker to
    // reach BrowseListWithScan.
    auto threadParams = std::make_unique<CBrowserThreadParam>(this, params, &scanParams);
    CBrowseJobRef job = MakeJob(1, 2, window, params.recursive != 0, false, false, false);
    threadParams->SetJob(job.Get());
    if (!StartWorker(&BrowserThreadFunc, threadParams.get(), u"BrowserThreadFunc"))
        return 0;
    threadParams.release();
    return 1;
}

int CBrowseAndScanManager::StartScan(const CScanParam* scanParams, const HWND* window, const CDirRefTable& entries)
{
    if (!scanParams)
        return 0;
    CancelAllAndWait();
    // Scan mode 0 leads to RunSimpleScan; the other start methods that scan use modes 1 to 3,
    // which lead to RunFullScan.
    CBrowseJobRef job = MakeJob(0, 1, window, false, false, true, true);
    // The entries must be in the job before the worker starts, as the scan may begin at once.
    job->SetEntries(entries);
    return StartScanForJob(scanParams, job.Get()) ? 1 : 0;
}

int CBrowseAndScanManager::StartScanOfEntries(const CScanParam* scanParams, const HWND* window,
                                              const CDirRefTable& entries, bool full)
{
    if (!scanParams)
        return 0;
    CancelAllAndWait();
    // Both values lead to RunFullScan, which receives the number as its mode.
    CBrowseJobRef job = MakeJob(full ? 1 : 2, 1, window, false, false, true, false);
    job->SetEntries(entries);
    return StartScanForJob(scanParams, job.Get()) ? 1 : 0;
}

// Cancels nothing itself, so a caller that must replace running work calls CancelAllAndWait first.
// The returned pointer carries no count of its own and is good only while the caller holds a
// reference to the job.
CBrowseJob* CBrowseAndScanManager::StartScanForJob(const CScanParam* scanParams, CBrowseJob* job)
{
    if (!scanParams || !job)
        return nullptr;
    auto threadParams = std::make_unique<CScanThreadParam>(*scanParams, job);
    if (!StartWorker(&ScanOnItsOwnThread, threadParams.get(), u"ScannerThreadFunc"))
        return nullptr;
    threadParams.release();
    return job;
}

// Publishes on the calling thread and starts a worker only for the scan that follows. The browser
// parameter lives on the stack and never reaches a thread; its destructor gives back its count on
// the job.
int CBrowseAndScanManager::RegroupAndRescan(const CScanParam& scanParams, const HWND* window)
{
    CBrowserThreadParam threadParams(this, kBrowseFolders);
    // The constructor used above leaves the selection at its defaults, so the scan's own selection
    // is copied in before publishing.
    threadParams.fieldSelection.CopyFrom(scanParams.fieldSelection);
    CBrowseJobRef job = MakeJob(3, 1, window, false, false, true, false);
    threadParams.SetJob(job.Get());
    PublishResults(threadParams);
    return StartScanForJob(&scanParams, job.Get()) ? 1 : 0;
}

// Asks the jobs to stop but does not wait for their workers. The list stays locked throughout, so
// the count and the positions hold for the whole loop.
void CBrowseAndScanManager::CancelAllJobs()
{
    m_jobs->Lock();
    const int count = m_jobs->GetCount();
    for (int i = 0; i < count; ++i)
        if (auto* job = dynamic_cast<CBrowseJob*>(m_jobs->GetAt(i)))
            job->Cancel();
    m_jobs->Unlock();
}

bool CBrowseAndScanManager::IsBusy()
{
    m_jobs->Lock();
    bool busy = false;
    const int count = m_jobs->GetCount();
    // One job whose state is below kScanFinished is enough, so the loop stops at the first.
    for (int i = 0; i < count && !busy; ++i)
        if (auto* job = dynamic_cast<CBrowseJob*>(m_jobs->GetAt(i)))
            busy = job->GetState() < CBrowseJob::kScanFinished;
    m_jobs->Unlock();
    return busy;
}

bool CBrowseAndScanManager::CancelAllAndWait()
{
    CancelAllJobs();
    // False means a worker was still running when the checks ran out.
    return WaitForWorkers(kWaitChecks);
}

int CBrowseAndScanManager::GetMasterListCount()
{
    std::lock_guard guard(m_lock);
    return static_cast<int>(m_masterList.size());
}

void CBrowseAndScanManager::AddMasterListItem(std::unique_ptr<MasterListItem> item)
{
    std::lock_guard guard(m_lock);
    m_masterList.push_back(std::move(item));
}

void CBrowseAndScanManager::ClearMasterList()
{
    std::lock_guard guard(m_lock);
    m_masterList.clear();
}

bool CBrowseAndScanManager::GetFolderEntries(const std::u16string& path, CDirRefTable& table, bool& resultSet)
{
    std::lock_guard guard(m_lock);
    for (const auto& item : m_masterList) {
        // An item without a folder is a result set and answers for any path. The flag is only ever
        // set to true here, so the caller must pass it in as false.
        if (item->folder.IsNull()) {
            table.CopyFrom(item->entries);
            resultSet = true;
            return true;
        }
        if (SameFolderPath(item->folder->GetPath(), path)) {
            table.CopyFrom(item->entries);
            return true;
        }
    }
    return false;
}

void CBrowseAndScanManager::AddEntry(const DirEntryRefCountPtr& entry)
{
    if (entry.IsNull())
        return;
    std::lock_guard guard(m_lock);
    // A sole item takes the entry whatever its path: with only "/a" listed, "/a/b/x.jpg" goes
    // there too.
    if (m_masterList.size() == 1) {
        m_masterList.front()->entries.Add(entry);
        return;
    }
    const std::u16string folder = FolderOfPath(entry->GetPath());
    for (const auto& item : m_masterList) {
        // With several items, the search by folder ends at the first item that has no folder to
        // compare.
        if (item->folder.IsNull())
            break;
        if (SameFolderPath(item->folder->GetPath(), folder))
            item->entries.Add(entry);
    }
}

void CBrowseAndScanManager::RemoveEntry(const DirEntryRefCountPtr& entry)
{
    if (entry.IsNull())
        return;
    // Deletes the first row that IsSameEntry matches, so the caller's pointer need not be the one
    // in the table. It returns straight after the deletion, so the shifted indexes are not used.
    auto removeSame = [&entry](CDirRefTable& entries) {
        for (int i = 0; i < entries.GetCount(); ++i) {
            const DirEntryRefCountPtr row = entries.GetAt(i);
            if (!row.IsNull() && row->IsSameEntry(entry)) {
                entries.DeleteAt(i);
                return;
            }
        }
    };
    std::lock_guard guard(m_lock);
    if (m_masterList.size() == 1) {
        removeSame(m_masterList.front()->entries);
        return;
    }
    const std::u16string folder = FolderOfPath(entry->GetPath());
    for (const auto& item : m_masterList) {
        if (item->folder.IsNull())
            break;
        if (SameFolderPath(item->folder->GetPath(), folder)) {
            removeSame(item->entries);
            return;
        }
    }
}

void CBrowseAndScanManager::RefreshEntries(const CDirRefTable& entries)
{
    std::lock_guard guard(m_lock);
    for (const DirEntryRefCountPtr& entry : entries) {
        if (entry.IsNull())
            continue;
        DirEntryRefCountPtr parent = entry->GetParent();
        for (const auto& item : m_masterList) {
            // Only an item whose folder is the entry's parent is touched, so result sets keep
            // their rows.
            if (item->folder.IsNull() || parent.IsNull() || !item->folder->IsSameEntry(parent))
                continue;
            const int index = item->entries.Find(entry);
            if (index < 0)
                continue;
            DirEntryRefCountPtr fresh = m_dataManager->GetDirEntryFromPathString(entry->GetPath(), parent);
            // The fresh entry takes the old one's index, so the order of rows does not change.
            // When the path no longer gives an entry, the old row stays.
            if (!fresh.IsNull())
                item->entries.SetAt(index, fresh);
        }
    }
}

DWORD CBrowseAndScanManager::BrowserThreadFunc(void* param)
{
    if (!param)
        return 0;
    // Taking ownership first means each return below frees the parameter. The raw job pointer is
    // good until the end because the parameter holds a count on it.
    std::unique_ptr<CBrowserThreadParam> params(static_cast<CBrowserThreadParam*>(param));
    CBrowseJob* job = params->job;
    if (!job)
        return 0;
    job->BeginBrowse();
    CBrowseAndScanManager* manager = params->manager;
    // A job cancelled before its thread got going skips the listing and the finished call-back,
    // but still reaches EndBrowse.
    if (manager && !job->IsCancelled()) {
        const int kind = params->kind;
        if (kind == kBrowseFolders) {
            manager->BrowseFolders(*params);
        } else if (kind == kBrowseCatalog || kind == kBrowseCatalogSearch) {
            // The sub-kind alone picks the listing; both catalogue kinds share this switch.
            switch (params->subKind) {
            case 0:
                manager->BrowseCatalogQuery(*params);
                break;
            case 1:
                manager->BrowseCategory(*params);
                break;
            case 2:
                manager->BrowseTagged(*params);
                break;
            case 3:
                manager->BrowseSearchTerms(*params);
                break;
            default:
                break;
            }
        } else if (kind == kBrowseListWithScan) {
            manager->BrowseListWithScan(*params);
        }
        // A listing with scan does not send the finished call-back from here.
        if (kind != kBrowseListWithScan) {
            const BrowseResultCallbacks& fillers = GetBrowseResultCallbacks();
            if (fillers.BrowseFinished)
                fillers.BrowseFinished(manager->GetReceiver(3));
        }
    }
    job->EndBrowse(true);
    return 1;
}

DWORD CBrowseAndScanManager::ScannerThreadFunc(void* param)
{
    if (!param)
        return 0;
    std::unique_ptr<CScanThreadParam> params(static_cast<CScanThreadParam*>(param));
    CBrowseJob* job = params->job;
    if (!job)
        return 0;
    // BeginScan and EndScan stay paired even when the mode is outside 0 to 3; then nothing is
    // scanned and the result is 0.
    job->BeginScan();
    int result = 0;
    const int mode = job->GetScanMode();
    if (mode == 0)
        result = params->RunSimpleScan();
    else if (mode >= 1 && mode <= 3)
        result = params->RunFullScan(mode);
    job->EndScan();
    return static_cast<DWORD>(result);
}

int ListFolderByPath(IBrowseDataManager* dataManager, const std::u16string& path, CDirRefTable& table,
                     CThreadStore::QuitThreadPtr quit, bool foldersOnly, bool recursive, int folderTestOption,
                     bool quiet, const DirEntryRefCountPtr& hint, int filterOption, bool allEntries,
                     const std::set<std::u16string>& extensions)
{
    // The job is created without a job list, so CancelAllJobs does not reach it; the quit argument
    // is handed to it instead.
    CBrowseJobRef job =
        CBrowseJob::Create(dataManager, nullptr, 1, 1, std::move(quit), nullptr, false, false, true, false);
    DirEntryRefCountPtr folder = dataManager ? dataManager->GetDirEntryFromPathString(path, hint) : DirEntryRefCountPtr();
    if (folder.IsNull()) {
        // An unknown path answers 1 and leaves the table untouched; quiet only suppresses the
        // message.
        if (!quiet && dataManager)
            dataManager->ShowMessage(17161, path);
        return 1;
    }
    CBrowseParam params;
    params.listingFlag = 1;
    params.kind = kBrowseFolders;
    params.foldersOnly = foldersOnly;
    params.recursive = recursive;
    params.folderTestOption = folderTestOption;
    params.filterOption = filterOption;
    params.allEntries = allEntries;
    // The listing runs on the calling thread and gets the caller's table to fill, so no worker or
    // master list of a manager is involved here.
    return ListFolder(folder, params, nullptr, job.Get(), &table, {}, extensions);
}

void ScanEntriesSynchronously(IBrowseDataManager* dataManager, const CScanParam* scanParams, const HWND* window,
                              const CDirRefTable& entries, bool postEntries, CThreadStore::QuitThreadPtr quit)
{
    if (!scanParams || entries.GetCount() == 0)
        return;
    // Mode 2 makes this a full scan. The post kind is 2 when entries are to be posted and 0
    // otherwise.
    CBrowseJobRef job = CBrowseJob::Create(dataManager, nullptr, 2, postEntries ? 2 : 0, std::move(quit), window,
                                           false, false, true, false);
    job->SetEntries(entries);
    // Called directly rather than through a thread, so this returns only when the scan has ended.
    // ScannerThreadFunc adopts the new parameter and deletes it, so it must not be freed here.
    CBrowseAndScanManager::ScannerThreadFunc(new CScanThreadParam(*scanParams, job.Get()));
}

} // namespace orquil::browse
