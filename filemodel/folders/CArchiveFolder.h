#pragma once
// The folder kind that shows the inside of an archive file through its archive plug-in. One
// object is a top-level archive (a file in an ordinary folder), a nested archive (a member of
// another archive, opened from its extracted copy) or a folder inside either. The members of each
// open archive are read once per process and shared by every folder object of that archive; the
// owning objects keep a temporary folder for extracted copies, and passwords live in a
// process-wide cache in memory only.
//
// Locks, in this order: the listing map, one listing, the password cache. No lock is held while
// the user is asked for a password or whether to retry: the asking operation lets go, asks, takes
// the lock again and looks the member up again. The plug-in's password call-back only hands out
// what the cache already knows.

#include "filemodel/folders/ArchiveServices.h"
#include "filemodel/folders/CVirtualFolder.h"
#include "platform/qxm/ArchivePlugInRecords.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class AM_PlugIn;

/// "The destination is not inside the archive."
inline constexpr int kArchiveNotInside = -6;
/// "The name cannot be used: it holds a character a file name cannot."
inline constexpr int kArchiveBadName = -17;
/// "The path cannot be written in the archive's character set."
inline constexpr int kArchiveNotStorable = -18;
/// "A member of that name exists."
inline constexpr int kArchiveNameTaken = -11;

class CArchiveFolder : public CVirtualFolder, public std::enable_shared_from_this<CArchiveFolder> {
public:
    /// The listing of one open archive, shared by all its folder objects.
    struct ArchiveListing;

    enum class Role { TopLevel, Nested, Inside };

    /// path is the archive's (or the folder's) path below rootPath; enclosing is the folder object
    /// of the parent entry when that lies in an archive (null for a top-level archive).
    CArchiveFolder(IFolderDataManager* dataManager, std::u16string rootPath, std::u16string path,
                   DirEntryRefCountPtr parentEntry, std::shared_ptr<CArchiveFolder> enclosing = {});
    ~CArchiveFolder() override;

    /// Copies into and out of this archive take no catalogue information along (the private
    /// folder's containers).
    void KeepOutOfCatalog() { m_outOfCatalog = true; }

    /// Start-up and exit: the extraction folder left from an earlier run goes.
    static void StaticInit();
    static void StaticTerm();
    /// The folder that holds the archives' extraction folders.
    static std::u16string ExtractionRoot();

    Role GetRole() const { return m_role; }

    // Folder operations.
    void OnPathChanged(const std::u16string& path) override;
    void Invalidate() override;
    bool ListContents(const DirEntryRefCountPtr& folder, CDirRefTable& table, const ListOptions& options,
                      BrowseJob* job) override;
    bool IsContainerItem(const ShellFolder* shellFolder, LPCITEMIDLIST list, const std::u16string& path) override;
    /// By the member's name only: a folder's icon for a directory member (not for a nested
    /// archive), else the icon of the name's type.
    std::int32_t GetSystemIconIndex(bool open, bool isFolder, LPCITEMIDLIST list, const std::u16string& path,
                                    const DirEntryRefCountPtr& entry) override;
    bool PathExists(const std::u16string& path) override;
    /// A file member's bytes, read out of the archive as the decoder asks for them.
    std::unique_ptr<Image> OpenItemImageByName(const std::u16string& path, int flags) override;
    /// The size and last write (a file time) of the file member at the path, as the listing has
    /// them; false for a directory or a path the archive does not hold.
    bool GetMemberFacts(const std::u16string& path, std::uint64_t& size, std::uint64_t& lastWriteTime);
    bool CreateFolder(const std::u16string& path, bool& alreadyExisted) override;
    /// newName is the new last component; the old path's folder stays.
    int RenameItem(const std::u16string& oldPath, const std::u16string& newName) override;
    void OnItemChanged(const DirEntryRefCountPtr& entry) override;
    bool CanWriteFiles(const std::u16string& folderPath, std::u16string& message) override;
    bool CanCreateFolders(const std::u16string& folderPath, std::u16string& message) override
    {
        return CanWriteFiles(folderPath, message);
    }
    bool CanAddFiles(int /*operation*/, bool /*flag*/) override { return true; }
    bool AcceptsDrops() override { return true; }
    bool CanRename(const ShellFolder*, LPCITEMIDLIST, const std::u16string& path) override;
    bool CanDelete(const ShellFolder*, LPCITEMIDLIST, const std::u16string& path) override;
    bool CanCopy(const ShellFolder*, LPCITEMIDLIST, const std::u16string&) override { return true; }
    bool CanMove(const ShellFolder*, LPCITEMIDLIST, const std::u16string&) override { return true; }
    bool HasSubfolders(const DirEntryRefCountPtr& entry, bool countFiles, bool includeHidden, bool useCatalog) override;
    /// Extracts the member (or every file of a directory) and gives the local path.
    bool GetCatalogPath(const std::u16string& path, std::u16string& localPath) override;
    std::u16string GetArchivePath() override;
    std::u16string GetContentsPath() override;
    std::u16string GetTempFolder() override;
    std::u16string GetParentTempFolder() override;
    std::u16string GetArchiveKey() override;
    bool ContainsPath(const std::u16string& path, const std::u16string& other) override;
    std::u16string GetPassword() override;
    void SetPassword(const std::u16string& password) override;

