#pragma once
// The base of every folder kind the browser can open. It keeps the folder's catalogue row
// (found once per folder object, the parents loaded from the top down) and gives every other
// operation a neutral answer: -5 for operations a kind does not support, false, empty or null
// for questions. The entries reach a folder through IVirtualFolder; the names there map onto
// the operations below.

#include "filemodel/CDirRefTable.h"
#include "filemodel/EntryServices.h"
#include "filemodel/folders/FolderServices.h"
#include "imageio/Image.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

/// "Not supported by this kind of folder."
inline constexpr int kFolderNotSupported = -5;

class CFileOperation;

/// What a listing is asked to do.
struct ListOptions {
    /// List through the namespace of synthetic folders rather than the directory.
    bool useShell = false;
    /// Only viewable images outside archives, and no more than four of them.
    bool firstImagesOnly = false;
    /// Open what the listing needs without asking the user for a password.
    bool noPasswordPrompt = false;
};

class CVirtualFolder : public IVirtualFolder {
public:
    CVirtualFolder(IFolderDataManager* dataManager, FolderKind kind, bool topOfRoot = false);
    ~CVirtualFolder() override = default;
    CVirtualFolder(const CVirtualFolder&) = delete;
    CVirtualFolder& operator=(const CVirtualFolder&) = delete;

    FolderKind GetFolderKind() const override { return m_kind; }

