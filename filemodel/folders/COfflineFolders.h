#pragma once
// Catalogued offline discs and the two synthetic nodes above them. A Vaultrine is a disc whose
// folders and images the catalogue keeps, so it is listed from the catalogue alone, with the
// disc absent; only a file that is really needed binds to the drive that holds the disc.
// "Offline Media" lists the Vaultrines; the tree's top node lists the Desktop, favourites,
// "Offline Media" and private folder roots.
//
// Entry paths below "Offline Media" are the Vaultrine's name, "/" and the path on the disc; the
// catalogue locates a disc's folder by that path with a leading "/" ("/" for its top folder).

#include "filemodel/folders/CVirtualFolder.h"
#include "filemodel/folders/DiscIndex.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

/// A catalogued disc: its folder root of root type "Vaultrine".
struct VaultrineRoot {
    std::int64_t rootId = 0;
    std::u16string name;
    std::u16string discId;
    std::u16string label;
};

/// A catalogued file of a disc folder.
struct VaultrineAsset {
    std::u16string name;
    std::uint64_t size = 0;
    std::uint64_t modified = 0; // FILETIME, UTC
};

/// The catalogue gateway's reads that offline discs use.
class IVaultrineCatalog {
public:
    virtual ~IVaultrineCatalog() = default;
    /// Every folder root of root type "Vaultrine", in the catalogue's order.
    virtual bool GetVaultrineRoots(std::vector<VaultrineRoot>& roots) = 0;
    /// The folder row of a location on the disc; id 0 when there is none.
    virtual bool GetFolderID(std::int64_t rootId, const std::u16string& location, std::int64_t& folderId) = 0;
    virtual bool GetChildFolders(std::int64_t folderId, std::vector<std::u16string>& names) = 0;
    virtual bool GetFolderAssets(std::int64_t folderId, std::vector<VaultrineAsset>& assets) = 0;
    /// Deletes a folder root with its folder and asset rows.
    virtual bool DeleteFolderRoot(std::int64_t /*rootId*/) { return false; }
    /// Binds a Vaultrine to another disc: its DISC_ID and VOL_NAME.
    virtual bool RebindVaultrineDisc(std::int64_t /*rootId*/, const std::u16string& /*discId*/,
                                     const std::u16string& /*label*/)
    {
        return false;
    }
    /// Renames the Vaultrine named oldName (its NAME and SYS_PATH).
    virtual bool RebindVaultrineRoot(const std::u16string& /*oldName*/, const std::u16string& /*newName*/)
    {
        return false;
    }

    // What cataloguing a disc writes.
    /// Adds a folder root of root type "Vaultrine" (NAME and SYS_PATH the name); its rootId
    /// receives the new ID.
    virtual bool AddVaultrineRoot(VaultrineRoot& /*root*/) { return false; }
    /// The folder row of a location on the disc, made with the rows above it when missing.
    virtual bool EnsureFolderID(std::int64_t /*rootId*/, const std::u16string& /*location*/,
                                std::int64_t& /*folderId*/)
    {
        return false;
    }
    /// A folder row's ATTRS (1: catalogued by the user's choice).
    virtual bool GetFolderAttributes(std::int64_t /*folderId*/, std::int32_t& /*attributes*/) { return false; }
    virtual bool SetFolderAttributes(std::int64_t /*folderId*/, std::int32_t /*attributes*/) { return false; }
    /// Adds the catalogue a disc carries of its own (at path) under a new Vaultrine root of that
    /// name, disc ID and label, converting an older catalogue first.
    virtual bool ImportDiscCatalogue(const std::u16string& /*path*/, const VaultrineRoot& /*root*/) { return false; }
};

/// The data manager's side of changes to Vaultrines: what it must hear of a removed or renamed disc.
class IVaultrineEntryNotices {
public:
    virtual ~IVaultrineEntryNotices() = default;
    /// The entry of path changed (removed: it and what lies below it are gone); false when it
    /// could not be reported.
    virtual bool OnEntryChanged(const std::u16string& path, bool removed) = 0;
    /// Renames the entry of oldPath (and what lies below it); false when it failed.
    virtual bool RenameEntry(const std::u16string& oldPath, const std::u16string& newName, bool notify) = 0;
};

