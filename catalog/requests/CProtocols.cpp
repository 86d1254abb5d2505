/*
 * Supplies fallback bodies for the protocol's operations. They read no argument, keep no state and
 * use no connection, so they depend on no order of calls. Output pointers stay as the caller set
 * them, which makes the returned code the one thing to look at before using a result. Several
 * names are overloaded, so a class that brings its own body for an operation has to match the full
 * parameter list, not just the name.
 */
#include "catalog/requests/CProtocols.h"

// Every slot of the base: 512, nothing for the asynchronous slots, 0 for the two string slots.

void CProtocols::SetNotificationHandlers(CNotificationHandlers*) {}

// A reserved operation fails like its neighbours, so a caller that reaches it by mistake gets an
// error and not a false success.
int CProtocols::Reserved2(CAssetDatabase*)
{
    return kDBRequestFailed;
}

int CProtocols::CreateCatalog(CAssetDatabase*)
{
    return kDBRequestFailed;
}

// The int32_t is not written. A caller that declares it without a value must not read it after
// this failure.
int CProtocols::BeginExclusiveSession(CAssetDatabase*, std::int32_t*)
{
    return kDBRequestFailed;
}

int CProtocols::BeginSession(CAssetDatabase*, std::uint32_t, std::int32_t*)
{
    return kDBRequestFailed;
}

int CProtocols::EndExclusiveSession(CAssetDatabase*)
{
    return kDBRequestFailed;
}

int CProtocols::EndSession(CAssetDatabase*)
{
    return kDBRequestFailed;
}

int CProtocols::DeleteCatalog(CAssetDatabase*)
{
    return kDBRequestFailed;
}

// Takes a string where its neighbours take a database, so it can be called without a
// CAssetDatabase. Being a reference, it cannot be null, unlike the char16_t pointers used
// elsewhere.
int CProtocols::CloseCatalogConnections(const std::u16string&)
{
    return kDBRequestFailed;
}

// Five overloads share this name. This one is picked by a record as the second argument; three
// others take an id array there, and the last takes a single id.
int CProtocols::GetAssetInfo(CAssetDatabase*, CDBAssetRec*, std::uint32_t*, CDBIDVector*)
{
    return kDBRequestFailed;
}

// Neither the record pointer nor the count is touched. With the pointer preset to null and the
// count to 0, a loop over the result runs zero times; without presets, both hold garbage.
int CProtocols::GetAssetInfo(CAssetDatabase*, const std::int64_t*, int, const CDBIDVector*, CDBAssetRec**, int*)
{
    return kDBRequestFailed;
}

// Differs from the overload above by the uint32_t that stands between the id vector and the
// outputs.
int CProtocols::GetAssetInfo(CAssetDatabase*, const std::int64_t*, int, const CDBIDVector*, std::uint32_t,
                             CDBAssetRec**, int*)
{
    return kDBRequestFailed;
}

// Has seven parameters like the overload before it and differs only in the last two. Passing
// nullptr for both would fit either one equally well, and the call would not compile.
int CProtocols::GetAssetInfo(CAssetDatabase*, const std::int64_t*, int, const CDBIDVector*, std::uint32_t, CDBIDVector*,
                             CDBIDVector*)
{
    return kDBRequestFailed;
}

int CProtocols::GetAssetInfo(CAssetDatabase*, std::int64_t, std::uint32_t*, const std::int64_t*, int, CDBAssetRec*)
{
    return kDBRequestFailed;
}

// Takes two id arrays, each directly followed by its own count, so the two may differ in length.
// Exchanging the pairs still compiles.
int CProtocols::GetAssetBasicInfo(CAssetDatabase*, const std::int64_t*, int, const std::int64_t*, int,
                                  CDBAssetBasicRec**, int*)
{
    return kDBRequestFailed;
}

int CProtocols::AddAsset(CAssetDatabase*, CDBAssetRec*)
{
    return kDBRequestFailed;
}

int CProtocols::EditAsset(CAssetDatabase*, CDBAssetRec*)
{
    return kDBRequestFailed;
}

int CProtocols::Reserved18(CAssetDatabase*)
{
    return kDBRequestFailed;
}

// A single int follows the two arrays, so there is no way to give them separate lengths.
int CProtocols::UpdateAssets(CAssetDatabase*, const std::int64_t*, const std::int32_t*, int)
{
    return kDBRequestFailed;
}

// The records are not const, so an implementation may write into them; this one leaves them as
// they are.
int CProtocols::UpdateAssets(CAssetDatabase*, CDBAssetRec*, int, int*, int, std::uint32_t)
{
    return kDBRequestFailed;
}

int CProtocols::DeleteAsset(CAssetDatabase*, const std::int64_t*, int)
{
    return kDBRequestFailed;
}

// The ids come in a vector that knows its own length, whereas DeleteAsset takes a bare pointer and
// a count.
int CProtocols::SetAssetFolder(CAssetDatabase*, const CDBIDVector*, std::int64_t)
{
    return kDBRequestFailed;
}

// A call that ends in plain 0, 0 selects the map overload below, not this one: 0 converts equally
// well to uint32_t and to a null pointer, and the int at the end is then an exact match. Write 0u,
// 0u to reach this overload.
int CProtocols::InitFields(CAssetDatabase*, CDBAssetRec*, std::uint32_t, std::uint32_t)
{
    return kDBRequestFailed;
}

int CProtocols::InitFields(CAssetDatabase*, CDBAssetRec*, CDBFieldValueRecMap**, int)
{
    return kDBRequestFailed;
}

