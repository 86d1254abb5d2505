#pragma once
// The parameters of browse and scan requests. The requesting window fills a CBrowseParam and a
// CScanParam; before a worker starts, the manager copies them into thread parameters that the
// worker owns, so the caller may drop its own objects as soon as the start call returns.

#include "catalog/interface/CDBRecords.h"
#include "core/ThreadStore.h"
#include "filemodel/CDirRefTable.h"
#include "filemodel/browse/BrowseServices.h"
#include "filemodel/browse/CVisibleRangeArray.h"
#include "imageio/FileListViewSettings.h"
#include "metadata/CCategory.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/// The fields a file list shows: viewValues are the ten flags, requestValues the two mask
/// switches, the sort field with its three parameters and the group field between its two.
using ScanFieldSelection = FileListViewSettings;

namespace orquil::browse {

class CBrowseJob;
class CBrowseAndScanManager;

/// The sort field and the group field (-1 for none) of a selection.
inline METADATA_TAG SortField(const ScanFieldSelection& selection) { return selection.requestValues[2]; }
inline METADATA_TAG GroupField(const ScanFieldSelection& selection) { return selection.requestValues[7]; }

/// The catalogue mask bits of the selection's ten flags.
std::uint64_t FlagsToMask(const ScanFieldSelection& selection);

/// The catalogue record bits that hold a field (0 when the record has no column for it).
std::uint64_t CatalogMaskOfField(METADATA_TAG field);

/// Adds what the catalogue needs to read one field: its record bits, or else its field-set
/// identifier (once) when the data manager knows one.
void AddFieldToMask(METADATA_TAG field, IBrowseDataManager* dataManager, std::uint64_t& mask,
                    std::vector<std::int64_t>& fieldSetIds);

/// Puts a field on the selection's list of fields to load, once (fields of 0 and below are none).
void AddSelectionTag(ScanFieldSelection& selection, METADATA_TAG field);

/// The catalogue field mask of a selection: every field it shows, sorts or groups by (field-set
/// fields through the data manager, when given), its flags and its two switches.
void BuildFieldMask(const ScanFieldSelection* selection, std::uint64_t& mask, std::vector<std::int64_t>& fieldSetIds,
                    IBrowseDataManager* dataManager = nullptr);

/// An activity criterion of a query (the activity and the kind of match).
struct ActivityCriterion {
    std::int64_t activityId = 0;
    std::int32_t kind = 0;
};

/// Asks the list which rows are on screen; true when it added a range to the array.
using VisibleRangeProvider = int (*)(void* context, CVisibleRangeArray& ranges);

class CScanParam {
public:
    /// The defaults, with ExifRotate from the standard decoder's settings (1 when unset).
    CScanParam();
    virtual ~CScanParam() = default;
    CScanParam(const CScanParam&) = default;
    CScanParam& operator=(const CScanParam&) = default;

    VisibleRangeProvider visibleRangeProvider = nullptr;
    void* providerContext = nullptr;
    std::int32_t previewOption = 0;
    std::int32_t folderThumbnails = 0;
    std::int32_t firstMetadataOption = 0;
    std::int32_t thumbnails = 0;
    std::int32_t sixthOption = 0;
    std::int32_t dateOption = 0;
    std::int32_t thumbnailWidth = 0;
    std::int32_t thumbnailHeight = 0;
    std::int32_t largeThumbnailSize = 0;
    IListThumbnailStore* thumbnailCache = nullptr;
    ScanFieldSelection fieldSelection;
    void* extraPointer = nullptr;
    std::int32_t developedVersionOption = 0;
    std::int32_t ExifRotate = 1;
    std::int32_t secondMetadataOption = 0;
};

class DecodeAhead;
class WriteBehind;

/// How many pictures the full scan decodes at once ahead of its walk on a machine with that many
/// hardware threads: every core but the walk's, as a plain thread pool would use them (0: the
/// walk decodes alone).
int DecodeAheadWidth(unsigned hardwareThreads);

/// What a scanner thread owns: a copy of the scan parameters, a counted reference to its job
/// and the data manager.
class CScanThreadParam : public CScanParam {
public:
    CScanThreadParam(const CScanParam& params, CBrowseJob* job);
    ~CScanThreadParam() override;
    CScanThreadParam(const CScanThreadParam&) = delete;
    CScanThreadParam& operator=(const CScanThreadParam&) = delete;