/// The data manager's special roots (the roots manager's special entries).
class ISpecialRoots {
public:
    virtual ~ISpecialRoots() = default;
    enum Root { kFavourites = 2, kOfflineMedia = 3, kPrivateFolder = 4, kDesktop = 5 };
    virtual DirEntryRefCountPtr GetSpecialRoot(Root root) = 0;
};

/// Whether a matching disc is in an optical drive now; its mount point through driveRoot.
bool FindVaultrineDiscDrive(const std::u16string* discId, const std::u16string* label, std::u16string* driveRoot);
/// The first catalogued disc that matches under the identification mode.
bool MatchVaultrineRoot(IVaultrineCatalog& catalog, const std::u16string* discId, const std::u16string* label,
                        VaultrineRoot* match);

/// DISC_ID and VOL_NAME of the Vaultrine named name (exactly); false (outputs unchanged) when none.
bool GetVaultrineDiscKeys(IVaultrineCatalog& catalog, const std::u16string& name, std::u16string& discId,
                          std::u16string& label);
/// Whether the path's first component names a Vaultrine, without regard to case.
bool IsVaultrineRootName(IVaultrineCatalog& catalog, const std::u16string& path);
/// The name of the Vaultrine whose disc ID is that of the disc mounted at driveRoot (whatever the
/// identification mode); false, with the name emptied, when none.
bool FindVaultrineNameForDrive(IVaultrineCatalog& catalog, const std::u16string& driveRoot, std::u16string& name);

/// The insert-disc question: shows the Vaultrine's name, disc ID and label until the disc is in a
/// drive or the user rebinds the Vaultrine to another disc (both IDOK) or gives up (anything
/// else). Asked on the user-interface thread with no folder lock held.
class IInsertDiscPrompt {
public:
    virtual ~IInsertDiscPrompt() = default;
    virtual int AskForDisc(const std::u16string& name, const std::u16string& discId, const std::u16string& label) = 0;
    /// The same with the catalogue, through which the user may rebind the Vaultrine to the disc
    /// in a drive.
    virtual int AskForDiscOf(IVaultrineCatalog& /*catalog*/, const std::u16string& name, const std::u16string& discId,
                             const std::u16string& label)
    {
        return AskForDisc(name, discId, label);
    }
};
IInsertDiscPrompt* SetInsertDiscPrompt(IInsertDiscPrompt* prompt);
IInsertDiscPrompt* GetInsertDiscPrompt();

/// Bits of the disc-binding calls.
inline constexpr int kVaultrineNoPrompt = 1;
inline constexpr int kVaultrineNoBinding = 4;

/// Whether the disc of the Vaultrine named name is in a drive, asking for it (unless
/// kVaultrineNoPrompt) until it is, the Vaultrine is rebound to a disc that is in, or the user
/// gives up. Without a prompt nothing is asked.
bool WaitForVaultrineDisc(IVaultrineCatalog& catalog, int flags, const std::u16string& name);

/// The open catalogue's offline discs, as the data manager gives them; null while none is open.
IVaultrineCatalog* VaultrineCatalogOf(IFolderDataManager* dataManager);

class CVaultrine : public CVirtualFolder {
public:
    /// offlineRootPath: the path of the "Offline Media" node the entries hang below. A null
    /// catalog reads the discs of whatever catalogue the data manager has open at the time.
    CVaultrine(bool topOfRoot, IFolderDataManager* dataManager, IVaultrineCatalog* catalog,
               std::u16string offlineRootPath);

