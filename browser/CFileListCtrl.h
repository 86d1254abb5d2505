#pragma once
// The plain file list used by every list of the program but the browser's own: a virtual list
// view over a controller. The controller answers every count, name, text, colour and thumbnail at
// draw time; thumbnails and tiles are drawn by the thumbnail painter, the other views by the
// style. Grid navigation, Shift ranges, type-ahead and in-place rename are replaced here;
// subclasses replace the input slots and call these versions.

#include "browser/CLabelEdit.h"
#include "browser/CMyDropTarget.h"
#include "browser/CThumbnail.h"
#include "browser/FileListImageLists.h"
#include "browser/IRequestHandler.h"
#include "options/FileListOptions.h"
#include "platform/widgets/CListViewControl.h"

#include <QFont>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

class CEZSnakeCtrl;
class CFileListControllerBase;
class QLineEdit;

/// What the list shows in its view style, filled by its controller when the view is applied.
struct FileListDisplaySettings {
    static constexpr int kSwitchCount = 10;
    /// Overlays: metadata, category, audio, ratings, tagged, auto-rotate, developed, edited,
    /// geotagged, label.
    BOOL switches[kSwitchCount] = {};
    std::vector<CTilesInfo> thumbsFields;
    std::vector<CTilesInfo> tilesFields;
    std::vector<CTilesInfo> infoTipFields;
    std::vector<FileListColumnInfo> columns;
    int valid = 0;
};

/// Sent to the parent before the list paints.
inline constexpr UINT WM_FILELIST_BEFORE_PAINT = 0x464;

class CFileListCtrl : public CListViewControl, public IRequestHandler {
public:
    static constexpr int kDefaultEmptyTextId = 1319;
    static constexpr int kRenameCaptionId = 1109;
    static constexpr int kTypeAheadResetMs = 600;
    /// Window timers: the type-ahead buffer's reset, the rename edit's (re)opening, the busy indicator's step.
    static constexpr UINT_PTR kTypeAheadTimerId = 1;
    static constexpr UINT_PTR kRenameTimerId = 2;
    static constexpr UINT_PTR kBusyTimerId = 3;
    /// Shade of the sort column: each channel averaged with this grey.
    static constexpr int kSortShadeGrey = 239;
    static constexpr int kBusyIndicatorId = 0xFFFF;
    /// The size of the info-tip text the controller fills.
    static constexpr int kInfoTipBufferSize = 1024;

    explicit CFileListCtrl(QWidget* parent = nullptr);
    ~CFileListCtrl() override;

    // Own slots; subclasses replace them and call these versions.
    virtual BOOL Create(QWidget* parent, int id, CFileListControllerBase* controller, BOOL clientEdge,
                        const RECT& rect = RECT{0, 0, 400, 300});
    virtual BOOL ExtendSelectionTo(int index);
    virtual int GetNavigationTarget(UINT key, int from);
    /// TRUE when the press was taken (no default handling follows).
    virtual BOOL HandleLButtonDown(UINT flags, POINT point);
    /// TRUE when the key was taken.
    virtual BOOL HandleKeyDown(UINT key, UINT repeat, UINT flags);
    virtual void HandleItemDoubleClick(int item, POINT point);

    // For owners and controllers.
    void ApplyViewMode();
    void ApplyOptions();
    void RefreshThumbnailLayout();
    void ReloadItems(int focusIndex);
    void ReloadItemCount();
    void SetCurrentItem(int index, BOOL select);
    int GetCurrentItem() const { return m_currentItem; }
    void DeselectAll();
    void SetShiftAnchor(int index) { m_shiftAnchor = index; }
    int GetShiftAnchor() const { return m_shiftAnchor; }
    void SaveSelection();
    void RestoreSelection();
    void RedrawItemNow(int index);
    void ClearDropHighlight();
    /// The insertion mark of a drag (bar and ticks), painted in red over the items; empty removes it.
    void SetDropIndicator(const std::vector<RECT>& rects);
    const std::vector<RECT>& GetDropIndicator() const { return m_dropIndicator; }
    int GetRowsPerPage() const { return m_rowsPerPage; }
    int GetItemsPerRow() const { return m_itemsPerRow; }
    void GetThumbnailBoxSize(SIZE& size);
    void GetThumbnailBoxRect(RECT& rect);
    BOOL GetItemThumbnailRect(RECT& rect, int index);
    BOOL IsItemVisible(int index);
    void UpdateColumns(BOOL rebuild);
    void AutoSizeColumn(int column);
    void AutoSizeAllColumns();
    void SaveColumnOrder();
    void SetEmptyTextId(int id) { m_emptyTextId = id; }
    int GetEmptyTextId() const { return m_emptyTextId; }
    std::u16string GetEmptyText() const;
    CFileListControllerBase* GetController() const { return m_pController; }
    const FileListImageLists* GetImageLists() const { return m_imageLists.get(); }
    /// The painter state bits of an item.
    unsigned GetPainterState(int item, UINT listState) const;
    /// The background of an unselected item: its colour-label tint, or the list's colour.
    COLORREF GetItemBackColor(int item) const;
    /// The background of a cell in a column: the sort column is shaded when the controller asks.
    COLORREF GetCellBackColor(int item, int column) const;

