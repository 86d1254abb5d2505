/*
 * Shows the rows of one online folder, lets the current view mode paint and measure them, and
 * turns mouse, keyboard, menu and drop input into calls to the controller and its items. The
 * control keeps row records, selection and focus; the item behind a row is asked from the
 * controller by row number each time, so the rows must change in step with the controller's items.
 * Change messages own the record they carry and are handed to the controller. The control uses the
 * controller through a plain pointer, so the pair destroys the control first.
 */
#include "online/filelist/list/COnlineFileListCtrl.h"

#include "browser/CLabelEdit.h"
#include "browser/FileListBusyIndicator.h"
#include "filemodel/CExtensionTable.h"
#include "online/filelist/list/OnlineFileListController.h"
#include "online/mode/OnlineDialogs.h"
#include "online/model/COnlineModel.h"
#include "online/model/OnlineDragFormat.h"
#include "online/model/OnlineNames.h"
#include "options/COptions.h"
#include "platform/gdi/CDC.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CCmdTarget.h"
#include "platform/window/PromptService.h"
#include "ui/CGroupingListHeaderCtrl.h"
#include "ui/ColorSchemes.h"
#include "ui/bars/MenuResource.h"
#include "ui/dialogs/CNoBeepMessageBox.h"
#include "ui/taskpane/CEZSnakeCtrl.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>

using orquil::window::PostOwnedMessage;
using orquil::window::TakeOwnedPayload;

namespace {

constexpr UINT kAppTitle = 57344;

POINT PointFromParam(LPARAM lParam)
{
    // The halves are read as signed values because a captured mouse can be left of or above the
    // window: 0xFFFF means -1 here, not 65535.
    return POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
}

std::u16string Text(UINT id)
{
    return orquil::lang::LoadString(id);
}

QColor ListColor(COLORREF color)
{
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

// The type carries the buttons as well as the icon, and the result is the button pressed, which
// DeleteSelection compares with IDYES.
int Warn(HWND owner, const std::u16string& text, UINT type = MB_ICONWARNING)
{
    const std::u16string caption = Text(kAppTitle);
    return MessageBoxW(owner, reinterpret_cast<LPCWSTR>(text.c_str()), reinterpret_cast<LPCWSTR>(caption.c_str()),
                       type);
}

// Replaces just the first "%d": "%d items" with 3 gives "3 items". A pattern without one comes
// back unchanged, so a translated text that lacks it does no harm.
std::u16string FormatCount(std::u16string pattern, int count)
{
    const std::string digits = std::to_string(count);
    const std::size_t at = pattern.find(u"%d");
    if (at != std::u16string::npos)
        pattern.replace(at, 2, std::u16string(digits.begin(), digits.end()));
    return pattern;
}

} // namespace

COnlineFileListCtrl::COnlineFileListCtrl(COnlineModel& model, COptions& options, IUpdateOnlineStatusBar* statusSink)
    : m_model(model), m_options(options), m_statusSink(statusSink)
{
    m_defaultStatusText = Text(21775);
    m_statusText = m_defaultStatusText;
    m_shownText = Text(259);
    // This question and the one for a folder name sit in replaceable members, so they can be
    // answered without a dialog. DeleteSelection goes on only when the answer is IDOK.
    confirmDelete = [this](const std::u16string& question, const std::u16string& name, const std::u16string& caption) {
        COnlineDeleteFileDlg dialog(this, QString::fromStdU16String(question), QString::fromStdU16String(name),
                                    QString::fromStdU16String(caption));
        return dialog.DoModal();
    };
    askFolderName = [this](const std::u16string& proposal, int limit,
                           std::function<bool(const std::u16string&)> verifier) -> std::optional<std::u16string> {
        COnlineNewFolderDlg dialog(this, std::move(verifier), limit);
        dialog.SetName(proposal);
        // Closing the dialog in any other way gives no name at all, which is different from an
        // empty one.
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.GetName();
    };
}

COnlineFileListCtrl::~COnlineFileListCtrl()
{
    delete m_renameEditor;
    // The pointer is cleared before the window goes, so that a CancelRename during the teardown
    // finds no editor. The window is destroyed here and not left to the base destructor, because
    // by then the overrides and members of this class would be gone.
    m_renameEditor = nullptr;
    DestroyHandle();
}

bool COnlineFileListCtrl::CreateListWindow(QWidget* parent, const RECT& rect)
{
    if (!Create(rect, parent, kControlId))
        return false;
    setWindowTitle(QStringLiteral("Online File List"));
    // This timer runs as long as the window does: each tick searches for what was typed since the
    // last one. The end of a typed word is decided by kTypeAheadEndTimer.
    SetTimer(GetSafeHwnd(), kTypeAheadTimer, 100);
    return true;
}

int COnlineFileListCtrl::OnCreate()
{
    if (CGroupingListCtrl::OnCreate() != 0)
        return -1;
    EnsureSchemeTables();
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    // The numbers fix the types: 0 is the thumbnail mode and 1 the details mode. GetThumbnailMode
    // and GetDetailsMode look the mode up by number and cast without asking, so the numbers may
    // not be swapped.
    m_viewModes[0] = std::make_unique<ofl::ThumbnailViewMode>(m_options, *this, m_font);
    m_viewModes[1] = std::make_unique<ofl::DetailsViewMode>(m_options, *this);
    m_viewMode = m_viewModes[0].get();
    for (auto& [number, mode] : m_viewModes) {
        if (!mode->Initialize())
            return -1;
    }
    if (QHeaderView* header = GetHeader()) {
        // The mode is looked up when the header is clicked and not bound here, so a click reaches
        // the mode that is shown at that moment.
        QObject::connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
            if (m_viewMode)
                m_viewMode->OnHeaderClick(column);
        });
        QObject::connect(header, &QHeaderView::sectionHandleDoubleClicked, this, [this](int column) {
            AutoSizeColumn(column);
        });
    }
    // The same snake bar as the local file lists, hidden until a folder takes long to load.
    m_busy = orquil::browser::ShowBusyIndicatorAt(
        nullptr, this, RECT{0, 0, orquil::browser::kBusyIndicatorWidth, orquil::browser::kBusyIndicatorHeight},
        kBusyIndicatorId);
    m_busy->hide();
    SetColors(GetSchemeColor(87), GetSchemeColor(88), GetSchemeColor(89), GetSchemeColor(90));
    DWORD stored = 0;
    {
        // The guard ends with this block, before SwitchViewMode below locks the same options for
        // the sort order.
        auto ref = m_options.GetOnlineFileListOptions();
        auto guard = ref.GetGuard();
        if (const COnlineFileListOptions* options = guard.Lock())
            stored = options->OflViewMode;
    }
    // A stored mode other than the two known ones shows thumbnails.
    SwitchViewMode(stored == 1 ? 1 : 0);
    return 0;
}

void COnlineFileListCtrl::OnDestroy()
{
    KillTimer(GetSafeHwnd(), kTypeAheadTimer);
    // The rename ends while the view modes, the rows and the window are still there; later the
    // item's name could not be shown again.
    CancelRename();
    // This is a plain pointer into the map cleared next. Set to null first, it makes the tests for
    // a view mode elsewhere hold during the rest of the teardown.
    m_viewMode = nullptr;
    m_viewModes.clear();
    CGroupingListCtrl::OnDestroy();
}

ofl::ThumbnailViewMode* COnlineFileListCtrl::GetThumbnailMode() const
{
    const auto found = m_viewModes.find(0);
    return found == m_viewModes.end() ? nullptr : static_cast<ofl::ThumbnailViewMode*>(found->second.get());
}

ofl::DetailsViewMode* COnlineFileListCtrl::GetDetailsMode() const
{
    const auto found = m_viewModes.find(1);
    return found == m_viewModes.end() ? nullptr : static_cast<ofl::DetailsViewMode*>(found->second.get());
}

bool COnlineFileListCtrl::HasListFocus() const
{
    return hasFocus();
}

// Gives null without a controller, for a row out of range (-1 included) and for a row that is no
// item, so callers can pass a hit test result or the edit row straight in. All rows are in group
// 0, and the row number is also the controller's item index.
IOnlineFileListItem* COnlineFileListCtrl::RowToItem(int row)
{
    if (!m_controller || row < 0 || row >= m_rowCount || m_rows[static_cast<std::size_t>(row)].type != GLC_ITEM)
        return nullptr;
    return m_controller->GetItem({0, row});
}

// Rows without an item are left out, so the result can be shorter than the selection. That is why
// the command code compares both counts before it speaks of a single item.
std::vector<IOnlineFileListItem*> COnlineFileListCtrl::CollectSelectedItems()
{
    std::vector<IOnlineFileListItem*> items;
    for (int row : GetSelectedSet()) {
        if (IOnlineFileListItem* item = RowToItem(row))
            items.push_back(item);
    }
    return items;
}

// Rows -------------------------------------------------------------------------------------------

