#pragma once
// The logic behind the burn basket pane: it owns the basket and its file engine, keeps the disc
// usage the gauge shows, checks every name, and carries out the basket's commands. The pane's
// views (folder tree, file list, gauge, bar) never change the model themselves; they call the
// controller, which changes the model and calls them back through IBurnBasketView.

#include "filemodel/CDirRefTable.h"
#include "output/burn/BurnBasketFile.h"
#include "output/burn/BurnModel.h"
#include "platform/base/WinTypes.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

class IEntryDataManager;

/// Messages the background save posts to the bar.
inline constexpr DWORD kBurnSaveStarted = 0x0400 + 500;
inline constexpr DWORD kBurnSaveEnded = 0x0400 + 501;

/// Bytes a medium holds, by media kind; -1 for kinds that have none.
std::int64_t BurnMediaCapacity(int kind);

/// What the catalogue tells of the files' stored thumbnails.
class IBurnCatalog {
public:
    virtual ~IBurnCatalog() = default;
    /// Fills in the stored thumbnail size of each asset; false when the request failed.
    virtual bool GetThumbnailSizes(std::vector<std::pair<std::int64_t, double>>& assets) = 0;
};

/// The catalogue's backup, as the catalogue copy on a disc uses it.
class IBurnCatalogExport {
public:
    virtual ~IBurnCatalogExport() = default;
    virtual bool BackupInit() = 0;
    /// One record: the asset and the path it has on the disc.
    virtual bool BackupAddAssetRecord(std::int64_t assetId, const std::u16string& discPath) = 0;
    /// Writes the backup into the folder.
    virtual bool BackupCatalog(const std::u16string& folder) = 0;
    virtual bool BackupUninit() = 0;
};

/// How the catalogue names a file on a removable disc whose drive is not known yet.
inline constexpr char16_t kRemovableDiscPrefix[] = u"<CD,CD,Removable,Removable\\CD>:";

/// The basket's own clipboard and drag format: int32 n, then n int32 unique numbers of basket
/// entries (little-endian), beside "Preferred DropEffect" (int32: 1 dragged, 2 cut, 3 copied).
inline constexpr char kBurnBasketDropFormat[] = "OrquilBurnBasketDrop";
inline constexpr char kBurnBasketDropMime[] = "application/x-orquil-burnbasketdrop";
std::string EncodeBasketDrop(const std::vector<std::int32_t>& uniqueIds);
/// The numbers of a payload; empty for a payload whose count does not match its bytes.
std::vector<std::int32_t> DecodeBasketDrop(std::string_view bytes);

/// The name-conflict question: the basket's item and the file being added side by side.
struct BurnNameQuestion {
    /// The disk file of the item already in the basket folder (empty for a basket folder).
    std::u16string existingPath;
    /// The file being added.
    std::u16string newPath;
    /// In: the name proposed; out: the name typed, for an answer given for this item only.
    std::u16string name;
    /// True when the answer is to hold for every further clash of the operation.
    bool applyToAll = false;
    /// Whether a typed name is taken in the basket folder.
    std::function<bool(const std::u16string&)> nameTaken;
};
/// Answers 2 (stop adding), 3746 (skip the new item) or 3749 (add it under another name).
using BurnNameConflictDialog = std::function<int(HWND owner, BurnNameQuestion& question)>;
/// The program installs the replace dialog of its file operations; without one the question is
/// asked through the prompt service.
void SetBurnNameConflictDialog(BurnNameConflictDialog dialog);

/// The pane's windows, as the controller sees them.
class IBurnBasketView {
public:
    virtual ~IBurnBasketView() = default;
    virtual void TreeReset(CBurnFolder* /*root*/) {}
    virtual void TreeFolderInserted(CBurnFolder* /*parent*/, CBurnFolder* /*folder*/) {}
    virtual void TreeFolderDeleted(CBurnFolder* /*folder*/) {}
    virtual void TreeFolderRenamed(CBurnFolder* /*folder*/) {}
    virtual void TreeSelect(CBurnFolder* /*folder*/) {}
    /// The list shows the folder's entries (subfolders first).
    virtual void ListShow(CBurnFolder* /*folder*/, const CDirRefTable& /*entries*/) {}
    /// The order the list shows its items in, for a basket in custom order; null for none.
    virtual const CDirRefTable* ListOrder() { return nullptr; }
    /// The list's focused row; -1 for none.
    virtual int ListFocusedRow() { return -1; }
    /// Selects, focuses and shows the row alone (the last row when the list is shorter).
    virtual void ListFocusRow(int /*row*/) {}
    /// Selects, focuses and shows the entry's row alone.
    virtual void ListFocusEntry(const DirEntryRefCountPtr& /*entry*/) {}
    /// Selects the rows of these entries (unique numbers) alone.
    virtual void ListSelect(const std::vector<std::int32_t>& /*uniqueIds*/) {}
    virtual void BeginLabelEdit(const DirEntryRefCountPtr& /*entry*/, bool /*inTree*/) {}
    virtual bool TreeHasFocus() { return false; }
    virtual void GaugeUsed(double /*bytes*/) {}
    virtual void GaugeCapacity(double /*bytes*/) {}
    /// The save worker's messages to the bar; may come from the worker's thread.
    virtual void PostToBar(UINT /*message*/, WPARAM /*wParam*/) {}
};

