/*
 * Shows the days that have items as cards under month headers, latest first, and keeps them in
 * step with the date ranges shared through m_shared. Counts come from m_data, whose ready callback
 * only posts a message; notices to Update are likewise turned into posted messages, so the rows
 * change in WindowProc. A refresh replaces the whole row table, so what has to outlast it
 * (collapsed months, the focused day, the selection) is held by date and not by row number. Clicks
 * on cards end in ApplySelectionToCalendar, which hands ranges to the browser, and
 * SelectRowsFromRanges goes the other way. Descriptions and pictures are read and stored through
 * m_dateInfo.
 */
#include "browser/calendar/CEventsListCtrl.h"

#include "browser/CLabelEdit.h"
#include "browser/FileListDropData.h"
#include "browser/IBrowser.h"
#include "browser/UpdateTypes.h"
#include "browser/calendar/CCalendarBaseCtrl.h"
#include "browser/calendar/CCalendarCache.h"
#include "browser/calendar/CCalendarDateInfoCache.h"
#include "browser/calendar/CCalendarLocaleFonts.h"
#include "browser/calendar/CalendarRange.h"
#include "browser/scope/CHistoryItem.h"
#include "core/LocaleFormat.h"
#include "platform/gdi/CDC.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "ui/ColorSchemes.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <optional>

namespace {

// The gap between a row's edge and its card. GetCardRect, HitTestItem and DrawCard each work out
// the card from it with the same sums, so a change to one must be made in all three.
constexpr int kMargin = 3;
constexpr int kKeyReturn = 0x0D;
// Resource ids for LoadString. The two "selected" texts are given two numbers, the month's days
// and then how many of them are selected; the day and item texts need one.
constexpr UINT kStringDays = 198;
constexpr UINT kStringOneDay = 197;
constexpr UINT kStringSelectedDays = 200;
constexpr UINT kStringSelectedOneDay = 199;
constexpr UINT kStringItems = 189;
constexpr UINT kStringOneItem = 190;
constexpr UINT kStringInvite = 201;
constexpr UINT kStringEmpty = 1162;
constexpr UINT kStringSaveFailed = 202;
constexpr UINT kStringEditDescription = 11186;

// Payload of kMsgDescriptionSync. It is a copy because the message is handled after the notice has
// returned to its sender.
struct SyncRecord {
    CalendarDateTime day;
    std::u16string text;
};

// Payload of kMsgStartRefresh, with both ends already turned into calendar time.
struct RangeRecord {
    CalendarDateTime start;
    CalendarDateTime end;
};

// A COLORREF keeps red in its lowest byte, so the channels are taken out one by one: 0x000080FF
// gives red 255, green 128, blue 0.
QColor Color(int entry)
{
    const COLORREF c = GetSchemeColor(entry);
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// A RECT's right and bottom lie just outside it, while QRect takes a size: left 10 and right 20
// give a width of 10, and QRect::right() then answers 19.
QRect CardQRect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// Cuts off the time of day, so that two stamps of one day compare equal as dates.
CalendarDateTime DayOfStamp(const CDBTimestamp& stamp)
{
    const CalendarDateTime d = FromCatalogTime(stamp.ToFileTime());
    return CalendarDateTime(d.m_year, d.m_month, d.m_day, 0, 0, 0);
}

// The last whole second of the day. Ranges here include their end, so a single day runs from
// 00:00:00 to this.
CalendarDateTime DayEndOf(const CalendarDateTime& d) { return CalendarDateTime(d.m_year, d.m_month, d.m_day, 23, 59, 59); }

// Joins the two halves of the catalogue's FILETIME into one number. The high half is widened
// before the shift, as a 32-bit value cannot be shifted by 32; high 1 and low 5 give 4294967301.
std::int64_t TicksOf(const CalendarDateTime& d)
{
    const FILETIME f = ToCatalogTime(d);
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime);
}

// The reverse of TicksOf. The number is taken as unsigned so that the shift brings in no sign
// bits.
CalendarDateTime FromTicks(std::int64_t ticks)
{
    FILETIME f;
    f.dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) & 0xffffffffu);
    f.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32);
    return FromCatalogTime(f);
}

// Numbers months in one unbroken run, so a month is a single key in m_collapsed: March 2024 is
// 2024 * 12 + 3 - 1 = 24290. RestoreCollapsedMonths does the same sum by hand, and the two must
// agree.
int MonthNumber(const CDBTimestamp& key)
{
    const SYSTEMTIME t = key.ToSystemTime();
    return t.wYear * 12 + t.wMonth - 1;
}

/// Line breaks and tabs shown as spaces.
std::u16string OneLine(std::u16string text)
{
    std::u16string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Drops the first half of a CR LF pair so the pair becomes one space and not two: "a\r\nb"
        // gives "a b". A CR standing alone still becomes a space.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue;
        out += (text[i] == u'\r' || text[i] == u'\n' || text[i] == u'\t') ? u' ' : text[i];
    }
    return out;
}

QString Load(UINT id) { return QString::fromStdU16String(orquil::lang::LoadString(id)); }

/// The string's "%d" places filled in order.
QString FillNumbers(QString format, std::initializer_list<int> numbers)
{
    // Each search starts at the front again; that works because the digits put in can never form a
    // new "%d". Numbers without a place are dropped, which lets CountText pass two numbers to a
    // text that has one.
    for (int n : numbers) {
        const int at = format.indexOf(QLatin1String("%d"));
        if (at < 0)
            break;
        format.replace(at, 2, QString::number(n));
    }
    return format;
}

} // namespace

CEventsListCtrl::CEventsListCtrl(CCalendarSelection* selection, IBrowser* browser, CCalendarCache* cache,
                                 CCalendarDateInfoCache* dateInfo)
    : m_shared(selection), m_browser(browser), m_cache(cache), m_dateInfo(dateInfo),
      m_data(std::make_unique<CEventsListData>(cache))
{
    EnsureSchemeTables();
    // The same 6 is the index into m_itemSizes in OnCreate, so the two go together.
    SetViewMode(6);
    m_dropTarget.SetHandler(this);
    // SetDescription calls this when a text could not be stored, and passes over it when it is
    // empty. The default shows a message box, so the call returns only after the user has closed
    // it.
    reportSaveFailure = [this] {
        const std::u16string text = orquil::lang::LoadString(kStringSaveFailed);
        MessageBoxW(GetSafeHwnd(), reinterpret_cast<LPCWSTR>(text.c_str()), nullptr, MB_OK | MB_ICONEXCLAMATION);
    };
}

CEventsListCtrl::~CEventsListCtrl()
{
    // The worker ends before the tables and the window it posts to.
    m_data.reset();
    // False if OnDestroy has already run, so the observers are taken off once, whichever of the
    // two comes first.
    if (m_subscribed) {
        if (m_cache)
            m_cache->RemoveObserver(this);
        if (m_dateInfo)
            m_dateInfo->RemoveObserver(this);
    }
    m_dropTarget.Revoke();
    delete m_edit;
    // WindowProc and EndDescriptionEdit test this pointer, so it must not point at the deleted
    // editor while the handle is being destroyed.
    m_edit = nullptr;
    DestroyHandle();
}

BOOL CEventsListCtrl::Create(QWidget* parent, const RECT& rect)
{
    if (!CGroupingListCtrl::Create(rect, parent, kControlId))
        return FALSE;
    m_hwnd = GetSafeHwnd();
    return TRUE;
}

