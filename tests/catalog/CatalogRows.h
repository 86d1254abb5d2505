#pragma once
// Rows the catalogue tests put into a real catalogue through the request manager.

#include "catalog/interface/CDBAssetRec.h"
#include "catalog/interface/CDBRecords.h"
#include "catalog/requests/CDatabaseRequestManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace orquil::test {

/// A folder under the parent; its new ID (0 when the catalogue refused it, which the test reports).
inline std::int64_t AddCatalogFolder(CAssetDatabase* db, std::int64_t parent, const std::u16string& name)
{
    CDBFolderRec folder;
    folder.PRNT_ID = parent;
    folder.NAME = name;
    EXPECT_EQ(513, CDatabaseRequestManager::Global().AddFolder(db, &folder));
    return folder.FOLDER_ID;
}

/// A folder root whose name is also its system path; its new ID.
inline std::int64_t AddCatalogRoot(CAssetDatabase* db, const std::u16string& name, const std::u16string& serial,
                                   const std::u16string& type = u"Local")
{
    CDBFolderRootRec root;
    root.NAME = name;
    root.DISC_ID = serial;
    root.ROOT_TYPE = type;
    root.SYS_PATH = name;
    EXPECT_EQ(513, CDatabaseRequestManager::Global().AddFolderRoot(db, &root));
    return root.FOLD_RT_ID;
}

/// The top folder of a root.
inline std::int64_t TopFolderOf(CAssetDatabase* db, std::int64_t rootId)
{
    std::int64_t top = 0;
    EXPECT_EQ(513, CDatabaseRequestManager::Global().GetFolderID(db, rootId, u"", &top));
    return top;
}

/// A picture (file type 2) in the folder; its new ID.
inline std::int64_t AddCatalogPicture(CAssetDatabase* db, std::int64_t folder, const std::u16string& name)
{
    CDBAssetRec asset;
    asset.FOLDER_ID = folder;
    asset.FILE_TP_ID = 2;
    asset.NAME = name;
    EXPECT_EQ(513, CDatabaseRequestManager::Global().AddAsset(db, &asset));
    return asset.ASSET_ID;
}

} // namespace orquil::test
