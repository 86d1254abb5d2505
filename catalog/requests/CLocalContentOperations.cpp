// Local operations on the catalogue's content: assets, queries, field sets, stored thumbnails,
// folders and roots, categories, keywords and lookup lists.

#include "catalog/requests/CAssetDatabase.h"
#include "catalog/requests/CDBContentInterfaces.h"
#include "catalog/requests/CDBJobRecords.h"
#include "catalog/requests/CDBLocalInterfaces.h"
#include "catalog/requests/CLocalProtocols.h"
#include "catalog/storage/CDBConnectionCore.h"

#include <memory>
#include <new>

namespace {

// Gives the path and name methods below an owned string that is valid even for a null argument,
// since std::u16string must not be built from a null pointer. The callers keep the result in a
// local that their lambda refers to, so it has to be created before the frame and not inside a
// shorter scope.
std::u16string TextOf(const char16_t* text)
{
    return text ? std::u16string(text) : std::u16string();
}

} // namespace

// ---------------------------------------------------------------- assets

int CLocalProtocols::GetAssetInfo(CAssetDatabase* db, CDBAssetRec* record, std::uint32_t* flags, CDBIDVector* ids)
{
    // The record is both question and answer: its ASSET_ID says which asset to read, and the same
    // record is passed on to be filled. Set ASSET_ID before calling.
    return RunFrame<CDBAssetInterface>(db, DBEntity::Asset, [&](CDBAssetInterface& face) {
        // A null record gives 1030 without calling the interface. A null ids stands for an empty
        // list; the conditional yields a temporary vector, so the interface works on a copy and
        // the caller's ids stay unchanged.
        return record ? face.GetAssetInfo(record->ASSET_ID, flags, ids ? *ids : CDBIDVector(), record) : 1030;
    });
}

int CLocalProtocols::GetAssetInfo(CAssetDatabase* db, const std::int64_t* assetIds, int count,
                                  const CDBIDVector* fieldSelection, CDBAssetRec** records, int* recordCount)
{
    // Many assets are read in one request. The interface fills the collection named by the
    // lambda's second parameter, and RunResultArray is given the caller's records and recordCount.
    // The other list reads in this source work in the same way.
    return RunResultArray<CDBAssetInterface>(db, DBEntity::Asset, records, recordCount,
                                             [&](CDBAssetInterface& face, CDBAssetRecCollection& out) {
                                                 return face.GetAssetInfo(assetIds, count, fieldSelection, &out);
                                             });
}

int CLocalProtocols::GetAssetInfo(CAssetDatabase* db, const std::int64_t* assetIds, int count,
                                  const CDBIDVector* fieldList, std::uint32_t option, CDBAssetRec** records,
                                  int* recordCount)
{
    (void)option;
    // The argument list without option matches the array overload above, so this is a plain
    // hand-over and not recursion.
    return GetAssetInfo(db, assetIds, count, fieldList, records, recordCount);
}

// Reads a single asset named by id, with the wanted fields given as a raw array. It differs from
// the first overload in that the id is an argument of its own, so record needs no preparation.
int CLocalProtocols::GetAssetInfo(CAssetDatabase* db, std::int64_t assetId, std::uint32_t* flags,
                                  const std::int64_t* fieldIds, int fieldCount, CDBAssetRec* record)
{
    CDBIDVector fields;
    // A null array or a count of zero or less leaves fields empty, so AddArray is never reached
    // with arguments it could not read from. For example, fieldIds null with fieldCount 3 gives an
    // empty list, not three ids.
    if (fieldIds && fieldCount > 0)
        fields.AddArray(fieldIds, fieldCount);
    return RunFrame<CDBAssetInterface>(
        db, DBEntity::Asset, [&](CDBAssetInterface& face) { return face.GetAssetInfo(assetId, flags, fields, record); });
}

int CLocalProtocols::AddAsset(CAssetDatabase* db, CDBAssetRec* record)
{
    return RunFrame<CDBAssetInterface>(db, DBEntity::Asset,
                                       [&](CDBAssetInterface& face) { return face.AddAsset(record); });
}

int CLocalProtocols::EditAsset(CAssetDatabase* db, CDBAssetRec* record)
{
    return RunFrame<CDBAssetInterface>(db, DBEntity::Asset,
                                       [&](CDBAssetInterface& face) { return face.EditAsset(record); });
}

// Changes the sort order of many assets by building one small record for each and sending them as
// a batch. The two arrays run in parallel: ids {7, 9} with orders {2, 1} give asset 7 the order 2
// and asset 9 the order 1.
int CLocalProtocols::UpdateAssets(CAssetDatabase* db, const std::int64_t* assetIds, const std::int32_t* sortOrders,
                                  int count)
{
    // Null arrays are refused just when there is something to read from them; with a count of zero
    // they are acceptable.
    if (count > 0 && (!assetIds || !sortOrders))
        return kDBRequestFailed;
    // A negative count is raised to zero before the cast, since it would otherwise turn into a
    // huge unsigned size. The nothrow form reports lack of memory as a null pointer, which becomes
    // kDBNotCreated below. The unique_ptr frees the records on each way out.
    std::unique_ptr<CDBAssetRec[]> records(new (std::nothrow) CDBAssetRec[static_cast<std::size_t>(std::max(count, 0))]);
    if (!records && count > 0)
        return kDBNotCreated;
    for (int i = 0; i < count; ++i) {
        records[i].ASSET_ID = assetIds[i];
        records[i].SORT_ORDER = sortOrders[i];
        // The mask names SORT_ORDER as the one field that is set, so the other fields of these
        // otherwise blank records are not offered as changes. Any field added to the loop needs
        // its bit here too.
        records[i].m_setMask = assetbits::Mask(assetbits::SORT_ORDER);
    }
    // The interface wants a place for this number, but it stops here: the caller of this overload
    // is not told how many ids had no asset. Use the overload below when that matters.
    int notFound = 0;
    return RunFrame<CDBAssetInterface>(db, DBEntity::Asset, [&](CDBAssetInterface& face) {
        // The final false means that an unknown id is not added as a new asset, which matters
        // because these records carry nothing but an id and a sort order.
        return face.UpdateAssets(records.get(), count, &notFound, false);
    });
}

