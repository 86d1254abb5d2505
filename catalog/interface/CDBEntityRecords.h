#pragma once
// Records of the catalogue's category roots and lookup lists, as the interfaces read and write them.

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>

class CDBCategoryRootRec {
public:
    virtual ~CDBCategoryRootRec() = default;
    std::int64_t CAT_ROOTID = 0;
    std::u16string NAME;
    std::int32_t ICON_ID = 0;
    FILETIME TS{};
};

class CDBLookupListRec {
public:
    virtual ~CDBLookupListRec() = default;
    std::int64_t LUL_ID = 0;
    std::u16string NAME;
    std::u16string KEY_NAME;
    std::u16string VALUE_NAME;
    std::int32_t IS_KEY_HD = 0;
    std::int32_t IS_KEY_AT = 0;
    FILETIME TS{};
};
