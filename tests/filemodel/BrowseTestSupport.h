#pragma once
// Shared by the browse and scan tests: a data manager over the roots manager with a scripted
// catalogue, a thumbnail store that records what it gets, JPEG fixtures and a window that
// records the browse messages.

#include "filemodel/browse/BrowseJobPosting.h"
#include "filemodel/browse/BrowseServices.h"
#include "filemodel/browse/CBrowseAndScanManager.h"
#include "filemodel/CGroupTable.h"
#include "filemodel/roots/CRootDataManager.h"
#include "tests/platform/window/WindowTestSupport.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace orquil::test {

/// Writes a baseline JPEG of width x height (a gradient).
using orquil::test::WriteTestJpeg;

/// A catalogue whose listings are scripted: each query answers the chunks given for its text
/// (on a thread of its own, as the catalogue does), or fails to start.
class ScriptedCatalog final : public orquil::browse::IBrowseCatalog {
public:
    ~ScriptedCatalog() override;
    int StartAssetQuery(const orquil::browse::AssetQuery& query, orquil::browse::AssetChunkCallback callback) override;
    int StartTextSearch(const std::u16string& text, std::int32_t option, const std::vector<std::int64_t>& fieldSetIds,
                        orquil::browse::AssetChunkCallback callback) override;
    int GetCategoryAssets(std::int64_t categoryId, std::uint64_t fieldMask,
                          std::vector<orquil::browse::AssetHit>& out) override;
    int GetTaggedAssets(std::uint64_t fieldMask, std::vector<orquil::browse::AssetHit>& out) override;
    int GetScanInfo(const DirEntryRefCountPtr& entry, orquil::browse::ScanInfoRequest& request) override;
    int UpdateAsset(const DirEntryRefCountPtr& entry) override;
    /// Records the request's names in batches, then writes each as UpdateAsset.
    int UpdateAssets(const std::vector<DirEntryRefCountPtr>& entries) override;
    std::int64_t GetCatalogFolderID(const DirEntryRefCountPtr& folder) override;
    int RefreshAssetRecords(const CDirRefTable& entries, std::uint64_t fieldMask,
                            const std::vector<std::int64_t>& fieldSetIds) override;
    void PrepareForThread() override;

    /// Chunks answered for a query text (or a search text).
    std::map<std::u16string, std::vector<std::vector<std::u16string>>> chunks;
    std::map<std::int64_t, std::vector<std::u16string>> categories;
    std::vector<std::u16string> tagged;
    bool failStart = false;
    /// The scan answer for every entry (0x02: not catalogued).
    std::uint16_t scanAnswer = 0x02;
    /// Answers for single files (by name) in place of scanAnswer.
    std::map<std::u16string, std::uint16_t> answersByName;
    /// When set, answers from what the entry holds (asked before the catalogue's lock).
    std::function<std::uint16_t(const DirEntryRefCountPtr&)> answerFor;
    /// Record refreshes: entries per request and the mask asked for.
    std::vector<std::pair<int, std::uint64_t>> refreshes;
    void Join();

    std::mutex lock;
    std::vector<std::u16string> updated;
    std::vector<std::vector<std::u16string>> batches;
    std::vector<orquil::browse::AssetQuery> queries;
    /// The threads' preparations and scan-info requests, in order ("prepare" or the entry's name).
    std::vector<std::pair<std::u16string, std::thread::id>> threadCalls;

private:
    int Stream(const std::u16string& key, orquil::browse::AssetChunkCallback callback);
    std::vector<std::thread> m_threads;
};

class TestBrowseDataManager final : public CRootDataManager, public orquil::browse::IBrowseDataManager {
public:
    DirEntryRefCountPtr GetDirEntryFromPathString(const std::u16string& path, const DirEntryRefCountPtr& hint) override
    {
        return CRootDataManager::GetDirEntryFromPathString(path, hint);
    }
    orquil::browse::IBrowseCatalog* GetBrowseCatalog() override { return withCatalog ? &catalog : nullptr; }
    bool GetScanDisplayFlag() override { return highQualityPass; }
    bool WantsLargeThumbnail(const DirEntryRefCountPtr&) override { return wantsLarge; }
    std::int64_t GetFieldSetFieldID(std::int32_t field) override
    {
        const auto found = fieldSetIds.find(field);
        return found == fieldSetIds.end() ? 0 : found->second;
    }
    bool wantsLarge = false;
    bool highQualityPass = false;
    std::map<std::int32_t, std::int64_t> fieldSetIds;
    void ShowMessage(int stringId, const std::u16string& argument) override
    {
        std::lock_guard guard(lock);
        messages.emplace_back(stringId, argument);
    }

    ScriptedCatalog catalog;
    bool withCatalog = true;
    std::mutex lock;
    std::vector<std::pair<int, std::u16string>> messages;
};

class RecordingThumbnailStore final : public orquil::browse::IListThumbnailStore {
public:
    bool StoreListThumbnail(const DirEntryRefCountPtr& entry, const CDIBPtr& thumbnail, bool addToMemory,
                            bool force) override;
    void MarkThumbnailFailed(const DirEntryRefCountPtr& entry) override;
    bool StoreDisplayThumbnails(const DirEntryRefCountPtr& entry, SIZE box, int largest, const CDIBPtr& image,
                                bool addToMemory, bool force) override;
    ThumbnailEncoder ListThumbnailEncoder() override { return encoder; }
    bool StoreEncodedListThumbnail(const DirEntryRefCountPtr& entry, const CDIBPtr& thumbnail,
                                   const std::vector<std::uint8_t>& bytes, bool addToMemory, bool force) override;
    bool ShowListThumbnail(const DirEntryRefCountPtr& entry, const CDIBPtr& thumbnail, bool force) override;
    /// Whether the store keeps a thumbnail shown before it is stored (as the cache's memory does);
    /// the names shown so, and how each stored list thumbnail was asked to reach memory.
    bool keepsShown = false;
    std::vector<std::u16string> shown;
    std::map<std::u16string, bool> storedToMemory;
    /// Runs on the scanner's thread as a thumbnail is shown before it is stored.
    std::function<void(const DirEntryRefCountPtr&)> onShow;
    /// What the store offers the scan to encode with (none unless a test sets one), and the bytes
    /// stored with a list thumbnail, by name, with the thread that stored them.
    ThumbnailEncoder encoder;
    std::map<std::u16string, std::vector<std::uint8_t>> encoded;
    std::map<std::u16string, std::thread::id> storedOn;
    /// The last picture stored for a name, and the display thumbnails (by name: box and largest).
    std::map<std::u16string, CDIBPtr> pictures;
    std::map<std::u16string, std::pair<SIZE, int>> display;
    /// Runs on the scanner's thread before a list or display thumbnail is kept.
    std::function<void(const DirEntryRefCountPtr&)> beforeStore;

    std::mutex lock;
    std::map<std::u16string, std::pair<int, int>> sizes; // by file name
    std::set<std::u16string> failed;
};

/// The browse scope's file list as the fillers reach it: groups as given, every entry shown, and
/// a record of what arrived.
class RecordingFileList {
public:
    RecordingFileList() = default;
    ~RecordingFileList();
    /// Installs the five fillers (the receiver is the manager's).
    static ::BrowseResultCallbacks Fillers();

    std::mutex lock;
    int groupCalls = 0;
    int appended = 0;
    int browseFinished = 0;
    int groupTables = 0;
    int shownEntries = 0;
    CGroupTable* shown = nullptr;
};

/// Makes the thread library ready once per process.
void EnsureThreadLib();

} // namespace orquil::test