    bool ListContents(const DirEntryRefCountPtr& folder, CDirRefTable& table, const ListOptions& options,
                      BrowseJob* job) override;
    bool IsContainerItem(const ShellFolder* shellFolder, LPCITEMIDLIST list, const std::u16string& path) override;
    bool IsOfflineMedia() override { return true; }
    bool CanCopy(const ShellFolder*, LPCITEMIDLIST, const std::u16string&) override { return true; }
    bool IsExcluded(const DirEntryRefCountPtr&, CAsset*, LPCITEMIDLIST, bool) override { return false; }
    bool HasSubfolders(const DirEntryRefCountPtr& entry, bool countFiles, bool includeHidden, bool useCatalog) override;
    /// By name only: the "Offline Media" node's own icon for its path, else the icon of the
    /// item's name (a folder's for a folder).
    std::int32_t GetSystemIconIndex(bool open, bool isFolder, LPCITEMIDLIST list, const std::u16string& path,
                                    const DirEntryRefCountPtr& entry) override;
    /// The file on the disc, when the disc is in a drive; never asks.
    bool GetCatalogPath(const std::u16string& path, std::u16string& localPath) override;
    /// The same, asking for the disc when it is absent (unless flags hold kVaultrineNoPrompt);
    /// with kVaultrineNoBinding only a disc already in a drive serves.
    bool GetCatalogPath(const std::u16string& path, std::u16string& localPath, int flags);
    /// The disc folder's row as cataloguing wrote it; never made here, since only cataloguing
    /// the disc knows what is on it.
    bool LoadCatalogFolder(const std::u16string& location, const std::u16string& name, LPCITEMIDLIST list,
                           const DirEntryRefCountPtr& entry, std::int64_t& id, bool create) override;

private:
    /// The Vaultrine and the catalogue location of an entry path; false outside "Offline Media".
    bool Locate(const std::u16string& path, VaultrineRoot& root, std::u16string& location);
    /// The folder row of a location, or 0.
    std::int64_t FolderIdOf(const std::u16string& path);
    IVaultrineCatalog* Catalog() const;

    IVaultrineCatalog* m_catalog;
    std::u16string m_offlineRoot;
    std::atomic<std::int32_t> m_iconIndex{-1};
};

class COfflineFolder : public CVirtualFolder {
public:
    /// A null catalog reads the discs of whatever catalogue the data manager has open at the time.
    COfflineFolder(IFolderDataManager* dataManager, IVaultrineCatalog* catalog)
        : CVirtualFolder(dataManager, kFolderOffline), m_catalog(catalog)
    {
    }
    bool ListContents(const DirEntryRefCountPtr& folder, CDirRefTable& table, const ListOptions& options,
                      BrowseJob* job) override;
    bool IsContainerItem(const ShellFolder*, LPCITEMIDLIST, const std::u16string&) override { return true; }
    bool IsOfflineMedia() override { return true; }
    bool CanDelete(const ShellFolder*, LPCITEMIDLIST, const std::u16string&) override { return true; }
    bool IsExcluded(const DirEntryRefCountPtr&, CAsset*, LPCITEMIDLIST, bool) override { return false; }
    bool HasSubfolders(const DirEntryRefCountPtr& entry, bool countFiles, bool includeHidden, bool useCatalog) override;
    /// Deletes the Vaultrines of the operation's entries, after one question (No: -7); -1 at the
    /// first that cannot be removed (those before it stay removed); other kinds -5.
    int PerformFileOperation(CFileOperation& operation, const std::u16string& targetPath,
                             const DirEntryRefCountPtr& target) override;
    /// Renames the Vaultrine of oldPath; -11 when that fails (the user has been told why).
    int RenameItem(const std::u16string& oldPath, const std::u16string& newName) override;
    /// The offline-media icon, for every item.
    std::int32_t GetSystemIconIndex(bool open, bool isFolder, LPCITEMIDLIST list, const std::u16string& path,
                                    const DirEntryRefCountPtr& entry) override;

    void SetEntryNotices(IVaultrineEntryNotices* notices) { m_notices = notices; }
    /// The delete of the Vaultrines at these paths, as PerformFileOperation runs it.
    int DeleteVaultrines(const std::vector<std::u16string>& paths, HWND owner);

private:
    IVaultrineCatalog* Catalog() const;

    IVaultrineCatalog* m_catalog;
    IVaultrineEntryNotices* m_notices = nullptr;
    std::atomic<std::int32_t> m_iconIndex{-1};
};

class CRootFolder : public CVirtualFolder {
public:
    CRootFolder(IFolderDataManager* dataManager, ISpecialRoots* roots)
        : CVirtualFolder(dataManager, kFolderRoot), m_roots(roots)
    {
    }
    /// The Desktop, favourites, "Offline Media" and private folder roots, in that order.
    bool ListContents(const DirEntryRefCountPtr& folder, CDirRefTable& table, const ListOptions& options,
                      BrowseJob* job) override;
    bool IsContainerItem(const ShellFolder*, LPCITEMIDLIST, const std::u16string&) override { return true; }
    bool IsExcluded(const DirEntryRefCountPtr&, CAsset*, LPCITEMIDLIST, bool) override { return false; }
    bool IsBrowsable() override { return false; }

private:
    ISpecialRoots* m_roots;
};