// A row carries its own selection and focus marks when it moves, while the grouped list keeps them
// by row number: the marks come off before rows move and go back on at the rows' new places.
void COnlineFileListCtrl::ShiftSelection(std::vector<int>& places, int firstRow, int delta)
{
    // With firstRow 3 and delta 1 the places {2, 5} become {2, 6}. A place of -1 stands for no row
    // and stays as it is, since firstRow is never negative.
    for (int& place : places) {
        if (place >= firstRow)
            place += delta;
    }
}

std::vector<int> COnlineFileListCtrl::TakeRowMarks()
{
    std::vector<int> places(GetSelectedSet().begin(), GetSelectedSet().end());
    // The focus row always goes last, even when it is -1; PutRowMarks relies on that to tell it
    // from the selected rows.
    places.push_back(GetFocusRow());
    CGroupingListCtrl::ClearSelection();
    SetFocusItem(-1);
    return places;
}

void COnlineFileListCtrl::PutRowMarks(const std::vector<int>& places, bool focus)
{
    // Stops one short of the end, where the focus row is. Written as i + 1 < size, the test also
    // holds for an empty list, where size - 1 would wrap. Negative places are rows that were
    // removed and get no mark.
    for (std::size_t i = 0; i + 1 < places.size(); ++i) {
        if (places[i] >= 0)
            CGroupingListCtrl::SelectItem(places[i], FALSE, FALSE);
    }
    if (focus && !places.empty() && places.back() >= 0)
        SetFocusItem(places.back());
}

// Needs the row list and m_rowCount to agree already, since both are used to number the rows again
// and to lay them out.
void COnlineFileListCtrl::AfterRowsChanged()
{
    m_itemCount = m_rowCount;
    for (int r = 0; r < m_rowCount; ++r)
        m_rows[static_cast<std::size_t>(r)].itemIndex = r;
    Relayout(width(), ClientHeight(), TRUE);
    UpdateScrollBars();
    // The first visible row is kept if it still exists: 40 with 10 rows left becomes 9, and with
    // no rows at all the outer max gives 0.
    ComputeVisibleRange(std::max(0, std::min(GetFirstVisibleRow(), m_rowCount - 1)), TRUE);
}

void COnlineFileListCtrl::OnItemsInserted(const std::vector<int>& rows)
{
    const int focused = GetFocusRow();
    // Several distinct places in ascending order, the last one below the new total, can be merged
    // in one pass. Anything else, a single row included, is inserted one by one below.
    if (rows.size() > 1 && std::is_sorted(rows.begin(), rows.end()) && rows.back() < m_rowCount + int(rows.size()) &&
        std::adjacent_find(rows.begin(), rows.end()) == rows.end()) {
        // Ascending final places: the old rows keep their order in the places left over.
        const std::vector<int> selected(GetSelectedSet().begin(), GetSelectedSet().end());
        CGroupingListCtrl::ClearSelection();
        const int total = m_rowCount + static_cast<int>(rows.size());
        std::vector<Item_Tag> merged(static_cast<std::size_t>(total));
        // Remembers where each old row went. Old rows A, B, C with new places {1, 3} give A, new,
        // B, new, C and the map {0, 2, 4}; selection and focus are moved through it.
        std::vector<int> newIndexOfOld(static_cast<std::size_t>(m_rowCount));
        std::size_t next = 0;
        int old = 0;
        for (int place = 0; place < total; ++place) {
            if (next < rows.size() && rows[next] == place) {
                Item_Tag row;
                row.type = GLC_ITEM;
                row.visible = 1;
                merged[static_cast<std::size_t>(place)] = row;
                ++next;
            } else {
                merged[static_cast<std::size_t>(place)] = m_rows[static_cast<std::size_t>(old)];
                newIndexOfOld[static_cast<std::size_t>(old)] = place;
                ++old;
            }
        }
        m_rows = std::move(merged);
        m_rowCount = total;
        // The selected numbers were copied before the selection was cleared and still count the
        // old rows, so each is looked up in the map.
        for (int row : selected)
            CGroupingListCtrl::SelectItem(newIndexOfOld[static_cast<std::size_t>(row)], FALSE, FALSE);
        if (focused >= 0 && focused < static_cast<int>(newIndexOfOld.size()))
            SetFocusItem(newIndexOfOld[static_cast<std::size_t>(focused)]);
    } else {
        std::vector<int> places = TakeRowMarks();
        // Each index counts in the list as the insertions before it left it, so the saved marks
        // are shifted after each one. An index past the end appends the row.
        for (int index : rows) {
            index = std::clamp(index, 0, m_rowCount);
            Item_Tag row;
            row.type = GLC_ITEM;
            row.visible = 1;
            row.itemIndex = index;
            m_rows.insert(m_rows.begin() + index, row);
            ++m_rowCount;
            ShiftSelection(places, index, 1);
        }
        PutRowMarks(places, true);
    }
    AfterRowsChanged();
    // The first rows put into a list without a focus give it to row 0, so that the keyboard has a
    // place to start from; the row is not selected by this.
    if (focused < 0 && m_rowCount > 0)
        SetFocusItem(0);
    RedrawClient();
    if (m_statusSink)
        m_statusSink->UpdateSelectionInfo();
}

void COnlineFileListCtrl::OnItemsRemoved(const std::vector<int>& rows)
{
    const int focused = GetFocusRow();
    // Read before TakeRowMarks empties the selection; it is needed below to find the row to select
    // next.
    const int greatest = GetSelectedCount() > 0 ? *GetSelectedSet().rbegin() : -1;
    int removed = 0;
    std::vector<int> places = TakeRowMarks();
    // Each index counts in the list as the removals before it left it. To remove rows 2 and 5 by
    // the numbers they have now, 5 must come before 2.
    for (int index : rows) {
        if (index < 0 || index >= m_rowCount)
            continue;
        if (GetEditItem() == index)
            CancelRename();
        // The mark of a removed row becomes -1 before the others are shifted. Left as a number, it
        // would end up on the row that moves into the gap.
        std::replace(places.begin(), places.end(), index, -1);
        m_rows.erase(m_rows.begin() + index);
        --m_rowCount;
        ++removed;
        ShiftSelection(places, index + 1, -1);
    }
    // The old focus goes back only when nothing was removed; otherwise a new focus row is chosen
    // below.
    PutRowMarks(places, removed == 0);
    if (removed == 0)
        return;
    AfterRowsChanged();
    // The focus keeps its row number, so it lands on the item that moved up. From the new last row
    // or beyond it goes to row 0.
    if (focused >= 0 && m_rowCount > 0)
        SetFocusItem(focused < m_rowCount - 1 ? focused : 0);
    if (GetSelectedCount() == 0 && greatest >= 0 && m_rowCount > 0) {
        // Picks the row that followed the selection. With 5, 6 and 7 removed out of 10, 7 - 3 + 1
        // = 5 is the item that was row 8. With 8 and 9 removed, the result 8 is past the end and
        // is clamped to the last row, 7.
        const int row = std::clamp(greatest - removed + 1, 0, m_rowCount - 1);
        CGroupingListCtrl::SelectItem(row, TRUE, TRUE);
        SetFocusItem(row);
        EnsureVisible(row, FALSE);
    }
    PostMessageW(GetSafeHwnd(), GLM_REDRAW, 0, 0);
    if (m_viewMode)
        m_viewMode->ApplyOptions();
    if (m_statusSink)
        m_statusSink->UpdateSelectionInfo();
}

void COnlineFileListCtrl::ResetItems()
{
    // Must come before the rows go: the item whose name the editor hides is found through its row.
    CancelRename();
    DeleteAllItems();
    FinishFilling();
    Invalidate();
    if (m_statusSink)
        m_statusSink->UpdateSelectionInfo();
}

void COnlineFileListCtrl::RedrawItem(int row)
{
    // Rows out of view need no message, since they are painted with their present state when they
    // scroll in.
    if (row >= 0 && IsInVisibleRange(row))
        PostMessageW(GetSafeHwnd(), GLM_REDRAWITEM, static_cast<WPARAM>(row), 0);
}

void COnlineFileListCtrl::RedrawAll()
{
    Invalidate();
}

// The controller's face ------------------------------------------------------------------------------

void COnlineFileListCtrl::PostViewMessage(UINT message, std::unique_ptr<OnlineChangeRecord> record)
{
    const HWND window = GetSafeHwnd();
    // Without a window nothing is posted, and the record is freed when this method returns.
    if (!window)
        return;
    // An empty record stands in for a missing one, so that each of these messages carries a
    // payload.
    if (!record)
        record = std::make_unique<OnlineChangeRecord>();
    // From here on the message owns the record, until WindowProc takes it back.
    PostOwnedMessage(window, message, 0, std::move(record));
}

void COnlineFileListCtrl::BeginRename(int row)
{
    // Posted and not called, so that the editor opens only after the work now under way has ended.
    // StartRename checks the row again, since it may have changed by then.
    PostMessageW(GetSafeHwnd(), OFLM_BEGINRENAME, static_cast<WPARAM>(row), 0);
}

