// The browse kinds run on the browser thread: folders, catalogue queries (streamed in chunks on
// the catalogue's thread), one category, the tagged assets, multi-term searches and the listing
// with scan; the folder listing with its filters; and the publishing of the master list.

#include "filemodel/browse/CBrowseAndScanManager.h"

#include "filemodel/CDirEntry.h"
#include "filemodel/CGroupTable.h"
#include "filemodel/folders/CVirtualFolder.h"
#include "platform/base/FileAttributes.h"
#include "platform/base/Text.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <condition_variable>

namespace orquil::browse {

namespace {

// Added to the mask that the field selection yields, so the catalogue browses request these bits
// whatever the sort and group fields are.
constexpr std::uint64_t kCatalogBrowseBits = 0x18B40208407ULL;
// How long a browse waits on the catalogue before it looks at its job again.
constexpr auto kQueryWaitSlice = std::chrono::milliseconds(50);

// Compares unique IDs rather than pointers, so two objects for the same item count as one. Null
// rows are skipped, but the entry itself must not be null. The scan is linear, so merging two
// tables costs the product of their sizes.
bool HasSameEntry(const CDirRefTable& table, const DirEntryRefCountPtr& entry)
{
    for (const DirEntryRefCountPtr& row : table)
        if (!row.IsNull() && row->GetUniqueID() == entry->GetUniqueID())
            return true;
    return false;
}

// Merge modes of a multi-term search; 0 keeps every chunk as it comes.
constexpr int kMergeNone = 0;
// Intersect terms narrow a common set and union terms then add up inside it. If the intersect
// terms find {1,2,3} and {2,3,4}, the set is {2,3}; union terms finding {2,5} and {3} then give 2
// and 3, and 5 is dropped. The "Last" modes mark the term that ends the whole search.
constexpr int kMergeUnion = 2;
constexpr int kMergeUnionLast = 3;
constexpr int kMergeIntersect = 4;
constexpr int kMergeIntersectLast = 5;

// The state of one catalogue query: the browser thread waits on it, the catalogue's thread fills
// it. Shared by both, so a call-back that comes after the browser gave up finds it alive and
// abandoned.
struct QueryCollector {
    CBrowseAndScanManager* manager = nullptr;
    IBrowseDataManager* dataManager = nullptr;
    CBrowseJobRef job;
    // Moved into the master list when the result is complete. It is null from then on, which makes
    // OnChunk stop any later chunk.
    std::unique_ptr<CBrowseAndScanManager::MasterListItem> resultItem =
        std::make_unique<CBrowseAndScanManager::MasterListItem>();
    int mergeMode = kMergeNone;
    bool search = false;
    // Tells "no intersect term has finished" from "the intersection is empty". An empty
    // intersection must still shut out all hits of the union terms.
    bool hasIntersection = false;
    // The intersection and the union live across terms; termTable holds only the hits of the
    // intersect term now running.
    CDirRefTable intersection;
    CDirRefTable unionTable;
    CDirRefTable termTable;

    // Guards the flags and the merge state. OnChunk holds it for a whole chunk, so Wait cannot
    // abandon the query halfway through one.
    std::mutex lock;
    std::condition_variable signal;
    bool released = false;
    bool abandoned = false;

    // Must be called with the lock held, as OnChunk does, because the waiting thread tests the
    // flag under that lock.
    void Release()
    {
        released = true;
        signal.notify_all();
    }

    // Waits for the query's last call-back, testing the job between slices; false when the job
    // was cancelled first (the collector is then abandoned).
    bool Wait()
    {
        std::unique_lock guard(lock);
        while (!released) {
            // Cancelling a job does not notify this condition variable, so the flag has to be
            // polled. A cancel is noticed after about one slice, or later if a chunk is being
            // handled at that moment.
            if (job->IsCancelled()) {
                abandoned = true;
                return false;
            }
            signal.wait_for(guard, kQueryWaitSlice);
        }
        // Reset so that the next term of a multi-term search can wait on the same collector.
        released = false;
        return true;
    }