int CEventsListCtrl::OnCreate()
{
    if (CGroupingListCtrl::OnCreate() == -1)
        return -1;
    // Needed before the AddObserver calls below, since Update turns notices away while this handle
    // is null.
    m_hwnd = GetSafeHwnd();
    const QFontMetrics normal(m_font);
    QFont bold = m_font;
    bold.setBold(true);
    const QFontMetrics strong(bold);
    // Two text lines plus 24, but at least 53: line heights of 13 and 13 give 50 and are raised,
    // 16 and 17 give 57. At 53 the card is 47 high and its inside 43, which still holds the
    // picture frame ending 39 below the inner top.
    const int itemHeight = std::max(normal.height() + strong.height() + 24, 53);
    m_itemSizes[6] = SIZE{std::max(150, width()), itemHeight};
    ApplyColorScheme();
    const HWND self = GetSafeHwnd();
    // Captures the window handle and not the list, so the worker posts without touching any
    // member. The result travels plus one, so that -1 goes as 0; kMsgCountsReady takes the one off
    // again.
    m_data->onReady = [self](int result) { PostMessageW(self, kMsgCountsReady, static_cast<WPARAM>(result + 1), 0); };
    m_data->onBusy = [this](bool busy) {
        if (showBusy)
            showBusy(busy);
    };
    if (m_cache) {
        // These are copies of the cache's settings. kMsgOptionsChanged compares against them to
        // tell a real change from other option notices.
        m_dateTag = m_cache->GetDateTag();
        m_useFileListFilters = m_cache->GetUseFileListFilters();
        m_cache->AddObserver(this);
    }
    if (m_dateInfo) {
        // The descriptions are put on the counts' date field before their notices are asked for.
        m_dateInfo->SetDateTag(m_dateTag);
        m_dateInfo->AddObserver(this);
    }
    m_subscribed = true;
    m_dropTarget.Register(this, true);
    // Without tracking, Qt reports mouse moves only while a button is held, and neither the hover
    // highlight nor the tips would follow the pointer.
    setMouseTracking(true);
    return 0;
}

// Takes the observers off before the base tears the window down, and clears the flag so the
// destructor does not do it again.
void CEventsListCtrl::OnDestroy()
{
    if (m_subscribed) {
        if (m_cache)
            m_cache->RemoveObserver(this);
        if (m_dateInfo)
            m_dateInfo->RemoveObserver(this);
        m_subscribed = false;
    }
    CGroupingListCtrl::OnDestroy();
}

COLORREF CEventsListCtrl::GetBkColor() const { return GetSchemeColor(22); }

// The base is handed colour values and not entry numbers, so this runs again on WM_SYSCOLORCHANGE.
// The cards and headers look up their own colours at each paint.
void CEventsListCtrl::ApplyColorScheme()
{
    SetColors(GetSchemeColor(87), GetSchemeColor(88), GetSchemeColor(89), GetSchemeColor(90));
    SetContentsButtonColors(GetSchemeColor(92), GetSchemeColor(93), GetSchemeColor(94), GetSchemeColor(95),
                            GetSchemeColor(96), GetSchemeColor(97));
}

// Only starts the count. The rows stay as they are on return and change when kMsgCountsReady is
// handled.
void CEventsListCtrl::StartRefresh(const CalendarDateTime& start, const CalendarDateTime& end)
{
    m_data->StartRefresh(start, end);
}

// ---- Notices ----

bool CEventsListCtrl::Update(Observable*, void* hint)
{
    // The hint arrives untyped, so a caller must pass an UpdateType or null. Its code then decides
    // which derived type the casts below may use.
    const auto* update = static_cast<const UpdateType*>(hint);
    if (!update || !m_hwnd)
        return false;
    switch (update->GetCode()) {
    case UpdateCode::CalendarYearRange: {
        const auto& range = static_cast<const CalendarDateRangeUT*>(update)->GetRange();
        FILETIME a{};
        FILETIME b{};
        range.GetStart(a);
        range.GetEnd(b);
        auto copy = std::make_unique<RangeRecord>();
        copy->start = FromCatalogTime(a);
        copy->end = FromCatalogTime(b);
        // The record travels in the message and is taken over by TakeOwnedPayload in WindowProc.
        // The record type named there must be the one posted here.
        orquil::window::PostOwnedMessage(m_hwnd, kMsgStartRefresh, 0, std::move(copy));
        return true;
    }
    case UpdateCode::CalendarDayResolved: PostMessageW(m_hwnd, kMsgRepaintAll, 0, 0); return true;
    case UpdateCode::ScopeScanStarted: PostMessageW(m_hwnd, kMsgRefreshLater, 0, 0); return true;
    case UpdateCode::OptionsUpdated:
        // An options notice without this bit still counts as handled, but nothing is posted for
        // it.
        if (static_cast<const OptionsUpdatedUT*>(update)->GetFlags() & 2)
            PostMessageW(m_hwnd, kMsgOptionsChanged, 0, 0);
        return true;
    case UpdateCode::HistoryInvoked:
    case UpdateCode::SelectedDateRangesChanged:
        // The view changes the shared selection; the cards follow it.
        PostMessageW(m_hwnd, kMsgReselect, 0, 1);
        return true;
    case CalendarDescriptionSyncUT::kCode: {
        const auto* sync = static_cast<const CalendarDescriptionSyncUT*>(update);
        // A notice from this list's own browser is passed over, because SetDescription stored the
        // text before it sent the notice.
        if (sync->GetSource() == m_browser)
            return true;
        auto copy = std::make_unique<SyncRecord>();
        // The start alone is enough to name the day; the key's end is not read.
        copy->day = FromTicks(sync->GetStart());
        copy->text = sync->GetDescription().GetString();
        orquil::window::PostOwnedMessage(m_hwnd, kMsgDescriptionSync, 0, std::move(copy));
        return true;
    }
    default: return false;
    }
}

