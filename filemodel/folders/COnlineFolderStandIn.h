#pragma once
// The online storage root folder (kind 9): a folder of the right kind that says it is online
// storage, lists nothing itself (the online tree is filled from the service's replies) and takes its
// icons by name and kind. Its permission answers stay the base's until the online file operations
// carry out creating, renaming, deleting, copying and moving online items: saying yes here would let
// the file commands act on the local disk under the online root's path.

#include "filemodel/folders/CVirtualFolder.h"

class COnlineFolder : public CVirtualFolder {
public:
    COnlineFolder(bool topOfRoot, IFolderDataManager* dataManager);

    /// No entries and no error.
    bool ListContents(const DirEntryRefCountPtr& folder, CDirRefTable& table, const ListOptions& options,
                      BrowseJob* job) override;
    bool IsOnlineStorage() override { return true; }
    /// The system image list's folder icon, or the icon of the file type the name's extension names;
    /// nothing is looked up on disk or on the service. 0 without a path.
    std::int32_t GetSystemIconIndex(bool open, bool isFolder, LPCITEMIDLIST list, const std::u16string& path,
                                    const DirEntryRefCountPtr& entry) override;
};
