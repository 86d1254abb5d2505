#pragma once
// The catalogue's folder maintenance: every catalogued folder grouped by the kind of volume it
// lives on, with commands that delete a subtree's thumbnails, remove a subtree from the catalogue,
// remove the folders gone from disk and point a moved folder at its new place, the catalogue's
// size with the thumbnails' share as a chart, and the optimisation wizard. A worker fills the tree
// so the dialog shows at once; the commands run on the dialog's thread.

#include "catalog/interface/CDBRecords.h"
#include "filemodel/DirEntryRefCountPtr.h"
#include "ui/CDialog.h"

#include <QTreeWidgetItem>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class CAssetDatabase;
class CLocalProtocols;
class QLabel;
class QTimer;
class QTreeWidget;

namespace orquil::maintenance {

inline constexpr int IDD_FOLDER_MAINTENANCE = 6304;
inline constexpr int IDD_FOLDER_REBIND = 6310;

inline constexpr int IDC_FM_TREE = 6364;
inline constexpr int IDC_FM_DELETE_THUMBNAILS = 6375;
inline constexpr int IDC_FM_REMOVE = 6377;
inline constexpr int IDC_FM_REMOVE_MISSING = 6379;
inline constexpr int IDC_FM_REBIND = 6380;
inline constexpr int IDC_FM_OPTIMIZE = 6381;
inline constexpr int IDC_FM_LEGEND_REST = 6382;
inline constexpr int IDC_FM_LEGEND_THUMBNAILS = 6383;
inline constexpr int IDC_FM_ITEM_COUNT = 6384;
inline constexpr int IDC_FM_THUMBNAIL_COUNT = 6385;
inline constexpr int IDC_FM_REST_SIZE = 6386;
inline constexpr int IDC_FM_THUMBNAIL_SIZE = 6387;
inline constexpr int IDC_FM_TOTAL_SIZE = 6388;
inline constexpr int IDC_FM_CHART = 6390;
inline constexpr int IDC_FM_STATUS = 6392;
inline constexpr int IDC_FM_HELP = 11020;

inline constexpr int IDC_REBIND_NAME = 6396;
inline constexpr int IDC_REBIND_VOLUME = 6398;
inline constexpr int IDC_REBIND_SERIAL = 6399;
inline constexpr int IDC_REBIND_PATH = 6400;
inline constexpr int IDC_REBIND_CHOOSE = 6395;

// The commands of the buttons and of the item menu 6397.
inline constexpr int kCmdRemove = 11515;
inline constexpr int kCmdRemoveMissing = 11516;
inline constexpr int kCmdRebind = 11517;
inline constexpr int kCmdDeleteThumbnails = 11518;
inline constexpr int kFolderItemMenu = 6397;

// The status line's messages.
inline constexpr int kStatusFilling = 6283;
inline constexpr int kStatusDeletingThumbnails = 6284;
inline constexpr int kStatusRemoving = 6285;
inline constexpr int kStatusRemovingMissing = 6286;

/// An item's image is also its kind; every command dispatches on it.
enum FolderImage : int {
    kImageCatalog = 0,
    kImageLocalGroup = 1,
    kImageRemoteGroup = 2,
    kImageDiscGroup = 3, ///< the CD/DVD group and the removable group
    kImageLocalRoot = 4,
    kImageRemoteRoot = 5,
    kImageDiscRoot = 6, ///< a CD/DVD or removable root
    kImageFolder = 7,
    kImageFolderThumbnails = 8,
    kImageFolderMissing = 9,
    kImageFolderMissingThumbnails = 10,
    kImageVaultrineGroup = 11,
    kImageVaultrineRoot = 12,
};

/// What a root or folder item knows.
struct FolderItemData {
    int mounted = 0;   ///< the root's volume is present (local roots; folders inherit it)
    int available = 0; ///< may be rebound (not for offline discs and the online storage)
    std::shared_ptr<CDBFolderRec> folder;     ///< folder items only
    std::shared_ptr<CDBFolderRootRec> root;   ///< root items only
    std::u16string path; ///< root items: the disk path of the root
};

/// What the dialog asks of the data manager about places on disk.
class IFolderMaintenanceEntries {
public:
    virtual ~IFolderMaintenanceEntries() = default;
    struct Entry {
        std::u16string displayName;
        bool archive = false;
        bool online = false;
    };
    /// False when the path gives no directory entry.
    virtual bool Find(const std::u16string& path, Entry& entry) = 0;
    /// The catalogue folder-root ID of the place, made when missing; 0 on failure. The place's
    /// parent becomes a catalogued folder, which a rebind needs.
    virtual std::int64_t FolderRootIdOf(const std::u16string& path) = 0;
};

/// The data manager's entry of a path (null when there is none).
using FolderEntryResolver = std::function<DirEntryRefCountPtr(const std::u16string&)>;
/// Over the data manager's entries; an empty resolver gives entries that never exist.
std::unique_ptr<IFolderMaintenanceEntries> FolderMaintenanceEntriesOf(FolderEntryResolver resolve);

/// The tree item: the image is the kind, the data for roots and folders.
class CFolderTreeItem : public QTreeWidgetItem {
public:
    CFolderTreeItem(int image, const std::u16string& text);
    int Image() const { return m_image; }
    void SetImage(int image);
    FolderItemData* Data() { return m_data.get(); }
    void SetData(std::unique_ptr<FolderItemData> data) { m_data = std::move(data); }
    /// The number the group and catalogue items carry.
    int Number() const { return m_number; }
    void SetNumber(int number) { m_number = number; }

private:
    int m_image;
    int m_number = 0;
    std::unique_ptr<FolderItemData> m_data;
};

/// The slice boundary of the chart: walks counter-clockwise around the rectangle from the middle
/// of its left edge, one eighth of the way per 0.125 of share.
QPointF ChartBoundaryPoint(const QRectF& rect, double share);

class CDBFolderMaintenance : public orquil::ui::CDialog {
public:
    struct Setup {
        std::u16string catalogPath;
        FolderEntryResolver resolveEntry;
        std::u16string programKey; ///< holds "DBMaintWidth" and "DBMaintHeight"
        bool onlineRoots = false;  ///< list the online storage's roots
        /// The catalogue's protocols; null: the program's.
        CLocalProtocols* protocols = nullptr;
        /// Replaces the data manager's entries (tests).
        std::shared_ptr<IFolderMaintenanceEntries> entries;
    };
    CDBFolderMaintenance(Setup setup, QWidget* parent = nullptr);
    ~CDBFolderMaintenance() override;

