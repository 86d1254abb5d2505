#pragma once
// The Asset table: one row per catalogued file, with its extended metadata fields (field-set rows
// and the five metadata sub-tables), its full-text words, scan checks, date queries and the
// exchange rows. Sources: CDBAssetFields.cpp (fields and sub-tables), CDBAssetRows.cpp (rows, words
// and the name index), CDBAssetScan.cpp (scan checks, maintenance and date queries),
// CDBAssetQueries.cpp (listings, browse reads, type rewrites, merge, batch add, whole-table copies),
// CDBAssetExchange.cpp (subset copy, restore, exchange rows). The search is CDBSearch.h.

#include "catalog/interface/CDBAssetRec.h"
#include "catalog/interface/CDBIDVector.h"
#include "catalog/interface/CDBRecords.h"
#include "catalog/tables/CDBDeclaredTable.h"
#include "core/CollectionClass.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

class CDBSubTableBase;
class CDBFieldSetFieldTable;
class CXMLZELDatabase;
class CDBProgress;
class CDBJoinAssetFTSSearchWordTable;

/// Full-text field codes of the Asset table's own text columns: their field-set IDs.
inline constexpr std::int64_t kFieldSetCaption = 15;
inline constexpr std::int64_t kFieldSetNotes = 17;
inline constexpr std::int64_t kFieldSetAuthor = 18;
inline constexpr std::int64_t kFieldSetKeywords = 28;
inline constexpr std::int64_t kFieldSetExifOrientation = 47;
inline constexpr std::int64_t kFieldSetLabel = 389;
/// The lookup list of image types: the first list of a new catalogue.
inline constexpr std::int64_t kImageTypeListId = 1;
/// File type of a folder's pseudo-asset.
inline constexpr std::int64_t kPseudoAssetFileType = 1;

/// Scan status bits.
inline constexpr std::uint16_t kScanRescan = 0x01;
inline constexpr std::uint16_t kScanNotCatalogued = 0x02;
inline constexpr std::uint16_t kScanNoFolderOrName = 0x04;
inline constexpr std::uint16_t kScanThumb2NoFit = 0x10;
inline constexpr std::uint16_t kScanThumb1TooSmall = 0x20;
inline constexpr std::uint16_t kScanThumb1Embedded = 0x40;
inline constexpr std::uint16_t kScanThumb2Embedded = 0x80;

/// A field definition for AddFieldSetColumns: kind as the field-set data types (0 integer, 1 ID,
/// 2 double, 3 Boolean, 4 date-time, 5 string, 6 memo, 7 binary memo, 8 single lookup, 10 rational).
struct CDBFieldSetColumnDef {
    std::string name;
    int kind = 0;
    int width = 0;
    int decimals = 0;
    bool indexed = false;
};

using CDBAssetCollection = CollectionClass<CDBAssetRec>;

/// The new file type and image type of the assets of one old file type.
struct CDBFileTypeUpdate {
    std::int64_t NewFileTypeId = 0;
    std::int64_t ImageTypeItemId = 0;
};

/// QueryAssets relations: the asset's FileType row (exact), and one entry per JoinAssetTypeFileType
/// row of its file type (the filter sees each asset type the file type belongs to).
inline constexpr int kQueryRelateFileType = 1;
inline constexpr int kQueryRelateAssetTypes = 4;

/// Creates the value object of the data type in map under fieldId; null for a type it has no class for,
/// and for memos (6, 7) unless memoAllowed.
CDBFieldValueBase* CreateFieldValue(int dataType, std::int64_t fieldId, CDBFieldValueRecMap& map, bool memoAllowed);

class CDBAssetTable : public CDBDeclaredTable {
public:
    explicit CDBAssetTable(CDBConnectionCore& core);
    ~CDBAssetTable() override;

