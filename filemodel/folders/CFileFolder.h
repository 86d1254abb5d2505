#pragma once
// The folder kind of directories on mounted file systems. It lists a directory into entries
// (names that are not valid UTF-8 included, through the lossless name mapping), answers the
// capability questions from the file system's permissions, tests once whether files and
// folders can be written (replaying the first answer and its reason), treats removable and
// optical volumes as excluded when the application says so, and keeps has-subfolders answers
// in the catalogue for roots whose directory times follow their contents.

#include "filemodel/folders/CVirtualFolder.h"

#include <mutex>
#include <optional>

class CFileFolder : public CVirtualFolder {
public:
    /// topOfRoot: the folder is a volume's mount point.
    CFileFolder(bool topOfRoot, IFolderDataManager* dataManager);

    bool ListContents(const DirEntryRefCountPtr& folder, CDirRefTable& table, const ListOptions& options,
                      BrowseJob* job) override;
    bool IsContainerItem(const ShellFolder* shellFolder, LPCITEMIDLIST list, const std::u16string& path) override;
    bool CanWriteFiles(const std::u16string& folderPath, std::u16string& message) override;
    bool CanCreateFolders(const std::u16string& folderPath, std::u16string& message) override;
    bool CanAddFiles(int /*operation*/, bool /*flag*/) override { return true; }
    bool AcceptsDrops() override { return true; }
    bool CanRename(const ShellFolder* shellFolder, LPCITEMIDLIST list, const std::u16string& path) override;
    bool CanDelete(const ShellFolder* shellFolder, LPCITEMIDLIST list, const std::u16string& path) override;
    bool CanCopy(const ShellFolder* shellFolder, LPCITEMIDLIST list, const std::u16string& path) override;
    bool CanMove(const ShellFolder* shellFolder, LPCITEMIDLIST list, const std::u16string& path) override;
    bool IsFileSystem(const ShellFolder* shellFolder, LPCITEMIDLIST list, const std::u16string& path) override;
    void GetCapabilities(const ShellFolder* shellFolder, LPCITEMIDLIST list, const std::u16string& path,
                         int& canDelete, int& canRename, int& canMove, int& canCopy, int& fileSystem) override;
    std::uint32_t GetDropEffects() override { return AcceptsDrops() ? 7u : 0u; }
    bool IsOnFixedMedia(const std::u16string& path) override;
    bool IsExcluded(const DirEntryRefCountPtr& entry, CAsset* asset, LPCITEMIDLIST list, bool cacheOnly) override;
    bool IsLink(LPCITEMIDLIST list, const DirEntryRefCountPtr& entry) override;
    /// The folder a symbolic link to a folder leads to (its entry, made by the data manager);
    /// null for anything else.
    DirEntryRefCountPtr GetLinkTarget(const ShellFolder* shellFolder, LPCITEMIDLIST list,
                                      const DirEntryRefCountPtr& entry) override;
    /// Deletes (kind 3) or copies and moves (kinds 0 and 1) onto targetPath, or into the folder
    /// a linked target leads to; other kinds are not supported.
    int PerformFileOperation(CFileOperation& operation, const std::u16string& targetPath,
                             const DirEntryRefCountPtr& target) override;
    bool HasSubfolders(const DirEntryRefCountPtr& entry, bool countFiles, bool includeHidden,
                       bool useCatalog) override;
    /// 2 removable, 3 fixed, 4 network, 5 optical; 0 when no volume holds the path.
    int GetDriveType(const std::u16string& path) override;

private:
    struct TestAnswer {
        bool ok = false;
        std::u16string message;
    };
    /// Runs a write test once and replays its answer afterwards.
    bool ReplayTest(std::optional<TestAnswer>& answer, std::u16string& message, TestAnswer (*test)(const std::u16string&),
                    const std::u16string& folderPath);
    bool ScanForSubfolders(const std::u16string& path, bool countFiles, bool includeHidden);

    std::mutex m_testLock;
    std::optional<TestAnswer> m_writeTest;
    std::optional<TestAnswer> m_createTest;
    std::atomic<int> m_driveType{0};
    std::mutex m_listLock;
};
