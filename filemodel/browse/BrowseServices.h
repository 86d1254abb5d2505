#pragma once
// What browse and scan need of the program around them, as interfaces: the data manager's share
// (entries by path, its catalogue, its display flag), the catalogue's listings and scan records,
// and the list-thumbnail store (the file-list fillers are the data side's call-back table). The data manager, the catalogue gateway,
// the thumbnail cache and the browse scope implement them; tests give small fakes.

#include "catalog/interface/CDBRecords.h"
#include "filemodel/CDirRefTable.h"
#include "filemodel/DirEntryRefCountPtr.h"
#include "filemodel/data/DataCallbacks.h"
#include "imaging/CDIBPtr.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CGroupTable;
class CDirEntry;

namespace orquil::browse {

/// Catalogue result codes the browse reads.
inline constexpr int kCatalogSuccess = 513;
inline constexpr int kCatalogFailure = 512;

/// One asset a catalogue listing answered: its full path, its identifier and, for a category
/// listing, its two join values.
struct AssetHit {
    std::u16string path;
    std::int64_t assetId = 0;
    std::int32_t joinValue1 = 0;
    std::int32_t joinValue2 = 0;
};

/// The criteria of one catalogue query, as the browse hands them over.
struct AssetQuery {
    std::u16string queryText;
    std::vector<std::u16string> scopePaths;
    std::vector<std::int64_t> categoryIds;
    std::vector<std::int64_t> keywordIds;
    std::vector<std::pair<std::int64_t, std::int64_t>> dateRanges; // FILETIME ticks, both ends included
    std::int32_t queryValue = 0;
    std::int32_t phraseCount = 0;
    std::int32_t activityCount = 0;
    std::vector<std::u16string> texts;
    std::vector<std::int64_t> identifiers;
    std::int32_t secondQueryValue = 0;
    /// The condition flags: the search flags and the organize conditions of the request.
    std::uint16_t filterWord = 0;
    std::uint64_t fieldMask = 0;
    std::vector<std::int64_t> fieldSetIds;
    /// Field-value conditions, all of which must hold.
    std::vector<CDBQueryPhraseRec> phrases;
    /// The catalogue key of the date the ranges test (0 for the catalogue date).
    std::int64_t dateFieldKey = 0;
    /// The keyword field when the words are looked for in keywords, else 0.
    std::int64_t keywordField = 0;
    /// The words are looked for in file names too (the quick search's names).
    bool wordsInFileNames = false;
};

/// Called on the catalogue's own thread once per chunk of a streamed listing: the result code,
/// the chunk (the callee may take its records), whether it is the last chunk, the progress in
/// percent. Answers true to stop the listing.
using AssetChunkCallback = std::function<bool(int code, std::vector<AssetHit>& chunk, bool last, int percent)>;

/// The catalogue answer of a scan (bits 0x01 out of date, 0x02 not catalogued, 0x04 no name,
/// 0x10 list thumbnail does not fit, 0x20 display thumbnail too small, 0x40 and 0x80 made from
/// an embedded preview).
struct ScanInfoRequest {
    std::uint64_t fieldMask = 0;
    std::vector<std::int64_t> fieldSetIds;
    bool thumbnails = false;
    bool previewAllowed = false;
    std::int32_t boxWidth = 0;
    std::int32_t boxHeight = 0;
    std::int32_t rotate = 1;
    /// The scan reads the file's own metadata, the program's fields: a record not yet read for
    /// them is out of date.
    bool embeddedMetadata = false;
    bool programMetadata = false;
    std::uint16_t answer = 0;
};

/// The catalogue as browse and scan use it. Every call answers 513 on success.
class IBrowseCatalog {
public:
    virtual ~IBrowseCatalog() = default;
    /// Starts a streamed query; 513 when started (the call-back then comes at least once, the
    /// last time with last set), any other code when it could not start (no call-back comes).
    virtual int StartAssetQuery(const AssetQuery& query, AssetChunkCallback callback) = 0;
    virtual int StartTextSearch(const std::u16string& text, std::int32_t option,
                                const std::vector<std::int64_t>& fieldSetIds, AssetChunkCallback callback) = 0;
    /// The assets of one category in category order.
    virtual int GetCategoryAssets(std::int64_t categoryId, std::uint64_t fieldMask, std::vector<AssetHit>& out) = 0;
    virtual int GetTaggedAssets(std::uint64_t fieldMask, std::vector<AssetHit>& out) = 0;
    /// Compares the entry with its record and fills the answer.
    virtual int GetScanInfo(const DirEntryRefCountPtr& entry, ScanInfoRequest& request) = 0;
    /// Writes the entry's record, adding it when missing.
    virtual int UpdateAsset(const DirEntryRefCountPtr& entry) = 0;
    /// Writes each entry's record as UpdateAsset does, in one request where the catalogue can;
    /// 512 when there is no catalogue, or a record could not be written.
    virtual int UpdateAssets(const std::vector<DirEntryRefCountPtr>& entries)
    {
        int result = kCatalogSuccess;
        for (const DirEntryRefCountPtr& entry : entries)
            if (UpdateAsset(entry) == kCatalogFailure)
                result = kCatalogFailure;
        return result;
    }
    /// The catalogue's folder identifier of a folder entry, its row made when missing (0 when
    /// the folder cannot have one).
    virtual std::int64_t GetCatalogFolderID(const DirEntryRefCountPtr& folder) = 0;
    /// Reads the given fields of the entries' records again (one request for the table) and
    /// refreshes the entries from them; 513 when read.
    virtual int RefreshAssetRecords(const CDirRefTable& /*entries*/, std::uint64_t /*fieldMask*/,
                                    const std::vector<std::int64_t>& /*fieldSetIds*/)
    {
        return kCatalogFailure;
    }
    /// Called on a worker's thread before it touches an entry: what the thread needs to reach the
    /// catalogue is made ready now, while it holds no entry's lock another thread may wait for.
    virtual void PrepareForThread() {}
};

/// Where finished list thumbnails go (the family's thumbnail cache).
class IListThumbnailStore {
public:
    virtual ~IListThumbnailStore() = default;
    /// addToMemory: keep it in the memory cache; force: replace what is there.
    virtual bool StoreListThumbnail(const DirEntryRefCountPtr& entry, const CDIBPtr& thumbnail, bool addToMemory,
                                    bool force) = 0;
    /// The entry's picture could not be decoded; the list shows its type icon.
    virtual void MarkThumbnailFailed(const DirEntryRefCountPtr& /*entry*/) {}
    /// For an entry that wants large thumbnails: the display thumbnail (at most largest on its
    /// longer side) and the list thumbnail of the box, both from the image.
    virtual bool StoreDisplayThumbnails(const DirEntryRefCountPtr& entry, SIZE box, int /*largest*/,
                                        const CDIBPtr& image, bool addToMemory, bool force)
    {
        return StoreListThumbnail(entry, FitToBox(image, box), addToMemory, force);
    }
    /// Makes the bytes the store keeps for a list thumbnail; callable on any thread.
    using ThumbnailEncoder = std::function<bool(const CDIBPtr& thumbnail, std::vector<std::uint8_t>& bytes)>;
    /// How the store encodes list thumbnails, so that a decode thread can encode one ahead of its
    /// storing; empty where the store keeps no bytes or makes them only as it stores.
    virtual ThumbnailEncoder ListThumbnailEncoder() { return {}; }
    /// Keeps the list thumbnail in memory only, so that the list shows it before the entry has a
    /// record to store it with; StoreEncodedListThumbnail without addToMemory stores it later.
    /// False where it was not kept (a store without memory keeps it only as it stores it).
    virtual bool ShowListThumbnail(const DirEntryRefCountPtr& /*entry*/, const CDIBPtr& /*thumbnail*/,
                                   bool /*force*/)
    {
        return false;
    }
    /// As StoreListThumbnail, with the bytes the encoder made of the thumbnail (none: the store
    /// encodes it itself).
    virtual bool StoreEncodedListThumbnail(const DirEntryRefCountPtr& entry, const CDIBPtr& thumbnail,
                                           const std::vector<std::uint8_t>& /*bytes*/, bool addToMemory, bool force)
    {
        return StoreListThumbnail(entry, thumbnail, addToMemory, force);
    }
    /// The catalogue's stored thumbnail of the entry (display or list); false when there is none.
    virtual bool GetStoredThumbnail(const DirEntryRefCountPtr& /*entry*/, bool /*display*/, CDIBPtr& /*out*/)
    {
        return false;
    }

protected:
    static CDIBPtr FitToBox(const CDIBPtr& image, SIZE box);
};

/// The data manager as browse and scan use it.
class IBrowseDataManager {
public:
    virtual ~IBrowseDataManager() = default;
    virtual DirEntryRefCountPtr GetDirEntryFromPathString(const std::u16string& path,
                                                          const DirEntryRefCountPtr& hint) = 0;
    /// Null while no catalogue is open.
    virtual IBrowseCatalog* GetBrowseCatalog() = 0;
    /// The first display flag (high-quality thumbnails in a second pass).
    virtual bool GetScanDisplayFlag() { return false; }
    /// Shows a message (by string id, with one text argument) unless the program runs headless.
    virtual void ShowMessage(int /*stringId*/, const std::u16string& /*argument*/) {}
    /// The display option "UseRAWEmbeddedPreview": RAW pictures may show their embedded preview.
    virtual int GetUseRawEmbeddedPreview() { return 0; }
    /// Whether the entry shows the larger (display) thumbnail, as catalogued entries do when the
    /// program keeps large thumbnails.
    virtual bool WantsLargeThumbnail(const DirEntryRefCountPtr& /*entry*/) { return false; }
    /// The catalogue's field-set identifier of a metadata field (0 or less when it has none).
    virtual std::int64_t GetFieldSetFieldID(std::int32_t /*field*/) { return 0; }
    /// The entry's facts changed (a scan read new metadata into it): every window showing it is told.
    virtual void OnEntryChanged(const DirEntryRefCountPtr& /*entry*/) {}
};


} // namespace orquil::browse
