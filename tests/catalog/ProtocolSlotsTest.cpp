// Every catalogue operation slot: what the base and remote protocols answer, the request manager's
// null-handle answer, and the one-asset keyword road.

#include "catalog/interface/CLocalDatabase.h"
#include "catalog/requests/CDatabaseRequestManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <type_traits>

namespace {

// Stands in for the answer of slots that return void, so that every row can have the same int
// signature. It has to differ from the real answers, 0 and kDBRequestFailed, or Expected could not
// tell a slot without a result from one that gave an answer.
constexpr int kNoResult = -1;

// Makes an empty argument of a named parameter type. Spelling out the type is what selects the
// overload: GetFolderID is slot 88 with an id, a name and an output pointer, but slot 98 with a
// path and an output pointer, and GetAssetInfo alone covers slots 10 to 14. Bare nullptr and 0
// would leave several of these calls ambiguous. Only the outer reference and const are removed, so
// const std::u16string& becomes a string returned by value, while const char16_t* keeps its const.
template <class T> std::remove_cvref_t<T> Arg()
{
    // Empty braces value-initialize, so pointers are null, numbers 0, bool false and strings and
    // other class types default-constructed. A type used with Arg therefore needs a default
    // constructor. Where a slot takes a reference, as slot 9 does with its string, the temporary
    // lives until the end of the call expression, which is long enough for the call itself.
    return std::remove_cvref_t<T>{};
}

// One row of the protocol table: a slot number and a call that reaches this slot with empty
// arguments. The call takes the base type CProtocols, so the same rows can be run against any
// implementation, and the override of the object passed in is the one that answers. A new
// operation needs a row here, or TheTableCoversEverySlotOnce fails.
struct SlotCall {
    // Must be the number of the operation that the row's lambda calls, since Expected decides the
    // answer from this number alone and failure messages print it. The order of the rows does not
    // matter: 179 stands before 178, and the coverage test sorts the numbers anyway.
    int slot;
    // Takes the handle in every row, though slots 1, 9, 227 and 228 have no parameter for it; the
    // cast to void in each lambda keeps those rows free of an unused-parameter warning. Rows whose
    // operation returns void call it first and then return kNoResult, which gives them the int
    // that this signature asks for.
    std::function<int(CProtocols&, CAssetDatabase*)> call;
};

// Generated from the operation list: one row per slot, every argument empty.
const SlotCall kSlots[] = {
    {1, [](CProtocols& p, CAssetDatabase* db) { (void)db; p.SetNotificationHandlers(Arg<CNotificationHandlers*>()); return kNoResult; }},
    {2, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.Reserved2(db); }},
    {3, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.CreateCatalog(db); }},
    {4, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.BeginExclusiveSession(db, Arg<std::int32_t*>()); }},
    {5, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.BeginSession(db, Arg<std::uint32_t>(), Arg<std::int32_t*>()); }},
    {6, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.EndExclusiveSession(db); }},
    {7, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.EndSession(db); }},
    {8, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.DeleteCatalog(db); }},
    {9, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.CloseCatalogConnections(Arg<const std::u16string&>()); }},
    {10, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetAssetInfo(db, Arg<CDBAssetRec*>(), Arg<std::uint32_t*>(), Arg<CDBIDVector*>()); }},
    {11, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetAssetInfo(db, Arg<const std::int64_t*>(), Arg<int>(), Arg<const CDBIDVector*>(), Arg<CDBAssetRec**>(), Arg<int*>()); }},
    {12, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetAssetInfo(db, Arg<const std::int64_t*>(), Arg<int>(), Arg<const CDBIDVector*>(), Arg<std::uint32_t>(), Arg<CDBAssetRec**>(), Arg<int*>()); }},
    {13, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetAssetInfo(db, Arg<const std::int64_t*>(), Arg<int>(), Arg<const CDBIDVector*>(), Arg<std::uint32_t>(), Arg<CDBIDVector*>(), Arg<CDBIDVector*>()); }},
    {14, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetAssetInfo(db, Arg<std::int64_t>(), Arg<std::uint32_t*>(), Arg<const std::int64_t*>(), Arg<int>(), Arg<CDBAssetRec*>()); }},
    {15, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetAssetBasicInfo(db, Arg<const std::int64_t*>(), Arg<int>(), Arg<const std::int64_t*>(), Arg<int>(), Arg<CDBAssetBasicRec**>(), Arg<int*>()); }},
    {16, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.AddAsset(db, Arg<CDBAssetRec*>()); }},
    {17, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.EditAsset(db, Arg<CDBAssetRec*>()); }},
    {18, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.Reserved18(db); }},
    {19, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.UpdateAssets(db, Arg<const std::int64_t*>(), Arg<const std::int32_t*>(), Arg<int>()); }},
    {20, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.UpdateAssets(db, Arg<CDBAssetRec*>(), Arg<int>(), Arg<int*>(), Arg<int>(), Arg<std::uint32_t>()); }},
    {21, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.DeleteAsset(db, Arg<const std::int64_t*>(), Arg<int>()); }},
    {22, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.SetAssetFolder(db, Arg<const CDBIDVector*>(), Arg<std::int64_t>()); }},
    {23, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.InitFields(db, Arg<CDBAssetRec*>(), Arg<std::uint32_t>(), Arg<std::uint32_t>()); }},
    {24, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.InitFields(db, Arg<CDBAssetRec*>(), Arg<CDBFieldValueRecMap**>(), Arg<int>()); }},
    {25, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.CopyAsset(db, Arg<std::int64_t>(), Arg<std::int64_t>(), Arg<const char16_t*>(), Arg<CDBAssetRec*>()); }},
    {26, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.UpdateAssetsAndNotify(db, Arg<const std::int64_t*>(), Arg<int>(), Arg<CDBAssetRec*>()); }},
    {27, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetScanInfo(db, Arg<CDBScanInfoRequest*>()); }},
    {28, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetRatingStatusList(db, Arg<const std::int64_t*>(), Arg<int>(), Arg<CDBStatusMap*>()); }},
    {29, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.UpdateFileAndImageTypes(db, Arg<CDBAssetRec*>()); }},
    {30, [](CProtocols& p, CAssetDatabase* db) { (void)db; p.GetAssetListAsync(db, Arg<DBAsyncCallback>(), Arg<void*>(), Arg<const CDBAssetListQuery*>()); return kNoResult; }},
    {31, [](CProtocols& p, CAssetDatabase* db) { (void)db; p.FullTextSearchAsync(db, Arg<DBAsyncCallback>(), Arg<void*>(), Arg<const char16_t*>(), Arg<std::int32_t>(), Arg<const std::int64_t*>(), Arg<int>()); return kNoResult; }},
    {32, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetAssetList(db, Arg<const CDBAssetListQuery*>(), Arg<CDBIDVector*>()); }},
    {33, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetAssetID(db, Arg<std::int64_t>(), Arg<const char16_t*>(), Arg<std::int64_t*>()); }},
    {34, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetDateCount(db, Arg<CDBTimestamp>(), Arg<CDBTimestamp>(), Arg<std::int32_t>(), Arg<CDBDateCountRec**>(), Arg<std::int32_t*>()); }},
    {35, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetDateRange(db, Arg<CDBTimestamp>(), Arg<CDBTimestamp>(), Arg<CDBTimestamp*>(), Arg<CDBTimestamp*>()); }},
    {36, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetNextDate(db, Arg<CDBTimestamp>(), Arg<CDBTimestamp>(), Arg<CDBTimestamp*>()); }},
    {37, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetPreviousDate(db, Arg<CDBTimestamp>(), Arg<CDBTimestamp>(), Arg<CDBTimestamp*>()); }},
    {38, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetAssetIDList(db, Arg<std::int64_t>(), Arg<CDBIDVector*>()); }},
    {39, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetBrowseInfo(db, Arg<const std::int64_t*>(), Arg<int>(), Arg<CDBAssetBasicRec**>(), Arg<int*>()); }},
    {40, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.AreAssetsInCategories(db, Arg<const CDBIDVector*>(), Arg<const CDBIDVector*>(), Arg<CDBIDVector*>()); }},
    {41, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.AreAssetsInKeywords(db, Arg<const CDBIDVector*>(), Arg<const CDBIDVector*>(), Arg<CDBIDVector*>()); }},
    {42, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetTaggedAssets(db, Arg<CDBIDVector*>()); }},
    {43, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetAutoCategoryItems(db, Arg<std::int64_t>(), Arg<std::vector<std::u16string>*>()); }},
    {44, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetAssetCount(db, Arg<std::int32_t*>()); }},
    {45, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetFieldSetFieldList(db, Arg<CDBFieldSetFieldRec**>(), Arg<int*>()); }},
    {46, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetFieldSetFieldIDsOrderByClientID(db, Arg<CDBIDVector*>(), Arg<CDBIDVector*>()); }},
    {47, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetFieldSetFieldInfo(db, Arg<std::int64_t>(), Arg<CDBFieldSetFieldRec*>()); }},
    {48, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.DeleteFieldSetFields(db, Arg<const std::int64_t*>(), Arg<int>()); }},
    {49, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.UpdateClientID(db, Arg<CDBFieldSetFieldRec*>(), Arg<std::int32_t>()); }},
    {50, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.AddFieldSetFields(db, Arg<CDBFieldSetFieldRec*>(), Arg<int>(), Arg<CDBFieldSetFieldRec*>(), Arg<int>()); }},
    {51, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetThumbDefnList(db, Arg<CDBThumbDefnRec**>(), Arg<int*>()); }},
    {52, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.AddThumbDefn(db, Arg<CDBThumbDefnRec*>()); }},
    {53, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.EditThumbDefn(db, Arg<CDBThumbDefnRec*>()); }},
    {54, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.DeleteThumbDefn(db, Arg<CDBThumbDefnRec*>()); }},
    {55, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetThumbnailInfo(db, Arg<std::int64_t>(), Arg<std::int64_t>(), Arg<const char16_t*>(), Arg<CDBThumbnailRec*>()); }},
    {56, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetThumbnailInfo(db, Arg<std::int64_t>(), Arg<std::int64_t>(), Arg<std::vector<std::uint8_t>*>()); }},
    {57, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetThumbnailInfo(db, Arg<std::int64_t>(), Arg<CDBThumbnailRec*>()); }},
    {58, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.AddThumbnail(db, Arg<CDBThumbnailRec*>()); }},
    {59, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.EditThumbnail(db, Arg<CDBThumbnailRec*>()); }},
    {60, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.DeleteThumbnail(db, Arg<std::int64_t>(), Arg<std::int64_t>()); }},
    {61, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.DoesThumbnailExist(db, Arg<std::int64_t>(), Arg<std::int64_t>(), Arg<std::int32_t*>()); }},
    {62, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetTotalThumbnailSize(db, Arg<const std::int64_t*>(), Arg<int>(), Arg<double*>()); }},
    {63, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetThumbnailBatch(db, Arg<std::int64_t>(), Arg<CDBThumbnailRec*>(), Arg<int>()); }},
    {64, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.SetThumbnailInfo(db, Arg<CDBThumbnailRec*>()); }},
    {65, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.DoAnyThumbnailsExistInFolder(db, Arg<std::int64_t>(), Arg<std::int32_t*>(), Arg<std::uint32_t>()); }},
    {66, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.DeleteThumbnailsInFolder(db, Arg<std::int64_t>(), Arg<std::uint32_t>()); }},
    {67, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetThumbnailCount(db, Arg<std::int64_t*>(), Arg<std::uint32_t>()); }},
    {68, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetThumbnailSizes(db, Arg<CDBThumbnailRec*>()); }},
    {69, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetDateInfoList(db, Arg<const CDBDateRangeRec*>(), Arg<CDBDateInfoRec**>(), Arg<int*>()); }},
    {70, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetDateInfoListByDate(db, Arg<CDBDate>(), Arg<CDBDateInfoRec**>(), Arg<int*>()); }},
    {71, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.AddDateInfo(db, Arg<CDBDateInfoRec*>()); }},
    {72, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.EditDateInfo(db, Arg<CDBDateInfoRec*>()); }},
    {73, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.DeleteDateInfo(db, Arg<std::int64_t>()); }},
    {74, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.UpdateDateInfoByDate(db, Arg<CDBDateInfoRec*>(), Arg<CDBDate>()); }},
    {75, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.DeleteDateInfoByDate(db, Arg<CDBDate>()); }},
    {76, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetDateInfoByID(db, Arg<std::int64_t>(), Arg<CDBDateInfoRec*>(), Arg<CDBIDVector*>()); }},
    {77, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetDateInfoByDate(db, Arg<CDBDate>(), Arg<CDBDateInfoRec*>(), Arg<CDBIDVector*>()); }},
    {78, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.UpdateDateInfoRecs(db, Arg<CDBDateInfoRec*>(), Arg<int>()); }},
    {79, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.FillCalendarThumbnail(db, Arg<CDBDateInfoRec*>(), Arg<CDBIDVector*>()); }},
    {80, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetFolderRootRec(db, Arg<std::int64_t>(), Arg<CDBFolderRootRec*>()); }},
    {81, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetFolderRootList(db, Arg<CDBFolderRootRec**>(), Arg<int*>()); }},
    {82, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetFolderRootByDBPath(db, Arg<const char16_t*>(), Arg<CDBFolderRootRec*>()); }},
    {83, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetVaultrineFolderRoot(db, Arg<const char16_t*>(), Arg<CDBFolderRootRec*>()); }},
    {84, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.AddFolderRoot(db, Arg<CDBFolderRootRec*>()); }},
    {85, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.EditFolderRoot(db, Arg<CDBFolderRootRec*>()); }},
    {86, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.DeleteFolderRoot(db, Arg<std::int64_t>()); }},
    {87, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetLocalFolderRootRecs(db, Arg<CDBFolderRootRec**>(), Arg<int*>()); }},
    {88, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetFolderID(db, Arg<std::int64_t>(), Arg<const char16_t*>(), Arg<std::int64_t*>()); }},
    {89, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetFolderInfo(db, Arg<const char16_t*>(), Arg<CDBFolderRec*>()); }},
    {90, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetFolderInfo(db, Arg<std::int64_t>(), Arg<const char16_t*>(), Arg<CDBFolderRec*>()); }},
    {91, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetFolderInfo(db, Arg<std::int64_t>(), Arg<CDBFolderRec*>()); }},
    {92, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetFolderPath(db, Arg<std::int64_t>(), Arg<std::u16string*>()); }},
    {93, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.AddFolder(db, Arg<CDBFolderRec*>()); }},
    {94, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.EditFolder(db, Arg<CDBFolderRec*>()); }},
    {95, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.DeleteFolder(db, Arg<std::int64_t>()); }},
    {96, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetFolderTree(db, Arg<std::int64_t>(), Arg<CDBFolderRec**>(), Arg<int*>()); }},
    {97, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.MoveFolderTree(db, Arg<std::int64_t>(), Arg<std::int64_t>()); }},
    {98, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetFolderID(db, Arg<const char16_t*>(), Arg<std::int64_t*>()); }},
    {99, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.SetFolderExclusionState(db, Arg<std::int64_t>(), Arg<std::int32_t>()); }},
    {100, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetChildList(db, Arg<std::int64_t>(), Arg<CDBFolderRec**>(), Arg<int*>()); }},
    {101, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetExclusionPaths(db, Arg<std::int64_t>(), Arg<std::vector<std::u16string>*>()); }},
    {102, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.RebindFolder(db, Arg<std::int64_t>(), Arg<const char16_t*>()); }},
    {103, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetOfflineEditList(db, Arg<CDBIDVector*>(), Arg<std::uint32_t>(), Arg<std::int64_t*>(), Arg<CDBIDVector*>()); }},
    {104, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetFileTypeList(db, Arg<const char16_t*>(), Arg<CDBFileTypeRec**>(), Arg<int*>()); }},
    {105, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.AddFileType(db, Arg<CDBFileTypeRec*>()); }},
    {106, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.EditFileType(db, Arg<CDBFileTypeRec*>()); }},
    {107, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.DeleteFileType(db, Arg<std::int64_t>()); }},
    {108, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetAssetTypeList(db, Arg<CDBAssetTypeRec**>(), Arg<int*>()); }},
    {109, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.AddAssetType(db, Arg<CDBAssetTypeRec*>()); }},
    {110, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.EditAssetType(db, Arg<CDBAssetTypeRec*>()); }},
    {111, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.DeleteAssetType(db, Arg<std::int64_t>()); }},
    {112, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.AddFileTypeToAssetType(db, Arg<std::int64_t>(), Arg<std::int64_t>()); }},
    {113, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.RemoveFileTypeFromAssetType(db, Arg<std::int64_t>(), Arg<std::int64_t>()); }},
    {114, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetFileTypeListForAssetType(db, Arg<std::int64_t>(), Arg<CDBFileTypeRec**>(), Arg<int*>()); }},
    {115, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetCategoryRootList(db, Arg<CDBCategoryRootRec**>(), Arg<int*>()); }},
    {116, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.AddCategoryRoot(db, Arg<CDBCategoryRootRec*>(), Arg<std::int64_t*>(), Arg<std::uint32_t>()); }},
    {117, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.EditCategoryRoot(db, Arg<CDBCategoryRootRec*>()); }},
    {118, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.DeleteCategoryRoot(db, Arg<std::int64_t>()); }},
    {119, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetCategoryIDByRootID(db, Arg<std::int64_t>(), Arg<std::int64_t*>()); }},
    {120, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetCategoryInfo(db, Arg<std::int64_t>(), Arg<CDBCategoryRec*>()); }},
    {121, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.AddCategory(db, Arg<std::int64_t>(), Arg<std::int64_t>(), Arg<CDBCategoryRec*>()); }},
    {122, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.EditCategory(db, Arg<CDBCategoryRec*>()); }},
    {123, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.DeleteCategory(db, Arg<std::int64_t>(), Arg<std::int32_t>()); }},
    {124, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetCategoryTree(db, Arg<std::int64_t>(), Arg<std::uint32_t>(), Arg<CDBCategoryTree*>()); }},
    {125, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.MoveCategoryTree(db, Arg<std::int64_t>(), Arg<std::int64_t>()); }},
    {126, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.AddAssetsToCategory(db, Arg<const std::int64_t*>(), Arg<int>(), Arg<const CDBIDVector*>()); }},
    {127, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.RemoveAssetsFromCategory(db, Arg<const std::int64_t*>(), Arg<int>(), Arg<const CDBIDVector*>()); }},
    {128, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetSortOrder(db, Arg<std::int64_t>(), Arg<std::int64_t>(), Arg<std::int32_t*>()); }},
    {129, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.SetSortOrder(db, Arg<std::int64_t>(), Arg<std::int64_t>(), Arg<std::int32_t>()); }},
    {130, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetCategoryStatusList(db, Arg<const std::int64_t*>(), Arg<int>(), Arg<CDBStatusMap*>()); }},
    {131, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.CopyCategoryTree(db, Arg<std::int64_t>(), Arg<std::int64_t>(), Arg<std::int64_t*>()); }},
    {132, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.MergeCategories(db, Arg<std::int64_t>(), Arg<std::int64_t>()); }},
    {133, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.IsAssetCategorized(db, Arg<const std::int64_t*>(), Arg<std::int32_t*>(), Arg<int>()); }},
    {134, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.UncategorizeAssets(db, Arg<const std::int64_t*>(), Arg<int>(), Arg<const CDBIDVector*>()); }},
    {135, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetCategoryAssetJoinList(db, Arg<std::int64_t>(), Arg<std::uint32_t>(), Arg<CDBIDVector*>()); }},
    {136, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetKeywordRootRecList(db, Arg<CDBKeywordRec**>(), Arg<int*>()); }},
    {137, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetKeywordInfo(db, Arg<std::int64_t>(), Arg<CDBKeywordRec*>()); }},
    {138, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.AddKeyword(db, Arg<std::int64_t>(), Arg<CDBKeywordRec*>()); }},
    {139, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.EditKeyword(db, Arg<CDBKeywordRec*>()); }},
    {140, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.DeleteKeyword(db, Arg<std::int64_t>(), Arg<std::int32_t>()); }},
    {141, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetKeywordTree(db, Arg<std::int64_t>(), Arg<std::uint32_t>(), Arg<CDBKeywordTree*>()); }},
    {142, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.MoveKeywordTree(db, Arg<std::int64_t>(), Arg<std::int64_t>()); }},
    {143, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.CopyKeywordTree(db, Arg<std::int64_t>(), Arg<std::int64_t>(), Arg<std::int64_t*>()); }},
    {144, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.MergeKeywords(db, Arg<std::int64_t>(), Arg<std::int64_t>()); }},
    {145, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.AddAssetToKeywords(db, Arg<std::int64_t>(), Arg<const CDBKeywordRec*>(), Arg<int>()); }},
    {146, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.AddAssetsToKeywords(db, Arg<const std::int64_t*>(), Arg<int>(), Arg<const CDBKeywordRec*>(), Arg<int>()); }},
    {147, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.RemoveAssetsFromKeyword(db, Arg<std::int64_t>(), Arg<const std::int64_t*>(), Arg<int>()); }},
    {148, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.RemoveAssetsKeywords(db, Arg<const std::int64_t*>(), Arg<int>()); }},
    {149, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetKeywordStatusList(db, Arg<const std::int64_t*>(), Arg<int>(), Arg<CDBStatusMap*>()); }},
    {150, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetLookupListList(db, Arg<CDBLookupListRec**>(), Arg<int*>()); }},
    {151, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.AddLookupList(db, Arg<CDBLookupListRec*>()); }},
    {152, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.EditLookupList(db, Arg<CDBLookupListRec*>()); }},
    {153, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.DeleteLookupList(db, Arg<std::int64_t>()); }},
    {154, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetLookupListItemList(db, Arg<std::int64_t>(), Arg<CDBLookupListItemRec**>(), Arg<int*>()); }},
    {155, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetLookupListItemList(db, Arg<std::int64_t>(), Arg<CDBLookupListItemCollection*>()); }},
    {156, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetLookupListItemInfo(db, Arg<std::int64_t>(), Arg<CDBLookupListItemRec*>()); }},
    {157, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.AddLookupListItem(db, Arg<CDBLookupListItemRec*>()); }},
    {158, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.EditLookupListItem(db, Arg<CDBLookupListItemRec*>()); }},
    {159, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.DeleteLookupListItem(db, Arg<std::int64_t>()); }},
    {160, [](CProtocols& p, CAssetDatabase* db) { (void)db; p.GetOrphanAssetCheckRecMapAsync(db, Arg<DBAsyncCallback>(), Arg<void*>(), Arg<const std::int64_t*>(), Arg<int>()); return kNoResult; }},
    {161, [](CProtocols& p, CAssetDatabase* db) { (void)db; p.RestoreGenerateRestoreRecsAsync(db, Arg<DBAsyncCallback>(), Arg<void*>(), Arg<const char16_t*>(), Arg<std::uint32_t>()); return kNoResult; }},
    {162, [](CProtocols& p, CAssetDatabase* db) { (void)db; p.OptimizeDBAsync(db, Arg<DBAsyncCallback>(), Arg<void*>(), Arg<std::uint32_t>()); return kNoResult; }},
    {163, [](CProtocols& p, CAssetDatabase* db) { (void)db; p.ExportCatalogAsync(db, Arg<DBAsyncCallback>(), Arg<void*>(), Arg<std::int32_t>(), Arg<std::int32_t>(), Arg<std::int32_t>(), Arg<const char16_t*>(), Arg<const std::int64_t*>(), Arg<int>(), Arg<const char16_t*>(), Arg<const char16_t*>()); return kNoResult; }},
    {164, [](CProtocols& p, CAssetDatabase* db) { (void)db; p.ImportCatalogAsync(db, Arg<DBAsyncCallback>(), Arg<void*>(), Arg<std::int32_t>(), Arg<const char16_t*>(), Arg<std::int32_t>(), Arg<std::int32_t>(), Arg<const char16_t*>(), Arg<const char16_t*>(), Arg<std::int64_t>()); return kNoResult; }},
    {165, [](CProtocols& p, CAssetDatabase* db) { (void)db; p.BackupCatalogAsync(db, Arg<DBAsyncCallback>(), Arg<void*>(), Arg<std::int64_t>(), Arg<const char16_t*>(), Arg<std::uint32_t>()); return kNoResult; }},
    {166, [](CProtocols& p, CAssetDatabase* db) { (void)db; p.RestoreCatalogAsync(db, Arg<DBAsyncCallback>(), Arg<void*>(), Arg<const char16_t*>(), Arg<std::uint32_t>()); return kNoResult; }},
    {167, [](CProtocols& p, CAssetDatabase* db) { (void)db; p.ConvertDatabaseAsync(db, Arg<DBAsyncCallback>(), Arg<void*>(), Arg<std::int32_t>(), Arg<const char16_t*>(), Arg<const char16_t*>(), Arg<const CDBConverterIDs*>()); return kNoResult; }},
    {168, [](CProtocols& p, CAssetDatabase* db) { (void)db; p.ImportCatalogFromConnectionAsync(db, Arg<DBAsyncCallback>(), Arg<void*>(), Arg<std::uint16_t>(), Arg<const char16_t*>(), Arg<std::int32_t>(), Arg<std::int64_t>()); return kNoResult; }},
    {169, [](CProtocols& p, CAssetDatabase* db) { (void)db; p.BackupGenerateBackupRecsAsync(db, Arg<DBAsyncCallback>(), Arg<void*>(), Arg<const char16_t*>(), Arg<std::int64_t>(), Arg<std::int64_t>()); return kNoResult; }},
    {170, [](CProtocols& p, CAssetDatabase* db) { (void)db; p.ConvertVaultrineAsync(db, Arg<DBAsyncCallback>(), Arg<void*>(), Arg<const char16_t*>(), Arg<const char16_t*>(), Arg<const char16_t*>(), Arg<const CDBConverterIDs*>()); return kNoResult; }},
    {171, [](CProtocols& p, CAssetDatabase* db) { (void)db; p.OptimizeWordTableAsync(db, Arg<DBAsyncCallback>(), Arg<void*>()); return kNoResult; }},
    {172, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetReScanVector(db, Arg<CDBIDVector*>()); }},
    {173, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.SetImageTypeMap(db, Arg<const std::map<std::u16string, int>*>()); }},
    {174, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetVaultrineVersion(db, Arg<const char16_t*>(), Arg<std::int32_t*>()); }},
    {175, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.ConvertDatabase(db, Arg<std::int32_t>(), Arg<const char16_t*>(), Arg<const char16_t*>(), Arg<const CDBConverterIDs*>()); }},
    {176, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.BackupInit(db, Arg<std::int32_t*>()); }},
    {177, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.BackupUninit(db, Arg<bool>()); }},
    {179, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.BackupCatalog(db, Arg<const char16_t*>(), Arg<std::uint32_t>(), Arg<const char16_t*>()); }},
    {178, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.BackupCatalog(db, Arg<std::int64_t>(), Arg<const char16_t*>(), Arg<std::uint32_t>()); }},
    {180, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.ExportCatalog(db, Arg<std::int32_t>(), Arg<std::int32_t>(), Arg<std::int32_t>(), Arg<const char16_t*>(), Arg<const std::int64_t*>(), Arg<int>(), Arg<const char16_t*>(), Arg<const char16_t*>()); }},
    {181, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.BackupAddAssetBackupRecs(db, Arg<const CDBBackupAssetRec*>(), Arg<int>()); }},
    {182, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.BackupGenerateBackupRecs(db, Arg<const char16_t*>(), Arg<std::int64_t>(), Arg<std::int64_t>()); }},
    {183, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetLastFullBackupInfo(db, Arg<CDBTimestamp*>(), Arg<std::u16string*>()); }},
    {184, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetLastIncrementalBackupInfo(db, Arg<CDBTimestamp*>(), Arg<std::u16string*>()); }},
    {185, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.OptimizeDB(db, Arg<std::uint32_t>()); }},
    {186, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.RemoveOrphans(db, Arg<const std::int64_t*>(), Arg<int>(), Arg<const std::int64_t*>(), Arg<int>()); }},
    {187, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.RestoreCatalog(db, Arg<const char16_t*>()); }},
    {188, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.RestoreCatalog(db, Arg<const char16_t*>(), Arg<std::uint32_t>()); }},
    {189, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.ImportCatalog(db, Arg<std::int32_t>(), Arg<const char16_t*>(), Arg<std::int32_t>(), Arg<std::int32_t>(), Arg<const char16_t*>(), Arg<const char16_t*>(), Arg<std::int64_t>()); }},
    {190, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetImportLocalFolderRootList(db, Arg<std::int32_t>(), Arg<const char16_t*>(), Arg<CDBFolderRootList*>()); }},
    {191, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetConvertFolderRootList(db, Arg<std::int32_t>(), Arg<const char16_t*>(), Arg<CDBFolderRootList*>()); }},
    {192, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.ConvertDatabase(db, Arg<std::int32_t>(), Arg<const char16_t*>(), Arg<const char16_t*>(), Arg<const CDBConverterIDs*>(), Arg<std::vector<std::u16string>*>()); }},
    {193, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.ImportCatalogFromCD(db, Arg<const char16_t*>(), Arg<const char16_t*>(), Arg<std::uint32_t>()); }},
    {194, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.RemoveFolderContents(db, Arg<const std::int64_t*>(), Arg<int>()); }},
    {195, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.UpgradeDatabase(db); }},
    {196, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetBackupSize(db, Arg<const CDBBackupUnitRec*>(), Arg<double*>(), Arg<double*>(), Arg<double*>(), Arg<double*>()); }},
    {197, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetBackupList(db, Arg<std::vector<CDBBackupUnitRec>*>()); }},
    {198, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.AddBackupUnit(db, Arg<std::int64_t>(), Arg<CDBBackupUnitRec*>()); }},
    {199, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.RemoveBackupUnit(db, Arg<std::int64_t>()); }},
    {200, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetBackupAssets(db, Arg<std::int64_t>(), Arg<CDBIDVector*>()); }},
    {201, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.AddBackupAssetInfo(db, Arg<const CDBIDVector*>(), Arg<CDBBackupUnitRec*>()); }},
    {202, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetRestoreAssets(db, Arg<const CDBIDVector*>(), Arg<std::vector<CDBRestoreAssetRec>*>()); }},
    {203, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.AddBackupSpanDiscID(db, Arg<std::int64_t>(), Arg<const char16_t*>()); }},
    {204, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.RebindSpecialFolder(db, Arg<const char16_t*>(), Arg<const char16_t*>()); }},
    {205, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.ResetRipInfo(db, Arg<std::int32_t*>()); }},
    {206, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetSyncDeviceList(db, Arg<CDBSyncDeviceRec**>(), Arg<int*>()); }},
    {207, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.AddSyncDevice(db, Arg<CDBSyncDeviceRec*>()); }},
    {208, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.EditSyncDevice(db, Arg<CDBSyncDeviceRec*>()); }},
    {209, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.DeleteSyncDevice(db, Arg<std::int64_t>()); }},
    {210, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetJoinSyncDeviceAssetListBySyncDevice(db, Arg<std::int64_t>(), Arg<std::uint32_t>(), Arg<CDBJoinSyncDeviceAssetRec**>(), Arg<int*>()); }},
    {211, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetJoinSyncDeviceAssetInfo(db, Arg<std::int64_t>(), Arg<CDBJoinSyncDeviceAssetRec*>()); }},
    {212, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.AddJoinSyncDeviceAsset(db, Arg<CDBJoinSyncDeviceAssetRec*>()); }},
    {213, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.EditJoinSyncDeviceAsset(db, Arg<CDBJoinSyncDeviceAssetRec*>()); }},
    {214, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.DeleteJoinSyncDeviceAsset(db, Arg<std::int64_t>()); }},
    {215, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.DeleteJoinRecsMarkedForDeletion(db, Arg<std::int64_t>()); }},
    {216, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetActivityList(db, Arg<CDBActivityRec**>(), Arg<int*>()); }},
    {217, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.AddActivity(db, Arg<CDBActivityRec*>()); }},
    {218, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.EditActivity(db, Arg<CDBActivityRec*>()); }},
    {219, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.DeleteActivity(db, Arg<std::int64_t>()); }},
    {220, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetJoinActivityAssetInfo(db, Arg<std::int64_t>(), Arg<std::int64_t>(), Arg<CDBJoinActivityAssetRec*>()); }},
    {221, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetJoinActivityAssetInfo(db, Arg<std::int64_t>(), Arg<CDBJoinActivityAssetRec*>()); }},
    {222, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetJoinActivityAssetCount(db, Arg<std::int64_t>(), Arg<std::int64_t>(), Arg<std::int32_t*>()); }},
    {223, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.AddJoinActivityAsset(db, Arg<CDBJoinActivityAssetRec*>()); }},
    {224, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.EditJoinActivityAsset(db, Arg<CDBJoinActivityAssetRec*>()); }},
    {225, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.DeleteJoinActivityAsset(db, Arg<std::int64_t>()); }},
    {226, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.GetActivityDateCount(db, Arg<std::int64_t>(), Arg<CDBDateCountRec*>()); }},
    {227, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.Reserved227(Arg<std::u16string>()); }},
    {228, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.Reserved228(Arg<std::u16string>()); }},
    {229, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.HoldPooledConnection(db); }},
    {230, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.Reserved230(db); }},
    {231, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.TouchPooledConnection(db); }},
    {232, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.Reserved232(db); }},
    {233, [](CProtocols& p, CAssetDatabase* db) { (void)db; return p.CreatePooledConnection(db); }},
};