    // Merges a chunk of a multi-term search; false when it is held back.
    bool Merge(CDirRefTable& chunk, bool last)
    {
        if (mergeMode == kMergeIntersect || mergeMode == kMergeIntersectLast) {
            for (const DirEntryRefCountPtr& entry : chunk)
                termTable.Add(entry);
            // An entry absent so far may still come in a later chunk, so nothing can be ruled out
            // before the term is complete.
            if (!last)
                return false;
            // The first term seeds the set. Later terms only remove from it, so the survivors stay
            // in the order in which the first term found them.
            if (!hasIntersection) {
                intersection.CopyFrom(termTable);
                hasIntersection = true;
            } else {
                CDirRefTable kept;
                for (const DirEntryRefCountPtr& entry : intersection)
                    if (HasSameEntry(termTable, entry))
                        kept.Add(entry);
                intersection.CopyFrom(kept);
            }
            // Without this the hits of this term would also count as hits of the next one.
            termTable.RemoveAll();
            if (mergeMode == kMergeIntersect)
                return false;
            // The held-back chunks are replaced by the full intersection, which the caller then
            // shows in one go.
            chunk.CopyFrom(intersection);
        } else if (mergeMode == kMergeUnion || mergeMode == kMergeUnionLast) {
            CDirRefTable kept;
            for (const DirEntryRefCountPtr& entry : chunk) {
                // This relies on the intersect terms having run to their end, which
                // BrowseSearchTerms ensures by running them first.
                if (hasIntersection && !HasSameEntry(intersection, entry))
                    continue;
                // unionTable grows with each entry that is let through, so an item found by two
                // terms, or in two chunks, is shown once.
                if (HasSameEntry(unionTable, entry) || HasSameEntry(kept, entry))
                    continue;
                kept.Add(entry);
                unionTable.Add(entry);
            }
            chunk.CopyFrom(kept);
        }
        // Only entries that survived the merge reach the result. Mode 0 never comes here, since
        // OnChunk has stored its entries already.
        for (const DirEntryRefCountPtr& entry : chunk)
            resultItem->entries.Add(entry);
        return true;
    }

    // The last chunk of a term ends the search only in these modes. In the others more terms
    // follow, and the result must not be published yet.
    bool FinalMode() const { return mergeMode == kMergeNone || mergeMode == kMergeUnionLast || mergeMode == kMergeIntersectLast; }