    // The operations of every kind.
    virtual void OnPathChanged(const std::u16string& /*path*/) {}
    virtual bool RenameCatalogFolder(const std::u16string& name);
    virtual void Invalidate() {}
    /// Lists the folder's contents into table; false when the listing failed or was cancelled.
    virtual bool ListContents(const DirEntryRefCountPtr& folder, CDirRefTable& table, const ListOptions& options,
                              BrowseJob* job) = 0;
    virtual bool IsContainerItem(const ShellFolder* /*shellFolder*/, LPCITEMIDLIST /*list*/,
                                 const std::u16string& /*path*/)
    {
        return false;
    }
    virtual bool IsOfflineMedia() { return false; }
    virtual bool IsOnlineStorage() { return false; }
    virtual std::int32_t GetSystemIconIndex(bool /*open*/, bool /*isFolder*/, LPCITEMIDLIST /*list*/,
                                            const std::u16string& /*path*/, const DirEntryRefCountPtr& /*entry*/)
    {
        return -1;
    }
    virtual bool PathExists(const std::u16string& path);
    /// Makes the directory; false when it cannot, alreadyExisted telling whether it was there.
    virtual bool CreateFolder(const std::u16string& path, bool& alreadyExisted);
    virtual int RenameItem(const std::u16string& /*oldPath*/, const std::u16string& /*newName*/)
    {
        return kFolderNotSupported;
    }
    /// An image document of an item that has no file of its own (files are opened by path).
    virtual std::unique_ptr<Image> OpenItemImage(const ShellFolder* /*shellFolder*/,
                                                 const DirEntryRefCountPtr& /*entry*/, int /*flags*/)
    {
        return nullptr;
    }
    /// An image document of an item that is no file on disk, named by its full path (an archive
    /// member); null where the folder holds no such item.
    virtual std::unique_ptr<Image> OpenItemImageByName(const std::u16string& /*path*/, int /*flags*/)
    {
        return nullptr;
    }
    virtual void OnItemChanged(const DirEntryRefCountPtr& /*entry*/) {}
    virtual void OnItemReplaced(const DirEntryRefCountPtr& /*entry*/, const DirEntryRefCountPtr& /*other*/) {}
    /// Files can be written into the folder; message gets the reason when not.
    virtual bool CanWriteFiles(const std::u16string& /*folderPath*/, std::u16string& /*message*/) { return false; }
    virtual bool CanAddFiles(int /*operation*/, bool /*flag*/) { return false; }
    virtual bool CanCreateFolders(const std::u16string& /*folderPath*/, std::u16string& /*message*/)
    {
        return false;
    }
    virtual bool AcceptsDrops() { return false; }
    virtual bool IsOnFixedMedia(const std::u16string& /*path*/) { return false; }
    /// The folder's exclusion from the catalogue, inherited from the parent folder when its
    /// own row does not say; cacheOnly keeps it from asking the catalogue.
    virtual bool IsExcluded(const DirEntryRefCountPtr& entry, CAsset* asset, LPCITEMIDLIST list, bool cacheOnly);
    /// Copy, move and link (bits 1, 2 and 4) for a folder that takes drops.
    virtual std::uint32_t GetDropEffects() { return 0; }
    virtual bool IsLink(LPCITEMIDLIST /*list*/, const DirEntryRefCountPtr& /*entry*/) { return false; }
    /// Finds the folder's catalogue row (adding it, and its parents, when create is set). True
    /// with id 0 when the folder lies under no catalogue root.
    virtual bool LoadCatalogFolder(const std::u16string& location, const std::u16string& name, LPCITEMIDLIST list,
                                   const DirEntryRefCountPtr& entry, std::int64_t& id, bool create);
    virtual std::int64_t FindFolderRoot(const std::u16string& location, const std::u16string& name,
                                        LPCITEMIDLIST list, bool force);
    virtual bool HasSubfolders(const DirEntryRefCountPtr& /*entry*/, bool /*countFiles*/, bool /*includeHidden*/,
                               bool /*useCatalog*/)
    {
        return false;
    }
    virtual bool IsBrowsable() { return true; }
    virtual bool GetCatalogPath(const std::u16string& path, std::u16string& text);
    virtual bool SetExcluded(const std::u16string& path, bool excluded);
    /// Sets the exclusion in memory only: 1 for excluded, -1 for not.
    virtual int SetExcludedCached(bool excluded);
    virtual bool SetTypeFlag(bool on);
    virtual int GetTypeFlag();
    /// The folder's own sort order; false (with -1 and 0) when it keeps none.
    virtual bool GetSortOrder(int& sort, int& reverse);
    virtual bool SetSortOrder(int sort, int reverse);
    virtual int IsTopOfRoot() { return m_topOfRoot ? 1 : 0; }
    virtual std::u16string GetArchivePath() { return {}; }
    virtual std::u16string GetContentsPath() { return {}; }
    virtual std::u16string GetTempFolder() { return {}; }
    virtual std::u16string GetParentTempFolder() { return {}; }
    virtual std::u16string GetArchiveKey() { return {}; }
    virtual bool ContainsPath(const std::u16string& /*path*/, const std::u16string& /*other*/) { return false; }
    virtual DirEntryRefCountPtr GetRootEntry() { return {}; }
    virtual std::u16string GetPassword() { return {}; }
    virtual std::u16string GetOriginalPath(const DirEntryRefCountPtr& /*entry*/) { return {}; }
    virtual void SetPassword(const std::u16string& /*password*/) {}
    virtual void Open() {}
    virtual void Close() {}
    virtual void CreateNew() {}
    virtual bool IsOpen() { return false; }
    virtual void DeleteAll() {}

    /// The roots manager marks folders whose root keeps directory times current.
    void SetNtfs(bool on) { m_ntfs = on; }
    bool IsNtfs() const { return m_ntfs; }
    IFolderDataManager* GetFolderDataManager() const { return m_dataManager; }
    /// A copy of the folder's catalogue row as it is held in memory.
    FolderRecord GetRecord();

