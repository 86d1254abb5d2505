#pragma once
// What the entry model needs of the subsystems around it: the data manager that made the
// entries, the catalogue gateway, the image-type list of the metadata handler, the folder
// objects of folder entries and the plug-in host. Each is an interface here so the entries and
// assets build and test on their own; the data manager, the catalogue access object, the
// metadata handler and the folder classes implement them.

#include "filemodel/AssetRecord.h"
#include "filemodel/DirEntryRefCountPtr.h"
#include "metadata/MetadataIDTextBuilder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CAsset;
class CFileOperation;
class Image;
class CMetadataHandler;
class MetadataValue;
class ShellFolder;

/// Folder-object kinds.
enum FolderKind : std::int32_t {
    kFolderNone = 0,
    kFolderArchive = 1,
    kFolderFile = 2,
    kFolderOffline = 3,
    kFolderOfflineDisc = 4,
    kFolderRoot = 5,
    kFolderNull = 6,
    kFolderPrivateRoot = 7,
    kFolderPrivateArchive = 8,
    kFolderOnline = 9,
};

/// The catalogue gateway, as far as assets use it. Each answers true only on success.
class ICatalogAccess {
public:
    virtual ~ICatalogAccess() = default;
    /// The asset identifier of (folder, name); found is false when the catalogue has none.
    virtual bool FindAssetID(std::int64_t folderId, const std::u16string& name, std::int64_t& assetId,
                             bool& found) = 0;
    /// Loads the columns of mask into the record; a row that is not found is flagged in its
    /// load-status word.
    virtual bool GetAssetInfo(AssetRecord& record, std::uint64_t mask, const std::vector<std::int64_t>& fieldIds) = 0;
    /// Writes the record's changed columns (adding a missing row when asked) and clears the
    /// changed mask on success.
    virtual bool UpdateAssets(AssetRecord& record, bool addIfMissing, bool afterScan) = 0;
    /// Writes each record as UpdateAssets does, in one request where it can; ok[i] is record i's
    /// outcome. The records stay locked by the caller.
    virtual void UpdateAssetsTogether(const std::vector<AssetRecord*>& records, bool addIfMissing,
                                      std::vector<bool>& ok)
    {
        ok.clear();
        for (AssetRecord* record : records)
            ok.push_back(UpdateAssets(*record, addIfMissing, false));
    }
    /// Loads SORT_ORDER into every record in one request; the records stay locked by the caller.
    virtual bool GetSortOrders(const std::vector<AssetRecord*>& records)
    {
        bool all = true;
        for (AssetRecord* record : records)
            all = GetAssetInfo(*record, kFieldSortOrder, {}) && all;
        return all;
    }
    /// The keyword or category rows of one asset: ID and assignment state.
    virtual bool GetKeywordStatusList(std::int64_t /*assetId*/, std::vector<MetadataIDEntry>& /*rows*/) { return false; }
    virtual bool GetCategoryStatusList(std::int64_t /*assetId*/, std::vector<MetadataIDEntry>& /*rows*/) { return false; }
    virtual bool GetLookupListItemInfo(std::int64_t /*itemId*/, MetadataLookupItem& /*item*/) { return false; }
    /// Copies the asset's row under another folder and name.
    virtual bool CopyAsset(std::int64_t /*assetId*/, std::int64_t /*folderId*/, const std::u16string& /*name*/)
    {
        return false;
    }
};

/// One item of the image-type lookup list: its text is the decoder's format code in decimal.
struct ImageTypeItem {
    std::int64_t id = 0;
    std::u16string value;
    /// The format code the text names; 0 when the text is no number.
    std::uint32_t FormatCode() const;
};

/// The metadata handler as the assets use it: the image-type list and the metadata kinds of
/// each format.
class IImageTypeTable {
public:
    virtual ~IImageTypeTable() = default;
    virtual bool FindFileTypeItemByID(std::int64_t id, ImageTypeItem& item) = 0;
    virtual bool FindFileTypeItemByKey(std::uint32_t formatCode, ImageTypeItem& item) = 0;
    /// The metadata kinds that the format can carry.
    virtual std::vector<GUID> GetSupportedMetadataKinds(std::uint32_t formatCode) = 0;
};