    // Member operations.
    /// The member path that a full path (joinRoot) or a path below the root names; false
    /// outside the archive. The archive's own path gives "".
    bool GetPathInArchive(const std::u16string& path, std::u16string& member, bool joinRoot);
    /// The listing of this archive, opened when allowed.
    std::shared_ptr<ArchiveListing> GetListing(bool noOpen, bool interactive, bool resetRefusal);
    /// The listing that holds the path, with the path's member name in it; null for a path
    /// outside this archive or beyond its limits.
    std::shared_ptr<ArchiveListing> ListingOfPath(const std::u16string& path, std::u16string& member);
    /// Forgets and closes the listing; true when one was open.
    bool CloseListing(bool recreateTempFolder);
    /// Extracts one member (a directory: its files) below destination (the temporary folder when
    /// empty). alreadyPresent tells whether a file was at the out path before.
    bool ExtractMember(const std::u16string& member, const std::u16string& destination, std::u16string& outPath,
                       std::int32_t& status, bool& alreadyPresent, AMP_ProgressCallback progress = nullptr,
                       std::intptr_t context = 0);
    /// What ExtractAll did with one member.
    struct ExtractAllResult {
        int extracted = 0;
        int kept = 0;
        std::vector<std::u16string> failed;
        bool cancelled = false;
    };
    /// Extracts every file member below destination. A file already there with the member's
    /// size and time counts as extracted; a different one is kept unless the user says to
    /// replace it.
    bool ExtractAll(const std::u16string& destination, ExtractAllResult& result);
    /// Copies a file into the archive at destinationPath (a full path inside it); replaced tells
    /// whether a member of that name was there, and the data manager hears that the replaced
    /// member changed. With copyRecord the source's catalogue record goes along. 0 or a negative
    /// code.
    int CopyFileIn(const std::u16string& sourcePath, const std::u16string& destinationPath, bool* replaced = nullptr,
                   AMP_ProgressCallback progress = nullptr, std::intptr_t context = 0, bool copyRecord = true);
    /// Renames a member or a whole directory to another full path inside the archive.
    int RenameMember(const std::u16string& oldPath, const std::u16string& newPath, bool interactive);
    /// Deletes the members the full paths name (directories with their contents); deleted gets
    /// the paths taken out. 0, -5 when none names a member, -4 or -1.
    int DeleteItems(const std::vector<std::u16string>& paths, std::vector<std::u16string>& deleted);
    /// Writes the extracted copy of a nested archive (changedPath, a full path inside this
    /// archive) back into this archive, and passes the change on upwards.
    void OnItemReplaced(const std::u16string& changedPath);
    /// Reads a member whole into memory; false when it cannot.
    bool ReadMember(const std::u16string& path, std::string& bytes, bool allowPrompt);

