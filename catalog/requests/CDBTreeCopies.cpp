// Copies of category and keyword subtrees: every item below the copied one gets a new item under
// the copy of its parent, and the copies take over the originals' asset joins.

#include "catalog/requests/CDBContentInterfaces.h"

#include <map>
#include <vector>

// Adds one new category per item, parents first, and remembers old and new ids in copies. The
// first failing call ends the method with its code.
int CDBCategoryInterface::CopyCategoryTree(std::int64_t categoryId, std::int64_t newParentId, std::int64_t* newId)
{
    if (ReadOnly())
        return kDBReadOnly;
    // Nothing is added yet when this lookup of the top item fails.
    CDBCategoryRec top;
    int rc = GetCategoryInfo(categoryId, &top);
    if (rc != kDBSuccess)
        return rc;
    // The subtree is taken before anything is added, so a copy into itself ends.
    std::vector<std::int64_t> items{categoryId};
    if ((rc = CollectSubtree(categoryId, items)) != kDBSuccess)
        return rc;
    std::map<std::int64_t, std::int64_t> copies;
    for (std::int64_t id : items) {
        CDBCategoryRec item;
        if ((rc = GetCategoryInfo(id, &item)) != kDBSuccess)
            return rc;
        // Children look up the copy of their parent, so items must list parents before children;
        // at() throws otherwise. With 8 under 5 and 5 copied to 21, the copy of 8 goes under 21.
        const std::int64_t parent = id == categoryId ? newParentId : copies.at(item.PRNT_ID);
        CDBCategoryRec copy;
        copy.NAME = item.NAME;
        copy.ATTRS = item.ATTRS;
        if ((rc = AddCategory(parent, item.CAT_ROOTID, &copy)) != kDBSuccess)
            return rc;
        // AddCategory has put the new id into the record by now; children and asset joins need it.
        copies[id] = copy.CAT_ID;
        CDBIDVector assets;
        if ((rc = JoinedAssets(id, assets)) != kDBSuccess)
            return rc;
        if (assets.GetCount() > 0) {
            CDBIDVector target;
            target.Add(copy.CAT_ID);
            if ((rc = AddAssetsToCategory(assets.Ids().data(), assets.GetCount(), &target)) != kDBSuccess)
                return rc;
        }
    }
    // newId may be null, and it is set only after the whole subtree is copied.
    if (newId)
        *newId = copies[categoryId];
    return kDBSuccess;
}

// Same walk as CopyCategoryTree, but keywords have no root id and carry FLAGS instead of ATTRS.
int CDBKeywordInterface::CopyKeywordTree(std::int64_t keywordId, std::int64_t newParentId, std::int64_t* newId)
{
    if (ReadOnly())
        return kDBReadOnly;
    CDBKeywordRec top;
    int rc = GetKeywordInfo(keywordId, &top);
    if (rc != kDBSuccess)
        return rc;
    // The list is complete before the first add, so a copy placed below its own original is not
    // walked again.
    std::vector<std::int64_t> items{keywordId};
    if ((rc = CollectSubtree(keywordId, items)) != kDBSuccess)
        return rc;
    std::map<std::int64_t, std::int64_t> copies;
    for (std::int64_t id : items) {
        CDBKeywordRec item;
        if ((rc = GetKeywordInfo(id, &item)) != kDBSuccess)
            return rc;
        const std::int64_t parent = id == keywordId ? newParentId : copies.at(item.PRNT_ID);
        CDBKeywordRec copy;
        copy.NAME = item.NAME;
        copy.FLAGS = item.FLAGS;
        if ((rc = AddKeyword(parent, &copy)) != kDBSuccess)
            return rc;
        copies[id] = copy.KW_ID;
        CDBIDVector assets;
        if ((rc = JoinedAssets(id, assets)) != kDBSuccess)
            return rc;
        // AddAssetsToKeywords takes keyword records, so the new record itself is passed as an
        // array of one.
        if (assets.GetCount() > 0 &&
            (rc = AddAssetsToKeywords(assets.Ids().data(), assets.GetCount(), &copy, 1)) != kDBSuccess)
            return rc;
    }
    if (newId)
        *newId = copies[keywordId];
    return kDBSuccess;
}
