/*
 * Fills a table through the lister given at construction, both to list the node and to learn
 * whether it has children.
 */
#include "filemodel/folders/CNamespaceFolder.h"

CNamespaceFolder::CNamespaceFolder(IFolderDataManager* dataManager, Lister lister)
    : CVirtualFolder(dataManager, kFolderFile, true), m_lister(std::move(lister))
{
}

bool CNamespaceFolder::ListContents(const DirEntryRefCountPtr& /*folder*/, CDirRefTable& table,
                                    const ListOptions& /*options*/, BrowseJob* job)
{
    if (m_lister)
        m_lister(table);
    // Cancelling is noticed only after the lister has finished; a missing lister gives an empty,
    // successful listing.
    return job == nullptr || !job->IsCancelled();
}

bool CNamespaceFolder::HasSubfolders(const DirEntryRefCountPtr& /*folder*/, bool /*countFiles*/,
                                     bool /*includeHidden*/, bool /*useCatalog*/)
{
    CDirRefTable table;
    if (m_lister)
        m_lister(table);
    return table.GetCount() > 0;
}
