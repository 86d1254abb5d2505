#pragma once
// The folder kind of the Desktop at the top of the tree: it holds the computer, the home folder,
// the shared folder and the network, then the items of the user's desktop directory when there is
// one. Without a desktop directory it is a node of the tree's own that still holds the first four.

#include "filemodel/folders/CFileFolder.h"

#include <functional>

class CDesktopFolder : public CFileFolder {
public:
    /// The special children, in the order they stand.
    using Lister = std::function<void(CDirRefTable&)>;

    CDesktopFolder(IFolderDataManager* dataManager, Lister lister);

    bool ListContents(const DirEntryRefCountPtr& folder, CDirRefTable& table, const ListOptions& options,
                      BrowseJob* job) override;
    bool HasSubfolders(const DirEntryRefCountPtr& folder, bool countFiles, bool includeHidden,
                       bool useCatalog) override;

private:
    Lister m_lister;
};