    bool CatalogChanged() const { return m_catalogChanged; }
    bool ThumbnailsDeleted() const { return m_thumbnailsDeleted; }

    /// True while the fill worker, the statistics or the status pass runs.
    bool IsBusy() const;
    QTreeWidget* Tree() const { return m_tree; }
    CFolderTreeItem* CatalogItem() const { return m_rootItem; }
    /// Selects the item and updates the buttons.
    void SelectItem(CFolderTreeItem* item);
    /// Runs a command on the selected item, without its confirmation.
    void RunCommand(int command);
    /// The statistics as shown: items, thumbnails, thumbnail bytes, total bytes.
    struct Statistics {
        std::int32_t items = 0;
        std::int32_t thumbnails = 0;
        std::int64_t thumbnailBytes = 0;
        std::int64_t otherBytes = 0;
        std::int64_t totalBytes = 0;
        double share = 0;
    };
    Statistics GetStatistics() const { return m_stats; }
    /// Starts the fill again (after a rebind or the optimisation).
    void RefillFolderTree();

    /// The rebind dialog's run and the optimisation wizard's; tests script them.
    using RebindRunner = std::function<INT_PTR(CAssetDatabase*, const CDBFolderRec&, IFolderMaintenanceEntries*,
                                               QWidget*)>;
    static void SetRebindRunner(RebindRunner runner);
    using OptimizeRunner = std::function<bool(QWidget*, bool* restart)>;
    static void SetOptimizeRunner(OptimizeRunner runner);

protected:
    BOOL OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;
    void OnCancel() override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct FillNode;
    struct FillResult;

    void ClearFolderTree();
    void StartFill();
    void FillFolderTreeWorker();
    void AddChildFolders(FillNode& parent, std::int64_t parentId, const std::u16string& parentPath, int mounted,
                         int available, int& number);
    void UpdateFolderStates(FillNode& node, const std::u16string& parentPath, int type);
    void TakeFill(std::shared_ptr<FillResult> result);
    Statistics ComputeCatalogSizes(std::int32_t items) const;
    void RefreshStatistics();
    void ShowStatistics();

    void SetStatus(int message);
    void HideStatusWhenIdle();
    void UpdateButtons();
    bool Confirm(int command);
    void OnTreeContextMenu(const QPoint& pos);
    void RequestClose();

    void DeleteThumbnailsUnder(CFolderTreeItem* item);
    void RemoveFromCatalog(CFolderTreeItem* item);
    void RemoveMissingUnder(CFolderTreeItem* item);
    void RemoveFolderRecord(const CDBFolderRec& folder);
    std::int64_t TopFolderOf(const FolderItemData& data) const;
    CFolderTreeItem* GetSelectionAfterRemoval() const;
    CFolderTreeItem* Selected() const;

    Setup m_setup;
    std::unique_ptr<CAssetDatabase> m_db;
    std::shared_ptr<IFolderMaintenanceEntries> m_entries;
    QTreeWidget* m_tree = nullptr;
    QWidget* m_chart = nullptr;
    CFolderTreeItem* m_rootItem = nullptr;
    std::thread m_worker;
    std::atomic<bool> m_fillRunning{false};
    std::atomic<bool> m_statisticsRunning{false};
    std::atomic<bool> m_statusPassRunning{false};
    std::atomic<bool> m_stopRequested{false};
    bool m_closeRequested = false;
    QTimer* m_closeTimer = nullptr;
    int m_status = 0;
    Statistics m_stats;
    bool m_catalogChanged = false;
    bool m_thumbnailsDeleted = false;
    int m_width = 0;
    int m_height = 0;
};

/// Points a catalogued folder at a new place: shows the folder's name, its root's volume label and
/// serial and its catalogue path; the choice rebinds it. Ends with 1 only after a rebind.
class CDBFolderRebindDlg : public orquil::ui::CDialog {
public:
    CDBFolderRebindDlg(CAssetDatabase* db, CDBFolderRec folder, IFolderMaintenanceEntries* entries,
                       QWidget* parent = nullptr);

    /// The folder picker (title, start folder); empty when cancelled. Tests script it.
    using FolderChooser = std::function<std::u16string(QWidget*, const std::u16string&, const std::u16string&)>;
    static void SetFolderChooser(FolderChooser chooser);

    /// Chooses the place and rebinds: 1 on success, 0 on failure or cancel. The dialog's command
    /// ends the dialog with that result once a place was chosen.
    int OnChooseLocation();

protected:
    BOOL OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    void LoadFolderDetails();

    CAssetDatabase* m_db;
    CDBFolderRec m_folder;
    IFolderMaintenanceEntries* m_entries;
    bool m_placeChosen = false; ///< the last picker run gave a place
};

} // namespace orquil::maintenance