// The two int64_t arguments stand side by side, so an exchanged pair goes unnoticed by the
// compiler.
int CProtocols::CopyAsset(CAssetDatabase*, std::int64_t, std::int64_t, const char16_t*, CDBAssetRec*)
{
    return kDBRequestFailed;
}

int CProtocols::UpdateAssetsAndNotify(CAssetDatabase*, const std::int64_t*, int, CDBAssetRec*)
{
    return kDBRequestFailed;
}

int CProtocols::GetScanInfo(CAssetDatabase*, CDBScanInfoRequest*)
{
    return kDBRequestFailed;
}

int CProtocols::GetRatingStatusList(CAssetDatabase*, const std::int64_t*, int, CDBStatusMap*)
{
    return kDBRequestFailed;
}

int CProtocols::UpdateFileAndImageTypes(CAssetDatabase*, CDBAssetRec*)
{
    return kDBRequestFailed;
}

// The call-back is neither called nor stored, so no report with done set to 1 comes. A caller must
// not wait for one, although CLocalProtocols::GetAssetListAsync makes a closing report even when
// it cannot allocate its request.
void CProtocols::GetAssetListAsync(CAssetDatabase*, DBAsyncCallback, void*, const CDBAssetListQuery*) {}

// No pointer is used after the return, so text and ids may be freed at once. The context needs
// care: if only the call-back would free it, it is never freed.
void CProtocols::FullTextSearchAsync(CAssetDatabase*, DBAsyncCallback, void*, const char16_t*, std::int32_t,
                                     const std::int64_t*, int)
{
}

// Unlike the asynchronous form, this one tells the caller that nothing was done. The vector is not
// cleared: three ids left from an earlier call are still there afterwards.
int CProtocols::GetAssetList(CAssetDatabase*, const CDBAssetListQuery*, CDBIDVector*)
{
    return kDBRequestFailed;
}

int CProtocols::GetAssetID(CAssetDatabase*, std::int64_t, const char16_t*, std::int64_t*)
{
    return kDBRequestFailed;
}

int CProtocols::GetDateCount(CAssetDatabase*, CDBTimestamp, CDBTimestamp, std::int32_t, CDBDateCountRec**, std::int32_t*,
                             std::int32_t, const CDBDateFilter*)
{
    return kDBRequestFailed;
}

// Two timestamps go in by value and two are pointers for the answer. Within each pair the types
// are equal, so their order is up to the caller.
int CProtocols::GetDateRange(CAssetDatabase*, CDBTimestamp, CDBTimestamp, CDBTimestamp*, CDBTimestamp*, std::int32_t,
                             const CDBDateFilter*)
{
    return kDBRequestFailed;
}

// Shares its parameter list with GetPreviousDate, so calling one for the other compiles without a
// word.
int CProtocols::GetNextDate(CAssetDatabase*, CDBTimestamp, CDBTimestamp, CDBTimestamp*, std::int32_t, const CDBDateFilter*)
{
    return kDBRequestFailed;
}

int CProtocols::GetPreviousDate(CAssetDatabase*, CDBTimestamp, CDBTimestamp, CDBTimestamp*, std::int32_t,
                                 const CDBDateFilter*)
{
    return kDBRequestFailed;
}

int CProtocols::GetAssetIDList(CAssetDatabase*, std::int64_t, CDBIDVector*)
{
    return kDBRequestFailed;
}

int CProtocols::GetBrowseInfo(CAssetDatabase*, const std::int64_t*, int, CDBAssetBasicRec**, int*)
{
    return kDBRequestFailed;
}

// The two const vectors are input and the third is the output. AreAssetsInKeywords has the same
// list of parameters, so the types do not show which of the two was meant.
int CProtocols::AreAssetsInCategories(CAssetDatabase*, const CDBIDVector*, const CDBIDVector*, CDBIDVector*)
{
    return kDBRequestFailed;
}

int CProtocols::AreAssetsInKeywords(CAssetDatabase*, const CDBIDVector*, const CDBIDVector*, CDBIDVector*)
{
    return kDBRequestFailed;
}

int CProtocols::GetTaggedAssets(CAssetDatabase*, CDBIDVector*)
{
    return kDBRequestFailed;
}

int CProtocols::GetAutoCategoryItems(CAssetDatabase*, std::int64_t, std::vector<std::u16string>*)
{
    return kDBRequestFailed;
}

// The count is not set to 0, so the failing code is what tells an unknown count from an empty
// catalogue.
int CProtocols::GetAssetCount(CAssetDatabase*, std::int32_t*)
{
    return kDBRequestFailed;
}

int CProtocols::GetFieldSetFieldList(CAssetDatabase*, CDBFieldSetFieldRec**, int*)
{
    return kDBRequestFailed;
}

int CProtocols::GetFieldSetFieldIDsOrderByClientID(CAssetDatabase*, CDBIDVector*, CDBIDVector*)
{
    return kDBRequestFailed;
}

int CProtocols::GetFieldSetFieldInfo(CAssetDatabase*, std::int64_t, CDBFieldSetFieldRec*)
{
    return kDBRequestFailed;
}

int CProtocols::DeleteFieldSetFields(CAssetDatabase*, const std::int64_t*, int)
{
    return kDBRequestFailed;
}

int CProtocols::UpdateClientID(CAssetDatabase*, CDBFieldSetFieldRec*, std::int32_t)
{
    return kDBRequestFailed;
}

// Two record arrays of one type are passed, each with its count right behind it. With two records
// in the first and three in the second, the counts are 2 and 3 in that order.
int CProtocols::AddFieldSetFields(CAssetDatabase*, CDBFieldSetFieldRec*, int, CDBFieldSetFieldRec*, int)
{
    return kDBRequestFailed;
}

