/*
 * Carries one browse or scan request through its states and tells the window about it through a
 * table of callbacks. A worker brackets its work with the begin and end calls, which record its
 * thread id and move the state on unless the job is cancelled. In between, finished entries count
 * down an atomic counter, and the end of a scan uses that counter and the states of the other jobs
 * in the shared list to decide whether to report. The list's lock is taken before a job's own
 * lock. Jobs are reference counted and enter and leave the list in their constructor and
 * destructor.
 */
#include "filemodel/browse/CBrowseJob.h"

#include "core/ThreadLib.h"
#include "filemodel/CDirEntry.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace orquil::browse {

namespace {

BrowseJobWindowMessages& WindowTable()
{
    static BrowseJobWindowMessages table;
    return table;
}

std::mutex& WindowTableLock()
{
    static std::mutex lock;
    return lock;
}

constexpr int kAboveNormal = 3;

// Holds a job list's lock (none for a job without list).
class JobListGuard {
public:
    explicit JobListGuard(BrowseJobList* list) : m_list(list)
    {
        if (m_list)
            m_list->Lock();
    }
    ~JobListGuard()
    {
        if (m_list)
            m_list->Unlock();
    }
    JobListGuard(const JobListGuard&) = delete;
    JobListGuard& operator=(const JobListGuard&) = delete;

private:
    BrowseJobList* m_list;
};

} // namespace

bool BrowseJobWindowMessages::SetTable(const BrowseJobWindowMessages& table)
{
    // A table is taken whole or not at all: with one callback missing, the table set before stays
    // in force.
    if (!table.OnBrowseFinished || !table.OnJobProgress || !table.OnScanFinished || !table.OnSearchResults ||
        !table.OnSearchResultsFinal || !table.OnBrowseFinishedQuiet || !table.OnEntryUpdated ||
        !table.OnEntryObjectUpdated || !table.OnRefineCount)
        return false;
    std::lock_guard guard(WindowTableLock());
    WindowTable() = table;
    return true;
}

const BrowseJobWindowMessages& BrowseJobWindowMessages::GetTable()
{
    std::lock_guard guard(WindowTableLock());
    return WindowTable();
}

CBrowseJobRef::CBrowseJobRef(CBrowseJob* job) : m_job(job)
{
    if (m_job)
        m_job->AddRef();
}

CBrowseJobRef::~CBrowseJobRef()
{
    if (m_job)
        m_job->Release();
}

CBrowseJobRef CBrowseJob::Create(IBrowseDataManager* dataManager, std::shared_ptr<BrowseJobList> jobList,
                                 int scanMode, int postKind, CThreadStore::QuitThreadPtr quit, const HWND* window,
                                 bool deleteWhenIdle, bool doneVariant, bool report, bool passEntries)
{
    auto* job = new CBrowseJob(dataManager, std::move(jobList), scanMode, postKind, std::move(quit), window,
                               deleteWhenIdle, doneVariant, report, passEntries);
    // The reference is taken before the first one is given up, so the count goes from 2 to 1 and
    // never touches zero, which would delete the job here.
    CBrowseJobRef ref(job);
    job->Release(); // the reference made with the job passes to ref
    return ref;
}

CBrowseJob::CBrowseJob(IBrowseDataManager* dataManager, std::shared_ptr<BrowseJobList> jobList, int scanMode,
                       int postKind, CThreadStore::QuitThreadPtr quit, const HWND* window, bool deleteWhenIdle,
                       bool doneVariant, bool report, bool passEntries)
    : m_dataManager(dataManager), m_jobList(std::move(jobList)), m_postKind(postKind), m_quit(std::move(quit)),
      m_deleteWhenIdle(deleteWhenIdle), m_doneVariant(doneVariant), m_scanMode(scanMode), m_report(report),
      m_passEntries(passEntries)
{
    // The handle is copied, so the caller's pointer need not outlive this call. Without a window
    // the job runs the same way but posts nothing.
    if (window)
        m_window = *window;
    if (m_jobList)
        m_jobList->AddJob(this);
}

CBrowseJob::~CBrowseJob()
{
    if (m_jobList)
        m_jobList->RemoveJob(this);
}