    // One chunk, on the catalogue's thread; true stops the query.
    bool OnChunk(int code, std::vector<AssetHit>& hits, bool last, int percent)
    {
        std::lock_guard guard(lock);
        // The browser thread has stopped waiting, so the manager and the job are left alone and
        // the query is told to stop.
        if (abandoned)
            return true;
        if (!manager || !dataManager || !job || !resultItem) {
            Release();
            return true;
        }
        // Releasing here wakes the browser thread at once instead of leaving it to the end of its
        // wait slice.
        if (job->IsCancelled()) {
            Release();
            return true;
        }
        // The window gets an empty final table, so a failed query still brings it an end message.
        if (code != kCatalogSuccess) {
            job->PostSearchResultsFinal(std::make_unique<CDirRefTable>());
            Release();
            return true;
        }
        CDirRefTable chunk;
        for (const AssetHit& hit : hits) {
            if (job->IsCancelled()) {
                Release();
                return true;
            }
            // A hit whose path yields no entry is dropped, so the result can be shorter than the
            // list of hits.
            DirEntryRefCountPtr entry = dataManager->GetDirEntryFromPathString(hit.path, {});
            if (entry.IsNull())
                continue;
            // Merge modes must not store here: their entries are added by Merge, after hits that
            // fail the intersection or repeat are gone.
            if (!search || mergeMode == kMergeNone)
                resultItem->entries.Add(entry);
            if (search)
                chunk.Add(entry);
        }
        if (search) {
            // Mode 0 took the chunk into the result already.
            const bool handedOn = mergeMode == kMergeNone || Merge(chunk, last);
            // A chunk that is held back has nothing to show, so only the progress moves on.
            if (!handedOn) {
                job->ReportPercent(percent);
            } else {
                const BrowseResultCallbacks& fillers = GetBrowseResultCallbacks();
                // The filter works on a copy meant for display. The result item keeps the
                // unfiltered entries, so the master list can hold more than the window was sent.
                auto visible = std::make_unique<CDirRefTable>();
                if (fillers.FilterEntries)
                    fillers.FilterEntries(manager->GetReceiver(1), &chunk, visible.get(), 0);
                else
                    visible->CopyFrom(chunk);
                if (fillers.AppendEntries)
                    fillers.AppendEntries(manager->GetReceiver(2), visible.get());
                // Covers both a chunk in the middle of a query and the last chunk of a term that
                // has others after it.
                if (!last || !FinalMode()) {
                    job->ReportPercent(percent);
                    job->PostSearchResults(std::move(visible));
                } else {
                    // The job must take its entries before the next line, which moves the result
                    // item away.
                    job->SetEntries(resultItem->entries);
                    manager->AddMasterListItem(std::move(resultItem));
                    job->PostScanFinished();
                    job->PostSearchResultsFinal(std::move(visible));
                }
            }
        } else if (last) {
            // A plain browse posts no partial results. Its entries enter the master list together,
            // and the browser thread publishes them once Wait returns.
            manager->AddMasterListItem(std::move(resultItem));
        }
        // Comes last on purpose: the browser thread reads the master list as soon as it is
        // released, so the result has to be stored by then.
        if (last)
            Release();
        return false;
    }
};

using CollectorPtr = std::shared_ptr<QueryCollector>;

// The job is held through a counted reference, while the manager and data manager are plain
// pointers that the collector does not keep alive.
CollectorPtr MakeCollector(CBrowseAndScanManager& manager, CBrowseJob* job, bool search)
{
    auto collector = std::make_shared<QueryCollector>();
    collector->manager = &manager;
    collector->dataManager = manager.GetDataManager();
    collector->job = CBrowseJobRef(job);
    collector->search = search;
    return collector;
}

// The lambda owns a share of the collector, so the catalogue may keep the call-back longer than
// the browser thread waits.
AssetChunkCallback CallbackOf(const CollectorPtr& collector)
{
    return [collector](int code, std::vector<AssetHit>& hits, bool last, int percent) {
        return collector->OnChunk(code, hits, last, percent);
    };
}

// Starts a query and waits for its end; a query that could not start never calls back, so it
// ends here (with an empty final result for a search).
bool RunQuery(const CollectorPtr& collector, const std::function<int(AssetChunkCallback)>& start)
{
    // The start function is called before RunQuery returns, so callers may capture their locals in
    // it by reference. Only the call-back handed to the catalogue can outlive this call.
    const int started = start(CallbackOf(collector));
    if (started != kCatalogSuccess) {
        std::lock_guard guard(collector->lock);
        if (collector->search)
            collector->job->PostSearchResultsFinal(std::make_unique<CDirRefTable>());
        collector->abandoned = true;
        return false;
    }
    return collector->Wait();
}

// Null entries are left out, so positions in the result need not match positions in the table.
std::vector<std::u16string> PathsOf(const CDirRefTable& entries)
{
    std::vector<std::u16string> paths;
    for (const DirEntryRefCountPtr& entry : entries)
        if (!entry.IsNull())
            paths.push_back(entry->GetPath());
    return paths;
}

} // namespace

// Gathers the criteria that catalogue queries and multi-term searches have in common. The field
// mask, the query text, the texts, the identifiers and the second query value are left for the
// caller to fill in.
AssetQuery MakeAssetQuery(const CBrowseParam& params)
{
    AssetQuery query;
    query.scopePaths = PathsOf(params.scopeEntries);
    for (const CCategory& category : params.categories)
        query.categoryIds.push_back(category.GetID());
    for (const CKeyword& keyword : params.keywords)
        query.keywordIds.push_back(keyword.GetID());
    query.queryValue = params.queryValue;
    query.dateFieldKey = params.queryValue;
    for (const CDBDateRangeRec& range : params.dateRanges)
        query.dateRanges.emplace_back(static_cast<std::int64_t>(range.Start.GetTicks()),
                                      static_cast<std::int64_t>(range.End.GetTicks()));
    query.phrases = params.phrases;
    query.phraseCount = static_cast<int>(params.phrases.size());
    // Only the number of activities goes into the query, not the activities themselves.
    query.activityCount = static_cast<int>(params.activities.size());
    query.filterWord = params.filterWord;
    query.keywordField = params.keywordField;
    query.wordsInFileNames = params.wordsInFileNames;
    return query;
}

namespace {

// The dot is part of the result: "Photo.JPG" gives ".jpg" and "readme" gives an empty string. A
// set compared with it must therefore hold lower-case extensions with their dot.
std::u16string LowerExtension(const std::u16string& name)
{
    const auto dot = name.find_last_of(u'.');
    if (dot == std::u16string::npos)
        return {};
    return orquil::text::ToLower(name.substr(dot));
}

/// Why a folder on disk gave no listing: the system's reason; empty when it reads now, or when it
/// is not a folder on disk (its folder object has its own reasons).
std::u16string FolderReadFailure(const DirEntryRefCountPtr& folder)
{
    if (folder.IsNull() || folder->GetFolderKind() != kFolderFile)
        return {};
    const std::string path = orquil::text::Utf16ToUtf8(folder->GetPath(false));
    if (path.empty())
        return {};
    // The folder is opened only to learn the error. errno is read straight away, before another
    // call can overwrite it.
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr)
        return orquil::text::Utf8ToUtf16(std::strerror(errno));
    ::closedir(dir);
    return {};
}

} // namespace

