#pragma once
// The catalogue's content tables: field sets and lookup lists, the asset's metadata sub-tables,
// full-text words, category and keyword joins, and the temporary ID table. The folder, root and
// asset tables have headers of their own, included at the end.

#include "catalog/interface/CDBFieldValue.h"
#include "catalog/interface/CDBRecords.h"
#include "catalog/tables/CDBDeclaredTable.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class CDBFieldSetFieldTable : public CDBDeclaredTable {
public:
    explicit CDBFieldSetFieldTable(CDBConnectionCore& core) : CDBDeclaredTable(core, schema::FieldSetField()) {}
    /// Appends a row with every member; with nameColumn the column is named "COL%05d" after the new ID.
    /// Fills the record's ID, column name and time stamp.
    int AddField(CDBFieldSetFieldRec& record, bool nameColumn);
    /// 1017 when no live row has the ID. The rows are kept and read again when the table's
    /// count changed; without checkCount a kept row answers without reading the count (a writer
    /// of one record's many values checks once for them all), and an ID not kept reads it.
    int GetFieldByID(std::int64_t id, CDBFieldSetFieldRec& record, bool checkCount = true);
    /// 1017 when no live row carries the display name.
    int GetFieldByName(const std::u16string& name, CDBFieldSetFieldRec& record);
    /// Every live row in FLD_SET_ID order.
    int GetFieldList(std::vector<CDBFieldSetFieldRec>& fields);
    void InvalidateCache() { m_cache.clear(); }
    int CloseTable() override;

private:
    int LoadCache();
    void ReadRow(CDBFieldSetFieldRec& record);
    std::map<std::int64_t, CDBFieldSetFieldRec> m_cache;
    long m_cachedCount = -1;
};

class CDBFieldSetTableTable : public CDBDeclaredTable {
public:
    explicit CDBFieldSetTableTable(CDBConnectionCore& core) : CDBDeclaredTable(core, schema::FieldSetTable()) {}
    /// 1016 with the existing ID when a live row has the name (upper-cased and trimmed), else a new row.
    int AddFieldSetTable(const std::u16string& name, std::int64_t& id);
    int GetFieldSetTableID(const std::u16string& name, std::int64_t& id);
    /// Live rows in ID order: ID and name.
    int GetFieldSetTables(std::vector<std::pair<std::int64_t, std::u16string>>& tables);
};

class CDBLookupListItemTable;

class CDBLookupListTable : public CDBDeclaredTable {
public:
    explicit CDBLookupListTable(CDBConnectionCore& core) : CDBDeclaredTable(core, schema::LookupList()) {}
    /// Always appends a list: key and value names "%sKey" and "%sValue".
    int AddLookupList(const std::u16string& name, int keyHidden, int keyAutomatic, std::int64_t& id);
    int AddImageTypeList(std::int64_t& id);
    int AddMediaTypeList(std::int64_t& id);
    int AddKeywordList(std::int64_t& id);
    /// The list and its six items "0" to "5".
    int AddRatingList(CDBLookupListItemTable& items, std::int64_t& id);
    int AddNamedList(const std::u16string& name, std::int64_t& id, bool keyAutomatic);
};

class CDBLookupListItemTable : public CDBDeclaredTable {
public:
    explicit CDBLookupListItemTable(CDBConnectionCore& core) : CDBDeclaredTable(core, schema::LookupListItem()) {}
    int AddItem(std::int64_t listId, const std::string& key, const std::u16string& value, std::int64_t& id);
    /// The live item of the list whose key text is key; 1017 when none.
    int FindItemID(std::int64_t listId, const std::string& key, std::int64_t& id);
    int GetItem(std::int64_t id, CDBLookupListItemRec& record);
};