void COnlineFileListCtrl::ApplyViewOptions()
{
    if (m_viewMode)
        m_viewMode->ApplyOptions();
}

void COnlineFileListCtrl::ShowBusy(bool on)
{
    SetBusy(on, on ? Text(21776) : std::u16string());
}

void COnlineFileListCtrl::SetStatusText(const std::u16string* text, bool redraw)
{
    // Null brings back the default text. While the busy bar is shown its own text stays, and
    // HideBusy puts this one in its place later.
    m_statusText = text ? *text : m_defaultStatusText;
    if (!IsBusyShown())
        m_shownText = m_statusText;
    if (redraw)
        Invalidate();
}

void COnlineFileListCtrl::SetViewMode(int mode)
{
    SwitchViewMode(mode);
}

void COnlineFileListCtrl::ShowSortColumn(int field, bool descending)
{
    if (m_viewMode)
        m_viewMode->ShowSortColumn(field, descending);
    Invalidate();
}

void COnlineFileListCtrl::SelectAll()
{
    setFocus();
    CGroupingListCtrl::SelectAll();
    RedrawClient();
}

void COnlineFileListCtrl::ClearSelection()
{
    setFocus();
    CGroupingListCtrl::ClearSelection();
    RedrawClient();
    if (m_statusSink)
        m_statusSink->UpdateSelectionInfo();
}

void COnlineFileListCtrl::InvertSelection()
{
    setFocus();
    CGroupingListCtrl::InvertSelection();
    RedrawClient();
}

void COnlineFileListCtrl::SelectItem(int row)
{
    if (row < 0 || row >= m_rowCount)
        return;
    // The qualified call reaches the grouped list's method with the flags; this class has a method
    // of the same name with the row alone.
    CGroupingListCtrl::SelectItem(row, TRUE, TRUE);
    SetFocusItem(row);
    RedrawClient();
    PostMessageW(GetSafeHwnd(), GLM_SELCHANGED, static_cast<WPARAM>(-1), 1);
}

std::vector<int> COnlineFileListCtrl::GetSelectedRows()
{
    return {GetSelectedSet().begin(), GetSelectedSet().end()};
}

void COnlineFileListCtrl::SetThumbnailSize(int size)
{
    if (m_viewMode)
        m_viewMode->SetThumbnailSize(size);
}

bool COnlineFileListCtrl::ConfirmMove(const std::vector<OnlineDragItem>&, const std::u16string&)
{
    return true;
}

bool COnlineFileListCtrl::ConfirmTransfer(const std::vector<OnlineDragItem>& items, const std::u16string&)
{
    if (items.empty())
        return false;
    // The first item must be something whose folder is known: an online node with its parent, or a
    // local file or folder (a link by what it points to) inside an existing folder.
    const OnlineDragItem& first = items.front();
    // An online item without a parent is the root of the tree; it lies in no folder and is
    // refused.
    if (first.Online) {
        const OnlineNodePtr node = m_model.GetDataTree().FindNodeByPath(first.Path);
        return node && node->Parent;
    }
    std::error_code error;
    const std::filesystem::path path(first.Path);
    // A relative path would be resolved against the program's working directory, so it is refused.
    if (first.Path.empty() || !path.is_absolute())
        return false;
    // canonical() follows links and fails for a path that does not exist. A result that is a root
    // has no folder around it, so a whole disc is refused as well.
    const std::filesystem::path entry = std::filesystem::canonical(path, error);
    if (error || entry == entry.root_path())
        return false;
    return std::filesystem::is_directory(entry.parent_path(), error);
}

void COnlineFileListCtrl::ShowWarning(const std::u16string& text, const std::u16string* caption)
{
    const std::u16string title = caption ? *caption : Text(kAppTitle);
    MessageBoxW(GetSafeHwnd(), reinterpret_cast<LPCWSTR>(text.c_str()), reinterpret_cast<LPCWSTR>(title.c_str()),
                MB_ICONWARNING);
}

int COnlineFileListCtrl::ShowQuietMessage(const std::u16string& text, const std::u16string* caption, UINT buttons)
{
    // The program's box that does not beep, with the exclamation icon; the flags are its button mode.
    constexpr int kExclamationIcon = 32515;
    CNoBeepMessageBox box(this, text, caption ? *caption : Text(kAppTitle), kExclamationIcon, static_cast<int>(buttons));
    return static_cast<int>(box.DoModal());
}

std::optional<std::u16string> COnlineFileListCtrl::AskFolderName(const std::u16string& proposal, int lengthLimit,
                                                                 std::function<bool(const std::u16string&)> verifier)
{
    // An empty function counts as a cancelled question.
    return askFolderName ? askFolderName(proposal, lengthLimit, std::move(verifier)) : std::nullopt;
}

// Messages -------------------------------------------------------------------------------------------

LRESULT COnlineFileListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case OFLM_ITEMSADDED:
    case OFLM_ITEMSREMOVED:
    case OFLM_ITEMSUPDATED:
    case OFLM_ITEMSCHANGED:
    case OFLM_ITEMSREORDERED:
    case OFLM_CURRENTFOLDERCHANGED:
    case OFLM_SIGNINRESULT:
    case OFLM_REQUESTERROR:
    case OFLM_APPLYVIEWOPTIONS: {
        // The record is taken before the controller is tested, so that it is freed even when
        // nobody is there to handle the message.
        std::unique_ptr<OnlineChangeRecord> record = TakeOwnedPayload<OnlineChangeRecord>(lParam);
        if (!m_controller)
            return 0;
        switch (message) {
        case OFLM_ITEMSADDED: return m_controller->OnItemsAdded(std::move(record));
        case OFLM_ITEMSREMOVED: return m_controller->OnItemsRemoved(std::move(record));
        case OFLM_ITEMSUPDATED: return m_controller->OnItemsUpdated(std::move(record));
        case OFLM_ITEMSCHANGED: return m_controller->OnItemsChanged(std::move(record));
        case OFLM_ITEMSREORDERED: return m_controller->OnItemsReordered(std::move(record));
        case OFLM_CURRENTFOLDERCHANGED: return m_controller->OnCurrentFolderChanged();
        case OFLM_SIGNINRESULT: return m_controller->OnSignInResult();
        case OFLM_REQUESTERROR: return m_controller->OnRequestError(record ? record->ErrorKind : 0);
        default: ApplyViewOptions(); return 1;
        }
    }
    case OFLM_BEGINRENAME: StartRename(static_cast<int>(wParam)); return 1;
    // The label editor reports the row it was opened for and whether its text was left unchanged;
    // EndRename checks both.
    case WM_LABEL_EDIT_DONE: EndRename(static_cast<int>(wParam), static_cast<int>(lParam)); return 1;
    case OFLM_UPDATECOMMAND: return UpdateCommand(static_cast<DWORD>(wParam), reinterpret_cast<CCmdUI*>(lParam));
    case OFLM_RUNCOMMAND: return RunCommand(static_cast<DWORD>(wParam));
    case OFLM_UPDATESTATUS:
        if (m_statusSink)
            m_statusSink->UpdateSelectionInfo();
        return 1;
    case GLM_SELCHANGED:
        RedrawDirtyItems();
        if (m_statusSink)
            m_statusSink->UpdateSelectionInfo();
        return 0;
    case GLM_BEGINDRAG: StartDrag(); return 0;
    case GLM_COLUMNSREORDERED: StoreColumnOrder(); return 0;
    case WM_DRAWITEM: {
        auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        QPainter* painter = item && item->hDC ? item->hDC->GetPainter() : nullptr;
        if (!painter || item->CtlType != ODT_GROUPINGHEADER || !m_viewMode)
            return 0;
        // An id past the last column, or a list without a header, goes to the view mode as column
        // -1.
        const int column = GetHeader() && static_cast<int>(item->itemID) < GetHeader()->count()
                               ? static_cast<int>(item->itemID)
                               : -1;
        m_viewMode->DrawHeaderItem(*painter, item->rcItem, column, item->itemState != 0);
        return 1;
    }
    case WM_TIMER:
        // The list's own timers are handled first, but the base class gets the message in any
        // case.
        HandleTimer(static_cast<UINT_PTR>(wParam));
        return CGroupingListCtrl::WindowProc(message, wParam, lParam);
    case WM_LBUTTONDOWN: {
        m_renameCandidate = -1;
        POINT point = PointFromParam(lParam);
        int row = -1, type = 0, part = 0;
        HitTest(point, &row, &type, &part, 0);
        // Tested before the base class handles the press and changes the selection. Only a click
        // on the label of a row that was selected already can start a rename; the click that
        // selects a row cannot.
        if (part == kPartLabel && type == GLC_ITEM && IsItemSelected(row))
            m_renameCandidate = row;
        return CGroupingListCtrl::WindowProc(message, wParam, lParam);
    }
    case WM_LBUTTONUP: {
        // Read before the base class handles the release, which may end the marquee; afterwards
        // the two kinds of release could not be told apart.
        const bool dragOrMarquee = IsMarqueeActive() || m_dragging;
        const LRESULT result = CGroupingListCtrl::WindowProc(message, wParam, lParam);
        POINT point = PointFromParam(lParam);
        int row = -1, type = 0, part = 0;
        HitTest(point, &row, &type, &part, 0);
        // The release must be on the same label as the press and must end neither a drag nor a
        // marquee. The rename then waits for the view mode's delay, which leaves time for a second
        // click.
        if (part == kPartLabel && type == GLC_ITEM && !dragOrMarquee && IsItemSelected(row) &&
            row == m_renameCandidate && m_viewMode)
            SetTimer(GetSafeHwnd(), kRenameTimer, static_cast<UINT>(m_viewMode->GetRenameDelay()));
        return result;
    }
    case WM_LBUTTONDBLCLK: {
        // Stops the rename timer that the first of the two clicks may have started, so that a
        // double click opens the item and does not rename it.
        CancelRename();
        POINT point = PointFromParam(lParam);
        int row = -1, type = 0, part = 0;
        HitTest(point, &row, &type, &part, 0);
        if (row >= 0 && type == GLC_ITEM) {
            OpenItemAtRow(row);
            return 0;
        }
        return CGroupingListCtrl::WindowProc(message, wParam, lParam);
    }
    case WM_MOUSEWHEEL:
        if (m_renameEditor) {
            // Takes the focus from the editor before the rows move under it, since the editor does
            // not scroll with its row. The scroll messages below do the same.
            setFocus();
            return CGroupingListCtrl::WindowProc(message, wParam, lParam);
        }
        if ((LOWORD(wParam) & MK_CONTROL) && m_controller) {
            // The high word is the signed wheel distance: above zero, the wheel was turned away
            // from the user. The result 1 keeps the list from scrolling as well.
            m_controller->StepThumbnailSize(static_cast<SHORT>(HIWORD(wParam)) > 0);
            return 1;
        }
        return CGroupingListCtrl::WindowProc(message, wParam, lParam);
    case WM_VSCROLL:
    case WM_HSCROLL:
        if (m_renameEditor)
            setFocus();
        return CGroupingListCtrl::WindowProc(message, wParam, lParam);
    case WM_SYSCOLORCHANGE:
        SetColors(GetSchemeColor(87), GetSchemeColor(88), GetSchemeColor(89), GetSchemeColor(90));
        return CGroupingListCtrl::WindowProc(message, wParam, lParam);
    default: return CGroupingListCtrl::WindowProc(message, wParam, lParam);
    }
}