    /// A member being read into memory step by step, as far as a decoder asks.
    struct MemberRead {
        std::shared_ptr<ArchiveListing> listing;
        std::vector<std::uint8_t> buffer;
        std::intptr_t state = 0;
        std::uint64_t available = 0;
        std::u16string name;
        ~MemberRead();
    };
    /// Starts reading the member at path (a full path): stepwise when the plug-in can, else
    /// whole. False when it cannot be read (no password, a refused one, no such file member).
    bool BeginMemberRead(const std::u16string& path, bool allowPrompt, MemberRead& read);
    /// Reads on until wanted bytes are there (or the member ends); false on a plug-in failure.
    bool ContinueMemberRead(MemberRead& read, std::uint64_t wanted);
    /// Ends a stepwise read.
    void EndMemberRead(MemberRead& read);

    /// The archive object that holds this one: the enclosing archive of a nested archive, the
    /// parent folder's object of a folder inside an archive; null for a top-level archive.
    CArchiveFolder* EnclosingFolder();
    /// The full path of the archive file as the folder tree shows it.
    std::u16string NestedFullPath();

    /// The archive plug-in that opened the archive (null until it is open).
    AM_PlugIn* GetArchivePlugIn();
    /// The format code the archive's changes use; 1 when the archive cannot be changed.
    std::uint32_t GetAddFormat();

    /// The process-wide password cache.
    class CPasswordCache {
    public:
        /// Index of the key's record, added (with the data manager and password) when missing.
        static int FindOrAdd(const std::u16string& key, IFolderDataManager* dataManager, const std::string& password);
        /// The known password; empty when none.
        static std::string GetCachedPassword(int index);
        static void SetCachedPassword(int index, const std::string& password);
        static void ClearPassword(int index);
        static bool IsRefused(int index);
        static void SetRefused(int index, bool refused);
        /// Asks the user unless refused or known; a cancel refuses. Call with no lock held.
        static bool AskPassword(int index, const std::u16string& name, std::string& password);
        /// As AskPassword, but asked even when refused, and a cancel refuses nothing.
        static bool AskPasswordForEntry(int index, const std::u16string& name, std::string& password);
        static bool Rename(const std::u16string& oldKey, const std::u16string& newKey);
        static void RemoveForDataManager(IFolderDataManager* dataManager);
        static std::size_t Count();
    };

private:
    CArchiveFolder& Owner();
    std::u16string FullArchivePath();
    std::u16string KeyFor(const std::u16string& archivePathOrCopy);
    void MakeTempFolder();
    bool EnsureArchivePresent();
    /// Asks the user whether to try another password (no lock held).
    static bool AskRetryPassword();
    /// lookFirst false: the caller has looked at the destination already and wants it written.
    bool ExtractOne(const std::u16string& member, const std::u16string& destination, std::u16string& outPath,
                    std::int32_t& status, bool& alreadyPresent, AMP_ProgressCallback progress, std::intptr_t context,
                    bool interactive, bool lookFirst = true);
    /// ExtractOne's work once the member's place is known: outPath below base, native its bytes.
    bool ExtractOneTo(ArchiveListing& listing, const std::u16string& member, const std::u16string& base,
                      const std::u16string& outPath, const std::string& native, std::int32_t& status,
                      bool& alreadyPresent, AMP_ProgressCallback progress, std::intptr_t context, bool interactive,
                      bool lookFirst);
    bool AddFromDisk(ArchiveListing& listing, const std::string& diskPath, const std::string& memberPath,
                     AMP_ProgressCallback progress, std::intptr_t context, std::int32_t& result);
    int PasswordIndex();
    /// A copy of a catalogued item keeps its catalogue information: the source's asset is copied
    /// under the copy's folder and name, unless either side stays out of the catalogue. Called
    /// with no lock held.
    void CopyCatalogAsset(const std::u16string& sourcePath, const std::u16string& copyPath);

    Role m_role;
    bool m_outOfCatalog = false;
    std::u16string m_rootPath;
    std::u16string m_archivePath;
    std::u16string m_key;
    std::u16string m_pathInArchive;
    std::u16string m_parentTempFolder;
    std::u16string m_tempFolder;
    /// For a nested archive: its member path inside the enclosing archive.
    std::u16string m_nestedMember;
    AM_PlugIn* m_plugIn = nullptr;
    DirEntryRefCountPtr m_parentEntry;
    std::shared_ptr<CArchiveFolder> m_enclosing;
    std::recursive_mutex m_fieldLock;
};
