#pragma once
// The folder object of a synthetic node of our namespace (Computer, Network): it has no
// directory of its own, and lists what its owner hands it (the root entries of the mounted
// volumes, or of the mounted shares).

#include "filemodel/folders/CVirtualFolder.h"

#include <functional>

class CNamespaceFolder : public CVirtualFolder {
public:
    using Lister = std::function<void(CDirRefTable&)>;

    CNamespaceFolder(IFolderDataManager* dataManager, Lister lister);

    bool ListContents(const DirEntryRefCountPtr& folder, CDirRefTable& table, const ListOptions& options,
                      BrowseJob* job) override;
    bool IsContainerItem(const ShellFolder* /*shellFolder*/, LPCITEMIDLIST /*list*/,
                         const std::u16string& /*path*/) override
    {
        return true;
    }
    bool HasSubfolders(const DirEntryRefCountPtr& folder, bool countFiles, bool includeHidden,
                       bool useCatalog) override;

private:
    Lister m_lister;
};