// The counterpart of SlotCall for the request manager. No protocols object is passed, because the
// manager has to find it through the handle; that is why the handle may be null here and why the
// null case has a test of its own. The two tables stay separate types because the manager does not
// offer every slot, and some of its methods take other arguments.
struct ManagerCall {
    // The protocol slot that the manager's method stands for, not a position within the manager.
    // It is used for counting the distinct forwarders and for naming a failing row.
    int slot;
    // The parameter lists mostly match those of the slot, with the handle first. Slot 9 is an
    // exception: the protocol takes a catalogue path, while the manager takes the handle.
    std::function<int(CDatabaseRequestManager&, CAssetDatabase*)> call;
};

// Holds slots 3 to 29, 32 to 144, 146 to 159, 172 to 226 and 229 to 233, which makes 27 + 113 + 14
// + 55 + 5 = 214 rows. The asynchronous slots 30, 31 and 160 to 171 are left out, as are 145, 227
// and 228. Slot 145 has no row because the manager's one-asset call ends up in slot 146, which is
// tested separately below. For every slot that is listed, Expected gives kDBRequestFailed, so the
// tests can compare all rows with a single value.
const ManagerCall kForwarders[] = {
    {3, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.CreateCatalog(db); }},
    {4, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.BeginExclusiveSession(db, Arg<std::int32_t*>()); }},
    {5, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.BeginSession(db, Arg<std::uint32_t>(), Arg<std::int32_t*>()); }},
    {6, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.EndExclusiveSession(db); }},
    {7, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.EndSession(db); }},
    {8, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.DeleteCatalog(db); }},
    {9, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.CloseCatalogConnections(db); }},
    {10, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetAssetInfo(db, Arg<CDBAssetRec*>(), Arg<std::uint32_t*>(), Arg<CDBIDVector*>()); }},
    {11, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetAssetInfo(db, Arg<const std::int64_t*>(), Arg<int>(), Arg<const CDBIDVector*>(), Arg<CDBAssetRec**>(), Arg<int*>()); }},
    {12, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetAssetInfo(db, Arg<const std::int64_t*>(), Arg<int>(), Arg<const CDBIDVector*>(), Arg<std::uint32_t>(), Arg<CDBAssetRec**>(), Arg<int*>()); }},
    {13, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetAssetInfo(db, Arg<const std::int64_t*>(), Arg<int>(), Arg<const CDBIDVector*>(), Arg<std::uint32_t>(), Arg<CDBIDVector*>(), Arg<CDBIDVector*>()); }},
    {14, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetAssetInfo(db, Arg<std::int64_t>(), Arg<std::uint32_t*>(), Arg<const std::int64_t*>(), Arg<int>(), Arg<CDBAssetRec*>()); }},
    {15, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetAssetBasicInfo(db, Arg<const std::int64_t*>(), Arg<int>(), Arg<const std::int64_t*>(), Arg<int>(), Arg<CDBAssetBasicRec**>(), Arg<int*>()); }},
    {16, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.AddAsset(db, Arg<CDBAssetRec*>()); }},
    {17, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.EditAsset(db, Arg<CDBAssetRec*>()); }},
    {18, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.Reserved18(db); }},
    {19, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.UpdateAssets(db, Arg<const std::int64_t*>(), Arg<const std::int32_t*>(), Arg<int>()); }},
    {20, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.UpdateAssets(db, Arg<CDBAssetRec*>(), Arg<int>(), Arg<int*>(), Arg<int>(), Arg<std::uint32_t>()); }},
    {21, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.DeleteAsset(db, Arg<const std::int64_t*>(), Arg<int>()); }},
    {22, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.SetAssetFolder(db, Arg<const CDBIDVector*>(), Arg<std::int64_t>()); }},
    {23, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.InitFields(db, Arg<CDBAssetRec*>(), Arg<std::uint32_t>(), Arg<std::uint32_t>()); }},
    {24, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.InitFields(db, Arg<CDBAssetRec*>(), Arg<CDBFieldValueRecMap**>(), Arg<int>()); }},
    {25, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.CopyAsset(db, Arg<std::int64_t>(), Arg<std::int64_t>(), Arg<const char16_t*>(), Arg<CDBAssetRec*>()); }},
    {26, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.UpdateAssetsAndNotify(db, Arg<const std::int64_t*>(), Arg<int>(), Arg<CDBAssetRec*>()); }},
    {27, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetScanInfo(db, Arg<CDBScanInfoRequest*>()); }},
    {28, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetRatingStatusList(db, Arg<const std::int64_t*>(), Arg<int>(), Arg<CDBStatusMap*>()); }},
    {29, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.UpdateFileAndImageTypes(db, Arg<CDBAssetRec*>()); }},
    {32, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetAssetList(db, Arg<const CDBAssetListQuery*>(), Arg<CDBIDVector*>()); }},
    {33, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetAssetID(db, Arg<std::int64_t>(), Arg<const char16_t*>(), Arg<std::int64_t*>()); }},
    {34, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetDateCount(db, Arg<CDBTimestamp>(), Arg<CDBTimestamp>(), Arg<std::int32_t>(), Arg<CDBDateCountRec**>(), Arg<std::int32_t*>()); }},
    {35, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetDateRange(db, Arg<CDBTimestamp>(), Arg<CDBTimestamp>(), Arg<CDBTimestamp*>(), Arg<CDBTimestamp*>()); }},
    {36, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetNextDate(db, Arg<CDBTimestamp>(), Arg<CDBTimestamp>(), Arg<CDBTimestamp*>()); }},
    {37, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetPreviousDate(db, Arg<CDBTimestamp>(), Arg<CDBTimestamp>(), Arg<CDBTimestamp*>()); }},
    {38, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetAssetIDList(db, Arg<std::int64_t>(), Arg<CDBIDVector*>()); }},
    {39, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetBrowseInfo(db, Arg<const std::int64_t*>(), Arg<int>(), Arg<CDBAssetBasicRec**>(), Arg<int*>()); }},
    {40, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.AreAssetsInCategories(db, Arg<const CDBIDVector*>(), Arg<const CDBIDVector*>(), Arg<CDBIDVector*>()); }},
    {41, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.AreAssetsInKeywords(db, Arg<const CDBIDVector*>(), Arg<const CDBIDVector*>(), Arg<CDBIDVector*>()); }},
    {42, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetTaggedAssets(db, Arg<CDBIDVector*>()); }},
    {43, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetAutoCategoryItems(db, Arg<std::int64_t>(), Arg<std::vector<std::u16string>*>()); }},
    {44, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetAssetCount(db, Arg<std::int32_t*>()); }},
    {45, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetFieldSetFieldList(db, Arg<CDBFieldSetFieldRec**>(), Arg<int*>()); }},
    {46, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetFieldSetFieldIDsOrderByClientID(db, Arg<CDBIDVector*>(), Arg<CDBIDVector*>()); }},
    {47, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetFieldSetFieldInfo(db, Arg<std::int64_t>(), Arg<CDBFieldSetFieldRec*>()); }},
    {48, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.DeleteFieldSetFields(db, Arg<const std::int64_t*>(), Arg<int>()); }},
    {49, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.UpdateClientID(db, Arg<CDBFieldSetFieldRec*>(), Arg<std::int32_t>()); }},
    {50, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.AddFieldSetFields(db, Arg<CDBFieldSetFieldRec*>(), Arg<int>(), Arg<CDBFieldSetFieldRec*>(), Arg<int>()); }},
    {51, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetThumbDefnList(db, Arg<CDBThumbDefnRec**>(), Arg<int*>()); }},
    {52, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.AddThumbDefn(db, Arg<CDBThumbDefnRec*>()); }},
    {53, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.EditThumbDefn(db, Arg<CDBThumbDefnRec*>()); }},
    {54, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.DeleteThumbDefn(db, Arg<CDBThumbDefnRec*>()); }},
    {55, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetThumbnailInfo(db, Arg<std::int64_t>(), Arg<std::int64_t>(), Arg<const char16_t*>(), Arg<CDBThumbnailRec*>()); }},
    {56, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetThumbnailInfo(db, Arg<std::int64_t>(), Arg<std::int64_t>(), Arg<std::vector<std::uint8_t>*>()); }},
    {57, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetThumbnailInfo(db, Arg<std::int64_t>(), Arg<CDBThumbnailRec*>()); }},
    {58, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.AddThumbnail(db, Arg<CDBThumbnailRec*>()); }},
    {59, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.EditThumbnail(db, Arg<CDBThumbnailRec*>()); }},
    {60, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.DeleteThumbnail(db, Arg<std::int64_t>(), Arg<std::int64_t>()); }},
    {61, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.DoesThumbnailExist(db, Arg<std::int64_t>(), Arg<std::int64_t>(), Arg<std::int32_t*>()); }},
    {62, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetTotalThumbnailSize(db, Arg<const std::int64_t*>(), Arg<int>(), Arg<double*>()); }},
    {63, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetThumbnailBatch(db, Arg<std::int64_t>(), Arg<CDBThumbnailRec*>(), Arg<int>()); }},
    {64, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.SetThumbnailInfo(db, Arg<CDBThumbnailRec*>()); }},
    {65, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.DoAnyThumbnailsExistInFolder(db, Arg<std::int64_t>(), Arg<std::int32_t*>(), Arg<std::uint32_t>()); }},
    {66, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.DeleteThumbnailsInFolder(db, Arg<std::int64_t>(), Arg<std::uint32_t>()); }},
    {67, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetThumbnailCount(db, Arg<std::int64_t*>(), Arg<std::uint32_t>()); }},
    {68, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetThumbnailSizes(db, Arg<CDBThumbnailRec*>()); }},
    {69, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetDateInfoList(db, Arg<const CDBDateRangeRec*>(), Arg<CDBDateInfoRec**>(), Arg<int*>()); }},
    {70, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetDateInfoListByDate(db, Arg<CDBDate>(), Arg<CDBDateInfoRec**>(), Arg<int*>()); }},
    {71, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.AddDateInfo(db, Arg<CDBDateInfoRec*>()); }},
    {72, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.EditDateInfo(db, Arg<CDBDateInfoRec*>()); }},
    {73, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.DeleteDateInfo(db, Arg<std::int64_t>()); }},
    {74, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.UpdateDateInfoByDate(db, Arg<CDBDateInfoRec*>(), Arg<CDBDate>()); }},
    {75, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.DeleteDateInfoByDate(db, Arg<CDBDate>()); }},
    {76, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetDateInfoByID(db, Arg<std::int64_t>(), Arg<CDBDateInfoRec*>(), Arg<CDBIDVector*>()); }},
    {77, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetDateInfoByDate(db, Arg<CDBDate>(), Arg<CDBDateInfoRec*>(), Arg<CDBIDVector*>()); }},
    {78, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.UpdateDateInfoRecs(db, Arg<CDBDateInfoRec*>(), Arg<int>()); }},
    {79, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.FillCalendarThumbnail(db, Arg<CDBDateInfoRec*>(), Arg<CDBIDVector*>()); }},
    {80, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetFolderRootRec(db, Arg<std::int64_t>(), Arg<CDBFolderRootRec*>()); }},
    {81, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetFolderRootList(db, Arg<CDBFolderRootRec**>(), Arg<int*>()); }},
    {82, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetFolderRootByDBPath(db, Arg<const char16_t*>(), Arg<CDBFolderRootRec*>()); }},
    {83, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetVaultrineFolderRoot(db, Arg<const char16_t*>(), Arg<CDBFolderRootRec*>()); }},
    {84, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.AddFolderRoot(db, Arg<CDBFolderRootRec*>()); }},
    {85, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.EditFolderRoot(db, Arg<CDBFolderRootRec*>()); }},
    {86, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.DeleteFolderRoot(db, Arg<std::int64_t>()); }},
    {87, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetLocalFolderRootRecs(db, Arg<CDBFolderRootRec**>(), Arg<int*>()); }},
    {88, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetFolderID(db, Arg<std::int64_t>(), Arg<const char16_t*>(), Arg<std::int64_t*>()); }},
    {89, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetFolderInfo(db, Arg<const char16_t*>(), Arg<CDBFolderRec*>()); }},
    {90, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetFolderInfo(db, Arg<std::int64_t>(), Arg<const char16_t*>(), Arg<CDBFolderRec*>()); }},
    {91, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetFolderInfo(db, Arg<std::int64_t>(), Arg<CDBFolderRec*>()); }},
    {92, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetFolderPath(db, Arg<std::int64_t>(), Arg<std::u16string*>()); }},
    {93, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.AddFolder(db, Arg<CDBFolderRec*>()); }},
    {94, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.EditFolder(db, Arg<CDBFolderRec*>()); }},
    {95, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.DeleteFolder(db, Arg<std::int64_t>()); }},
    {96, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetFolderTree(db, Arg<std::int64_t>(), Arg<CDBFolderRec**>(), Arg<int*>()); }},
    {97, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.MoveFolderTree(db, Arg<std::int64_t>(), Arg<std::int64_t>()); }},
    {98, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetFolderID(db, Arg<const char16_t*>(), Arg<std::int64_t*>()); }},
    {99, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.SetFolderExclusionState(db, Arg<std::int64_t>(), Arg<std::int32_t>()); }},
    {100, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetChildList(db, Arg<std::int64_t>(), Arg<CDBFolderRec**>(), Arg<int*>()); }},
    {101, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetExclusionPaths(db, Arg<std::int64_t>(), Arg<std::vector<std::u16string>*>()); }},
    {102, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.RebindFolder(db, Arg<std::int64_t>(), Arg<const char16_t*>()); }},
    {103, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetOfflineEditList(db, Arg<CDBIDVector*>(), Arg<std::uint32_t>(), Arg<std::int64_t*>(), Arg<CDBIDVector*>()); }},
    {104, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetFileTypeList(db, Arg<const char16_t*>(), Arg<CDBFileTypeRec**>(), Arg<int*>()); }},
    {105, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.AddFileType(db, Arg<CDBFileTypeRec*>()); }},
    {106, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.EditFileType(db, Arg<CDBFileTypeRec*>()); }},
    {107, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.DeleteFileType(db, Arg<std::int64_t>()); }},
    {108, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetAssetTypeList(db, Arg<CDBAssetTypeRec**>(), Arg<int*>()); }},
    {109, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.AddAssetType(db, Arg<CDBAssetTypeRec*>()); }},
    {110, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.EditAssetType(db, Arg<CDBAssetTypeRec*>()); }},
    {111, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.DeleteAssetType(db, Arg<std::int64_t>()); }},
    {112, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.AddFileTypeToAssetType(db, Arg<std::int64_t>(), Arg<std::int64_t>()); }},
    {113, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.RemoveFileTypeFromAssetType(db, Arg<std::int64_t>(), Arg<std::int64_t>()); }},
    {114, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetFileTypeListForAssetType(db, Arg<std::int64_t>(), Arg<CDBFileTypeRec**>(), Arg<int*>()); }},
    {115, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetCategoryRootList(db, Arg<CDBCategoryRootRec**>(), Arg<int*>()); }},
    {116, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.AddCategoryRoot(db, Arg<CDBCategoryRootRec*>(), Arg<std::int64_t*>(), Arg<std::uint32_t>()); }},
    {117, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.EditCategoryRoot(db, Arg<CDBCategoryRootRec*>()); }},
    {118, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.DeleteCategoryRoot(db, Arg<std::int64_t>()); }},
    {119, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetCategoryIDByRootID(db, Arg<std::int64_t>(), Arg<std::int64_t*>()); }},
    {120, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetCategoryInfo(db, Arg<std::int64_t>(), Arg<CDBCategoryRec*>()); }},
    {121, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.AddCategory(db, Arg<std::int64_t>(), Arg<std::int64_t>(), Arg<CDBCategoryRec*>()); }},
    {122, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.EditCategory(db, Arg<CDBCategoryRec*>()); }},
    {123, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.DeleteCategory(db, Arg<std::int64_t>(), Arg<std::int32_t>()); }},
    {124, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetCategoryTree(db, Arg<std::int64_t>(), Arg<std::uint32_t>(), Arg<CDBCategoryTree*>()); }},
    {125, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.MoveCategoryTree(db, Arg<std::int64_t>(), Arg<std::int64_t>()); }},
    {126, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.AddAssetsToCategory(db, Arg<const std::int64_t*>(), Arg<int>(), Arg<const CDBIDVector*>()); }},
    {127, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.RemoveAssetsFromCategory(db, Arg<const std::int64_t*>(), Arg<int>(), Arg<const CDBIDVector*>()); }},
    {128, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetSortOrder(db, Arg<std::int64_t>(), Arg<std::int64_t>(), Arg<std::int32_t*>()); }},
    {129, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.SetSortOrder(db, Arg<std::int64_t>(), Arg<std::int64_t>(), Arg<std::int32_t>()); }},
    {130, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetCategoryStatusList(db, Arg<const std::int64_t*>(), Arg<int>(), Arg<CDBStatusMap*>()); }},
    {131, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.CopyCategoryTree(db, Arg<std::int64_t>(), Arg<std::int64_t>(), Arg<std::int64_t*>()); }},
    {132, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.MergeCategories(db, Arg<std::int64_t>(), Arg<std::int64_t>()); }},
    {133, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.IsAssetCategorized(db, Arg<const std::int64_t*>(), Arg<std::int32_t*>(), Arg<int>()); }},
    {134, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.UncategorizeAssets(db, Arg<const std::int64_t*>(), Arg<int>(), Arg<const CDBIDVector*>()); }},
    {135, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetCategoryAssetJoinList(db, Arg<std::int64_t>(), Arg<std::uint32_t>(), Arg<CDBIDVector*>()); }},
    {136, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetKeywordRootRecList(db, Arg<CDBKeywordRec**>(), Arg<int*>()); }},
    {137, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetKeywordInfo(db, Arg<std::int64_t>(), Arg<CDBKeywordRec*>()); }},
    {138, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.AddKeyword(db, Arg<std::int64_t>(), Arg<CDBKeywordRec*>()); }},
    {139, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.EditKeyword(db, Arg<CDBKeywordRec*>()); }},
    {140, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.DeleteKeyword(db, Arg<std::int64_t>(), Arg<std::int32_t>()); }},
    {141, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetKeywordTree(db, Arg<std::int64_t>(), Arg<std::uint32_t>(), Arg<CDBKeywordTree*>()); }},
    {142, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.MoveKeywordTree(db, Arg<std::int64_t>(), Arg<std::int64_t>()); }},
    {143, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.CopyKeywordTree(db, Arg<std::int64_t>(), Arg<std::int64_t>(), Arg<std::int64_t*>()); }},
    {144, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.MergeKeywords(db, Arg<std::int64_t>(), Arg<std::int64_t>()); }},
    {146, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.AddAssetsToKeywords(db, Arg<const std::int64_t*>(), Arg<int>(), Arg<const CDBKeywordRec*>(), Arg<int>()); }},
    {147, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.RemoveAssetsFromKeyword(db, Arg<std::int64_t>(), Arg<const std::int64_t*>(), Arg<int>()); }},
    {148, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.RemoveAssetsKeywords(db, Arg<const std::int64_t*>(), Arg<int>()); }},
    {149, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetKeywordStatusList(db, Arg<const std::int64_t*>(), Arg<int>(), Arg<CDBStatusMap*>()); }},
    {150, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetLookupListList(db, Arg<CDBLookupListRec**>(), Arg<int*>()); }},
    {151, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.AddLookupList(db, Arg<CDBLookupListRec*>()); }},
    {152, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.EditLookupList(db, Arg<CDBLookupListRec*>()); }},
    {153, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.DeleteLookupList(db, Arg<std::int64_t>()); }},
    {154, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetLookupListItemList(db, Arg<std::int64_t>(), Arg<CDBLookupListItemRec**>(), Arg<int*>()); }},
    {155, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetLookupListItemList(db, Arg<std::int64_t>(), Arg<CDBLookupListItemCollection*>()); }},
    {156, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetLookupListItemInfo(db, Arg<std::int64_t>(), Arg<CDBLookupListItemRec*>()); }},
    {157, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.AddLookupListItem(db, Arg<CDBLookupListItemRec*>()); }},
    {158, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.EditLookupListItem(db, Arg<CDBLookupListItemRec*>()); }},
    {159, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.DeleteLookupListItem(db, Arg<std::int64_t>()); }},
    {172, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetReScanVector(db, Arg<CDBIDVector*>()); }},
    {173, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.SetImageTypeMap(db, Arg<const std::map<std::u16string, int>*>()); }},
    {174, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetVaultrineVersion(db, Arg<const char16_t*>(), Arg<std::int32_t*>()); }},
    {175, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.ConvertDatabase(db, Arg<std::int32_t>(), Arg<const char16_t*>(), Arg<const char16_t*>(), Arg<const CDBConverterIDs*>()); }},
    {176, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.BackupInit(db, Arg<std::int32_t*>()); }},
    {177, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.BackupUninit(db, Arg<bool>()); }},
    {179, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.BackupCatalog(db, Arg<const char16_t*>(), Arg<std::uint32_t>(), Arg<const char16_t*>()); }},
    {178, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.BackupCatalog(db, Arg<std::int64_t>(), Arg<const char16_t*>(), Arg<std::uint32_t>()); }},
    {180, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.ExportCatalog(db, Arg<std::int32_t>(), Arg<std::int32_t>(), Arg<std::int32_t>(), Arg<const char16_t*>(), Arg<const std::int64_t*>(), Arg<int>(), Arg<const char16_t*>(), Arg<const char16_t*>()); }},
    {181, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.BackupAddAssetBackupRecs(db, Arg<const CDBBackupAssetRec*>(), Arg<int>()); }},
    {182, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.BackupGenerateBackupRecs(db, Arg<const char16_t*>(), Arg<std::int64_t>(), Arg<std::int64_t>()); }},
    {183, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetLastFullBackupInfo(db, Arg<CDBTimestamp*>(), Arg<std::u16string*>()); }},
    {184, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetLastIncrementalBackupInfo(db, Arg<CDBTimestamp*>(), Arg<std::u16string*>()); }},
    {185, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.OptimizeDB(db, Arg<std::uint32_t>()); }},
    {186, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.RemoveOrphans(db, Arg<const std::int64_t*>(), Arg<int>(), Arg<const std::int64_t*>(), Arg<int>()); }},
    {187, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.RestoreCatalog(db, Arg<const char16_t*>()); }},
    {188, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.RestoreCatalog(db, Arg<const char16_t*>(), Arg<std::uint32_t>()); }},
    {189, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.ImportCatalog(db, Arg<std::int32_t>(), Arg<const char16_t*>(), Arg<std::int32_t>(), Arg<std::int32_t>(), Arg<const char16_t*>(), Arg<const char16_t*>(), Arg<std::int64_t>()); }},
    {190, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetImportLocalFolderRootList(db, Arg<std::int32_t>(), Arg<const char16_t*>(), Arg<CDBFolderRootList*>()); }},
    {191, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetConvertFolderRootList(db, Arg<std::int32_t>(), Arg<const char16_t*>(), Arg<CDBFolderRootList*>()); }},
    {192, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.ConvertDatabase(db, Arg<std::int32_t>(), Arg<const char16_t*>(), Arg<const char16_t*>(), Arg<const CDBConverterIDs*>(), Arg<std::vector<std::u16string>*>()); }},
    {193, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.ImportCatalogFromCD(db, Arg<const char16_t*>(), Arg<const char16_t*>(), Arg<std::uint32_t>()); }},
    {194, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.RemoveFolderContents(db, Arg<const std::int64_t*>(), Arg<int>()); }},
    {195, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.UpgradeDatabase(db); }},
    {196, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetBackupSize(db, Arg<const CDBBackupUnitRec*>(), Arg<double*>(), Arg<double*>(), Arg<double*>(), Arg<double*>()); }},
    {197, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetBackupList(db, Arg<std::vector<CDBBackupUnitRec>*>()); }},
    {198, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.AddBackupUnit(db, Arg<std::int64_t>(), Arg<CDBBackupUnitRec*>()); }},
    {199, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.RemoveBackupUnit(db, Arg<std::int64_t>()); }},
    {200, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetBackupAssets(db, Arg<std::int64_t>(), Arg<CDBIDVector*>()); }},
    {201, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.AddBackupAssetInfo(db, Arg<const CDBIDVector*>(), Arg<CDBBackupUnitRec*>()); }},
    {202, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetRestoreAssets(db, Arg<const CDBIDVector*>(), Arg<std::vector<CDBRestoreAssetRec>*>()); }},
    {203, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.AddBackupSpanDiscID(db, Arg<std::int64_t>(), Arg<const char16_t*>()); }},
    {204, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.RebindSpecialFolder(db, Arg<const char16_t*>(), Arg<const char16_t*>()); }},
    {205, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.ResetRipInfo(db, Arg<std::int32_t*>()); }},
    {206, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetSyncDeviceList(db, Arg<CDBSyncDeviceRec**>(), Arg<int*>()); }},
    {207, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.AddSyncDevice(db, Arg<CDBSyncDeviceRec*>()); }},
    {208, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.EditSyncDevice(db, Arg<CDBSyncDeviceRec*>()); }},
    {209, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.DeleteSyncDevice(db, Arg<std::int64_t>()); }},
    {210, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetJoinSyncDeviceAssetListBySyncDevice(db, Arg<std::int64_t>(), Arg<std::uint32_t>(), Arg<CDBJoinSyncDeviceAssetRec**>(), Arg<int*>()); }},
    {211, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetJoinSyncDeviceAssetInfo(db, Arg<std::int64_t>(), Arg<CDBJoinSyncDeviceAssetRec*>()); }},
    {212, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.AddJoinSyncDeviceAsset(db, Arg<CDBJoinSyncDeviceAssetRec*>()); }},
    {213, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.EditJoinSyncDeviceAsset(db, Arg<CDBJoinSyncDeviceAssetRec*>()); }},
    {214, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.DeleteJoinSyncDeviceAsset(db, Arg<std::int64_t>()); }},
    {215, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.DeleteJoinRecsMarkedForDeletion(db, Arg<std::int64_t>()); }},
    {216, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetActivityList(db, Arg<CDBActivityRec**>(), Arg<int*>()); }},
    {217, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.AddActivity(db, Arg<CDBActivityRec*>()); }},
    {218, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.EditActivity(db, Arg<CDBActivityRec*>()); }},
    {219, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.DeleteActivity(db, Arg<std::int64_t>()); }},
    {220, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetJoinActivityAssetInfo(db, Arg<std::int64_t>(), Arg<std::int64_t>(), Arg<CDBJoinActivityAssetRec*>()); }},
    {221, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetJoinActivityAssetInfo(db, Arg<std::int64_t>(), Arg<CDBJoinActivityAssetRec*>()); }},
    {222, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetJoinActivityAssetCount(db, Arg<std::int64_t>(), Arg<std::int64_t>(), Arg<std::int32_t*>()); }},
    {223, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.AddJoinActivityAsset(db, Arg<CDBJoinActivityAssetRec*>()); }},
    {224, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.EditJoinActivityAsset(db, Arg<CDBJoinActivityAssetRec*>()); }},
    {225, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.DeleteJoinActivityAsset(db, Arg<std::int64_t>()); }},
    {226, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.GetActivityDateCount(db, Arg<std::int64_t>(), Arg<CDBDateCountRec*>()); }},
    {229, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.HoldPooledConnection(db); }},
    {230, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.Reserved230(db); }},
    {231, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.TouchPooledConnection(db); }},
    {232, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.Reserved232(db); }},
    {233, [](CDatabaseRequestManager& m, CAssetDatabase* db) { return m.CreatePooledConnection(db); }},
};

