/*
 * Drives the strip of thumbnails beside the viewer's picture and the develop commands that work on
 * its selection. The full set of pictures is kept apart from the list on show, which is filtered
 * from it again at each mode change. A changed selection makes the row current at once and starts
 * a short timer; when that runs out, the frame is asked to switch, and the strip goes back if the
 * frame stays. Moves the strip makes itself run under a flag that keeps this path quiet. In
 * Develop mode several pictures can be selected, and a menu copies, pastes, resets or applies
 * presets to them, then tells the frame which entries changed.
 */
#include "viewer/filmstrip/CRawProcessFileList.h"

#include "browser/UpdateTypes.h"
#include "core/vocabulary/DevelopSettingsClipboard.h"
#include "manage/CBrowser.h"
#include "manage/DevelopPresetList.h"
#include "manage/FileRunProgress.h"
#include "develop/page/CDevelopDlg.h"
#include "develop/page/CDevelopPage.h"
#include "edit/CEditMgr.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CDirEntrySaverEntry.h"
#include "filemodel/data/CDataManager.h"
#include "imageio/COriginalsController.h"
#include "filemodel/DevelopSettingsExchange.h"
#include "imageio/ImageDescription.h"
#include "imageio/SaverPaths.h"
#include "imaging/DevelopSettingsText.h"
#include "plugins/PlugInManager.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CPreTranslateFilter.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/CWindowBase.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "platform/window/WindowMessages.h"
#include "viewer/Viewer.h"
#include "viewer/periphery/ViewerPeriphery.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QThread>
#include <QScrollBar>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

constexpr int kApplyTitleString = 21331;
constexpr int kManyOriginalsQuestion = 22003;
constexpr int kOneOriginalQuestion = 22581;
constexpr int kDevelopProgramTitle = 57344;
constexpr UINT kBatchDevelopTitle = 22002;
constexpr UINT kBatchDevelopPattern = 22020;
constexpr UINT kBatchDevelopDoing = 11152;

// One runner is shared by all lists. As a function-local static it is built on first use, so the
// order in which source files are initialised does not matter. While it is empty the menu is shown
// by Qt itself.
CRawProcessFileList::MenuRunner& MenuRunnerSlot()
{
    static CRawProcessFileList::MenuRunner runner;
    return runner;
}

QString FilmstripMenuText(int id, const char16_t* fallback)
{
    // A language without this string yields an empty text, and the built-in English wording takes
    // its place, so an entry never appears blank because of a missing translation.
    const std::u16string text = orquil::lang::LoadString(static_cast<UINT>(id));
    return QString::fromStdU16String(text.empty() ? std::u16string(fallback) : text);
}

/// A sidecar beside the picture: its name with the extension replaced by, or followed by, ".xmp".
bool EntryHasXmpSidecar(const DirEntryRefCountPtr& entry)
{
    if (entry.IsNull())
        return false;
    const std::filesystem::path path(orquil::text::Utf16ToUtf8(entry->GetPath()));
    // The overloads that take an error code do not throw: a path that cannot be examined counts as
    // having no sidecar. For "a.cr2" both "a.xmp" and "a.cr2.xmp" are looked for.
    std::error_code error;
    std::filesystem::path replaced = path;
    replaced.replace_extension(".xmp");
    std::filesystem::path added = path;
    added += ".xmp";
    return std::filesystem::exists(replaced, error) || std::filesystem::exists(added, error);
}

/// The entry's own kind tests need the data manager; an entry made without one asks the plug-ins.
bool IsListedImage(const DirEntryRefCountPtr& entry)
{
    if (entry->IsImage())
        return true;
    return entry->GetDataManager() == nullptr && IsKnownImageExtension(entry->GetPath().c_str());
}

// Two different entry objects for one file still match through their path. A null entry matches
// nothing, not even another null, so callers may pass a missing current picture without testing it
// first.
bool IsSameFilmstripEntry(const DirEntryRefCountPtr& a, const DirEntryRefCountPtr& b)
{
    if (a.IsNull() || b.IsNull())
        return false;
    return a.GetEntryOrNull() == b.GetEntryOrNull() || a->GetPath() == b->GetPath();
}

/// The develop sheet while the frame is in Develop mode; null otherwise.
IFilterBase* ShownDevelopSheet(Viewer* frame)
{
    // The mode flag is tested before the edit manager is asked, and the sheet must also call
    // itself a develop sheet, so a sheet of the other kind yields null as well.
    CEditMgr* edit = frame && frame->m_inDevelopMode ? frame->GetEditManager() : nullptr;
    IFilterBase* sheet = edit ? edit->GetSheet() : nullptr;
    return sheet && sheet->IsDevelopSheet() ? sheet : nullptr;
}

/// The develop page while Develop mode shows one.
CDevelopPage* ShownDevelopPage(Viewer* frame)
{
    CDevelopDlg* sheet = frame && frame->m_inDevelopMode ? frame->GetDevelopSheet() : nullptr;
    return sheet ? sheet->GetPage() : nullptr;
}

} // namespace

/// While it lives the strip's selection changes are its own: no timer starts.
class QuietSelection {
public:
    // The old value is kept and put back instead of false, so guards can nest: when ApplyMode ends
    // inside SetEntries, the flag stays raised until SetEntries itself is done.
    explicit QuietSelection(bool& flag) : m_flag(flag), m_old(flag) { flag = true; }
    ~QuietSelection() { m_flag = m_old; }
    QuietSelection(const QuietSelection&) = delete;
    QuietSelection& operator=(const QuietSelection&) = delete;

private:
    bool& m_flag;
    bool m_old;
};