// Tells whether sorting or grouping by a field needs values from the catalogue. A negative field
// means none is chosen. Field 2 counts only for grouping, so it gives true as a group field and
// false as a sort field; 3 gives true and 10 gives false in both roles.
bool IsCatalogField(METADATA_TAG field, bool groupField)
{
    if (field < 0)
        return false;
    if (field == 2)
        return groupField;
    return !(field == 4 || (field >= 7 && field <= 14));
}

// Builds a fresh folder object from the paths and kind of the entry's asset and lets that do the
// listing. False covers a missing asset or data manager, an object that is no CVirtualFolder, and
// a listing that failed.
bool ListPreviewEntries(const DirEntryRefCountPtr& folder, CDirRefTable& out, BrowseJob* job)
{
    if (folder.IsNull() || !folder->GetAsset())
        return false;
    IEntryDataManager* dataManager = folder->GetDataManager();
    if (!dataManager)
        return false;
    CPidlHolder list;
    folder->CopyPIDL(list);
    const AssetPtr& asset = folder->GetAsset();
    VirtualFolderPtr made = dataManager->CreateFolderObject(asset->GetSourcePath(), asset->GetStoredPath(), list,
                                                            folder->GetParent(false), asset->IsArchive(),
                                                            folder->GetKind(), {});
    // A cast of a null pointer gives null, so a folder object that could not be made ends in false
    // as well.
    auto* virtualFolder = dynamic_cast<CVirtualFolder*>(made.get());
    return virtualFolder && virtualFolder->ListContents(folder, out, ListOptions{}, job);
}

// Works in two ways. With an output table it collects the accepted entries of the whole walk
// there; without one it scans the accepted entries folder by folder. The result is 0 when the job
// was cancelled or an argument is null, otherwise 1.
int ListFolder(const DirEntryRefCountPtr& folder, const CBrowseParam& params, const CScanParam* scanParams,
               CBrowseJob* job, CDirRefTable* output, std::u16string skipPath,
               const std::set<std::u16string>& extensions)
{
    if (folder.IsNull() || !job)
        return 0;
    // A skipped folder counts as done, not as failed.
    if (!skipPath.empty() && orquil::text::EqualsNoCase(skipPath, folder->GetPath()))
        return 1;
    // From the desktop down, the desktop's own path is passed along, so meeting the same folder
    // again deeper in the tree does not list it twice.
    if (folder->GetKind() == kEntryDesktop)
        skipPath = folder->GetPath();

    // The full listing is kept beside the accepted entries because the walk further down needs
    // subfolders that the filter turned away.
    CDirRefTable listed;
    ListPreviewEntries(folder, listed, job);
    CDirRefTable local;
    CDirRefTable& accepted = output ? *output : local;
    for (const DirEntryRefCountPtr& entry : listed) {
        if (job->IsCancelled())
            return 0;
        if (entry.IsNull())
            continue;
        if (params.foldersOnly || !job->IsReporting())
            KeepSpecialFolderHidden(entry);
        bool accept;
        // The first matching case decides, so the order matters. Archives pass under
        // folderTestOption before the image filter is looked at; with that option and filterOption
        // both off, everything but archives is accepted.
        if (params.allEntries)
            accept = true;
        else if (params.foldersOnly)
            accept = entry->IsFolder(params.folderTestOption);
        else if (params.folderTestOption && entry->IsArchive())
            accept = true;
        else if (!params.filterOption)
            accept = !(entry->IsArchive() && !params.folderTestOption);
        else if (!job->IsReporting())
            // A quiet listing scans what it accepts: clips and sounds have no picture to scan.
            accept = entry->IsImage() && !entry->IsVideoOrAudio();
        else if (params.imageOption)
            accept = entry->IsImage();
        else
            accept = !entry->IsShortcut() && entry->IsImage();
        // The extensions can only add entries, never remove them: with ".txt" in the set,
        // "Notes.TXT" passes even when the filter wants images.
        if (!accept && extensions.count(LowerExtension(entry->GetName())) != 0)
            accept = true;
        if (accept)
            accepted.Add(entry);
    }
    if (job->IsCancelled())
        return 0;
    if (!output && local.GetCount() > 0 && scanParams && !folder->IsOutsideCatalog(0, true)) {
        // The scan is a direct call on this thread, made before the walk goes down. The job's
        // entries are set first, and each scanned folder replaces those of the one before.
        job->SetEntries(local);
        CBrowseAndScanManager::ScannerThreadFunc(new CScanThreadParam(*scanParams, job));
    }
    if (params.recursive) {
        for (const DirEntryRefCountPtr& entry : listed) {
            if (job->IsCancelled())
                return 0;
            if (entry.IsNull() || !entry->IsFolder(params.folderTestOption) || IsSpecialFolderName(entry->GetName()))
                continue;
            // A folder reached through a symbolic link is listed but not walked: a link that leads
            // back up the tree would be walked without end.
            const DWORD attributes = GetFileAttributesW(entry->GetPath());
            // When the attributes cannot be read, the folder is treated as an ordinary one and
            // walked.
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
                continue;
            // The result can be ignored: a cancel inside the call is seen by the test at the next
            // turn or at the final return.
            ListFolder(entry, params, scanParams, job, output, skipPath, extensions);
        }
    }
    return job->IsCancelled() ? 0 : 1;
}