LRESULT CEventsListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kMsgCountsReady: OnCountsReady(static_cast<int>(wParam) - 1); return 0;
    case kMsgStartRefresh:
        if (auto range = orquil::window::TakeOwnedPayload<RangeRecord>(lParam))
            StartRefresh(range->start, range->end);
        return 0;
    case kMsgOptionsChanged:
        if (m_cache && (m_cache->GetDateTag() != m_dateTag || m_cache->GetUseFileListFilters() != m_useFileListFilters)) {
            m_dateTag = m_cache->GetDateTag();
            m_useFileListFilters = m_cache->GetUseFileListFilters();
            if (m_dateInfo)
                m_dateInfo->SetDateTag(m_dateTag);
        }
        return 0;
    case kMsgRefreshLater:
        if (m_cache)
            m_cache->Refresh();
        return 0;
    case kMsgReselect:
        // A hidden list skips the work. The ranges in m_shared keep the selection, and the next
        // finished count reads them whether the list is visible or not.
        if (isVisible())
            SelectRowsFromRanges(static_cast<int>(lParam));
        return 0;
    case kMsgBeginEdit: OpenEditor(); return 0;
    case kMsgRepaintAll: Invalidate(FALSE); return 0;
    case WM_SYSCOLORCHANGE:
        // A new colour scheme: the base recolours the group buttons.
        ApplyColorScheme();
        Invalidate(FALSE);
        return CGroupingListCtrl::WindowProc(message, wParam, lParam);
    case kMsgDescriptionSync:
        if (auto record = orquil::window::TakeOwnedPayload<SyncRecord>(lParam))
            AdoptDescription(record->day, record->text);
        return 0;
    // wParam is the edited row; a nonzero lParam says the text was left untouched.
    case WM_LABEL_EDIT_DONE: OnEditDone(static_cast<int>(wParam), lParam != 0); return 0;
    case GLM_SELCHANGED: ApplySelectionToCalendar(); return 0;
    case GLM_MOUSEOVERITEM: OnHover(static_cast<int>(wParam)); return 0;
    case GLM_GETCOUNTFORMATS:
        // Both parameters carry addresses of strings to fill, and either may be null.
        if (auto* plural = reinterpret_cast<CString*>(wParam))
            *plural = CString(orquil::lang::LoadString(kStringDays));
        if (auto* singular = reinterpret_cast<CString*>(lParam))
            *singular = CString(orquil::lang::LoadString(kStringOneDay));
        return 0;
    case WM_MOUSELEAVE: OnHover(-1); return 0;
    case WM_MOUSEMOVE: {
        const LRESULT result = CGroupingListCtrl::WindowProc(message, wParam, lParam);
        // LOWORD and HIWORD are unsigned, so the coordinates pass through SHORT to keep their
        // sign: 0xFFFB becomes -5 for a pointer left of the window.
        const QString tip = TipAt(POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))});
        if (tip != toolTip())
            setToolTip(tip);
        return result;
    }
    case WM_KEYDOWN:
        // Return is used up here even when BeginEditOfSelection finds nothing to edit.
        if (static_cast<int>(wParam) == kKeyReturn) {
            BeginEditOfSelection();
            return 0;
        }
        break;
    case WM_MOUSEWHEEL:
        // With Control held the wheel never scrolls the list, even if switchView is empty. A
        // positive delta is a turn away from the user and asks for 1, a negative one for 4.
        if (LOWORD(wParam) & MK_CONTROL) {
            const int delta = static_cast<SHORT>(HIWORD(wParam));
            if (switchView && delta != 0)
                switchView(delta > 0 ? 1 : 4);
            return 1;
        }
        break;
    case WM_VSCROLL:
    case WM_HSCROLL:
        if (m_edit) {
            setFocus(); // ends the edit; the list does not scroll under it
            return 0;
        }
        break;
    case WM_LBUTTONDOWN: {
        POINT point{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        POINT p = point;
        int row = -1, type = 0, part = 0;
        // An empty list is not hit tested; row then stays -1 and the click goes straight to the
        // base.
        if (GetRowCount() > 0)
            HitTest(p, &row, &type, &part, 1);
        int calendar = 0;
        if (m_browser)
            m_browser->IsCalendarScope(calendar);
        // A click on the description of the one selected card starts typing there.
        if (row >= 0 && type == GLC_ITEM && part == kPartDescription && GetSelectedCount() == 1 &&
            IsItemSelected(row) && (calendar != 0 || !m_browser)) {
            // The focus moves first because that ends an edit still open, and OnEditDone resets
            // the edit item to -1. In the other order the row set on the next line could be lost.
            setFocus();
            SetEditItem(row);
            // Posted and not called, so the editor opens and takes the focus after this click has
            // been dealt with.
            PostMessageW(GetSafeHwnd(), kMsgBeginEdit, 0, 0);
            return 0;
        }
        // The base goes first: it opens or closes the month, and AfterHeaderClick then records the
        // state it finds.
        const LRESULT result = CGroupingListCtrl::WindowProc(message, wParam, lParam);
        if (row >= 0 && type == GLC_HEADER)
            AfterHeaderClick(row);
        return result;
    }
    case WM_RBUTTONUP: {
        // The base sees the release first, because the menu's entries are enabled by the selection
        // as it stands afterwards.
        const LRESULT result = CGroupingListCtrl::WindowProc(message, wParam, lParam);
        POINT point{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        const QPoint screen = mapToGlobal(QPoint(point.x, point.y));
        ShowContextMenu(POINT{screen.x(), screen.y()});
        return result;
    }
    default: break;
    }
    return CGroupingListCtrl::WindowProc(message, wParam, lParam);
}

// ---- Refresh and rows ----

void CEventsListCtrl::OnCountsReady(int result)
{
    if (result == CEventsListData::kFailed) {
        ++m_refreshesFailed;
        return; // the cards shown stay
    }
    ++m_refreshesFinished;
    if (result == CEventsListData::kIncremental) {
        // Scroll position and focus are read before RebuildRows throws the old table away.
        const int first = GetRowCount() > 0 ? std::max(0, GetFirstVisibleItem()) : 0;
        const int focus = GetFocusRow();
        CalendarDateTime focusDay;
        // The focus is remembered as a day because row numbers shift: a new day further up turns
        // row 7 into row 8. A focused month header has no date, so its focus is not put back.
        const bool hadFocus = GetRowDate(focus, focusDay);
        RebuildRows();
        // With 0 the selection is marked without moving the focus or scrolling, since both are
        // restored below.
        SelectRowsFromRanges(0);
        if (hadFocus)
            SetFocusToDate(focusDay);
        if (GetRowCount() > 0) {
            // The position is a row number and may lie past the end of a shorter list; then the
            // last row is brought into view instead.
            if (first < GetRowCount())
                ScrollItemToTop(first, TRUE, FALSE);
            else
                EnsureVisible(GetRowCount() - 1, FALSE);
        }
    } else {
        RebuildRows();
        if (!m_shared->selection.empty()) {
            SelectRowsFromRanges(1);
        } else if (GetRowCount() > 1) {
            // Row 0 is the latest month's header, so row 1 is that month's latest day.
            SetFocusItem(1);
            EnsureVisible(1, FALSE);
        }
    }
    // The stored day records are read again only after a full count, and the list is repainted
    // only if the load reports success.
    if (result == CEventsListData::kFull && m_dateInfo && m_dateInfo->LoadDateInfoRecs())
        Invalidate(FALSE);
}

// Asked by month number, so a month stays collapsed across rebuilds although its header gets a new
// row.
bool CEventsListCtrl::IsMonthCollapsed(const CDBTimestamp& key) const
{
    return m_collapsed.count(MonthNumber(key)) != 0;
}

void CEventsListCtrl::RebuildRows()
{
    // An open edit is tied to a row number and OnEditDone looks up its day by it, so the edit ends
    // before the rows are replaced.
    if (m_edit)
        EndDescriptionEdit();
    std::vector<Item_Tag> rows;
    std::vector<int> groupMonths;
    const int months = m_data->GetMonthCount();
    int groups = 0;
    // Runs backwards through m_data so the latest month comes first. A month without days gets
    // neither a header nor a place in the numbering.
    for (int m = months - 1; m >= 0; --m) {
        const int days = m_data->GetMonthDayCount(m);
        CDBTimestamp key;
        if (days <= 0 || !m_data->GetMonthKey(m, key))
            continue;
        const int header = static_cast<int>(rows.size());
        Item_Tag h;
        h.type = GLC_HEADER;
        h.visible = 1;
        h.itemIndex = -1;
        // groupRef has two meanings: in a header it is the month's index in m_data, in a card it
        // is the row of its header. RowDay depends on this.
        h.groupRef = m;
        // Groups are numbered as they are shown: the latest month is 0.
        h.groupOrdinal = groups;
        // Maps the shown number back to the index in m_data. With months 0, 1 and 2 of which 1 is
        // empty, the list becomes {2, 0}: group 0 is month 2 and group 1 is month 0.
        groupMonths.push_back(m);
        h.groupSize = days;
        h.expanded = IsMonthCollapsed(key) ? 0 : 1;
        rows.push_back(h);
        ++groups;
        for (int d = days - 1; d >= 0; --d) {
            Item_Tag t;
            t.type = GLC_ITEM;
            // Cards of a collapsed month stay in the table, only hidden, so row numbers do not
            // depend on which months are open.
            t.visible = h.expanded;
            t.itemIndex = d;
            t.groupRef = header;
            rows.push_back(t);
        }
    }
    // The selection holds row numbers, which would point at other days in the new table.
    ClearSelection();
    m_rows = std::move(rows);
    m_groupMonths = std::move(groupMonths);
    m_rowCount = static_cast<int>(m_rows.size());
    m_grouped = 1;
    m_groupCount = groups;
    m_itemCount = m_rowCount - groups;
    m_hotRow = -1;
    // Comes last, when the table and all its counts agree with each other.
    FinishFilling();
}