// Gives the answer that CRemoteProtocols must return for a slot called with empty arguments. There
// are three outcomes: fifteen void slots give kNoResult, two reserved slots give 0, and the
// remaining 216 of the 233 give kDBRequestFailed. Slot 165, for example, falls within 160 to 171
// and gives -1, while slot 172 lies just past that range and gives kDBRequestFailed. A new slot
// that returns void has to be added to the first condition, and its row must return kNoResult.
int Expected(int slot)
{
    // Slot 1 sets the notification handlers; the others listed are the asynchronous operations,
    // which take a callback and return nothing themselves. Both ends of the range belong to it:
    // 160 and 171 are asynchronous, 159 and 172 are ordinary calls with a result.
    if (slot == 1 || slot == 30 || slot == 31 || (slot >= 160 && slot <= 171))
        return kNoResult;
    // The comparisons bind tighter than the conditional operator, so this reads as "if the slot is
    // 227 or 228, then 0, otherwise kDBRequestFailed". Those two reserved slots take a string
    // instead of a handle and are the only ones expected to answer 0.
    return slot == 227 || slot == 228 ? 0 : kDBRequestFailed;
}

// Records what reaches the keyword slot.
class KeywordRecorder : public CRemoteProtocols {
public:
    // Overrides the list form, slot 146, and leaves the one-asset form as inherited, so whatever
    // arrives here has been turned into a list on the way. The handle and the keyword records are
    // unnamed and never looked at, which lets a test pass a null record pointer together with a
    // count that is not zero.
    int AddAssetsToKeywords(CAssetDatabase*, const std::int64_t* assetIds, int count, const CDBKeywordRec*,
                            int keywordCount) override
    {
        // Copies the ids during the call, because the pointer belongs to the caller and need not
        // be valid afterwards. The number of elements copied is the count received, so the size of
        // the vector also records that count. assign replaces the old content, which means that
        // after several calls only the last one is visible.
        ids.assign(assetIds, assetIds + count);
        // Stored exactly as received, so the test can see whether the count was passed on or
        // altered along the way.
        keywords = keywordCount;
        // An answer that the plain remote protocols do not give. When the manager returns it, the
        // result has come from this override and was handed back unchanged.
        return 4242;
    }
    // Empty until the override has been called with at least one id.
    std::vector<std::int64_t> ids;
    // No keyword count is negative, so -1 means that the slot has not been reached. Zero would not
    // do, as it is a count a caller may really pass.
    int keywords = -1;
};

} // namespace