int CProtocols::GetThumbDefnList(CAssetDatabase*, CDBThumbDefnRec**, int*)
{
    return kDBRequestFailed;
}

int CProtocols::AddThumbDefn(CAssetDatabase*, CDBThumbDefnRec*)
{
    return kDBRequestFailed;
}

int CProtocols::EditThumbDefn(CAssetDatabase*, CDBThumbDefnRec*)
{
    return kDBRequestFailed;
}

int CProtocols::DeleteThumbDefn(CAssetDatabase*, CDBThumbDefnRec*)
{
    return kDBRequestFailed;
}

// The number of arguments alone selects among the three overloads of this name: five here, four
// for the byte vector and three for a single id with a record.
int CProtocols::GetThumbnailInfo(CAssetDatabase*, std::int64_t, std::int64_t, const char16_t*, CDBThumbnailRec*)
{
    return kDBRequestFailed;
}

// The byte vector keeps its former content, so bytes from an earlier call could be taken for this
// one's result if the code is ignored.
int CProtocols::GetThumbnailInfo(CAssetDatabase*, std::int64_t, std::int64_t, std::vector<std::uint8_t>*)
{
    return kDBRequestFailed;
}

int CProtocols::GetThumbnailInfo(CAssetDatabase*, std::int64_t, CDBThumbnailRec*)
{
    return kDBRequestFailed;
}

int CProtocols::AddThumbnail(CAssetDatabase*, CDBThumbnailRec*)
{
    return kDBRequestFailed;
}

int CProtocols::EditThumbnail(CAssetDatabase*, CDBThumbnailRec*)
{
    return kDBRequestFailed;
}

int CProtocols::DeleteThumbnail(CAssetDatabase*, std::int64_t, std::int64_t)
{
    return kDBRequestFailed;
}

// The answer belongs in the int32_t, not in the return value. Testing the returned 512 as a truth
// value would read as yes.
int CProtocols::DoesThumbnailExist(CAssetDatabase*, std::int64_t, std::int64_t, std::int32_t*)
{
    return kDBRequestFailed;
}

int CProtocols::GetTotalThumbnailSize(CAssetDatabase*, const std::int64_t*, int, double*)
{
    return kDBRequestFailed;
}

// The caller provides the record array and its length here, unlike the list operations, which hand
// an array back through a double pointer. There is thus nothing to release after a failure.
int CProtocols::GetThumbnailBatch(CAssetDatabase*, std::int64_t, CDBThumbnailRec*, int)
{
    return kDBRequestFailed;
}

int CProtocols::SetThumbnailInfo(CAssetDatabase*, CDBThumbnailRec*)
{
    return kDBRequestFailed;
}

int CProtocols::DoAnyThumbnailsExistInFolder(CAssetDatabase*, std::int64_t, std::int32_t*, std::uint32_t)
{
    return kDBRequestFailed;
}

int CProtocols::DeleteThumbnailsInFolder(CAssetDatabase*, std::int64_t, std::uint32_t)
{
    return kDBRequestFailed;
}

// Counts into an int64_t, whereas GetAssetCount uses an int32_t, so the two cannot share a
// variable.
int CProtocols::GetThumbnailCount(CAssetDatabase*, std::int64_t*, std::uint32_t)
{
    return kDBRequestFailed;
}

int CProtocols::GetThumbnailSizes(CAssetDatabase*, CDBThumbnailRec*)
{
    return kDBRequestFailed;
}

int CProtocols::GetDateInfoList(CAssetDatabase*, const CDBDateRangeRec*, CDBDateInfoRec**, int*)
{
    return kDBRequestFailed;
}

int CProtocols::GetDateInfoListByDate(CAssetDatabase*, CDBDate, CDBDateInfoRec**, int*)
{
    return kDBRequestFailed;
}

int CProtocols::AddDateInfo(CAssetDatabase*, CDBDateInfoRec*)
{
    return kDBRequestFailed;
}

int CProtocols::EditDateInfo(CAssetDatabase*, CDBDateInfoRec*)
{
    return kDBRequestFailed;
}

int CProtocols::DeleteDateInfo(CAssetDatabase*, std::int64_t)
{
    return kDBRequestFailed;
}

// The record comes before the date, the reverse of GetDateInfoByDate. The types differ, so a
// mix-up does not compile.
int CProtocols::UpdateDateInfoByDate(CAssetDatabase*, CDBDateInfoRec*, CDBDate)
{
    return kDBRequestFailed;
}

int CProtocols::DeleteDateInfoByDate(CAssetDatabase*, CDBDate)
{
    return kDBRequestFailed;
}

int CProtocols::GetDateInfoByID(CAssetDatabase*, std::int64_t, CDBDateInfoRec*, CDBIDVector*)
{
    return kDBRequestFailed;
}

int CProtocols::GetDateInfoByDate(CAssetDatabase*, CDBDate, CDBDateInfoRec*, CDBIDVector*)
{
    return kDBRequestFailed;
}

int CProtocols::UpdateDateInfoRecs(CAssetDatabase*, CDBDateInfoRec*, int)
{
    return kDBRequestFailed;
}

int CProtocols::FillCalendarThumbnail(CAssetDatabase*, CDBDateInfoRec*, CDBIDVector*)
{
    return kDBRequestFailed;
}

int CProtocols::GetFolderRootRec(CAssetDatabase*, std::int64_t, CDBFolderRootRec*)
{
    return kDBRequestFailed;
}