bool COnlineFileListCtrl::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Keypad digits belong to an open editor even where shortcuts use them.
        if (m_renameEditor && (key->modifiers() & Qt::KeypadModifier) && !key->text().isEmpty()) {
            if (QWidget* editor = m_renameEditor->GetEditor()) {
                // A copy is sent to the editor itself, past the list's own key handling.
                QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
                QApplication::sendEvent(editor, &copy);
                return true;
            }
        }
        // The Enter key of the keypad arrives with the keypad modifier, so that one is allowed
        // beside no modifier at all. With Shift or Ctrl these keys do nothing here.
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter: OpenSelection(); return true;
            case Qt::Key_Delete: DeleteSelection(); return true;
            case Qt::Key_F2:
                if (IsCommandEnabled(kCmdRename))
                    RunCommand(kCmdRename);
                return true;
            default: break;
            }
        }
        const QString text = key->text();
        // Shift is allowed, so capitals can be typed. With Ctrl, Alt or Meta a key belongs to a
        // command and is left to the base class.
        const bool printable = !text.isEmpty() && text.at(0).isPrint() &&
                               !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (printable && AppendTypeAhead(text))
            return true;
        break;
    }
    case QEvent::ShortcutOverride: {
        // The list's own keys are not taken by the frame's shortcuts while it has the focus; a space
        // belongs to the typed name.
        auto* key = static_cast<QKeyEvent*>(event);
        // Qt asks with this event before it looks for a shortcut; accepting it lets the key come
        // back as a normal key press. The range from Home to PageDown also takes in End, the arrow
        // keys and PageUp, which lie between them in Qt's numbering.
        if (key->modifiers() == Qt::NoModifier &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Delete ||
             key->key() == Qt::Key_Space || (key->key() >= Qt::Key_Home && key->key() <= Qt::Key_PageDown))) {
            event->accept();
            return true;
        }
        break;
    }
    case QEvent::FocusIn:
    // DrawItem tells the view mode whether the list has the focus, so the rows must be painted
    // again when that changes.
    case QEvent::FocusOut: PostMessageW(GetSafeHwnd(), GLM_REDRAW, 0, 0); break;
    default: break;
    }
    return CGroupingListCtrl::event(event);
}

bool COnlineFileListCtrl::AppendTypeAhead(const QString& text)
{
    m_typeAhead += text.toStdU16String();
    // Each key sets the timer anew, so the word ends 600 ms after the last key and not after the
    // first.
    SetTimer(GetSafeHwnd(), kTypeAheadEndTimer, 600);
    return true;
}

void COnlineFileListCtrl::HandleTimer(UINT_PTR id)
{
    switch (id) {
    case kBusyShowTimer:
        KillTimer(GetSafeHwnd(), kBusyShowTimer);
        // Rows arrived while the delay ran, so there is something to look at and the bar stays
        // hidden. The timer is stopped above in either case, which makes it fire once.
        if (m_rowCount > 0)
            return;
        m_shownText = m_pendingBusyText;
        PlaceBusy();
        if (m_busy) {
            m_busy->Reset();
            m_busy->show();
        }
        SetTimer(GetSafeHwnd(), kBusyStepTimer, 25);
        Invalidate();
        return;
    case kBusyStepTimer:
        if (m_busy)
            m_busy->StepIt();
        return;
    case kRenameTimer:
        KillTimer(GetSafeHwnd(), kRenameTimer);
        // The candidate may have been cleared since the click, for example by CancelRename; then
        // no rename starts.
        if (m_renameCandidate >= 0)
            PostMessageW(GetSafeHwnd(), OFLM_BEGINRENAME, static_cast<WPARAM>(m_renameCandidate), 0);
        return;
    case kTypeAheadEndTimer:
        KillTimer(GetSafeHwnd(), kTypeAheadEndTimer);
        // A last search before the text is dropped, because letters typed since the last 100 ms
        // tick have not been looked for yet. Both the text and the searched length must be reset,
        // or the next word would be taken for one already searched.
        TypeAheadSearch();
        m_typeAhead.clear();
        m_typeAheadSearched = 0;
        return;
    case kTypeAheadTimer: TypeAheadSearch(); return;
    case kDropScrollTimer: OnDropScrollTimer(); return;
    default: return;
    }
}

// Busy indicator -------------------------------------------------------------------------------------

bool COnlineFileListCtrl::IsBusyShown() const
{
    // Asks whether the bar would be visible if the list were, so the answer stays right while the
    // list itself is hidden.
    return m_busy && m_busy->isVisibleTo(this);
}

void COnlineFileListCtrl::SetBusy(bool on, const std::u16string& text)
{
    if (!m_busy)
        return;
    if (!on) {
        HideBusy();
        return;
    }
    // Kept until the delay has passed; the timer then makes it the shown text. If the bar is
    // visible already, the text is changed at once and no new delay starts.
    m_pendingBusyText = text;
    if (IsBusyShown()) {
        m_shownText = text;
        return;
    }
    // A folder whose rows arrive within 100 ms never shows the indicator.
    m_shownText.clear();
    SetTimer(GetSafeHwnd(), kBusyShowTimer, 100);
}

void COnlineFileListCtrl::HideBusy()
{
    m_shownText = m_statusText;
    if (m_busy)
        m_busy->hide();
    // A bar that is still waiting for its delay is stopped here too, which is how a quickly loaded
    // folder never shows one.
    KillTimer(GetSafeHwnd(), kBusyShowTimer);
    KillTimer(GetSafeHwnd(), kBusyStepTimer);
    Invalidate();
}

void COnlineFileListCtrl::PlaceBusy()
{
    if (!m_busy || !m_viewMode)
        return;
    RECT content;
    m_viewMode->GetContentRect(content);
    // Centred from left to right, with its top at the middle of the content. OnPaint starts the
    // text 20 pixels above that middle, so the text stands above the bar.
    m_busy->move((content.left + content.right) / 2 - orquil::browser::kBusyIndicatorWidth / 2,
                 (content.top + content.bottom) / 2);
}

// Painting -------------------------------------------------------------------------------------------

COLORREF COnlineFileListCtrl::GetBkColor() const
{
    return m_viewMode ? m_viewMode->GetBackgroundColor() : CGroupingListCtrl::GetBkColor();
}