// Guards the table itself, on which the remote protocols test rests: a slot without a row would
// simply never be tried there. Three facts together show completeness. The numbers are distinct,
// there are kProtocolSlotCount - 1 of them, and they run from 1 to kProtocolSlotCount - 1, so no
// room is left for a gap. With rows 1 to 233, the constant has to be 234.
TEST(ProtocolSlotsTest, TheTableCoversEverySlotOnce)
{
    // A set serves two purposes here: insert reports a number that is already present, and the
    // ordering puts the smallest number first and the largest last, whatever order the rows are
    // in.
    std::set<int> slots;
    // insert returns a pair whose second member is false for a duplicate. EXPECT does not end the
    // test, so one run names every repeated number.
    for (const SlotCall& row : kSlots)
        EXPECT_TRUE(slots.insert(row.slot).second) << row.slot;
    // The cast brings the constant to the type of size(), which avoids comparing signed with
    // unsigned. A duplicated row does not count twice, so a table in which one number replaced
    // another would come out one short here as well.
    EXPECT_EQ(static_cast<std::size_t>(kProtocolSlotCount - 1), slots.size()); // slot 0 is the destructor
    // The smallest number has to be 1. A row numbered 0 would show up here, as the destructor's
    // slot is not something the table may call.
    EXPECT_EQ(1, *slots.begin());
    // The largest number has to be the last slot. When operations are added and the constant
    // grows, this and the size check fail until the table has rows for them.
    EXPECT_EQ(kProtocolSlotCount - 1, *slots.rbegin());
}

