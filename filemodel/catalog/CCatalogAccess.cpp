#include "filemodel/catalog/CCatalogAccess.h"

#include "catalog/tables/CDBTables.h"
#include "filemodel/catalog/CatalogVersionFiles.h"
#include "filemodel/catalog/ThumbnailBlobs.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"

#include <filesystem>
#include <system_error>

int ConvertCatalogInTempFolder(IDatabaseRequests& requests, const std::u16string& temporaryFolder,
                               const std::u16string& source, std::int32_t code,
                               const std::vector<std::int64_t>& converterIds, std::u16string& outFolder)
{
    outFolder = temporaryFolder;
    if (outFolder.empty() || outFolder.back() != u'/')
        outFolder += u'/';
    outFolder += u"ConvDB/";
    DeleteFolderFiles(outFolder);
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(std::u16string_view(outFolder)), error);
    int rc = requests.CreateCatalog(outFolder);
    if (rc != kRequestSucceeded)
        return rc;
    std::int32_t token = 0;
    rc = requests.BeginExclusiveSession(outFolder, token);
    if (rc != kRequestSucceeded)
        return rc;
    // A conversion that stopped half-way leaves a catalogue that must not be imported.
    rc = requests.ConvertDatabase(outFolder, token, code, converterIds, source);
    requests.EndExclusiveSession(outFolder, token);
    return rc;
}

CCatalogAccess::CCatalogAccess(IDatabaseRequests& requests, std::u16string catalogPath)
    : m_requests(requests), m_catalogPath(std::move(catalogPath))
{
    std::error_code error;
    m_temporaryFolder = std::filesystem::temp_directory_path(error).u16string();
}

bool CCatalogAccess::FindFolder(std::int64_t rootId, std::int64_t parentId, const std::u16string& name, bool create,
                                bool excluded, FolderRecord& record)
{
    return m_requests.FindFolder(m_catalogPath, rootId, parentId, name, create, excluded, record) ==
           kRequestSucceeded;
}

bool CCatalogAccess::ReadFolder(std::int64_t folderId, FolderRecord& record)
{
    return m_requests.GetFolder(m_catalogPath, folderId, record) == kRequestSucceeded;
}

bool CCatalogAccess::WriteFolder(const FolderRecord& record)
{
    return m_requests.EditFolder(m_catalogPath, record) == kRequestSucceeded;
}

bool CCatalogAccess::SetFolderExcluded(std::int64_t folderId, bool excluded)
{
    return m_requests.SetFolderExcluded(m_catalogPath, folderId, excluded) == kRequestSucceeded;
}

bool CCatalogAccess::GetFolderRootRec(std::int64_t rootId, FolderRootRecord& record)
{
    return rootId != 0 && m_requests.GetFolderRootRec(m_catalogPath, rootId, record) == kRequestSucceeded;
}

bool CCatalogAccess::GetFolderRootByDBPath(const std::u16string& key, FolderRootRecord& record)
{
    return !key.empty() && m_requests.GetFolderRootByDBPath(m_catalogPath, key, record) == kRequestSucceeded;
}

bool CCatalogAccess::GetVaultrineRootByName(const std::u16string& name, FolderRootRecord& record)
{
    return m_requests.GetVaultrineRootByName(m_catalogPath, name, record) == kRequestSucceeded;
}

bool CCatalogAccess::AddFolderRoot(FolderRootRecord& record)
{
    return m_requests.AddFolderRoot(m_catalogPath, record) == kRequestSucceeded;
}

bool CCatalogAccess::EditFolderRoot(const FolderRootRecord& record)
{
    return m_requests.EditFolderRoot(m_catalogPath, record) == kRequestSucceeded;
}

bool CCatalogAccess::GetThumbnail(std::int64_t assetId, CDIBPtr& thumbnail, bool kind2)
{
    if (assetId == 0)
        return false;
    CDBThumbnailRec record;
    if (m_requests.GetThumbnailInfo(m_catalogPath, assetId, kind2 ? 2 : 1, record) != kRequestSucceeded ||
        record.THUMBNAIL.empty())
        return false;
    return DecodeThumbnailBlob(record.THUMBNAIL.data(), record.THUMBNAIL.size(), thumbnail, m_thumbnailMode);
}

bool CCatalogAccess::GetEntryThumbnail(const DirEntryRefCountPtr& entry, CDIBPtr& thumbnail, int boxWidth,
                                       int boxHeight)
{
    if (entry.IsNull() || entry->IsOutsideCatalog(0, false))
        return false;
    const AssetPtr asset = entry->GetAsset();
    const std::int64_t assetId = asset ? asset->GetAssetID(0) : 0;
    CDIBPtr stored;
    if (assetId == 0 || !GetThumbnail(assetId, stored, false))
        return false;
    CDIBPtr fitted = FitThumbnailInBox(stored, boxWidth, boxHeight);
    if (!fitted.IsValid())
        return false;
    thumbnail = fitted;
    return true;
}

bool CCatalogAccess::RenameAsset(std::int64_t assetId, const std::u16string& name)
{
    AssetRecord record;
    bool found = false;
    if (m_requests.GetAssetInfo(m_catalogPath, assetId, record, found) != kRequestSucceeded || !found)
        return false;
    record.NAME = name;
    return m_requests.EditAsset(m_catalogPath, record, kFieldName) == kRequestSucceeded;
}

bool CCatalogAccess::ImportVaultrineCatalogue(const std::u16string& path, const std::u16string& systemPath,
                                              const std::u16string& discId, const std::u16string& volumeName)
{
    // The catalogue's own Config row says whether it is older than this program's format; the
    // stored numbers are classified by the same rule when it cannot be read.
    int age = m_requests.CheckCatalogVersion(path);
    std::int32_t code = 0;
    std::int32_t major = 0;
    std::int32_t minor = 0;
    if (age == kVersionUnreadable && ReadCatalogVersionNumbers(path, major, minor)) {
        VersionCodeFromNumbers(major, minor, code);
        if (code != 0)
            age = CDBConfigTable::ClassifyVersion(major, minor);
    }
    if (age == kVersionUnreadable) {
        if (m_requests.GetVaultrineVersion(path, code) != kRequestSucceeded || code == 0)
            return false;
        VersionNumbersFromCode(code, major, minor);
        age = CDBConfigTable::ClassifyVersion(major, minor);
    } else if (code == 0) {
        ReadCatalogVersion(path, code);
    }
    std::u16string source = path;
    std::u16string converted;
    if (age == kVersionOlder) {
        if (code == 0)
            m_requests.GetVaultrineVersion(path, code);
        const int rc = ConvertCatalogInTempFolder(m_requests, m_temporaryFolder, path, code, m_converterIds, converted);
        if (rc != kRequestSucceeded) {
            DeleteFolderFiles(converted);
            return false;
        }
        source = converted;
    }
    FolderRootRecord root;
    root.DISC_ID = discId;
    root.SYS_PATH = systemPath;
    root.NAME = systemPath;
    root.ROOT_TYPE = u"Vaultrine";
    root.VOL_NAME = volumeName;
    const bool imported = m_requests.ImportCatalogFromCD(m_catalogPath, source, root) == kRequestSucceeded;
    if (!converted.empty())
        DeleteFolderFiles(converted);
    return imported;
}
