#pragma once
// The browser's file list window: the entries of one controller as rows of the grouped list, in
// six view modes, with collapsible group headers, an owner-drawn column header, the details grid,
// the empty-list text and a busy indicator. It holds no item data: every name, text, colour and
// picture comes from the controller.

#include "browser/CThumbnail.h"
#include "browser/ThumbFetchQueue.h"
#include "filemodel/browse/CVisibleRangeArray.h"
#include "ui/CGroupingListCtrl.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <string>
#include <vector>

class CDC;
class CEZSnakeCtrl;
class CFileListControllerBase;
class CGroupTable;
class CLabelEdit;
class IAFLThumnailController;
class QMenu;

/// What the list window asks of the browser's controller beyond the controller base and
/// IAFLThumnailController. A controller that does not implement it gets the answers noted here.
class IAFLListHost {
public:
    virtual ~IAFLListHost() = default;
    /// The group's caption; without a host, the label of the controller's group table.
    virtual BOOL GetGroupCaption(int group, std::u16string& text) = 0;
    /// The unique ID of the entry at (group, item); -1 when there is none.
    virtual std::int32_t GetEntryId(int group, int item) = 0;
    /// The column text of the entry at (group, item).
    virtual BOOL GetColumnText(int group, int item, int column, std::u16string& text) = 0;
    /// The name of the catalogue category with the identifier; FALSE when there is none.
    virtual BOOL GetCategoryName(std::int32_t id, std::u16string& name) = 0;
    /// The cell layout changed: hot spots move with it.
    virtual void LayoutHotSpots() {}
    /// The thumbnail size control follows the list's input state.
    virtual void EnableThumbnailSizeControl(BOOL enable) { (void)enable; }
    /// A right click (or the menu key) on an item or on empty space, in client coordinates.
    virtual void ShowContextMenu(POINT clientPoint) { (void)clientPoint; }
};

/// One group as the rows show it: its caption and its number of items.
struct AFLGroupShape {
    std::u16string caption;
    int count = 0;
};

/// Messages of the file list window beyond the grouped list's.
inline constexpr UINT AFLM_TOCCOUNTTEXTS = WM_USER + 0x13;
inline constexpr UINT AFLM_TOCCAPTION = WM_USER + 0x15;
inline constexpr UINT AFLM_COLUMNSREORDERED = WM_USER + 0x16;
/// The rename edit reports its end (CLabelEdit); the list opens the edit on its edit row.
inline constexpr UINT AFLM_ENDRENAME = WM_USER + 0x33;
inline constexpr UINT AFLM_BEGINRENAME = WM_USER + 0x34;
/// The rename delay's and the type-ahead buffer's timers.
inline constexpr UINT_PTR AFL_RENAME_TIMER = 700;
inline constexpr UINT_PTR AFL_TYPEAHEAD_TIMER = 699;
/// Hover tracking (the pointer rested 400 ms over the list).
inline constexpr UINT_PTR AFL_HOVER_TIMER = 698;
/// Commands of the list's group menu.
inline constexpr UINT ID_COLLAPSE_ALL_GROUPS = 12260;
inline constexpr UINT ID_EXPAND_ALL_GROUPS = 12261;
/// The busy indicator's step timer.
inline constexpr UINT_PTR AFL_BUSY_TIMER = 690;

/// The bundle's icon resource as an image of size x size; null when it has no such image.
QImage AflLoadIcon(UINT id, int size);

/// A caption shortened to the width: a path keeps its first and last parts around "...", other
/// text (and a path still too wide) ends with "...".
QString AflShortenCaption(const QString& caption, const QFontMetrics& metrics, int width);

class CAdvancedFileListCtrl : public CGroupingListCtrl {
public:
    static constexpr int ListId = 114;
    static constexpr int BusyIndicatorId = 0xFFFF;
    static constexpr int DefaultEmptyTextId = 1319;

    /// The controller owns the window; a controller that also implements IAFLThumnailController
    /// or IAFLListHost is asked through them too.
    explicit CAdvancedFileListCtrl(CFileListControllerBase* controller, QWidget* parent = nullptr);
    ~CAdvancedFileListCtrl() override;

    /// Creates the window "Advanced File List" of the grouped list's class.
    BOOL Create(const RECT& rect, QWidget* parent, int id = ListId);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Grouped-list virtual operations.
    int HitTest(POINT& point, int* row, int* kind, int* part, int ignoreMargin) override;
    COLORREF GetBkColor() const override;
    void SetItemSpacing(int extra) override;
    int MeasureItemText(int row) override;
    BOOL GetGroupName(int group, std::u16string& text) override;
    void DrawItem(CDC* dc, const RECT& rect, int row) override;
    int HitTestItem(POINT point, int row) override;
    int HitTestGroupHeader(POINT point, int row) override;
    void DrawOverlay(CDC* dc) override;

