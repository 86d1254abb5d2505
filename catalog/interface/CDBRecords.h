#pragma once
// Small record classes that catalogue tables fill and callers pass in. Every record starts with
// identifiers 0, texts empty and times 0 unless a member says otherwise.

#include "catalog/interface/CDBIDVector.h"
#include "catalog/requests/CDBTimestamp.h"
#include "core/CollectionClass.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

class CDBConfigRec {
public:
    virtual ~CDBConfigRec() = default;
    std::int64_t CONF_ID = 0;
    std::int32_t MAJOR_VER = 0;
    std::int32_t MINOR_VER = 0;
    std::int32_t PATCH_VER = 0;
    std::int32_t ATTRS = 0;
    FILETIME BKUP_N_DT{};
    std::int32_t BKUP_N_DYS = 0;
    std::int32_t BKUP_I_CNT = 0;
};

class CDBFileTypeRec {
public:
    virtual ~CDBFileTypeRec() = default;
    std::int64_t FILE_TP_ID = 0;
    std::u16string NAME;
    std::u16string EXT_LIST;
    FILETIME TS{};
};

class CDBAssetTypeRec {
public:
    virtual ~CDBAssetTypeRec() = default;
    std::int64_t ASST_TP_ID = 0;
    std::u16string NAME;
    std::u16string DESCR;
    FILETIME TS{};
};

class CDBFieldSetFieldRec {
public:
    virtual ~CDBFieldSetFieldRec() = default;
    std::int64_t FLD_SET_ID = 0;
    std::string COL_NAME; ///< narrow text
    std::u16string DISP_NAME;
    std::int32_t DATA_TYPE = 0;
    std::int32_t CLIENT_ID = 0;
    std::int64_t LUL_ID = 0;
    std::int64_t REL_ID = 0;
    std::int64_t FS_TABL_ID = 0;
    std::int32_t SIZE = 0;
    std::int32_t DECIMALS = 0;
    std::int32_t ATTRS = 0;
    std::uint8_t IS_INDEXED = 255; ///< 1 yes, 255 no
    std::uint8_t IS_FULLTXT = 255;
    FILETIME TS{};
};

class CDBJoinCategoryAssetRec {
public:
    virtual ~CDBJoinCategoryAssetRec() = default;
    std::int64_t ID = 0;
    std::int64_t ASSET_ID = 0;
    std::int64_t CAT_ID = 0;
    std::int32_t SORT_ORDER = 0;
};

class CDBThumbDefnRec {
public:
    virtual ~CDBThumbDefnRec() = default;
    std::int64_t THM_DEF_ID = 0;
    std::int32_t WIDTH = 0;
    std::int32_t HEIGHT = 0;
    std::int32_t QUALITY = 0;
    std::int32_t DIB_TYPE = 0; ///< pixel type
    FILETIME TS{};
};
using CDBThumbDefnCollection = CollectionClass<CDBThumbDefnRec>;

class CDBFolderRootRec {
public:
    virtual ~CDBFolderRootRec() = default;
    std::int64_t FOLD_RT_ID = 0;
    std::u16string NAME;
    std::u16string DISC_ID;
    std::u16string ROOT_TYPE;
    std::u16string SYS_PATH;
    std::u16string VOL_NAME;
    std::u16string FS_TYPE;
    FILETIME TS{};
};

class CDBFolderRec {
public:
    virtual ~CDBFolderRec() = default;
    std::int64_t FOLDER_ID = 0;
    std::int64_t FOLD_RT_ID = 0;
    std::int64_t PRNT_ID = 0;
    std::u16string NAME;
    std::int32_t FOLDR_TYPE = 0;
    std::int32_t SORT = 0;
    std::int8_t ISSORTREV = 0;
    std::int8_t IS_EXCLUDE = 0;
    std::int32_t ATTRS = 0;
    FILETIME LASTSCANDT{};
    FILETIME LAST_PLUS{};
    std::int32_t GROUPSET = 0;
    std::int32_t ISGROUPREV = 0;
    std::int32_t GROUPRES = 0;
    FILETIME TS{};
};

