/*
 * Divides the catalogue requests into two groups. Those on assets, folders, versions, conversion
 * and import fail at once in their inline bodies, without opening a catalogue; those on catalogue
 * creation, exclusive sessions, thumbnails and folder roots are defined in the source file and
 * forwarded.
 */
#pragma once
// The catalogue gateway's requests (IDatabaseRequests) sent through the global catalogue request
// manager for the catalogue at one path. Requests the request layer does not serve on this road
// yet answer 512.

#include "filemodel/catalog/CCatalogAccess.h"

// Has no data members: the catalogue is named in every call, so one object can serve several
// catalogues in turn.
class CRequestLayerGateway final : public IDatabaseRequests {
public:
    int GetAssetInfo(const std::u16string&, std::int64_t, AssetRecord&, bool& found) override
    {
        // Cleared before failing, so a caller that tests only this flag does not go on to use the
        // record, which stays untouched.
        found = false;
        return kRequestFailed;
    }
    int EditAsset(const std::u16string&, const AssetRecord&, std::uint64_t) override { return kRequestFailed; }
    // The record is left as the caller passed it, so it may be read only after a success code.
    int FindFolder(const std::u16string&, std::int64_t, std::int64_t, const std::u16string&, bool, bool,
                   FolderRecord&) override
    {
        return kRequestFailed;
    }
    int GetFolder(const std::u16string&, std::int64_t, FolderRecord&) override { return kRequestFailed; }
    int EditFolder(const std::u16string&, const FolderRecord&) override { return kRequestFailed; }
    int SetFolderExcluded(const std::u16string&, std::int64_t, bool) override { return kRequestFailed; }
    // Fails for any path, so this answer says nothing about the catalogue's real version.
    int CheckCatalogVersion(const std::u16string&) override { return kRequestFailed; }
    int GetVaultrineVersion(const std::u16string&, std::int32_t& code) override
    {
        // Gives the caller a defined value even if it ignores the result code.
        code = 0;
        return kRequestFailed;
    }
    int CreateCatalog(const std::u16string& folder) override;
    int BeginExclusiveSession(const std::u16string& catalog, std::int32_t& token) override;
    int EndExclusiveSession(const std::u16string& catalog, std::int32_t token) override;
    int ConvertDatabase(const std::u16string&, std::int32_t, std::int32_t, const std::vector<std::int64_t>&,
                        const std::u16string&) override
    {
        return kRequestFailed;
    }
    int ImportCatalogFromCD(const std::u16string&, const std::u16string&, const FolderRootRecord&) override
    {
        return kRequestFailed;
    }
    int GetThumbnailInfo(const std::u16string& catalog, std::int64_t assetId, std::int32_t kind,
                         CDBThumbnailRec& record) override;
    int GetFolderRootRec(const std::u16string& catalog, std::int64_t rootId, FolderRootRecord& record) override;
    int GetFolderRootByDBPath(const std::u16string& catalog, const std::u16string& key,
                              FolderRootRecord& record) override;
    int GetVaultrineRootByName(const std::u16string& catalog, const std::u16string& name,
                               FolderRootRecord& record) override;
    int AddFolderRoot(const std::u16string& catalog, FolderRootRecord& record) override;
    // The record is const here but not in AddFolderRoot, so only adding can hand changes back to
    // the caller.
    int EditFolderRoot(const std::u16string& catalog, const FolderRootRecord& record) override;
};