int CLocalProtocols::UpdateAssets(CAssetDatabase* db, CDBAssetRec* records, int count, int* notFound, int addIfMissing,
                                  std::uint32_t updateOption)
{
    (void)updateOption;
    return RunFrame<CDBAssetInterface>(db, DBEntity::Asset, [&](CDBAssetInterface& face) {
        // addIfMissing arrives as an integer and is turned into a bool, so any non-zero value
        // counts as true. In contrast to the overload above, the caller supplies the records with
        // their masks already set and receives notFound.
        return face.UpdateAssets(records, count, notFound, addIfMissing != 0);
    });
}

int CLocalProtocols::DeleteAsset(CAssetDatabase* db, const std::int64_t* assetIds, int count)
{
    return RunFrame<CDBAssetInterface>(db, DBEntity::Asset,
                                       [&](CDBAssetInterface& face) { return face.DeleteAsset(assetIds, count); });
}

// One folder is applied to the whole id list, which comes as a CDBIDVector here and not as the
// array and count pair that DeleteAsset takes.
int CLocalProtocols::SetAssetFolder(CAssetDatabase* db, const CDBIDVector* assetIds, std::int64_t folderId)
{
    return RunFrame<CDBAssetInterface>(
        db, DBEntity::Asset, [&](CDBAssetInterface& face) { return face.SetAssetFolder(assetIds, folderId); });
}

// Applies one set of values to many assets, one update at a time, and then fires a single
// notification. values is a working record, not a constant input: its ASSET_ID and masks are
// overwritten along the way, and afterwards it holds the id of the last asset tried.
int CLocalProtocols::UpdateAssetsAndNotify(CAssetDatabase* db, const std::int64_t* assetIds, int count,
                                           CDBAssetRec* values)
{
    // An empty request succeeds before values is looked at, so a null values is reported as 1030
    // only when there are ids to update.
    if (!assetIds || count <= 0)
        return kDBRequestSuccess;
    return RunFrame<CDBAssetInterface>(db, DBEntity::Asset, [&](CDBAssetInterface& face) {
        if (!values)
            return 1030;
        // Both masks are saved before the first update, as that update already consumes them.
        // Without the saved copies the second asset would start from whatever the first one left
        // behind.
        const std::uint64_t setMask = values->m_setMask;
        const std::uint64_t loadedMask = values->m_loadedMask;
        // 1013 is the code on which the loop carries on; starting with it lets the first asset
        // through.
        int rc = 1013;
        // The first other code ends the loop. With ids {4, 5, 6} and a failure on 5, asset 4 stays
        // updated, 6 is not tried, and the code for 5 is what the method hands back.
        for (int i = 0; i < count && rc == 1013; ++i) {
            // Each update consumes the masks and the values' change flags: give every asset the same.
            values->m_setMask = setMask;
            values->m_loadedMask = loadedMask;
            // A record without a field-value map is acceptable; then the masks alone decide what
            // is written.
            if (CDBFieldValueRecMap* fields = values->GetFieldValues()) {
                // Each value in the map is marked, including those whose flag was off when the
                // caller passed the record in. The map should therefore hold just the fields meant
                // for all the assets.
                for (int f = 0; f < fields->GetCount(); ++f)
                    fields->GetAt(f)->SetModified(true);
            }
            // The same record is pointed at the next asset, so its id must be set before each
            // update.
            values->ASSET_ID = assetIds[i];
            // Starts afresh for each asset and is not passed on: an id without an asset shows up
            // here only if the interface's return code says so.
            int notFound = 0;
            // The batch size is 1 because one record is reused; false again keeps missing assets
            // from being added.
            rc = face.UpdateAssets(values, 1, &notFound, false);
        }
        // Placed after the loop so that it is fired once for the whole run and not per asset. It
        // also runs when the loop stopped early, because the assets before the failing one have
        // already been changed.
        face.FireUpdateAssetsNotification();
        return rc;
    });
}

// Results go into a CDBStatusMap, the same output type that the category and keyword status lists
// use.
int CLocalProtocols::GetRatingStatusList(CAssetDatabase* db, const std::int64_t* assetIds, int count,
                                         CDBStatusMap* statuses)
{
    return RunFrame<CDBAssetInterface>(db, DBEntity::Asset, [&](CDBAssetInterface& face) {
        return face.GetRatingStatusList(assetIds, count, statuses);
    });
}

// ---------------------------------------------------------------- queries and field sets

int CLocalProtocols::GetAssetList(CAssetDatabase* db, const CDBAssetListQuery* query, CDBIDVector* assetIds)
{
    return RunFrame<CDBQueryInterface>(db, DBEntity::Query, [&](CDBQueryInterface& face) {
        // The interface takes the query by reference, so a null pointer has to be caught before it
        // is dereferenced; it is answered with 1030. The third argument is always null here, so
        // callers of this method get the id list and nothing else.
        return query ? face.GetAssetList(*query, assetIds, nullptr) : 1030;
    });
}

int CLocalProtocols::GetAssetID(CAssetDatabase* db, std::int64_t folderId, const char16_t* name, std::int64_t* assetId)
{
    // Copied before the frame is entered; a null name is looked up as an empty string.
    const std::u16string text = TextOf(name);
    return RunFrame<CDBQueryInterface>(
        db, DBEntity::Query, [&](CDBQueryInterface& face) { return face.GetAssetID(folderId, text, assetId); });
}

int CLocalProtocols::GetAssetIDList(CAssetDatabase* db, std::int64_t folderId, CDBIDVector* assetIds)
{
    return RunFrame<CDBQueryInterface>(
        db, DBEntity::Query, [&](CDBQueryInterface& face) { return face.GetAssetIDList(folderId, assetIds); });
}

int CLocalProtocols::GetBrowseInfo(CAssetDatabase* db, const std::int64_t* assetIds, int count,
                                   CDBAssetBasicRec** records, int* recordCount)
{
    // Nothing asked: no connection is taken and the outputs stay as they are.
    if (count == 0)
        return kDBRequestSuccess;
    // A negative count is not caught by the test above and goes on to the interface. On this path
    // the records come from the query interface, while GetAssetBasicInfo gets the same record type
    // from the asset interface.
    return RunResultArray<CDBQueryInterface>(db, DBEntity::Query, records, recordCount,
                                             [&](CDBQueryInterface& face, CDBAssetBasicCollection& out) {
                                                 return face.GetBrowseInfo(assetIds, count, &out);
                                             });
}

