/*
 * Plays back scripted catalogue answers and records what the browse and scan code does with them.
 * A query is logged, then its chunks are copied into a new thread and fed to the caller's callback
 * there; scan-info requests, updates and thumbnail stores are logged under the recorder's own
 * mutex. Since calls can arrive from several threads, test hooks run outside those mutexes, and a
 * method that goes on to another locking method gives up its lock first. Join() waits for the
 * streaming threads, so no query started before it is still delivering when it returns.
 */
#include "BrowseTestSupport.h"

#include "core/ThreadLib.h"
#include "filemodel/CDirEntry.h"
#include "imaging/CDIB.h"

#include <cstdio>

namespace orquil::test {

using namespace orquil::browse;

// Destroying a std::thread that is still joinable terminates the process, so the streams are
// waited for before m_threads goes.
ScriptedCatalog::~ScriptedCatalog() { Join(); }

void ScriptedCatalog::Join()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard guard(lock);
        // The threads are moved out under the lock and joined without it: a callback still running
        // may call a method such as GetScanInfo that needs this mutex, and joining while holding
        // it would deadlock. The emptied vector also makes a second Join() harmless.
        threads.swap(m_threads);
    }
    for (std::thread& thread : threads)
        thread.join();
}

int ScriptedCatalog::Stream(const std::u16string& key, AssetChunkCallback callback)
{
    if (failStart)
        return kCatalogFailure;
    std::vector<std::vector<std::u16string>> script;
    if (auto it = chunks.find(key); it != chunks.end())
        script = it->second;
    // A key with no script still gets one empty chunk, so the callback is told that the listing
    // has ended.
    if (script.empty())
        script.emplace_back();
    std::lock_guard guard(lock);
    // Script and callback are captured by value, so the thread never reads the chunks map or this
    // object.
    m_threads.emplace_back([script, callback]() {
        for (std::size_t i = 0; i < script.size(); ++i) {
            std::vector<AssetHit> hits;
            for (const std::u16string& path : script[i])
                hits.push_back({path, 0, 0, 0});
            const bool last = i + 1 == script.size();
            // A true answer from the callback stops the stream early. The progress is a whole
            // percentage: three chunks report 33, 66 and 100.
            if (callback(kCatalogSuccess, hits, last, static_cast<int>(100 * (i + 1) / script.size())))
                return;
        }
    });
    return kCatalogSuccess;
}

int ScriptedCatalog::StartAssetQuery(const AssetQuery& query, AssetChunkCallback callback)
{
    {
        // This scope ends before Stream, which locks the same non-recursive mutex.
        std::lock_guard guard(lock);
        queries.push_back(query);
    }
    // A query without text is answered from the script stored under "*".
    return Stream(query.queryText.empty() ? u"*" : query.queryText, std::move(callback));
}

int ScriptedCatalog::StartTextSearch(const std::u16string& text, std::int32_t, const std::vector<std::int64_t>&,
                                     AssetChunkCallback callback)
{
    return Stream(text, std::move(callback));
}

int ScriptedCatalog::GetCategoryAssets(std::int64_t categoryId, std::uint64_t, std::vector<AssetHit>& out)
{
    if (failStart)
        return kCatalogFailure;
    // An unknown category is a success with no hits, as operator[] adds an empty list for it. Hits
    // are appended, so whatever the caller already had in out stays.
    for (const std::u16string& path : categories[categoryId])
        out.push_back({path, 0, 0, 0});
    return kCatalogSuccess;
}

int ScriptedCatalog::GetTaggedAssets(std::uint64_t, std::vector<AssetHit>& out)
{
    if (failStart)
        return kCatalogFailure;
    for (const std::u16string& path : tagged)
        out.push_back({path, 0, 0, 0});
    return kCatalogSuccess;
}

void ScriptedCatalog::PrepareForThread()
{
    std::lock_guard guard(lock);
    threadCalls.emplace_back(u"prepare", std::this_thread::get_id());
}

int ScriptedCatalog::GetScanInfo(const DirEntryRefCountPtr& entry, ScanInfoRequest& request)
{
    // The hook has precedence over answersByName and scanAnswer, and the lock is taken only after
    // it returns, so the hook may use the recorder itself.
    if (answerFor && !entry.IsNull()) {
        request.answer = answerFor(entry);
        std::lock_guard guard(lock);
        threadCalls.emplace_back(entry->GetName(), std::this_thread::get_id());
        return kCatalogSuccess;
    }
    std::lock_guard guard(lock);
    threadCalls.emplace_back(entry.IsNull() ? std::u16string() : entry->GetName(), std::this_thread::get_id());
    // A null entry is logged with an empty name and falls through to scanAnswer.
    const auto found = entry.IsNull() ? answersByName.end() : answersByName.find(entry->GetName());
    request.answer = found == answersByName.end() ? scanAnswer : found->second;
    return kCatalogSuccess;
}

int ScriptedCatalog::RefreshAssetRecords(const CDirRefTable& entries, std::uint64_t fieldMask,
                                         const std::vector<std::int64_t>&)
{
    std::lock_guard guard(lock);
    refreshes.emplace_back(entries.GetCount(), fieldMask);
    return kCatalogSuccess;
}

