// Local operations: asset reads by list, basic records, field preparation, copies, scan checks,
// type rewrites and offline edits; thumbnails by folder and in batches; date information; copies of
// category and keyword trees.

#include "catalog/requests/CAssetDatabase.h"
#include "catalog/requests/CDBAssetRequestRecords.h"
#include "catalog/requests/CDBContentInterfaces.h"
#include "catalog/requests/CDBLocalInterfaces.h"
#include "catalog/requests/CLocalProtocols.h"

namespace {

// Constructing std::u16string from a null char16_t pointer is undefined behaviour, so null is
// turned into an empty string here. The unnamed namespace keeps the helper private to this source.
// It returns an owned copy, which CopyAsset and GetThumbnailInfo hold in a local for as long as
// their interface call runs.
std::u16string AssetDateArgText(const char16_t* text)
{
    return text ? std::u16string(text) : std::u16string();
}

} // namespace

// ---------------------------------------------------------------- assets

int CLocalProtocols::GetAssetInfo(CAssetDatabase* db, const std::int64_t* assetIds, int count,
                                  const CDBIDVector* fields, std::uint32_t option, CDBIDVector* found,
                                  CDBIDVector* missing)
{
    // This overload returns no records: the ids go in as an array and the answer comes back in two
    // id vectors, found and missing. The lambda captures by reference, so it must run while this
    // method's arguments are alive. The plain forwarders below repeat the same shape and carry the
    // same condition.
    return RunFrame<CDBAssetInterface>(db, DBEntity::Asset, [&](CDBAssetInterface& face) {
        return face.GetAssetInfo(assetIds, count, fields, option, found, missing);
    });
}

// The interface gets a CDBAssetBasicCollection to fill, never the caller's records and
// recordCount; those two are handed to RunResultArray, which stands between the collection and the
// caller's array.
int CLocalProtocols::GetAssetBasicInfo(CAssetDatabase* db, const std::int64_t* assetIds, int count,
                                       const std::int64_t* values, int valueCount, CDBAssetBasicRec** records,
                                       int* recordCount)
{
    return RunResultArray<CDBAssetInterface>(db, DBEntity::Asset, records, recordCount,
                                             [&](CDBAssetInterface& face, CDBAssetBasicCollection& out) {
                                                 // count belongs to assetIds and valueCount to
                                                 // values. Both pairs have the same types, so
                                                 // exchanging them would compile without a word.
                                                 return face.GetAssetBasicInfo(assetIds, count, values, valueCount,
                                                                               &out);
                                             });
}

// The caller cannot choose fields through this overload: the field list is fixed and just the two
// options vary. To prepare a record from chosen field-value maps, use the overload below.
int CLocalProtocols::InitFields(CAssetDatabase* db, CDBAssetRec* record, std::uint32_t option1, std::uint32_t option2)
{
    // Declared outside the lambda, which holds it by reference, so it outlives the interface call.
    const CDBIDVector every; // an empty list: every stored field
    return RunFrame<CDBAssetInterface>(db, DBEntity::Asset, [&](CDBAssetInterface& face) {
        return face.InitFields(record, every, option1, option2);
    });
}

// A call written InitFields(db, record, 0, 0) lands in this overload: the first 0 converts to a
// null pointer as readily as to an unsigned value, and the second matches int exactly. Unsigned
// literals, as in InitFields(db, record, 0u, 0u), select the option overload instead.
int CLocalProtocols::InitFields(CAssetDatabase* db, CDBAssetRec* record, CDBFieldValueRecMap** maps, int count)
{
    return RunFrame<CDBAssetInterface>(db, DBEntity::Asset,
                                       [&](CDBAssetInterface& face) { return face.InitFields(record, maps, count); });
}

int CLocalProtocols::CopyAsset(CAssetDatabase* db, std::int64_t assetId, std::int64_t folderId, const char16_t* name,
                               CDBAssetRec* record)
{
    // The name is copied before the frame is entered, so a null name reaches the interface as an
    // empty string, not as a null pointer. record is passed on as given; no field of it is read or
    // set here.
    const std::u16string text = AssetDateArgText(name);
    return RunFrame<CDBAssetInterface>(db, DBEntity::Asset, [&](CDBAssetInterface& face) {
        return face.CopyAsset(assetId, folderId, text, record);
    });
}

int CLocalProtocols::GetScanInfo(CAssetDatabase* db, CDBScanInfoRequest* request)
{
    return RunFrame<CDBAssetInterface>(db, DBEntity::Asset,
                                       [&](CDBAssetInterface& face) { return face.GetScanInfo(request); });
}

