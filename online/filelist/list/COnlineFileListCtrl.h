#pragma once
// The window that shows one online folder: the grouped list whose rows the current view mode
// draws, with selection, keys, type-ahead, in-place rename, deletion with its checks, the context
// menu, drag out and drops in. It keeps no items: a row becomes an item by asking the controller.

#include "online/filelist/list/IOnlineFileListView.h"
#include "online/filelist/list/OnlineFileListController.h"
#include "online/filelist/list/OnlineViewModes.h"
#include "ui/CGroupingListCtrl.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CCmdUI;
class CLabelEdit;
class COnlineModel;
class COptions;
class QMenu;
class CEZSnakeCtrl;


// Command relay of the online pane.
inline constexpr UINT OFLM_UPDATECOMMAND = 0x9001;
inline constexpr UINT OFLM_RUNCOMMAND = 0x9002;
inline constexpr UINT OFLM_UPDATESTATUS = 0x9003;

// Commands of the list.
inline constexpr DWORD kCmdNewFolder = 21785;
inline constexpr DWORD kCmdDelete = 21786;
inline constexpr DWORD kCmdRename = 21787;
inline constexpr DWORD kCmdBrowserDelete = 2031;
inline constexpr DWORD kCmdBrowserRename = 2032;
inline constexpr DWORD kCmdPreview = 21892;
inline constexpr DWORD kCmdShareState = 22009;
inline constexpr DWORD kCmdCopyShareLink = 22088;
inline constexpr DWORD kCmdSharePage = 22239;
inline constexpr DWORD kCmdEditSync = 22285;
inline constexpr DWORD kCmdRemoveSync = 22286;

// Timers.
inline constexpr UINT_PTR kBusyShowTimer = 1;
inline constexpr UINT_PTR kBusyStepTimer = 2;
inline constexpr UINT_PTR kRenameTimer = 3;
inline constexpr UINT_PTR kDropScrollTimer = 4;
inline constexpr UINT_PTR kTypeAheadEndTimer = 1000;
inline constexpr UINT_PTR kTypeAheadTimer = 1001;

class COnlineFileListCtrl : public CGroupingListCtrl, public IOnlineFileListView {
public:
    static constexpr int kControlId = 21718;
    static constexpr int kBusyIndicatorId = 0xFFFF;

    COnlineFileListCtrl(COnlineModel& model, COptions& options, IUpdateOnlineStatusBar* statusSink);
    ~COnlineFileListCtrl() override;

    void SetController(IOnlineFileListController* controller) { m_controller = controller; }
    IOnlineFileListController* GetController() const { return m_controller; }
    /// The share page command (22239) on one folder opens its page through this.
    void SetSharePageHook(std::function<void(const std::u16string& folderPath)> open) { m_sharePage = std::move(open); }
    /// The sync settings (22285) and remove-from-sync (22286) commands on one folder go through these.
    void SetSyncHooks(std::function<void(const std::u16string& folderPath)> edit,
                      std::function<void(const std::u16string& folderPath)> remove)
    {
        m_editSync = std::move(edit);
        m_removeSync = std::move(remove);
    }
    /// Creates the window "Online File List" (child 21718) and starts the type-ahead timer.
    bool CreateListWindow(QWidget* parent, const RECT& rect);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // IOnlineFileListView
    void PostViewMessage(UINT message, std::unique_ptr<OnlineChangeRecord> record) override;
    void OnItemsInserted(const std::vector<int>& rows) override;
    void OnItemsRemoved(const std::vector<int>& rows) override;
    void ResetItems() override;
    void RedrawItem(int row) override;
    void RedrawAll() override;
    void BeginRename(int row) override;
    void CancelRename() override;
    void ApplyViewOptions() override;
    void ShowBusy(bool on) override;
    void SetStatusText(const std::u16string* text, bool redraw) override;
    void SetViewMode(int mode) override;
    void ShowSortColumn(int field, bool descending) override;
    void SelectAll() override;
    void ClearSelection() override;
    void InvertSelection() override;
    void SelectItem(int row) override;
    std::vector<int> GetSelectedRows() override;
    void SetThumbnailSize(int size) override;
    bool ConfirmMove(const std::vector<OnlineDragItem>& items, const std::u16string& targetPath) override;
    bool ConfirmTransfer(const std::vector<OnlineDragItem>& items, const std::u16string& targetPath) override;
    void ShowWarning(const std::u16string& text, const std::u16string* caption) override;
    int ShowQuietMessage(const std::u16string& text, const std::u16string* caption, UINT buttons) override;
    std::optional<std::u16string> AskFolderName(const std::u16string& proposal, int lengthLimit,
                                                std::function<bool(const std::u16string&)> verifier) override;

    // Commands.
    bool UpdateCommand(DWORD id, CCmdUI* state);
    bool RunCommand(DWORD id);
    bool IsCommandEnabled(DWORD id);
    /// The context menu for the selection, adjusted; null when it would be empty.
    std::unique_ptr<QMenu> BuildContextMenu();
    void ShowContextMenu(POINT screenPoint);
    void DeleteSelection();
    void StartRename(int row);
    void EndRename(int row, int unchanged);
    void OpenItemAtRow(int row);
    void OpenSelection();
    void TypeAheadSearch();
    void AutoSizeColumn(int column);
    /// The header's display order into the column options.
    void StoreColumnOrder();
    void SwitchViewMode(int mode);
    /// Moves saved row places at or after the first row by delta (rows inserted or removed).
    static void ShiftSelection(std::vector<int>& places, int firstRow, int delta);

