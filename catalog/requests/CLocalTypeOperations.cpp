// Local operations on file types, asset types and thumbnail definitions.

#include "catalog/requests/CDBLocalInterfaces.h"
#include "catalog/requests/CLocalProtocols.h"

// The lambda's second parameter decides which collection type is filled, and so which record type
// the caller's array must have. The interface type and the DBEntity value have to agree: in this
// file CDBThumbnailInterface goes with Thumbnail, CDBFileTypeInterface with FileType.
int CLocalProtocols::GetThumbDefnList(CAssetDatabase* db, CDBThumbDefnRec** records, int* count)
{
    return RunResultArray<CDBThumbnailInterface>(
        db, DBEntity::Thumbnail, records, count,
        [](CDBThumbnailInterface& face, CDBThumbDefnCollection& out) { return face.GetThumbDefnList(&out); });
}

// The lambda holds record by reference, so it is valid only while this call is running and must
// not be kept for later. No null test is made before the pointer is passed on.
int CLocalProtocols::AddThumbDefn(CAssetDatabase* db, CDBThumbDefnRec* record)
{
    return RunFrame<CDBThumbnailInterface>(db, DBEntity::Thumbnail,
                                           [&](CDBThumbnailInterface& face) { return face.AddThumbDefn(record); });
}

int CLocalProtocols::EditThumbDefn(CAssetDatabase* db, CDBThumbDefnRec* record)
{
    return RunFrame<CDBThumbnailInterface>(db, DBEntity::Thumbnail,
                                           [&](CDBThumbnailInterface& face) { return face.EditThumbDefn(record); });
}

// Takes the whole record, not an id, so the caller must have a record at hand even to delete.
int CLocalProtocols::DeleteThumbDefn(CAssetDatabase* db, CDBThumbDefnRec* record)
{
    return RunFrame<CDBThumbnailInterface>(db, DBEntity::Thumbnail,
                                           [&](CDBThumbnailInterface& face) { return face.DeleteThumbDefn(record); });
}

int CLocalProtocols::GetFileTypeList(CAssetDatabase* db, const char16_t* filter, CDBFileTypeRec** records, int* count)
{
    // This string must outlive the lambda, which refers to it; being local to the method, it lasts
    // until RunResultArray has returned.
    const std::u16string text = filter ? filter : u"";
    return RunResultArray<CDBFileTypeInterface>(
        db, DBEntity::FileType, records, count,
        [&](CDBFileTypeInterface& face, CDBFileTypeCollection& out) { return face.GetFileTypeList(&out, text); });
}

int CLocalProtocols::AddFileType(CAssetDatabase* db, CDBFileTypeRec* record)
{
    return RunFrame<CDBFileTypeInterface>(db, DBEntity::FileType,
                                          [&](CDBFileTypeInterface& face) { return face.AddFileType(record); });
}

// Asset types have no entity of their own here: they are reached through the file type interface.
int CLocalProtocols::GetAssetTypeList(CAssetDatabase* db, CDBAssetTypeRec** records, int* count)
{
    return RunResultArray<CDBFileTypeInterface>(
        db, DBEntity::FileType, records, count,
        [](CDBFileTypeInterface& face, CDBAssetTypeCollection& out) { return face.GetAssetTypeList(&out); });
}

int CLocalProtocols::AddAssetType(CAssetDatabase* db, CDBAssetTypeRec* record)
{
    return RunFrame<CDBFileTypeInterface>(db, DBEntity::FileType,
                                          [&](CDBFileTypeInterface& face) { return face.AddAssetType(record); });
}

// Both ids are 64-bit integers, so the compiler cannot catch a swapped pair: the asset type comes
// first.
int CLocalProtocols::AddFileTypeToAssetType(CAssetDatabase* db, std::int64_t assetTypeId, std::int64_t fileTypeId)
{
    return RunFrame<CDBFileTypeInterface>(db, DBEntity::FileType, [&](CDBFileTypeInterface& face) {
        return face.AddFileTypeToAssetType(assetTypeId, fileTypeId);
    });
}

int CLocalProtocols::GetFileTypeListForAssetType(CAssetDatabase* db, std::int64_t assetTypeId, CDBFileTypeRec** records,
                                                 int* count)
{
    return RunResultArray<CDBFileTypeInterface>(db, DBEntity::FileType, records, count,
                                                [&](CDBFileTypeInterface& face, CDBFileTypeCollection& out) {
                                                    // The id precedes the output here, whereas
                                                    // GetFileTypeList on the same interface takes the
                                                    // output first.
                                                    return face.GetFileTypeListForAssetType(assetTypeId, &out);
                                                });
}