// Keeps the listings of folders that are still wanted and reads only the new ones. If A and B are
// listed and B and C are asked for, B is kept, A is dropped and only C is read from its source.
int CBrowseAndScanManager::BrowseFolders(CBrowserThreadParam& params)
{
    CBrowseJob* job = params.job;
    std::vector<DirEntryRefCountPtr> newFolders;
    {
        std::lock_guard guard(m_lock);
        if (params.refresh)
            m_masterList.clear();
        std::vector<bool> shown(static_cast<std::size_t>(params.folders.GetCount()), false);
        // Results of catalogue queries have no folder in their items, so a first item without one
        // means that nothing in the list can be reused.
        if (!m_masterList.empty() && !m_masterList.front()->folder.IsNull()) {
            std::vector<std::unique_ptr<MasterListItem>> old;
            old.swap(m_masterList);
            for (auto& item : old) {
                for (int i = 0; i < params.folders.GetCount(); ++i) {
                    const DirEntryRefCountPtr wanted = params.folders.GetAt(i);
                    if (!wanted.IsNull() && wanted->GetUniqueID() == item->folder->GetUniqueID()) {
                        shown[static_cast<std::size_t>(i)] = true;
                        m_masterList.push_back(std::move(item));
                        // The loop must end here, since the item has just been moved away and its
                        // folder can no longer be read.
                        break;
                    }
                }
            }
        } else {
            m_masterList.clear();
        }
        if (job->IsCancelled())
            return 0;
        for (int i = 0; i < params.folders.GetCount(); ++i)
            if (!shown[static_cast<std::size_t>(i)] && !params.folders.GetAt(i).IsNull())
                newFolders.push_back(params.folders.GetAt(i));
    }
    // The listing runs after the lock is released, so slow folders do not block other users of the
    // master list. The loop takes a copy because a shortcut is replaced by its target.
    for (DirEntryRefCountPtr folder : newFolders) {
        if (job->IsCancelled())
            return 0;
        if (folder->IsShortcut()) {
            DirEntryRefCountPtr target = folder->GetShortcutTarget();
            if (!target.IsNull())
                folder = target;
        }
        auto item = std::make_unique<MasterListItem>();
        item->folder = folder;
        const bool listed = ListPreviewEntries(folder, item->entries, job);
        if (job->IsCancelled())
            return 0;
        // The reason is recorded only if the disk gives one. The item is added either way, so the
        // folder appears in the master list with whatever was listed.
        if (!listed)
            if (const std::u16string reason = FolderReadFailure(folder); !reason.empty())
                job->AddUnreadableFolder(folder, reason);
        AddMasterListItem(std::move(item));
    }
    // The catalogue values must be in place before PublishResults sorts and groups by them.
    if (job->IsCancelled() || !FetchCatalogSortFields(params))
        return 0;
    return PublishResults(params);
}