// Finds a card's place in m_data by way of its header: a card with groupRef 3 and itemIndex 2,
// under a header in row 3 whose groupRef is 4, is day 2 of month 4. Headers and rows out of range
// give an empty DayRef; callers take a negative month to mean no day.
CEventsListCtrl::DayRef CEventsListCtrl::RowDay(int row) const
{
    if (row < 0 || row >= GetRowCount())
        return {};
    const Item_Tag& t = GetRow(row);
    if (t.type != GLC_ITEM || t.groupRef < 0 || t.groupRef >= GetRowCount())
        return {};
    return DayRef{GetRow(t.groupRef).groupRef, t.itemIndex};
}

// False for a header or a row out of range, and day is then left untouched. The date given has no
// time of day.
bool CEventsListCtrl::GetRowDate(int row, CalendarDateTime& day) const
{
    const DayRef ref = RowDay(row);
    CDBTimestamp stamp;
    if (ref.month < 0 || !m_data->GetDayDate(ref.month, ref.day, stamp))
        return false;
    day = DayOfStamp(stamp);
    return true;
}

// Searches all rows, those in collapsed months too, and ignores the time of day in its argument.
// Gives -1 when the day has no card.
int CEventsListCtrl::FindDayRow(const CalendarDateTime& day) const
{
    const CalendarDateTime key(day.m_year, day.m_month, day.m_day, 0, 0, 0);
    for (int r = 0; r < GetRowCount(); ++r) {
        CalendarDateTime d;
        if (GetRowDate(r, d) && d == key)
            return r;
    }
    return -1;
}

// In client coordinates, so it depends on the scroll position. A row from (0, 0) to (300, 53)
// gives a card from (23, 3) to (287, 50).
RECT CEventsListCtrl::GetCardRect(int row) const
{
    RECT r{};
    GetItemRect(row, &r, TRUE);
    return RECT{r.left + kMargin + 20, r.top + kMargin, r.right - kMargin - 10, r.bottom - kMargin};
}

// The field under the date line, shared by painting, hit testing and the editor so that all three
// meet on the same spot. With the card from (23, 3) to (287, 50), a bold height of 15 and a normal
// height of 14, it runs from (85, 27) to (284, 45).
RECT CEventsListCtrl::GetDescriptionRect(int row) const
{
    const RECT c = GetCardRect(row);
    const RECT inner{c.left + 1, c.top + 2, c.right - 1, c.bottom - 2};
    const int hB = QFontMetrics(m_shared && m_shared->fonts ? m_shared->fonts->smallBoldFont : m_font).height();
    const int hN = QFontMetrics(m_shared && m_shared->fonts ? m_shared->fonts->smallFont : m_font).height();
    const int top = inner.top + 7 + hB;
    return RECT{inner.left + 61, top, inner.right - 2, top + hN + 4};
}

int CEventsListCtrl::HitTestItem(POINT point, int row)
{
    // point is in content coordinates here.
    RECT r = GetRow(row).rc;
    const RECT card{r.left + kMargin + 20, r.top + kMargin, r.right - kMargin - 10, r.bottom - kMargin};
    RECT e = GetDescriptionRect(row);
    // GetDescriptionRect answers in client coordinates, while the point and the row's own
    // rectangle are in content coordinates. Without this step the field would be missed once the
    // list is scrolled.
    ClientToContent(e);
    if (point.x >= e.left && point.x < e.right && point.y >= e.top && point.y < e.bottom)
        return kPartDescription;
    // The same 36 pixel frame as in DrawCard, which counts it from the inner rectangle, 1 further
    // right and 2 further down than the card.
    const RECT t{card.left + 9, card.top + 5, card.left + 45, card.top + 41};
    if (point.x >= t.left && point.x < t.right && point.y >= t.top && point.y < t.bottom)
        return kPartPicture;
    return 0;
}

// Part 1 is the strip with the expand glyph. It ends where DrawHeader starts its separator: the
// glyph begins at 5 and is 16 wide, so its last pixel is 20, and 6 more make 26.
int CEventsListCtrl::HitTestGroupHeader(POINT point, int row)
{
    const RECT& r = GetRow(row).rc;
    return point.x >= r.left && point.x < r.left + 26 ? 1 : 0;
}

// group is the number as shown and not the index in m_data, so it goes through m_groupMonths
// first.
BOOL CEventsListCtrl::GetGroupName(int group, std::u16string& name)
{
    CDBTimestamp key;
    if (group < 0 || group >= static_cast<int>(m_groupMonths.size()) || !m_data->GetMonthKey(m_groupMonths[group], key))
        return FALSE;
    SYSTEMTIME t = key.ToSystemTime();
    // Only year and month are wanted; day 1 exists in every month.
    t.wDay = 1;
    name = FormatYearMonth(m_shared ? m_shared->fonts : nullptr, t);
    return !name.empty();
}

// ---- Collapsed months ----

void CEventsListCtrl::AfterHeaderClick(int row)
{
    // Expects to run after the base has handled the click, so expanded is already the new state. A
    // click that did not toggle the month just records what already holds.
    if (row < 0 || row >= GetRowCount() || GetRow(row).type != GLC_HEADER)
        return;
    CDBTimestamp key;
    if (!m_data->GetMonthKey(GetRow(row).groupRef, key))
        return;
    if (GetRow(row).expanded)
        m_collapsed.erase(MonthNumber(key));
    else
        m_collapsed.insert(MonthNumber(key));
}

// Adds to out without clearing it. The rows are asked and not m_collapsed, so a remembered month
// that has no row now is not reported.
void CEventsListCtrl::GetCollapsedMonths(std::vector<CalendarDateTime>& out) const
{
    for (int r = 0; r < GetRowCount(); ++r) {
        CDBTimestamp key;
        if (GetRow(r).type == GLC_HEADER && !GetRow(r).expanded && m_data->GetMonthKey(GetRow(r).groupRef, key)) {
            const SYSTEMTIME t = key.ToSystemTime();
            out.emplace_back(t.wYear, t.wMonth, 1, 0, 0, 0);
        }
    }
}

// Replaces the remembered set and then brings the headers into line with it. Months without a row
// yet are kept, and RebuildRows applies them when they turn up. Entries with no usable year or
// month are passed over.
void CEventsListCtrl::RestoreCollapsedMonths(const std::vector<CalendarDateTime>& months)
{
    m_collapsed.clear();
    for (const CalendarDateTime& m : months)
        if (m.m_year > 0 && m.m_month >= 1 && m.m_month <= 12)
            m_collapsed.insert(m.m_year * 12 + m.m_month - 1);
    for (int r = 0; r < GetRowCount(); ++r) {
        CDBTimestamp key;
        if (GetRow(r).type != GLC_HEADER || !m_data->GetMonthKey(GetRow(r).groupRef, key))
            continue;
        // Equal sides mean that the row and the set disagree: the month is open but should be
        // collapsed, or closed but should be open.
        if ((GetRow(r).expanded != 0) == IsMonthCollapsed(key))
            ToggleGroup(r);
    }
}