class CDBLookupValueItemTable : public CDBDeclaredTable {
public:
    explicit CDBLookupValueItemTable(CDBConnectionCore& core) : CDBDeclaredTable(core, schema::LookupValueItem()) {}
    /// 1057 when the field does not exist.
    int AddRecord(std::int64_t assetId, std::int64_t fieldId, std::int64_t itemId);
    int GetItemIDs(std::int64_t assetId, std::int64_t fieldId, std::vector<std::int64_t>& ids);
    int DeleteFieldItems(std::int64_t assetId, std::int64_t fieldId);
    /// With changed, whether the field's items differ from those it had.
    int ReplaceItemIDs(std::int64_t assetId, std::int64_t fieldId, const std::vector<std::int64_t>& ids,
                       bool* changed = nullptr);
    /// The (asset ID, field ID) pairs of the live rows that hold the item, each once.
    int GetItemUses(std::int64_t itemId, std::vector<std::pair<std::int64_t, std::int64_t>>& uses);
    int HasAssetFieldValue(std::int64_t assetId, std::int64_t fieldId, bool& found);
    /// Every row of the asset; 1017 when it has none.
    int RemoveAssetValues(std::int64_t assetId);
    /// Every row of the asset but those of field keep; 1013 also when it has none.
    int RemoveAssetValuesExceptField(std::int64_t assetId, std::int64_t keep);

private:
    int DeleteRows(std::int64_t assetId, const std::function<bool()>& which, bool& any);
};

/// A temporary table of unique IDs, walked in key order.
class CDBTempIDTable : public CDBDeclaredTable {
public:
    explicit CDBTempIDTable(CDBConnectionCore& core) : CDBDeclaredTable(core, schema::TempID()) {}
    ~CDBTempIDTable() override;
    /// Makes the table (a scratch file of its own, removed when closed).
    int CreateTemporary();
    int AddID(std::int64_t id);
    int AddIDs(const std::vector<std::int64_t>& ids);
    /// The IDs in key order.
    int GetIDs(std::vector<std::int64_t>& ids);
};

/// One of the asset's metadata sub-tables: at most one row per asset, keyed by ASSET_ID.
class CDBSubTableBase : private TableSchema, public CDBDeclaredTable {
public:
    CDBSubTableBase(CDBConnectionCore& core, const TableSchema& schema)
        : TableSchema(schema), CDBDeclaredTable(core, static_cast<const TableSchema&>(*this))
    {
    }
    using CDBDeclaredTable::DefineAndCreate;
    /// Creates the files with the schema's fields plus extra fields and tags.
    int DefineAndCreate(const std::vector<Field4Info>& fields, const std::vector<Tag4Info>& tags);
    /// No row for the asset: loaded flag 2 and 1013; else the value from the field's column.
    int ReadValue(std::int64_t assetId, CDBFieldValueBase& value, const CDBFieldSetFieldRec& field);
    /// Adds the asset's row when missing, writes the value (full-text words of text fields replaced);
    /// list fields go to deferred instead.
    int WriteValue(std::int64_t assetId, CDBFieldValueBase& value, std::vector<std::int64_t>& deferred,
                   const CDBFieldSetFieldRec& field);
    /// 1017 when the asset has no row.
    int DeleteAssetRows(std::int64_t assetId);
    bool HasRow(std::int64_t assetId);
};

class CDBFTSSearchWordTable : public CDBDeclaredTable {
public:
    explicit CDBFTSSearchWordTable(CDBConnectionCore& core) : CDBDeclaredTable(core, schema::FTSWordTable()) {}
    /// The stored form: lower-cased, UTF-8, cut to 40 bytes at a whole character, blank-padded to 40.
    static std::string StoredWord(const std::u16string& word);
    /// 1016 with the existing ID when the word is there.
    int AddRecord(const std::u16string& word, std::int64_t& id);
    int GetSearchWordID(const std::u16string& word, std::int64_t& id);
    /// The word's ID, the word added when it is not there: one look at the table.
    int FindOrAddWord(const std::u16string& word, std::int64_t& id);

    /// For a batch of asset writes that holds this table, so that no other writer can take a word
    /// away meanwhile: the words found or added are remembered until the batch ends. Every road here
    /// that removes or renumbers rows forgets them. Returns false when a batch already remembers.
    bool BeginWordBatch();
    void EndWordBatch();