class CDBLookupListItemRec {
public:
    virtual ~CDBLookupListItemRec() = default;
    std::int64_t LLITEM_ID = 0;
    std::int64_t LUL_ID = 0;
    FILETIME TS{};
    std::string KEY; ///< 8-bit text
    std::u16string VALUE;
};

class CDBThumbnailRec {
public:
    virtual ~CDBThumbnailRec() = default;
    std::int64_t THUMB_ID = 0;
    std::int64_t ASSET_ID = 0;
    std::int64_t THM_DEF_ID = 0; ///< the thumbnail definition (which table)
    std::int32_t Kind = 0;
    std::int32_t WIDTH = 0;
    std::int32_t HEIGHT = 0;
    std::int32_t QUALITY = 0;
    std::int32_t CRC = 0;
    std::int32_t CLR_TRFM = 0;
    std::int32_t IS_EMBED = 0;
    std::vector<std::uint8_t> THUMBNAIL; ///< the image bytes; SIZE is their count
};

// ---- Records the request layer exchanges ----

/// The path by which a catalogue names a folder root: "<type>\<disc id>" for local kinds,
/// "Remote\<server>\<share>" for network roots, empty for any other type.
std::u16string GetCatalogRootPath(const CDBFolderRootRec& root);

class CDBFolderRootList : public CollectionClass<CDBFolderRootRec> {
public:
    using CollectionClass<CDBFolderRootRec>::CollectionClass;
    /// Adds each record under its identifier; stops at the first refusal (false). Refused records stay
    /// the caller's.
    bool AddBatch(const std::vector<CDBFolderRootRec*>& records);
    /// The first root whose catalogue root path equals path, ignoring case; null when none.
    CDBFolderRootRec* FindByDBPath(const std::u16string& path) const;
    /// Copies the "Local" roots into target (new copies when target owns its records).
    void CopyLocalRoots(CDBFolderRootList& target) const;
};

/// A set of catalogue identifiers.
class CDBIDSet {
public:
    CDBIDSet() : m_ids(8) { m_ids.max_load_factor(1.0f); }
    virtual ~CDBIDSet() = default;
    bool Insert(std::int64_t id) { return m_ids.insert(id).second; }
    bool Erase(std::int64_t id) { return m_ids.erase(id) != 0; }
    void Clear() { m_ids.clear(); }
    bool Contains(std::int64_t id) const { return m_ids.contains(id); }
    std::size_t GetCount() const { return m_ids.size(); }

private:
    std::unordered_set<std::int64_t> m_ids;
};

class CDBCategoryRec {
public:
    virtual ~CDBCategoryRec() = default;
    std::int64_t CAT_ID = 0;
    std::int64_t CAT_ROOTID = 0;
    std::int64_t PRNT_ID = 0;
    std::u16string NAME;
    std::int32_t ATTRS = 0;
    CDBTimestamp TS;
};

class CDBKeywordRec {
public:
    virtual ~CDBKeywordRec() = default;
    std::int64_t KW_ID = 0;
    std::int64_t PRNT_ID = 0;
    std::u16string NAME;
    std::int32_t FLAGS = 0;
    CDBTimestamp TS;
};

using CDBKeywordTree = CollectionClass<CDBKeywordRec>;
using CDBCategoryTree = CollectionClass<CDBCategoryRec>;
using CDBLookupListItemCollection = CollectionClass<CDBLookupListItemRec>;

/// Orders lookup-list items by value, ignoring letter case.
bool LookupListItemBefore(const CDBLookupListItemRec& a, const CDBLookupListItemRec& b);

/// An owned byte buffer of a record (rules data, calendar data).
class CDBRecordBytes {
public:
    void Set(const std::uint8_t* bytes, std::uint32_t length) { m_bytes.assign(bytes, bytes ? bytes + length : bytes); }
    void Clear() { m_bytes.clear(); }
    const std::uint8_t* Get() const { return m_bytes.empty() ? nullptr : m_bytes.data(); }
    std::uint32_t GetLength() const { return static_cast<std::uint32_t>(m_bytes.size()); }

private:
    std::vector<std::uint8_t> m_bytes;
};

