#pragma once
// Two small folder kinds. A private archive is a container of the private folder: it passes
// nearly everything to the ordinary archive folder of the same path, may always ask for the
// password, answers existence questions only while the private folder is open, and never lets a
// member into its container without the folder's password. A null folder stands where nothing
// can be listed.

#include "filemodel/folders/CArchiveFolder.h"

#include <memory>

/// What a private archive asks of the private folder it belongs to.
class IPrivateFolderState {
public:
    virtual ~IPrivateFolderState() = default;
    /// The open storage folder's path; empty while the private folder is closed.
    virtual std::u16string GetStoragePath() = 0;
};

class CPrivateArchiveFolder : public CVirtualFolder {
public:
    CPrivateArchiveFolder(IFolderDataManager* dataManager, IPrivateFolderState* privateFolder);

    void SetInnerFolder(std::shared_ptr<CArchiveFolder> inner) { m_inner = std::move(inner); }
    const std::shared_ptr<CArchiveFolder>& GetInnerFolder() const { return m_inner; }

    void OnPathChanged(const std::u16string& path) override;
    void Invalidate() override;
    void OnItemChanged(const DirEntryRefCountPtr& entry) override;
    void SetPassword(const std::u16string& password) override;
    /// Listing may always ask for the password.
    bool ListContents(const DirEntryRefCountPtr& folder, CDirRefTable& table, const ListOptions& options,
                      BrowseJob* job) override;
    bool IsContainerItem(const ShellFolder* shellFolder, LPCITEMIDLIST list, const std::u16string& path) override;
    bool CreateFolder(const std::u16string& path, bool& alreadyExisted) override;
    bool CanWriteFiles(const std::u16string& folderPath, std::u16string& message) override;
    bool CanCreateFolders(const std::u16string& folderPath, std::u16string& message) override
    {
        return CanWriteFiles(folderPath, message);
    }
    bool CanRename(const ShellFolder* shellFolder, LPCITEMIDLIST list, const std::u16string& path) override;
    bool CanDelete(const ShellFolder* shellFolder, LPCITEMIDLIST list, const std::u16string& path) override;
    bool CanCopy(const ShellFolder* shellFolder, LPCITEMIDLIST list, const std::u16string& path) override;
    bool CanMove(const ShellFolder* shellFolder, LPCITEMIDLIST list, const std::u16string& path) override;
    bool AcceptsDrops() override { return m_inner && m_inner->AcceptsDrops(); }
    bool HasSubfolders(const DirEntryRefCountPtr& entry, bool countFiles, bool includeHidden, bool useCatalog) override;
    bool GetCatalogPath(const std::u16string& path, std::u16string& localPath) override;
    /// Only inside the open private folder.
    bool PathExists(const std::u16string& path) override;
    /// A picture of the open private folder, read from its container.
    std::unique_ptr<Image> OpenItemImageByName(const std::u16string& path, int flags) override;
    int RenameItem(const std::u16string& oldPath, const std::u16string& newName) override;
    std::u16string GetArchivePath() override;
    std::u16string GetContentsPath() override;
    std::u16string GetTempFolder() override;
    std::u16string GetParentTempFolder() override;
    std::u16string GetArchiveKey() override;
    std::u16string GetPassword() override;
    bool ContainsPath(const std::u16string& path, const std::u16string& other) override;
    void Close() override {}
    /// Open when the container's password is known (which may ask for it).
    bool IsOpen() override;

    /// Copies a file in; refused (-9) while the folder's password is not known, so nothing is
    /// ever stored in the clear.
    int CopyFileIn(const std::u16string& sourcePath, const std::u16string& destinationPath, bool* replaced = nullptr);
    int DeleteItems(const std::vector<std::u16string>& paths, std::vector<std::u16string>& deleted);

private:
    std::shared_ptr<CArchiveFolder> m_inner;
    IPrivateFolderState* m_privateFolder;
};

class CNullFolder : public CVirtualFolder {
public:
    explicit CNullFolder(IFolderDataManager* dataManager) : CVirtualFolder(dataManager, kFolderNull) {}

    bool ListContents(const DirEntryRefCountPtr&, CDirRefTable&, const ListOptions&, BrowseJob*) override
    {
        return true;
    }
    bool IsExcluded(const DirEntryRefCountPtr&, CAsset*, LPCITEMIDLIST, bool) override { return false; }
    bool IsBrowsable() override { return false; }
    bool CreateFolder(const std::u16string&, bool& alreadyExisted) override
    {
        alreadyExisted = false;
        return false;
    }
};