// False means only that the job was cancelled; having nothing to fetch is a success. Kept folders
// are refreshed along with new ones, because the sort or group field may differ from that of the
// last browse.
bool CBrowseAndScanManager::FetchCatalogSortFields(CBrowserThreadParam& params)
{
    constexpr std::uint64_t kSortFieldBit = 0x200000;
    const ScanFieldSelection& selection = params.fieldSelection;
    std::uint64_t mask = 0;
    std::vector<std::int64_t> fieldSetIds;
    bool needed = false;
    if (IsCatalogField(SortField(selection), false)) {
        AddFieldToMask(SortField(selection), m_dataManager, mask, fieldSetIds);
        mask |= kSortFieldBit;
        needed = true;
    }
    if (IsCatalogField(GroupField(selection), true)) {
        AddFieldToMask(GroupField(selection), m_dataManager, mask, fieldSetIds);
        mask |= kSortFieldBit;
        needed = true;
    }
    IBrowseCatalog* catalog = m_dataManager ? m_dataManager->GetBrowseCatalog() : nullptr;
    if (!needed || !catalog)
        return true;
    std::lock_guard guard(m_lock);
    for (const auto& item : m_masterList) {
        if (params.job->IsCancelled())
            return false;
        if (item->entries.GetCount() > 0)
            catalog->RefreshAssetRecords(item->entries, mask, fieldSetIds);
    }
    return !params.job->IsCancelled();
}

void CBrowseAndScanManager::SortGroups(CGroupTable& groups, METADATA_TAG sortField, int sortA, int sortB, int sortC,
                                       bool sortFlag, int mode)
{
    // Without a sort field the entries stay in the order in which they were added.
    if (sortField < 0)
        return;
    auto* entryData = dynamic_cast<IEntryDataManager*>(m_dataManager);
    groups.SortGroups(entryData, sortField, sortA != 0, sortB, sortC != 0, sortFlag, mode);
}

// Groups and sorts the present master list anew without listing or querying again. The lock covers
// only the reading of the list, as the new table belongs to this call alone until it is handed
// over.
int CBrowseAndScanManager::RebuildGroups(METADATA_TAG sortField, int sortA, int sortB, int sortC, bool sortFlag,
                                         METADATA_TAG groupField, int groupG, int groupH)
{
    auto groups = std::make_unique<CGroupTable>(groupField, groupG, groupH != 0);
    const BrowseResultCallbacks& fillers = GetBrowseResultCallbacks();
    {
        std::lock_guard guard(m_lock);
        for (const auto& item : m_masterList) {
            if (fillers.AddEntriesToGroups)
                fillers.AddEntriesToGroups(m_receivers[0], groups.get(), &item->entries, 0);
            else
                groups->AddEntriesQuick(item->entries);
        }
    }
    SortGroups(*groups, sortField, sortA, sortB, sortC, sortFlag, 1);
    // Ownership passes to the call-back with release(). When none is set, the table is freed on
    // return.
    if (fillers.SetGroups)
        fillers.SetGroups(m_receivers[4], groups.release());
    return 1;
}

// A search has its results posted chunk by chunk by the collector and returns without publishing.
// Any other query waits until the master list is filled and then publishes it, which gives an
// empty listing when there is no criterion or no catalogue.
int CBrowseAndScanManager::BrowseCatalogQuery(CBrowserThreadParam& params)
{
    CBrowseJob* job = params.job;
    ClearMasterList();
    if (job->IsCancelled())
        return 0;
    const bool search = params.kind == kBrowseCatalogSearch;
    IBrowseCatalog* catalog = m_dataManager ? m_dataManager->GetBrowseCatalog() : nullptr;
    if (params.HasQueryCriterion() && catalog) {
        CollectorPtr collector = MakeCollector(*this, job, search);
        AssetQuery query = MakeAssetQuery(params);
        BuildFieldMask(&params.fieldSelection, query.fieldMask, query.fieldSetIds, m_dataManager);
        query.fieldMask |= kCatalogBrowseBits;
        if (search) {
            job->ReportPercent(0);
            if (params.queryMode == 1) {
                RunQuery(collector, [&](AssetChunkCallback callback) {
                    return catalog->StartTextSearch(params.searchText, params.searchOption, query.fieldSetIds,
                                                    std::move(callback));
                });
            } else if (params.queryMode == 0) {
                query.queryText = params.queryText;
                query.texts = params.texts;
                query.identifiers = params.identifiers;
                query.secondQueryValue = params.secondQueryValue;
                RunQuery(collector, [&](AssetChunkCallback callback) {
                    return catalog->StartAssetQuery(query, std::move(callback));
                });
            }
        } else {
            RunQuery(collector, [&](AssetChunkCallback callback) {
                return catalog->StartAssetQuery(query, std::move(callback));
            });
        }
    }
    if (job->IsCancelled())
        return 0;
    return search ? 1 : PublishResults(params);
}