int CLocalProtocols::GetTaggedAssets(CAssetDatabase* db, CDBIDVector* assetIds)
{
    return RunFrame<CDBQueryInterface>(db, DBEntity::Query,
                                       [&](CDBQueryInterface& face) { return face.GetTaggedAssets(assetIds); });
}

int CLocalProtocols::GetAutoCategoryItems(CAssetDatabase* db, std::int64_t fieldKey, std::vector<std::u16string>* values)
{
    return RunFrame<CDBQueryInterface>(db, DBEntity::Query, [&](CDBQueryInterface& face) {
        return face.GetAutoCategoryItems(fieldKey, values);
    });
}

// The count is 32 bits wide here but 64 bits in GetThumbnailCount, so the two calls cannot share a
// variable.
int CLocalProtocols::GetAssetCount(CAssetDatabase* db, std::int32_t* count)
{
    return RunFrame<CDBQueryInterface>(db, DBEntity::Query,
                                       [&](CDBQueryInterface& face) { return face.GetAssetCount(count); });
}

int CLocalProtocols::GetFieldSetFieldList(CAssetDatabase* db, CDBFieldSetFieldRec** records, int* count)
{
    // The lambda captures nothing, because this list takes no argument from the caller; the result
    // pointers go to RunResultArray directly.
    return RunResultArray<CDBFieldSetInterface>(
        db, DBEntity::FieldSet, records, count,
        [](CDBFieldSetInterface& face, CDBFieldSetFieldCollection& out) { return face.GetFieldSetFieldList(&out); });
}

int CLocalProtocols::GetFieldSetFieldInfo(CAssetDatabase* db, std::int64_t fieldId, CDBFieldSetFieldRec* record)
{
    return RunFrame<CDBFieldSetInterface>(db, DBEntity::FieldSet, [&](CDBFieldSetInterface& face) {
        return face.GetFieldSetFieldInfo(fieldId, record);
    });
}

// ---------------------------------------------------------------- stored thumbnails

int CLocalProtocols::GetThumbnailInfo(CAssetDatabase* db, std::int64_t definitionId, std::int64_t assetId,
                                      std::vector<std::uint8_t>* buffer)
{
    // Fills a byte vector, whereas the overload below fills a record. The thumbnail is found by
    // its definition and asset together, not by an id of its own.
    return RunFrame<CDBThumbnailInterface>(db, DBEntity::Thumbnail, [&](CDBThumbnailInterface& face) {
        return face.GetThumbnailInfo(definitionId, assetId, buffer);
    });
}

// Looks a thumbnail up by its own id, with a record as output. It has one id fewer than the
// overload above, and that is what tells the two calls apart.
int CLocalProtocols::GetThumbnailInfo(CAssetDatabase* db, std::int64_t thumbnailId, CDBThumbnailRec* record)
{
    // The id is written into the record before the lookup, so it is there even when the lookup
    // fails: THUMB_ID alone is no sign that a thumbnail was read. A null record is stepped over
    // here and passed on as it is.
    if (record)
        record->THUMB_ID = thumbnailId;
    return RunFrame<CDBThumbnailInterface>(db, DBEntity::Thumbnail, [&](CDBThumbnailInterface& face) {
        return face.GetThumbnailInfo(thumbnailId, record);
    });
}

int CLocalProtocols::AddThumbnail(CAssetDatabase* db, CDBThumbnailRec* record)
{
    return RunFrame<CDBThumbnailInterface>(db, DBEntity::Thumbnail,
                                           [&](CDBThumbnailInterface& face) { return face.AddThumbnail(record); });
}

int CLocalProtocols::EditThumbnail(CAssetDatabase* db, CDBThumbnailRec* record)
{
    return RunFrame<CDBThumbnailInterface>(db, DBEntity::Thumbnail,
                                           [&](CDBThumbnailInterface& face) { return face.EditThumbnail(record); });
}

// The pair is given in the order definition, asset, as in DoesThumbnailExist and the buffer
// overload of GetThumbnailInfo. Both are plain 64-bit ids, so a swap would address a different
// thumbnail without any type error.
int CLocalProtocols::DeleteThumbnail(CAssetDatabase* db, std::int64_t definitionId, std::int64_t assetId)
{
    return RunFrame<CDBThumbnailInterface>(db, DBEntity::Thumbnail, [&](CDBThumbnailInterface& face) {
        return face.DeleteThumbnail(definitionId, assetId);
    });
}

// Whether the thumbnail exists is written to exists; the returned code describes the request
// alone. A success code with exists at zero is an ordinary answer, not an error.
int CLocalProtocols::DoesThumbnailExist(CAssetDatabase* db, std::int64_t definitionId, std::int64_t assetId,
                                        std::int32_t* exists)
{
    return RunFrame<CDBThumbnailInterface>(db, DBEntity::Thumbnail, [&](CDBThumbnailInterface& face) {
        return face.DoesThumbnailExist(definitionId, assetId, exists);
    });
}

int CLocalProtocols::SetThumbnailInfo(CAssetDatabase* db, CDBThumbnailRec* record)
{
    return RunFrame<CDBThumbnailInterface>(db, DBEntity::Thumbnail,
                                           [&](CDBThumbnailInterface& face) { return face.SetThumbnailInfo(record); });
}

int CLocalProtocols::GetThumbnailCount(CAssetDatabase* db, std::int64_t* count, std::uint32_t option)
{
    return RunFrame<CDBThumbnailInterface>(
        db, DBEntity::Thumbnail, [&](CDBThumbnailInterface& face) { return face.GetThumbnailCount(count, option); });
}

// ---------------------------------------------------------------- folders and roots

int CLocalProtocols::GetFolderRootRec(CAssetDatabase* db, std::int64_t folderRootId, CDBFolderRootRec* record)
{
    return RunFrame<CDBFolderInterface>(db, DBEntity::Folder, [&](CDBFolderInterface& face) {
        return face.GetFolderRootRec(folderRootId, record);
    });
}