    // Rows.
    void LoadRows(CGroupTable& groups);
    /// Rows for the groups in order; ungrouped lists pass one shape and grouped false.
    void LoadRows(const std::vector<AFLGroupShape>& groups, bool grouped);
    void SaveCollapsedGroups();
    void ResetContents();
    const std::vector<std::u16string>& GetSavedCollapsedCaptions() const { return m_collapsedCaptions; }

    // View.
    void ApplyViewMode();
    void OnViewSettingsChanged();
    void SetDisplayGamma();
    void UpdateThumbnailCellSize();
    /// The margin taken off every side of an item cell for the current layout.
    int GetCellMargin() const;
    void GetThumbnailBoxSize(SIZE& size);
    BOOL GetItemGroupAndIndex(int row, int& group, int& item) const;
    /// The row's position counted over all groups without header rows; -1 for a header or no row.
    int FlatItemIndex(int row) const;

    // Selection.
    void SelectItemRelative(int kind);
    void SelectAndFocusItem(int row);
    void ProcessTypeAhead();
    /// Repaints every row of the entry that lies in the visible range; answers those rows.
    std::vector<int> RepaintEntryRows(std::int32_t entryId);

    // Thumbnail requests.
    /// TRUE with a copy of the visible ranges when they changed since the last call.
    BOOL GetVisibleRanges(CVisibleRangeArray& out);
    /// The {group, first item, last item} runs in view (thumbnail views).
    std::vector<IntTriple> VisibleTriples() const;

    // Input.
    void EnableInput(BOOL enable);
    BOOL IsInputEnabled() const { return m_enabled; }

    // Drawing and header.
    void ShowBusyIndicator(BOOL show);
    CEZSnakeCtrl* GetBusyIndicator() const { return m_busyIndicator; }
    void RedrawAll();
    void SetEmptyText(int stringId, int parameter, BOOL showIcon);
    /// The empty-list message as it is drawn; empty when nothing is drawn.
    std::u16string GetEmptyText();
    BOOL GetScopeDescription(int kind, int parameter, std::u16string& text);
    void ApplyColorScheme();
    void InsertColumns();
    void DeleteAllColumns();
    void UpdateHeaderItems();
    void AutoSizeColumn(int column);
    void AutoSizeAllColumns();
    void SaveColumnOrder();
    void SetColumnOrderArray(const std::vector<int>& order);
    /// The header item's sort image: -1 none, 0 ascending, 1 descending.
    int GetHeaderSortImage(int column) const;
    /// Draws one header item (the owner drawing of the column header).
    void DrawHeaderItem(CDC* dc, const RECT& rect, int column, bool pressed);
    /// Where the rename edit of the row goes, in client coordinates; FALSE when the row has none.
    BOOL GetLabelEditRect(RECT& rect, const std::u16string& text, int row);
    /// `FitLabel`: TRUE when the text needs several lines (the rectangle then grows to hold them).
    BOOL FitLabel(RECT& rect, const std::u16string& text, int margin) const;

    const QFont& GetItemFont() const { return m_itemFont; }
    const QFont& GetPlainFont() const { return m_plainFont; }
    const QFont& GetBoldFont() const { return m_boldFont; }
    /// The rename edit's line height: the plain font's.
    int GetRenameEditHeight() const { return m_plainHeight; }
    CAFLThumbnail& GetPainter() { return m_thumbnail; }
    int GetHotHeaderRow() const { return m_hotHeaderRow; }
    void SetHotHeaderRow(int row, POINT point)
    {
        m_hotHeaderRow = row;
        m_hotPoint = point;
    }
    /// The count text of a group header row.
    std::u16string GroupCountText(const Item_Tag& header) const;
    int IsSelectionChangePending() const { return m_selectionChangedPending; }