int CProtocols::GetFolderRootList(CAssetDatabase*, CDBFolderRootRec**, int*)
{
    return kDBRequestFailed;
}

// The operation after this one has the same parameter list, so only the name tells the two apart.
int CProtocols::GetFolderRootByDBPath(CAssetDatabase*, const char16_t*, CDBFolderRootRec*)
{
    return kDBRequestFailed;
}

int CProtocols::GetVaultrineFolderRoot(CAssetDatabase*, const char16_t*, CDBFolderRootRec*)
{
    return kDBRequestFailed;
}

int CProtocols::AddFolderRoot(CAssetDatabase*, CDBFolderRootRec*)
{
    return kDBRequestFailed;
}

int CProtocols::EditFolderRoot(CAssetDatabase*, CDBFolderRootRec*)
{
    return kDBRequestFailed;
}

int CProtocols::DeleteFolderRoot(CAssetDatabase*, std::int64_t)
{
    return kDBRequestFailed;
}

int CProtocols::GetLocalFolderRootRecs(CAssetDatabase*, CDBFolderRootRec**, int*)
{
    return kDBRequestFailed;
}

// This overload takes an id and a text; the other one of this name, further down, takes the text
// alone.
int CProtocols::GetFolderID(CAssetDatabase*, std::int64_t, const char16_t*, std::int64_t*)
{
    return kDBRequestFailed;
}

// A plain 0 as second argument is ambiguous between this overload and the one with a lone id,
// since it converts equally well to a pointer and to int64_t. nullptr selects this one, a typed
// int64_t the other.
int CProtocols::GetFolderInfo(CAssetDatabase*, const char16_t*, CDBFolderRec*)
{
    return kDBRequestFailed;
}

int CProtocols::GetFolderInfo(CAssetDatabase*, std::int64_t, const char16_t*, CDBFolderRec*)
{
    return kDBRequestFailed;
}

int CProtocols::GetFolderInfo(CAssetDatabase*, std::int64_t, CDBFolderRec*)
{
    return kDBRequestFailed;
}

// The string is not emptied, so a path from an earlier call remains in it.
int CProtocols::GetFolderPath(CAssetDatabase*, std::int64_t, std::u16string*)
{
    return kDBRequestFailed;
}

int CProtocols::AddFolder(CAssetDatabase*, CDBFolderRec*)
{
    return kDBRequestFailed;
}

int CProtocols::EditFolder(CAssetDatabase*, CDBFolderRec*)
{
    return kDBRequestFailed;
}

int CProtocols::DeleteFolder(CAssetDatabase*, std::int64_t)
{
    return kDBRequestFailed;
}

int CProtocols::GetFolderTree(CAssetDatabase*, std::int64_t, CDBFolderRec**, int*)
{
    return kDBRequestFailed;
}

// Both ids have one type, so the compiler cannot tell a tree from its destination; the order has
// to be checked by hand.
int CProtocols::MoveFolderTree(CAssetDatabase*, std::int64_t, std::int64_t)
{
    return kDBRequestFailed;
}

int CProtocols::GetFolderID(CAssetDatabase*, const char16_t*, std::int64_t*)
{
    return kDBRequestFailed;
}

// Id and state are both integers. Exchanged, they still compile, and an id beyond 32 bits would
// lose its upper half on the way.
int CProtocols::SetFolderExclusionState(CAssetDatabase*, std::int64_t, std::int32_t)
{
    return kDBRequestFailed;
}

int CProtocols::GetChildList(CAssetDatabase*, std::int64_t, CDBFolderRec**, int*)
{
    return kDBRequestFailed;
}

int CProtocols::GetExclusionPaths(CAssetDatabase*, std::int64_t, std::vector<std::u16string>*)
{
    return kDBRequestFailed;
}

int CProtocols::RebindFolder(CAssetDatabase*, std::int64_t, const char16_t*)
{
    return kDBRequestFailed;
}

// Three of the parameters are writable: two id vectors and one int64_t. None changes here, so a
// caller that repeats the call with the same vectors keeps the old ids.
int CProtocols::GetOfflineEditList(CAssetDatabase*, CDBIDVector*, std::uint32_t, std::int64_t*, CDBIDVector*)
{
    return kDBRequestFailed;
}

// A null text is never looked at here, while CLocalProtocols turns it into an empty string before
// using it.
int CProtocols::GetFileTypeList(CAssetDatabase*, const char16_t*, CDBFileTypeRec**, int*)
{
    return kDBRequestFailed;
}

int CProtocols::AddFileType(CAssetDatabase*, CDBFileTypeRec*)
{
    return kDBRequestFailed;
}

int CProtocols::EditFileType(CAssetDatabase*, CDBFileTypeRec*)
{
    return kDBRequestFailed;
}

int CProtocols::DeleteFileType(CAssetDatabase*, std::int64_t)
{
    return kDBRequestFailed;
}

int CProtocols::GetAssetTypeList(CAssetDatabase*, CDBAssetTypeRec**, int*)
{
    return kDBRequestFailed;
}

int CProtocols::AddAssetType(CAssetDatabase*, CDBAssetTypeRec*)
{
    return kDBRequestFailed;
}

int CProtocols::EditAssetType(CAssetDatabase*, CDBAssetTypeRec*)
{
    return kDBRequestFailed;
}

int CProtocols::DeleteAssetType(CAssetDatabase*, std::int64_t)
{
    return kDBRequestFailed;
}

// CLocalProtocols names the first id as the asset type and the second as the file type. Any other
// implementation has to keep that order, since the types do not enforce it.
int CProtocols::AddFileTypeToAssetType(CAssetDatabase*, std::int64_t, std::int64_t)
{
    return kDBRequestFailed;
}