int CLocalProtocols::GetFolderRootList(CAssetDatabase* db, CDBFolderRootRec** records, int* count)
{
    // Uses the same record and collection types as GetLocalFolderRootRecs, so code that handles
    // one list can handle the other.
    return RunResultArray<CDBFolderInterface>(
        db, DBEntity::Folder, records, count,
        [](CDBFolderInterface& face, CDBFolderRootCollection& out) { return face.GetFolderRootList(&out); });
}

// Finds a root by text instead of by id. The path is copied first, so the caller's buffer is read
// once, before any catalogue work, and null becomes an empty string.
int CLocalProtocols::GetFolderRootByDBPath(CAssetDatabase* db, const char16_t* path, CDBFolderRootRec* record)
{
    const std::u16string text = TextOf(path);
    return RunFrame<CDBFolderInterface>(
        db, DBEntity::Folder, [&](CDBFolderInterface& face) { return face.GetFolderRootByDBPath(text, record); });
}

int CLocalProtocols::AddFolderRoot(CAssetDatabase* db, CDBFolderRootRec* record)
{
    return RunFrame<CDBFolderInterface>(db, DBEntity::Folder,
                                        [&](CDBFolderInterface& face) { return face.AddFolderRoot(record); });
}

int CLocalProtocols::EditFolderRoot(CAssetDatabase* db, CDBFolderRootRec* record)
{
    return RunFrame<CDBFolderInterface>(db, DBEntity::Folder,
                                        [&](CDBFolderInterface& face) { return face.EditFolderRoot(record); });
}

int CLocalProtocols::DeleteFolderRoot(CAssetDatabase* db, std::int64_t folderRootId)
{
    return RunFrame<CDBFolderInterface>(db, DBEntity::Folder,
                                        [&](CDBFolderInterface& face) { return face.DeleteFolderRoot(folderRootId); });
}

int CLocalProtocols::GetLocalFolderRootRecs(CAssetDatabase* db, CDBFolderRootRec** records, int* count)
{
    return RunResultArray<CDBFolderInterface>(
        db, DBEntity::Folder, records, count,
        [](CDBFolderInterface& face, CDBFolderRootCollection& out) { return face.GetLocalFolderRootRecs(&out); });
}

// The path is looked up together with a folder root here. A second overload further down takes a
// path alone, so leaving out the root id selects a different lookup and is not a compile error.
int CLocalProtocols::GetFolderID(CAssetDatabase* db, std::int64_t folderRootId, const char16_t* path,
                                 std::int64_t* folderId)
{
    const std::u16string text = TextOf(path);
    return RunFrame<CDBFolderInterface>(db, DBEntity::Folder, [&](CDBFolderInterface& face) {
        return face.GetFolderID(folderRootId, text, folderId);
    });
}

// Reads by folder id, the form to which the two path overloads further down finally lead.
int CLocalProtocols::GetFolderInfo(CAssetDatabase* db, std::int64_t folderId, CDBFolderRec* record)
{
    return RunFrame<CDBFolderInterface>(
        db, DBEntity::Folder, [&](CDBFolderInterface& face) { return face.GetFolderInfo(folderId, record); });
}

int CLocalProtocols::GetFolderPath(CAssetDatabase* db, std::int64_t folderId, std::u16string* path)
{
    return RunFrame<CDBFolderInterface>(
        db, DBEntity::Folder, [&](CDBFolderInterface& face) { return face.GetFolderPath(folderId, path); });
}

int CLocalProtocols::AddFolder(CAssetDatabase* db, CDBFolderRec* record)
{
    return RunFrame<CDBFolderInterface>(db, DBEntity::Folder,
                                        [&](CDBFolderInterface& face) { return face.AddFolder(record); });
}

int CLocalProtocols::EditFolder(CAssetDatabase* db, CDBFolderRec* record)
{
    return RunFrame<CDBFolderInterface>(db, DBEntity::Folder,
                                        [&](CDBFolderInterface& face) { return face.EditFolder(record); });
}

int CLocalProtocols::DeleteFolder(CAssetDatabase* db, std::int64_t folderId)
{
    // A tree is deleted folder by folder: what each step queues arrives with a later operation.
    return RunFrameQuiet<CDBFolderInterface>(db, DBEntity::Folder,
                                             [&](CDBFolderInterface& face) { return face.DeleteFolder(folderId); });
}

int CLocalProtocols::GetFolderTree(CAssetDatabase* db, std::int64_t folderId, CDBFolderRec** records, int* count)
{
    // Folders come back as a flat array even though the request is for a tree. GetChildList has
    // the same signature and differs just in the interface method it calls, so the two are easily
    // exchanged by mistake.
    return RunResultArray<CDBFolderInterface>(
        db, DBEntity::Folder, records, count,
        [&](CDBFolderInterface& face, CDBFolderCollection& out) { return face.GetFolderTree(folderId, &out); });
}

// Both arguments are folder ids of one type: the folder being moved comes first and its new parent
// second.
int CLocalProtocols::MoveFolderTree(CAssetDatabase* db, std::int64_t folderId, std::int64_t newParentId)
{
    return RunFrame<CDBFolderInterface>(db, DBEntity::Folder, [&](CDBFolderInterface& face) {
        return face.MoveFolderTree(folderId, newParentId);
    });
}

int CLocalProtocols::SetFolderExclusionState(CAssetDatabase* db, std::int64_t folderId, std::int32_t excluded)
{
    return RunFrame<CDBFolderInterface>(db, DBEntity::Folder, [&](CDBFolderInterface& face) {
        // excluded is handed on as an integer; it is not reduced to a bool here, unlike the force
        // flags of DeleteCategory and DeleteKeyword.
        return face.SetFolderExclusionState(folderId, excluded);
    });
}

int CLocalProtocols::GetChildList(CAssetDatabase* db, std::int64_t folderId, CDBFolderRec** records, int* count)
{
    return RunResultArray<CDBFolderInterface>(
        db, DBEntity::Folder, records, count,
        [&](CDBFolderInterface& face, CDBFolderCollection& out) { return face.GetChildList(folderId, &out); });
}