int CLocalProtocols::UpdateFileAndImageTypes(CAssetDatabase* db, CDBAssetRec* record)
{
    return RunFrame<CDBAssetInterface>(
        db, DBEntity::Asset, [&](CDBAssetInterface& face) { return face.UpdateFileAndImageTypes(record); });
}

int CLocalProtocols::GetOfflineEditList(CAssetDatabase* db, CDBIDVector* list, std::uint32_t option, std::int64_t* id,
                                        CDBIDVector* ids)
{
    return RunFrame<CDBAssetInterface>(db, DBEntity::Asset, [&](CDBAssetInterface& face) {
        return face.GetOfflineEditList(list, option, id, ids);
    });
}

// ---------------------------------------------------------------- thumbnails by folder and in batches

int CLocalProtocols::GetThumbnailInfo(CAssetDatabase* db, std::int64_t definitionId, std::int64_t assetId,
                                      const char16_t* folderPath, CDBThumbnailRec* record)
{
    // The text argument selects this overload. The content operations have two more, one that
    // fills a byte buffer for the same pair of ids and one that looks up by thumbnail id.
    // definitionId comes before assetId, and since both are 64-bit integers a swap would go
    // unnoticed by the compiler.
    const std::u16string path = AssetDateArgText(folderPath);
    return RunFrame<CDBThumbnailInterface>(db, DBEntity::Thumbnail, [&](CDBThumbnailInterface& face) {
        return face.GetThumbnailInfo(definitionId, assetId, path, record);
    });
}

// The total leaves through a double, which holds whole numbers exactly up to 9,007,199,254,740,992
// (2 to the power 53); larger totals may be rounded.
int CLocalProtocols::GetTotalThumbnailSize(CAssetDatabase* db, const std::int64_t* definitionIds, int count,
                                           double* size)
{
    return RunFrame<CDBThumbnailInterface>(db, DBEntity::Thumbnail, [&](CDBThumbnailInterface& face) {
        return face.GetTotalThumbnailSize(definitionIds, count, size);
    });
}

// The caller supplies the array itself, with at least count elements, and the interface works on
// it in place. There is no collection step as in GetDateInfoList. One definitionId applies to the
// whole batch.
int CLocalProtocols::GetThumbnailBatch(CAssetDatabase* db, std::int64_t definitionId, CDBThumbnailRec* records,
                                       int count)
{
    return RunFrame<CDBThumbnailInterface>(db, DBEntity::Thumbnail, [&](CDBThumbnailInterface& face) {
        return face.GetThumbnailBatch(definitionId, records, count);
    });
}

// The answer travels through exists, separately from the returned code. A success code therefore
// says that the question was answered, not that thumbnails were found; check the code before
// reading exists.
int CLocalProtocols::DoAnyThumbnailsExistInFolder(CAssetDatabase* db, std::int64_t folderId, std::int32_t* exists,
                                                  std::uint32_t option)
{
    return RunFrame<CDBThumbnailInterface>(db, DBEntity::Thumbnail, [&](CDBThumbnailInterface& face) {
        return face.DoAnyThumbnailsExistInFolder(folderId, exists, option);
    });
}

int CLocalProtocols::DeleteThumbnailsInFolder(CAssetDatabase* db, std::int64_t folderId, std::uint32_t option)
{
    return RunFrame<CDBThumbnailInterface>(db, DBEntity::Thumbnail, [&](CDBThumbnailInterface& face) {
        return face.DeleteThumbnailsInFolder(folderId, option);
    });
}

int CLocalProtocols::GetThumbnailSizes(CAssetDatabase* db, CDBThumbnailRec* record)
{
    return RunFrame<CDBThumbnailInterface>(db, DBEntity::Thumbnail,
                                           [&](CDBThumbnailInterface& face) { return face.GetThumbnailSizes(record); });
}

// ---------------------------------------------------------------- date information

int CLocalProtocols::GetDateInfoList(CAssetDatabase* db, const CDBDateRangeRec* query, CDBDateInfoRec** records,
                                     int* count)
{
    // Date information has no interface of its own: the methods of this section go through
    // CDBThumbnailInterface. The interface type and DBEntity::Thumbnail are written separately, so
    // a change to one has to be matched in the other.
    return RunResultArray<CDBThumbnailInterface>(
        db, DBEntity::Thumbnail, records, count,
        [&](CDBThumbnailInterface& face, CDBDateInfoCollection& out) { return face.GetDateInfoList(query, &out); });
}

// Several records can come back for one date here, whereas GetDateInfoByDate fills a single record
// and adds the asset ids.
int CLocalProtocols::GetDateInfoListByDate(CAssetDatabase* db, CDBDate date, CDBDateInfoRec** records, int* count)
{
    return RunResultArray<CDBThumbnailInterface>(db, DBEntity::Thumbnail, records, count,
                                                 [&](CDBThumbnailInterface& face, CDBDateInfoCollection& out) {
                                                     return face.GetDateInfoListByDate(date, &out);
                                                 });
}