    // Input (CAdvancedFileListCtrlInput.cpp).
    /// Checks a new name and warns about a bad one; the program installs its shell's check.
    using NameValidator = std::function<BOOL(HWND owner, std::u16string_view name)>;
    static void SetNameValidator(NameValidator validator);
    /// The open rename edit; null when none is open.
    CLabelEdit* GetRenameEdit() const { return m_renameEdit; }
    const std::u16string& GetTypeAheadText() const { return m_typeAhead; }
    /// The group header's menu: sub-menu 5 of menu 410, the collapse and expand commands enabled
    /// by the groups' state; null without the resource.
    std::unique_ptr<QMenu> MakeGroupHeaderMenu(QWidget* parent = nullptr);
    int GetHoverRow() const { return m_hoverRow; }
    int GetHotItemRow() const { return m_hotItemRow; }

protected:
    int OnCreate() override;
    void OnDestroy() override;
    void OnPaint(CDC* dc) override;
    void OnSize(int cx, int cy) override;
    /// Enter and key releases are not translated by the window layer: they arrive here.
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    /// Typed characters reach the type-ahead search (the window layer sends key codes only).
    bool event(QEvent* event) override;

private:
    bool HandleInputMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    void OnListLButtonDown(WPARAM flags, POINT point);
    void OnListLButtonUp(WPARAM flags, POINT point);
    void OnListLButtonDblClk(POINT point);
    bool OnListRButtonDown(POINT point);
    bool OnListRButtonUp(POINT point);
    void OnListContextMenu(POINT screen, bool keyboard);
    void OnListMouseOverItem(int row, POINT content);
    void OnListMouseHover();
    void OnListMouseLeave();
    void BeginRename();
    void EndRename(int row, int unchanged);
    void FinishRenameEdit();
    /// The item's cell less the margin (in view 5 the first column only), in client coordinates.
    RECT ReducedCell(int row) const;
    POINT ThumbnailBoxOrigin(int row) const;
    void StartHoverTracking();
    void SetHotRows(int headerRow, int row);
    /// Makes the row the only selected one and the focus, scrolls to it and tells the controller.
    void SelectOnlyRow(int row);
    void CreateFonts();
    void OnVisibleRangeChanged();
    void UpdateVisibleRanges();
    void SyncDuplicateRows(int row, BOOL all);
    int CellMarginFor(int layout) const;
    unsigned StateFlags(int row, int flat) const;
    void SetItemColors(int row, int column, COLORREF& back, COLORREF& text) const;
    COLORREF NormalBackground(int group, int flat) const;
    void DrawThumbnailItem(QPainter& painter, const RECT& cell, int row);
    /// The controller's overlays over a thumbnail or tile cell.
    void DrawItemOverlays(QPainter& painter, const RECT& cell, int row);
    void DrawDetailsRow(QPainter& painter, const RECT& cell, int row, bool withThumbnail);
    void DrawDetailsCell(QPainter& painter, const RECT& cell, int row, int column, bool withThumbnail);
    void DrawListItem(QPainter& painter, const RECT& cell, int row);
    void DrawIconsItem(QPainter& painter, const RECT& cell, int row);
    void DrawGroupHeader(QPainter& painter, const RECT& cell, int row);
    void DrawDetailsGrid(CDC* dc);
    void DrawEmptyText(CDC* dc);
    BOOL EntryText(int row, int column, std::u16string& text) const;
    QImage ItemIcon(int row, bool large) const;
    int HitTestDetailsItem(POINT point, int row) const;
    int HitTestListItem(POINT point, int row) const;
    int HitTestIconsItem(POINT point, int row) const;
    int HitTestThumbnailItem(POINT point, int row) const;
    RECT HeaderItemRect(int column) const;
    int NameColumnLeft() const;

    CFileListControllerBase* m_pController;
    IAFLListHost* m_pHost;
    IAFLThumnailController* m_pThumbs;
    int m_selectionChangedPending = 0;
    CAFLThumbnail m_thumbnail;
    CEZSnakeCtrl* m_busyIndicator = nullptr;
    int m_emptyTextDrawn = 0;
    int m_emptyTextBottom = 0;
    QFont m_itemFont;
    QFont m_plainFont;
    QFont m_boldFont;
    int m_plainHeight = 0;
    QImage m_painterIcon;
    QImage m_sortArrows[2];
    int m_hotHeaderRow = -1;
    POINT m_hotPoint{-1, -1};
    int m_emptyTextId = DefaultEmptyTextId;
    int m_emptyTextParameter = -1;
    int m_emptyTextIcon = 0;
    mutable std::mutex m_csRanges;
    CVisibleRangeArray m_visibleRanges;
    int m_rangesChanged = 0;
    std::vector<std::u16string> m_collapsedCaptions;
    int m_smallIconWidth = 16;
    int m_enabled = 1;
    int m_thumbMargin = 0;
    int m_extraWidth = 0;
    int m_sizingCells = 0;
    std::vector<int> m_headerSortImage;
    // Input state.
    CLabelEdit* m_renameEdit = nullptr;
    std::u16string m_typeAhead;
    std::size_t m_typeAheadDone = 0;
    int m_dragStarted = 0;
    int m_ctrlHoverItem = -1;
    int m_hoverRow = -1;
    POINT m_hoverPoint{-1, -1};
    POINT m_lastMovePoint{-1, -1};
    int m_hotItemRow = -1;
    int m_tracking = 0;
};