void CEventsListCtrl::CollapseAll(bool collapse) { SetAllGroupsExpanded(collapse ? FALSE : TRUE); }

// ---- Selection ----

void CEventsListCtrl::ApplySelectionToCalendar()
{
    RedrawDirtyItems();
    if (!m_shared)
        return;
    CalendarDateTime anchor;
    // With the anchor on a month header there is no date, and the shared focus date stays as it
    // was.
    if (GetRowDate(GetAnchorRow(), anchor))
        m_shared->focusDate = anchor;
    // Keeps the previous selection for the comparison further down, because the next line empties
    // it.
    m_shared->applied = m_shared->selection;
    m_shared->selection.clear();
    for (int row : GetSelectedSet()) {
        CalendarDateTime day;
        // A day already inside a range is passed over, so a fully selected month is added once and
        // not once for each of its cards.
        if (!GetRowDate(row, day) || ContainsDate(m_shared->selection, day))
            continue;
        const int header = GetRow(row).groupRef;
        int selectedInGroup = 0;
        for (int r = header + 1; r <= header + GetRow(header).groupSize && r < GetRowCount(); ++r)
            selectedInGroup += IsItemSelected(r) ? 1 : 0;
        // When every card of a month is selected, the range covers the whole calendar month, days
        // without a card included. If February 2024 has cards for the 3rd and 9th and both are
        // selected, the range is 1 February to 29 February 23:59:59; the 3rd alone gives just that
        // day.
        if (selectedInGroup == GetRow(header).groupSize) {
            const CalendarDateTime first(day.m_year, day.m_month, 1, 0, 0, 0);
            const CalendarDateTime last(day.m_year, day.m_month, DaysInMonth(day.m_year, day.m_month), 23, 59, 59);
            m_shared->selection.insert(m_shared->selection.begin(), CalendarRange(first, last));
        } else {
            m_shared->selection.insert(m_shared->selection.begin(), CalendarRange(day, DayEndOf(day)));
        }
    }
    MergeRangesFully(m_shared->selection);
    if (!m_browser)
        return;
    int calendar = 0;
    m_browser->IsCalendarScope(calendar);
    // An unchanged selection is not browsed again while the calendar is the browser's scope. From
    // any other scope the same selection still has to be sent.
    if (calendar != 0 && m_shared->selection == m_shared->applied)
        return;
    m_shared->applied = m_shared->selection;
    const auto table = ToScopeRanges(m_shared->selection);
    m_browser->BrowseCalendarDates(*table);
}

// The opposite way to ApplySelectionToCalendar: it reads the shared ranges and marks the cards,
// and does not itself write the ranges or call the browser. A nonzero focus also moves the focus
// to the first selected card.
void CEventsListCtrl::SelectRowsFromRanges(int focus)
{
    ClearSelection();
    if (!m_shared || m_shared->selection.empty()) {
        RedrawDirtyItems();
        return;
    }
    for (int r = 0; r < GetRowCount(); ++r) {
        CalendarDateTime day;
        if (!GetRowDate(r, day))
            continue;
        const CalendarDateTime end = DayEndOf(day);
        // Only a range that covers the whole day selects its card.
        for (const CalendarRange& range : m_shared->selection) {
            // Both ends must reach the day's ends. A range from 5 March 00:00:00 to 5 March
            // 12:00:00 does not select that card, because it ends before 23:59:59.
            if (!(day < range.start) && !(range.end < end)) {
                SelectItem(r, FALSE, FALSE);
                break;
            }
        }
    }
    if (focus)
        FocusFirstSelected();
    RedrawDirtyItems();
}

void CEventsListCtrl::FocusFirstSelected()
{
    if (GetSelectedSet().empty())
        return;
    const int row = *GetSelectedSet().begin();
    SetAnchorItem(row);
    SetFocusItem(row);
    const int header = GetRow(row).groupRef;
    // The header goes to the top first so the month's title is in view. In a long month the card
    // may then lie below the window, and the EnsureVisible that follows brings it in.
    if (header >= 0 && header < GetRowCount())
        ScrollItemToTop(header, FALSE, FALSE);
    EnsureVisible(row, FALSE);
}

bool CEventsListCtrl::GetFocusedDate(CalendarDateTime& out) const { return GetRowDate(GetFocusRow(), out); }

bool CEventsListCtrl::SetFocusToDate(const CalendarDateTime& date)
{
    // A date with day 0 stands for no date and takes the focus away. A real date without a card
    // leaves the focus alone and answers false.
    if (date.m_day == 0) {
        SetFocusItem(-1);
        return true;
    }
    const int row = FindDayRow(date);
    if (row < 0)
        return false;
    SetFocusItem(row);
    return true;
}

// Empties the shared ranges only; m_shared->applied stays as it is and the browser is not called.
void CEventsListCtrl::ClearCalendarSelection()
{
    if (m_shared)
        m_shared->selection.clear();
    if (isVisible())
        SelectRowsFromRanges(1);
}

// ---- Hover and tips ----

void CEventsListCtrl::OnHover(int row)
{
    if (row == m_hotRow)
        return;
    // Both the row left and the row entered are redrawn, since each one's highlight changes.
    if (m_hotRow >= 0)
        PostMessageW(GetSafeHwnd(), GLM_REDRAWITEM, static_cast<WPARAM>(m_hotRow), 0);
    m_hotRow = row >= 0 && row < GetRowCount() ? row : -1;
    if (m_hotRow >= 0)
        PostMessageW(GetSafeHwnd(), GLM_REDRAWITEM, static_cast<WPARAM>(m_hotRow), 0);
}

// An empty answer means no tip, as over headers, empty space and days without a description.
QString CEventsListCtrl::TipAt(POINT point)
{
    POINT p = point;
    int row = -1, type = 0, part = 0;
    if (GetRowCount() == 0)
        return {};
    HitTest(p, &row, &type, &part, 1);
    CalendarDateTime day;
    if (row < 0 || type != GLC_ITEM || !GetRowDate(row, day))
        return {};
    // The day's description; without one, the invitation over the place where it goes.
    std::u16string text;
    if (GetDescription(day, text) && !text.empty())
        return QString::fromStdU16String(OneLine(text));
    return part == kPartDescription ? Load(kStringInvite) : QString();
}

// ---- Descriptions ----

bool CEventsListCtrl::GetDescription(const CalendarDateTime& day, std::u16string& out)
{
    // True means there is an answer, though the text may be empty, so TipAt tests for that too. On
    // false the caller's text is left as it was.
    CCalendarDateInfo info;
    if (!m_dateInfo || !m_dateInfo->GetDateInfo(day, info)) {
        // Until the day is resolved its stored record answers.
        CDBDateInfoRec record;
        if (m_dateInfo && m_dateInfo->GetDateInfoRec(day, record)) {
            out = record.DESC;
            return true;
        }
        return false;
    }
    out = info.description;
    return true;
}

bool CEventsListCtrl::SetDescription(const CalendarDateTime& day, const std::u16string& text)
{
    const CalendarDateTime key(day.m_year, day.m_month, day.m_day, 0, 0, 0);
    // Stored whether the day was resolved or not: the record is read and only its text changes.
    if (!m_dateInfo || !m_dateInfo->SaveDescription(key, text)) {
        if (reportSaveFailure)
            reportSaveFailure();
        return false;
    }
    // Sent only after the text is stored, so other lists never take over one that failed to save.
    // The key holds the day's first and last second; AdoptDescription on the receiving side gets
    // the day from the first.
    if (m_browser)
        m_browser->NotifyCalendarDescriptionSync(CalendarDateKey{TicksOf(key), TicksOf(DayEndOf(key))}, text);
    Invalidate(FALSE);
    return true;
}