/// What the controller needs of the browser frame and the application.
class IBurnControllerHost {
public:
    virtual ~IBurnControllerHost() = default;
    virtual HWND GetMainWindow() { return nullptr; }
    virtual IEntryDataManager* GetDataManager() = 0;
    virtual IBurnCatalog* GetCatalog() { return nullptr; }
    virtual void UpdatePaneTotalSize() {}
    /// The system's file dialog; false when cancelled.
    virtual bool BrowseForBasketFile(bool open, std::u16string& path) = 0;
    virtual bool GetIncludeCatalogOption() { return true; }
    virtual void SetIncludeCatalogOption(bool) {}
    virtual bool GetHideExtensions() { return false; }
    /// The folder the catalogue copy is exported to before it goes on the disc.
    virtual std::u16string GetTempFolder() { return {}; }
    /// Runs the burn wizard modally; true when every copy was written and the written disc is
    /// to be opened, with the folder it is mounted at.
    virtual bool RunBurnWizard(class CBurnController&, std::u16string& /*discFolder*/) { return false; }
    virtual void GoToDiscFolder(const std::u16string&) {}
    /// The catalogue's backup; none while no catalogue is open.
    virtual IBurnCatalogExport* GetCatalogExport() { return nullptr; }
    /// The cancellable window of a long load, shown from its 31st file on; refreshPath when the
    /// path shown is to follow (the first time and every 100th file).
    virtual void ShowLongOperation(const std::u16string& /*path*/, bool /*refreshPath*/) {}
    /// True once the user asked the long operation's window to stop.
    virtual bool LongOperationCancelled() { return false; }
    virtual void EndLongOperation() {}
    /// The warning before the viewer opens on basket files; false to stay in the basket.
    virtual bool ConfirmOpenInViewer() { return true; }
    /// Opens the viewer on the entries, at the one of index.
    virtual void OpenViewer(const CDirRefTable& /*entries*/, int /*index*/) {}
};

/// Counts the items of a long add or load and shows the host's cancellable window from the 31st
/// on, its path following on the first showing and every 100th item.
class CBurnOperationSteps {
public:
    static constexpr int kQuietSteps = 30;
    static constexpr int kPathEvery = 100;

    explicit CBurnOperationSteps(IBurnControllerHost* host) : m_host(host) {}
    ~CBurnOperationSteps();
    CBurnOperationSteps(const CBurnOperationSteps&) = delete;
    CBurnOperationSteps& operator=(const CBurnOperationSteps&) = delete;
    void Step(const std::u16string& path);
    bool IsCancelled() const;

private:
    IBurnControllerHost* m_host;
    int m_steps = 0;
    bool m_shown = false;
};

class CBurnController : public CBurnFolder::IChangeHandler {
public:
    struct DiscUsageItem {
        DirEntryRefCountPtr entry;
        double fileSize = 0;
        double catalogShare = -1;
        std::int32_t count = 0;
    };

    CBurnController();
    ~CBurnController() override;
    CBurnController(const CBurnController&) = delete;
    CBurnController& operator=(const CBurnController&) = delete;

    void Initialize(IBurnControllerHost* host, IBurnBasketView* view);

    // Change handler.
    void OnFolderRemoved(CBurnFolder* folder) override;
    void OnFolderAdded(CBurnFolder* folder) override;
    void OnFileRemoved(CBurnFile* file) override;
    void OnFileAdded(CBurnFile* file) override;

    CBurnModel* GetModel() const { return m_model.get(); }
    IBurnControllerHost* GetHost() const { return m_host; }
    CBurnFolder* GetRoot() const { return m_model ? m_model->GetRoot() : nullptr; }
    CBurnFolder* GetCurrentFolder() const { return m_current; }
    bool IsEmpty() const;
    bool IsDirty() const { return m_dirty.load(); }
    double GetUsedBytes() const { return m_usedBytes; }
    const std::unordered_map<std::uint32_t, DiscUsageItem>& GetUsage() const { return m_usage; }

