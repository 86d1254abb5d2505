#pragma once
// The one object through which the program reaches file-like items, the catalogue and the
// shared data services: it owns the roots manager (paths to entries), opens the catalogue on
// first need, hands out lazily made services, serves the savers and the thumbnail caches, and
// reaches the user interface only through the application call-back table.

#include "core/CMultiMonitorColorManager.h"
#include "filemodel/browse/BrowseServices.h"
#include "filemodel/CExtensionTable.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "filemodel/data/BrowseAndScanService.h"
#include "filemodel/data/CFileTypeCache.h"
#include "filemodel/data/CThumbnailCache.h"
#include "filemodel/data/DataCallbacks.h"
#include "filemodel/roots/CRootManager.h"
#include "imageio/CFileSystemDataManager.h"
#include "imageio/CImageProfileResolver.h"
#include "imageio/FileOperationHost.h"
#include "imageio/SaverServices.h"
#include "metadata/CMetadataHandler.h"
#include "filemodel/CMetadataClipboard.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>

/// The catalogue's stored thumbnails through the catalogue request layer.
class CDBThumbnailRec;

class CCatalogThumbnailStore final : public IThumbnailStore {
public:
    explicit CCatalogThumbnailStore(std::u16string catalogPath) : m_catalogPath(std::move(catalogPath)) {}
    void SetCatalogPath(std::u16string path) { m_catalogPath = std::move(path); }
    bool ReadThumbnail(std::int64_t assetId, CDIBPtr& image, bool second) override;
    bool ReadThumbnailByName(std::int64_t folderId, const std::u16string& name, CDIBPtr& image, bool second) override;
    bool DeleteThumbnails(std::int64_t assetId) override;
    bool StoreThumbnails(std::int64_t assetId, const CDIBPtr& display, int pageFlag, const CDIBPtr& list,
                         int profileValue) override;
    bool StoreListThumbnail(std::int64_t assetId, const CDIBPtr& list, int pageFlag, int profileValue) override;
    bool EncodeThumbnail(const CDIBPtr& image, std::vector<std::uint8_t>& bytes) const override;
    bool StoreEncodedListThumbnail(std::int64_t assetId, const CDIBPtr& list, const std::vector<std::uint8_t>& bytes,
                                   int pageFlag, int profileValue) override;

private:
    bool Store(std::int64_t assetId, std::int64_t definition, const CDIBPtr& image, int pageFlag, int profileValue,
               const std::vector<std::uint8_t>* encoded = nullptr);
    /// The record of one stored thumbnail, encoded (or with the given bytes); false when it cannot be encoded.
    static bool Encode(std::int64_t assetId, std::int64_t definition, const CDIBPtr& image, int pageFlag,
                       int profileValue, CDBThumbnailRec& record, const std::vector<std::uint8_t>* encoded = nullptr);
    bool Write(CDBThumbnailRec& record);
    std::u16string m_catalogPath;
};

class CCatalogOpenAhead;
class CCategoryManager;
class CKeywordManager;