void COnlineFileListCtrl::OnPaint(CDC* dc)
{
    // An empty list is painted here and not by the base class. The controller is asked as well as
    // the rows, since one of the two can be empty before the other.
    if (m_rowCount == 0 || !m_controller || m_controller->GetItemCount() == 0) {
        // The device context has either a painter or just an image; for an image a painter is made
        // here. The optional keeps it alive until the method returns, as the pointer below refers
        // to it.
        std::optional<QPainter> own;
        QPainter* painter = dc->GetPainter();
        if (!painter && dc->GetImage()) {
            own.emplace(dc->GetImage());
            painter = &*own;
        }
        if (!painter || !m_viewMode)
            return;
        const RECT client = GetClientRect();
        painter->fillRect(QRect(0, 0, client.right, client.bottom), ListColor(m_viewMode->GetBackgroundColor()));
        RECT content;
        m_viewMode->GetContentRect(content);
        const int middle = (content.top + content.bottom) / 2 - 20;
        painter->setFont(QApplication::font());
        painter->setPen(ListColor(GetSchemeColor(253)));
        painter->drawText(QRect(content.left, middle, content.right - content.left, content.bottom - middle),
                          Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, QString::fromStdU16String(m_shownText));
        // Remembers that the window shows the text of an empty list. The first paint with rows
        // then asks for a full redraw, so that no text is left around them.
        m_painted = true;
        return;
    }
    if (m_painted) {
        // Cleared before the redraw is asked for, so that this happens once and not on each paint.
        m_painted = false;
        Invalidate();
    }
    CGroupingListCtrl::OnPaint(dc);
    if (m_viewMode) {
        std::optional<QPainter> own;
        QPainter* painter = dc->GetPainter();
        if (!painter && dc->GetImage()) {
            own.emplace(dc->GetImage());
            painter = &*own;
        }
        if (painter)
            m_viewMode->DrawBackground(*painter);
    }
}

void COnlineFileListCtrl::DrawItem(CDC* dc, const RECT& rect, int row)
{
    IOnlineFileListItem* item = RowToItem(row);
    if (!dc || !item || !m_viewMode)
        return;
    CRowPainter rowPainter(dc);
    QPainter* painter = rowPainter.Get();
    if (!painter)
        return;
    const Item_Tag& t = GetRow(row);
    // The row's own marks are turned into the view mode's flags, and two more are added from
    // elsewhere: the focus of the list and whether the item is a folder.
    unsigned state = 0;
    if (t.state & GLC_STATE_SELECTED)
        state |= kRowSelected;
    if (t.state & GLC_STATE_FOCUSED)
        state |= kRowFocused;
    if (HasListFocus())
        state |= kRowListFocused;
    if (item->IsFolder())
        state |= kRowFolder;
    if (t.state & GLC_STATE_DROPHILITED)
        state |= kRowDropTarget;
    painter->setFont(m_font);
    // A file's name is shown as the desktop shows names: without a hidden extension.
    const std::u16string name = item->GetDisplayName();
    m_viewMode->DrawItem(*painter, rect, state, item->IsFolder() ? name : TheExtensionTable().ShownFileName(name), row);
}

bool COnlineFileListCtrl::GetOpaqueItemRect(int row, const RECT& rect, RECT& covered)
{
    // Only rows that DrawItem paints: items with their item and a mode.
    return m_viewMode && row >= 0 && row < GetRowCount() && GetRow(row).type == GLC_ITEM && RowToItem(row) &&
           m_viewMode->GetOpaqueRect(rect, covered);
}

int COnlineFileListCtrl::HitTest(POINT& point, int* row, int* type, int* part, int exact)
{
    int r = -1, t = 0, p = 0;
    // The view mode is asked first and may claim a point for itself. Otherwise the grouped list
    // finds the row, and the view mode then tells which part of the item was hit. The three result
    // pointers are written without a test and may not be null.
    if (m_viewMode && m_viewMode->HitTest(point, r, t, p)) {
        *row = r;
        *type = t;
        *part = p;
        return p;
    }
    // Copied before the base call, which takes the point by reference; the part is worked out from
    // the copy in content coordinates.
    POINT content = point;
    const int result = CGroupingListCtrl::HitTest(point, row, type, part, exact);
    if (*row >= 0 && *type == GLC_ITEM && m_viewMode) {
        ClientToContent(content);
        *part = m_viewMode->HitTestPart(content, *row);
        return *part;
    }
    return result;
}

void COnlineFileListCtrl::OnSize(int cx, int cy)
{
    // The editor is placed once, over the label's rectangle at that time; a new layout would leave
    // it in the wrong spot.
    CancelRename();
    CGroupingListCtrl::OnSize(cx, cy);
    if (IsBusyShown())
        PlaceBusy();
    Invalidate();
}

// View modes -----------------------------------------------------------------------------------------

void COnlineFileListCtrl::SwitchViewMode(int mode)
{
    CancelRename();
    // An unknown mode number leaves the present mode as it is; just a running rename has ended by
    // then.
    const auto found = m_viewModes.find(mode);
    if (found == m_viewModes.end())
        return;
    m_viewMode = found->second.get();
    m_viewModeNumber = mode;
    // These defaults, field 4 ascending, hold when the options cannot be locked.
    int field = 4;
    bool ascending = true;
    {
        auto ref = m_options.GetOnlineFileListOptions();
        auto guard = ref.GetGuard();
        if (const COnlineFileListOptions* options = guard.Lock()) {
            field = static_cast<int>(options->OflSortField);
            ascending = options->OflSortOrder;
        }
    }
    // The options store "ascending" while the view mode asks for "descending", hence the negation.
    m_viewMode->ShowSortColumn(field, !ascending);
    // The class name is needed: this class's own SetViewMode calls SwitchViewMode, so an
    // unqualified call would never end.
    CGroupingListCtrl::SetViewMode(mode == 1 ? 1 : 0);
    m_viewMode->Relayout();
    m_viewMode->ApplyOptions();
    if (mode == 1)
        CGroupingListCtrl::WindowProc(GLM_HEADERWIDTHCHANGED, 0, 0);
    Relayout(width(), ClientHeight(), TRUE);
    UpdateScrollBars();
    // The range starts from row 0 again, since rows have other heights and places in the new mode.
    ComputeVisibleRange(0, TRUE);
    if (IsBusyShown())
        PlaceBusy();
    RedrawClient();
}

void COnlineFileListCtrl::AutoSizeColumn(int column)
{
    ofl::DetailsViewMode* details = GetDetailsMode();
    // Columns are measured in the details mode alone, which is mode 1; elsewhere a double click on
    // the header does nothing.
    if (column < 0 || !details || m_viewModeNumber != 1)
        return;
    QHeaderView* header = GetHeader();
    if (!header)
        return;
    header->resizeSection(column, details->MeasureColumn(column));
    auto ref = m_options.GetOnlineFileListOptions();
    auto guard = ref.GetGuard();
    if (COnlineFileListOptions* options = guard.Lock()) {
        // The widths of all columns are stored, so those dragged by hand before are kept along
        // with the one just measured.
        for (int c = 0; c < header->count(); ++c)
            options->SetColumnWidth(c, header->sectionSize(c));
    }
}

void COnlineFileListCtrl::StoreColumnOrder()
{
    QHeaderView* header = GetHeader();
    if (!header)
        return;
    // The place in the list is the visible position and the value the column shown there. If the
    // last of three columns is dragged to the front, {2, 0, 1} is stored.
    std::vector<std::int32_t> order;
    for (int visual = 0; visual < header->count(); ++visual)
        order.push_back(header->logicalIndex(visual));
    auto ref = m_options.GetOnlineFileListOptions();
    auto guard = ref.GetGuard();
    if (COnlineFileListOptions* options = guard.Lock())
        options->SetColumnOrder(order);
}

// Rename ---------------------------------------------------------------------------------------------

void COnlineFileListCtrl::StartRename(int row)
{
    // The request comes as a posted message, so the row may be gone or no longer selected when it
    // arrives.
    if (row < 0 || row >= m_rowCount || !IsItemSelected(row))
        return;
    IOnlineFileListItem* item = RowToItem(row);
    if (!item)
        return;
    if (!item->CanRename()) {
        Warn(GetSafeHwnd(), Text(21984));
        return;
    }
    // Ends an earlier rename before the new row is set, because CancelRename resets the edit row
    // to -1.
    CancelRename();
    SetEditItem(row);
    // The row is scrolled into view first, since the editor takes its place from the label's
    // rectangle and does not move later.
    EnsureVisible(row, FALSE);
    if (!OpenRenameEditor(row))
        SetEditItem(-1);
}