    // ---- files, extended fields and sub-tables ----
    /// The field-set rows, lookup lists and sub-tables, then the Asset table file.
    int CreateTable(int flags) override;
    using CDBDeclaredTable::OpenTable;
    int OpenTable() override;
    int CloseTable() override;
    virtual int CreateAssetTables(const char* fileName, int flags);
    int OpenSubTables();
    /// The sub-table of a field-set table ID; null when there is none.
    CDBSubTableBase* GetSubTable(std::int64_t fieldSetTableId) const;
    const std::map<std::int64_t, std::unique_ptr<CDBSubTableBase>>& SubTables() const { return m_subTables; }
    int WriteFieldValues(CDBFieldValueRecMap& values, std::vector<std::int64_t>& deferred, std::int64_t assetId);
    int ReadFieldValues(CDBFieldValueRecMap& values, const std::vector<std::int64_t>& fieldIds, std::int64_t assetId);
    int AddListFieldValues(std::int64_t assetId, const std::vector<std::int64_t>& deferred,
                           CDBFieldValueRecMap& values);
    int UpdateListFieldValues(std::int64_t assetId, const std::vector<std::int64_t>& deferred,
                              CDBFieldValueRecMap& values);
    /// Makes the search words of every asset holding the list item match its text again.
    int RewordListItem(std::int64_t itemId);
    /// Adds columns (and tags) to the table; 1027 when another process has it open, the table unchanged.
    int AddFieldSetColumns(const std::vector<CDBFieldSetColumnDef>* definitions);
    int RemoveFieldSetColumns(const std::vector<CDBFieldSetColumnDef>* definitions);
    void DescribeTags(std::vector<Tag4Info>& tags, std::string& idFieldName, int& tableFlags) const override;
    int StartOptimization(bool lockFile) override;
    /// Bulk mode for the asset rows alone; EndOptimization ends it.
    int StartOptimizationWithoutSubTables(bool lockFile);
    int EndOptimization() override;
    void AddToPackSet(std::vector<CDBTableBase*>& set) override;
    int CompressMemo(int step, CDBProgress* progress) override;
    int ReindexTable(int step, CDBProgress* progress) override;

    /// Test hook: called before each field-set row is defined with its running number (from 1); an answer
    /// other than 1013 is taken as that definition's failure.
    static std::function<int(int)>& FieldDefinitionHook();

    // ---- words and the name index ----
    /// Appends the words of text to words: cut at " +|", trimmed of punctuation at both ends.
    static void CreateFTSWordList(const std::u16string& text, std::vector<std::u16string>& words);
    /// Live, not-online assets whose name begins with name (case-insensitive).
    int FindAssetsByName(const std::u16string& name, std::vector<std::int64_t>& ids);
    int FindAssetsByFolderName(const std::u16string& name, std::vector<std::int64_t>& ids);
    /// The assets joined to the word (any field).
    int FindAssetsByWord(const std::u16string& word, std::vector<std::int64_t>& ids);

    // ---- rows ----
    int AddRecord(CDBAssetRec& record);
    int AddRecordDirect(CDBAssetRec& record);
    /// Adds every record as AddRecord does, with the asset, list-value and word tables held in bulk mode for
    /// the whole batch (locked whole, index and row writes gathered until the end). results, when given,
    /// gets each record's answer; the batch goes on past a refused record and answers the first failure.
    int AddRecords(const std::vector<CDBAssetRec*>& records, std::vector<int>* results = nullptr);
    /// Runs work with the tables AddRecords holds in bulk mode (unless a bulk mode already runs) and
    /// writes what it gathered at the end; answers work's answer, else the first failed write.
    /// columnsOnly: the work changes the assets' own columns and words only (no field values, no
    /// new assets), so the field-set tables and list values are not held for it.
    int RunInBulkMode(const std::function<int()>& work, bool columnsOnly = false);
    /// Taken by every asset creation, change and bulk write of the process, before any table lock:
    /// two writers of one name cannot both pass the duplicate check, and a writer waits for another
    /// connection's bulk write here instead of being refused by its table holds.
    static std::recursive_mutex& AssetWriteLock();
    int EditRecord(CDBAssetRec& record);
    int UpdateRecord(CDBAssetRec& record, bool replace);
    int SetAssetFolder(std::int64_t assetId, std::int64_t folderId);
    virtual int DeleteAssetRecord(std::int64_t assetId, bool notify);
    int RemoveFolderContents(std::int64_t folderId, bool keepPseudo, bool full);
    int DeleteSubTableRows(std::int64_t assetId);
    /// The asset of that exact name in the folder; 1017 when none.
    int FindAssetByName(std::int64_t folderId, const std::u16string& name, std::int64_t& assetId);
    int SeekAsset(std::int64_t assetId);
    int GetAssetFileType(std::int64_t assetId, std::int64_t& fileType);
    int GetAssetFolderID(std::int64_t assetId, std::int64_t& folderId);
    int IsPseudoAsset(std::int64_t assetId, bool& pseudo);
    int GetRecord(std::int64_t assetId, std::uint64_t mask, const std::vector<std::int64_t>& fieldIds,
                  CDBAssetRec& record, bool check);
    int ReadFields(CDBAssetRec& record, std::uint64_t mask);
    void ReadBasicFields(CDBAssetRec& record);
    int GetAssetsByFolder(std::int64_t folderId, bool includePseudo, CDBAssetCollection& assets);
    int CountAssetsInFolder(std::int64_t folderId, int& count);
    int GetTaggedAssets(const std::vector<std::int64_t>& fieldIds, std::uint64_t mask, CDBAssetCollection& assets);
    /// Per rating 0-5 among the assets: 1 some have it, 2 all have it.
    int GetRatingStatusList(const std::vector<std::int64_t>& assetIds, std::map<int, int>& status);
    /// Basic fields (ID, folder, file type, name, sort order, time stamp) of one asset; 1017 when missing.
    int GetBasicRecord(std::int64_t assetId, CDBAssetRec& record);
    /// Basic fields of every record of the collection (found by the records' IDs); the first failure stops.
    int GetBasicRecords(CDBAssetCollection& records);
    /// The asset's basic fields and the named extra Asset columns (unknown names skipped), with the
    /// category and keyword presence when asked; 1017 when the asset is missing.
    int GetAssetBasicInfo(std::int64_t assetId, const std::vector<std::string>& extraColumns, bool categories,
                          bool keywords, CDBAssetRec& record);
    /// The same from the current row; hasFieldValue (when given) tells whether any of fields has a value.
    int ReadBrowseInfo(CDBAssetRec& record, const std::vector<std::string>& extraColumns,
                       const std::vector<CDBFieldSetFieldRec>& fields, bool categories, bool keywords,
                       bool* hasFieldValue);
    /// Fills the record's PATH (the full path: root name, folder path, name) and FOLD_RT_ID.
    int ResolveAssetPath(CDBAssetRec& record);