// ---------------------------------------------------------------- categories

int CLocalProtocols::GetCategoryRootList(CAssetDatabase* db, CDBCategoryRootRec** records, int* count)
{
    return RunResultArray<CDBCategoryInterface>(
        db, DBEntity::Category, records, count,
        [](CDBCategoryInterface& face, CDBCategoryRootCollection& out) { return face.GetCategoryRootList(&out); });
}

// Besides the root record there is a second output, categoryId. A category root and a category
// have separate ids, and GetCategoryIDByRootID leads from the first to the second later on.
int CLocalProtocols::AddCategoryRoot(CAssetDatabase* db, CDBCategoryRootRec* record, std::int64_t* categoryId,
                                     std::uint32_t option)
{
    (void)option;
    return RunFrame<CDBCategoryInterface>(db, DBEntity::Category, [&](CDBCategoryInterface& face) {
        return face.AddCategoryRoot(record, categoryId);
    });
}

int CLocalProtocols::EditCategoryRoot(CAssetDatabase* db, CDBCategoryRootRec* record)
{
    return RunFrame<CDBCategoryInterface>(db, DBEntity::Category,
                                          [&](CDBCategoryInterface& face) { return face.EditCategoryRoot(record); });
}

// Expects the root's id and not the id of a category; use DeleteCategory for the latter. Both are
// 64-bit integers, so the compiler cannot tell them apart.
int CLocalProtocols::DeleteCategoryRoot(CAssetDatabase* db, std::int64_t categoryRootId)
{
    return RunFrame<CDBCategoryInterface>(db, DBEntity::Category, [&](CDBCategoryInterface& face) {
        return face.DeleteCategoryRoot(categoryRootId);
    });
}

int CLocalProtocols::GetCategoryIDByRootID(CAssetDatabase* db, std::int64_t categoryRootId, std::int64_t* categoryId)
{
    return RunFrame<CDBCategoryInterface>(db, DBEntity::Category, [&](CDBCategoryInterface& face) {
        return face.GetCategoryIDByRootID(categoryRootId, categoryId);
    });
}

int CLocalProtocols::GetCategoryInfo(CAssetDatabase* db, std::int64_t categoryId, CDBCategoryRec* record)
{
    return RunFrame<CDBCategoryInterface>(db, DBEntity::Category, [&](CDBCategoryInterface& face) {
        return face.GetCategoryInfo(categoryId, record);
    });
}

// The new category is placed by two ids, first the parent and then the category root. They are
// passed beside the record, whose own fields are not adjusted to match at this level.
int CLocalProtocols::AddCategory(CAssetDatabase* db, std::int64_t parentId, std::int64_t categoryRootId,
                                 CDBCategoryRec* record)
{
    return RunFrame<CDBCategoryInterface>(db, DBEntity::Category, [&](CDBCategoryInterface& face) {
        return face.AddCategory(parentId, categoryRootId, record);
    });
}

int CLocalProtocols::EditCategory(CAssetDatabase* db, CDBCategoryRec* record)
{
    return RunFrame<CDBCategoryInterface>(db, DBEntity::Category,
                                          [&](CDBCategoryInterface& face) { return face.EditCategory(record); });
}

int CLocalProtocols::DeleteCategory(CAssetDatabase* db, std::int64_t categoryId, std::int32_t force)
{
    return RunFrame<CDBCategoryInterface>(db, DBEntity::Category, [&](CDBCategoryInterface& face) {
        // force becomes a bool, so 2 or -1 means the same as 1, and zero alone asks for a deletion
        // that is not forced.
        return face.DeleteCategory(categoryId, force != 0);
    });
}

int CLocalProtocols::GetCategoryTree(CAssetDatabase* db, std::int64_t parentId, std::uint32_t option,
                                     CDBCategoryTree* tree)
{
    (void)option;
    // The caller provides the tree object and the interface fills it directly, so no record array
    // or count is involved as there is for GetFolderTree.
    return RunFrame<CDBCategoryInterface>(
        db, DBEntity::Category, [&](CDBCategoryInterface& face) { return face.GetCategoryTree(parentId, tree); });
}

int CLocalProtocols::MoveCategoryTree(CAssetDatabase* db, std::int64_t categoryId, std::int64_t newParentId)
{
    // The category is moved in the common frame, while the matching keyword move uses
    // RunFrameQuiet, so the two differ in when their notifications are delivered.
    return RunFrame<CDBCategoryInterface>(db, DBEntity::Category, [&](CDBCategoryInterface& face) {
        return face.MoveCategoryTree(categoryId, newParentId);
    });
}

// Every listed asset is offered with the whole category list in a single interface call. The
// assets are a raw array with a count, the categories a CDBIDVector that brings its own length.
int CLocalProtocols::AddAssetsToCategory(CAssetDatabase* db, const std::int64_t* assetIds, int count,
                                         const CDBIDVector* categoryIds)
{
    return RunFrame<CDBCategoryInterface>(db, DBEntity::Category, [&](CDBCategoryInterface& face) {
        return face.AddAssetsToCategory(assetIds, count, categoryIds);
    });
}

int CLocalProtocols::RemoveAssetsFromCategory(CAssetDatabase* db, const std::int64_t* assetIds, int count,
                                              const CDBIDVector* categoryIds)
{
    return RunFrame<CDBCategoryInterface>(db, DBEntity::Category, [&](CDBCategoryInterface& face) {
        return face.RemoveAssetsFromCategory(assetIds, count, categoryIds);
    });
}

// The order belongs to an asset within one category, hence the two ids. It is separate from
// SORT_ORDER on the asset record, which the UpdateAssets overload with sortOrders changes.
int CLocalProtocols::GetSortOrder(CAssetDatabase* db, std::int64_t categoryId, std::int64_t assetId,
                                  std::int32_t* sortOrder)
{
    return RunFrame<CDBCategoryInterface>(db, DBEntity::Category, [&](CDBCategoryInterface& face) {
        return face.GetSortOrder(categoryId, assetId, sortOrder);
    });
}

