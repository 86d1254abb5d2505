#pragma once
// Cataloguing a disc as a Vaultrine and bringing a catalogued one up to date: the disc is read
// through its reader (or a saved disc index), named and its folders chosen by the user, and its
// root, folders, assets and thumbnails recorded. A disc that carries a catalogue of its own is
// imported from that. Everything here runs on the user-interface thread; questions and progress go
// through IVaultrineCatalogingUI, catalogue rows through IVaultrineCatalog and the assets'
// records and thumbnails through IVaultrineAssets.

#include "filemodel/folders/COfflineFolders.h"
#include "filemodel/folders/DiscIndex.h"
#include "filemodel/folders/DiscReaders.h"
#include "filemodel/folders/VaultrineCataloguing.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Image;

/// The values an asset row of a disc's image takes.
struct VaultrineAssetValues {
    std::u16string entryPath; ///< below "Offline Media": "<name>/<path on the disc>"
    std::int64_t folderId = 0;
    std::u16string fileName;
    /// The file on the disc the values were read from (its metadata is read from it too); empty
    /// when they come from a saved disc index.
    std::u16string sourcePath;
    std::uint64_t size = 0;
    std::uint32_t formatCode = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bitsPerPixel = 0;
    std::int32_t pages = 0;
    std::uint32_t attributes = 0; ///< the decoder's image-information flags
    std::uint64_t modified = 0;   ///< FILETIME, UTC; also the catalogued-modified time
    std::uint64_t created = 0;
    std::uint64_t accessed = 0;
    std::uint64_t date = 0; ///< the date taken a disc index holds; 0 unknown
    bool readOnly = true;
    bool hidden = false;
    std::array<std::u16string, 3> texts; ///< caption, notes, author (from a disc index)
};

/// The assets' side of cataloguing (the data manager's entries and thumbnail cache).
class IVaultrineAssets {
public:
    virtual ~IVaultrineAssets() = default;
    /// Stores the asset row of the entry; false when the catalogue did not take it.
    virtual bool SaveAsset(const VaultrineAssetValues& values) = 0;
    /// Stores the entry's thumbnail (the current page of image, or a pixel buffer).
    virtual bool StoreThumbnail(const std::u16string& entryPath, Image& image) = 0;
    virtual bool StoreThumbnail(const std::u16string& entryPath, const CDIBPtr& thumbnail) = 0;
};

/// The questions and the progress of cataloguing (the progress dialog and the dialogs).
class IVaultrineCatalogingUI {
public:
    virtual ~IVaultrineCatalogingUI() = default;
    /// Starts the progress (title and message string ids), shown.
    virtual void BeginProgress(UINT title, UINT message) = 0;
    virtual void EndProgress() = 0;
    virtual void ShowProgress(bool show) = 0;
    virtual void SetProgressMessage(UINT message) = 0;
    virtual void SetProgressText(const std::u16string& text) = 0;
    /// Moves the bar and handles pending events; false once the user cancelled.
    virtual bool Step(int position, int count) = 0;
    virtual bool IsCancelled() = 0;
    /// The naming dialog: the name goes into the index's name buffer; false on Cancel.
    virtual bool NameDisc(CDiscIndex& index, const std::u16string& label) = 0;
    /// The folder chooser of a generic disc; false on Cancel.
    virtual bool ChooseFolders(std::vector<ImageFolder>& folders, const std::u16string& name) = 0;
    /// Whether to bind an unknown disc to a catalogued one; false on Cancel.
    virtual bool ConfirmRebind() = 0;
    /// The rebind dialog: the Vaultrine now bound to the disc, none on Cancel.
    virtual std::optional<VaultrineRoot> Rebind(IVaultrineCatalog& catalog, const std::u16string& discId,
                                                const std::u16string& label, const std::u16string& driveRoot) = 0;
};