    // IVirtualFolder, as the entries ask.
    void SetPath(const std::u16string& path) override { OnPathChanged(path); }
    bool IsFolderItem(const ShellFolder* shellFolder, LPCITEMIDLIST list, const std::u16string& path) override
    {
        return IsContainerItem(shellFolder, list, path);
    }
    bool IsOffline() override { return IsOfflineMedia(); }
    bool IsOnline() override { return IsOnlineStorage(); }
    bool ItemExists(const std::u16string& path) override { return PathExists(path); }
    bool CanAddItems() override { return CanAddFiles(0, false); }
    bool IsOutsideCatalog(const DirEntryRefCountPtr& realParent, CAsset* asset, LPCITEMIDLIST list,
                          int mode) override
    {
        return IsExcluded(realParent, asset, list, mode != 0);
    }
    bool IsLinkFolder(LPCITEMIDLIST list, const DirEntryRefCountPtr& parent) override { return IsLink(list, parent); }
    bool GetCatalogFolderID(const std::u16string& sourcePath, const std::u16string& storedPath, LPCITEMIDLIST list,
                            const DirEntryRefCountPtr& parent, std::int64_t& id, bool create) override
    {
        return LoadCatalogFolder(sourcePath, storedPath, list, parent, id, create);
    }
    bool GetKnownCatalogFolderID(std::int64_t& id) override;
    std::int32_t GetIconIndex(bool open, bool isFolder, LPCITEMIDLIST list, const std::u16string& path,
                              const DirEntryRefCountPtr& entry) override
    {
        return GetSystemIconIndex(open, isFolder, list, path, entry);
    }
    bool CanList() override { return IsBrowsable(); }
    bool TestCreateSubfolder(const std::u16string& path) override
    {
        std::u16string message;
        return CanCreateFolders(path, message);
    }
    bool TestWritable(const std::u16string& path) override
    {
        std::u16string message;
        return CanWriteFiles(path, message);
    }
    bool SupportsFileWrites() override { return AcceptsDrops(); }
    int CreateSubfolder(const std::u16string& path, bool& alreadyExisted) override
    {
        return CreateFolder(path, alreadyExisted) ? 1 : 0;
    }
    bool IsOnFixedDrive(const std::u16string& path) override { return IsOnFixedMedia(path); }
    bool SetOutsideCatalog(const std::u16string& path, bool flag) override { return SetExcluded(path, flag); }
    int SetOutsideCatalogCache(bool flag) override { return SetExcludedCached(flag); }
    void LoadCatalogRecord(const std::u16string& storedPath, const std::u16string& sourcePath, LPCITEMIDLIST list,
                           int value) override
    {
        std::int64_t id = 0;
        LoadCatalogFolder(sourcePath, storedPath, list, {}, id, value != 0);
    }
    int SetRecordFlag(bool flag) override { return SetTypeFlag(flag) ? 1 : 0; }
    int GetRecordFlag() override { return GetTypeFlag(); }
    bool GetSortSettings(int& key, int& order) override { return GetSortOrder(key, order); }
    bool SetSortSettings(int key, int order) override { return SetSortOrder(key, order); }

protected:
    /// The catalogue's folder rows, or null while no catalogue is open.
    IFolderCatalog* Catalog() const;
    /// The record guard: serialises the record load and the setters.
    std::recursive_mutex& RecordLock() { return m_lock; }
    std::int64_t FolderId();
    /// Reads the row again, changes it and writes it back; false when the folder has no row or
    /// the catalogue fails (a failed write keeps the re-read values).
    bool RewriteRecord(const std::function<void(FolderRecord&)>& change);

    IFolderDataManager* m_dataManager;
    FolderRecord m_record;

private:
    bool m_rootPending = true;
    bool m_recordPending = true;
    std::recursive_mutex m_lock;
    FolderKind m_kind;
    bool m_topOfRoot;
    bool m_ntfs = false;
    // Where the record was last loaded from: the root and the path below it.
    std::u16string m_location;
    std::u16string m_name;
};

/// Where a folder's row sits in the catalogue: its name there ("\" for the top folder of a
/// root) and the path of its parent folder (empty for a top folder).
struct CatalogFolderName {
    std::u16string name;
    std::u16string parentPath;
};
/// Works out the row name and parent of the folder at name below the root location.
CatalogFolderName SplitCatalogFolderName(const std::u16string& location, const std::u16string& name);