int CLocalProtocols::AddDateInfo(CAssetDatabase* db, CDBDateInfoRec* record)
{
    return RunFrame<CDBThumbnailInterface>(db, DBEntity::Thumbnail,
                                           [&](CDBThumbnailInterface& face) { return face.AddDateInfo(record); });
}

int CLocalProtocols::EditDateInfo(CAssetDatabase* db, CDBDateInfoRec* record)
{
    return RunFrame<CDBThumbnailInterface>(db, DBEntity::Thumbnail,
                                           [&](CDBThumbnailInterface& face) { return face.EditDateInfo(record); });
}

int CLocalProtocols::DeleteDateInfo(CAssetDatabase* db, std::int64_t dateInfoId)
{
    return RunFrame<CDBThumbnailInterface>(
        db, DBEntity::Thumbnail, [&](CDBThumbnailInterface& face) { return face.DeleteDateInfo(dateInfoId); });
}

// record comes before date, the reverse of GetDateInfoByDate. The date is passed beside the
// record, and the record's own fields are neither read nor set at this level.
int CLocalProtocols::UpdateDateInfoByDate(CAssetDatabase* db, CDBDateInfoRec* record, CDBDate date)
{
    return RunFrame<CDBThumbnailInterface>(db, DBEntity::Thumbnail, [&](CDBThumbnailInterface& face) {
        return face.UpdateDateInfoByDate(record, date);
    });
}

int CLocalProtocols::DeleteDateInfoByDate(CAssetDatabase* db, CDBDate date)
{
    return RunFrame<CDBThumbnailInterface>(
        db, DBEntity::Thumbnail, [&](CDBThumbnailInterface& face) { return face.DeleteDateInfoByDate(date); });
}

int CLocalProtocols::GetDateInfoByID(CAssetDatabase* db, std::int64_t dateInfoId, CDBDateInfoRec* record,
                                     CDBIDVector* assetIds)
{
    return RunFrame<CDBThumbnailInterface>(db, DBEntity::Thumbnail, [&](CDBThumbnailInterface& face) {
        return face.GetDateInfoByID(dateInfoId, record, assetIds);
    });
}

int CLocalProtocols::GetDateInfoByDate(CAssetDatabase* db, CDBDate date, CDBDateInfoRec* record,
                                       CDBIDVector* assetIds)
{
    return RunFrame<CDBThumbnailInterface>(db, DBEntity::Thumbnail, [&](CDBThumbnailInterface& face) {
        return face.GetDateInfoByDate(date, record, assetIds);
    });
}

// Works on the caller's own array of count records, so the array must stay valid for the whole
// call.
int CLocalProtocols::UpdateDateInfoRecs(CAssetDatabase* db, CDBDateInfoRec* records, int count)
{
    return RunFrame<CDBThumbnailInterface>(db, DBEntity::Thumbnail, [&](CDBThumbnailInterface& face) {
        return face.UpdateDateInfoRecs(records, count);
    });
}

// No id or date is passed separately, so whatever the interface needs to know about the day has to
// be in record or assetIds before the call.
int CLocalProtocols::FillCalendarThumbnail(CAssetDatabase* db, CDBDateInfoRec* record, CDBIDVector* assetIds)
{
    return RunFrame<CDBThumbnailInterface>(db, DBEntity::Thumbnail, [&](CDBThumbnailInterface& face) {
        return face.FillCalendarThumbnail(record, assetIds);
    });
}

// ---------------------------------------------------------------- tree copies

int CLocalProtocols::CopyCategoryTree(CAssetDatabase* db, std::int64_t categoryId, std::int64_t newParentId,
                                      std::int64_t* newId)
{
    // Uses RunFrame, while CopyKeywordTree below uses RunFrameQuiet. Exchanging the two would
    // change when notifications go out, not what is copied.
    return RunFrame<CDBCategoryInterface>(db, DBEntity::Category, [&](CDBCategoryInterface& face) {
        return face.CopyCategoryTree(categoryId, newParentId, newId);
    });
}

// Like the other keyword-tree changes, its notifications wait for the next operation that delivers.
int CLocalProtocols::CopyKeywordTree(CAssetDatabase* db, std::int64_t keywordId, std::int64_t newParentId,
                                     std::int64_t* newId)
{
    // The copy's notifications may still be queued when this returns, so a caller that needs the
    // new keyword at once should take it from newId and not wait for an event.
    return RunFrameQuiet<CDBKeywordInterface>(db, DBEntity::Keyword, [&](CDBKeywordInterface& face) {
        return face.CopyKeywordTree(keywordId, newParentId, newId);
    });
}