    // ---- listings ----
    int GetAssetsByFileType(std::int64_t fileTypeId, CDBAssetCollection& assets);
    /// A category's assets: through the search (with sub-categories) or through the join rows in their order.
    int GetAssetsByCategory(std::int64_t categoryId, bool viaSearch, CDBAssetCollection& assets);
    int GetCategoryAssetsByJoin(std::int64_t categoryId, CDBAssetCollection& assets);
    int GetCategoryAssetsBySearch(std::int64_t categoryId, CDBAssetCollection& assets);
    int SearchAssetsInFolder(std::int64_t folderId, CDBAssetCollection& assets);
    /// Basic records of the live rows passing an engine filter (may name FileType-> and
    /// JoinAssetTypeFileType-> columns with the relation flags), in the sort expression's order. The
    /// filter is the caller's program text: never build it from user input without QuoteString.
    int QueryAssets(const std::string& filter, const std::string& sort, int relationFlags, CDBAssetCollection& assets);

    // ---- scan checks and maintenance ----
    int GetScanInfo(std::vector<CDBAssetRec*>& records, std::uint64_t readMask, const std::vector<std::int64_t>& fieldIds,
                    bool checkThumbnails, bool checkThumbnail1, bool requireExifScan, bool requireDBScan, int width,
                    int height, int colourTransform, bool rotatedWanted);
    int SetImageTypeMap(const std::map<std::u16string, int>* map);
    void ClearImageTypeMap() { m_imageTypes = nullptr; }
    int GetImageTypeByExtension(const std::u16string& name, std::int64_t& itemId);
    int ResetRipInfo(int& count);
    int GetDistinctFieldValues(const CDBFieldSetFieldRec& field, std::vector<std::u16string>& values);
    int ExpandFolderAssets(const std::vector<std::int64_t>& ids, std::vector<std::int64_t>& out);
    /// Rewrites IMAGE_TYPE (and FILE_TP_ID when it changes) of every asset of the old file types (the keys).
    int UpdateFileAndImageTypes(const std::map<std::int64_t, CDBFileTypeUpdate>& updates);
    /// Assets whose offline-edit flag is set (edited) or not set, read with the mask and fields.
    int GetOfflineEditList(CDBAssetCollection& assets, bool edited, std::uint64_t mask,
                           const std::vector<std::int64_t>& fieldIds);
    int MatchMergeRecord(CDBTableBase& source, bool& found, std::int64_t& sourceId, std::int64_t& existingId) override;
    int UpdateMergedRecord(CDBTableBase& source, std::int64_t existingId, int flags) override;
    int AppendMergedRecord(CDBTableBase& source, std::int64_t& newId, int flags) override;
    bool HasSubTableRow(std::int64_t assetId, std::int64_t fieldSetTableId);
    std::unique_ptr<CDBIDVector> TakeRescanList() { return std::move(m_rescan); }
    int AppendRebuiltRecord(CDBTableBase& source, std::int64_t& newId) override;

