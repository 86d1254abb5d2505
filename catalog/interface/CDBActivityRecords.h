#pragma once
// Records of activities (what was done with assets: printed, sent, shared) and of the rows that
// join an activity to the assets it concerned.

#include "catalog/requests/CDBTimestamp.h"

#include <cstdint>
#include <string>

class CDBActivityRec {
public:
    virtual ~CDBActivityRec() = default;
    std::int64_t ACT_ID = 0;
    std::int32_t ACT_TYPE = 0;
    std::u16string DESCR;      ///< at most 40 characters are kept
    std::u16string ACT_PLUGIN; ///< the component that recorded it
    std::u16string ACT_INFO;
    CDBTimestamp TS;
};

class CDBJoinActivityAssetRec {
public:
    virtual ~CDBJoinActivityAssetRec() = default;
    std::int64_t ID = 0;
    std::int64_t ACT_ID = 0;
    std::int64_t ASSET_ID = 0;
    CDBTimestamp ACT_DATE; ///< when the activity touched the asset
    std::u16string ACT_INFO;
    CDBTimestamp TS;
};