/// What an opened image tells about itself.
struct AssetImageInfo {
    std::uint32_t formatCode = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bitsPerPixel = 0;
    std::int32_t pageCount = 0;
    std::uint32_t infoFlags = 0;
    bool hasColorProfile = false;
    /// The decoder answered the orientation query, with this angle.
    bool orientationKnown = false;
    std::int32_t orientation = 0;
    /// A RAW decoder plug-in takes the file by its content.
    bool decodedByRawPlugIn = false;
};

/// The plug-in host and the image documents, as the kind tests use them.
/// One file format a plug-in declares: its code, its name and its extensions joined with ",".
struct PlugInFormat {
    std::uint32_t formatCode = 0;
    std::u16string name;
    std::u16string extensions;
};

/// The formats of one usable plug-in library.
struct PlugInFormatList {
    std::u16string fileName;
    bool archive = false;
    std::vector<PlugInFormat> formats;
};

class IAssetFormatHost {
public:
    virtual ~IAssetFormatHost() = default;
    /// The decoder format code of the name's extension; 1 when none lists it.
    virtual std::uint32_t CheckFileExtension(const std::u16string& name) = 0;
    /// The flag word of the first decoder format with that code; false when no decoder has it.
    virtual bool GetFormatFlags(std::uint32_t formatCode, std::uint32_t& flags) = 0;
    virtual bool IsArchiveExtension(const std::u16string& name) = 0;
    /// An image encoder writes the extension (given without its dot).
    virtual bool HasEncoderForExtension(const std::u16string& extension) = 0;
    /// Opens the file as an image; false when nothing opens it.
    virtual bool ReadImageInfo(const std::u16string& path, const std::u16string& developSettings,
                               AssetImageInfo& info) = 0;
    /// The same of a document made elsewhere (an archive member's), opened here when it is not yet.
    virtual bool ReadImageInfoOf(Image& /*image*/, AssetImageInfo& /*info*/) { return false; }
    /// The colour a format's plug-in gives it; 0xFFFFFFFF for none.
    virtual COLORREF GetFormatColour(std::uint32_t /*formatCode*/) { return 0xFFFFFFFF; }
    /// The metadata kinds the decoder of the format reads from its files; none when no decoder
    /// has the format.
    virtual std::vector<GUID> GetFormatMetadataKinds(std::uint32_t /*formatCode*/) { return {}; }
    /// The formats of every usable image-decoder and archive plug-in, in plug-in order.
    virtual std::vector<PlugInFormatList> GetPlugInFormatLists() { return {}; }
};

/// The plug-in manager and the image documents of the program.
IAssetFormatHost& ThePlugInFormatHost();