class CDataManager final : public IFolderDataManager,
                           public ISaverDataManager,
                           public IFileOperationHost,
                           public IThumbnailCacheOwner,
                           public orquil::browse::IBrowseDataManager {
public:
    /// Message of the catalogue opening; the prompt shows it on the user-interface thread with
    /// the path as its argument and answers IDOK or IDCANCEL.
    enum CatalogMessage { kMsgCatalogNotCreated = 17095, kMsgForeignCatalog = 17322, kMsgCatalogVersion = 17323,
                          kMsgCatalogUnusable = 17324 };
    using CatalogPrompt = std::function<int(int message, const std::u16string& path, bool okCancel)>;
    /// Creates or finds the catalogue at a path: 513 made, 622 already there.
    using CatalogCreator = std::function<int(const std::u16string& catalogPath)>;

    CDataManager(std::u16string catalogPath, std::u16string catalogTag, int creationValue);
    ~CDataManager() override;
    CDataManager(const CDataManager&) = delete;
    CDataManager& operator=(const CDataManager&) = delete;

    /// Builds the roots; run once right after construction.
    void InitRootsAndOnline();
    CRootManager& Roots() { return m_roots; }
    /// The root manager's special roots (empty before InitRootsAndOnline): the top of the tree,
    /// the online root, the favourites folder, "Offline Media" and the private folder.
    DirEntryRefCountPtr GetRootEntry() { return m_roots.GetRootEntry(); }
    DirEntryRefCountPtr GetOnlineRoot() { return m_roots.GetOnlineRoot(); }
    DirEntryRefCountPtr GetAppDataRoot() { return m_roots.GetFavoritesRoot(); }
    DirEntryRefCountPtr GetOfflineMediaRoot() { return m_roots.GetOfflineMediaRoot(); }
    DirEntryRefCountPtr GetPrivateFolderRoot() { return m_roots.GetPrivateFolderRoot(); }
    DirEntryRefCountPtr GetOnlineDirEntry(const std::u16string& path, const DirEntryRefCountPtr& hint, bool folder)
    {
        return m_roots.GetOnlineDirEntry(path, hint, folder);
    }

    // Catalogue.
    /// 1 when the catalogue is open; 0 when it cannot be (the application is then closing).
    int EnsureCatalogOpen();
    /// Whether the catalogue could not be opened (it will not be: the state is final).
    bool CatalogFailed();
    std::u16string GetCatalogPath();
    /// Set when opening gave up: the application ends with this code once its window closed.
    int GetExitCode() const { return m_exitCode.load(); }
    void SetCatalogPrompt(CatalogPrompt prompt) { m_prompt = std::move(prompt); }
    void SetCatalogCreator(CatalogCreator creator) { m_creator = std::move(creator); }
    /// An opening of this catalogue started before the data manager was made: the opening here
    /// takes its result instead of running the creator (every check and prompt stays here).
    void SetCatalogOpenAhead(std::shared_ptr<CCatalogOpenAhead> ahead);

    // Lazy services.
    CExtensionTable& GetExtensionTable();
    /// Made on first request; its field tables are built once the catalogue is open.
    CMetadataHandler* GetMetadataHandler() override;
    /// For a caller that will ask for the handler soon: the catalogue is opened and the handler
    /// built on a thread of its own meanwhile, and the caller's GetMetadataHandler waits for it
    /// (the build holds the manager lock). Once per data manager, nothing when already built; the
    /// thread is joined when the data manager goes.
    void BuildMetadataHandlerAhead();
    /// The catalogue's field names for the metadata handler; null until the catalogue side
    /// provides one.
    void SetMetadataCatalog(IMetadataCatalog* catalog) { m_metadataCatalog = catalog; }
    /// The one handed in, else the metadata handler's view of the catalogue (null before the handler).
    IMetadataCatalog* GetMetadataCatalog() override;
    /// From the metadata handler's field table, once the catalogue is open (never opens it).
    std::int64_t GetFieldSetFieldID(std::int32_t field) override;

    // Metadata of files.
    bool ImportEmbeddedMetadata(Image& image, CAsset& asset, int tag, int refreshOnly) override;
    bool ImportImageMetadata(Image& image, CAsset& asset, bool allSlots, int* found) override;
    bool ImportScannedMetadata(Image& image, CAsset& asset, bool embedded, bool program, int* found) override;
    bool WriteMetadataToFile(CAsset& asset, int tag, const MetadataValue& value) override;
    /// The categories and keywords read from an entry's file go to the application's receivers.
    void OnEmbeddedCategories(const DirEntryRefCountPtr& entry, std::string_view xmlUtf8) override;
    void OnEmbeddedKeywords(const DirEntryRefCountPtr& entry, const std::vector<std::u16string>& paths) override;
    /// Through the developed controller, which also drops the copy's thumbnail from every cache.
    void RemoveDevelopedCopy(const DirEntryRefCountPtr& entry, bool clearUsed) override;

    // Entries.
    DirEntryRefCountPtr GetDirEntryFromPath(const std::u16string& path, const DirEntryRefCountPtr& hint);
    CIDirEntryRefCountPtr GetIDirEntryFromPath(const std::u16string& path);
    static std::u16string NormalizeRootPath(const std::u16string& path);
    bool IsPathCached(const std::u16string& path) { return m_roots.IsPathCached(path); }

    /// The entry of a catalogued asset, placed below its folder root; null when the catalogue
    /// has no such asset or its root cannot be placed.
    DirEntryRefCountPtr GetDirEntryFromAssetID(std::int64_t assetId);
    /// Appends the entries of the assets in the order given (repeats kept); an asset the
    /// catalogue does not have, or cannot place, is left out.
    void GetEntriesForAssetIDs(CDirRefTable& table, const std::vector<std::int64_t>& assetIds);
    /// Who serves the gateway's catalogue handle (tests); null: the request manager's own.
    void SetCatalogProtocols(CProtocols* protocols) { m_catalogProtocols = protocols; }

    // Reports from file operations.
    int OnEntryDeleted(const DirEntryRefCountPtr& entry, bool catalogFlag, bool notify, int deleteFlags,
                       CDirRefTable* table);
    int OnEntryRenamed(const DirEntryRefCountPtr& entry, const std::u16string& oldPath, const std::u16string& newName,
                       const std::u16string& newPath, int value, bool notify);

    // Small accessors.
    int GetCreationValue() override { return m_creationValue; }
    bool GetScanDisplayFlag() override { return m_scanDisplayFlag != 0; }
    void SetScanDisplayFlag(int value) { m_scanDisplayFlag = value; }
    int GetSecondDisplayFlag() const { return m_secondDisplayFlag; }
    bool GetIconIndexFromCache(const std::u16string& extension, int& index);
    void SetIconIndexInCache(const std::u16string& extension, int index);
    /// The profile resolver's signature once colour options were handed over, else the value set.
    int GetProfileResolverState() override;
    void SetProfileResolverState(int value) { m_profileState = value; }
    /// Icons shared by every entry of an extension (large or small); never for extensions whose
    /// icon differs per file (".exe", ".ico", none).
    bool GetIconFromCache(const std::u16string& extension, bool large, CDIBPtr& icon);
    void SetIconInCache(const std::u16string& extension, bool large, const CDIBPtr& icon);
    static bool IsPerFileIconExtension(const std::u16string& extension);

    // Colour management.
    /// Keeps the options; the profile resolver is made with the first ones and refreshed after.
    void SetColorManagementOptions(ColorOptionsRef options);
    /// Null until colour options were handed over.
    CImageProfileResolver* GetProfileResolver();
    /// The primary monitor's colour manager of the frame made last; replaces (and releases) the one
    /// before. Null until a frame set one.
    void SetColorManager(ColorManagerPtr manager);
    ColorManagerPtr GetColorManager();

    // The browse-and-scan manager.
    void SetBrowseAndScanService(std::unique_ptr<IBrowseAndScanService> service);
    IBrowseAndScanService& GetBrowseAndScanService() { return *m_browse; }

    // Thumbnail caches of the window families (not owned).
    void RegisterThumbnailCache(CThumbnailCache* cache);
    void UnregisterThumbnailCache(CThumbnailCache* cache);
    /// Replaces the catalogue's thumbnail store (tests, or a catalogue of another kind).
    void SetThumbnailStore(IThumbnailStore* store) { m_storeOverride = store; }
    /// Thumbnail box and largest display size of thumbnails the savers store.
    void SetStoredThumbnailSizes(SIZE box, int largest);

    // IThumbnailCacheOwner
    IThumbnailStore* GetThumbnailStore() override;
    int GetUseRawEmbeddedPreview() override;
    /// Catalogued entries (and files of offline folders) when the program keeps large thumbnails.
    bool WantsLargeThumbnail(const DirEntryRefCountPtr& entry) override;

    // IFolderDataManager
    void OnEntryReleased(CDirEntry* entry) override { m_roots.OnEntryReleased(entry); }
    void ReleaseIDirEntry(CDirEntry* entry) override { m_roots.OnIDirEntryReleased(entry); }
    DirEntryRefCountPtr GetDirEntryFromPathString(const std::u16string& path,
                                                  const DirEntryRefCountPtr& parent) override;
    DirEntryRefCountPtr GetDirEntryFromPidl(LPCITEMIDLIST list) override { return m_roots.GetDirEntryFromPidl(list); }

    // IBrowseDataManager (GetDirEntryFromPathString above serves it too).
    /// The catalogue's listings and scan records over the gateway; null while no catalogue is open.
    orquil::browse::IBrowseCatalog* GetBrowseCatalog() override;
    void InvalidateFolderCache(const std::u16string& rootPath, const std::u16string& relativePath) override
    {
        m_roots.InvalidateFolder(rootPath, relativePath);
    }
    void OnExclusionChanged(const std::u16string& head, const std::u16string& tail, bool excluded) override
    {
        m_roots.OnExclusionChanged(head, tail, excluded);
    }
    VirtualFolderPtr CreateFolderObject(const std::u16string& sourcePath, const std::u16string& storedPath,
                                        const CPidlHolder&, const DirEntryRefCountPtr&, bool, std::int32_t kind,
                                        const DirEntryRefCountPtr&) override
    {
        return m_roots.GetFolder(sourcePath, storedPath, kind);
    }
    /// The catalogue gateway; null while no catalogue is open.
    ICatalogAccess* GetCatalogAccess() override { return GetCatalogGateway(); }
    /// The image-type lookup list of the open catalogue, through the metadata handler.
    IImageTypeTable* GetImageTypeTable() override;
    /// The catalogue file type of an extension, added to the catalogue when it has none.
    std::int64_t LookupFileTypeID(const std::u16string& upperExtension) override;
    int GetCatalogueSetting() override { return m_creationValue; }
    std::int64_t GetFolderRootID(const std::u16string& location, const std::u16string& name, LPCITEMIDLIST,
                                 FolderKind kind, bool force, bool& ntfs) override
    {
        return m_roots.GetFolderRootID(location, name, kind, force, ntfs);
    }
    IFolderCatalog* GetFolderCatalog() override { return GetCatalogGateway(); }
    /// The open catalogue's folder roots; null while no catalogue is open.
    IFolderRootCatalog* GetFolderRootCatalog() override;
    /// The catalogue gateway; made with the catalogue path once the catalogue is open.
    CCatalogAccess* GetCatalogGateway();
    /// The category and keyword trees over the gateway; null while no catalogue is open.
    CCategoryManager* GetCategoryManager();
    CKeywordManager* GetKeywordManager();
    /// What the user copied of one item's metadata, made on the first request (and made again
    /// once the catalogue's keyword and category managers are there, if they were not before).
    CMetadataClipboard* GetMetadataClipboard();
    /// The clipboard when one was made; never makes it.
    CMetadataClipboard* FindMetadataClipboard();
    DirEntryRefCountPtr GetDirEntryForFindRecord(const WIN32_FIND_DATAW& found,
                                                 const DirEntryRefCountPtr& folder) override
    {
        return m_roots.GetDirEntryInRoot(found, folder);
    }
    void GetDirEntriesForFindRecords(std::span<const WIN32_FIND_DATAW> found, const DirEntryRefCountPtr& folder,
                                     std::vector<DirEntryRefCountPtr>& entries) override
    {
        m_roots.GetDirEntriesInRoot(found, folder, entries);
    }
    void GetDriveExclusionFlags(bool& removable, bool& optical) override;
    void OnEntryChanged(const DirEntryRefCountPtr& entry) override;

    // ISaverDataManager
    SaverEntryPtr GetDirEntryFromPath(const std::u16string& path) override;
    int ListFolderByPath(const std::u16string& path, std::vector<SaverEntryPtr>& entries) override;
    SaverEntryPtr GetPrivateFolderRootEntry() override;
    void OnEntryChanged(const SaverEntryPtr& entry) override;
    void RemoveThumbnail(const SaverEntryPtr& entry) override;
    int StoreThumbnail(const SaverEntryPtr& entry, const CDIBPtr& thumbnail) override;
    /// In DataManagerSaverHooks.cpp, with the developed copies' removal.
    int StoreThumbnail(const SaverEntryPtr& entry, const CDIBPtr& thumbnail, SIZE listBox, int largest) override;
    ISaverCallbacks& Callbacks() override { return *m_saverCallbacks; }

    /// The entry behind a saver's entry (the same object when it is one of ours).
    DirEntryRefCountPtr EntryOf(const SaverEntryPtr& entry);

    // File operations (DataManagerFileOperations.cpp).
    /// Runs a file operation that a window prepared into its destination folder; result (when
    /// given) receives the operation's code. True only for 0.
    bool ExecuteOperation(CFileOperation& set, void* context, int* result);
    SaverEntryPtr FindKnownEntry(const std::u16string& path) override;
    void OnEntryDeleted(const SaverEntryPtr& entry, bool catalog, bool broadcast) override;
    void OnEntryRenamed(const SaverEntryPtr& entry, const std::u16string& oldPath, const std::u16string& newName,
                        const std::u16string& newPath, bool broadcast) override;
    void CopyCatalogRecord(const SaverEntryPtr& source, const std::u16string& targetPath) override;
    void MoveCatalogRecord(const SaverEntryPtr& source, const std::u16string& targetPath) override;
    bool IsArchiveMember(const SaverEntryPtr& entry) override;
    int DeleteFromArchives(const std::vector<const FileOperationGroup*>& groups,
                           std::vector<SaverEntryPtr>& removed) override;
    int RenameArchiveMember(const SaverEntryPtr& entry, const std::u16string& newName, bool interactive) override;
    bool GetArchiveMemberCopy(const SaverEntryPtr& entry, std::u16string& localPath) override;
    bool IsArchiveFolderPath(const std::u16string& folderPath) override;
    bool ArchiveHasMember(const std::u16string& path) override;
    bool GetArchiveMemberFacts(const std::u16string& path, std::uint64_t& size, std::int64_t& modified) override;
    int CopyIntoArchive(const std::u16string& localPath, const std::u16string& targetPath, bool copyRecord,
                        bool& replaced) override;
    bool CreateArchiveFolder(const std::u16string& path, bool& alreadyExisted) override;

private:
    /// The archive folder entry that holds the path's item; null when the path lies in no archive.
    DirEntryRefCountPtr ArchiveFolderOf(const std::u16string& path);
    /// The folder's own catalogue row keeps it out of the catalogue (not a place it lies in).
    bool IsExcludedByItsOwnRow(const DirEntryRefCountPtr& folder);
    /// The catalogue rows of the members below sourceFolder (an archive or a folder inside one) go
    /// to the same members below targetFolder.
    void CopyMemberRecords(const std::u16string& sourceFolder, const std::u16string& targetFolder, int depth);
    /// The catalogue row of a folder just renamed on disk, found under its old name; 0 when none.
    std::int64_t FolderRowUnderOldName(const DirEntryRefCountPtr& entry, const std::u16string& oldName);
    enum class CatalogState { Closed, Opening, Ready, Failed };
    /// Runs the opening sequence on the calling thread; 1 when the catalogue is ready.
    int OpenCatalog();
    /// Gives up: the application is told to close, the exit code is 1.
    int GiveUp();
    int Prompt(int message, const std::u16string& path, bool okCancel);

    std::mutex m_managerLock;
    std::unique_ptr<CExtensionTable> m_extensions;
    // The catalogue's field definitions for the handler when no other source was installed.
    std::unique_ptr<IMetadataCatalog> m_gatewayFields;
    std::unique_ptr<CMetadataHandler> m_metadataHandler;
    class ImageTypeTable;
    std::unique_ptr<ImageTypeTable> m_imageTypes;
    std::once_flag m_imageTypesMade;
    std::thread m_handlerAhead;
    std::unique_ptr<CCatalogAccess> m_gateway;
    std::unique_ptr<orquil::browse::IBrowseCatalog> m_browseCatalog;
    std::unique_ptr<CCategoryManager> m_categories;
    std::unique_ptr<CKeywordManager> m_keywords;
    std::unique_ptr<CMetadataClipboard> m_metadataClipboard;
    bool m_metadataClipboardHasManagers = false;
    // Assets ask from the browser, scanner and interface threads; the table itself has no lock.
    std::mutex m_fileTypeLock;
    std::unique_ptr<IFileTypeCatalog> m_fileTypeCatalog;
    std::unique_ptr<CFileTypeCache> m_fileTypes;
    CProtocols* m_catalogProtocols = nullptr;
    IMetadataCatalog* m_metadataCatalog = nullptr;

    std::mutex m_catalogLock;
    std::condition_variable m_catalogChanged;
    CatalogState m_catalogState = CatalogState::Closed;
    std::thread::id m_opener;
    std::atomic<bool> m_ready{false};
    std::atomic<int> m_exitCode{0};
    std::u16string m_catalogPath;
    std::u16string m_catalogTag;
    CatalogPrompt m_prompt;
    CatalogCreator m_creator;
    std::shared_ptr<CCatalogOpenAhead> m_openAhead;
    // The message of a failed opening that a worker left to the user-interface thread; only the
    // opener touches it.
    std::optional<std::pair<int, std::u16string>> m_failureToTell;

    int m_creationValue = 0;
    int m_scanDisplayFlag = 0;
    int m_secondDisplayFlag = 0;
    int m_profileState = 0;

    std::mutex m_iconLock;
    std::map<std::u16string, int> m_iconIndexes;
    std::map<std::u16string, CDIBPtr> m_largeIcons;
    std::map<std::u16string, CDIBPtr> m_smallIcons;

    std::mutex m_colorLock;
    ColorOptionsRef m_colorOptions;
    ColorManagerPtr m_colorManager;
    std::unique_ptr<CImageProfileResolver> m_profileResolver;

    std::unique_ptr<ISaverCallbacks> m_saverCallbacks;
    std::unique_ptr<IBrowseAndScanService> m_browse;

    CCatalogThumbnailStore m_store;
    IThumbnailStore* m_storeOverride = nullptr;
    std::mutex m_cacheLock;
    std::set<CThumbnailCache*> m_caches;
    SIZE m_storedBox{130, 97};
    int m_storedLargest = 320;

    CRootManager m_roots;
};

/// The data manager of the slot, made (with its roots built) when the slot is empty.
CDataManager* GetOrCreateDataManager(std::unique_ptr<CDataManager>& slot, const std::u16string& catalogPath,
                                     const std::u16string& catalogTag, int creationValue);
