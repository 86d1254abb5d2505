#pragma once
// What a test reads back of the catalogue's categories: the children of a category, and which of
// its own files a category is assigned to.

#include "filemodel/CDirEntry.h"
#include "filemodel/catalog/CCatalogAccess.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace orquil::test {

/// The children of a category under the root: name to identifier.
inline std::map<std::u16string, std::int64_t> ChildCategories(CCatalogAccess& gateway, std::int64_t rootId,
                                                              std::int64_t parent)
{
    std::vector<CategoryRecord> tree;
    gateway.GetCategoryTree(rootId, parent, 1, tree);
    std::map<std::u16string, std::int64_t> children;
    for (const CategoryRecord& record : tree)
        if (record.PRNT_ID == parent && record.CAT_ID != parent)
            children[record.NAME] = record.CAT_ID;
    return children;
}

/// The names (of the files given) that the category is assigned to.
inline std::set<std::string> FilesInCategory(CCatalogAccess& gateway, std::int64_t category,
                                             const std::map<std::string, DirEntryRefCountPtr>& files)
{
    std::vector<std::int64_t> assets;
    gateway.GetCategoryAssetJoinList(category, assets);
    std::set<std::string> names;
    for (const auto& [name, entry] : files)
        if (const std::int64_t id = entry->GetAssetID(1); id != 0 && std::count(assets.begin(), assets.end(), id))
            names.insert(name);
    return names;
}

} // namespace orquil::test