// Sends no notice of its own, so a text taken over from another list does not travel back and
// forth.
void CEventsListCtrl::AdoptDescription(const CalendarDateTime& day, const std::u16string& text)
{
    if (!m_dateInfo || day.m_day == 0)
        return;
    const CalendarDateTime key(day.m_year, day.m_month, day.m_day, 0, 0, 0);
    m_dateInfo->AdoptDescription(key, text);
    Invalidate(FALSE);
}

void CEventsListCtrl::BeginEditOfSelection()
{
    // One editor serves one day, so with no card or several selected nothing happens.
    if (GetSelectedCount() != 1)
        return;
    SetEditItem(*GetSelectedSet().begin());
    PostMessageW(GetSafeHwnd(), kMsgBeginEdit, 0, 0);
}

bool CEventsListCtrl::IsEditingDescription() const
{
    return m_edit && m_edit->GetEditor() && m_edit->GetEditor()->hasFocus();
}

// Answers 1 if no edit was open and 0 if one was ended. On return the edit has been dealt with,
// which RebuildRows needs before it changes the rows.
int CEventsListCtrl::EndDescriptionEdit()
{
    if (!m_edit)
        return 1;
    setFocus();
    // Losing the focus normally makes the editor report, and OnEditDone then clears m_edit; hence
    // the second test.
    if (m_edit) {
        // Offscreen the focus change may not report: end it as the editor would.
        const int row = m_edit->GetItemIndex();
        const bool unchanged = m_edit->GetUnchanged() != 0;
        // Sent and not posted, so OnEditDone has run before this returns.
        SendMessageW(GetSafeHwnd(), WM_LABEL_EDIT_DONE, static_cast<WPARAM>(row), unchanged ? 1 : 0);
    }
    return 0;
}

void CEventsListCtrl::OpenEditor()
{
    const int row = GetEditItem();
    CalendarDateTime day;
    // The request was posted, so the rows or the selection may have changed since; all of it is
    // checked again.
    if (m_edit || row < 0 || row >= GetRowCount() || !IsItemSelected(row) || !GetRowDate(row, day)) {
        // With an editor already open its row number must stay, because OnEditDone compares
        // against it.
        if (!m_edit)
            SetEditItem(-1);
        return;
    }
    // Before the field's rectangle is taken, because scrolling moves it.
    EnsureVisible(row, FALSE);
    std::u16string text;
    GetDescription(day, text);
    RECT e = GetDescriptionRect(row);
    m_edit = new CLabelEdit(FALSE);
    m_edit->SetMultiLine();
    m_edit->SetItemIndex(row);
    if (!m_edit->Create(QRect(e.left, e.top, e.right - e.left + 1, e.bottom - e.top + 1), this, 1)) {
        delete m_edit;
        m_edit = nullptr;
        SetEditItem(-1);
        return;
    }
    m_edit->SetTextLimit(CLabelEdit::kTextLimit);
    // A day without a description opens with the invitation as its text.
    m_edit->SetText(text.empty() ? orquil::lang::LoadString(kStringInvite) : text, FALSE);
    m_edit->FitToText();
    // Set after the text has been filled in, so that filling does not count as typing. Otherwise
    // leaving the field at once would store the invitation as the day's description.
    m_edit->SetUnchanged(1);
    m_edit->show();
    if (QWidget* editor = m_edit->GetEditor())
        editor->setFocus();
    else
        m_edit->setFocus();
}

void CEventsListCtrl::OnEditDone(int row, bool unchanged)
{
    CLabelEdit* edit = m_edit;
    if (!edit)
        return;
    // Cleared before anything else, so a second report, such as one caused by hiding the editor,
    // finds no edit and returns.
    m_edit = nullptr;
    const std::u16string text = edit->GetCurrentText();
    const int editRow = GetEditItem();
    SetEditItem(-1);
    CalendarDateTime day;
    // Stored only if the user changed the text and the report is for the row being edited. An
    // emptied text is stored too.
    if (!unchanged && row == editRow && GetRowDate(row, day))
        SetDescription(day, text);
    edit->hide();
    // Deleted later because the report may come from inside the editor's own event handling, which
    // still has to return.
    edit->deleteLater();
}

// ---- Pictures ----

std::int64_t CEventsListCtrl::DropTargetAsset(POINT point, CalendarDateTime& day)
{
    // Accepts exactly one dragged file over a day's card. Anything else gives 0, which callers
    // take as a refusal; day may already be filled in by then, so it counts only with a positive
    // result.
    const QMimeData* data = GetDragData();
    FileListDropData drop;
    if (!data || !ParseFileListDrop(*data, drop) || drop.files.size() != 1)
        return 0;
    POINT p = point;
    int row = -1, type = 0, part = 0;
    if (GetRowCount() == 0)
        return 0;
    HitTest(p, &row, &type, &part, 1);
    if (row < 0 || type != GLC_ITEM || !GetRowDate(row, day))
        return 0;
    return cataloguedImageOf ? cataloguedImageOf(drop.files.front()) : 0;
}

DROPEFFECT CEventsListCtrl::OnDragEnter(QWidget* window, DWORD keyState, POINT point)
{
    return OnDragOver(window, keyState, point);
}

DROPEFFECT CEventsListCtrl::OnDragOver(QWidget*, DWORD, POINT point)
{
    CalendarDateTime day;
    // Only a catalogued image can be stored as the day's picture: others are refused here already.
    return m_dateInfo && DropTargetAsset(point, day) > 0 ? DROPEFFECT_LINK : DROPEFFECT_NONE;
}

BOOL CEventsListCtrl::OnDrop(QWidget* window, DROPEFFECT, POINT point, CDirRefTable&, CDirRefTable&, CDirRefTable&,
                             CDirRefTable&)
{
    CalendarDateTime day;
    const std::int64_t asset = m_dateInfo ? DropTargetAsset(point, day) : 0;
    // Saved first; the day shows the picture only once it is stored.
    if (asset <= 0 || !m_dateInfo->SavePicture(day, asset)) {
        CMyDropTargetHandler::OnDragLeave(window);
        return FALSE;
    }
    Invalidate(FALSE);
    return TRUE;
}

UINT CEventsListCtrl::OnDropMenu(QWidget*, POINT) { return DRAGDROP_LINK; }

// Only a picture stored in the day's record can be cleared. One shown for a day without a stored
// choice does not count.
bool CEventsListCtrl::CanClearPicture()
{
    if (!m_dateInfo)
        return false;
    for (int row : GetSelectedSet()) {
        CalendarDateTime day;
        CDBDateInfoRec record;
        if (GetRowDate(row, day) && m_dateInfo->GetDateInfoRec(day, record) && record.ASSET_ID > 0)
            return true;
    }
    return false;
}

void CEventsListCtrl::ClearPicture()
{
    if (!m_dateInfo)
        return;
    for (int row : GetSelectedSet()) {
        CalendarDateTime day;
        CDBDateInfoRec record;
        // Asset 0 takes the stored choice away. A day that fails to save is not redrawn, and the
        // loop goes on with the rest.
        if (GetRowDate(row, day) && m_dateInfo->GetDateInfoRec(day, record) && record.ASSET_ID > 0 &&
            m_dateInfo->SavePicture(day, 0)) {
            PostMessageW(GetSafeHwnd(), GLM_REDRAWITEM, static_cast<WPARAM>(row), 0);
        }
    }
}