    // ---- date queries ----
    int GetDateCount(const std::string& column, const std::string& filterColumn, bool filterFlag, const FILETIME& from,
                     const FILETIME& to, int granularity, std::vector<CDBDateCountRec>& groups,
                     const std::vector<std::int64_t>& assetTypes);
    int GetDateRange(const std::string& column, const std::string& filterColumn, bool filterFlag, const FILETIME& from,
                     const FILETIME& to, FILETIME& first, FILETIME& last, const std::vector<std::int64_t>& assetTypes);
    int GetNextDate(const std::string& column, const std::string& filterColumn, bool filterFlag, const FILETIME& date,
                    FILETIME& next, const std::vector<std::int64_t>& assetTypes);
    int GetPreviousDate(const std::string& column, const std::string& filterColumn, bool filterFlag,
                        const FILETIME& date, FILETIME& previous, const std::vector<std::int64_t>& assetTypes);
    int GetAssetsOnDate(const std::string& column, const std::string& filterColumn, bool filterFlag,
                        const FILETIME& day, const std::vector<std::int64_t>& assetTypes,
                        std::vector<std::int64_t>& ids);

    // ---- subset copy, restore and exchange rows ----
    /// Copies the selected assets (kinds 0 and 1 asset IDs, a folder pseudo-asset bringing its subtree; 2 folder
    /// IDs; 3 root IDs; no IDs: every asset) with their sub-table rows, list values, category and keyword joins,
    /// thumbnails, folders with their ancestors and roots into dest, keeping IDs and time stamps.
    int ExportSubset(const std::filesystem::path& dest, int kind, const std::vector<std::int64_t>& ids);
    /// Writes restored Asset, Folder and FolderRoot tables into dest for the rows of the backup asset table:
    /// every asset gets a new ID, recorded with its folder and root in its backup row.
    int RestoreFrom(CDBTableBase& backup, const std::filesystem::path& dest, const std::string& fileName);
    /// Writes the Asset table and its sub-tables whole into dest (the Asset table under fileName when given).
    virtual int CopyTables(const std::filesystem::path& dest, const std::string& fileName, CDBProgress* progress);
    /// An empty Asset table at path (numbered and stamped by the engine), closed again when closeAfter.
    virtual int CreateEmptyNumberedCopy(const std::filesystem::path& path, bool closeAfter);
    virtual int ExportToXML(int kind, const std::vector<std::int64_t>& ids, CXMLZELDatabase& document,
                            const std::u16string& myDocuments, const std::u16string& desktop);
    /// Adds or updates one asset per asset element. failed counts the elements whose add or edit failed
    /// (reported as the first such code when nothing else stops the import). With noteForReRead the
    /// pictures stored onto local roots join the rescan list.
    int ImportAssetsFromXML(CDBProgress* progress, CXMLZELDatabase& document, bool categoryFlag,
                            const std::u16string& myDocuments, const std::u16string& desktop,
                            std::map<std::u16string, std::int64_t>& rootMap, int* failed = nullptr,
                            bool noteForReRead = false);

private:
    int WriteMaskedColumns(CDBAssetRec& record, std::uint64_t bits, std::uint32_t& dateFlags,
                           std::vector<std::int64_t>* textFields);
    int ReplaceWords(std::int64_t assetId, const CDBAssetRec& record, const std::vector<std::int64_t>& fields,
                     bool removeFirst);
    /// Of the fields asked for, those whose words differ from the ones the asset is joined to, and
    /// whether the asset has joins of any of them to remove.
    int ChangedWordFields(CDBJoinAssetFTSSearchWordTable& joins, std::int64_t assetId,
                          const std::vector<std::int64_t>& fields,
                          std::span<const std::vector<std::u16string>> words, std::vector<std::int64_t>& changed,
                          bool& held);
    int NotifyDates(std::uint32_t dateFlags, std::uint32_t value);
    int ModifyColumns(const std::function<void(std::vector<Field4Info>&, std::vector<Tag4Info>&)>& change);
    int SeekDate(const std::string& column, const FILETIME& start);
    bool PassesDateFilter(const std::string& column, const std::string& filterColumn, bool filterFlag,
                          const std::vector<std::int64_t>& assetTypes, bool testOnline, FILETIME& date);
    int SkipToNextDated(const std::string& column, const std::string& filterColumn, bool filterFlag, int direction,
                        const std::vector<std::int64_t>& assetTypes, bool testOnline, FILETIME& date);
    CDBFieldSetFieldTable* FieldSetFields() const;
    int ReadMergeSource(CDBTableBase& source, CDBAssetRec& record);
    int FinishMerge(std::int64_t assetId, std::int64_t folderId, std::int64_t imageType, int flags);

    std::map<std::int64_t, std::unique_ptr<CDBSubTableBase>> m_subTables;
    std::unique_ptr<CDBIDVector> m_rescan;
    const std::map<std::u16string, int>* m_imageTypes = nullptr;
    std::vector<Field4Info> m_extraFields; ///< client columns known from the field-set list
};