int CProtocols::RemoveFileTypeFromAssetType(CAssetDatabase*, std::int64_t, std::int64_t)
{
    return kDBRequestFailed;
}

int CProtocols::GetFileTypeListForAssetType(CAssetDatabase*, std::int64_t, CDBFileTypeRec**, int*)
{
    return kDBRequestFailed;
}

int CProtocols::GetCategoryRootList(CAssetDatabase*, CDBCategoryRootRec**, int*)
{
    return kDBRequestFailed;
}

int CProtocols::AddCategoryRoot(CAssetDatabase*, CDBCategoryRootRec*, std::int64_t*, std::uint32_t)
{
    return kDBRequestFailed;
}

int CProtocols::EditCategoryRoot(CAssetDatabase*, CDBCategoryRootRec*)
{
    return kDBRequestFailed;
}

int CProtocols::DeleteCategoryRoot(CAssetDatabase*, std::int64_t)
{
    return kDBRequestFailed;
}

int CProtocols::GetCategoryIDByRootID(CAssetDatabase*, std::int64_t, std::int64_t*)
{
    return kDBRequestFailed;
}

int CProtocols::GetCategoryInfo(CAssetDatabase*, std::int64_t, CDBCategoryRec*)
{
    return kDBRequestFailed;
}

int CProtocols::AddCategory(CAssetDatabase*, std::int64_t, std::int64_t, CDBCategoryRec*)
{
    return kDBRequestFailed;
}

int CProtocols::EditCategory(CAssetDatabase*, CDBCategoryRec*)
{
    return kDBRequestFailed;
}

// The second number is a 32-bit one and no id. As with SetFolderExclusionState, exchanging the two
// compiles.
int CProtocols::DeleteCategory(CAssetDatabase*, std::int64_t, std::int32_t)
{
    return kDBRequestFailed;
}

// The caller passes its own tree object, in contrast to GetFolderTree, which returns an array and
// a count. What the tree held before stays in it.
int CProtocols::GetCategoryTree(CAssetDatabase*, std::int64_t, std::uint32_t, CDBCategoryTree*)
{
    return kDBRequestFailed;
}

int CProtocols::MoveCategoryTree(CAssetDatabase*, std::int64_t, std::int64_t)
{
    return kDBRequestFailed;
}

// The first ids come as pointer and count, the second ones as a vector, so these two sets cannot
// be exchanged by accident.
int CProtocols::AddAssetsToCategory(CAssetDatabase*, const std::int64_t*, int, const CDBIDVector*)
{
    return kDBRequestFailed;
}

int CProtocols::RemoveAssetsFromCategory(CAssetDatabase*, const std::int64_t*, int, const CDBIDVector*)
{
    return kDBRequestFailed;
}

// Expects a pointer for the order, while SetSortOrder takes the number itself.
int CProtocols::GetSortOrder(CAssetDatabase*, std::int64_t, std::int64_t, std::int32_t*)
{
    return kDBRequestFailed;
}

int CProtocols::SetSortOrder(CAssetDatabase*, std::int64_t, std::int64_t, std::int32_t)
{
    return kDBRequestFailed;
}

// Has the same parameters as GetRatingStatusList and GetKeywordStatusList, so a call to the wrong
// one of the three compiles. The map is not emptied.
int CProtocols::GetCategoryStatusList(CAssetDatabase*, const std::int64_t*, int, CDBStatusMap*)
{
    return kDBRequestFailed;
}

int CProtocols::CopyCategoryTree(CAssetDatabase*, std::int64_t, std::int64_t, std::int64_t*)
{
    return kDBRequestFailed;
}

int CProtocols::MergeCategories(CAssetDatabase*, std::int64_t, std::int64_t)
{
    return kDBRequestFailed;
}

// Ids and answers are separate arrays with one int for both. The answers are not reset to 0, so
// earlier ones stay in the array after this failure.
int CProtocols::IsAssetCategorized(CAssetDatabase*, const std::int64_t*, std::int32_t*, int)
{
    return kDBRequestFailed;
}

int CProtocols::UncategorizeAssets(CAssetDatabase*, const std::int64_t*, int, const CDBIDVector*)
{
    return kDBRequestFailed;
}

int CProtocols::GetCategoryAssetJoinList(CAssetDatabase*, std::int64_t, std::uint32_t, CDBIDVector*)
{
    return kDBRequestFailed;
}

int CProtocols::GetKeywordRootRecList(CAssetDatabase*, CDBKeywordRec**, int*)
{
    return kDBRequestFailed;
}

int CProtocols::GetKeywordInfo(CAssetDatabase*, std::int64_t, CDBKeywordRec*)
{
    return kDBRequestFailed;
}

int CProtocols::AddKeyword(CAssetDatabase*, std::int64_t, CDBKeywordRec*)
{
    return kDBRequestFailed;
}

int CProtocols::EditKeyword(CAssetDatabase*, CDBKeywordRec*)
{
    return kDBRequestFailed;
}

int CProtocols::DeleteKeyword(CAssetDatabase*, std::int64_t, std::int32_t)
{
    return kDBRequestFailed;
}

int CProtocols::GetKeywordTree(CAssetDatabase*, std::int64_t, std::uint32_t, CDBKeywordTree*)
{
    return kDBRequestFailed;
}

int CProtocols::MoveKeywordTree(CAssetDatabase*, std::int64_t, std::int64_t)
{
    return kDBRequestFailed;
}

int CProtocols::CopyKeywordTree(CAssetDatabase*, std::int64_t, std::int64_t, std::int64_t*)
{
    return kDBRequestFailed;
}