bool COnlineFileListCtrl::OpenRenameEditor(int row)
{
    delete m_renameEditor;
    m_renameEditor = nullptr;
    IOnlineFileListItem* item = RowToItem(row);
    if (!item || !m_viewMode)
        return false;
    // Must be read after the CancelRename in StartRename, which clears it. EndRename compares the
    // typed name with this one.
    m_nameBeforeRename = item->GetDisplayName();
    RECT rect;
    if (!m_viewMode->GetLabelRect(row, rect, true))
        return false;
    auto* editor = new CLabelEdit(TRUE);
    if (m_viewMode->UsesMultilineLabel())
        editor->SetMultiLine();
    if (!editor->Create(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top), this, 1)) {
        delete editor;
        return false;
    }
    // The limit depends on the whole path and on whether the item is a folder, so it is worked out
    // for each item.
    editor->SetTextLimit(MaxRenameLength(item->GetPath(), item->IsFolder()));
    editor->SetText(m_nameBeforeRename, item->IsFolder() ? FALSE : TRUE);
    editor->SetItemIndex(row);
    // Set after SetText, so that the text the editor starts with counts as unchanged.
    editor->SetUnchanged(1);
    editor->show();
    if (QWidget* edit = editor->GetEditor())
        edit->setFocus();
    m_renameEditor = editor;
    // Keeps the item's own name from being painted around the editor. CancelRename turns this off
    // again, so each way out of a rename has to go through it.
    item->SetNameHidden(true);
    RedrawClient();
    return true;
}

void COnlineFileListCtrl::EndRename(int row, int unchanged)
{
    IOnlineFileListItem* item = RowToItem(row);
    // The editor's message can arrive late, when the editor is closed or stands on another row;
    // then nothing is renamed. The same holds when the text was not changed.
    if (m_renameEditor && GetEditItem() == row && item && unchanged == 0) {
        // Copied now, because CancelRename takes the editor away.
        const std::u16string newName = m_renameEditor->GetText();
        if (newName != m_nameBeforeRename) {
            if (m_controller && m_controller->HasChildNamed(newName)) {
                Warn(GetSafeHwnd(), Text(item->IsFolder() ? 21983 : 21982));
                // The editor is closed and a new one asked for by message, which starts again from
                // the item's present name. The typed name is not kept.
                CancelRename();
                PostMessageW(GetSafeHwnd(), OFLM_BEGINRENAME, static_cast<WPARAM>(row), 0);
                return;
            }
            // The result is 0 for an allowed name and otherwise the number of the text that tells
            // what is wrong with it.
            const int rule = CheckOnlineItemName(newName, m_nameBeforeRename, item->IsFolder());
            if (rule != 0) {
                Warn(GetSafeHwnd(), Text(static_cast<UINT>(rule)));
                CancelRename();
                PostMessageW(GetSafeHwnd(), OFLM_BEGINRENAME, static_cast<WPARAM>(row), 0);
                return;
            }
            item->Rename(newName);
        }
    }
    CancelRename();
}

// May be called at any time: without an editor it still stops a waiting rename and forgets the
// candidate. This is why the destroy, resize and mode switch paths call it without asking.
void COnlineFileListCtrl::CancelRename()
{
    // Read before SetEditItem(-1) below, as the item to show again and the need to redraw both
    // depend on it.
    const int row = GetEditItem();
    if (IOnlineFileListItem* item = RowToItem(row))
        item->SetNameHidden(false);
    if (GetSafeHwnd())
        KillTimer(GetSafeHwnd(), kRenameTimer);
    SetEditItem(-1);
    // The member is cleared before the editor is hidden: hiding takes its focus, and a nested call
    // must not find the editor again. It is deleted later because this call may come from a
    // message of the editor itself.
    if (CLabelEdit* editor = std::exchange(m_renameEditor, nullptr)) {
        editor->hide();
        editor->deleteLater();
    }
    m_renameCandidate = -1;
    m_nameBeforeRename.clear();
    if (row >= 0)
        RedrawClient();
}

// Opening, keys and type-ahead ---------------------------------------------------------------------------

void COnlineFileListCtrl::OpenItemAtRow(int row)
{
    IOnlineFileListItem* item = RowToItem(row);
    if (!item)
        return;
    if (item->IsFolder()) {
        item->Open();
        return;
    }
    // The preview works on the data node, which is looked up by path. If the file is no longer in
    // the tree, nothing opens.
    OnlineNodePtr node = m_model.GetDataTree().FindNodeByPath(item->GetPath());
    if (!node)
        return;
    QImage thumbnail;
    item->GetThumbnail(QSize(320, 320), thumbnail);
    // The same gamma as the list's cells, so that the picture looks the same in both.
    const ofl::ThumbnailViewMode* thumbnails = GetThumbnailMode();
    auto* preview = new COnlineFilePreviewDlg(this, m_model, node, thumbnail, thumbnails ? thumbnails->GetGamma() : 1.0);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    if (preview->Start())
        preview->open();
    setFocus();
}

void COnlineFileListCtrl::OpenSelection()
{
    if (GetSelectedCount() == 1)
        OpenItemAtRow(*GetSelectedSet().begin());
    else if (GetSelectedCount() > 1)
        QApplication::beep();
}

void COnlineFileListCtrl::TypeAheadSearch()
{
    // Runs on each tick, so it leaves at once when nothing was typed since the last search.
    if (static_cast<int>(m_typeAhead.size()) <= m_typeAheadSearched)
        return;
    m_typeAheadSearched = static_cast<int>(m_typeAhead.size());
    int start = 0;
    const int focused = GetFocusRow();
    if (focused >= 0)
        start = focused + (GetRow(focused).type == GLC_HEADER ? 1 : 0);
    // A first letter starts behind the focused row, so typing the same letter again later moves to
    // the next match. A longer text starts on the focused row: with the focus on row 4, "a" looks
    // from row 5 and a following "ab" from the row found, which may still match.
    if (m_typeAhead.size() == 1)
        ++start;
    const QString wanted = QString::fromStdU16String(m_typeAhead).toLower();
    for (int i = 0; i < m_rowCount; ++i) {
        // Goes once round the list: with 10 rows and start 8 the order is 8, 9, 0 and so on up to
        // 7.
        const int row = (start + i) % std::max(1, m_rowCount);
        IOnlineFileListItem* item = RowToItem(row);
        if (!item)
            continue;
        if (!QString::fromStdU16String(item->GetDisplayName()).toLower().startsWith(wanted))
            continue;
        CGroupingListCtrl::ClearSelection();
        CGroupingListCtrl::SelectItem(row, TRUE, TRUE);
        SetFocusItem(row);
        if (!EnsureVisible(row, FALSE))
            RedrawDirtyItems();
        RedrawClient();
        // The selection was changed by the program, so the message is posted by hand to bring the
        // status bar up to date.
        PostMessageW(GetSafeHwnd(), GLM_SELCHANGED, static_cast<WPARAM>(-1), 1);
        return;
    }
}

// Deletion -------------------------------------------------------------------------------------------

void COnlineFileListCtrl::DeleteSelection()
{
    // A copy of the row numbers, since boxes are shown below before they are used.
    const std::vector<int> rows = GetSelectedRows();
    if (rows.empty())
        return;
    std::vector<int> deletable;
    for (int row : rows) {
        IOnlineFileListItem* item = RowToItem(row);
        if (item && item->CanChange())
            deletable.push_back(row);
    }
    if (deletable.empty()) {
        // Nothing in the selection may be changed, so there is nothing to confirm. Each early way
        // out gives the focus back to the list after its box.
        Warn(GetSafeHwnd(), Text(rows.size() > 1 ? 21985 : 21984));
        setFocus();
        return;
    }
    // When just some of the rows can be deleted, the user is asked whether to go on with those;
    // closing the box counts as no.
    if (deletable.size() < rows.size() && Warn(GetSafeHwnd(), Text(21986), MB_ICONWARNING | MB_YESNO) != IDYES) {
        setFocus();
        return;
    }
    std::u16string question, name, caption;
    if (deletable.size() > 1) {
        caption = Text(21903);
        question = FormatCount(Text(21904), static_cast<int>(deletable.size()));
    } else {
        IOnlineFileListItem* item = RowToItem(deletable.front());
        // The item is asked for again by its row, as it may have gone while a box was open.
        if (!item) {
            setFocus();
            return;
        }
        name = item->GetDisplayName();
        caption = Text(item->IsFolder() ? 21899 : 21888);
        question = Text(item->IsFolder() ? 21900 : 21955);
    }
    // Without a function to ask, nothing is deleted.
    if (!confirmDelete || confirmDelete(question, name, caption) != IDOK) {
        setFocus();
        return;
    }
    // The controller addresses items by group and index, and this list has the one group 0.
    std::vector<ItemPosition> positions;
    for (int row : deletable)
        positions.push_back({0, row});
    if (m_controller)
        m_controller->DeleteItems(positions);
}

// Commands and the context menu ----------------------------------------------------------------------------

