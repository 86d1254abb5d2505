/*
 * Answers the excluded-folders dialog from the catalogue and passes its changes to the frame.
 * Catalogue reads go from the frame to its data manager and on to the gateway, and a missing link
 * there yields an empty list. Paths are resolved to directory entries before exclusion is tested
 * or changed. SetFoldersExcluded works without the frame, directly on entries already resolved.
 */
#include "shell/options/CBrowserExclusionService.h"

#include "shell/options/DefaultExclusions.h"
#include "browser/IBrowser.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CDirEntrySaverEntry.h"
#include "filemodel/CDirRefTable.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "filemodel/data/CDataManager.h"
#include "imageio/CDevelopedController.h"
#include "imageio/COriginalsController.h"
#include "platform/base/Text.h"
#include "platform/widgets/CWnd.h"

namespace orquil::options {

CDataManager* CBrowserExclusionService::Data() const
{
    // Asked again on each call instead of being stored, so callers must handle null every time.
    return m_host ? m_host->GetDataManager() : nullptr;
}

std::vector<ExcludedFolderCandidate> CBrowserExclusionService::GetExcludedFolders()
{
    std::vector<ExcludedFolderCandidate> folders;
    CDataManager* data = Data();
    CCatalogAccess* catalog = data ? data->GetCatalogGateway() : nullptr;
    std::vector<FolderRootRecord> roots;
    if (!catalog || !catalog->GetFolderRootList(roots))
        return folders;
    for (const FolderRootRecord& root : roots) {
        std::int64_t top = 0;
        std::vector<std::u16string> relatives;
        // The exclusion paths are looked up by the folder id, so the id has to be found first. A
        // root that fails a step is skipped and the remaining roots are still listed.
        if (root.SYS_PATH.empty() || !catalog->GetFolderID(root.FOLD_RT_ID, u"", top) || top == 0 ||
            !catalog->GetExclusionPaths(top, relatives))
            continue;
        for (const std::u16string& relative : relatives) {
            // Stored paths that would leave their root are damaged data: skipped.
            std::u16string path;
            if (!JoinBelowCatalogRoot(root.SYS_PATH, relative, path))
                continue;
            ExcludedFolderCandidate folder;
            folder.path = path;
            DirEntryRefCountPtr entry = data->GetDirEntryFromPathString(path, {});
            // A folder that no longer resolves still gets a row, with exists false and the details
            // below left at their defaults.
            folder.exists = !entry.IsNull();
            if (folder.exists) {
                folder.archive = entry->IsArchive();
                folder.reachable = entry->IsReachable();
                const SaverEntryPtr saver = MakeSaverEntry(entry, data);
                folder.originalsOrDeveloped = IsOriginalsFolderEntry(saver) || IsDevelopedFolderEntry(saver);
            }
            folders.push_back(std::move(folder));
        }
    }
    return folders;
}

std::vector<std::u16string> CBrowserExclusionService::GetRootsOfDriveType(const std::u16string& kind)
{
    std::vector<std::u16string> paths;
    CDataManager* data = Data();
    CCatalogAccess* catalog = data ? data->GetCatalogGateway() : nullptr;
    std::vector<FolderRootRecord> roots;
    if (!catalog || !catalog->GetFolderRootList(roots))
        return paths;
    for (const FolderRootRecord& root : roots)
        if (!root.SYS_PATH.empty() && orquil::text::EqualsNoCase(root.ROOT_TYPE, kind))
            paths.push_back(root.SYS_PATH);
    return paths;
}

bool CBrowserExclusionService::ExcludeFolders(QWidget* parent, int exclude, const std::vector<std::u16string>& paths,
                                              int first, int second)
{
    CDataManager* data = Data();
    if (!m_host || !data)
        return false;
    CDirRefTable entries;
    for (const std::u16string& path : paths) {
        DirEntryRefCountPtr entry = data->GetDirEntryFromPathString(path, {});
        if (!entry.IsNull())
            entries.Add(entry);
    }
    // Having nothing to do counts as success, but paths of which none resolve count as failure. If
    // one of three paths is gone, the frame receives the other two and its answer is returned.
    if (entries.GetSize() == 0)
        return paths.empty();
    return m_host->ExcludeFolders(orquil::widgets::HandleFromWidget(parent), exclude, entries, first, second);
}

bool CBrowserExclusionService::IsFolderExcluded(const std::u16string& path)
{
    CDataManager* data = Data();
    DirEntryRefCountPtr entry = data ? data->GetDirEntryFromPathString(path, {}) : DirEntryRefCountPtr();
    // A path that does not resolve is reported as not excluded.
    return !entry.IsNull() && entry->IsOutsideCatalog(0, true);
}

std::vector<std::u16string> CBrowserExclusionService::GetDefaultExcludedFolders()
{
    return GetDefaultExcludedFolderPaths();
}

bool SetFoldersExcluded(int exclude, const CDirRefTable& entries)
{
    bool all = true;
    for (int i = 0; i < entries.GetSize(); ++i) {
        DirEntryRefCountPtr entry = entries.GetAt(i);
        std::int64_t id = 0;
        // The catalogue id is ensured before the flag is set. A failing entry makes the result
        // false without stopping the loop, so entries changed before or after it stay changed; an
        // empty table gives true.
        if (entry.IsNull() || !entry->EnsureFolderCatalogID(id, true) || !entry->SetOutsideCatalog(exclude != 0))
            all = false;
    }
    return all;
}

std::shared_ptr<IFolderExclusionService> COptionsExclusionListDlg::MakeBrowserService(IBrowser* host)
{
    // The service keeps this raw pointer, so the frame must outlive it.
    return host ? std::make_shared<CBrowserExclusionService>(host) : nullptr;
}

} // namespace orquil::options
