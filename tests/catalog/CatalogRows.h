#pragma once
// Rows the catalogue tests put into a real catalogue through the request manager.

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

} // namespace orquil::test
