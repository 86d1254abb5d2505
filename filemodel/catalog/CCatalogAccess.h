#pragma once
// The folder model's one way into the catalogue. Requests go to the catalogue request layer
// (IDatabaseRequests), which answers 513 on success; the gateway adds the record building and
// the version decisions around them, and serves the folder objects' rows (IFolderCatalog).

#include "filemodel/AssetRecord.h"
#include "filemodel/folders/FolderServices.h"
#include "imaging/CDIBPtr.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kRequestSucceeded = 513;
inline constexpr int kRequestFailed = 512;

/// The catalogue request layer, as the gateway uses it. Every request answers 513 on success.
class IDatabaseRequests {
public:
    virtual ~IDatabaseRequests() = default;
    /// Reads one asset; found is false when no row has the ID.
    virtual int GetAssetInfo(const std::u16string& catalog, std::int64_t assetId, AssetRecord& record,
                             bool& found) = 0;
    /// Writes the columns of mask.
    virtual int EditAsset(const std::u16string& catalog, const AssetRecord& record, std::uint64_t mask) = 0;
    virtual int FindFolder(const std::u16string& catalog, std::int64_t rootId, std::int64_t parentId,
                           const std::u16string& name, bool create, bool excluded, FolderRecord& record) = 0;
    virtual int GetFolder(const std::u16string& catalog, std::int64_t folderId, FolderRecord& record) = 0;
    virtual int EditFolder(const std::u16string& catalog, const FolderRecord& record) = 0;
    virtual int SetFolderExcluded(const std::u16string& catalog, std::int64_t folderId, bool excluded) = 0;
    /// The catalogue's Config row compared with this program's version: kVersionOlder,
    /// kVersionCurrent, kVersionNewer, or kVersionUnreadable.
    virtual int CheckCatalogVersion(const std::u16string& catalog) = 0;
    /// The generation of a disc catalogue that keeps no ver.bin; 0 when none is known.
    virtual int GetVaultrineVersion(const std::u16string& catalog, std::int32_t& code) = 0;
    virtual int CreateCatalog(const std::u16string& folder) = 0;
    virtual int BeginExclusiveSession(const std::u16string& catalog, std::int32_t& token) = 0;
    virtual int EndExclusiveSession(const std::u16string& catalog, std::int32_t token) = 0;
    /// Converts the catalogue in source (of generation code) into the new catalogue in target.
    virtual int ConvertDatabase(const std::u16string& target, std::int32_t token, std::int32_t code,
                                const std::vector<std::int64_t>& converterIds, const std::u16string& source) = 0;
    virtual int ImportCatalogFromCD(const std::u16string& catalog, const std::u16string& source,
                                    const FolderRootRecord& root) = 0;
    /// The stored thumbnail of an asset, kind 1 or 2.
    virtual int GetThumbnailInfo(const std::u16string& /*catalog*/, std::int64_t /*assetId*/, std::int32_t /*kind*/,
                                 CDBThumbnailRec& /*record*/)
    {
        return kRequestFailed;
    }
    // Folder roots.
    virtual int GetFolderRootRec(const std::u16string& /*catalog*/, std::int64_t /*rootId*/,
                                 FolderRootRecord& /*record*/)
    {
        return kRequestFailed;
    }
    /// The root whose DB_RT_PATH equals key, ignoring case.
    virtual int GetFolderRootByDBPath(const std::u16string& /*catalog*/, const std::u16string& /*key*/,
                                      FolderRootRecord& /*record*/)
    {
        return kRequestFailed;
    }
    /// The root of type "Vaultrine" whose NAME equals name, ignoring case.
    virtual int GetVaultrineRootByName(const std::u16string& /*catalog*/, const std::u16string& /*name*/,
                                       FolderRootRecord& /*record*/)
    {
        return kRequestFailed;
    }
    /// Adds the root; its FOLD_RT_ID receives the new ID.
    virtual int AddFolderRoot(const std::u16string& /*catalog*/, FolderRootRecord& /*record*/)
    {
        return kRequestFailed;
    }
    virtual int EditFolderRoot(const std::u16string& /*catalog*/, const FolderRootRecord& /*record*/)
    {
        return kRequestFailed;
    }
};

/// Converts the catalogue in source (generation code) into a new catalogue in the conversion
/// folder below temporaryFolder ("ConvDB"), which outFolder names. 513 only when the new
/// catalogue was made and the conversion reported success; anything else is that failure.
int ConvertCatalogInTempFolder(IDatabaseRequests& requests, const std::u16string& temporaryFolder,
                               const std::u16string& source, std::int32_t code,
                               const std::vector<std::int64_t>& converterIds, std::u16string& outFolder);

class CCatalogAccess : public IFolderCatalog, public IFolderRootCatalog {
public:
    CCatalogAccess(IDatabaseRequests& requests, std::u16string catalogPath);

    const std::u16string& GetCatalogPath() const { return m_catalogPath; }

    // IFolderCatalog
    bool FindFolder(std::int64_t rootId, std::int64_t parentId, const std::u16string& name, bool create,
                    bool excluded, FolderRecord& record) override;
    bool ReadFolder(std::int64_t folderId, FolderRecord& record) override;
    bool WriteFolder(const FolderRecord& record) override;
    bool SetFolderExcluded(std::int64_t folderId, bool excluded) override;

    // IFolderRootCatalog
    bool GetFolderRootRec(std::int64_t rootId, FolderRootRecord& record) override;
    bool GetFolderRootByDBPath(const std::u16string& key, FolderRootRecord& record) override;
    bool GetVaultrineRootByName(const std::u16string& name, FolderRootRecord& record) override;
    bool AddFolderRoot(FolderRootRecord& record) override;
    bool EditFolderRoot(const FolderRootRecord& record) override;

    /// The stored thumbnail of an asset (kind 2 when asked, else kind 1), decoded; false for
    /// asset 0, a failed request, an empty or undecodable blob.
    bool GetThumbnail(std::int64_t assetId, CDIBPtr& thumbnail, bool kind2);
    /// The kind-1 thumbnail of a catalogued entry fitted into the box (never enlarged); false
    /// for an entry outside the catalogue or without an asset ID.
    bool GetEntryThumbnail(const DirEntryRefCountPtr& entry, CDIBPtr& thumbnail, int boxWidth, int boxHeight);
    /// The encoding of stored thumbnails: 0 packed bitmaps, -1 PNG, else the JPEG quality.
    int GetThumbnailStorageMode() const { return m_thumbnailMode; }

    /// Gives the asset a new name; true only when the catalogue took it.
    bool RenameAsset(std::int64_t assetId, const std::u16string& name);
    /// Adds a disc's own catalogue (at path) under a new folder root for the disc, converting an
    /// older catalogue first; false when its version is unknown, the conversion fails or the
    /// import fails.
    bool ImportVaultrineCatalogue(const std::u16string& path, const std::u16string& systemPath,
                                  const std::u16string& discId, const std::u16string& volumeName);
    /// The converter field mapping for older catalogues (the metadata handler's slot keys).
    void SetConverterIds(std::vector<std::int64_t> ids) { m_converterIds = std::move(ids); }
    /// Where conversions are made (the user's temporary folder).
    void SetTemporaryFolder(std::u16string folder) { m_temporaryFolder = std::move(folder); }

private:
    IDatabaseRequests& m_requests;
    std::u16string m_catalogPath;
    std::vector<std::int64_t> m_converterIds;
    std::u16string m_temporaryFolder;
    int m_thumbnailMode = 90;
};