int ScriptedCatalog::UpdateAsset(const DirEntryRefCountPtr& entry)
{
    std::lock_guard guard(lock);
    updated.push_back(entry->GetName());
    return kCatalogSuccess;
}

int ScriptedCatalog::UpdateAssets(const std::vector<DirEntryRefCountPtr>& entries)
{
    {
        // The lock covers only the batch record; it must be free before the base call, because
        // UpdateAsset takes it again for each entry.
        std::lock_guard guard(lock);
        std::vector<std::u16string> names;
        for (const DirEntryRefCountPtr& entry : entries)
            names.push_back(entry->GetName());
        batches.push_back(std::move(names));
    }
    return orquil::browse::IBrowseCatalog::UpdateAssets(entries);
}

std::int64_t ScriptedCatalog::GetCatalogFolderID(const DirEntryRefCountPtr&) { return 1; }

bool RecordingThumbnailStore::StoreListThumbnail(const DirEntryRefCountPtr& entry, const CDIBPtr& thumbnail,
                                                 bool addToMemory, bool)
{
    // The hook runs before anything is recorded and without the lock, so a test can look at the
    // records or hold up the store from inside it.
    if (beforeStore)
        beforeStore(entry);
    std::lock_guard guard(lock);
    storedToMemory[entry->GetName()] = addToMemory;
    // Sizes and pictures are shared with StoreDisplayThumbnails, so the later store for a name
    // wins, whichever kind it was.
    sizes[entry->GetName()] = {thumbnail->GetWidth(), thumbnail->GetHeight()};
    pictures[entry->GetName()] = thumbnail;
    return true;
}

bool RecordingThumbnailStore::StoreEncodedListThumbnail(const DirEntryRefCountPtr& entry, const CDIBPtr& thumbnail,
                                                        const std::vector<std::uint8_t>& bytes, bool addToMemory,
                                                        bool force)
{
    {
        // Released before StoreListThumbnail, which locks the mutex itself and adds the size, the
        // picture and the memory flag.
        std::lock_guard guard(lock);
        encoded[entry->GetName()] = bytes;
        storedOn[entry->GetName()] = std::this_thread::get_id();
    }
    return StoreListThumbnail(entry, thumbnail, addToMemory, force);
}

bool RecordingThumbnailStore::StoreDisplayThumbnails(const DirEntryRefCountPtr& entry, SIZE box, int largest,
                                                     const CDIBPtr& image, bool, bool)
{
    if (beforeStore)
        beforeStore(entry);
    std::lock_guard guard(lock);
    display[entry->GetName()] = {box, largest};
    sizes[entry->GetName()] = {image->GetWidth(), image->GetHeight()};
    pictures[entry->GetName()] = image;
    return true;
}

bool RecordingThumbnailStore::ShowListThumbnail(const DirEntryRefCountPtr& entry, const CDIBPtr& thumbnail, bool)
{
    // A refused thumbnail leaves no trace: neither onShow nor the shown list sees it.
    if (!keepsShown || !thumbnail.IsValid())
        return false;
    if (onShow)
        onShow(entry);
    std::lock_guard guard(lock);
    shown.push_back(entry->GetName());
    return true;
}

void RecordingThumbnailStore::MarkThumbnailFailed(const DirEntryRefCountPtr& entry)
{
    std::lock_guard guard(lock);
    failed.insert(entry->GetName());
}

// The list owns the last table handed to SetGroups.
RecordingFileList::~RecordingFileList() { delete shown; }

::BrowseResultCallbacks RecordingFileList::Fillers()
{
    // The callbacks are captureless lambdas, so they reach the list only through the receiver
    // pointer, which must be a RecordingFileList.
    BrowseResultCallbacks fillers{};
    fillers.AddEntriesToGroups = [](void* receiver, CGroupTable* groups, CDirRefTable* entries, int) {
        auto* list = static_cast<RecordingFileList*>(receiver);
        groups->AddEntriesQuick(*entries);
        std::lock_guard guard(list->lock);
        ++list->groupCalls;
    };
    fillers.FilterEntries = [](void*, CDirRefTable* source, CDirRefTable* result, int) {
        result->CopyFrom(*source);
    };
    fillers.AppendEntries = [](void* receiver, CDirRefTable* entries) {
        auto* list = static_cast<RecordingFileList*>(receiver);
        std::lock_guard guard(list->lock);
        list->appended += entries->GetCount();
    };
    fillers.BrowseFinished = [](void* receiver) {
        auto* list = static_cast<RecordingFileList*>(receiver);
        std::lock_guard guard(list->lock);
        ++list->browseFinished;
    };
    fillers.SetGroups = [](void* receiver, CGroupTable* groups) {
        auto* list = static_cast<RecordingFileList*>(receiver);
        std::lock_guard guard(list->lock);
        // Ownership passes to the list here, so the table shown before is freed as the new one
        // arrives. A null table counts as a call but leaves zero shown entries.
        delete list->shown;
        list->shown = groups;
        ++list->groupTables;
        list->shownEntries = groups ? groups->GetTotalEntryCount(true) : 0;
    };
    return fillers;
}

void EnsureThreadLib()
{
    // A function-local static is initialised once even when several threads arrive together; later
    // calls do nothing.
    static const DWORD main = ThreadLib::Initialize();
    (void)main;
}

} // namespace orquil::test