/// The folder object of a folder entry. The defaults are those of a folder that answers nothing.
class IVirtualFolder {
public:
    virtual ~IVirtualFolder() = default;
    /// Runs a copy, move or delete of the operation's entries with the folder as the place
    /// they go to or come from; target is the entry of targetPath when the caller has it. -5
    /// where the folder takes no file operations.
    virtual int PerformFileOperation(CFileOperation& /*operation*/, const std::u16string& /*targetPath*/,
                                     const DirEntryRefCountPtr& /*target*/)
    {
        return -5;
    }
    virtual FolderKind GetFolderKind() const = 0;
    virtual void SetPath(const std::u16string& /*path*/) {}
    virtual bool IsFolderItem(const ShellFolder* /*shellFolder*/, LPCITEMIDLIST /*childList*/,
                              const std::u16string& /*childPath*/)
    {
        return false;
    }
    virtual bool IsOffline() { return false; }
    virtual bool IsOnline() { return false; }
    virtual bool ItemExists(const std::u16string& path);
    virtual bool CanRename(const ShellFolder*, LPCITEMIDLIST, const std::u16string&) { return false; }
    virtual bool CanDelete(const ShellFolder*, LPCITEMIDLIST, const std::u16string&) { return false; }
    virtual bool CanCopy(const ShellFolder*, LPCITEMIDLIST, const std::u16string&) { return false; }
    virtual bool CanMove(const ShellFolder*, LPCITEMIDLIST, const std::u16string&) { return false; }
    virtual bool IsFileSystem(const ShellFolder*, LPCITEMIDLIST, const std::u16string&) { return false; }
    virtual bool CanAddItems() { return false; }
    virtual void GetCapabilities(const ShellFolder* shellFolder, LPCITEMIDLIST list, const std::u16string& path,
                                 int& canDelete, int& canRename, int& canMove, int& canCopy, int& fileSystem);
    virtual bool IsOutsideCatalog(const DirEntryRefCountPtr& /*realParent*/, CAsset* /*asset*/,
                                  LPCITEMIDLIST /*list*/, int /*mode*/)
    {
        return false;
    }
    virtual bool IsLinkFolder(LPCITEMIDLIST /*list*/, const DirEntryRefCountPtr& /*parent*/) { return false; }
    virtual DirEntryRefCountPtr GetLinkTarget(const ShellFolder*, LPCITEMIDLIST, const DirEntryRefCountPtr&)
    {
        return {};
    }
    /// Looks the folder up in the catalogue (creating it when asked); false when it cannot.
    virtual bool GetCatalogFolderID(const std::u16string& /*sourcePath*/, const std::u16string& /*storedPath*/,
                                    LPCITEMIDLIST /*list*/, const DirEntryRefCountPtr& /*parent*/, std::int64_t& id,
                                    bool /*create*/)
    {
        id = 0;
        return false;
    }
    /// GetCatalogFolderID's answer when the folder's row is loaded already, without a query and
    /// without waiting for a look-up under way; false when it is not known yet.
    virtual bool GetKnownCatalogFolderID(std::int64_t& id)
    {
        id = 0;
        return false;
    }
    virtual bool IsCatalogDeferred() { return false; }
    virtual std::int32_t GetIconIndex(bool /*open*/, bool /*isFolder*/, LPCITEMIDLIST, const std::u16string&,
                                      const DirEntryRefCountPtr&)
    {
        return -1;
    }
    virtual bool CanList() { return true; }
    /// The name the folder shows a child under; false when the folder has no rule of its own.
    virtual bool GetDisplayNameOf(const std::u16string& /*childPath*/, int /*flags*/, std::u16string& /*name*/)
    {
        return false;
    }

    // Writing into the folder.
    virtual bool TestCreateSubfolder(const std::u16string& /*path*/) { return false; }
    virtual bool TestWritable(const std::u16string& /*path*/) { return false; }
    virtual bool SupportsFileWrites() { return false; }
    /// Creates the folder at path: 1 when made; 0 otherwise, with alreadyExisted set when it was there.
    virtual int CreateSubfolder(const std::u16string& path, bool& alreadyExisted);
    virtual int GetAddItemFlags() { return 0; }
    virtual bool IsOnFixedDrive(const std::u16string& /*path*/) { return false; }
    /// 5 for an optical drive, 0 when not known.
    virtual int GetDriveType(const std::u16string& /*path*/) { return 0; }

    // The folder's catalogue record.
    virtual bool SetOutsideCatalog(const std::u16string& /*path*/, bool /*flag*/) { return false; }
    virtual int SetOutsideCatalogCache(bool /*flag*/) { return 0; }
    virtual void LoadCatalogRecord(const std::u16string& /*storedPath*/, const std::u16string& /*sourcePath*/,
                                   LPCITEMIDLIST /*list*/, int /*value*/)
    {
    }
    virtual int SetRecordFlag(bool /*flag*/) { return 0; }
    virtual int GetRecordFlag() { return 0; }
    /// A stored key of 1 or less gives -1, 0 and false.
    virtual bool GetSortSettings(int& key, int& order)
    {
        key = -1;
        order = 0;
        return false;
    }
    virtual bool SetSortSettings(int /*key*/, int /*order*/) { return false; }
};
using VirtualFolderPtr = std::shared_ptr<IVirtualFolder>;