// Takes the order by value where GetSortOrder takes a pointer; the category still comes before the
// asset in both.
int CLocalProtocols::SetSortOrder(CAssetDatabase* db, std::int64_t categoryId, std::int64_t assetId,
                                  std::int32_t sortOrder)
{
    return RunFrame<CDBCategoryInterface>(db, DBEntity::Category, [&](CDBCategoryInterface& face) {
        return face.SetSortOrder(categoryId, assetId, sortOrder);
    });
}

int CLocalProtocols::GetCategoryStatusList(CAssetDatabase* db, const std::int64_t* assetIds, int count,
                                           CDBStatusMap* statuses)
{
    return RunFrame<CDBCategoryInterface>(db, DBEntity::Category, [&](CDBCategoryInterface& face) {
        return face.GetCategoryStatusList(assetIds, count, statuses);
    });
}

// Direction matters and the types do not show it: sourceId is first and targetId second, the same
// order as in MergeKeywords.
int CLocalProtocols::MergeCategories(CAssetDatabase* db, std::int64_t sourceId, std::int64_t targetId)
{
    return RunFrame<CDBCategoryInterface>(db, DBEntity::Category, [&](CDBCategoryInterface& face) {
        return face.MergeCategories(sourceId, targetId);
    });
}

// A single count serves both arrays, so flags needs room for count entries. Note that flags stands
// before count, between the ids and their length.
int CLocalProtocols::IsAssetCategorized(CAssetDatabase* db, const std::int64_t* assetIds, std::int32_t* flags,
                                        int count)
{
    return RunFrame<CDBCategoryInterface>(db, DBEntity::Category, [&](CDBCategoryInterface& face) {
        return face.IsAssetCategorized(assetIds, flags, count);
    });
}

// Has the same parameter list as RemoveAssetsFromCategory but calls a different interface method,
// so one is not a drop-in replacement for the other.
int CLocalProtocols::UncategorizeAssets(CAssetDatabase* db, const std::int64_t* assetIds, int count,
                                        const CDBIDVector* categoryIds)
{
    return RunFrame<CDBCategoryInterface>(db, DBEntity::Category, [&](CDBCategoryInterface& face) {
        return face.UncategorizeAssets(assetIds, count, categoryIds);
    });
}

int CLocalProtocols::GetCategoryAssetJoinList(CAssetDatabase* db, std::int64_t categoryId, std::uint32_t option,
                                              CDBIDVector* assetIds)
{
    (void)option;
    return RunFrame<CDBCategoryInterface>(db, DBEntity::Category, [&](CDBCategoryInterface& face) {
        // Returns asset ids alone. To read the assets themselves, pass the ids on to one of the
        // GetAssetInfo overloads that take an array.
        return face.GetCategoryAssetJoinList(categoryId, assetIds);
    });
}

// ---------------------------------------------------------------- keywords

int CLocalProtocols::GetKeywordRootRecList(CAssetDatabase* db, CDBKeywordRec** records, int* count)
{
    // The records are gathered in a CDBKeywordTree, the same type that GetKeywordTree fills for
    // its caller; here it is just the intermediate collection for the array.
    return RunResultArray<CDBKeywordInterface>(
        db, DBEntity::Keyword, records, count,
        [](CDBKeywordInterface& face, CDBKeywordTree& out) { return face.GetKeywordRootRecList(&out); });
}

int CLocalProtocols::GetKeywordInfo(CAssetDatabase* db, std::int64_t keywordId, CDBKeywordRec* record)
{
    return RunFrame<CDBKeywordInterface>(
        db, DBEntity::Keyword, [&](CDBKeywordInterface& face) { return face.GetKeywordInfo(keywordId, record); });
}

// Changes of the keyword tree leave their notifications queued for the next operation that delivers.

int CLocalProtocols::AddKeyword(CAssetDatabase* db, std::int64_t parentId, CDBKeywordRec* record)
{
    // Success means that the keyword has been added, not that listeners have heard of it. Code
    // that adds many keywords in a row must not count on a notification between the calls.
    return RunFrameQuiet<CDBKeywordInterface>(
        db, DBEntity::Keyword, [&](CDBKeywordInterface& face) { return face.AddKeyword(parentId, record); });
}

int CLocalProtocols::EditKeyword(CAssetDatabase* db, CDBKeywordRec* record)
{
    return RunFrameQuiet<CDBKeywordInterface>(db, DBEntity::Keyword,
                                              [&](CDBKeywordInterface& face) { return face.EditKeyword(record); });
}

int CLocalProtocols::DeleteKeyword(CAssetDatabase* db, std::int64_t keywordId, std::int32_t force)
{
    return RunFrameQuiet<CDBKeywordInterface>(db, DBEntity::Keyword, [&](CDBKeywordInterface& face) {
        // The integer flag is reduced to a bool as in DeleteCategory: any value other than zero
        // forces the deletion.
        return face.DeleteKeyword(keywordId, force != 0);
    });
}

int CLocalProtocols::GetKeywordTree(CAssetDatabase* db, std::int64_t parentId, std::uint32_t option,
                                    CDBKeywordTree* tree)
{
    (void)option;
    // Reading the tree changes nothing in it, so it runs in the common frame between the quiet
    // changes around it.
    return RunFrame<CDBKeywordInterface>(
        db, DBEntity::Keyword, [&](CDBKeywordInterface& face) { return face.GetKeywordTree(parentId, tree); });
}

int CLocalProtocols::MoveKeywordTree(CAssetDatabase* db, std::int64_t keywordId, std::int64_t newParentId)
{
    return RunFrameQuiet<CDBKeywordInterface>(db, DBEntity::Keyword, [&](CDBKeywordInterface& face) {
        return face.MoveKeywordTree(keywordId, newParentId);
    });
}

int CLocalProtocols::MergeKeywords(CAssetDatabase* db, std::int64_t sourceId, std::int64_t targetId)
{
    // The source and target are both keyword ids, so their order alone decides which keyword is
    // merged into which.
    return RunFrameQuiet<CDBKeywordInterface>(
        db, DBEntity::Keyword, [&](CDBKeywordInterface& face) { return face.MergeKeywords(sourceId, targetId); });
}