bool COnlineFileListCtrl::IsCommandEnabled(DWORD id)
{
    const std::vector<IOnlineFileListItem*> selected = CollectSelectedItems();
    IOnlineFileListItem* single = GetSelectedCount() == 1 && selected.size() == 1 ? selected.front() : nullptr;
    COnlineSyncList* syncList = nullptr;
    auto onlineRef = m_options.GetOnlineOptions();
    // Held to the end of the method, because the sync list pointer leads into the options it
    // guards. If the options cannot be locked, the two sync commands are disabled.
    auto guard = onlineRef.GetGuard();
    if (COnlineOptions* online = guard.Lock())
        syncList = &online->GetSyncList();
    switch (id) {
    case kCmdNewFolder: return m_controller && m_controller->CanCreateFolder();
    case kCmdDelete:
    case kCmdBrowserDelete:
        // One item that can be changed is enough; DeleteSelection sorts out the others and asks
        // about them.
        return std::any_of(selected.begin(), selected.end(), [](IOnlineFileListItem* item) { return item->CanChange(); });
    case kCmdRename:
    case kCmdBrowserRename: return single && single->CanChange();
    case kCmdPreview: return single && !single->IsFolder();
    case kCmdShareState: return single && single->GetShareState() != kShareFile;
    case kCmdCopyShareLink: return single && single->GetShareState() == kShareShared;
    case kCmdSharePage: return single && single->IsFolder();
    case kCmdEditSync:
    case kCmdRemoveSync: return single && single->IsFolder() && syncList && single->IsInSyncList(syncList);
    // Commands not named here count as enabled, so a command that may be refused needs a case of
    // its own.
    default: return true;
    }
}

bool COnlineFileListCtrl::UpdateCommand(DWORD id, CCmdUI* state)
{
    if (!state)
        return false;
    state->Enable(IsCommandEnabled(id) ? TRUE : FALSE);
    if (id == kCmdShareState || id == kCmdEditSync) {
        const std::vector<IOnlineFileListItem*> selected = CollectSelectedItems();
        IOnlineFileListItem* single = GetSelectedCount() == 1 && selected.size() == 1 ? selected.front() : nullptr;
        // The text follows the present state, because running the command switches it to the other
        // one.
        if (id == kCmdShareState && single && single->GetShareState() != kShareFile)
            state->SetText(Text(single->GetShareState() == kSharePrivate ? 22011 : 22010));
        if (id == kCmdEditSync && single && single->IsFolder())
            state->SetText(Text(22216));
    }
    return true;
}

bool COnlineFileListCtrl::RunCommand(DWORD id)
{
    // A disabled command counts as handled. This test also protects the cases below, since a
    // command can arrive by key or message without the menu.
    if (!IsCommandEnabled(id))
        return true;
    const std::vector<IOnlineFileListItem*> selected = CollectSelectedItems();
    IOnlineFileListItem* single = selected.size() == 1 ? selected.front() : nullptr;
    switch (id) {
    case kCmdNewFolder:
        // The grouped list's method is called by name, because this class's own ClearSelection
        // would also take the focus and update the status bar.
        CGroupingListCtrl::ClearSelection();
        RedrawDirtyItems();
        if (m_controller)
            m_controller->CreateNewFolder();
        return true;
    case kCmdDelete: DeleteSelection(); return true;
    case kCmdRename:
        // The lowest selected row is meant; IsCommandEnabled has made sure that it is the only
        // one. The posted message lets the menu or key handling end before the editor takes the
        // focus.
        if (GetSelectedCount() > 0)
            PostMessageW(GetSafeHwnd(), OFLM_BEGINRENAME, static_cast<WPARAM>(*GetSelectedSet().begin()), 0);
        return true;
    case kCmdPreview:
        if (single)
            OpenItemAtRow(*GetSelectedSet().begin());
        return true;
    case kCmdShareState:
        if (single && single->IsFolder())
            single->SetShareState(single->GetShareState() == kSharePrivate ? kShareShared : kSharePrivate);
        return true;
    case kCmdCopyShareLink: {
        std::u16string link;
        // The clipboard keeps its content when the item has no link to give.
        if (single && single->GetShareLink(link) && QApplication::clipboard())
            QApplication::clipboard()->setText(QString::fromStdU16String(link));
        return true;
    }
    case kCmdSharePage:
        // The share page and the two sync commands are carried out by functions set from outside;
        // while one is not set, its command does nothing.
        if (single && single->IsFolder() && m_sharePage)
            m_sharePage(single->GetPath());
        return true;
    case kCmdEditSync:
        if (single && single->IsFolder() && m_editSync)
            m_editSync(single->GetPath());
        return true;
    case kCmdRemoveSync:
        if (single && single->IsFolder() && m_removeSync)
            m_removeSync(single->GetPath());
        return true;
    default: return true;
    }
}

std::unique_ptr<QMenu> COnlineFileListCtrl::BuildContextMenu()
{
    std::unique_ptr<QMenu> resource = orquil::ui::LoadMenuResource(21891, this);
    if (!resource)
        return nullptr;
    const int count = GetSelectedCount();
    // The resource has one submenu for no selection, one for a single item and one for several, in
    // that order.
    const int position = count == 0 ? 0 : count == 1 ? 1 : 2;
    QMenu* sub = orquil::ui::GetSubMenu(resource.get(), position);
    if (!sub)
        return nullptr;
    auto menu = std::make_unique<QMenu>(this);
    for (QAction* action : sub->actions())
        menu->addAction(action);
    // The actions stay owned by the resource; keep it alive with the shown menu.
    resource->setParent(menu.get());
    // The shown menu is the owner by now, so the smart pointer must let go or the resource would
    // be deleted twice.
    resource.release();
    // Searches the menu as it is at the time of the call, so an entry removed before is not found
    // again.
    auto find = [&menu](int command) -> QAction* {
        for (QAction* action : menu->actions()) {
            if (orquil::ui::GetActionCommand(action) == command)
                return action;
        }
        return nullptr;
    };
    const std::vector<IOnlineFileListItem*> selected = CollectSelectedItems();
    IOnlineFileListItem* single = count == 1 && selected.size() == 1 ? selected.front() : nullptr;
    COnlineSyncList* syncList = nullptr;
    auto onlineRef = m_options.GetOnlineOptions();
    {
        auto guard = onlineRef.GetGuard();
        if (COnlineOptions* online = guard.Lock())
            syncList = &online->GetSyncList();
    }
    const bool synced = single && single->IsFolder() && syncList && single->IsInSyncList(syncList);
    if (QAction* share = find(kCmdShareState)) {
        // The entry fits one folder only; with a file, several items or none it is taken out
        // instead of being shown disabled.
        if (!single || single->GetShareState() == kShareFile)
            menu->removeAction(share);
        else
            share->setText(QString::fromStdU16String(Text(single->GetShareState() == kSharePrivate ? 22011 : 22010)));
    }
    // Taken out for a file only. With several items selected it stays and is disabled further
    // down, as the command needs a single one.
    if (QAction* link = find(kCmdCopyShareLink); link && single && !single->IsFolder())
        menu->removeAction(link);
    if (QAction* edit = find(kCmdEditSync); edit && single && !synced)
        menu->removeAction(edit);
    if (QAction* remove = find(kCmdRemoveSync); remove && single && !synced)
        menu->removeAction(remove);
    if (QAction* page = find(kCmdSharePage); page && !(single && single->IsFolder()))
        menu->removeAction(page);
    for (QAction* action : menu->actions()) {
        const int command = orquil::ui::GetActionCommand(action);
        // Runs after the removals and uses the same rule as RunCommand, so an entry that looks
        // enabled is not refused when chosen. Separators have no command number and are passed
        // over.
        if (command > 0)
            action->setEnabled(IsCommandEnabled(static_cast<DWORD>(command)));
    }
    bool any = false;
    for (QAction* action : menu->actions())
        any = any || !action->isSeparator();
    // A menu with nothing but separators left would open as an empty frame, so none is returned
    // and ShowContextMenu shows nothing.
    if (!any)
        return nullptr;
    QObject::connect(menu.get(), &QMenu::triggered, this, [this](QAction* action) {
        const int command = orquil::ui::GetActionCommand(action);
        if (command > 0)
            RunCommand(static_cast<DWORD>(command));
    });
    return menu;
}

void COnlineFileListCtrl::ShowContextMenu(POINT screenPoint)
{
    std::unique_ptr<QMenu> menu = BuildContextMenu();
    // exec() returns when the menu is closed, and a chosen command has been sent through the
    // triggered signal by then, so the menu can go at the end of this method.
    if (menu)
        menu->exec(QPoint(screenPoint.x, screenPoint.y));
}

void COnlineFileListCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    ShowContextMenu(POINT{event->globalPos().x(), event->globalPos().y()});
}

// Drag and drop -----------------------------------------------------------------------------------------