int CProtocols::MergeKeywords(CAssetDatabase*, std::int64_t, std::int64_t)
{
    return kDBRequestFailed;
}

// The keyword records are const, so nothing can be handed back through them; AddKeyword takes a
// writable record instead.
int CProtocols::AddAssetToKeywords(CAssetDatabase*, std::int64_t, const CDBKeywordRec*, int)
{
    return kDBRequestFailed;
}

int CProtocols::AddAssetsToKeywords(CAssetDatabase*, const std::int64_t*, int, const CDBKeywordRec*, int)
{
    return kDBRequestFailed;
}

// The single id stands before the array here, whereas AddAssetsToKeywords begins with the array.
int CProtocols::RemoveAssetsFromKeyword(CAssetDatabase*, std::int64_t, const std::int64_t*, int)
{
    return kDBRequestFailed;
}

int CProtocols::RemoveAssetsKeywords(CAssetDatabase*, const std::int64_t*, int)
{
    return kDBRequestFailed;
}

int CProtocols::GetKeywordStatusList(CAssetDatabase*, const std::int64_t*, int, CDBStatusMap*)
{
    return kDBRequestFailed;
}

int CProtocols::GetLookupListList(CAssetDatabase*, CDBLookupListRec**, int*)
{
    return kDBRequestFailed;
}

int CProtocols::AddLookupList(CAssetDatabase*, CDBLookupListRec*)
{
    return kDBRequestFailed;
}

int CProtocols::EditLookupList(CAssetDatabase*, CDBLookupListRec*)
{
    return kDBRequestFailed;
}

int CProtocols::DeleteLookupList(CAssetDatabase*, std::int64_t)
{
    return kDBRequestFailed;
}

int CProtocols::GetLookupListItemList(CAssetDatabase*, std::int64_t, CDBLookupListItemRec**, int*)
{
    return kDBRequestFailed;
}

// Takes a collection that the caller owns, where the overload above returns an array and a count
// through two pointers.
int CProtocols::GetLookupListItemList(CAssetDatabase*, std::int64_t, CDBLookupListItemCollection*)
{
    return kDBRequestFailed;
}

int CProtocols::GetLookupListItemInfo(CAssetDatabase*, std::int64_t, CDBLookupListItemRec*)
{
    return kDBRequestFailed;
}

int CProtocols::AddLookupListItem(CAssetDatabase*, CDBLookupListItemRec*)
{
    return kDBRequestFailed;
}

int CProtocols::EditLookupListItem(CAssetDatabase*, CDBLookupListItemRec*)
{
    return kDBRequestFailed;
}

int CProtocols::DeleteLookupListItem(CAssetDatabase*, std::int64_t)
{
    return kDBRequestFailed;
}

// From here to OptimizeWordTableAsync the operations end without a sign: no call-back, no code.
// Where a form that returns int exists, as for OptimizeDB, it is the one that shows that nothing
// was done.
void CProtocols::GetOrphanAssetCheckRecMapAsync(CAssetDatabase*, DBAsyncCallback, void*, const std::int64_t*, int) {}

void CProtocols::RestoreGenerateRestoreRecsAsync(CAssetDatabase*, DBAsyncCallback, void*, const char16_t*,
                                                 std::uint32_t)
{
}

void CProtocols::OptimizeDBAsync(CAssetDatabase*, DBAsyncCallback, void*, std::uint32_t) {}

// After the call-back and its context the parameters are those of ExportCatalog, in the same
// order. The three int32_t in a row can be exchanged unnoticed.
void CProtocols::ExportCatalogAsync(CAssetDatabase*, DBAsyncCallback, void*, std::int32_t, std::int32_t, std::int32_t,
                                    const char16_t*, const std::int64_t*, int, const char16_t*, const char16_t*)
{
}

void CProtocols::ImportCatalogAsync(CAssetDatabase*, DBAsyncCallback, void*, std::int32_t, const char16_t*,
                                    std::int32_t, std::int32_t, const char16_t*, const char16_t*, std::int64_t)
{
}

// Corresponds to the BackupCatalog overload that starts with an int64_t, not to the one that
// starts with a text.
void CProtocols::BackupCatalogAsync(CAssetDatabase*, DBAsyncCallback, void*, std::int64_t, const char16_t*,
                                    std::uint32_t)
{
}

void CProtocols::RestoreCatalogAsync(CAssetDatabase*, DBAsyncCallback, void*, const char16_t*, std::uint32_t) {}

// Its arguments match the shorter ConvertDatabase; the longer one adds a vector of strings that
// has no counterpart here.
void CProtocols::ConvertDatabaseAsync(CAssetDatabase*, DBAsyncCallback, void*, std::int32_t, const char16_t*,
                                      const char16_t*, const CDBConverterIDs*)
{
}

void CProtocols::ImportCatalogFromConnectionAsync(CAssetDatabase*, DBAsyncCallback, void*, std::uint16_t,
                                                  const char16_t*, std::int32_t, std::int64_t)
{
}

void CProtocols::BackupGenerateBackupRecsAsync(CAssetDatabase*, DBAsyncCallback, void*, const char16_t*, std::int64_t,
                                               std::int64_t)
{
}

void CProtocols::ConvertVaultrineAsync(CAssetDatabase*, DBAsyncCallback, void*, const char16_t*, const char16_t*,
                                       const char16_t*, const CDBConverterIDs*)
{
}

void CProtocols::OptimizeWordTableAsync(CAssetDatabase*, DBAsyncCallback, void*) {}