// Runs every slot against CRemoteProtocols and checks two things: the answer is the one Expected
// gives, and the handle passed along keeps its path and session token. Creating, deleting, session
// and pool operations are all among the rows, so this covers the calls for which a change to the
// handle would be most natural. One remote object and one handle serve the whole run, so the rows
// follow each other on the same state.
TEST(ProtocolSlotsTest, RemoteProtocolsProvideNothingAndLeaveTheHandleAlone)
{
    // Declared before the handle that is given its address, so it is destroyed after the handle.
    CRemoteProtocols remote;
    // Despite the type's name, this handle is tied to the remote protocols by its second argument.
    // Here the slots are called on the remote object directly, so the handle serves as an argument
    // whose state can be compared afterwards.
    CLocalDatabase handle(u"/nowhere/catalog", &remote);
    // Set to a recognisable number before the loop, so that a slot which resets or replaces the
    // token gives itself away.
    handle.SetSessionToken(77);
    // Goes through the rows in table order, with slot 1 first and the pooled connection slots
    // last. A failed expectation does not stop the loop, so one run shows every slot that gives a
    // wrong answer.
    for (const SlotCall& row : kSlots) {
        // The same handle goes into each row, but slots 1, 9, 227 and 228 do not receive it, as
        // their operations have no parameter for one. The message adds the slot number, since a
        // table row has no line of its own in the failure report.
        EXPECT_EQ(Expected(row.slot), row.call(remote, &handle)) << "slot " << row.slot;
        // Compared after each call and not once at the end; otherwise a later slot could undo what
        // an earlier one had changed, and the change would go unnoticed.
        EXPECT_EQ(u"/nowhere/catalog", handle.GetPath());
        // The token matters most around slots 4 to 7, which begin and end sessions. They are given
        // a null output pointer or none at all, so the handle would be the one place left in which
        // to store a token.
        EXPECT_EQ(77, handle.GetSessionToken());
    }
    // Row 1 has passed a null handler pointer, and no other row sets handlers, so the getter must
    // still return null after the whole run.
    EXPECT_EQ(nullptr, remote.GetNotificationHandlers());
}

