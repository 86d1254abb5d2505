#include "filemodel/folders/CDesktopFolder.h"

#include "filemodel/CDirEntry.h"

namespace {

/// Only a desktop with a directory of its own lists one; the tree's own node has a name, not a path.
bool HasDirectory(const DirEntryRefCountPtr& folder)
{
    if (folder.IsNull())
        return false;
    const std::u16string path = folder->GetPath(false);
    return !path.empty() && path.front() == u'/';
}

} // namespace

CDesktopFolder::CDesktopFolder(IFolderDataManager* dataManager, Lister lister)
    : CFileFolder(false, dataManager), m_lister(std::move(lister))
{
}

bool CDesktopFolder::ListContents(const DirEntryRefCountPtr& folder, CDirRefTable& table, const ListOptions& options,
                                  BrowseJob* job)
{
    if (!options.firstImagesOnly && m_lister)
        m_lister(table);
    if (job != nullptr && job->IsCancelled())
        return false;
    if (!HasDirectory(folder))
        return true;
    return CFileFolder::ListContents(folder, table, options, job);
}

bool CDesktopFolder::HasSubfolders(const DirEntryRefCountPtr&, bool, bool, bool)
{
    // The computer is always there.
    return true;
}