    /// Mode 0: every row in table order.
    int RunSimpleScan();
    /// Modes 1 to 3: the rows in the order of the visible ranges, files before folders.
    int RunFullScan(int mode);

    CBrowseJob* job = nullptr; // counted
    IBrowseDataManager* dataManager = nullptr;
    /// Pictures decoded ahead of the full scan's walk, while it runs.
    DecodeAhead* decodeAhead = nullptr;
    /// Where the walk holds the records of rows on screen it made anew, while it is on them.
    WriteBehind* writeBehind = nullptr;
};

/// One term of a multi-term search; every table owns its items.
class CSingleSearchParam {
public:
    CSingleSearchParam() = default;
    virtual ~CSingleSearchParam() = default;
    CSingleSearchParam(const CSingleSearchParam&) = default;
    CSingleSearchParam& operator=(const CSingleSearchParam&) = default;

    std::u16string queryText;
    std::vector<std::u16string> texts;
    std::vector<std::int64_t> identifiers;
    std::int64_t filterWord = 0; // the query uses the low 16 bits
    std::int64_t secondQueryValue = 0;
    CDirRefTable scopeEntries;
    std::vector<CCategory> categories;
    std::vector<CKeyword> keywords;
    std::vector<CDBQueryPhraseRec> phrases;
    /// Non-zero: the term's results are intersected with the other such terms.
    std::int32_t intersect = 0;
};

/// Browse kinds.
inline constexpr int kBrowseFolders = 0;
inline constexpr int kBrowseCatalog = 1;
inline constexpr int kBrowseListWithScan = 2;
inline constexpr int kBrowseCatalogSearch = 3;

class CBrowseParam {
public:
    CBrowseParam() = default;
    virtual ~CBrowseParam() = default;
    CBrowseParam(const CBrowseParam&) = default;
    CBrowseParam& operator=(const CBrowseParam&) = default;

    /// Any criterion a catalogue query needs.
    bool HasQueryCriterion() const;

    CDirRefTable folders;
    std::int32_t listingFlag = 0;
    std::int32_t kind = kBrowseFolders;
    std::int32_t queryMode = 0;
    CDirRefTable scopeEntries;
    std::vector<CCategory> categories;
    std::vector<CKeyword> keywords;
    std::vector<CDBDateRangeRec> dateRanges;
    std::int32_t queryValue = 0;
    std::vector<CDBQueryPhraseRec> phrases;
    std::vector<ActivityCriterion> activities;
    std::uint16_t filterWord = 0;
    std::int32_t subKind = 0;
    std::u16string queryText;
    std::vector<std::u16string> texts;
    std::vector<std::int64_t> identifiers;
    std::int32_t secondQueryValue = 0;
    /// The keyword field of a search's words (64-bit catalogue key), else 0.
    std::int64_t keywordField = 0;
    /// The words are looked for in file names too.
    bool wordsInFileNames = false;
    std::vector<CSingleSearchParam> searchTerms;
    std::u16string searchText;
    std::int32_t searchOption = 0;
    std::int32_t recursive = 0;
    std::int32_t folderTestOption = 0;
    std::int32_t filterOption = 0;
    std::int32_t foldersOnly = 0;
    std::int32_t refresh = 0;
    std::int32_t allEntries = 0;
    std::int32_t imageOption = 1;
    ScanFieldSelection fieldSelection;
};

/// The catalogue query of a general request's criteria (scope folders, categories, keywords,
/// dates, phrases, words and condition flags); the field mask is left to the caller.
AssetQuery MakeAssetQuery(const CBrowseParam& params);

/// What a browser thread owns: deep copies of the request, its own copy of the scan parameters
/// (when the browse scans), the manager that started it and a counted reference to its job.
class CBrowserThreadParam : public CBrowseParam {
public:
    CBrowserThreadParam(CBrowseAndScanManager* manager, int kind);
    CBrowserThreadParam(CBrowseAndScanManager* manager, const CBrowseParam& params, const CScanParam* scanParams);
    ~CBrowserThreadParam() override;
    CBrowserThreadParam(const CBrowserThreadParam&) = delete;
    CBrowserThreadParam& operator=(const CBrowserThreadParam&) = delete;

    void SetJob(CBrowseJob* job);

    CBrowseAndScanManager* manager = nullptr;
    CBrowseJob* job = nullptr; // counted
    std::unique_ptr<CScanParam> scanParams;
};

} // namespace orquil::browse