    // Input: type-ahead and rename.
    /// Runs at idle: a pending selection change is reported, then the typed text is searched.
    void ProcessTypeAhead();
    /// Moves the selection and focus to the next row whose caption starts with the typed text
    /// (case ignored); the row found, -1 when none matches or nothing new was typed.
    int FindTypedText();
    const std::u16string& GetTypeAheadBuffer() const { return m_typeAhead; }
    /// Scrolls so that the row's centre meets the centre of the client area, as far as the list
    /// can scroll.
    void CenterRow(int row);
    const FileListDisplaySettings& GetDisplaySettings() const { return m_displaySettings; }
    /// A value the list's owner keeps in it (what the empty list stands for).
    void SetStatusValue(int value) { m_statusValue = value; }
    int GetStatusValue() const { return m_statusValue; }
    /// Opens the rename edit on an item; FALSE when renaming it is not allowed.
    BOOL BeginLabelEdit(int item);
    /// Ends the open edit with a text (null: cancelled). Answers 1 when the item was renamed
    /// and shows its label, else 0. An unchanged, invalid or refused name opens the edit again.
    int EndLabelEdit(const std::u16string* text);
    BOOL IsLabelEditOpen() const { return m_labelEditOpen; }
    QLineEdit* GetLabelEditor() const { return m_editor; }
    /// The item the edit is open on (-1 when none).
    int GetEditItem() const { return m_editItem; }
    BOOL IsRenameTimerRunning() const;

    // Hover, busy indicator and drops.
    /// The item under the pointer while hover applies (-1 when none).
    int GetHotItem() const { return m_hotItem; }
    BOOL IsMouseTracking() const { return m_mouseTracking; }
    /// Ctrl-hover or info tips: views 0, 4 and 5 show no info tips of their own.
    BOOL AreInfoTipsActive() const;
    /// Shows the busy indicator from its start (100 x 10, centred, 30 pixels below the top or the
    /// header), stepped every 25 ms; hiding stops it.
    void ShowBusyIndicator(BOOL show);
    CEZSnakeCtrl* GetBusyIndicator() const { return m_busyIndicator; }
    /// Drops on the list go to the controller.
    const CMyDropTarget& GetDropTarget() const { return m_dropTarget; }

    /// 0x401 reloads the items, 0x8003 a thumbnail arrived, 0x406 repaint an entry's row.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // IRequestHandler.
    RequestObjectBase* HandleRequest(const GUID& kind, WPARAM wParam, LPARAM lParam) override;

protected:
    // CListViewControl hooks.
    std::u16string GetDispText(int item, int column) override;
    BOOL DrawItem(QPainter& painter, const QRect& rect, int item, int column, UINT state) override;
    void DrawOverlay(QPainter& painter, const QRect& client) override;
    BOOL OnListKeyDown(UINT key, UINT repeat, UINT flags) override;
    BOOL OnListChar(char16_t ch) override;
    BOOL OnListLButtonDown(UINT flags, POINT point) override;
    void OnListItemDoubleClick(int item, POINT point) override;
    void OnListReturn() override;
    void OnListItemChanged() override;
    void OnListCacheHint(int from, int to) override;
    void OnHeaderEndTrack(int column, int width) override;
    void OnHeaderDividerDoubleClick(int column) override;
    void OnListColumnClick(int column) override;
    void OnListFocus(BOOL gained) override;
    void OnListMouseWheel(int delta, UINT flags) override;
    void OnListBeginDrag() override;
    void OnListMouseMove(UINT flags, POINT point) override;
    void OnListMouseLeave() override;
    BOOL OnListKeyUp(UINT key) override;
    void OnListRButtonDown(UINT flags, POINT point) override;
    void OnListContextMenu(POINT point, BOOL keyboard) override;
    std::u16string GetListInfoTip(int item, POINT point) override;
    void OnListBeforePaint() override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    /// A refused name: tells the user (string caption 1109). Tests replace it.
    virtual void ReportInvalidName(const std::u16string& name);

private:
    void CreateFonts();
    void UpdateItemMetrics();
    void ComputePageGeometry();
    void SetThumbnailSpacing();
    void BuildColumns();
    /// The columns afresh in the stored order (later, while the list is hidden).
    void RebuildColumns();
    int PainterForm() const;
    SIZE PainterCell() const;
    void StartRenameTimer(int ms);
    void CloseEditor();
    void DrawThumbnailRow(QPainter& painter, const QRect& rect, int item, int column, UINT state);

    CFileListControllerBase* m_pController = nullptr;
    QFont m_listFont;
    QFont m_plainFont;
    std::unique_ptr<FileListImageLists> m_imageLists;
    CThumbnail m_thumbnail;
    CListViewEdit m_wndEdit;
    QLineEdit* m_editor = nullptr;
    int m_editItem = -1;
    POINT m_lastButtonDown{0, 0};
    int m_paintSuppressed = 0;
    bool m_columnsPending = false;
    int m_shiftDown = 0;
    int m_shiftAnchor = 0;
    int m_hotItem = -1;
    int m_emptyTextId = kDefaultEmptyTextId;
    int m_emptyTextDrawn = 0;
    int m_selectionChangePending = 0;
    int m_labelEditOpen = 0;
    int m_itemsPerRow = 1;
    int m_rowsPerPage = 1;
    std::u16string m_typeAhead;
    int m_typeAheadProcessed = 0;
    FileListDisplaySettings m_displaySettings;
    int m_statusValue = 0;
    int m_currentItem = -1;
    int m_savedFocus = -1;
    std::vector<int> m_savedSelection;
    SIZE m_itemSize{0, 0};
    QTimer m_idleTimer;
    CMyDropTarget m_dropTarget;
    CEZSnakeCtrl* m_busyIndicator = nullptr;
    int m_mouseTracking = 0;
    POINT m_lastHotTrack{-1, -1};
    std::vector<RECT> m_dropIndicator;
};