void CEventsListCtrl::ShowContextMenu(POINT screen)
{
    const QPoint local = mapFromGlobal(QPoint(screen.x, screen.y));
    POINT p{local.x(), local.y()};
    int row = -1, type = 0, part = 0;
    if (GetRowCount() == 0)
        return;
    HitTest(p, &row, &type, &part, 1);
    if (row < 0)
        return;
    QMenu menu(this);
    if (type == GLC_ITEM) {
        QAction* edit = menu.addAction(Load(kStringEditDescription));
        edit->setEnabled(GetSelectedCount() == 1);
        QObject::connect(edit, &QAction::triggered, this, [this] { BeginEditOfSelection(); });
        QAction* clear = menu.addAction(Load(kCmdClearPicture));
        clear->setEnabled(CanClearPicture());
        QObject::connect(clear, &QAction::triggered, this, [this] { ClearPicture(); });
    } else {
        // With some months open and others collapsed both flags end up true, and both commands are
        // offered.
        bool anyExpanded = false;
        bool anyCollapsed = false;
        for (int r = 0; r < GetRowCount(); ++r)
            if (GetRow(r).type == GLC_HEADER)
                (GetRow(r).expanded ? anyExpanded : anyCollapsed) = true;
        QAction* collapse = menu.addAction(Load(kCmdCollapseAll));
        collapse->setEnabled(anyExpanded);
        QObject::connect(collapse, &QAction::triggered, this, [this] { CollapseAll(true); });
        QAction* expand = menu.addAction(Load(kCmdExpandAll));
        expand->setEnabled(anyCollapsed);
        QObject::connect(expand, &QAction::triggered, this, [this] { CollapseAll(false); });
    }
    // exec returns only once the menu is closed, so the menu can live on the stack.
    menu.exec(QPoint(screen.x, screen.y));
}

// ---- Painting ----

QString CEventsListCtrl::CountText(int id, int n, int s) const { return FillNumbers(Load(static_cast<UINT>(id)), {n, s}); }

void CEventsListCtrl::DrawItem(CDC* dc, const RECT& rect, int row)
{
    CRowPainter rowPainter(dc);
    QPainter* painter = rowPainter.Get();
    if (!painter || row < 0 || row >= GetRowCount())
        return;
    if (GetRow(row).type == GLC_HEADER)
        DrawHeader(*painter, rect, row);
    else
        DrawCard(*painter, rect, row);
}

