// The catalogue copy a written disc carries: the catalogue's rows of the disc's files, exported
// into a folder of their own and moved there under one removable-disc root, each at its place
// on the disc. The catalogue in use is held for the gateway from the start to the end of a copy.
#include "filemodel/catalog/CCatalogAccess.h"

#include "catalog/requests/CDatabaseRequestManager.h"

#include <set>

namespace {

/// Splits "placeholder:/a/b/name" into the root ("placeholder:"), the folder ("/a/b") and the
/// name; false for a path without a colon-ended root or without a name.
bool SplitDiscPath(const std::u16string& path, std::u16string& root, std::u16string& folder, std::u16string& name)
{
    const std::size_t colon = path.find(u">:");
    if (path.empty() || path.front() != u'<' || colon == std::u16string::npos)
        return false;
    root = path.substr(0, colon + 2);
    const std::u16string rest = path.substr(colon + 2);
    const std::size_t slash = rest.rfind(u'/');
    folder = slash == std::u16string::npos ? std::u16string() : rest.substr(0, slash);
    name = slash == std::u16string::npos ? rest : rest.substr(slash + 1);
    return !name.empty() && name != u"." && name != u"..";
}

} // namespace

bool CCatalogAccess::BackupInit()
{
    std::int32_t began = 0;
    if (Requests().BackupInit(&m_database, &began) != kRequestSucceeded)
        return false;
    m_discCopySession = began != 0;
    m_discCopyRecords.clear();
    m_discCopyOpen = true;
    return true;
}

bool CCatalogAccess::BackupAddAssetRecord(std::int64_t assetId, const std::u16string& discPath)
{
    std::u16string root, folder, name;
    if (!m_discCopyOpen || assetId <= 0 || !SplitDiscPath(discPath, root, folder, name))
        return false;
    m_discCopyRecords.emplace_back(assetId, discPath);
    return true;
}

bool CCatalogAccess::BackupCatalog(const std::u16string& target, std::uint32_t flags)
{
    // The folder may come with its closing separator.
    std::u16string folder = target;
    while (folder.size() > 1 && (folder.back() == u'/' || folder.back() == u'\\'))
        folder.pop_back();
    if (!m_discCopyOpen || m_discCopyRecords.empty() || folder.empty() || flags != 0)
        return false;
    // A copy of a selection keeps its rows' numbers but numbers no new rows, and the disc's
    // root and folders are new rows: the copy starts from the whole catalogue and is cut down.
    if (Requests().ExportCatalog(&m_database, 1, 0, 0, folder.c_str(), nullptr, 0, u"", u"") != kRequestSucceeded)
        return false;

    CCatalogAccess copy(folder, m_database.GetProtocols());
    std::vector<FolderRootRecord> formerRoots;
    bool done = copy.GetFolderRootList(formerRoots);
    std::int64_t discRoot = 0;
    std::set<std::int64_t> placed;
    for (const auto& [assetId, path] : m_discCopyRecords) {
        if (!done)
            break;
        std::u16string rootName, location, name;
        SplitDiscPath(path, rootName, location, name);
        if (discRoot == 0) {
            FolderRootRecord root;
            root.NAME = rootName;
            root.SYS_PATH = rootName;
            root.ROOT_TYPE = u"Removable";
            done = copy.AddFolderRoot(root) && root.FOLD_RT_ID != 0;
            discRoot = root.FOLD_RT_ID;
            if (!done)
                break;
        }
        std::int64_t folderId = 0;
        done = copy.EnsureFolderID(discRoot, location, folderId);
        if (!done)
            break;
        // The same file twice in the basket is one asset at two places on the disc.
        std::int64_t moved = assetId;
        done = placed.insert(assetId).second ? copy.MoveAsset(assetId, folderId, name)
                                             : copy.CopyAssetRecord(moved, folderId, name);
    }
    // What is left under the machine's own places goes, with those places.
    for (const FolderRootRecord& root : formerRoots) {
        FolderRecord top;
        std::vector<FolderRecord> children;
        std::vector<std::int64_t> assets;
        if (done && copy.FindFolderRecord(root.FOLD_RT_ID, 0, u"", false, false, top)) {
            done = copy.GetChildList(top.FOLDER_ID, children);
            for (const FolderRecord& child : children)
                done = done && copy.DeleteFolderTree(child.FOLDER_ID);
            // The root takes its top folder along, but not the files in it.
            done = done && copy.GetAssetIDList(top.FOLDER_ID, assets) && (assets.empty() || copy.DeleteAsset(assets));
        }
        if (done)
            done = copy.DeleteFolderRoot(root.FOLD_RT_ID);
    }
    if (done)
        done = Requests().OptimizeDB(&copy.GetHandle(), 0) == kRequestSucceeded;
    // The folder is read for the disc next: nothing of the copy may stay open.
    Requests().CloseCatalogConnections(&copy.GetHandle());
    return done;
}

bool CCatalogAccess::DeleteFolderTree(std::int64_t folderId)
{
    std::vector<FolderRecord> children;
    if (!GetChildList(folderId, children))
        return false;
    for (const FolderRecord& child : children)
        if (!DeleteFolderTree(child.FOLDER_ID))
            return false;
    return DeleteFolder(folderId);
}

bool CCatalogAccess::BackupUninit()
{
    if (!m_discCopyOpen)
        return false;
    m_discCopyOpen = false;
    m_discCopyRecords.clear();
    // A session the run began ends with it; one the caller held stays.
    const bool ended = Requests().BackupUninit(&m_database, m_discCopySession) == kRequestSucceeded;
    if (m_discCopySession) {
        m_discCopySession = false;
        m_database.SetSessionToken(0);
    }
    return ended;
}

bool CCatalogAccess::GetThumbnailSizes(std::vector<std::pair<std::int64_t, double>>& assets)
{
    for (auto& [assetId, size] : assets) {
        size = 0;
        for (const std::int64_t kind : {1, 2}) {
            CDBThumbnailRec record;
            const int rc = Requests().GetThumbnailInfo(&m_database, kind, assetId, nullptr, &record);
            if (rc == kRequestSucceeded)
                size += static_cast<double>(record.THUMBNAIL.size());
            else if (rc == kRequestFailed)
                return false;
        }
    }
    return true;
}