    IOnlineFileListItem* RowToItem(int row);
    std::vector<IOnlineFileListItem*> CollectSelectedItems();
    ofl::ViewMode* GetCurrentViewMode() const { return m_viewMode; }
    ofl::ThumbnailViewMode* GetThumbnailMode() const;
    ofl::DetailsViewMode* GetDetailsMode() const;
    int GetCurrentViewModeNumber() const { return m_viewModeNumber; }
    COptions& GetOptions() const { return m_options; }
    COnlineModel& GetModel() const { return m_model; }
    const QFont& GetListFont() const { return m_font; }
    CLabelEdit* GetRenameEditor() const { return m_renameEditor; }
    int GetRenameCandidate() const { return m_renameCandidate; }
    const std::u16string& GetShownText() const { return m_shownText; }
    const std::u16string& GetTypeAheadText() const { return m_typeAhead; }
    bool IsBusyShown() const;
    CEZSnakeCtrl* GetBusyIndicator() const { return m_busy; }
    /// Whether the list window has the keyboard focus (the row painting's bit 2).
    bool HasListFocus() const;
    /// Confirms a deletion: (question, name, caption) to IDOK or not; the online delete dialog
    /// by default.
    std::function<int(const std::u16string&, const std::u16string&, const std::u16string&)> confirmDelete;
    /// Asks for a new folder's name; the online new folder dialog by default.
    std::function<std::optional<std::u16string>(const std::u16string&, int,
                                                 std::function<bool(const std::u16string&)>)>
        askFolderName;

    // The grouped list's hooks.
    int HitTest(POINT& point, int* row, int* type, int* part, int exact) override;
    void DrawItem(CDC* dc, const RECT& rect, int row) override;
    bool GetOpaqueItemRect(int row, const RECT& rect, RECT& covered) override;
    COLORREF GetBkColor() const override;

protected:
    int OnCreate() override;
    void OnDestroy() override;
    void OnPaint(CDC* dc) override;
    void OnSize(int cx, int cy) override;
    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void UpdateDropScroll(POINT point);
    void StopDropScroll();
    void OnDropScrollTimer();

private:
    bool OpenRenameEditor(int row);
    void HandleTimer(UINT_PTR id);
    void SetBusy(bool on, const std::u16string& text);
    void HideBusy();
    void PlaceBusy();
    void StartDrag();
    /// The folder row a drop at the client point goes to, -1 for the folder shown.
    int DropTargetRow(POINT point);
    std::vector<OnlineDragItem> DecodeDrop(const class QMimeData& data, bool& online);
    bool IsValidOnlineDrag(const std::vector<OnlineDragItem>& items, int targetRow);
    /// Dragged local files and folders: at least one the upload takes.
    bool IsValidLocalDrag(const std::vector<OnlineDragItem>& items) const;
    void RebuildRows(int count);
    /// The selected rows and, last, the focused row (-1 for none), with their marks taken off.
    std::vector<int> TakeRowMarks();
    /// Marks the saved places selected again and, when asked, focuses the last one.
    void PutRowMarks(const std::vector<int>& places, bool focus);
    void AfterRowsChanged();
    bool AppendTypeAhead(const QString& text);

    COnlineModel& m_model;
    COptions& m_options;
    IUpdateOnlineStatusBar* m_statusSink;
    IOnlineFileListController* m_controller = nullptr;
    std::function<void(const std::u16string&)> m_sharePage;
    std::function<void(const std::u16string&)> m_editSync;
    std::function<void(const std::u16string&)> m_removeSync;
    std::map<int, std::unique_ptr<ofl::ViewMode>> m_viewModes;
    ofl::ViewMode* m_viewMode = nullptr;
    int m_viewModeNumber = 0;
    bool m_painted = false;
    std::u16string m_defaultStatusText;
    std::u16string m_statusText;
    std::u16string m_shownText;
    std::u16string m_pendingBusyText;
    CEZSnakeCtrl* m_busy = nullptr;
    CLabelEdit* m_renameEditor = nullptr;
    int m_renameCandidate = -1;
    // A drag resting near an edge scrolls the list; the last point the drag was over.
    bool m_dropScrolling = false;
    POINT m_dropScrollPoint{};
    std::u16string m_nameBeforeRename;
    std::u16string m_typeAhead;
    int m_typeAheadSearched = 0;
    bool m_dragging = false;
};

/// The two halves of one online list, made together; the owner deletes the window first.
struct OnlineFileListPair {
    std::unique_ptr<class OnlineFileListController> Controller;
    std::unique_ptr<COnlineFileListCtrl> Control;
    OnlineFileListPair() = default;
    OnlineFileListPair(OnlineFileListPair&&) = default;
    /// The window goes before its controller.
    OnlineFileListPair& operator=(OnlineFileListPair&& other) noexcept
    {
        Release();
        Controller = std::move(other.Controller);
        Control = std::move(other.Control);
        return *this;
    }
    ~OnlineFileListPair() { Release(); }
    /// Detaches the window from the controller (waiting for a notification that is posting), then
    /// deletes the window and the controller.
    void Release();
};
OnlineFileListPair CreateOnlineFileList(COnlineModel& model, COptions& options, IUpdateOnlineStatusBar* statusSink,
                                        class IOnlineListRequests* requests, class Observable* secondObservable,
                                        IOnlineThumbSizer* sizer);