// Assigning keywords uses the common frame and not the quiet one of the tree changes above. The
// keywords are given as whole records with a count of their own, not as ids as in
// AddAssetsToCategory.
int CLocalProtocols::AddAssetsToKeywords(CAssetDatabase* db, const std::int64_t* assetIds, int count,
                                         const CDBKeywordRec* keywords, int keywordCount)
{
    return RunFrame<CDBKeywordInterface>(db, DBEntity::Keyword, [&](CDBKeywordInterface& face) {
        return face.AddAssetsToKeywords(assetIds, count, keywords, keywordCount);
    });
}

// The keyword comes before the assets here, the opposite of AddAssetsToKeywords, and it is one id
// and not a list.
int CLocalProtocols::RemoveAssetsFromKeyword(CAssetDatabase* db, std::int64_t keywordId, const std::int64_t* assetIds,
                                             int count)
{
    return RunFrame<CDBKeywordInterface>(db, DBEntity::Keyword, [&](CDBKeywordInterface& face) {
        return face.RemoveAssetsFromKeyword(keywordId, assetIds, count);
    });
}

// No keyword is named, so the request is about the listed assets as a whole;
// RemoveAssetsFromKeyword is the narrower call for one keyword.
int CLocalProtocols::RemoveAssetsKeywords(CAssetDatabase* db, const std::int64_t* assetIds, int count)
{
    return RunFrame<CDBKeywordInterface>(db, DBEntity::Keyword, [&](CDBKeywordInterface& face) {
        return face.RemoveAssetsKeywords(assetIds, count);
    });
}

int CLocalProtocols::GetKeywordStatusList(CAssetDatabase* db, const std::int64_t* assetIds, int count,
                                          CDBStatusMap* statuses)
{
    return RunFrame<CDBKeywordInterface>(db, DBEntity::Keyword, [&](CDBKeywordInterface& face) {
        return face.GetKeywordStatusList(assetIds, count, statuses);
    });
}

// ---------------------------------------------------------------- lookup lists

int CLocalProtocols::GetLookupListList(CAssetDatabase* db, CDBLookupListRec** records, int* count)
{
    return RunResultArray<CDBLookupListInterface>(
        db, DBEntity::LookupList, records, count,
        [](CDBLookupListInterface& face, CDBLookupListCollection& out) { return face.GetLookupListList(&out); });
}

int CLocalProtocols::AddLookupList(CAssetDatabase* db, CDBLookupListRec* record)
{
    return RunFrame<CDBLookupListInterface>(db, DBEntity::LookupList,
                                            [&](CDBLookupListInterface& face) { return face.AddLookupList(record); });
}

int CLocalProtocols::GetLookupListItemList(CAssetDatabase* db, std::int64_t lookupListId,
                                           CDBLookupListItemRec** records, int* count)
{
    // Delivers the items as a record array through RunResultArray, using the collection just as an
    // intermediate step.
    return RunResultArray<CDBLookupListInterface>(db, DBEntity::LookupList, records, count,
                                                  [&](CDBLookupListInterface& face, CDBLookupListItemCollection& out) {
                                                      return face.GetLookupListItemList(lookupListId, &out);
                                                  });
}

// Does the same lookup as the overload above but fills a collection that the caller already has,
// so RunFrame is enough and there is no separate count.
int CLocalProtocols::GetLookupListItemList(CAssetDatabase* db, std::int64_t lookupListId,
                                           CDBLookupListItemCollection* items)
{
    return RunFrame<CDBLookupListInterface>(db, DBEntity::LookupList, [&](CDBLookupListInterface& face) {
        return face.GetLookupListItemList(lookupListId, items);
    });
}

// Needs the id of an item and not of its list; the two item-list overloads take lookupListId
// instead.
int CLocalProtocols::GetLookupListItemInfo(CAssetDatabase* db, std::int64_t itemId, CDBLookupListItemRec* record)
{
    return RunFrame<CDBLookupListInterface>(db, DBEntity::LookupList, [&](CDBLookupListInterface& face) {
        return face.GetLookupListItemInfo(itemId, record);
    });
}

int CLocalProtocols::AddLookupListItem(CAssetDatabase* db, CDBLookupListItemRec* record)
{
    return RunFrame<CDBLookupListInterface>(
        db, DBEntity::LookupList, [&](CDBLookupListInterface& face) { return face.AddLookupListItem(record); });
}

int CLocalProtocols::EditLookupListItem(CAssetDatabase* db, CDBLookupListItemRec* record)
{
    return RunFrame<CDBLookupListInterface>(
        db, DBEntity::LookupList, [&](CDBLookupListInterface& face) { return face.EditLookupListItem(record); });
}

int CLocalProtocols::DeleteLookupListItem(CAssetDatabase* db, std::int64_t itemId)
{
    return RunFrame<CDBLookupListInterface>(
        db, DBEntity::LookupList, [&](CDBLookupListInterface& face) { return face.DeleteLookupListItem(itemId); });
}

// ---------------------------------------------------------------- field-set and type changes

int CLocalProtocols::GetFieldSetFieldIDsOrderByClientID(CAssetDatabase* db, CDBIDVector* fieldIds,
                                                        CDBIDVector* clientIds)
{
    // Both outputs have the same type, so their order is the one thing that separates them: field
    // ids first, client ids second.
    return RunFrame<CDBFieldSetInterface>(db, DBEntity::FieldSet, [&](CDBFieldSetInterface& face) {
        return face.GetFieldSetFieldIDsOrderByClientID(fieldIds, clientIds);
    });
}

int CLocalProtocols::DeleteFieldSetFields(CAssetDatabase* db, const std::int64_t* fieldIds, int count)
{
    // Removing fields changes the structure of the field set and runs in the session frame. The -1
    // is the value that the backup operations call kModeNotChecked: exclusive, whatever access
    // mode the connection has.
    return RunSessionFrame<CDBFieldSetInterface>(
        db, DBEntity::FieldSet, -1, true,
        [&](CDBFieldSetInterface& face) { return face.DeleteFieldSetFields(fieldIds, count); });
}

int CLocalProtocols::UpdateClientID(CAssetDatabase* db, CDBFieldSetFieldRec* record, std::int32_t clientId)
{
    // Changes to a single field's client id stay in the common frame, in contrast to adding or
    // deleting fields.
    return RunFrame<CDBFieldSetInterface>(
        db, DBEntity::FieldSet, [&](CDBFieldSetInterface& face) { return face.UpdateClientID(record, clientId); });
}

