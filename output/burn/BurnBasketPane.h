#pragma once
// The burn basket inside the Manage frame's basket pane: a tool bar with the basket commands and
// the output-media list, the basket's folder tree beside its file list, and the size gauge.

#include "core/Observable.h"
#include "output/burn/BurnController.h"
#include "output/burn/BurnFileList.h"
#include "output/burn/BurnMediaItems.h"

#include <QColor>
#include <QDialog>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class CBrowser;
class CBurnBasketBar;
namespace orquil::options {
class CGenericStatusDlg;
}
class QAbstractScrollArea;
class QAction;
class QPushButton;
class QCheckBox;
class CFileListCtrl;
class QScrollBar;
class QComboBox;
class QMenu;
class QMimeData;
class QLabel;
class CSimpleSplitter;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

/// One filled stretch of the gauge's bar.
struct GaugeBand {
    int from = 0;
    int to = 0;
    QColor colour;
    /// A blend from `start` into `colour`.
    bool blend = false;
    QColor start;
};
/// The gauge's bar for an inner width: green up to 80 %, yellow up to 95 %, red beyond, each
/// change blended over 60 pixels.
std::vector<GaugeBand> GaugeBands(int width, double used, double capacity);

class CBurnSizeCtrl final : public QWidget {
public:
    explicit CBurnSizeCtrl(QWidget* parent = nullptr);
    void SetCapacity(double bytes);
    void SetUsed(double bytes);
    double GetCapacity() const { return m_capacity; }
    double GetUsed() const { return m_used; }
    QSize sizeHint() const override { return {200, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_capacity = 0;
    double m_used = 0;
};

/// The cancellable window of a long add or load: the item being taken and a Cancel button.
class CBurnProgressDialog final : public QDialog {
public:
    explicit CBurnProgressDialog(QWidget* parent = nullptr);
    void SetPath(const std::u16string& path);
    QString Path() const;
    bool CancelRequested() const { return m_cancelled; }
    void reject() override { m_cancelled = true; }

private:
    QLabel* m_path = nullptr;
    bool m_cancelled = false;
};

/// The basket's own options: whether the catalogue's copy of the files' records goes on the disc.
class CBurnBasketOptionsDlg final : public QDialog {
public:
    enum : int { kIdText = 10432, kIdIncludeCatalog = 10431 };
    CBurnBasketOptionsDlg(CBurnController& controller, QWidget* parent = nullptr);
    QCheckBox* IncludeCatalogBox() const { return m_include; }
    bool Changed() const { return m_changed; }
    /// Keeps the dialog open when the controller refuses the setting (its flag goes back).
    void accept() override;

private:
    CBurnController& m_controller;
    QCheckBox* m_include = nullptr;
    bool m_initialised = false;
    bool m_changed = false;
};

/// The colours of a tree item drawn selected or drop-highlighted, from the current colour scheme:
/// the selection text, and its background while the tree has the focus or the item is the drop
/// target, the quieter one otherwise.
struct BurnTreeItemColours {
    QColor text;
    QColor background;
};
BurnTreeItemColours BurnTreeSelectionColours(bool treeFocused, bool dropHighlighted);

/// Holds one of the basket's views. Its scroll bars are the program's own (control id 59920,
/// drawn by the program's style) in place of the view's, and the square between them takes the
/// colour scheme's colour.
class CBurnViewWrapper final : public QWidget {
public:
    static constexpr int kScrollBarId = 59920;
    static constexpr int kCornerColour = 22;
    CBurnViewWrapper(QAbstractScrollArea* view, QWidget* parent);
    /// A view of several scrolling parts (the file list's per-mode views): each part gets the
    /// program's bars, and the active one is the part shown.
    CBurnViewWrapper(QWidget* content, std::vector<QAbstractScrollArea*> parts,
                     std::function<QAbstractScrollArea*()> active, QWidget* parent);
    QWidget* Content() const { return m_content; }
    /// The scrolling part shown now.
    QAbstractScrollArea* View() const { return m_active ? m_active() : m_view; }
    QScrollBar* VerticalBar() const;
    QScrollBar* HorizontalBar() const;
    QWidget* Corner() const;
    /// The scheme's colours again (at creation and when the system's colours change).
    void ApplyScheme();

protected:
    void changeEvent(QEvent* event) override;

private:
    struct Bars {
        QAbstractScrollArea* view;
        QScrollBar* vertical;
        QScrollBar* horizontal;
        QWidget* corner;
    };
    void Install(QAbstractScrollArea* view);
    const Bars* BarsOf(QAbstractScrollArea* view) const;

    QAbstractScrollArea* m_view = nullptr;
    QWidget* m_content = nullptr;
    std::function<QAbstractScrollArea*()> m_active;
    std::vector<Bars> m_bars;
};

/// The program's basket pane contents; installed into every Manage frame.
void InstallBurnBasket();

/// The pane's widget with its controller (for the program and its tests).
class CBurnBasketPane final : public QWidget, public Observer, private IBurnBasketView, private IBurnControllerHost {
public:
    CBurnBasketPane(CBrowser* frame, IEntryDataManager* data, QWidget* parent = nullptr);
    ~CBurnBasketPane() override;

    CBurnController& Controller() { return m_controller; }
    CBurnSizeCtrl* Gauge() const { return m_gauge; }
    QComboBox* MediaBox() const { return m_media; }
    QTreeWidget* FolderTree() const { return m_tree; }
    /// The file list's controller and its window.
    CBurnFileListCtrl* FileList() const { return m_fileList.get(); }
    CFileListCtrl* FileListWindow() const { return m_list; }
    CBurnViewWrapper* TreeWrapper() const { return m_treeWrapper; }
    CBurnViewWrapper* ListWrapper() const { return m_listWrapper; }
    /// The folder a drag is over: drawn drop-highlighted.
    bool IsDropHighlighted(const CBurnFolder* folder) const { return folder && folder == m_hovered; }
    /// The tree's background and text from the colour scheme (at creation and when the system's
    /// colours change).
    void ApplySchemeColours();
    const std::vector<BurnMediaItem>& MediaItems() const { return m_items; }
    /// Refills the output-media list from the writers, keeping the chosen writer and kind.
    void SetDrives(const std::vector<BurnDrive>& drives);
    void RefreshDrives();
    /// Where RefreshDrives finds the writers; the disc library's own list without one.
    static void SetDriveSource(std::function<std::vector<BurnDrive>()> source);
    void RemoveSelected();
    bool HasSelection() const;
    /// Selects the list's tagged items (only those; the rest lose their selection).
    void SelectTagged();
    /// Remove and Rename: the tree has the focus, or the list has it with a selection.
    bool CanRemoveOrRename() const;
    /// The browser's selection goes into the basket's current folder (Add Selection).
    bool CanAddSelection() const;
    void AddSelection();
    /// Rename: edits the current folder's name in the tree, or the selected item's in the list.
    void RenameCommand();
    /// Enables the tool bar's commands and the Burn button for the basket as it stands.
    void RefreshCommandStates();
    QAction* CommandAction(UINT id) const
    {
        const auto found = m_commands.find(id);
        return found == m_commands.end() ? nullptr : found->second;
    }
    QPushButton* BurnButton() const { return m_burnButton; }
    /// The selected items to the clipboard (effect 2 cut, 3 copy), and the clipboard's basket
    /// items into the current folder.
    void CopySelection(int effect);
    void CopySelection(int effect, bool fromTree);
    /// A folder cut from the tree is greyed until the clipboard no longer holds the cut; the
    /// check runs every second.
    bool IsCutGreyed(CBurnFolder* folder) const;
    QTimer* CutTimer() const { return m_cutTimer; }
    void OnCutTimer();
    /// A drag held over a collapsed folder of the tree for a second expands it.
    QTimer* HoverTimer() const { return m_hoverTimer; }
    void OnHoverTimer();
    /// The drag's pointer is over this folder of the tree (null: over none).
    void DragHover(CBurnFolder* folder);
    /// The mouse buttons held during a drag over the tree: pressing both at once turns the
    /// hovered folder open or closed there and then.
    void DragButtons(Qt::MouseButtons buttons);
    /// Where rows dragged within the list would go: before that row, the row count for the end,
    /// -1 while no such drag is over the list. The list draws its insertion line there.
    int InsertionRow() const { return m_insertRow; }
    /// The drag's pointer is at that point of the list's viewport; a point outside, a copy, a
    /// folder row or data from elsewhere takes the marker away.
    void DragOverList(const QPoint& inList, bool ownMove);
    void Paste();
    /// The selected items of the folder tree or of the file list as the clipboard or a drag
    /// (effect 1) carries them; null with nothing selected.
    QMimeData* SelectionData(int effect, bool fromTree) const;
    /// Basket items dropped on a folder: moved, or copied when copy; false for data without them.
    bool DropBasketItems(const QMimeData* data, CBurnFolder* target, bool copy);
    /// A file chooser stand-in for tests: the path the next Load or Save dialog answers.
    void SetFileChooser(std::function<bool(bool, std::u16string&)> chooser) { m_chooser = std::move(chooser); }
    std::vector<std::pair<UINT, WPARAM>> PostedToBar() const { return m_posted; }
    /// Tests see the long-operation window each time it is shown or refreshed.
    void SetLongOperationObserver(std::function<void(CBurnProgressDialog&)> observer)
    {
        m_progressObserver = std::move(observer);
    }
    CSimpleSplitter* Splitter() const { return m_splitter; }
    /// Sorts the file list by one of its columns (at first 0 name, 1 size, 2 location): the sort
    /// column already turns the direction round, another starts ascending. The basket's own
    /// order is dropped.
    void SortBy(int column);
    /// Sorts by a field: a change of field starts ascending.
    void SortByField(METADATA_TAG tag);
    int SortColumn() const;
    /// The field's name in menus, its number where no name is at hand.
    std::u16string FieldTitle(METADATA_TAG tag) const;
    bool SortDescending() const;
    /// Sets the direction and sorts again; the basket's own order is dropped.
    void SetSortDescending(bool descending);
    /// Moves the selected files of the list, in their order, before the row (-1: to the end);
    /// the basket then keeps this order of its own.
    void MoveSelectedRowsBefore(int row);
    /// The context menus of the folder tree (over the folder) and of the file list.
    QMenu* TreeMenu(CBurnFolder* folder);
    QMenu* ListMenu();
    /// The list's commands by number (view modes, pickers, sorting, removing every row).
    void ListCommand(UINT id);
    /// The menu of the list's column header: what the view shows and the sort property.
    QMenu* HeaderMenu();
    /// The pickers of the list, replaceable by tests. fields: the column picker (tilesMode -1) or
    /// the tiles picker (0 the lines under thumbnails, 1 the tile lines) over the list's
    /// options, true when the choice was stored; sortProperty: the field to sort by, true on OK.
    struct ListPickers {
        std::function<bool(CBurnFileListCtrl& list, int tilesMode, QWidget* parent)> fields;
        std::function<bool(IEntryDataManager* data, METADATA_TAG& tag, QWidget* parent)> sortProperty;
    };
    static void SetListPickers(ListPickers pickers);
    /// The property last picked to sort by; -1 while none was.
    METADATA_TAG PickedSortProperty() const { return m_pickedSort; }
    /// The basket options dialog, modally; the focus then goes to the file list.
    void ShowOptions();
    /// Tests see the options dialog before it runs.
    void SetOptionsObserver(std::function<void(CBurnBasketOptionsDlg&)> observer)
    {
        m_optionsObserver = std::move(observer);
    }
    /// The tree and list shares in units of 1/32768, as they are stored; the stored ones while
    /// the pane has not been laid out.
    std::array<std::int32_t, 2> PaneProportions() const;
    /// The frame's notices, through the basket bar (from any thread): entries changed (15) drop the thumbnails of the
    /// basket's files made from them, redraw the list and refresh their disc usage; display
    /// options changed (37) restyle the list and the tree; a scope browsed again (40) shows the
    /// current folder again. Acted on from the pane's thread.
    bool Update(Observable* observable, void* hint) override;
    void OnFrameNotice(int code, const CDirRefTable& entries, DWORD flags);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // IBurnBasketView
    void TreeReset(CBurnFolder* root) override;
    void TreeFolderInserted(CBurnFolder* parent, CBurnFolder* folder) override;
    void TreeFolderDeleted(CBurnFolder* folder) override;
    void TreeFolderRenamed(CBurnFolder* folder) override;
    void TreeSelect(CBurnFolder* folder) override;
    void ListShow(CBurnFolder* folder, const CDirRefTable& entries) override;
    int ListFocusedRow() override;
    void ListFocusRow(int row) override;
    void ListFocusEntry(const DirEntryRefCountPtr& entry) override;
    void ListSelect(const std::vector<std::int32_t>& uniqueIds) override;
    bool TreeHasFocus() override;
    /// A new folder's name is edited at once: in the tree when it has the focus, else in the list.
    void BeginLabelEdit(const DirEntryRefCountPtr& entry, bool inTree) override;
    void GaugeUsed(double bytes) override { m_gauge->SetUsed(bytes); }
    void GaugeCapacity(double bytes) override { m_gauge->SetCapacity(bytes); }
    void PostToBar(UINT message, WPARAM wParam) override;
    // IBurnControllerHost
    HWND GetMainWindow() override;
    /// The modal status window of a background save, from its start message to its end message.
    void RunSaveStatus();
    IEntryDataManager* GetDataManager() override { return m_data; }
    bool BrowseForBasketFile(bool open, std::u16string& path) override;
    bool RunBurnWizard(CBurnController& controller, std::u16string& discFolder) override;
    void GoToDiscFolder(const std::u16string& folder) override;
    std::u16string GetTempFolder() override;
    bool ConfirmOpenInViewer() override;
    void OpenViewer(const CDirRefTable& entries, int index) override;
    bool GetIncludeCatalogOption() override;
    void SetIncludeCatalogOption(bool include) override;
    IBurnCatalogExport* GetCatalogExport() override;
    IBurnCatalog* GetCatalog() override;
    bool GetHideExtensions() override { return m_hideExtensions; }
    void ShowLongOperation(const std::u16string& path, bool refreshPath) override;
    bool LongOperationCancelled() override;
    void EndLongOperation() override;

    void BuildWidgets();
    void OnMediaChosen(int index);
    QTreeWidgetItem* ItemOf(CBurnFolder* folder) const;
    void AddPaths(const std::vector<std::u16string>& paths, CBurnFolder* target = nullptr);
    /// The folder under a point of the pane: a folder of the tree or a folder row of the list;
    /// null elsewhere.
    CBurnFolder* FolderAt(const QPoint& inPane, int* listRow = nullptr) const;
    void StartListDrag();
    /// The rows of the list in their order.
    CDirRefTable ListedEntries() const;

    CBrowser* m_frame;
    IEntryDataManager* m_data;
    CBurnController m_controller;
    QTreeWidget* m_tree = nullptr;
    std::unique_ptr<CBurnFileListCtrl> m_fileList;
    CFileListCtrl* m_list = nullptr;
    CBurnViewWrapper* m_treeWrapper = nullptr;
    CBurnViewWrapper* m_listWrapper = nullptr;
    CBurnSizeCtrl* m_gauge = nullptr;
    QComboBox* m_media = nullptr;
    CSimpleSplitter* m_splitter = nullptr;
    std::array<std::int32_t, 2> m_ratio{2, 8};
    bool m_hideExtensions = false;
    bool m_splitApplied = false;
    CBurnProgressDialog* m_progress = nullptr;
    QPoint m_dragStart{-1, -1};
    std::function<void(CBurnProgressDialog&)> m_progressObserver;
    std::function<void(CBurnBasketOptionsDlg&)> m_optionsObserver;
    std::unique_ptr<IBurnCatalogExport> m_catalogExport;
    std::unique_ptr<IBurnCatalog> m_catalog;
    std::vector<BurnMediaItem> m_items;
    std::function<bool(bool, std::u16string&)> m_chooser;
    std::vector<std::pair<UINT, WPARAM>> m_posted;
    orquil::options::CGenericStatusDlg* m_saveStatus = nullptr;
    std::map<UINT, QAction*> m_commands;
    QPushButton* m_burnButton = nullptr;
    QTimer* m_stateTimer = nullptr;
    QMetaObject::Connection m_focusWatch;
    bool m_filling = false;
    bool m_drivesListed = false;
    QTimer* m_cutTimer = nullptr;
    QTimer* m_hoverTimer = nullptr;
    CBurnFolder* m_hovered = nullptr;
    bool m_bothButtons = false;
    METADATA_TAG m_pickedSort = -1;
    int m_insertRow = -1;
    CBurnFolder* m_cut = nullptr;
};