class CDBSyncDeviceRec {
public:
    virtual ~CDBSyncDeviceRec() = default;
    std::int64_t SYNCDEV_ID = 0;
    std::u16string NAME;
    std::u16string DEV_IDENT;
    std::uint8_t IS_PUSH = 255;
    std::uint8_t IS_PULL = 255;
    std::u16string LSYNC_INFO;
    CDBTimestamp TS;
    CDBRecordBytes Rules;
};

class CDBJoinSyncDeviceAssetRec {
public:
    virtual ~CDBJoinSyncDeviceAssetRec() = default;
    std::int64_t ID = 0;
    std::int64_t SYNCDEV_ID = 0;
    std::int64_t ASSET_ID = 0;
    std::uint8_t IS_DELETED = 255;
    std::u16string DEVFILEPTH;
    CDBTimestamp Time1;
    CDBTimestamp Time2;
};

class CDBDateInfoRec {
public:
    virtual ~CDBDateInfoRec() = default;
    std::int64_t DATEINFOID = 0;
    CDBDate DATE;
    std::u16string DESC;
    std::int64_t ASSET_ID = 0;
    CDBTimestamp TS;
    std::int32_t Value1 = 0;
    std::int32_t Value2 = 1;
    std::int64_t Value3 = 0;
    std::int64_t Value4 = 0;
    std::int64_t Value5 = 0;
    CDBRecordBytes Data;
};

class CDBDateCountRec {
public:
    virtual ~CDBDateCountRec() = default;
    CDBTimestamp Date;
    CDBIDVector AssetIds;
};

class CDBDateRangeRec {
public:
    virtual ~CDBDateRangeRec() = default;
    CDBTimestamp Start;
    CDBTimestamp End;
};

class CDBDateRangeArray : public CollectionClass<CDBDateRangeRec> {
public:
    using CollectionClass<CDBDateRangeRec>::CollectionClass;
    /// The i-th pair (from 1) becomes a range under the key i.
    void Fill(const std::vector<std::pair<CDBTimestamp, CDBTimestamp>>& pairs);
};

/// One phrase of a catalogue query: a field, an operator and one or more values joined by char 4.
class CDBQueryPhraseRec {
public:
    static constexpr char16_t kValueSeparator = 4;

    CDBQueryPhraseRec() = default;
    CDBQueryPhraseRec(const CDBQueryPhraseRec& other) = default;
    CDBQueryPhraseRec& operator=(const CDBQueryPhraseRec& other) = default;
    virtual ~CDBQueryPhraseRec() = default;
    virtual void Copy(const CDBQueryPhraseRec& other) { *this = other; }
    /// The field name is stored narrowed and trimmed of surrounding blanks; null times give 0.
    virtual void Set(const std::u16string& fieldName, std::int32_t op, const std::u16string& values,
                     const CDBTimestamp* time1, const CDBTimestamp* time2);

    void AppendValue(const std::u16string& value);
    int GetValueCount() const;
    /// From 1; empty when there is no such value.
    std::u16string GetValue(int index) const;
    void ValuesToUpper();

    std::string FieldName;
    std::int32_t Operator = 0;
    std::u16string Values;
    CDBTimestamp Time1;
    CDBTimestamp Time2;
};

/// Per-identifier 32-bit statuses (rating, category and keyword states, image types).
using CDBStatusMap = std::map<std::int64_t, std::int32_t>;

// Records other parts of the catalogue define; the request layer passes them through.
class CDBAssetRec;
class CDBAssetBasicRec;
class CDBFieldValueRecMap;
class CDBCategoryRootRec;
class CDBLookupListRec;
class CDBActivityRec;
class CDBJoinActivityAssetRec;
class CDBBackupAssetRec;
class CDBRestoreAssetRec;
class CDBBackupUnitRec;
class CDBConverterIDs;
class CDBScanInfoRequest;
class CDBAssetListQuery;