int CLocalProtocols::AddFieldSetFields(CAssetDatabase* db, CDBFieldSetFieldRec* fields, int count,
                                       CDBFieldSetFieldRec* second, int secondCount)
{
    (void)second;
    (void)secondCount;
    // The check for a running optimisation is made inside the session frame, on the core of the
    // very connection that would do the work; asking before the frame would leave a gap in which
    // the answer could change.
    return RunSessionFrame<CDBFieldSetInterface>(db, DBEntity::FieldSet, -1, true, [&](CDBFieldSetInterface& face) {
        // A structure change in the middle of an optimisation run would be lost with it.
        if (face.GetCore().IsOptimizing())
            return kDBExclusiveRefused;
        // Reached only when no optimisation is running; otherwise the lambda has already returned
        // kDBExclusiveRefused and no field has been added. Both return statements must keep the
        // same type, since the lambda's result type is deduced from them.
        return face.AddFieldSetFields(fields, count);
    });
}

int CLocalProtocols::EditFileType(CAssetDatabase* db, CDBFileTypeRec* record)
{
    return RunFrame<CDBFileTypeInterface>(db, DBEntity::FileType,
                                          [&](CDBFileTypeInterface& face) { return face.EditFileType(record); });
}

int CLocalProtocols::DeleteFileType(CAssetDatabase* db, std::int64_t fileTypeId)
{
    return RunFrame<CDBFileTypeInterface>(db, DBEntity::FileType,
                                          [&](CDBFileTypeInterface& face) { return face.DeleteFileType(fileTypeId); });
}

int CLocalProtocols::EditAssetType(CAssetDatabase* db, CDBAssetTypeRec* record)
{
    return RunFrame<CDBFileTypeInterface>(db, DBEntity::FileType,
                                          [&](CDBFileTypeInterface& face) { return face.EditAssetType(record); });
}

int CLocalProtocols::DeleteAssetType(CAssetDatabase* db, std::int64_t assetTypeId)
{
    return RunFrame<CDBFileTypeInterface>(
        db, DBEntity::FileType, [&](CDBFileTypeInterface& face) { return face.DeleteAssetType(assetTypeId); });
}

// The asset type is the first argument although the name mentions the file type first. Both ids
// have the same type, so check the order at each call.
int CLocalProtocols::RemoveFileTypeFromAssetType(CAssetDatabase* db, std::int64_t assetTypeId, std::int64_t fileTypeId)
{
    // Concerns the link between the two types and takes both ids, whereas DeleteFileType and
    // DeleteAssetType take the one id they are about.
    return RunFrame<CDBFileTypeInterface>(db, DBEntity::FileType, [&](CDBFileTypeInterface& face) {
        return face.RemoveFileTypeFromAssetType(assetTypeId, fileTypeId);
    });
}

// ---------------------------------------------------------------- folders by path, lookup-list changes

int CLocalProtocols::GetVaultrineFolderRoot(CAssetDatabase* db, const char16_t* name, CDBFolderRootRec* record)
{
    const std::u16string text = TextOf(name);
    return RunFrame<CDBFolderInterface>(
        db, DBEntity::Folder, [&](CDBFolderInterface& face) { return face.GetVaultrineFolderRoot(text, record); });
}

int CLocalProtocols::GetFolderInfo(CAssetDatabase* db, const char16_t* path, CDBFolderRec* record)
{
    // The path is copied before the frame is entered and is used by the first of the two steps
    // below.
    const std::u16string text = TextOf(path);
    return RunFrame<CDBFolderInterface>(db, DBEntity::Folder, [&](CDBFolderInterface& face) {
        // The lookup goes in two steps on the same interface within one frame, path to id and then
        // id to record, so the caller needs no request of its own for the id.
        std::int64_t id = 0;
        const int rc = face.GetFolderID(text, &id);
        // The id is used only if the path lookup gave 1013. Any other code is handed back as it is
        // and record is not passed to the interface at all, so the initial 0 is never read as a
        // folder id.
        return rc == 1013 ? face.GetFolderInfo(id, record) : rc;
    });
}

// The path is looked up together with the given folder root here, while the overload above takes
// it alone. The rest is the same two-step lookup.
int CLocalProtocols::GetFolderInfo(CAssetDatabase* db, std::int64_t folderRootId, const char16_t* path,
                                   CDBFolderRec* record)
{
    const std::u16string text = TextOf(path);
    return RunFrame<CDBFolderInterface>(db, DBEntity::Folder, [&](CDBFolderInterface& face) {
        std::int64_t id = 0;
        // The three-argument interface method is the counterpart of the GetFolderID overload that
        // takes a root id. If it finds folder 42, for example, id becomes 42 and the record of
        // folder 42 is read next.
        const int rc = face.GetFolderID(folderRootId, text, &id);
        return rc == 1013 ? face.GetFolderInfo(id, record) : rc;
    });
}

// Stops after the first step of GetFolderInfo by path and gives the id to the caller, which is
// enough when the record itself is not needed.
int CLocalProtocols::GetFolderID(CAssetDatabase* db, const char16_t* path, std::int64_t* folderId)
{
    const std::u16string text = TextOf(path);
    return RunFrame<CDBFolderInterface>(
        db, DBEntity::Folder, [&](CDBFolderInterface& face) { return face.GetFolderID(text, folderId); });
}

int CLocalProtocols::EditLookupList(CAssetDatabase* db, CDBLookupListRec* record)
{
    return RunFrame<CDBLookupListInterface>(db, DBEntity::LookupList,
                                            [&](CDBLookupListInterface& face) { return face.EditLookupList(record); });
}

// Expects the id of a whole list; a single entry is removed with DeleteLookupListItem, whose
// argument has the same type.
int CLocalProtocols::DeleteLookupList(CAssetDatabase* db, std::int64_t lookupListId)
{
    return RunFrame<CDBLookupListInterface>(
        db, DBEntity::LookupList, [&](CDBLookupListInterface& face) { return face.DeleteLookupList(lookupListId); });
}
