#pragma once
// Small record classes that catalogue tables fill and callers pass in. Every record starts with
// identifiers 0, texts empty and times 0 unless a member says otherwise.

#include "core/CollectionClass.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>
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