/// The data manager that made the entries.
class IEntryDataManager {
public:
    virtual ~IEntryDataManager() = default;
    /// An entry's count fell from 2 to 1, under the entry lock: the entry cache lets it go when
    /// its own handle is then the only one. The count may have risen since and the entry be gone:
    /// only its address may be used until the cache has found it.
    virtual void OnEntryReleased(CDirEntry* entry) = 0;
    /// The entry for a path, found or made (under parent when given); null when there is none.
    virtual DirEntryRefCountPtr GetDirEntryFromPathString(const std::u16string& path,
                                                          const DirEntryRefCountPtr& parent) = 0;
    /// The entry of an item identifier list, or null.
    virtual DirEntryRefCountPtr GetDirEntryFromPidl(LPCITEMIDLIST list) = 0;
    /// The folder object of a folder entry, made by kind; null when none can be made.
    virtual VirtualFolderPtr CreateFolderObject(const std::u16string& sourcePath, const std::u16string& storedPath,
                                                const CPidlHolder& list, const DirEntryRefCountPtr& parent,
                                                bool isArchive, std::int32_t kind,
                                                const DirEntryRefCountPtr& alternateParent) = 0;
    /// The catalogue gateway; null while no catalogue is open.
    virtual ICatalogAccess* GetCatalogAccess() = 0;
    /// The metadata handler's image-type list; null while there is none.
    virtual IImageTypeTable* GetImageTypeTable() = 0;
    /// The file-type identifier of an upper-case extension; 0 when the table has none.
    virtual std::int64_t LookupFileTypeID(const std::u16string& upperExtension) = 0;
    /// Non-zero makes every entry outside offline folders a catalogue candidate.
    virtual int GetCatalogueSetting() { return 0; }
    virtual IAssetFormatHost& GetFormatHost() { return ThePlugInFormatHost(); }
    /// The entry cache forgets what it keeps for name inside the folder at folderPath.
    virtual void InvalidateFolderCache(const std::u16string& /*folderPath*/, const std::u16string& /*name*/) {}
    /// Reads a shortcut file: its target path or item list, or an internet shortcut's address.
    virtual HRESULT ResolveShortcutFile(const std::u16string& path, std::u16string& target, UniquePidl* list);
    /// Reads the embedded metadata of the asset's file, opened as image, into the asset's record
    /// (tag: the one slot to refresh, 0 for all); false when nothing could be read.
    virtual bool ImportEmbeddedMetadata(Image& /*image*/, CAsset& /*asset*/, int /*tag*/, int /*refreshOnly*/)
    {
        return false;
    }
    /// Names are ordered with digits compared as numbers (the user's setting).
    virtual bool IsLogicalSortOn() { return true; }
    /// The metadata handler; null while there is none.
    virtual CMetadataHandler* GetMetadataHandler() { return nullptr; }
    /// The catalogue as the metadata values see it (names of keywords and categories).
    virtual IMetadataCatalog* GetMetadataCatalog() { return nullptr; }
    /// The application's receivers of categories and keywords read from an entry's file.
    virtual void OnEmbeddedCategories(const DirEntryRefCountPtr& /*entry*/, std::string_view /*xmlUtf8*/) {}
    virtual void OnEmbeddedKeywords(const DirEntryRefCountPtr& /*entry*/, const std::vector<std::u16string>& /*paths*/)
    {
    }
    /// Deletes the developed copy of the entry's item with its thumbnail; with clearUsed the
    /// item's develop settings count as not used afterwards.
    virtual void RemoveDevelopedCopy(const DirEntryRefCountPtr& /*entry*/, bool /*clearUsed*/) {}
    /// Forgets the cached colour profile of the file at path (and of its developed copy).
    virtual void DeleteCachedProfile(const std::u16string& /*path*/, bool /*alsoDevelopedCopy*/) {}
    /// Writes one value into the file at the asset's path (the metadata writer); false when not written.
    virtual bool WriteMetadataToFile(CAsset& /*asset*/, int /*tag*/, const MetadataValue& /*value*/) { return false; }
    /// Reads all metadata of an opened image into the asset's record (the metadata import); it
    /// may throw.
    virtual bool ImportImageMetadata(Image& /*image*/, CAsset& /*asset*/, bool /*allSlots*/, int* /*found*/)
    {
        return false;
    }
    /// A scan's import: the file's own metadata (embedded) and the program's fields (program) as
    /// asked; found tells whether program fields were there. It may throw.
    virtual bool ImportScannedMetadata(Image& image, CAsset& asset, bool /*embedded*/, bool /*program*/, int* found)
    {
        return ImportImageMetadata(image, asset, true, found);
    }
    /// The system's window colour, which format colours are blended with.
    virtual COLORREF GetWindowColour() { return RGB(255, 255, 255); }
};