    // Navigation.
    void ShowFolder(CBurnFolder* folder);
    void GoUp();
    /// A double-click or Enter in the file list: a folder is shown, a file the viewer shows is
    /// opened there among the list's entries (index: the focused row); a null entry opens the
    /// viewer on the list as well. Other files are passed over.
    void ActivateItem(const DirEntryRefCountPtr& entry, const CDirRefTable& listEntries, int index);
    std::u16string GetBasketPath(const CBurnFolder* folder) const;
    CBurnFolder* FindFolderByEntry(CBurnFolder* start, const DirEntryRefCountPtr& entry) const;
    CBurnFolder* FindFolderOfFile(CBurnFolder* start, const DirEntryRefCountPtr& entry) const;
    CBurnFile* FindFileByDiskEntry(CBurnFolder* start, const DirEntryRefCountPtr& diskEntry) const;
    bool ContainsDiskFile(const DirEntryRefCountPtr& diskEntry) const;

    // Removing.
    bool RemoveFolder(CBurnFolder* folder);
    void RemoveFolderCommand(CBurnFolder* folder);
    void RemoveEntries(CBurnFolder* folder, const CDirRefTable& entries);
    void ClearBasket();
    /// Every folder below the root goes; the root's files stay.
    void RemoveAllSubfolders();
    void RemoveDiskFile(const DirEntryRefCountPtr& diskEntry);

    // Names.
    bool ValidateName(CBurnFolder* parent, const std::u16string& oldName, const std::u16string& newName,
                      bool isFolder);
    enum class UniqueStyle { kCopy, kCounting };
    std::u16string MakeUniqueName(const CBurnFolder* folder, const std::u16string& name, UniqueStyle style,
                                  const std::u16string& separator = u" ", int firstNumber = 1) const;
    CBurnFolder* CreateFolder(CBurnFolder* parent, const std::u16string& name);
    CBurnFolder* NewFolder(CBurnFolder* parent);
    bool RenameFolder(CBurnFolder* folder, const std::u16string& name);
    bool RenameItem(CBurnFolder* folder, const DirEntryRefCountPtr& entry, const std::u16string& name);
    std::u16string GetItemDisplayName(const DirEntryRefCountPtr& entry) const;
    /// Answers of the name-conflict question.
    enum ConflictAnswer : int {
        kConflictCancel = 2,
        kConflictReplace = 3745,
        kConflictSkip = 3746,
        kConflictRemoveBoth = 3748,
        kConflictRename = 3749,
    };
    /// Adds the disk entries (folders with their contents) to the folder; a name that is taken
    /// asks whether to rename the new item, skip it or stop. 3 when done, 1 when stopped; the
    /// usage counts what was added either way.
    int AddEntries(CBurnFolder* folder, const CDirRefTable& diskEntries);

    /// Moves (effect 1 or 2) or copies (3) basket items, named by their entries' unique numbers,
    /// into the folder. A folder never goes into itself or below itself; a copy into its own
    /// subfolder copies the folder once, not its new copy. Answers the items that arrived.
    int TransferItems(CBurnFolder* target, const std::vector<std::int32_t>& uniqueIds, int effect);
    /// Whether the items can be moved into the folder: no folder among them is the folder itself
    /// or holds it, and none is the root.
    bool CanMoveInto(const CBurnFolder* target, const std::vector<std::int32_t>& uniqueIds) const;

    /// The basket folder, or the file with the folder holding it, whose entry has the number;
    /// searched from the root, depth first.
    void FindItemByUniqueID(std::int32_t id, CBurnFolder*& folder, CBurnFolder*& holder, CBurnFile*& file) const;
    // Disc usage.
    void QueueUsage(const DirEntryRefCountPtr& entry);
    void CommitPendingUsage();
    void ReleaseUsage(const DirEntryRefCountPtr& entry);
    void RefreshUsage(const CDirRefTable& entries);
    /// The model holds the new setting already; false (and the total unchanged) when a root item
    /// is named "Catalog" and the setting is on.
    bool ApplyIncludeCatalog(bool previous);
    void SetOutputMedia(int kind);