// ---- The list window ----

CRawProcessFileListCtrl::CRawProcessFileListCtrl(CRawProcessFileList* list) : m_pList(list) {}

// Sets the flow, wrapping and scroll bars on the view that is active now. The callers run it again
// after ApplyViewMode or ReloadItems, so that the layout holds afterwards too. Without a
// controller the single row is assumed.
void CRawProcessFileListCtrl::SetSingleRow()
{
    if (auto* view = qobject_cast<QListView*>(GetActiveView())) {
        const bool single = !m_pList || m_pList->IsSingleRowList();
        view->setFlow(QListView::LeftToRight);
        view->setWrapping(!single);
        view->setResizeMode(single ? QListView::Fixed : QListView::Adjust);
        view->setVerticalScrollBarPolicy(single ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
        view->setHorizontalScrollBarPolicy(single ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
}

// The flag is stored even when there is no view, because the key and mouse handlers decide by it
// and not by the view's selection mode.
void CRawProcessFileListCtrl::SetSingleSelect(bool single)
{
    m_singleSelect = single;
    if (QAbstractItemView* view = GetActiveView())
        view->setSelectionMode(single ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
}

// Handles the movement keys itself in a single-select strip; with extended selection, and for
// other keys, the base decides. As there is one row, up and down mean left and right, and the page
// keys go to the ends like Home and End.
BOOL CRawProcessFileListCtrl::OnListKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (!m_singleSelect)
        return CFileListCtrl::OnListKeyDown(key, repeat, flags);
    const int count = GetItemCount();
    if (count == 0)
        return FALSE;
    // A negative index, with nothing focused, counts as row 0: Right then leads to row 1, and Left
    // stays at row 0.
    const int from = std::max(GetFocusedItem(), 0);
    int target = -1;
    switch (key) {
    case VK_HOME:
    case VK_PRIOR: target = 0; break;
    case VK_END:
    case VK_NEXT: target = count - 1; break;
    case VK_LEFT:
    case VK_UP:
    case VK_NUMPAD0 + 4:
    case VK_NUMPAD0 + 8: target = std::max(0, from - 1); break;
    case VK_RIGHT:
    case VK_DOWN:
    case VK_NUMPAD0 + 2:
    case VK_NUMPAD0 + 6: target = std::min(count - 1, from + 1); break;
    default: return CFileListCtrl::OnListKeyDown(key, repeat, flags);
    }
    // The old row is cleared before the new one is set, so two rows are never selected. With five
    // rows and the focus on row 4, Right gives min(4, 5) = 4: nothing moves, and the branch below
    // only selects the row again if it had lost its selection.
    if (target != from) {
        SetItemState(from, 0, LVIS_SELECTED | LVIS_FOCUSED);
        SetItemState(target, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    } else if (!GetItemState(target, LVIS_SELECTED)) {
        SetItemState(target, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    EnsureVisible(target);
    return TRUE;
}

// The base takes the change in first; the controller then reads the focused row and its state from
// the list, so it must come second.
void CRawProcessFileListCtrl::OnListItemChanged()
{
    CFileListCtrl::OnListItemChanged();
    if (m_pList)
        m_pList->OnItemChanged();
}

BOOL CRawProcessFileListCtrl::OnListLButtonDown(UINT flags, POINT point)
{
    if (!m_pList)
        return FALSE;
    const int item = HitTest(point);
    if (item < 0)
        return m_singleSelect ? TRUE : FALSE;
    if (m_singleSelect) {
        // Kept so that a switch the frame refuses can give the selection back.
        SaveSelection();
        return FALSE;
    }
    if (!(flags & (MK_SHIFT | MK_CONTROL))) {
        // A plain click in Develop switches at once; Shift and Ctrl only extend the selection.
        DeselectAllItems();
        // The mouse button is still down here, so OnItemChanged leaves at its button test in
        // multi-select mode and starts no timer: the switch below is the one request this click
        // makes.
        SetItemState(item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        SetCurrentItem(item, TRUE);
        if (Viewer* frame = m_pList->GetFrame())
            frame->SwitchToImage(m_pList->GetEntryAt(item));
        return TRUE;
    }
    return HandleLButtonDown(flags, point);
}

bool CRawProcessFileListCtrl::eventFilter(QObject* watched, QEvent* event)
{
    // In a single-select strip a right click leaves the selection as it is.
    if (watched == GetViewport() && event->type() == QEvent::MouseButtonPress && m_singleSelect &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
        return true;
    return CFileListCtrl::eventFilter(watched, event);
}

// Together with the event filter this keeps a right press from moving the selection in a
// single-select strip, where a moved selection would switch the picture.
void CRawProcessFileListCtrl::OnListRButtonDown(UINT flags, POINT point)
{
    if (!m_singleSelect)
        CFileListCtrl::OnListRButtonDown(flags, point);
}

void CRawProcessFileListCtrl::OnListItemDoubleClick(int item, POINT point)
{
    (void)point;
    if (!m_pList)
        return;
    // On the second monitor the double click belongs to the window around the list, which gets it
    // as a posted message and handles it after this call has returned.
    if (m_pList->IsInSecondMonitorWindow()) {
        if (auto* window = dynamic_cast<CWindowBase*>(m_pList->GetParentWnd()))
            PostMessageW(window->GetSafeHwnd(), WM_LBUTTONDBLCLK, 0, 0);
        return;
    }
    if (!isVisible() || item < 0)
        return;
    // The row is made current first because ActivateCurrent takes no row: it reads the current one
    // back from the list.
    SetCurrentItem(item, TRUE);
    m_pList->ActivateCurrent(TRUE);
}

void CRawProcessFileListCtrl::OnListContextMenu(POINT point, BOOL keyboard)
{
    if (!m_pList)
        return;
    if (keyboard) {
        // The menu key belongs to the window around the strip.
        if (QWidget* parent = m_pList->GetParentWnd()) {
            // The event can live on the stack because sendEvent delivers it before returning and
            // does not take ownership.
            QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(-1, -1), QPoint(-1, -1));
            QApplication::sendEvent(parent, &event);
        }
        return;
    }
    m_pList->ShowContextMenu(point);
}

// ---- The controller ----

CRawProcessFileList::CRawProcessFileList(Viewer* frame, QWidget* parent, const RECT& rect)
    : CFileListControllerBase(frame, frame && frame->GetOptions() ? frame->GetOptions()->GetFileListOptions()
                                                                  : LockedSharedRef<CFileListOptions>()),
      m_pFrame(frame),
      m_pParentWnd(parent),
      m_pPresets(std::make_unique<DevelopPresetList>())
{
    // Timer ids start at 1 and array places at 0, so id 1 is m_timers[0] and id 2 is m_timers[1].
    // The id is captured by value, as the loop variable is gone when the timer fires. Single shot
    // means that a timer which should ask again has to be started again.
    for (int i = 0; i < 2; ++i) {
        m_timers[i].setSingleShot(true);
        m_timers[i].setInterval(kActivateDelayMs);
        const int id = i + 1;
        QObject::connect(&m_timers[i], &QTimer::timeout, [this, id] { OnTimer(id); });
    }
    m_pListCtrl = new CRawProcessFileListCtrl(this);
    // If the window cannot be created the pointer goes back to null and the object lives on
    // without a list. That is why the other methods test m_pListCtrl before they use it.
    if (!m_pListCtrl->Create(parent, kListId, this, FALSE, rect)) {
        delete m_pListCtrl;
        m_pListCtrl = nullptr;
        return;
    }
    m_pListCtrl->SetSingleRow();
    m_pListCtrl->SetSingleSelect(true);
    // The list filters its own viewport's events, since mouse presses arrive at the viewport and
    // not at the list widget. Without this the right-button test in eventFilter would never see
    // them.
    m_pListCtrl->GetViewport()->installEventFilter(m_pListCtrl);
    m_pListCtrl->show();
}

CSecondMonitorFLController::CSecondMonitorFLController(Viewer* frame, QWidget* parent, const RECT& rect)
    : CRawProcessFileList(frame, parent, rect)
{
    // The base laid out a single row at the strip's sizes before this list's own answers counted.
    if (m_pListCtrl) {
        m_pListCtrl->ApplyViewMode();
        m_pListCtrl->SetSingleRow();
    }
    // Registered last, when the list has been laid out, so that a notice finds a finished object.
    // The destructor takes the observer off again, which means the frame has to outlive this
    // controller.
    if (m_pFrame)
        m_pFrame->GetNotificationHub().AddObserver(this);
}

CSecondMonitorFLController::~CSecondMonitorFLController()
{
    if (m_pFrame)
        m_pFrame->GetNotificationHub().RemoveObserver(this);
}

// The hint must point to an UpdateType, as the cast does not check it. Returns false for a null
// hint or another code, and true for an options notice even when its flags touch nothing here.
bool CSecondMonitorFLController::Update(Observable*, void* hint)
{
    const auto* update = static_cast<const UpdateType*>(hint);
    if (!update || update->GetCode() != UpdateCode::OptionsUpdated)
        return false;
    // Only the options that shape the thumbnails and their labels lay the list out again.
    constexpr DWORD kListLayoutFlags = 0x8 | 0x40 | 0x400 | 0x800 | 0x1000 | 0x2000 | 0x20000;
    const auto* options = dynamic_cast<const OptionsUpdatedUT*>(update);
    if (!options || !(options->GetFlags() & kListLayoutFlags) || !m_pListCtrl)
        return true;
    // Relayed notices may come from another thread: the grid is laid out on its own.
    QPointer<CRawProcessFileListCtrl> list(m_pListCtrl);
    // The list is both the context of the call and a guarded pointer. The destructor deletes the
    // list, so a queued call that would come later is dropped or finds null before it touches the
    // controller. ApplyMode runs with the mode of that moment, not of the moment the notice came.
    QMetaObject::invokeMethod(m_pListCtrl, [this, list] {
        if (!list)
            return;
        list->ApplyViewMode();
        list->SetSingleRow();
        ApplyMode(m_nMode);
    }, QThread::currentThread() == m_pListCtrl->thread() ? Qt::DirectConnection : Qt::QueuedConnection);
    return true;
}

// Timers and fetcher are stopped while the list still exists, and only then is it deleted. The
// other way round, a late timeout could work on a destroyed window.
CRawProcessFileList::~CRawProcessFileList()
{
    for (QTimer& timer : m_timers)
        timer.stop();
    StopFetcher(8000);
    delete m_pListCtrl;
    m_pListCtrl = nullptr;
}

// Decides what a mode lists: 0 takes any entry that is not null, 1 is Develop, 2 is editing, and
// another number shows nothing. It only reads, so ApplyMode can ask it for the whole set each
// time.
bool CRawProcessFileList::IsEntryShownInMode(const DirEntryRefCountPtr& entry, int mode)
{
    if (entry.IsNull())
        return false;
    switch (mode) {
    case 0: return true;
    case 1: {
        // The strip lists what the session opens, and for Develop only a file of exactly one page.
        if (!IsEntrySupportedForMode(entry, 1))
            return false;
        DirEntryRefCountPtr target = entry;
        if (entry->IsShortcut() && !entry->GetShortcutTarget().IsNull())
            target = entry->GetShortcutTarget();
        // The pages are counted here again because a session hook, when set, answers
        // IsEntrySupportedForMode before its own page test is reached. A count that cannot be read
        // is taken as 1. So a three-page file is left out in mode 1 but may be listed in mode 2.
        std::int32_t pages = 1;
        const AssetPtr asset = target->GetAsset();
        if (!asset || !asset->GetPageCount(pages, 0))
            pages = 1;
        return pages == 1;
    }
    case 2: return IsEntrySupportedForMode(entry, 2);
    default: return false;
    }
}

void CRawProcessFileList::SetEntries(const CDirRefTable& entries, int mode)
{
    QuietSelection quiet(m_inItemChange);
    // The current row is dropped before the entries behind it go, so the row number never refers
    // to an emptied list and ApplyMode finds no old picture to select again.
    if (m_pListCtrl)
        m_pListCtrl->SetCurrentItem(-1, FALSE);
    ClearEntries();
    m_nMode = mode;
    for (int i = 0; i < entries.GetCount(); ++i) {
        const DirEntryRefCountPtr entry = entries.GetAt(i);
        // The mode is not tested here: a picture the present mode hides still goes into
        // m_allEntries, so a later ApplyMode can bring it back without the caller handing the
        // entries over again.
        if (!entry.IsNull() && IsListedImage(entry))
            m_allEntries.Add(entry);
    }
    ApplyMode(mode);
}

// Filters m_allEntries for the mode, reloads the list and selects the former current picture
// again. The picture is remembered as an entry, because its row number may change when others are
// filtered out. If the new mode hides it, SelectEntry finds no match and the strip is left without
// a current row.
void CRawProcessFileList::ApplyMode(int mode)
{
    QuietSelection quiet(m_inItemChange);
    DirEntryRefCountPtr remembered;
    const int current = GetCurrentIndex();
    if (current >= 0 && current < GetItemCount(FALSE))
        remembered = GetEntryAt(current);
    CDirRefTable shown;
    for (int i = 0; i < m_allEntries.GetCount(); ++i) {
        const DirEntryRefCountPtr entry = m_allEntries.GetAt(i);
        if (IsEntryShownInMode(entry, mode))
            shown.Add(entry);
    }
    // This must be the base's method: the class's own SetEntries adds to m_allEntries and calls
    // ApplyMode, which would lead straight back here.
    CFileListControllerBase::SetEntries(shown);
    m_nMode = mode;
    // Only Develop works on several pictures at once. The controller's flag and the list's
    // selection mode are opposites and have to change together, since each side decides by its
    // own.
    m_bMultiSelect = mode == 1 ? TRUE : FALSE;
    if (m_pListCtrl) {
        m_pListCtrl->SetSingleSelect(!m_bMultiSelect);
        m_pListCtrl->SetCurrentItem(-1, FALSE);
        m_pListCtrl->ReloadItems(0);
        m_pListCtrl->DeselectAllItems();
        m_pListCtrl->SetSingleRow();
    }
    if (!remembered.IsNull()) {
        // Activation is switched off around the selection, so that showing the old row again
        // cannot ask the frame to switch. The former value is put back, as it may have been off
        // already.
        const BOOL autoActivate = m_bAutoActivate;
        m_bAutoActivate = FALSE;
        SelectEntry(remembered, TRUE);
        m_bAutoActivate = autoActivate;
    }
}

int CRawProcessFileList::GetCurrentIndex() const
{
    return m_pListCtrl ? m_pListCtrl->GetCurrentItem() : -1;
}

// Looks the entry up among the rows on show and takes the first match. An entry the mode has
// filtered out, or a null one, leaves the selection untouched.
void CRawProcessFileList::SelectEntry(const DirEntryRefCountPtr& entry, BOOL centre)
{
    if (!m_pListCtrl || entry.IsNull())
        return;
    const int count = GetItemCount(FALSE);
    for (int i = 0; i < count; ++i)
        if (IsSameFilmstripEntry(GetEntryAt(i), entry)) {
            if (!m_bMultiSelect)
                m_pListCtrl->DeselectAllItems();
            SelectIndex(i, centre);
            return;
        }
}

void CRawProcessFileList::SelectIndex(int index, BOOL centre)
{
    if (!m_pListCtrl || index < 0 || index >= GetItemCount(FALSE))
        return;
    QuietSelection quiet(m_inItemChange);
    SelectIndexNow(index, centre);
}

// Checks neither the list nor the range; SelectIndex does both and raises the quiet flag before it
// comes here. Call that one unless the same has been done already.
void CRawProcessFileList::SelectIndexNow(int index, BOOL centre)
{
    m_pListCtrl->DeselectAllItems();
    if (!centre) {
        m_pListCtrl->SetCurrentItem(index, TRUE);
        return;
    }
    // Drawing is held back so that the selection and the scroll to the centre appear as one step.
    // The explicit update then repaints what was held back.
    m_pListCtrl->SetRedraw(FALSE);
    m_pListCtrl->SetCurrentItem(index, TRUE);
    m_pListCtrl->CenterRow(index);
    m_pListCtrl->SetRedraw(TRUE);
    m_pListCtrl->GetViewport()->update();
}

void CRawProcessFileList::InsertEntryAfter(const DirEntryRefCountPtr& existing, const DirEntryRefCountPtr& added)
{
    if (existing.IsNull() || added.IsNull() || !IsListedImage(added))
        return;
    // The two lists need separate searches because the shown one is filtered: the same picture may
    // be at 5 in the full list and at 3 on show, and the new one then goes to 6 and 4. Both places
    // are found before anything is changed, so a miss in either leaves both lists as they were.
    int inAll = -1;
    for (int i = 0; i < m_allEntries.GetCount() && inAll < 0; ++i)
        if (IsSameFilmstripEntry(m_allEntries.GetAt(i), existing))
            inAll = i;
    int inShown = -1;
    for (int i = 0; i < GetItemCount(FALSE) && inShown < 0; ++i)
        if (IsSameFilmstripEntry(GetEntryAt(i), existing))
            inShown = i;
    if (inAll < 0 || inShown < 0)
        return;
    m_allEntries.InsertAt(inAll + 1, added);
    CDirRefTable shown;
    CopyEntries(shown);
    shown.InsertAt(inShown + 1, added);
    int current = GetCurrentIndex();
    CFileListControllerBase::SetEntries(shown);
    // Rows behind the insertion move up by one. With the new picture placed after row 2, a current
    // row 4 becomes 5, while rows 0 to 2 keep their numbers.
    if (current > inShown)
        ++current;
    Reload(current);
}

// Refills the list after its entries have changed, without starting a switch. A negative row means
// that none was current: the list is loaded from row 0 and nothing is selected.
void CRawProcessFileList::Reload(int current)
{
    QuietSelection quiet(m_inItemChange);
    if (!m_pListCtrl)
        return;
    m_pListCtrl->ReloadItems(std::max(current, 0));
    m_pListCtrl->SetSingleRow();
    if (current >= 0) {
        const BOOL autoActivate = m_bAutoActivate;
        m_bAutoActivate = FALSE;
        SelectIndex(current, FALSE);
        m_bAutoActivate = autoActivate;
    }
}

void CRawProcessFileList::ClearList()
{
    QuietSelection quiet(m_inItemChange);
    // The timers go first: a pending one would otherwise fire after the entries are gone.
    for (QTimer& timer : m_timers)
        timer.stop();
    if (m_pListCtrl)
        m_pListCtrl->SetCurrentItem(-1, FALSE);
    m_allEntries.RemoveAll();
    ClearEntries();
    if (m_pListCtrl) {
        m_pListCtrl->ReloadItems(0);
        m_pListCtrl->SetSingleRow();
    }
}

bool CRawProcessFileList::IsLeftButtonDown() const
{
    // The high bit of GetKeyState tells that the button is held; the low bit is only its toggle
    // state.
    return (GetKeyState(VK_LBUTTON) & 0x8000) != 0;
}

void CRawProcessFileList::StartTimer(int id)
{
    if (id < 1 || id > 2)
        return;
    // At most one of the two timers runs. 2 - id is the place of the other: id 1 stops m_timers[1]
    // and starts m_timers[0]. Starting a timer that already runs begins its delay anew, so fast
    // steps along the strip end in a single switch once they rest.
    m_timers[2 - id].stop();
    m_timers[id - 1].start();
}

bool CRawProcessFileList::IsTimerPending(int id) const
{
    return id >= 1 && id <= 2 && m_timers[id - 1].isActive();
}

// Called for each change of the list's selection, and passes on only those that mean a new
// picture. In multi-select mode, changes made with Shift or Ctrl, or while the button is down,
// just shape the selection for the menu commands.
void CRawProcessFileList::OnItemChanged()
{
    // The strip's own moves of its selection (the frame's picture, a reload) start nothing.
    if (!m_pListCtrl || m_inItemChange)
        return;
    const int focused = m_pListCtrl->GetFocusedItem();
    if (focused < 0 || !m_pListCtrl->GetItemState(focused, LVIS_SELECTED | LVIS_FOCUSED))
        return;
    const bool modified = (GetKeyState(VK_SHIFT) & 0x8000) || (GetKeyState(VK_CONTROL) & 0x8000);
    if (m_bMultiSelect && modified)
        return;
    if (m_bMultiSelect && IsLeftButtonDown())
        return;
    // The same row needs nothing when no timer waits. With one pending the code goes on, so that
    // the delay starts again from this change.
    if (focused == GetCurrentIndex() && !IsTimerPending(kActivateTimer) && !IsTimerPending(kSelectTimer))
        return;
    // The item becomes current now; the frame follows once the selection rests.
    m_inItemChange = true;
    // The flag is raised because making the row current may report a change itself, which would
    // come back into OnItemChanged.
    m_pListCtrl->SetCurrentItem(focused, FALSE);
    m_inItemChange = false;
    StartTimer(m_bAutoActivate ? kActivateTimer : kSelectTimer);
}

void CRawProcessFileList::OnTimer(int id)
{
    if (id != kActivateTimer && id != kSelectTimer)
        return;
    // A held button (a drag along the strip) waits for its release.
    if (IsLeftButtonDown()) {
        // The timers fire once, so this one has to be started again to look at the button after
        // another delay. Without it a drag would end with no switch at all.
        if (!m_timers[id - 1].isActive())
            m_timers[id - 1].start();
        return;
    }
    m_timers[id - 1].stop();
    // Only the activate timer asks for a switch. The select timer passes FALSE, with which
    // ActivateCurrent returns at once, so the row stays current and the frame is left alone.
    const BOOL switched = ActivateCurrent(id == kActivateTimer ? TRUE : FALSE);
    if (!switched && id == kActivateTimer && m_bAutoActivate && !m_bMultiSelect && m_pListCtrl && m_pFrame) {
        // The frame stayed where it was: so does the strip.
        const BOOL autoActivate = m_bAutoActivate;
        // Auto-activation is off while the frame's picture is selected again, so that giving the
        // selection back does not become a new request.
        m_bAutoActivate = FALSE;
        SelectEntry(m_pFrame->GetCurrentEntry(), FALSE);
        m_bAutoActivate = autoActivate;
    }
}

// Asks the frame to show the current row and returns TRUE only if it did. FALSE covers a missing
// row or frame, activation turned off, an entry the frame does not have, the picture already on
// show and a refused switch.
BOOL CRawProcessFileList::ActivateCurrent(BOOL doSwitch)
{
    const int current = GetCurrentIndex();
    if (current < 0 || current >= GetItemCount(FALSE) || !m_bAutoActivate || !doSwitch || !m_pFrame)
        return FALSE;
    const DirEntryRefCountPtr entry = GetEntryAt(current);
    const int index = m_pFrame->IndexOfEntry(entry);
    if (index < 0)
        return FALSE;
    // Selecting the picture on show switches nothing.
    if (index == m_pFrame->GetCurrentIndex())
        return FALSE;
    // A session moves with the frame; its tool at work gets the switch once it is done.
    const BOOL switched = m_pFrame->SwitchToImage(entry);
    // Runs after a refusal too, as the surroundings of the strip are repainted either way;
    // thumbnails are asked for only after a real switch.
    OnActivated(entry);
    if (switched)
        RequestVisibleThumbnails(0);
    return switched;
}

void CRawProcessFileList::OnActivated(const DirEntryRefCountPtr& entry)
{
    (void)entry;
    if (m_pParentWnd)
        m_pParentWnd->update();
}

// ---- The Develop menu ----

void CRawProcessFileList::SetMenuRunner(MenuRunner runner)
{
    // Replaces the runner for all lists at once. An empty one brings back the menu's own exec.
    MenuRunnerSlot() = std::move(runner);
}

// Returns null outside multi-select mode or when the point hits no row, and then no menu appears.
// The caller owns the menu; the list is its Qt parent as well, which does no harm because a
// deleted child leaves its parent.
std::unique_ptr<QMenu> CRawProcessFileList::BuildContextMenu(POINT clientPoint)
{
    if (!m_bMultiSelect || !m_pListCtrl || m_pListCtrl->HitTest(clientPoint) < 0)
        return nullptr;
    auto menu = std::make_unique<QMenu>(m_pListCtrl);
    QAction* copy = menu->addAction(FilmstripMenuText(ID_DEVELOP_COPYSETTINGS, u"&Copy Develop Settings..."));
    copy->setData(static_cast<int>(ID_DEVELOP_COPYSETTINGS));
    QAction* paste = menu->addAction(FilmstripMenuText(ID_DEVELOP_PASTESETTINGS, u"&Paste Develop Settings"));
    paste->setData(static_cast<int>(ID_DEVELOP_PASTESETTINGS));
    QAction* reset = menu->addAction(FilmstripMenuText(ID_DEVELOP_RESETSETTINGS, u"&Reset Develop Settings"));
    reset->setData(static_cast<int>(ID_DEVELOP_RESETSETTINGS));
    // The presets are loaded afresh for each menu. The entries carry only positions in this list,
    // so it must not be loaded again between building the menu and running the chosen command.
    m_pPresets->Load();
    const std::vector<DevelopPresetItem>& presets = m_pPresets->GetPresets();
    if (!presets.empty()) {
        menu->addSeparator();
        QMenu* sub = menu->addMenu(QStringLiteral("Apply &Preset"));
        for (std::size_t i = 0; i < presets.size(); ++i) {
            // The name is shown as it is: an ampersand is no mnemonic here.
            QString name = QString::fromStdU16String(presets[i].name);
            name.replace(QLatin1Char('&'), QStringLiteral("&&"));
            QAction* item = sub->addAction(name);
            // Numbered from 1, because 0 stands for a menu closed without a choice: the third
            // preset carries 3 and RunMenuCommand reads place 2.
            item->setData(static_cast<int>(i + 1));
        }
    }
    copy->setEnabled(GetSelectedCount() == 1);
    paste->setEnabled(IsDevelopSettingsOnClipboard());
    reset->setEnabled(HasDevelopChanges());
    return menu;
}

void CRawProcessFileList::ShowContextMenu(POINT clientPoint)
{
    std::unique_ptr<QMenu> menu = BuildContextMenu(clientPoint);
    if (!menu)
        return;
    // The mouse point is relative to the viewport, while a menu is placed on the screen.
    const QPoint global = m_pListCtrl->GetViewport()->mapToGlobal(QPoint(clientPoint.x, clientPoint.y));
    int chosen = 0;
    if (MenuRunnerSlot()) {
        chosen = MenuRunnerSlot()(*menu, global);
    } else if (QAction* action = menu->exec(global)) {
        // A dismissed menu gives no action and leaves 0. The id is copied out while the menu still
        // lives, as the action belongs to it.
        chosen = action->data().toInt();
    }
    if (chosen != 0)
        RunMenuCommand(chosen);
}

void CRawProcessFileList::RunMenuCommand(int id)
{
    switch (id) {
    case ID_DEVELOP_COPYSETTINGS: CopyDevelopSettings(); return;
    case ID_DEVELOP_PASTESETTINGS: PasteDevelopSettings(); return;
    case ID_DEVELOP_RESETSETTINGS: ResetDevelopSettings(); return;
    default: break;
    }
    // What is not one of the three commands is taken as a preset number. The range test lets an
    // unknown id fall through without effect.
    const std::vector<DevelopPresetItem>& presets = m_pPresets->GetPresets();
    if (id >= 1 && static_cast<std::size_t>(id) <= presets.size())
        ApplyPresetSettings(DevelopPresetList::ResolveSettings(presets[static_cast<std::size_t>(id - 1)].settings),
                            presets[static_cast<std::size_t>(id - 1)].name);
}

// True as soon as one selected picture has something to reset. The picture on show is judged by
// its view and page, whose changes may not be in the file yet; another one by its sidecar, its
// stored settings or a kept original. The menu entry and ResetDevelopSettings both rely on this
// answer.
bool CRawProcessFileList::HasDevelopChanges()
{
    CDirRefTable selected;
    GetSelectedEntries(selected);
    const DirEntryRefCountPtr current = m_pFrame ? m_pFrame->GetCurrentEntry() : DirEntryRefCountPtr();
    for (int i = 0; i < selected.GetCount(); ++i) {
        const DirEntryRefCountPtr entry = selected.GetAt(i);
        if (IsSameFilmstripEntry(entry, current)) {
            if (m_pFrame && m_pFrame->IsModifiedInView())
                return true;
            // Develop mode's picture has what its page shows.
            if (IFilterBase* sheet = ShownDevelopSheet(m_pFrame); sheet && sheet->HasChanges(0))
                return true;
            continue;
        }
        std::u16string text;
        AssetPtr asset = entry.IsNull() ? AssetPtr() : entry->GetAsset();
        if (EntryHasXmpSidecar(entry) || (asset && asset->IsDeveloped(0)) ||
            (!entry.IsNull() && HasOriginal(entry->GetPath(), m_pFrame ? m_pFrame->GetDataManager() : nullptr)))
            return true;
    }
    return false;
}

void CRawProcessFileList::CopyDevelopSettings()
{
    CDirRefTable selected;
    if (GetSelectedEntries(selected) != 1)
        return;
    // The frame's copy: the groups the user picks, and for the picture Develop mode shows the
    // settings its page shows now.
    if (orquil::viewer::ViewerPeriphery* periphery = m_pFrame ? m_pFrame->GetPeriphery() : nullptr)
        periphery->CopyDevelopSettings(selected.GetAt(0));
}

void CRawProcessFileList::PasteDevelopSettings()
{
    const std::optional<std::u16string> text = PasteDevelopSettingsFromClipboard();
    // A settings text is a few kilobytes; more is no such text.
    if (!text || text->empty() || text->size() > orquil::develop::kMaxRppFileSize)
        return;
    CDevelopParams params(0);
    DevelopGroupMask mask;
    // The parser fills the parameters and marks in the mask which groups the text held. A result
    // of 0 means that it recognised none, and the pictures are left alone.
    if (ParseDevelopSettingsGroups(*text, params, mask) == 0)
        return;
    ApplyDevelopSettings(params, mask, FilmstripMenuText(kApplyTitleString, u"Paste Develop Settings").toStdU16String());
}

// Follows the same path as a paste, with the preset's name as the title, which becomes the name of
// the step in the page's history.
void CRawProcessFileList::ApplyPresetSettings(const std::u16string& settings, const std::u16string& name)
{
    if (settings.empty() || settings.size() > orquil::develop::kMaxRppFileSize)
        return;
    CDevelopParams params(0);
    DevelopGroupMask mask;
    if (ParseDevelopSettingsGroups(settings, params, mask) == 0)
        return;
    ApplyDevelopSettings(params, mask, name);
}

// Paste and presets both end here. Only the groups in the mask are changed, in each selected
// picture: through the page for the one open in Develop, through the stored settings for the
// others.
void CRawProcessFileList::ApplyDevelopSettings(const CDevelopParams& params, const DevelopGroupMask& mask,
                                               const std::u16string& title)
{
    if (mask.Empty())
        return;
    CDirRefTable selected;
    GetSelectedEntries(selected);
    if (selected.GetCount() == 0)
        return;
    bool anySidecar = false;
    for (int i = 0; i < selected.GetCount(); ++i)
        anySidecar = anySidecar || EntryHasXmpSidecar(selected.GetAt(i));
    if (anySidecar) {
        // Asked once for the whole run, before the first picture is touched, so Cancel here leaves
        // all of them as they were. The wording follows the size of the selection: one sidecar
        // among five pictures still brings the plural question.
        const std::u16string question =
            orquil::lang::LoadString(selected.GetCount() > 1 ? kManyOriginalsQuestion : kOneOriginalQuestion);
        const std::u16string caption = orquil::lang::LoadString(kDevelopProgramTitle);
        if (MessageBoxW(m_pFrame ? m_pFrame->GetSafeHwnd() : nullptr, question.c_str(), caption.c_str(),
                        MB_ICONWARNING | MB_OKCANCEL) != IDOK)
            return;
    }
    // Qt stacks override cursors, so each one set needs its own restore. A return added between
    // here and the restore below would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const DirEntryRefCountPtr current = m_pFrame ? m_pFrame->GetCurrentEntry() : DirEntryRefCountPtr();
    CDirRefTable changed;
    {
        // What is done before a Cancel stays done.
        orquil::browser::FileRunProgress progress(m_pParentWnd,
                                                  {kBatchDevelopTitle, kBatchDevelopPattern, kBatchDevelopDoing}, true);
        const int count = selected.GetCount();
        for (int i = 0; i < count && progress.Next(i, count); ++i) {
            const DirEntryRefCountPtr entry = selected.GetAt(i);
            if (IsSameFilmstripEntry(entry, current)) {
                // The picture open in Develop takes the groups on its page, as one step of the
                // page's history: its file waits for Done.
                if (CDevelopPage* page = ShownDevelopPage(m_pFrame)) {
                    // The mask goes along so that the page keeps its own values in the groups that
                    // the text did not hold.
                    page->SetDevelopSettings(params, &mask);
                    page->AddHistoryEntry(IDevelopCallback::kPasted, title);
                }
                progress.Done();
                continue;
            }
            // A picture whose settings cannot be read or stored stays as it was; the others go on.
            // A crop taken from another picture is fitted to this one's size.
            const std::optional<std::u16string> text = CBrowser::MergeDevelopSettings(entry, params, mask);
            AssetPtr asset = entry.IsNull() ? AssetPtr() : entry->GetAsset();
            // The tests run from left to right: without a merged text or an asset, nothing is
            // fitted or saved, and the entry does not get into the list of changed ones.
            const bool stored =
                text && asset &&
                asset->SaveDevelopSettings(orquil::viewer::FitDevelopCropToEntry(entry, *text), entry, nullptr, false);
            progress.Done();
            if (!stored)
                continue;
            changed.Add(entry);
            // The entry may have no row in this strip, so the row is looked up before it is
            // redrawn.
            std::int32_t row = -1;
            if (FindRowOfEntry(static_cast<std::int32_t>(entry->GetAssetUniqueID()), row))
                UpdateEntryRow(static_cast<std::int32_t>(entry->GetAssetUniqueID()));
        }
    }
    QApplication::restoreOverrideCursor();
    // The frame is told once, after the progress object is gone and the cursor restored, and with
    // only the entries that were really stored. The picture changed on its page is not among them.
    if (changed.GetCount() > 0 && m_pFrame)
        m_pFrame->OnDirEntriesUpdated(changed);
    RequestVisibleThumbnails(0);
}

void CRawProcessFileList::ResetDevelopSettings()
{
    CDirRefTable selected;
    GetSelectedEntries(selected);
    if (selected.GetCount() == 0 || !HasDevelopChanges())
        return;
    // Kept originals are put back over the files: the user agrees first.
    CDataManager* data = m_pFrame ? m_pFrame->GetDataManager() : nullptr;
    COriginalsController originals(data);
    const HWND owner = m_pFrame ? m_pFrame->GetSafeHwnd() : nullptr;
    // One answer covers the whole selection. 0 is a refusal and ends the command before any file
    // or page is touched; without a data manager the question is not asked.
    if (data && originals.ConfirmRestore(owner) == 0)
        return;
    const DirEntryRefCountPtr current = m_pFrame ? m_pFrame->GetCurrentEntry() : DirEntryRefCountPtr();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    CDirRefTable changed;
    for (int i = 0; i < selected.GetCount(); ++i) {
        const DirEntryRefCountPtr entry = selected.GetAt(i);
        // The picture Develop mode shows goes back to the defaults on its page, kept at Done as
        // any change of the page is.
        if (ShownDevelopSheet(m_pFrame) && IsSameFilmstripEntry(entry, current)) {
            // Nothing is written to the file here, so this entry is not added to the changed ones
            // either.
            m_pFrame->GetEditManager()->DevelopCommand(kDevelopResetSettings, nullptr);
            continue;
        }
        if (entry.IsNull())
            continue;
        // A file the program rewrote gets its kept original back; any other loses its settings.
        // Either way a picture the frame decoded ahead of it is out of date.
        if (m_pFrame)
            m_pFrame->ForgetKeptImageOf(entry);
        // Stays false unless the restore or the save reports success. A picture with neither a
        // kept original nor stored settings is passed over without a message, and the loop goes on
        // with the next.
        bool reset = false;
        if (data && entry->HasEncoderPlugIn() && HasOriginal(entry->GetPath(), data)) {
            reset = originals.RestoreOriginal(MakeSaverEntry(entry, data), owner) != 0;
        } else {
            AssetPtr asset = entry->GetAsset();
            reset =
                asset && asset->IsDeveloped(0) && asset->SaveDevelopSettings(std::u16string(), entry, nullptr, false);
        }
        if (!reset)
            continue;
        // The row and the other frames show the file as it is now.
        changed.Add(entry);
        std::int32_t row = -1;
        if (FindRowOfEntry(static_cast<std::int32_t>(entry->GetAssetUniqueID()), row))
            UpdateEntryRow(static_cast<std::int32_t>(entry->GetAssetUniqueID()));
    }
    QApplication::restoreOverrideCursor();
    // The frame hears only of files that were really reset, in one call after the loop. The
    // thumbnails on show are requested even when none was.
    if (changed.GetCount() > 0 && m_pFrame)
        m_pFrame->OnDirEntriesUpdated(changed);
    RequestVisibleThumbnails(0);
}