int CProtocols::GetReScanVector(CAssetDatabase*, CDBIDVector*)
{
    return kDBRequestFailed;
}

// The map is neither read nor kept, so it may be destroyed as soon as the call returns.
int CProtocols::SetImageTypeMap(CAssetDatabase*, const std::map<std::u16string, int>*)
{
    return kDBRequestFailed;
}

int CProtocols::GetVaultrineVersion(CAssetDatabase*, const char16_t*, std::int32_t*)
{
    return kDBRequestFailed;
}

int CProtocols::ConvertDatabase(CAssetDatabase*, std::int32_t, const char16_t*, const char16_t*, const CDBConverterIDs*)
{
    return kDBRequestFailed;
}

int CProtocols::BackupInit(CAssetDatabase*, std::int32_t*)
{
    return kDBRequestFailed;
}

// Fails just as BackupInit does, so a clean-up path that calls it must not take the failure as a
// reason to try again.
int CProtocols::BackupUninit(CAssetDatabase*, bool)
{
    return kDBRequestFailed;
}

// Both overloads have four parameters; the second decides. A text there selects this one, an
// int64_t the next.
int CProtocols::BackupCatalog(CAssetDatabase*, const char16_t*, std::uint32_t, const char16_t*)
{
    return kDBRequestFailed;
}

int CProtocols::BackupCatalog(CAssetDatabase*, std::int64_t, const char16_t*, std::uint32_t)
{
    return kDBRequestFailed;
}

int CProtocols::ExportCatalog(CAssetDatabase*, std::int32_t, std::int32_t, std::int32_t, const char16_t*,
                              const std::int64_t*, int, const char16_t*, const char16_t*)
{
    return kDBRequestFailed;
}

int CProtocols::BackupAddAssetBackupRecs(CAssetDatabase*, const CDBBackupAssetRec*, int)
{
    return kDBRequestFailed;
}

int CProtocols::BackupGenerateBackupRecs(CAssetDatabase*, const char16_t*, std::int64_t, std::int64_t)
{
    return kDBRequestFailed;
}

// The incremental counterpart below has the same parameter list. Time and text are both left
// alone, so neither can show that no backup was found.
int CProtocols::GetLastFullBackupInfo(CAssetDatabase*, CDBTimestamp*, std::u16string*)
{
    return kDBRequestFailed;
}

int CProtocols::GetLastIncrementalBackupInfo(CAssetDatabase*, CDBTimestamp*, std::u16string*)
{
    return kDBRequestFailed;
}

int CProtocols::OptimizeDB(CAssetDatabase*, std::uint32_t)
{
    return kDBRequestFailed;
}

// Two id arrays of equal type, each with its count. Exchanging the pairs compiles and would apply
// each set to the wrong kind of id.
int CProtocols::RemoveOrphans(CAssetDatabase*, const std::int64_t*, int, const std::int64_t*, int)
{
    return kDBRequestFailed;
}

int CProtocols::RestoreCatalog(CAssetDatabase*, const char16_t*)
{
    return kDBRequestFailed;
}

// The overload without the uint32_t is a separate body, not a call to this one, so a class that
// replaces one has to replace the other as well.
int CProtocols::RestoreCatalog(CAssetDatabase*, const char16_t*, std::uint32_t)
{
    return kDBRequestFailed;
}

int CProtocols::ImportCatalog(CAssetDatabase*, std::int32_t, const char16_t*, std::int32_t, std::int32_t,
                              const char16_t*, const char16_t*, std::int64_t)
{
    return kDBRequestFailed;
}

int CProtocols::GetImportLocalFolderRootList(CAssetDatabase*, std::int32_t, const char16_t*, CDBFolderRootList*)
{
    return kDBRequestFailed;
}

int CProtocols::GetConvertFolderRootList(CAssetDatabase*, std::int32_t, const char16_t*, CDBFolderRootList*)
{
    return kDBRequestFailed;
}

// Only the vector of strings at the end separates this overload from the earlier ConvertDatabase.
// It is not cleared, so its size says nothing about this call.
int CProtocols::ConvertDatabase(CAssetDatabase*, std::int32_t, const char16_t*, const char16_t*, const CDBConverterIDs*,
                                std::vector<std::u16string>*)
{
    return kDBRequestFailed;
}

int CProtocols::ImportCatalogFromCD(CAssetDatabase*, const char16_t*, const char16_t*, std::uint32_t)
{
    return kDBRequestFailed;
}

int CProtocols::RemoveFolderContents(CAssetDatabase*, const std::int64_t*, int)
{
    return kDBRequestFailed;
}

int CProtocols::UpgradeDatabase(CAssetDatabase*)
{
    return kDBRequestFailed;
}

// Four double pointers of one type follow each other and none is written. Doubles declared without
// a value stay undefined, and the order of the four is unchecked.
int CProtocols::GetBackupSize(CAssetDatabase*, const CDBBackupUnitRec*, double*, double*, double*, double*)
{
    return kDBRequestFailed;
}

int CProtocols::GetBackupList(CAssetDatabase*, std::vector<CDBBackupUnitRec>*)
{
    return kDBRequestFailed;
}

int CProtocols::AddBackupUnit(CAssetDatabase*, std::int64_t, CDBBackupUnitRec*)
{
    return kDBRequestFailed;
}

int CProtocols::RemoveBackupUnit(CAssetDatabase*, std::int64_t)
{
    return kDBRequestFailed;
}

int CProtocols::GetBackupAssets(CAssetDatabase*, std::int64_t, CDBIDVector*)
{
    return kDBRequestFailed;
}