void COnlineFileListCtrl::StartDrag()
{
    // drag->exec() below runs an event loop of its own, in which another drag message could
    // arrive.
    if (m_dragging)
        return;
    m_dragging = true;
    // Starts with both actions, and each item can take one away, so what remains is allowed for
    // all of them. If one item forbids copying and another moving, nothing remains and no drag
    // starts.
    Qt::DropActions allowed = Qt::MoveAction | Qt::CopyAction;
    std::vector<OnlineClipboardFileItem> items;
    QList<QUrl> urls;
    for (IOnlineFileListItem* item : CollectSelectedItems()) {
        if (!item->CanCopy())
            allowed &= ~Qt::CopyAction;
        if (!item->CanMove())
            allowed &= ~Qt::MoveAction;
        items.push_back({item->GetPath(), item->IsFolder()});
        urls.push_back(QUrl(QStringLiteral("orquil-online:") +
                            QString::fromStdU16String(item->GetPath())));
    }
    if (!items.empty() && allowed != Qt::IgnoreAction) {
        auto* data = new QMimeData;
        // The drag carries the items twice: in the program's own format, which keeps the folder
        // flag, and as addresses with the paths.
        SetOnlineItems(*data, items);
        data->setUrls(urls);
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        QPoint hotSpot;
        const QImage image = MakeDragImage(&hotSpot);
        if (!image.isNull()) {
            drag->setPixmap(QPixmap::fromImage(image));
            drag->setHotSpot(hotSpot);
        }
        // Blocks until the drop or the end of the drag. m_dragging stays set all that time, and
        // the button release handler reads it so as not to start a rename.
        drag->exec(allowed);
    }
    m_dragging = false;
}

std::vector<OnlineDragItem> COnlineFileListCtrl::DecodeDrop(const QMimeData& data, bool& online)
{
    const OnlineDropFormat format = ChooseDropFormat(data);
    // Tells the caller which rules apply: online items may be moved, local ones are uploaded. An
    // empty result means that the data holds nothing usable here.
    online = format == OnlineDropFormat::OnlineItems;
    return DecodeDragItems(data, format);
}

int COnlineFileListCtrl::DropTargetRow(POINT point)
{
    int row = -1, type = 0, part = 0;
    HitTest(point, &row, &type, &part, 0);
    // Only the picture or the label of a row counts as a hit. A drop beside them, or on a file,
    // gives -1 and is meant for the folder that is shown.
    if (row < 0 || type != GLC_ITEM || (part != kPartPicture && part != kPartLabel))
        return -1;
    IOnlineFileListItem* item = RowToItem(row);
    return item && item->IsFolder() ? row : -1;
}

bool COnlineFileListCtrl::IsValidOnlineDrag(const std::vector<OnlineDragItem>& items, int targetRow)
{
    std::u16string target;
    // Row -1 has no item, so the drop is judged against the current folder. Without either there
    // is no target and the drag is refused.
    if (IOnlineFileListItem* item = RowToItem(targetRow)) {
        target = item->GetFolderPath();
    } else if (OnlineNodePtr current = m_model.GetCurrentFolder()) {
        target = current->GetPath();
    }
    if (target.empty() || items.empty())
        return false;
    // A file is judged by the folder it is in, so that dropping it where it already lies is refused.
    return std::all_of(items.begin(), items.end(), [&target](const OnlineDragItem& item) {
        std::u16string path = item.Path;
        // The file "/a/x" is judged by "/a". If no parent can be worked out the item is refused,
        // and one refused item refuses the whole drag.
        if (!item.IsFolder && !GetParentOnlinePath(item.Path, path))
            return false;
        return IsValidOnlineDropTarget(path, item.IsFolder, target);
    });
}

bool COnlineFileListCtrl::IsValidLocalDrag(const std::vector<OnlineDragItem>& items) const
{
    std::vector<LocalDropItem> facts;
    for (const OnlineDragItem& item : items) {
        const QFileInfo file(QString::fromStdU16String(item.Path));
        LocalDropItem fact;
        // exists() and isDir() follow a link, so a link to a missing file counts as not resolved,
        // and a link to a folder counts as both folder and shortcut.
        fact.Resolved = file.exists();
        fact.IsFolder = file.isDir();
        fact.IsShortcut = file.isSymLink();
        fact.UploadableFile = fact.Resolved && !fact.IsFolder && m_model.IsUploadableFile(item.Path);
        facts.push_back(fact);
    }
    return CanUploadLocalItems(facts);
}

void COnlineFileListCtrl::dragEnterEvent(QDragEnterEvent* event)
{
    bool online = false;
    // Only asks whether the data can be read at all; whether it may be dropped depends on the
    // place and is decided on each move.
    if (DecodeDrop(*event->mimeData(), online).empty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void COnlineFileListCtrl::dragMoveEvent(QDragMoveEvent* event)
{
    bool online = false;
    const std::vector<OnlineDragItem> items = DecodeDrop(*event->mimeData(), online);
    const POINT point{event->position().toPoint().x(), event->position().toPoint().y()};
    // Comes before the drag is judged, so that the list also scrolls while the pointer is over a
    // place that takes no drop.
    UpdateDropScroll(point);
    const int target = DropTargetRow(point);
    if (items.empty() || (online ? !IsValidOnlineDrag(items, target) : !IsValidLocalDrag(items))) {
        SetDropHighlightItem(-1);
        event->ignore();
        return;
    }
    SetDropHighlightItem(target);
    // Online items are moved and local ones copied, whatever the source proposes. With target -1
    // no row is highlighted and the drop goes to the shown folder.
    event->setDropAction(online ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
}

void COnlineFileListCtrl::UpdateDropScroll(POINT point)
{
    // The point is kept up to date on each move, but the timer starts only when none is running;
    // otherwise a moving pointer would put off the first step again and again.
    m_dropScrollPoint = point;
    if (!m_dropScrolling && IsInDropScrollZone(point.x, point.y, width(), ClientHeight())) {
        m_dropScrolling = true;
        SetTimer(GetSafeHwnd(), kDropScrollTimer, kDropScrollStartMs);
    }
}

void COnlineFileListCtrl::StopDropScroll()
{
    m_dropScrolling = false;
    KillTimer(GetSafeHwnd(), kDropScrollTimer);
}

void COnlineFileListCtrl::OnDropScrollTimer()
{
    // Each tick stops the timer and sets it again with the interval of the next step, so the speed
    // can change on the way. The last stored point is used, because a pointer at rest sends no
    // moves.
    KillTimer(GetSafeHwnd(), kDropScrollTimer);
    const DropScrollStep step = NextDropScroll(m_dropScrollPoint.x, m_dropScrollPoint.y, width(), ClientHeight());
    if (step.NextIntervalMs == 0) {
        // Scrolling starts again only from the edge band.
        m_dropScrolling = false;
        return;
    }
    if (step.Horizontal)
        WindowProc(WM_HSCROLL, step.Horizontal > 0 ? SB_LINERIGHT : SB_LINELEFT, 0);
    if (step.Vertical)
        WindowProc(WM_VSCROLL, step.Vertical > 0 ? SB_LINEDOWN : SB_LINEUP, 0);
    SetTimer(GetSafeHwnd(), kDropScrollTimer, static_cast<UINT>(step.NextIntervalMs));
}

void COnlineFileListCtrl::dragLeaveEvent(QDragLeaveEvent* event)
{
    StopDropScroll();
    SetDropHighlightItem(-1);
    RedrawClient();
    event->accept();
}

void COnlineFileListCtrl::dropEvent(QDropEvent* event)
{
    bool online = false;
    const std::vector<OnlineDragItem> items = DecodeDrop(*event->mimeData(), online);
    const POINT point{event->position().toPoint().x(), event->position().toPoint().y()};
    // The row is found before the scrolling and the highlight are ended, while the list is still
    // as the user saw it.
    const int target = DropTargetRow(point);
    StopDropScroll();
    SetDropHighlightItem(-1);
    RedrawClient();
    // Everything is tested again, since the point and the folder's content can have changed since
    // the last move.
    if (items.empty() || !m_controller || (online ? !IsValidOnlineDrag(items, target) : !IsValidLocalDrag(items))) {
        event->ignore();
        return;
    }
    const ItemPosition position{0, target};
    // A drop that no folder took is not reported to the source as done.
    const bool dropped = online && event->dropAction() == Qt::MoveAction ? m_controller->MoveItemsInto(items, position)
                                                                         : m_controller->CopyItemsInto(items, position);
    if (!dropped) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

// The pair -------------------------------------------------------------------------------------------------

void OnlineFileListPair::Release()
{
    // The controller forgets the view first, so it cannot call a control that is being destroyed.
    // The control goes next, while the controller still exists, because ending a rename during its
    // teardown asks the controller for the item.
    if (Controller)
        Controller->SetListView(nullptr);
    Control.reset();
    Controller.reset();
}

OnlineFileListPair CreateOnlineFileList(COnlineModel& model, COptions& options, IUpdateOnlineStatusBar* statusSink,
                                        IOnlineListRequests* requests, Observable* secondObservable,
                                        IOnlineThumbSizer* sizer)
{
    OnlineFileListPair pair;
    pair.Controller = std::make_unique<OnlineFileListController>(model, options, requests, secondObservable, sizer);
    pair.Control = std::make_unique<COnlineFileListCtrl>(model, options, statusSink);
    // Each side gets a plain pointer to the other. Returning the pair moves the owners but not the
    // objects, so the pointers stay right; the pair has to be taken down in the order Release
    // uses.
    pair.Controller->SetListView(pair.Control.get());
    pair.Control->SetController(pair.Controller.get());
    return pair;
}