// Uses the first category only and asks the catalogue directly, without a collector. With no
// category or no catalogue, an empty result is published so that an old listing does not stay on
// show.
int CBrowseAndScanManager::BrowseCategory(CBrowserThreadParam& params)
{
    ClearMasterList();
    IBrowseCatalog* catalog = m_dataManager ? m_dataManager->GetBrowseCatalog() : nullptr;
    if (!catalog || params.categories.empty())
        return PublishResults(params);
    std::uint64_t mask = 0;
    std::vector<std::int64_t> ids;
    BuildFieldMask(&params.fieldSelection, mask, ids, m_dataManager);
    std::vector<AssetHit> hits;
    if (catalog->GetCategoryAssets(params.categories.front().GetID(), mask | kCatalogBrowseBits, hits) !=
        kCatalogSuccess)
        hits.clear();
    auto item = std::make_unique<MasterListItem>();
    for (const AssetHit& hit : hits) {
        if (params.job->IsCancelled())
            return 0;
        DirEntryRefCountPtr entry = m_dataManager->GetDirEntryFromPathString(hit.path, {});
        if (!entry.IsNull())
            item->entries.Add(entry);
    }
    AddMasterListItem(std::move(item));
    return PublishResults(params);
}

// Works like BrowseCategory, except that without a catalogue it still adds an empty item before
// publishing. Hits exist only if the catalogue was reached, so the data manager is not null inside
// the loop.
int CBrowseAndScanManager::BrowseTagged(CBrowserThreadParam& params)
{
    ClearMasterList();
    IBrowseCatalog* catalog = m_dataManager ? m_dataManager->GetBrowseCatalog() : nullptr;
    std::vector<AssetHit> hits;
    if (catalog) {
        std::uint64_t mask = 0;
        std::vector<std::int64_t> ids;
        BuildFieldMask(&params.fieldSelection, mask, ids, m_dataManager);
        if (catalog->GetTaggedAssets(mask | kCatalogBrowseBits, hits) != kCatalogSuccess)
            hits.clear();
    }
    auto item = std::make_unique<MasterListItem>();
    for (const AssetHit& hit : hits) {
        if (params.job->IsCancelled())
            return 0;
        DirEntryRefCountPtr entry = m_dataManager->GetDirEntryFromPathString(hit.path, {});
        if (!entry.IsNull())
            item->entries.Add(entry);
    }
    AddMasterListItem(std::move(item));
    return PublishResults(params);
}

