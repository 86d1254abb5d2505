/*
 * Answers browse and scan requests from the catalogue and writes entries back to it. The public
 * calls ask the data manager for its gateway each time and fail, or do nothing, while there is
 * none. Listings and searches get asset ids from the catalogue, turn them into entries and hand on
 * their paths and ids. GetScanInfo reports in bits what is stale about an entry, and the update
 * calls store it. An asset query ends before its call returns, but a text search goes on by
 * call-backs that hold a plain pointer to the adapter, so the adapter must outlive it.
 */
#include "filemodel/data/CBrowseCatalogAdapter.h"

#include "catalog/requests/CDBJobRecords.h"
#include "catalog/requests/CDatabaseRequestManager.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <memory>

using orquil::browse::AssetChunkCallback;
using orquil::browse::AssetHit;
using orquil::browse::kCatalogFailure;
using orquil::browse::kCatalogSuccess;

namespace {

// Bits of ScanInfoRequest::answer, combined with OR: an entry without a row gets 0x02 | 0x01 =
// 0x03, and a changed file that also lacks its list thumbnail gets 0x01 | 0x10 = 0x11.
constexpr std::uint16_t BcaOutOfDate = 0x01;
constexpr std::uint16_t BcaNotCatalogued = 0x02;
constexpr std::uint16_t BcaListThumbnailMissing = 0x10;

// What a full-text search's call-backs share; freed with the final result.
struct BcaTextSearch {
    CBrowseCatalogAdapter* adapter = nullptr;
    CDataManager* dataManager = nullptr;
    AssetChunkCallback callback;
};

// FILETIME counts steps of 100 nanoseconds, so dividing by 10,000 compares whole milliseconds and
// ignores finer differences. Tick counts 20,001 and 29,999 both give 2 and are taken as the same
// time.
bool BcaSameTime(const FILETIME& a, const FILETIME& b)
{
    const auto ticks = [](const FILETIME& t) { return (std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime; };
    return ticks(a) / 10'000 == ticks(b) / 10'000;
}

// Folds ASCII letters by hand, so the field name matches in any case and whatever the locale.
bool BcaIsAssetTypePhrase(const CDBQueryPhraseRec& phrase)
{
    std::string name = phrase.FieldName;
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return name == "ASSETTYPEID";
}

// The whole text must be a number: "12" is taken, while "12a" stops before its end and is refused,
// as is an empty text. The id may have been written even when the answer is false, so use it only
// after true.
bool BcaParseId(const std::u16string& text, std::int64_t& id)
{
    const std::string digits = orquil::text::Utf16ToUtf8(text);
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    return ec == std::errc() && end == digits.data() + digits.size();
}

} // namespace

// Appends to out without clearing it. Ids for which the data manager finds no entry are dropped,
// so there can be fewer hits than ids.
void CBrowseCatalogAdapter::HitsOf(const std::vector<std::int64_t>& assetIds, std::vector<AssetHit>& out)
{
    CDirRefTable entries;
    m_dataManager.GetEntriesForAssetIDs(entries, assetIds);
    for (const DirEntryRefCountPtr& entry : entries)
        out.push_back({entry->GetPath(), entry->GetAssetID(1), 0, 0});
}

int CBrowseCatalogAdapter::StartAssetQuery(const orquil::browse::AssetQuery& query, AssetChunkCallback callback)
{
    CCatalogAccess* gateway = m_dataManager.GetCatalogGateway();
    // This early failure is the one case in which the call-back is not run; after it, every path
    // ends in the single call at the bottom.
    if (!gateway || !callback)
        return kCatalogFailure;
    CDBAssetListQuery request;
    for (const std::u16string& path : query.scopePaths) {
        // The false asks for the folder's existing id without making a row, so a mere query adds
        // nothing to the catalogue. Paths that do not resolve are left out of the scope.
        DirEntryRefCountPtr folder = m_dataManager.GetDirEntryFromPathString(path, {});
        std::int64_t folderId = 0;
        if (!folder.IsNull() && folder->EnsureFolderCatalogID(folderId, false) && folderId != 0)
            request.FolderIds.push_back(folderId);
    }
    // A scope of folders the catalogue does not know selects nothing.
    const bool emptyScope = !query.scopePaths.empty() && request.FolderIds.empty();
    for (const auto& [from, to] : query.dateRanges) {
        CDBDateRangeRec range;
        range.Start = CDBTimestamp(static_cast<std::uint64_t>(from));
        range.End = CDBTimestamp(static_cast<std::uint64_t>(to));
        request.DateRanges.push_back(range);
    }
    // The catalogue's search applies every condition: the flags mean the same to both.
    request.Flags = query.filterWord;
    // The file types the program adds are not joined to asset types in the catalogue: the asset
    // type is told from the entry's own kind once the hits are known.
    std::vector<std::int64_t> assetTypes;
    // Asset-type phrases are kept back from the request and their ids gathered in one list, so an
    // entry that fits one of them is enough. All other phrases go to the catalogue unchanged.
    for (const CDBQueryPhraseRec& phrase : query.phrases) {
        if (!BcaIsAssetTypePhrase(phrase)) {
            request.Phrases.push_back(phrase);
            continue;
        }
        for (int i = 1; i <= phrase.GetValueCount(); ++i) {
            std::int64_t id = 0;
            if (BcaParseId(phrase.GetValue(i), id))
                assetTypes.push_back(id);
        }
        // A phrase without values must select nothing. The 0 keeps the list from being empty,
        // which would skip the type filter, and HitsOfAssetTypes never matches 0.
        if (phrase.GetValueCount() == 0)
            assetTypes.push_back(0);
    }
    request.CategoryIds = query.categoryIds;
    request.KeywordIds = query.keywordIds;
    request.DateFieldId = query.dateFieldKey;
    request.Words = query.texts;
    request.WordFields = query.identifiers;
    // The keyword field is searched along with the named fields, but added just once if it is
    // already among them.
    if (query.keywordField != 0 &&
        std::find(request.WordFields.begin(), request.WordFields.end(), query.keywordField) == request.WordFields.end())
        request.WordFields.push_back(query.keywordField);
    request.WordsInFileNames = query.wordsInFileNames;
    request.NamePattern = query.queryText;
    CDBIDVector found;
    // An empty scope skips the request, since an empty folder list would look the same as a query
    // given no folders at all. It counts as a success with no hits.
    const int code = emptyScope ? kCatalogSuccess
                                : CDatabaseRequestManager::Global().GetAssetList(&gateway->GetHandle(), &request, &found);
    const std::vector<std::int64_t> ids = found.Ids();
    std::vector<AssetHit> hits;
    if (code == kCatalogSuccess && !emptyScope) {
        if (assetTypes.empty())
            HitsOf(ids, hits);
        else
            HitsOfAssetTypes(ids, assetTypes, hits);
    }
    // A failed search is reported through the code given here; the value returned below says only
    // that the call-back has run.
    callback(code, hits, true, 100);
    return kCatalogSuccess;
}

// Filters by what each entry says of itself. The wanted type ids are first reduced to three
// switches, so the entries are then tested without asking the gateway again.
void CBrowseCatalogAdapter::HitsOfAssetTypes(const std::vector<std::int64_t>& assetIds,
                                             const std::vector<std::int64_t>& assetTypes, std::vector<AssetHit>& out)
{
    CCatalogAccess* gateway = m_dataManager.GetCatalogGateway();
    if (!gateway)
        return;
    auto wanted = [&](std::int64_t type) {
        // A type id of 0 means the gateway has no such type, and it must not match the 0 that
        // stands for a phrase without values.
        return type != 0 && std::find(assetTypes.begin(), assetTypes.end(), type) != assetTypes.end();
    };
    const bool images = wanted(gateway->GetImageTypeID());
    const bool media = wanted(gateway->GetMediaTypeID());
    const bool archives = wanted(gateway->GetArchiveTypeID());
    CDirRefTable entries;
    m_dataManager.GetEntriesForAssetIDs(entries, assetIds);
    for (const DirEntryRefCountPtr& entry : entries) {
        const bool archive = entry->IsArchive();
        const bool isMedia = entry->IsVideoOrAudio();
        // The kinds exclude one another for images: an entry that is an archive or media is not
        // counted as an image, even if IsImage says yes.
        const bool fits = (archives && archive) || (media && isMedia) || (images && !archive && !isMedia && entry->IsImage());
        if (fits)
            out.push_back({entry->GetPath(), entry->GetAssetID(1), 0, 0});
    }
}

// Starts the search and returns; hits come in chunks through the call-back, the last one marked.
// The search state and the database handle are made on the heap because both must live on after
// this call.
int CBrowseCatalogAdapter::StartTextSearch(const std::u16string& text, std::int32_t option,
                                           const std::vector<std::int64_t>& fieldSetIds, AssetChunkCallback callback)
{
    CCatalogAccess* gateway = m_dataManager.GetCatalogGateway();
    if (!gateway || !callback)
        return kCatalogFailure;
    auto search = std::make_unique<BcaTextSearch>();
    search->adapter = this;
    search->dataManager = &m_dataManager;
    search->callback = std::move(callback);
    // The asynchronous request owns its handle.
    auto* handle = new CLocalDatabase(gateway->GetCatalogPath(), gateway->GetHandle().GetProtocols());
    const DBAsyncCallback done = [](void* context, const CDBJobStatus& status, void* data, std::int64_t,
                                    int last) -> int {
        auto* state = static_cast<BcaTextSearch*>(context);
        // Each chunk's id list belongs to this call-back and is freed when it returns, whether or
        // not it held anything.
        std::unique_ptr<CDBIDVector> ids(static_cast<CDBIDVector*>(data));
        std::vector<AssetHit> hits;
        if (ids)
            state->adapter->HitsOf(ids->Ids(), hits);
        // Chunks before the last are reported as a success at 50 percent. The final one carries
        // the job's own code, with 0 turned into the success code.
        const int code = last ? (status.Code == 0 ? kCatalogSuccess : status.Code) : kCatalogSuccess;
        const bool stop = state->callback(code, hits, last != 0, last ? 100 : 50);
        if (last)
            delete state;
        // A non-zero answer asks the job to stop. It is not given on the last call, when nothing
        // is left to stop and the state is already deleted.
        return stop && !last ? 1 : 0;
    };
    // Ownership is let go before the request starts, because the final call-back may delete the
    // state before FullTextSearchAsync has even returned.
    BcaTextSearch* context = search.release();
    const int started = CDatabaseRequestManager::Global().FullTextSearchAsync(
        handle, done, context, text.c_str(), option, fieldSetIds.data(), static_cast<int>(fieldSetIds.size()));
    if (started != kCatalogSuccess) {
        // Not delivered: no worker took the handle and no call-back comes.
        delete context;
        delete handle;
        // A start code of 0 would not read as a failure of this interface, so it is replaced;
        // other codes go to the caller as they are.
        return started == 0 ? kCatalogFailure : started;
    }
    return kCatalogSuccess;
}

int CBrowseCatalogAdapter::GetCategoryAssets(std::int64_t categoryId, std::uint64_t, std::vector<AssetHit>& out)
{
    CCatalogAccess* gateway = m_dataManager.GetCatalogGateway();
    std::vector<std::int64_t> ids;
    if (!gateway || !gateway->GetCategoryAssetJoinList(categoryId, ids))
        return kCatalogFailure;
    HitsOf(ids, out);
    return kCatalogSuccess;
}

int CBrowseCatalogAdapter::GetTaggedAssets(std::uint64_t, std::vector<AssetHit>& out)
{
    CCatalogAccess* gateway = m_dataManager.GetCatalogGateway();
    std::vector<std::int64_t> ids;
    if (!gateway || !gateway->GetTaggedAssets(ids))
        return kCatalogFailure;
    HitsOf(ids, out);
    return kCatalogSuccess;
}

// The return value says whether the question could be answered, and the findings are in
// request.answer. A missing row is therefore a success with both bits set, and tells the caller to
// catalogue the entry.
int CBrowseCatalogAdapter::GetScanInfo(const DirEntryRefCountPtr& entry, orquil::browse::ScanInfoRequest& request)
{
    CCatalogAccess* gateway = m_dataManager.GetCatalogGateway();
    if (!gateway || entry.IsNull())
        return kCatalogFailure;
    request.answer = 0;
    const std::int64_t assetId = entry->GetAssetID(1);
    if (assetId == 0) {
        request.answer = BcaNotCatalogued | BcaOutOfDate;
        return kCatalogSuccess;
    }
    CDBAssetRec record;
    if (gateway->GetAssetRecord(assetId, record) != kCatalogSuccess) {
        request.answer = BcaNotCatalogued | BcaOutOfDate;
        return kCatalogSuccess;
    }
    // The scan reads the fields the list shows into the entry's own record: a rating given in an
    // earlier run shows without the picture being selected first.
    if ((request.fieldMask != 0 || !request.fieldSetIds.empty()) && entry->GetAsset())
        entry->GetAsset()->LoadFromCatalog(request.fieldSetIds, request.fieldMask);
    FILETIME modified{};
    // A file whose time cannot be read counts as out of date too, so doubt leads to a new scan and
    // not to a stale row.
    if (!entry->GetModifiedTime(modified, kReadFileOnly) || !BcaSameTime(modified, record.FTMODIFIED))
        request.answer |= BcaOutOfDate;
    // A picture catalogued by a scan that did not read its metadata is read again by one that does.
    if ((request.embeddedMetadata && record.HASEXIFSCN != kTriYes) ||
        (request.programMetadata && record.HASZELDBSC != kTriYes))
        request.answer |= BcaOutOfDate;
    if (request.thumbnails) {
        // Asks for thumbnail definition 2, under which the data manager's store keeps list
        // thumbnails. A failed check counts as missing, so the thumbnail is made again.
        std::int32_t exists = 0;
        if (CDatabaseRequestManager::Global().DoesThumbnailExist(&gateway->GetHandle(), 2, assetId, &exists) !=
                kCatalogSuccess ||
            exists == 0)
            request.answer |= BcaListThumbnailMissing;
    }
    return kCatalogSuccess;
}

void CBrowseCatalogAdapter::PrepareForThread()
{
    if (CCatalogAccess* gateway = m_dataManager.GetCatalogGateway())
        CDatabaseRequestManager::Global().PrepareConnection(&gateway->GetHandle());
}

int CBrowseCatalogAdapter::UpdateAsset(const DirEntryRefCountPtr& entry)
{
    if (entry.IsNull() || !m_dataManager.GetCatalogGateway())
        return kCatalogFailure;
    return entry->SaveRecord(true, true) != 0 ? kCatalogSuccess : kCatalogFailure;
}

int CBrowseCatalogAdapter::UpdateAssets(const std::vector<DirEntryRefCountPtr>& entries)
{
    // Null entries and those without an asset are passed over, so a batch that ends up empty still
    // answers success.
    if (!m_dataManager.GetCatalogGateway())
        return kCatalogFailure;
    // As SaveRecord, an entry outside the catalogue writes nothing.
    std::vector<std::shared_ptr<CAsset>> assets;
    assets.reserve(entries.size());
    for (const DirEntryRefCountPtr& entry : entries) {
        if (entry.IsNull())
            continue;
        if (AssetPtr asset = entry->GetAsset(); asset && !asset->IsOutsideCatalog(0))
            assets.push_back(std::move(asset));
    }
    CAsset::StoreRecordsTogether(assets);
    return kCatalogSuccess;
}

int CBrowseCatalogAdapter::RefreshAssetRecords(const CDirRefTable& entries, std::uint64_t fieldMask,
                                               const std::vector<std::int64_t>& fieldSetIds)
{
    if (!m_dataManager.GetCatalogGateway())
        return kCatalogFailure;
    // Entries outside the catalogue or without a row keep what they hold.
    for (const DirEntryRefCountPtr& entry : entries) {
        if (!entry.IsNull() && !entry->IsFolder(0))
            entry->GetAsset()->LoadFromCatalog(fieldSetIds, fieldMask);
    }
    return kCatalogSuccess;
}

// Returns 0 when there is no folder, no gateway or no row could be made. Unlike the lookup for a
// query's scope, this one passes true and so may write to the catalogue.
std::int64_t CBrowseCatalogAdapter::GetCatalogFolderID(const DirEntryRefCountPtr& folder)
{
    // A folder browsed for the first time has no row yet; the scan's pictures need one to be
    // catalogued, so it is made here.
    std::int64_t id = 0;
    if (folder.IsNull() || !m_dataManager.GetCatalogGateway() || !folder->EnsureFolderCatalogID(id, true))
        return 0;
    return id;
}