    int DeleteRecord(std::int64_t id) override;
    int RecallRecord(std::int64_t id) override;
    int CloseTable() override;
    int RebuildFrom(CDBTableBase& source, int step, CDBProgress* progress) override;
    int MergeFrom(CDBTableBase& source, int flags, CDBProgress* progress) override;
    int PackTable(int step, CDBProgress* progress) override;
    int ReindexTable(int step, CDBProgress* progress) override;

private:
    /// GetSearchWordID that hands back the stored form it sought (empty when a remembered word answered).
    int LookUpWord(const std::u16string& word, std::int64_t& id, std::string& stored);
    int AppendWord(const std::u16string& word, const std::string& stored, std::int64_t& id);
    void Remember(const std::u16string& word, std::int64_t id);

    bool m_inBatch = false;
    std::unordered_map<std::u16string, std::int64_t> m_batchWords;
};

class CDBJoinAssetFTSSearchWordTable : public CDBDeclaredTable {
public:
    explicit CDBJoinAssetFTSSearchWordTable(CDBConnectionCore& core)
        : CDBDeclaredTable(core, schema::JoinAssetFTSWordTable())
    {
    }
    /// One join per word (missing words added), an existing triple skipped; stops at the first failure.
    /// noJoinsYet says the asset had no join when its adds began (NoJoinsOf): each word's join is then
    /// known to be missing unless this call made it, and is not sought.
    int AddJoinRecsByAssetID(std::int64_t assetId, const std::vector<std::u16string>& words, std::int64_t fieldId,
                             bool noJoinsYet = false);
    /// True when the asset has no live join; false too when the look fails.
    bool NoJoinsOf(std::int64_t assetId);
    /// The asset's joins of the listed fields, or all of them for an empty list.
    int RemoveJoinRecsByAssetID(std::int64_t assetId, const std::vector<std::int64_t>& fieldIds);
    /// Makes the asset's joins of the field one per word (missing words added): those that stay are
    /// left as they are, a join of a word no longer there takes a missing word in place, the rest of
    /// them go, and the words still missing are added.
    int ReplaceJoinRecsOfField(std::int64_t assetId, const std::vector<std::u16string>& words, std::int64_t fieldId);
    /// The asset's joins as (word ID, field ID) pairs.
    int GetAssetJoins(std::int64_t assetId, std::vector<std::pair<std::int64_t, std::int64_t>>& joins);
    /// The assets joined to a word.
    int GetWordAssets(std::int64_t wordId, std::vector<std::int64_t>& assetIds);

private:
    /// The IDs of the words, each once, in their order; missing words are added.
    int WordIDs(const std::vector<std::u16string>& words, std::vector<std::int64_t>& ids);
    /// The word's ID, the word added first when the table has none.
    int WordID(CDBFTSSearchWordTable& wordTable, const std::u16string& word, std::int64_t& wordId);
    /// A join for each word ID the asset's field lacks.
    int AddMissingJoins(std::int64_t assetId, const std::vector<std::int64_t>& wordIds, std::int64_t fieldId);
    /// One new join row.
    int AppendJoin(std::int64_t assetId, std::int64_t wordId, std::int64_t fieldId);
};