struct VaultrineCatalogContext {
    HWND owner = nullptr;
    IVaultrineCatalog* catalog = nullptr;
    IVaultrineAssets* assets = nullptr;
    IVaultrineEntryNotices* notices = nullptr;
    IVaultrineCatalogingUI* ui = nullptr;
    void* dataManager = nullptr; ///< for the description import
    /// The "Offline Media" node's path: Vaultrine entries are "<offlineRoot>/<name>/...".
    std::u16string offlineRoot;
    SIZE thumbnailSize{160, 160};
};

/// Catalogues the disc in driveRoot (empty: the one ready disc, or the user's choice) as a new
/// Vaultrine; its entry path, or none. imported: the disc's own catalogue was taken over.
std::optional<std::u16string> CatalogVaultrineDisc(VaultrineCatalogContext& context, std::u16string driveRoot,
                                                   bool* imported, int promptKind);
/// Catalogues a saved disc index as a new Vaultrine; someUnread: an image had no thumbnail.
std::optional<std::u16string> CatalogVaultrineFromFile(VaultrineCatalogContext& context, const std::u16string& path,
                                                       bool* someUnread);
/// Rescans a catalogued disc: new images are added, vanished ones offered for removal and
/// deselected folders dropped; their entries go to changed. The Vaultrine's entry path, or none.
std::optional<std::u16string> UpdateVaultrineDisc(VaultrineCatalogContext& context,
                                                  std::vector<std::u16string>& changed);

// The steps.
bool ScanNewVaultrineDisc(VaultrineCatalogContext& context, DiscReader& reader, const std::u16string& driveRoot,
                          CDiscIndex& index, bool& imported, std::int64_t& rootId);
bool ScanCataloguedVaultrineDisc(VaultrineCatalogContext& context, DiscReader& reader,
                                 const std::u16string& driveRoot, CDiscIndex& index, std::int64_t& rootId,
                                 std::vector<std::uint32_t>& removed);
bool AddVaultrineRoot(IVaultrineCatalog& catalog, const std::u16string& discId, const std::u16string& name,
                      const std::u16string& label, std::int64_t& rootId);
bool EnsureVaultrineFolder(IVaultrineCatalog& catalog, std::int64_t rootId, const std::u16string& location,
                           std::int64_t& folderId);
/// Records every image of the index; true when some image could not be read.
bool CatalogVaultrineItems(VaultrineCatalogContext& context, const std::u16string& name, std::int64_t rootId,
                           CDiscIndex& index, DiscReader* reader, const std::u16string& recordedRoot);
bool StoreVaultrineItemThumbnail(VaultrineCatalogContext& context, CDiscIndex& index, std::size_t item,
                                 DiscReader& reader, const std::u16string& entryPath);
/// The values of the file behind an entry; false when it cannot be read or is no image.
bool ReadVaultrineFileInfo(const std::u16string& file, VaultrineAssetValues& values);
/// The values a disc index holds of an item.
void ApplyVaultrineItemInfo(const PictItem& item, VaultrineAssetValues& values);
/// Catalogued entries of the Vaultrine that are gone from the disc (files outside deselected
/// folders that no image of the index has, folders that no longer exist).
void CollectVanishedVaultrineEntries(VaultrineCatalogContext& context, std::int64_t rootId, const std::u16string& name,
                                     const std::u16string& driveRoot, const CDiscIndex& index,
                                     const std::u16string& recordedRoot, const std::vector<std::uint32_t>& removed,
                                     std::vector<std::u16string>& vanished);
void RemoveDeselectedVaultrineFolders(VaultrineCatalogContext& context, const std::vector<std::uint32_t>& removed,
                                      std::int64_t rootId, const CDiscIndex& index, const std::u16string& name,
                                      std::vector<std::u16string>& changed);
/// The disc's folders below a top record named by the drive root; true when any holds images.
bool CollectVaultrineDiscFolders(const std::u16string& driveRoot, std::vector<ImageFolder>& folders);