int CProtocols::AddBackupAssetInfo(CAssetDatabase*, const CDBIDVector*, CDBBackupUnitRec*)
{
    return kDBRequestFailed;
}

// The output vector stands between two const id vectors, so the last argument is input here,
// contrary to most neighbours.
int CProtocols::GetRestoreAssets(CAssetDatabase*, const CDBIDVector*, std::vector<CDBRestoreAssetRec>*,
                                 const CDBIDVector*)
{
    return kDBRequestFailed;
}

int CProtocols::AddBackupSpanDiscID(CAssetDatabase*, std::int64_t, const char16_t*)
{
    return kDBRequestFailed;
}

int CProtocols::RebindSpecialFolder(CAssetDatabase*, const char16_t*, const char16_t*)
{
    return kDBRequestFailed;
}

int CProtocols::ResetRipInfo(CAssetDatabase*, std::int32_t*)
{
    return kDBRequestFailed;
}

int CProtocols::GetSyncDeviceList(CAssetDatabase*, CDBSyncDeviceRec**, int*)
{
    return kDBRequestFailed;
}

int CProtocols::AddSyncDevice(CAssetDatabase*, CDBSyncDeviceRec*)
{
    return kDBRequestFailed;
}

int CProtocols::EditSyncDevice(CAssetDatabase*, CDBSyncDeviceRec*)
{
    return kDBRequestFailed;
}

int CProtocols::DeleteSyncDevice(CAssetDatabase*, std::int64_t)
{
    return kDBRequestFailed;
}

// The uint32_t comes between the id and the outputs. No array is handed back, so there is none to
// free.
int CProtocols::GetJoinSyncDeviceAssetListBySyncDevice(CAssetDatabase*, std::int64_t, std::uint32_t,
                                                       CDBJoinSyncDeviceAssetRec**, int*)
{
    return kDBRequestFailed;
}

int CProtocols::GetJoinSyncDeviceAssetInfo(CAssetDatabase*, std::int64_t, CDBJoinSyncDeviceAssetRec*)
{
    return kDBRequestFailed;
}

int CProtocols::AddJoinSyncDeviceAsset(CAssetDatabase*, CDBJoinSyncDeviceAssetRec*)
{
    return kDBRequestFailed;
}

int CProtocols::EditJoinSyncDeviceAsset(CAssetDatabase*, CDBJoinSyncDeviceAssetRec*)
{
    return kDBRequestFailed;
}

int CProtocols::DeleteJoinSyncDeviceAsset(CAssetDatabase*, std::int64_t)
{
    return kDBRequestFailed;
}

int CProtocols::DeleteJoinRecsMarkedForDeletion(CAssetDatabase*, std::int64_t)
{
    return kDBRequestFailed;
}

int CProtocols::GetActivityList(CAssetDatabase*, CDBActivityRec**, int*)
{
    return kDBRequestFailed;
}

int CProtocols::AddActivity(CAssetDatabase*, CDBActivityRec*)
{
    return kDBRequestFailed;
}

int CProtocols::EditActivity(CAssetDatabase*, CDBActivityRec*)
{
    return kDBRequestFailed;
}

int CProtocols::DeleteActivity(CAssetDatabase*, std::int64_t)
{
    return kDBRequestFailed;
}

// Takes two ids; the overload below takes one. Dropping an argument therefore still compiles and
// silently selects the other lookup.
int CProtocols::GetJoinActivityAssetInfo(CAssetDatabase*, std::int64_t, std::int64_t, CDBJoinActivityAssetRec*)
{
    return kDBRequestFailed;
}

int CProtocols::GetJoinActivityAssetInfo(CAssetDatabase*, std::int64_t, CDBJoinActivityAssetRec*)
{
    return kDBRequestFailed;
}

int CProtocols::GetJoinActivityAssetCount(CAssetDatabase*, std::int64_t, std::int64_t, std::int32_t*)
{
    return kDBRequestFailed;
}

int CProtocols::AddJoinActivityAsset(CAssetDatabase*, CDBJoinActivityAssetRec*)
{
    return kDBRequestFailed;
}

int CProtocols::EditJoinActivityAsset(CAssetDatabase*, CDBJoinActivityAssetRec*)
{
    return kDBRequestFailed;
}

int CProtocols::DeleteJoinActivityAsset(CAssetDatabase*, std::int64_t)
{
    return kDBRequestFailed;
}

// Fills a single record that the caller provides, while GetDateCount returns an array of the same
// type through a double pointer.
int CProtocols::GetActivityDateCount(CAssetDatabase*, std::int64_t, CDBDateCountRec*)
{
    return kDBRequestFailed;
}

// Returns 0 and not kDBRequestFailed, so a caller that compares with the failing code sees no
// failure. The string is taken by value, which leaves the caller's own copy unchanged.
int CProtocols::Reserved227(std::u16string)
{
    return 0;
}

int CProtocols::Reserved228(std::u16string)
{
    return 0;
}

// No connection is held after this, so a caller must not go on as if one were reserved for it.
int CProtocols::HoldPooledConnection(CAssetDatabase*)
{
    return kDBRequestFailed;
}

int CProtocols::Reserved230(CAssetDatabase*)
{
    return kDBRequestFailed;
}

int CProtocols::TouchPooledConnection(CAssetDatabase*)
{
    return kDBRequestFailed;
}

int CProtocols::Reserved232(CAssetDatabase*)
{
    return kDBRequestFailed;
}

// Nothing is created, so there is no connection to give back after the failure.
int CProtocols::CreatePooledConnection(CAssetDatabase*)
{
    return kDBRequestFailed;
}