void CBrowseJob::Release()
{
    if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

// The caller holds m_lock. A cancel can come from the job itself or from the thread's quit object;
// once seen it is stored in m_state, so the answer never turns back to false.
bool CBrowseJob::IsCancelledLocked() const
{
    if (m_state == kCancelled)
        return true;
    if (BrowseJob::IsCancelled() || (m_quit && m_quit->IsQuitRequested())) {
        m_state = kCancelled;
        return true;
    }
    return false;
}

bool CBrowseJob::IsCancelled() const
{
    std::lock_guard guard(m_lock);
    return IsCancelledLocked();
}

std::int32_t CBrowseJob::GetState() const
{
    std::lock_guard guard(m_lock);
    // Called for its side effect: a pending quit request is turned into kCancelled before the
    // state is returned.
    IsCancelledLocked();
    return m_state;
}

bool CBrowseJob::HasThreads() const
{
    std::lock_guard guard(m_lock);
    return m_browserThread != 0 || m_scannerThread != 0;
}

void CBrowseJob::BeginBrowse()
{
    std::lock_guard guard(m_lock);
    if (!IsCancelledLocked())
        m_state = kBrowsing;
    // The thread id is recorded even for a cancelled job, because the thread still runs and
    // HasThreads must report it until EndBrowse clears the id.
    m_browserThread = ThreadLib::GetCurrentThreadId();
}

void CBrowseJob::EndBrowse(bool notify)
{
    std::lock_guard guard(m_lock);
    if (!IsCancelledLocked()) {
        m_state = kBrowseFinished;
        if (notify && m_window) {
            const BrowseJobWindowMessages& table = BrowseJobWindowMessages::GetTable();
            if (!m_doneVariant) {
                if (table.OnBrowseFinished)
                    table.OnBrowseFinished(*m_window, 1, CBrowseJobRef(this));
            } else if (table.OnBrowseFinishedQuiet) {
                table.OnBrowseFinishedQuiet(*m_window);
            }
        }
    }
    m_browserThread = 0;
}

void CBrowseJob::BeginScan()
{
    // List lock first, then the job's lock, as in EndScan. Holding the list lock means no scan of
    // the family can start while another one is checking whether it was the last.
    JobListGuard listGuard(m_jobList.get());
    std::lock_guard guard(m_lock);
    if (!IsCancelledLocked()) {
        m_state = kScanning;
        const BrowseJobWindowMessages& table = BrowseJobWindowMessages::GetTable();
        if (m_window && table.OnJobProgress)
            table.OnJobProgress(*m_window, 0, m_entries.GetCount());
    }
    m_scannerThread = ThreadLib::GetCurrentThreadId();
}

// The caller holds the list's lock, so the count and positions stay valid during the loop, and has
// a job list. It must not hold its own m_lock, since GetState locks each other job in turn.
bool CBrowseJob::AnyOtherJobScanning()
{
    const int count = m_jobList->GetCount();
    for (int i = 0; i < count; ++i) {
        auto* other = dynamic_cast<CBrowseJob*>(m_jobList->GetAt(i));
        if (other && other != this && other->GetState() == kScanning)
            return true;
    }
    return false;
}

// Reports the end of scanning once for jobs that overlap. If A and B both scan and A ends first, A
// finds B in kScanning and posts nothing; B then finds A in kScanFinished and posts, provided its
// own entries are all done and it was made to report.
void CBrowseJob::EndScan()
{
    JobListGuard listGuard(m_jobList.get());
    bool reportIfLast = false;
    {
        std::lock_guard guard(m_lock);
        if (!IsCancelledLocked()) {
            m_state = kScanFinished;
            reportIfLast = m_remaining.load() == 0 && m_report;
        }
    }
    // The other jobs' locks are taken with this one's released, so two jobs ending at once never
    // hold one lock each while asking for the other's; the list guard still keeps every scan from
    // starting or ending meanwhile.
    const bool last = reportIfLast && (!m_jobList || !AnyOtherJobScanning());
    std::lock_guard guard(m_lock);
    // The lock was released during the look at the other jobs, so a cancel may have arrived since;
    // it is tested again before posting.
    if (last && !IsCancelledLocked())
        PostScanFinished();
    m_scannerThread = 0;
}

void CBrowseJob::Cancel()
{
    BrowseJob::Cancel();
    std::lock_guard guard(m_lock);
    // This state is final: the begin and end calls test for a cancel before they write m_state. An
    // id of 0 below means that no such thread is running.
    m_state = kCancelled;
    if (m_browserThread)
        ThreadLib::SetThreadPriority(m_browserThread, kAboveNormal);
    if (m_scannerThread)
        ThreadLib::SetThreadPriority(m_scannerThread, kAboveNormal);
}

void CBrowseJob::AddUnreadableFolder(const DirEntryRefCountPtr& folder, const std::u16string& reason)
{
    std::lock_guard guard(m_lock);
    m_unreadable.push_back({folder, reason});
}

std::vector<CBrowseJob::UnreadableFolder> CBrowseJob::GetUnreadableFolders() const
{
    std::lock_guard guard(m_lock);
    return m_unreadable;
}

// Keeps the rows as given, repeats and nulls included, but counts each unique id once for the
// progress. Ids 7, 7, 9 and a null give four rows, with m_distinct and m_remaining both 2.
void CBrowseJob::SetEntries(const CDirRefTable& table)
{
    std::lock_guard guard(m_lock);
    m_entries.RemoveAll();
    CUniqueIDSet seen;
    for (const DirEntryRefCountPtr& entry : table) {
        m_entries.Append(entry);
        if (!entry.IsNull() && !seen.Contains(entry->GetUniqueID()))
            seen.Add(entry->GetUniqueID());
    }
    m_distinct = seen.GetCount();
    m_remaining = m_distinct;
}

// Rearranges the job's own rows to follow another table, without adding or dropping any, so the
// counters stay right. Only the first appearance of an id sets its rank: an order of 9, 7, 9 gives
// 9 rank 0 and 7 rank 1.
void CBrowseJob::OrderEntriesAs(const CDirRefTable& order)
{
    std::unordered_map<std::int32_t, int> rank;
    for (const DirEntryRefCountPtr& entry : order)
        if (!entry.IsNull())
            rank.emplace(entry->GetUniqueID(), static_cast<int>(rank.size()));
    std::lock_guard guard(m_lock);
    std::vector<std::pair<int, DirEntryRefCountPtr>> rows;
    rows.reserve(static_cast<std::size_t>(m_entries.GetCount()));
    for (const DirEntryRefCountPtr& entry : m_entries) {
        const auto found = entry.IsNull() ? rank.end() : rank.find(entry->GetUniqueID());
        // Nulls and entries missing from the order get the largest rank and go to the end, where
        // the stable sort keeps them in their former sequence. Repeated entries also stay in
        // sequence.
        rows.emplace_back(found == rank.end() ? std::numeric_limits<int>::max() : found->second, entry);
    }
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    m_entries.RemoveAll();
    for (const auto& row : rows)
        m_entries.Append(row.second);
}

DirEntryRefCountPtr CBrowseJob::GetEntry(int index) const
{
    if (index < 0 || index >= m_entries.GetCount())
        return {};
    return m_entries.GetAt(index);
}

// Call once per distinct entry. Post kind 1 sends the id, and only with notify; kind 2 sends a
// heap-held reference whatever notify says.
void CBrowseJob::EntryDone(DirEntryRefCountPtr entry, bool notify)
{
    const BrowseJobWindowMessages& table = BrowseJobWindowMessages::GetTable();
    const bool cancelled = IsCancelled();
    if (m_window && !cancelled && !entry.IsNull()) {
        if (m_postKind == 1 && notify && table.OnEntryUpdated)
            table.OnEntryUpdated(*m_window, entry->GetUniqueID());
        else if (m_postKind == 2 && table.OnEntryObjectUpdated)
            table.OnEntryObjectUpdated(*m_window, std::make_unique<DirEntryRefCountPtr>(entry));
    }
    // Counted down for null entries and cancelled jobs too, since EndScan reports only at zero.
    // fetch_sub returns the value before the subtraction, so threads finishing together get
    // different numbers: with 5 distinct entries the first call sees 5 and shows 1 of 5, the last
    // sees 1 and shows 5 of 5.
    const int before = m_remaining.fetch_sub(1);
    if (m_window && table.OnJobProgress)
        table.OnJobProgress(*m_window, m_distinct - before + 1, m_distinct);
}

// Progress here comes from the caller's zero-based index, so index 0 of 8 shows as 1 of 8, and
// m_remaining is left alone. It is still sent for a cancelled job or a null entry.
void CBrowseJob::EntryRefined(DirEntryRefCountPtr entry, int index, int total)
{
    if (!m_window)
        return;
    const BrowseJobWindowMessages& table = BrowseJobWindowMessages::GetTable();
    if (!IsCancelled() && !entry.IsNull() && table.OnEntryUpdated)
        table.OnEntryUpdated(*m_window, entry->GetUniqueID());
    if (table.OnJobProgress)
        table.OnJobProgress(*m_window, index + 1, total);
}

void CBrowseJob::ReportRefineCount(int count)
{
    const BrowseJobWindowMessages& table = BrowseJobWindowMessages::GetTable();
    if (m_window && table.OnRefineCount)
        table.OnRefineCount(*m_window, count);
}

void CBrowseJob::ReportPercent(int percent)
{
    const BrowseJobWindowMessages& table = BrowseJobWindowMessages::GetTable();
    // Uses the same progress message as the entry counts, with 100 as the total.
    if (m_window && table.OnJobProgress)
        table.OnJobProgress(*m_window, percent, 100);
}

// Called by EndScan with m_lock held, so the entries cannot be replaced while they are copied. The
// receiver owns the copy, and gets null when the job was made without passEntries.
void CBrowseJob::PostScanFinished()
{
    const BrowseJobWindowMessages& table = BrowseJobWindowMessages::GetTable();
    if (!m_window || !table.OnScanFinished)
        return;
    std::unique_ptr<CDirRefTable> copy;
    if (m_passEntries)
        copy = std::make_unique<CDirRefTable>(m_entries);
    table.OnScanFinished(*m_window, std::move(copy));
}

// Ownership of the table passes to the window's callback; without a window or callback it is freed
// on return.
void CBrowseJob::PostSearchResults(std::unique_ptr<CDirRefTable> entries)
{
    const BrowseJobWindowMessages& table = BrowseJobWindowMessages::GetTable();
    if (m_window && table.OnSearchResults)
        table.OnSearchResults(*m_window, std::move(entries));
}

void CBrowseJob::PostSearchResultsFinal(std::unique_ptr<CDirRefTable> entries)
{
    const BrowseJobWindowMessages& table = BrowseJobWindowMessages::GetTable();
    if (m_window && table.OnSearchResultsFinal)
        table.OnSearchResultsFinal(*m_window, std::move(entries));
}

} // namespace orquil::browse