// The manager reaches the protocols through the handle, so without a handle there is nobody to
// forward to, and the manager has to give the failure answer itself. Each row is called with null
// to show that none of them follows the pointer first. A forwarder that did would not merely give
// a wrong answer but most likely end the test program.
TEST(ProtocolSlotsTest, ManagerAnswers512ForANullHandleOnEveryForwarder)
{
    // Freshly made, with no catalogue opened through it, so the answers below depend on nothing
    // but the arguments.
    CDatabaseRequestManager manager;
    // Gathers the slot numbers while the calls are made, so that one loop checks both the answers
    // and the size of the table.
    std::set<int> slots;
    // Every synchronous forwarder in the table is called in turn. The asynchronous calls and the
    // one-asset keyword call are not in it and follow after the loop.
    for (const ManagerCall& row : kForwarders) {
        // Repeated numbers collapse into one. A row entered twice in place of another therefore
        // makes the total too small, and the size check below fails.
        slots.insert(row.slot);
        // One value fits all rows because the table leaves out the slots that return nothing and
        // the two that answer 0.
        EXPECT_EQ(kDBRequestFailed, row.call(manager, nullptr)) << "slot " << row.slot;
    }
    // Every synchronous slot from 3 on but 145, 227 and 228 has its forwarder.
    EXPECT_EQ(static_cast<std::size_t>(kProtocolSlotCount - 3 - 14 - 3), slots.size());
    // Slot 145 has no row of its own, so its manager method is tried by hand. The asset id is a
    // real number and the keyword list is empty; the missing handle still decides the answer.
    EXPECT_EQ(kDBRequestFailed, manager.AddAssetToKeywords(nullptr, 5, nullptr, 0));
    // The protocol slots for asynchronous work return void, but the manager's versions return an
    // int, so a call that cannot be passed on is reported to the caller at once. The callback is
    // null here as well, which leaves the return value as the only way to learn of the failure.
    EXPECT_EQ(kDBRequestFailed, manager.OptimizeDBAsync(nullptr, nullptr, nullptr, 0));
    // A second asynchronous call with a longer parameter list. The search text is present this
    // time, so the same answer cannot be put down to a missing text.
    EXPECT_EQ(kDBRequestFailed, manager.FullTextSearchAsync(nullptr, nullptr, nullptr, u"x", 0, nullptr, 0));
}

