#pragma once
// Records of the backup bookkeeping: a backup unit (one run written to one place, with the root it
// belongs to) and what a restore needs to know of one asset.

#include "catalog/requests/CDBTimestamp.h"

#include <cstdint>
#include <string>

class CDBBackupUnitRec {
public:
    virtual ~CDBBackupUnitRec() = default;
    std::int64_t BKU_ID = 0;
    std::int64_t BKR_ID = 0;  ///< the backup root (target) it was written under
    std::u16string BKU_LOC;   ///< where the unit's files are
    CDBTimestamp BKU_DATE;
    std::int32_t BKU_TYPE = 0; ///< 0 full, 1 incremental
    std::u16string BKU_LBL;   ///< label, or the disc identifier of a spanned part
    std::int32_t BKU_SRL = 0;
    std::int64_t BKU_SPAN = 0; ///< the unit this one continues on another disc, 0 for none
    CDBTimestamp TS;
    // The root's own fields, read with the unit and used when a unit names no root.
    std::u16string BKR_NAME;
    std::u16string BKR_LOC;
    std::int32_t BKR_TYPE = 0;
    std::u16string BKR_FLDR;
};

/// One file of a backup unit: the asset and the place of its copy below the unit's folder.
class CDBBackupAssetRec {
public:
    virtual ~CDBBackupAssetRec() = default;
    std::int64_t BKU_ID = 0;
    std::int64_t ASSET_ID = 0;
    std::u16string BKJ_LOC; ///< "/..." below the unit folder; empty for a file that left the set
};

class CDBRestoreAssetRec {
public:
    virtual ~CDBRestoreAssetRec() = default;
    std::int64_t ASSET_ID = 0;
    std::u16string SOURCE_LOC; ///< the asset's copy in its latest backup unit
    std::u16string TARGET_LOC; ///< where the asset belongs (its catalogued path)
};