/// A category or keyword assignment table: one live row per (owner, asset) pair.
class CDBJoinOwnerAssetTable : public CDBDeclaredTable {
public:
    CDBJoinOwnerAssetTable(CDBConnectionCore& core, const TableSchema& schema, const char* ownerField,
                           const char* pairTag, const char* deletedPairTag, const char* ownerTag)
        : CDBDeclaredTable(core, schema), m_ownerField(ownerField), m_pairTag(pairTag),
          m_deletedPairTag(deletedPairTag), m_ownerTag(ownerTag)
    {
    }
    static std::string PairKey(std::int64_t owner, std::int64_t asset);
    /// exists is true when a live row holds the pair; a failing seek counts as not found.
    int FindJoin(std::int64_t owner, std::int64_t asset, bool& exists);
    int FindDeletedJoin(std::int64_t owner, std::int64_t asset, bool& found, std::int64_t& id);
    int HasOwnerJoins(std::int64_t owner, bool& found);
    /// 1039 when the asset tag is missing.
    int HasAssetJoins(std::int64_t asset, bool& found);
    int GetAssetJoins(std::int64_t asset, std::vector<CDBJoinCategoryAssetRec>& joins);
    /// For each owner, how many of the listed assets it holds (an asset listed twice counts twice),
    /// read in one pass over the assets' joins.
    int CountAssetsPerOwner(const std::int64_t* assetIds, int count, std::map<std::int64_t, int>& holders);
    /// 1017 when the asset has none.
    int RemoveAssetJoins(std::int64_t asset);

protected:
    /// 1016 for an existing pair, 1057 when the asset or the owner does not exist.
    int AddJoin(CDBJoinCategoryAssetRec& record, DBTable ownerTable);

private:
    const char* m_ownerField;
    const char* m_pairTag;
    const char* m_deletedPairTag;
    const char* m_ownerTag;
};

class CDBJoinCategoryAssetTable : public CDBJoinOwnerAssetTable {
public:
    explicit CDBJoinCategoryAssetTable(CDBConnectionCore& core)
        : CDBJoinOwnerAssetTable(core, schema::JoinCategoryAsset(), "CAT_ID", "CAJ_TAG", "CAJDELTAG", "CAT_ID_TAG")
    {
    }
    /// Adds one assignment; with notify a change of category assignments is reported.
    int AddRecord(CDBJoinCategoryAssetRec& record, bool notify);
    /// One assignment per asset; the first failure stops.
    int AddRecord(std::int64_t categoryId, const std::vector<std::int64_t>& assetIds);
    int HasCategoryJoins(std::int64_t categoryId, bool& found) { return HasOwnerJoins(categoryId, found); }
};

class CDBJoinKeywordAssetTable : public CDBJoinOwnerAssetTable {
public:
    explicit CDBJoinKeywordAssetTable(CDBConnectionCore& core)
        : CDBJoinOwnerAssetTable(core, schema::JoinKeywordAsset(), "KW_ID", "KAJ_TAG", "KAJDELTAG", "KEY_ID_TAG")
    {
    }
    int AddJoins(std::int64_t keywordId, const std::vector<std::int64_t>& assetIds);
};

/// Categories and keywords as flat texts for the exchange rows: found by name, added when missing.
class CDBNamedItemTable : public CDBDeclaredTable {
public:
    using CDBDeclaredTable::CDBDeclaredTable;
    int GetItemText(std::int64_t id, std::u16string& text);
    /// The live row named text (exactly); created (below no parent) when missing and create is set.
    int FindOrAddItem(const std::u16string& text, bool create, std::int64_t& id);

protected:
    virtual int FillNewRow() { return kDBSuccess; }
};

class CDBCategoryTable : public CDBNamedItemTable {
public:
    explicit CDBCategoryTable(CDBConnectionCore& core) : CDBNamedItemTable(core, schema::Category()) {}
    int GetCategoryText(std::int64_t id, std::u16string& text) { return GetItemText(id, text); }
    /// callerFlag is stored as the new category's attributes.
    int FindOrAddCategory(const std::u16string& text, bool create, int callerFlag, std::int64_t& id);

protected:
    int FillNewRow() override;

private:
    int m_newAttributes = 0;
};

class CDBKeywordTable : public CDBNamedItemTable {
public:
    explicit CDBKeywordTable(CDBConnectionCore& core) : CDBNamedItemTable(core, schema::Keyword()) {}
    int GetKeywordText(std::int64_t id, std::u16string& text) { return GetItemText(id, text); }
    int FindOrAddKeyword(const std::u16string& text, bool create, std::int64_t& id)
    {
        return FindOrAddItem(text, create, id);
    }
};

#include "catalog/tables/CDBAssetTable.h"
#include "catalog/tables/CDBFolderRootTable.h"
#include "catalog/tables/CDBFolderTable.h"
