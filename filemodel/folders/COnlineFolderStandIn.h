#pragma once
// The online storage root folder (kind 9): a folder of the right kind that says it is online
// storage, lists nothing itself (the online tree is filled from the service's replies) and takes its
// icons by name and kind. It answers yes to every permission question, so that the interface offers
// creating, renaming, deleting, copying and moving online items; the online file operations carry
// those out. The folder itself never acts on the local disk: an online path names no local file, so
// it makes no directory, and the local file operations refuse online paths.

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

    // Every permission question answers yes, signed in or not.
    bool CanRename(const ShellFolder*, LPCITEMIDLIST, const std::u16string&) override { return true; }
    bool CanDelete(const ShellFolder*, LPCITEMIDLIST, const std::u16string&) override { return true; }
    bool CanCopy(const ShellFolder*, LPCITEMIDLIST, const std::u16string&) override { return true; }
    bool CanMove(const ShellFolder*, LPCITEMIDLIST, const std::u16string&) override { return true; }
    bool CanWriteFiles(const std::u16string& /*folderPath*/, std::u16string& /*message*/) override { return true; }
    bool CanCreateFolders(const std::u16string& /*folderPath*/, std::u16string& /*message*/) override { return true; }
    /// New folder, new shortcut and paste.
    bool CanAddFiles(int /*operation*/, bool /*flag*/) override { return true; }

    /// No directory is made under the online root's path on the local disk.
    bool CreateFolder(const std::u16string& path, bool& alreadyExisted) override;
};