// Repeats the rows with a real handle, so that each forwarder goes on to the protocols the handle
// was built with. The expected value is again the same for every row, because CRemoteProtocols
// provides none of the listed operations. That the manager hands back the protocols' own answer is
// shown by the next test, in which the protocols return a number of their own.
TEST(ProtocolSlotsTest, ManagerForwardsToTheHandlesProtocols)
{
    // The manager is not told about the remote object; the handle passed with each call is the
    // link between the two.
    CDatabaseRequestManager manager;
    // The plain class without overrides, so the answers are those already checked slot by slot in
    // the remote protocols test.
    CRemoteProtocols remote;
    // The address given here is what the manager has to find again. The remote object is declared
    // first and so outlives the handle that points to it.
    CLocalDatabase handle(u"/nowhere/catalog", &remote);
    // All rows use one handle, including those that close, delete or end a session. The order is
    // harmless here, as the remote protocols have been shown to leave the path and the token
    // alone.
    for (const ManagerCall& row : kForwarders)
        EXPECT_EQ(kDBRequestFailed, row.call(manager, &handle)) << "slot " << row.slot;
}

// Follows the call for a single asset down two roads, through the request manager and through the
// local protocols' own slot 145. Both have to arrive at the list slot 146 with a list of one id,
// so an implementation that overrides the list form also handles the one-asset call. The overrides
// return different numbers, 4242 and 4343, which shows which of them has answered.
TEST(ProtocolSlotsTest, OneAssetReachesTheListSlotWithACountOfOne)
{
    // Declared before the handle that will point to it, and read directly after the call, as the
    // manager returns nothing but the answer.
    KeywordRecorder recorder;
    // Tied to the recorder instead of a plain CRemoteProtocols, so the manager's call lands in the
    // override above.
    CLocalDatabase handle(u"/nowhere/catalog", &recorder);
    // Shares nothing with the recorder except the handle passed in the call.
    CDatabaseRequestManager manager;
    // Id 31 goes in as a plain number and comes out as a list. The keyword pointer is null
    // although the count is 2, which works because the recorder notes the count and never reads
    // the records.
    EXPECT_EQ(4242, manager.AddAssetToKeywords(&handle, 31, nullptr, 2));
    // Braces with one number make a vector holding the value 31; parentheses would make one of 31
    // zeros. As the recorder copied as many ids as the count it was given, this comparison checks
    // the id and the count of one together.
    EXPECT_EQ(std::vector<std::int64_t>{31}, recorder.ids);
    // The keyword count must travel unchanged: it is the number of assets that becomes 1, not the
    // number of keywords.
    EXPECT_EQ(2, recorder.keywords);

    // The local protocols' own slot 145 takes the same road.
    class LocalRecorder : public CLocalProtocols {
    public:
        using CLocalProtocols::CLocalProtocols;
        // Overrides only the list form of CLocalProtocols. The one-asset form stays as the base
        // class wrote it, and its call to the list form arrives here through virtual dispatch, so
        // no catalogue is opened or changed. The keyword count is unnamed, as the check on this
        // road concerns the ids.
        int AddAssetsToKeywords(CAssetDatabase*, const std::int64_t* assetIds, int count, const CDBKeywordRec*,
                                int) override
        {
            // Copied while the call is running, since the list belongs to the base class method
            // that built it. With a count of 1 the vector ends up with one element.
            seen.assign(assetIds, assetIds + count);
            // Differs from the 4242 of the other recorder, so an answer that came by way of the
            // handle's own protocols could not be mistaken for this one.
            return 4343;
        }
        // Filled by the override alone; it would stay empty if slot 145 handled the asset itself
        // without calling the list form.
        std::vector<std::int64_t> seen;
    } local;
    // Called on the local protocols directly, without the manager. The handle is still the one
    // tied to the other recorder, so 4343 also shows that the local slot calls its own object's
    // list form and does not go back through the handle, which would have given 4242.
    EXPECT_EQ(4343, local.AddAssetToKeywords(&handle, 9, nullptr, 0));
    // A list of exactly one id, 9, as on the manager's road.
    EXPECT_EQ(std::vector<std::int64_t>{9}, local.seen);
    // Slot 2 is not provided locally either.
    EXPECT_EQ(kDBRequestFailed, local.Reserved2(&handle));
}
