#pragma once
// The private folder: files moved out of sight into password-protected zip containers. A
// password selects one storage folder ("ZEL Systems/data/<n>" in the user's data folder) whose
// "Restore.zip" proves the password (its member "Restore.txt" opens only with it) and remembers
// where each container's first item came from ("<container>.txt"). Every container is made and
// opened with the folder's password, so no member is ever stored in the clear. The password
// lives in memory only.

#include "filemodel/folders/CPrivateArchiveFolder.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

/// The application's questions for the private folder (installed at start-up; tests script them).
class IPrivateFolderPrompts {
public:
    virtual ~IPrivateFolderPrompts() = default;
    /// A password for a new private folder; false (or empty) when cancelled.
    virtual bool AskNewPassword(std::string& password) = 0;
    /// The password of an existing private folder; createNew set when the user asks for a new
    /// folder instead. False (or empty without createNew) when cancelled.
    virtual bool AskOpenPassword(std::string& password, bool& createNew) = 0;
};

IPrivateFolderPrompts* SetPrivateFolderPrompts(IPrivateFolderPrompts* prompts);
IPrivateFolderPrompts* GetPrivateFolderPrompts();

class CPrivateFolderRoot : public CVirtualFolder, public IPrivateFolderState {
public:
    explicit CPrivateFolderRoot(IFolderDataManager* dataManager);
    ~CPrivateFolderRoot() override;

    /// The folder that holds the storage folders, made when missing (no trailing slash).
    std::u16string GetDataFolder();
    /// The storage folder whose "Restore.zip" opens with the password; empty when none.
    std::u16string FindStorageFolder();
    /// A new storage folder for the password; empty (and nothing left on disk) when it cannot
    /// be made whole.
    std::u16string CreateStorageFolder();
    /// A new empty container, its origin recorded when origin is given. 0, -5 while closed or
    /// without the zip plug-in, -10 when the archive cannot be made.
    int CreateContainer(const std::u16string& origin, std::u16string& path);
    bool RecordContainerOrigin(const std::u16string& containerName, const std::u16string& origin);
    std::u16string ReadContainerOrigin(const std::u16string& containerName);
    /// Where an item of the private folder (a full path inside a container) came from.
    std::u16string GetOriginalPathOf(const std::u16string& path);
    /// Moves a file or folder into the private folder: into the container that holds an item of
    /// that name, else into a new one; with keepOriginal the original stays (a copy). 0, -18 for
    /// a name the archives cannot store, or the container's code.
    int MoveItemIn(const std::u16string& path, bool keepOriginal = false);
    /// A folder directly below the private folder (path: its root's or storage folder's path and
    /// the name), made inside a new container; false when the name is taken (alreadyExisted
    /// set), for a deeper path, or while closed.
    bool CreateFolder(const std::u16string& path, bool& alreadyExisted) override;
    /// The container that holds an item of that name directly inside it; empty when none.
    std::u16string ContainerHolding(const std::u16string& name);
    /// The full path of an item of the merged view, given by its path below the private folder
    /// ("name" or "name/inner"); empty while no container holds that name.
    std::u16string ItemPathOf(const std::u16string& below);
    /// Whether the path names an item inside the open private folder (a container's member).
    bool ContainsItem(const std::u16string& path);
    /// Takes an item of the private folder (a file or folder inside a container) out into the
    /// folder destination, under its own name, and then out of its container. 0; -5 while
    /// closed or for a path outside the private folder; -12 when destination already holds that
    /// name (nothing is replaced); -13 when it could not be extracted or put there (the container
    /// keeps it); -14 when it was restored but stays in its container too.
    int MoveItemOut(const std::u16string& path, const std::u16string& destination);
    /// Deletes an item of the private folder (a file or folder inside a container) for good. 0;
    /// -5 while closed or for a path that names no item; -1 when the container kept it.
    int DeleteItem(const std::u16string& path);
    /// The containers of the open storage folder, by path.
    std::vector<std::u16string> ContainerPaths();
    /// The folder object of a container (made once and kept while the folder is open).
    std::shared_ptr<CPrivateArchiveFolder> ContainerFolder(const std::u16string& containerPath);

    // IPrivateFolderState
    std::u16string GetStoragePath() override;

    // Folder operations.
    bool ListContents(const DirEntryRefCountPtr& folder, CDirRefTable& table, const ListOptions& options,
                      BrowseJob* job) override;
    bool PathExists(const std::u16string& path) override;
    bool CanWriteFiles(const std::u16string&, std::u16string&) override { return true; }
    bool CanCreateFolders(const std::u16string&, std::u16string&) override { return true; }
    bool AcceptsDrops() override { return true; }
    bool IsExcluded(const DirEntryRefCountPtr&, CAsset*, LPCITEMIDLIST, bool) override { return true; }
    bool HasSubfolders(const DirEntryRefCountPtr& entry, bool countFiles, bool includeHidden, bool useCatalog) override;
    std::u16string GetPassword() override;
    std::u16string GetOriginalPath(const DirEntryRefCountPtr& entry) override;
    void Open() override;
    void Close() override;
    void CreateNew() override;
    bool IsOpen() override;
    void DeleteAll() override;

private:
    /// The creation steps of Open and CreateNew: false when the user gave no password.
    bool RunCreation();
    /// Removes a container that a delete or a restore left without members.
    void DropContainerIfEmpty(const std::u16string& containerPath);
    std::string PasswordCopy();

    std::mutex m_lock;
    std::u16string m_dataFolder;
    std::string m_password;
    std::u16string m_storagePath;
    std::map<std::u16string, std::shared_ptr<CPrivateArchiveFolder>> m_containers;
};