// Runs the terms one after another on one collector, which carries the merged state from term to
// term. Results reach the window through the collector, so nothing is published at the end.
int CBrowseAndScanManager::BrowseSearchTerms(CBrowserThreadParam& params)
{
    CBrowseJob* job = params.job;
    IBrowseCatalog* catalog = m_dataManager ? m_dataManager->GetBrowseCatalog() : nullptr;
    ClearMasterList();
    if (job->IsCancelled() || params.searchTerms.empty() || !catalog)
        return job->IsCancelled() ? 0 : 1;
    CollectorPtr collector = MakeCollector(*this, job, true);
    AssetQuery base = MakeAssetQuery(params);
    BuildFieldMask(&params.fieldSelection, base.fieldMask, base.fieldSetIds, m_dataManager);
    job->ReportPercent(0);
    base.fieldMask |= kCatalogBrowseBits;

    std::vector<const CSingleSearchParam*> first;
    std::vector<const CSingleSearchParam*> second;
    // Intersect terms go first whatever their place in the list, because union hits are tested
    // against the finished intersection.
    for (const CSingleSearchParam& term : params.searchTerms)
        (term.intersect ? first : second).push_back(&term);
    auto runTerm = [&](const CSingleSearchParam& term, int mode) {
        // Each term starts from a copy of the common query. The lists it fills itself are cleared
        // or replaced, so nothing from the term before leaks in.
        AssetQuery query = base;
        query.queryText = term.queryText;
        query.scopePaths = PathsOf(term.scopeEntries);
        query.categoryIds.clear();
        for (const CCategory& category : term.categories)
            query.categoryIds.push_back(category.GetID());
        query.keywordIds.clear();
        for (const CKeyword& keyword : term.keywords)
            query.keywordIds.push_back(keyword.GetID());
        query.phrases = term.phrases;
        query.phraseCount = static_cast<int>(term.phrases.size());
        query.keywordField = term.secondQueryValue;
        query.texts = term.texts;
        query.identifiers = term.identifiers;
        // Keeps the low 16 bits: 0x12345 becomes 0x2345.
        query.filterWord = static_cast<std::uint16_t>(term.filterWord & 0xFFFF);
        query.secondQueryValue = static_cast<std::int32_t>(term.secondQueryValue);
        {
            // The catalogue's thread reads the mode under this lock, so it is changed under it
            // too.
            std::lock_guard guard(collector->lock);
            collector->mergeMode = mode;
        }
        return RunQuery(collector, [&](AssetChunkCallback callback) {
            return catalog->StartAssetQuery(query, std::move(callback));
        });
    };
    for (std::size_t i = 0; i < first.size(); ++i) {
        // With union terms still to come, even the last intersect term must hold its result back.
        // For two intersect terms and one union term the modes are 4, 4 and 3.
        const bool lastOfAll = i + 1 == first.size() && second.empty();
        // A term that failed to start has already sent its empty final result, so the search stops
        // here and counts as finished unless it was cancelled.
        if (!runTerm(*first[i], lastOfAll ? kMergeIntersectLast : kMergeIntersect))
            return job->IsCancelled() ? 0 : 1;
    }
    for (std::size_t i = 0; i < second.size(); ++i)
        if (!runTerm(*second[i], i + 1 == second.size() ? kMergeUnionLast : kMergeUnion))
            return job->IsCancelled() ? 0 : 1;
    return job->IsCancelled() ? 0 : 1;
}

// Passes no output table, so ListFolder scans each folder's entries itself. The master list is not
// touched.
int CBrowseAndScanManager::BrowseListWithScan(CBrowserThreadParam& params)
{
    CBrowseJob* job = params.job;
    const std::set<std::u16string> noExtensions;
    for (const DirEntryRefCountPtr& folder : params.folders) {
        if (job->IsCancelled())
            return 0;
        ListFolder(folder, params, params.scanParams.get(), job, nullptr, {}, noExtensions);
    }
    if (job->IsCancelled())
        return 0;
    if (!job->IsReporting())
        job->PostScanFinished();
    return 1;
}

// Turns the master list into a sorted group table, hands that to the window side and gives the job
// the same entries in their final order. A cancel before the hand-over leaves the previous groups
// in place.
int CBrowseAndScanManager::PublishResults(CBrowserThreadParam& params)
{
    CBrowseJob* job = params.job;
    const ScanFieldSelection& selection = params.fieldSelection;
    auto groups = std::make_unique<CGroupTable>(GroupField(selection), selection.requestValues[6],
                                                selection.requestValues[8] != 0);
    const BrowseResultCallbacks& fillers = GetBrowseResultCallbacks();
    const bool catalogGrouping = params.kind != kBrowseFolders &&
                                 (IsCatalogField(SortField(selection), false) ||
                                  IsCatalogField(GroupField(selection), true));
    {
        // Sorting comes after this block, so the lock is held only while the items are read.
        std::lock_guard guard(m_lock);
        for (const auto& item : m_masterList) {
            if (job && job->IsCancelled())
                return 0;
            if (fillers.AddEntriesToGroups)
                fillers.AddEntriesToGroups(m_receivers[0], groups.get(), &item->entries, catalogGrouping ? 1 : 0);
            else
                groups->AddEntriesQuick(item->entries);
        }
    }
    if (job && job->IsCancelled())
        return 0;
    const bool categoryOrder = params.subKind == 1 && params.kind != kBrowseFolders && selection.requestValues[5] != 0;
    SortGroups(*groups, SortField(selection), selection.requestValues[3], selection.requestValues[4],
               selection.requestValues[5], categoryOrder, 3);
    if (job && job->IsCancelled())
        return 0;
    // The flat order has to be collected now, because the table belongs to the receiver after the
    // hand-over below and may no longer be used here.
    CDirRefTable ordered;
    groups->CollectAllEntries(ordered);
    if (fillers.SetGroups)
        fillers.SetGroups(m_receivers[4], groups.release());
    if (job && !job->IsCancelled())
        job->SetEntries(ordered);
    return 1;
}

} // namespace orquil::browse