    // Storage and burning.
    int LoadBasket();
    int LoadBasketFrom(const std::u16string& path);
    bool SaveBasket();
    void SaveInBackground(const std::u16string& version, const std::u16string& path);
    /// Waits for running saves to end.
    void WaitForSaves();
    /// Asks whether to save an unsaved basket before the frame closes: true to close, false to
    /// stay open (Cancel, a cancelled file dialog or a failed save).
    bool AskSaveOnClose();
    bool CheckDiscPaths(const CBurnFolder* folder, std::u16string& offending) const;
    /// The catalogue's path of a basket file on the written disc.
    std::u16string CatalogDiscPath(const CBurnFolder* folder, const CBurnFile& file) const;
    /// Writes the catalogue records of the basket's catalogued files into "Catalog/70Vantor" of
    /// the folder; true when there was nothing to write.
    bool ExportCatalogToDisc(const std::u16string& tempFolder);
    /// 0 when the wizard ran, 1510 when one is open already, 139 for a disc path too long.
    int Burn();

private:
    void SetDirtyAfterRemoval();
    /// Items whose names the disc cannot take are left out and their paths gathered in tooLong.
    /// The unique numbers of the basket entries made (or merged into) go into added.
    int AddInto(CBurnFolder* folder, const CDirRefTable& diskEntries, int& storedAnswer, CBurnOperationSteps& steps,
                std::vector<std::u16string>& tooLong, std::vector<std::int32_t>& added);
    /// The answer for a clash of the disk entry's name in the folder; name may come back typed.
    int AskNameConflict(CBurnFolder* folder, const DirEntryRefCountPtr& disk, std::u16string& name,
                        int& storedAnswer);
    CBurnFolder* CopyFolder(CBurnFolder* target, const CBurnFolder& source, std::vector<const CBurnFolder*>& made);
    void ShareStep(DiscUsageItem& record, std::vector<std::pair<std::int64_t, double>>& queries,
                   std::vector<DiscUsageItem*>& queried);
    /// The catalogue's share of a catalogued file's record, its asset's number read.
    void CatalogShareStep(DiscUsageItem& record, std::int64_t assetId,
                          std::vector<std::pair<std::int64_t, double>>& queries, std::vector<DiscUsageItem*>& queried);
    void FetchStep(std::vector<std::pair<std::int64_t, double>>& queries, std::vector<DiscUsageItem*>& queried);
    void InsertTreeFolders(CBurnFolder* folder);
    void RefillList();
    int Message(UINT textId, UINT type, const std::u16string& argument = {}, UINT captionId = 647) const;
    bool SaveNow(const std::u16string& path);
    void InstallModel(std::unique_ptr<CBurnModel> model);

    IBurnControllerHost* m_host = nullptr;
    IBurnBasketView* m_view = nullptr;
    CBurnFolder* m_previous = nullptr;
    CBurnFolder* m_current = nullptr;
    std::unique_ptr<CBurnPersistenceEngine> m_engine;
    std::unique_ptr<CBurnModel> m_model;
    double m_usedBytes = 0;
    std::unordered_map<std::uint32_t, DiscUsageItem> m_usage;
    /// A basket file waiting to be counted, with what counting it asks of its entry, read while
    /// the file was being added and its entry was at hand.
    struct PendingUsage {
        DirEntryRefCountPtr entry;
        std::int32_t uniqueId = 0;
        std::uint32_t key = 0;
        double fileSize = -1;     // -1: not read yet (another file of the asset was read before it)
        bool catalogRead = false; // whether the two below were read, as counting with the catalogue needs
        bool outsideCatalog = false;
        std::int64_t assetId = 0;
    };
    /// The files added since the last count, and the assets among them whose size was read.
    struct PendingUsageList {
        // A vector, not an entry table: the table grows by a fixed step, so a large add would
        // copy it over and over.
        std::vector<PendingUsage> files;
        std::vector<std::uint32_t> readSlots; // open addressing over key + 1; 0 is free
        std::size_t read = 0;

        /// Room to mark that many more assets read without growing.
        void Reserve(std::size_t more);
        /// False when the asset's size was read for a file before (this call marks it read).
        bool MarkRead(std::uint32_t key);
        /// Starts fetching the asset's first slot ahead of its MarkRead.
        void Prefetch(std::uint32_t key) const;
        std::size_t FirstSlot(std::uint32_t key) const;
        void Clear();
    };
    PendingUsageList m_pending;
    bool m_initialising = false;
    bool m_closing = false;
    std::atomic<bool> m_dirty{false};

    std::mutex m_saveLock;
    std::condition_variable m_saveIdle;
    int m_busy = 0;
    std::vector<std::thread> m_saves;
};