// Paints from back to front. The clip to the inner shape keeps picture and texts inside the
// rounded card; it is lifted for the focus frame, which lies partly outside.
void CEventsListCtrl::DrawCard(QPainter& p, const RECT& rect, int row)
{
    const RECT c{rect.left + kMargin + 20, rect.top + kMargin, rect.right - kMargin - 10, rect.bottom - kMargin};
    const RECT inner{c.left + 1, c.top + 2, c.right - 1, c.bottom - 2};
    const bool selected = IsItemSelected(row) != 0;
    // The open editor's focus counts as the list's own, so the card keeps its active colours while
    // its text is typed.
    const bool focused = hasFocus() || (m_edit && m_edit->isAncestorOf(QApplication::focusWidget()));
    const int borderEntry = selected ? (focused ? 58 : 60) : 55;
    const int fillEntry = selected ? (focused ? 57 : 59) : 56;
    const bool hot = row == m_hotRow;
    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath outer;
    // The outer shape is filled whole and the inner one painted over it. What remains is the
    // border, 1 pixel at the sides and 2 at top and bottom.
    outer.addRoundedRect(CardQRect(c), 3, 3);
    p.fillPath(outer, Color(borderEntry));
    QPainterPath fill;
    fill.addRoundedRect(CardQRect(inner), 3, 3);
    p.fillPath(fill, Color(fillEntry));
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setClipPath(fill);

    const RECT t{inner.left + 8, inner.top + 3, inner.left + 44, inner.top + 39};
    // An etched separator right of the picture.
    const int sx = t.right + 6;
    p.fillRect(QRect(sx, c.top + 5, 1, c.bottom - c.top - 10), Color(23).darker(130));
    p.fillRect(QRect(sx + 1, c.top + 5, 1, c.bottom - c.top - 10), QColor(255, 255, 255, 160));
    if (hot)
        p.fillRect(QRect(sx, inner.top, inner.right - sx, inner.bottom - inner.top), QColor(255, 255, 255, 50));

    const DayRef ref = RowDay(row);
    CDBTimestamp stamp;
    if (ref.month >= 0 && m_data->GetDayDate(ref.month, ref.day, stamp)) {
        const int count = m_data->GetDayItemCount(ref.month, ref.day);
        const CalendarDateTime day = DayOfStamp(stamp);
        // The day's picture, fitted into its frame.
        QImage picture;
        // If the image stays null the default sheet is drawn below. The CalendarDayResolved notice
        // later repaints the list, and the picture is asked for again.
        if (m_dateInfo)
            m_dateInfo->GetDateThumbnail(day, picture);
        const QRect box(t.left + 1, t.top + 1, t.right - t.left - 2, t.bottom - t.top - 2);
        if (!picture.isNull()) {
            // Small pictures are enlarged as well. In the 34 by 34 box a 160 by 120 picture
            // becomes 34 by 25 and is placed 4 pixels from the top.
            const QSize fitted = picture.size().scaled(box.size(), Qt::KeepAspectRatio);
            const QRect target(box.left() + (box.width() - fitted.width()) / 2,
                               box.top() + (box.height() - fitted.height()) / 2, fitted.width(), fitted.height());
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            p.drawImage(target, picture);
        } else {
            // The default day picture: a sheet with a fold.
            p.fillRect(box, Color(fillEntry).lighter(115));
            p.setPen(Color(borderEntry));
            p.drawRect(box.adjusted(4, 4, -5, -5));
            p.drawLine(box.left() + 8, box.top() + 12, box.right() - 8, box.top() + 12);
            p.drawLine(box.left() + 8, box.top() + 18, box.right() - 8, box.top() + 18);
            p.drawLine(box.left() + 8, box.top() + 24, box.right() - 14, box.top() + 24);
        }

        const QColor textColor = selected ? Color(24) : (hot ? Color(62) : Color(51));
        const QFont smallFont = m_shared && m_shared->fonts ? m_shared->fonts->smallFont : m_font;
        QFont boldFont = m_shared && m_shared->fonts ? m_shared->fonts->smallBoldFont : m_font;
        boldFont.setBold(true);
        const int hB = QFontMetrics(boldFont).height();
        const QRect d(inner.left + 61 + 3, inner.top + 3 + 2, inner.right - 2 - (inner.left + 61) - 6, hB + 4 - 4);
        SYSTEMTIME st{};
        st.wYear = static_cast<WORD>(day.m_year);
        st.wMonth = static_cast<WORD>(day.m_month);
        st.wDay = static_cast<WORD>(day.m_day);
        // SYSTEMTIME counts Sunday as 0, so this relies on day numbers divisible by 7 being
        // Mondays: 7 gives 1, Monday, and 13 gives 0, Sunday.
        st.wDayOfWeek = static_cast<WORD>((orquil::calendar::DateToDayNumber(day) + 1) % 7);
        const auto locale = orquil::locale::UserLocale();
        const QString date =
            QString::fromStdU16String(orquil::locale::FormatDatePicture(*locale, locale->longDatePattern, st));
        const QString countText = CountText(count == 1 ? kStringOneItem : kStringItems, count);
        const QFontMetrics boldMetrics(boldFont);
        const QFontMetrics smallMetrics(smallFont);
        const int countWidth = smallMetrics.horizontalAdvance(countText) + 10;
        int dateWidth = boldMetrics.horizontalAdvance(date) + 10;
        // On a narrow card the date gives way and the count keeps its width. With 150 pixels, a
        // date of 120 and a count of 60, 190 are wanted, so the date gets 90 and is cut with an
        // ellipsis.
        if (d.width() < dateWidth + countWidth + 10)
            dateWidth = std::max(0, d.width() - countWidth);
        p.setPen(textColor);
        p.setFont(boldFont);
        p.drawText(QRect(d.left(), d.top(), dateWidth, d.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   boldMetrics.elidedText(date, Qt::ElideRight, std::max(0, dateWidth - 2)));
        p.setFont(smallFont);
        p.drawText(QRect(d.left() + dateWidth, d.top(), countWidth, d.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   countText);

        const RECT e = GetDescriptionRect(row);
        std::u16string description;
        GetDescription(day, description);
        QString shown = QString::fromStdU16String(OneLine(description));
        if (shown.isEmpty() && hot)
            shown = Load(kStringInvite);
        const QRect eq(e.left + 3, e.top + 2, e.right - e.left - 6, e.bottom - e.top - 4);
        // The field is framed only on the one selected card with the pointer over it, which is
        // where a click can start typing.
        if (hot && selected && GetSelectedCount() == 1) {
            const QPoint cursor = mapFromGlobal(QCursor::pos());
            if (CardQRect(e).contains(cursor)) {
                p.setPen(Color(23));
                p.drawRect(CardQRect(e).adjusted(0, 0, -1, -1));
            }
        }
        p.setPen(textColor);
        p.drawText(eq, Qt::AlignLeft | Qt::AlignVCenter, smallMetrics.elidedText(shown, Qt::ElideRight, eq.width()));
    }
    p.setClipping(false);
    if ((GetRow(row).state & GLC_STATE_FOCUSED) && hasFocus()) {
        QPen dots(Color(61));
        dots.setStyle(Qt::DotLine);
        p.setPen(dots);
        p.drawRect(CardQRect(c).adjusted(-2, -2, 1, 1));
    }
}

void CEventsListCtrl::DrawHeader(QPainter& p, const RECT& rect, int row)
{
    const QRect h = CardQRect(rect);
    p.setClipRect(h);
    QLinearGradient gradient(h.topLeft(), h.bottomLeft());
    gradient.setColorAt(0, Color(100));
    gradient.setColorAt(1, Color(101));
    p.fillRect(h, gradient);
    const QRect glyph(h.left() + 5, h.top() + 5, 16, 16);
    const bool expanded = GetRow(row).expanded != 0;
    // Over the glyph the title is not highlighted, since a click there is a different part of the
    // header.
    const bool hovered = row == m_hotRow && !glyph.contains(mapFromGlobal(QCursor::pos()));
    // The expand glyph: a triangle pointing down when open, right when closed.
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(Color(102));
    p.setPen(Qt::NoPen);
    const QPointF c = QRectF(glyph).center();
    QPolygonF triangle;
    if (expanded)
        triangle << QPointF(c.x() - 4, c.y() - 2) << QPointF(c.x() + 4, c.y() - 2) << QPointF(c.x(), c.y() + 3);
    else
        triangle << QPointF(c.x() - 2, c.y() - 4) << QPointF(c.x() - 2, c.y() + 4) << QPointF(c.x() + 3, c.y());
    p.drawPolygon(triangle);
    p.setRenderHint(QPainter::Antialiasing, false);
    const int sx = glyph.right() + 6;
    p.fillRect(QRect(sx, h.top() + 5, 1, h.height() - 10), Color(101).darker(130));
    p.fillRect(QRect(sx + 1, h.top() + 5, 1, h.height() - 10), QColor(255, 255, 255, 160));
    std::u16string title;
    // Without a title the header keeps its background and glyph but gets no texts.
    if (!GetGroupName(GetRow(row).groupOrdinal, title))
        return;
    const int n = GetRow(row).groupSize;
    int s = 0;
    // A month's cards follow its header directly, so the groupSize rows after it are the ones to
    // count.
    for (int r = row + 1; r <= row + n && r < GetRowCount(); ++r)
        s += IsItemSelected(r) ? 1 : 0;
    // The singular goes by the days in the month and not by those selected: 2 selected out of 5
    // uses the plural text with 5 and then 2.
    const QString count = s < 1 ? CountText(n == 1 ? kStringOneDay : kStringDays, n)
                                : CountText(n == 1 ? kStringSelectedOneDay : kStringSelectedDays, n, s);
    QColor textColor = Color(102);
    if (hovered) {
        p.fillRect(QRect(sx, h.top(), h.right() - sx, h.height()), QColor(255, 255, 255, 50));
        textColor = Color(26);
    }
    QFont boldFont = m_shared && m_shared->fonts ? m_shared->fonts->smallBoldFont : m_font;
    boldFont.setBold(true);
    const QFont smallFont = m_shared && m_shared->fonts ? m_shared->fonts->smallFont : m_font;
    const QFontMetrics bm(boldFont);
    const QFontMetrics sm(smallFont);
    const QString titleText = QString::fromStdU16String(title);
    const int left = sx + 2 + 3;
    const int countWidth = sm.horizontalAdvance(count) + 10;
    int titleWidth = bm.horizontalAdvance(titleText) + 10;
    if (h.right() - left < titleWidth + countWidth)
        titleWidth = std::max(0, h.right() - left - countWidth);
    p.setPen(textColor);
    p.setFont(boldFont);
    p.drawText(QRect(left, h.top(), titleWidth, h.height()), Qt::AlignLeft | Qt::AlignVCenter,
               bm.elidedText(titleText, Qt::ElideRight, std::max(0, titleWidth - 2)));
    p.setFont(smallFont);
    p.drawText(QRect(left + titleWidth, h.top(), countWidth, h.height()), Qt::AlignLeft | Qt::AlignVCenter, count);
    // Unlike a card's, a month's focus frame stays while the list is without the keyboard.
    if (GetRow(row).state & GLC_STATE_FOCUSED) {
        QPen dots(textColor);
        dots.setStyle(Qt::DotLine);
        p.setPen(dots);
        // The brush set for the glyph is still in place; without this the frame would be filled
        // and cover the title.
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(left - 2, h.top() + 2, titleWidth + countWidth, h.height() - 5));
    }
}

void CEventsListCtrl::OnPaint(CDC* dc)
{
    CGroupingListCtrl::OnPaint(dc);
    // The base has painted already; the message for an empty list is added only when there are no
    // rows.
    if (GetRowCount() > 0) {
        m_emptyTextShown = false;
        return;
    }
    std::optional<QPainter> own;
    QPainter* p = dc ? dc->GetPainter() : nullptr;
    // A dc without a painter of its own gets a temporary one on its image. The optional keeps it
    // alive to the end of the function and then closes it.
    if (!p && dc && dc->GetImage())
        p = &own.emplace(dc->GetImage());
    if (!p)
        return;
    // The painter may belong to the dc, so its pen is put back afterwards.
    p->save();
    p->setPen(Color(88));
    const QRect client(0, 0, width(), height());
    p->drawText(client.adjusted(8, 8, -8, -8), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, Load(kStringEmpty));
    p->restore();
    m_emptyTextShown = true;
}

// grab paints the widget into a pixmap, so this works even when the list is not on screen.
QImage CEventsListCtrl::Render() { return grab().toImage(); }
