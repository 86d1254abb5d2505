#include "browser/calendar/CCalendarMonthCtrl.h"

#include "browser/IBrowser.h"
#include "browser/UpdateTypes.h"
#include "platform/gdi/CDC.h"

#include "platform/lang/LanguageBundle.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>

#include <algorithm>

namespace {

const CalendarTimeSpan kMonthSecond(0, 0, 0, 1);

/// The cache's answer as the control keeps it: the span and the items of each day.
struct CountsCopy {
    bool failed = false;
    CalendarDateTime start;
    CalendarDateTime end;
    std::vector<std::pair<CalendarDateTime, int>> days;
};

struct RangeCopy {
    CalendarDateTime first;
    CalendarDateTime last;
};

CalendarDateTime MonthStart(const CalendarDateTime& d) { return CalendarDateTime(d.m_year, d.m_month, 1, 0, 0, 0); }
CalendarDateTime DayStart(const CalendarDateTime& d) { return CalendarDateTime(d.m_year, d.m_month, d.m_day, 0, 0, 0); }
CalendarDateTime DayEnd(const CalendarDateTime& d) { return CalendarDateTime(d.m_year, d.m_month, d.m_day, 23, 59, 59); }
CalendarDateTime MonthEnd(const CalendarDateTime& d)
{
    return CalendarDateTime(d.m_year, d.m_month, DaysInMonth(d.m_year, d.m_month), 23, 59, 59);
}
int MonthIndex(const CalendarDateTime& d) { return d.m_year * 12 + d.m_month - 1; }
CalendarDateTime FromMonthIndex(int index) { return CalendarDateTime(index / 12, index % 12 + 1, 1, 0, 0, 0); }

bool InRect(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
QRect ToQRect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// Colours of the page (background, grid, header, text, items, no items, selection, frame).
const QColor kBackground(0xF4, 0xF4, 0xF4);
const QColor kGridBackground(0xE6, 0xE6, 0xE6);
const QColor kHeaderFill(0xDC, 0xE3, 0xEC);
const QColor kGridPen(0xB4, 0xBC, 0xC8);
const QColor kText(0x20, 0x20, 0x20);
const QColor kItemsText(0x10, 0x30, 0x80);
const QColor kNoItemsText(0x90, 0x90, 0x90);
const QColor kSelectionFill(0x3C, 0x78, 0xD8);
const QColor kUnfocusedSelectionFill(0xA8, 0xC0, 0xE0);
const QColor kSelectionText(0xFF, 0xFF, 0xFF);
const QColor kTotalText(0x60, 0x60, 0x60);

} // namespace

int CalendarPeriodCount(int kind, const CalendarDateTime& dataFirst, const CalendarDateTime& dataLast)
{
    if (dataFirst.m_day == 0 || dataLast.m_day == 0 || dataLast.m_year < dataFirst.m_year)
        return 0;
    const int years = dataLast.m_year - dataFirst.m_year + 1;
    switch (kind) {
    case 0: return years;
    case 1: return years * 12;
    case 2: {
        int days = 0;
        for (int y = dataFirst.m_year; y <= dataLast.m_year; ++y)
            days += DaysInMonth(y, 2) == 29 ? 366 : 365;
        return days;
    }
    default: return 1;
    }
}

int FirstCellDay(int year, int month, int startOfWeek)
{
    const int w1 = DayOfWeekOfFirst(year, month);
    int d0 = startOfWeek - w1 + 1;
    if (d0 > 1)
        d0 -= 7;
    return d0;
}

CCalendarMonthCtrl::CCalendarMonthCtrl(CCalendarSelection* selection, IBrowser* browser, CCalendarCache* cache)
    : m_shared(selection), m_browser(browser), m_cache(cache)
{
    m_textHeight = QFontMetrics(QApplication::font()).height();
    m_blockWidth = 7 * m_textHeight + 37;
    m_blockHeight = 8 * m_textHeight + 17;
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

CCalendarMonthCtrl::~CCalendarMonthCtrl()
{
    if (m_cache)
        m_cache->RemoveObserver(this);
    DestroyHandle();
}

BOOL CCalendarMonthCtrl::Create(QWidget* parent, const RECT& rect)
{
    if (!CWnd::Create(u"", rect, parent, 2))
        return FALSE;
    if (m_cache)
        m_cache->AddObserver(this);
    return TRUE;
}

bool CCalendarMonthCtrl::Update(Observable*, void* hint)
{
    const auto* update = static_cast<const UpdateType*>(hint);
    if (!update || !GetSafeHwnd())
        return false;
    if (update->GetCode() == CCalendarCache::CodeOfLevel(1)) {
        const auto* counts = static_cast<const CalendarDateCountSetUT*>(update);
        auto copy = std::make_unique<CountsCopy>();
        const CCalDateCountSet* set = counts->GetCounts();
        copy->failed = set == nullptr;
        if (set) {
            copy->start = set->start;
            copy->end = set->end;
            for (const CDBDateCountRec& record : set->records)
                if (!record.Date.IsEmpty())
                    copy->days.emplace_back(DayStart(FromCatalogTime(record.Date.ToFileTime())),
                                            record.AssetIds.GetCount());
        }
        orquil::window::PostOwnedMessage(GetSafeHwnd(), kMsgCounts, 24, std::move(copy));
        return true;
    }
    if (update->GetCode() == UpdateCode::CalendarYearRange) {
        const auto* range = static_cast<const CalendarDateRangeUT*>(update);
        FILETIME a{};
        FILETIME b{};
        range->GetRange().GetStart(a);
        range->GetRange().GetEnd(b);
        auto copy = std::make_unique<RangeCopy>();
        copy->first = FromCatalogTime(a);
        copy->last = FromCatalogTime(b);
        orquil::window::PostOwnedMessage(GetSafeHwnd(), kMsgDataRange, 0, std::move(copy));
        return true;
    }
    return false;
}

LRESULT CCalendarMonthCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const POINT point{static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam))),
                      static_cast<SHORT>(HIWORD(static_cast<DWORD>(lParam)))};
    switch (message) {
    case WM_LBUTTONDOWN: OnLButtonDown(wParam, point); return 0;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(wParam, point); return 0;
    case WM_MOUSEMOVE: OnMouseMove(wParam, point); return 0;
    case WM_LBUTTONUP: OnLButtonUp(wParam, point); return 0;
    case WM_MOUSEWHEEL: OnMouseWheel(static_cast<SHORT>(HIWORD(static_cast<DWORD>(wParam)))); return 0;
    case WM_TIMER:
        if (wParam == kApplyTimer || wParam == kApplyCtrlTimer) {
            ::KillTimer(GetSafeHwnd(), wParam);
            ApplySelectionToScope();
        }
        return 0;
    case kMsgRepaint: Invalidate(FALSE); return 0;
    case WM_COMMAND:
        if (LOWORD(static_cast<DWORD>(wParam)) == kCmdPreviousDate)
            GoToPreviousDate();
        else if (LOWORD(static_cast<DWORD>(wParam)) == kCmdNextDate)
            GoToNextDate();
        return 0;
    case kMsgCounts: {
        const auto copy = orquil::window::TakeOwnedPayload<CountsCopy>(lParam);
        ++m_countNotices;
        // A failed query keeps what is shown; a real answer replaces its span.
        if (!copy || copy->failed)
            return 0;
        {
            std::lock_guard lock(m_itemLock);
            m_dayCounts.erase(m_dayCounts.lower_bound(DayStart(copy->start)), m_dayCounts.upper_bound(copy->end));
            for (const auto& [day, count] : copy->days)
                m_dayCounts[day] += count;
        }
        Invalidate(FALSE);
        return 0;
    }
    case kMsgDataRange: {
        if (const auto copy = orquil::window::TakeOwnedPayload<RangeCopy>(lParam))
            SetDataRange(copy->first, copy->last);
        return 0;
    }
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

void CCalendarMonthCtrl::SetDataRange(const CalendarDateTime& first, const CalendarDateTime& last)
{
    m_dataFirst = first;
    m_dataLast = last;
    RecalcLayout(width(), height());
    if (!m_pagePositioned && HasData()) {
        // The page follows the latest dated month until it is placed by hand.
        const int last = MonthIndex(m_dataLast);
        m_firstShown = FromMonthIndex(std::max(MonthIndex(m_dataFirst), last - (m_rows * m_columns - 1)));
        ClampFirstShown();
        UpdateScrollRange();
        RequestVisibleCounts();
    }
    Invalidate(FALSE);
}

void CCalendarMonthCtrl::OnSize(int cx, int cy)
{
    RecalcLayout(cx, cy);
}

void CCalendarMonthCtrl::RecalcLayout(int width, int height)
{
    m_periodCount = CalendarPeriodCount(1, m_dataFirst, m_dataLast);
    if (!HasData()) {
        m_rows = m_columns = 0;
        UpdateScrollRange();
        return;
    }
    const int blocks = m_periodCount;
    m_columns = std::min(blocks, std::max(0, width) / m_blockWidth);
    m_rows = m_columns == 0 ? 0 : std::min((blocks + m_columns - 1) / m_columns, std::max(0, height) / m_blockHeight);
    m_rows = std::max(m_rows, 1);
    m_columns = std::max(m_columns, 1);
    ClampFirstShown();
    UpdateScrollRange();
    RequestVisibleCounts();
}

void CCalendarMonthCtrl::UpdateScrollRange()
{
    m_scrollPos = HasData() && m_firstShown.m_day != 0 ? MonthIndex(m_firstShown) - MonthIndex(m_dataFirst) : 0;
}

RECT CCalendarMonthCtrl::ContentRect() const
{
    RECT r{0, 0, width(), height()};
    r.right = std::max<LONG>(r.right, m_blockWidth);
    r.bottom = std::max<LONG>(r.bottom, m_blockHeight);
    return r;
}

RECT CCalendarMonthCtrl::BlockRect(int column, int row) const
{
    const RECT c = ContentRect();
    RECT r;
    r.left = column * m_blockWidth + (c.right - m_blockWidth * m_columns) / 2;
    r.right = r.left + m_blockWidth;
    r.top = (c.bottom - m_rows * m_blockHeight) / 2 + row * m_blockHeight;
    r.bottom = r.top + m_blockHeight;
    return r;
}

bool CCalendarMonthCtrl::InDataYears(int year) const
{
    return HasData() && year >= m_dataFirst.m_year && year <= m_dataLast.m_year;
}

bool CCalendarMonthCtrl::PanelOf(int year, int month, PanelGeometry& panel) const
{
    if (m_rows == 0 || m_firstShown.m_day == 0)
        return false;
    const int index = year * 12 + month - 1 - MonthIndex(m_firstShown);
    if (index < 0 || index >= m_rows * m_columns)
        return false;
    panel.block = BlockRect(index % m_columns, index / m_columns);
    panel.year = year;
    panel.month = month;
    return true;
}

void CCalendarMonthCtrl::SetFirstShown(const CalendarDateTime& date)
{
    m_firstShown = MonthStart(date);
    m_pagePositioned = true;
    ClampFirstShown();
    UpdateScrollRange();
    Invalidate(FALSE);
    RequestVisibleCounts();
}

void CCalendarMonthCtrl::ScrollToPosition(int position)
{
    if (!HasData())
        return;
    if (position == 0 && m_periodCount < m_rows)
        m_firstShown = FromMonthIndex(MonthIndex(m_dataLast) - (m_rows - 1));
    else
        m_firstShown = FromMonthIndex(MonthIndex(m_dataFirst) + position);
    m_pagePositioned = true;
    UpdateScrollRange();
    Invalidate(FALSE);
    RequestVisibleCounts();
}

bool CCalendarMonthCtrl::RequestVisibleCounts()
{
    if (!m_cache || !HasData() || m_rows == 0)
        return false;
    const CalendarDateTime start = MonthStart(m_firstShown);
    CalendarDateTime end = FromMonthIndex(MonthIndex(m_firstShown) + m_rows * m_columns) - kMonthSecond;
    end = std::min(end, m_dataLast);
    return m_cache->RequestCounts(start, MonthStart(end), 1);
}

void CCalendarMonthCtrl::ClampFirstShown()
{
    if (!HasData())
        return;
    const int pageMonths = std::max(1, m_rows * m_columns);
    if (m_firstShown.m_day == 0)
        m_firstShown = MonthStart(m_dataFirst);
    while (MonthIndex(m_firstShown) + pageMonths - 1 > MonthIndex(m_dataLast) &&
           MonthIndex(m_firstShown) > MonthIndex(m_dataFirst)) {
        m_firstShown = FromMonthIndex(MonthIndex(m_firstShown) - 1);
    }
    if (m_firstShown < m_dataFirst)
        m_firstShown = MonthStart(m_dataFirst);
}

int CCalendarMonthCtrl::CountItemsAt(const CalendarDateTime& date) const
{
    std::lock_guard lock(m_itemLock);
    const auto found = m_dayCounts.find(DayStart(date));
    return found == m_dayCounts.end() ? 0 : found->second;
}

int CCalendarMonthCtrl::MonthTotal(int year, int month) const
{
    int total = 0;
    for (int d = 1; d <= DaysInMonth(year, month); ++d)
        total += CountItemsAt(CalendarDateTime(year, month, d, 0, 0, 0));
    return total;
}

CalendarDateTime CCalendarMonthCtrl::HitTest(POINT point, int& kind, RECT& rect) const
{
    kind = kHitNone;
    rect = RECT{};
    for (int row = 0; row < m_rows; ++row) {
        for (int column = 0; column < m_columns; ++column) {
            const RECT block = BlockRect(column, row);
            const RECT hit{block.left + 2, block.top + 1, block.right - 2, block.bottom - 1};
            if (!InRect(hit, point))
                continue;
            const CalendarDateTime month = FromMonthIndex(MonthIndex(m_firstShown) + row * m_columns + column);
            const int cw = (hit.right - hit.left) / 7;
            const int h = (hit.bottom - hit.top) / 8;
            const int right = std::min<LONG>(hit.left + 7 * cw, hit.right - 5);
            const int d0 = FirstCellDay(month.m_year, month.m_month, m_shared->startOfWeek);
            const int days = DaysInMonth(month.m_year, month.m_month);
            if (!InDataYears(month.m_year))
                return {};
            const RECT title{hit.left, hit.top, right, hit.top + h};
            if (InRect(title, point)) {
                kind = kHitTitle;
                rect = title;
                return month;
            }
            const RECT header{hit.left, hit.top + h, right, hit.top + 2 * h};
            if (InRect(header, point)) {
                const int col = std::clamp(static_cast<int>((point.x - hit.left) / cw), 0, 6);
                int day = d0 + col;
                if (day < 1 || day > days)
                    day += 7;
                kind = kHitWeekdays;
                return CalendarDateTime(month.m_year, month.m_month, day, 0, 0, 0);
            }
            for (int r = 2; r <= 7; ++r) {
                const RECT line{hit.left, hit.top + r * h, right, hit.top + (r + 1) * h};
                if (!InRect(line, point))
                    continue;
                const int col = std::clamp(static_cast<int>((point.x - hit.left) / cw), 0, 6);
                const int day = d0 + 7 * (r - 2) + col;
                if (day < 1 || day > days)
                    return {};
                kind = kHitDay;
                rect = RECT{hit.left + col * cw, line.top, hit.left + (col + 1) * cw, line.bottom};
                return CalendarDateTime(month.m_year, month.m_month, day, 0, 0, 0);
            }
            return {};
        }
    }
    return {};
}

RECT CCalendarMonthCtrl::TitleRect(int year, int month) const
{
    PanelGeometry panel;
    if (!PanelOf(year, month, panel))
        return {};
    const RECT& b = panel.block;
    const int cw = (b.right - b.left - 4) / 7;
    const int h = (b.bottom - b.top - 2) / 8;
    return RECT{b.left + 2, b.top + 1, b.left + 2 + 7 * cw, b.top + 1 + h};
}

RECT CCalendarMonthCtrl::WeekdayCellRect(int year, int month, int column) const
{
    const RECT title = TitleRect(year, month);
    if (title.right == 0)
        return {};
    const int cw = (title.right - title.left) / 7;
    const int h = title.bottom - title.top;
    return RECT{title.left + column * cw, title.bottom, title.left + (column + 1) * cw, title.bottom + h};
}

RECT CCalendarMonthCtrl::DayCellRect(int year, int month, int day) const
{
    const RECT title = TitleRect(year, month);
    if (title.right == 0 || day < 1 || day > DaysInMonth(year, month))
        return {};
    const int cw = (title.right - title.left) / 7;
    const int h = title.bottom - title.top;
    const int index = day - FirstCellDay(year, month, m_shared->startOfWeek);
    const int row = index / 7 + 2;
    const int column = index % 7;
    return RECT{title.left + column * cw, title.top + row * h, title.left + (column + 1) * cw, title.top + (row + 1) * h};
}

int CCalendarMonthCtrl::ColumnOf(const CalendarDateTime& date) const
{
    SYSTEMTIME time{};
    CalendarDateTime(date.m_year, date.m_month, date.m_day, 12, 0, 0).ToSystemTime(time);
    return (time.wDayOfWeek - m_shared->startOfWeek + 7) % 7;
}

void CCalendarMonthCtrl::OnLButtonDown(WPARAM flags, POINT point)
{
    setFocus();
    m_pressed = true;
    int kind = 0;
    RECT rect{};
    const CalendarDateTime date = HitTest(point, kind, rect);
    m_lastClicked = date;
    if (kind == kHitTitle || kind == kHitWeekdays || kind == kHitDay) {
        if (!(flags & MK_CONTROL)) {
            m_shared->applied = m_shared->selection;
            m_shared->selection.clear();
        }
        if (!(flags & MK_SHIFT))
            m_shared->focusDate = CalendarDateTime(0, 0, 0, 12, 0, 0);
        ::SetCapture(GetSafeHwnd());
        m_pressKind = kind;
        m_pressedOutside = !ContainsDate(m_shared->selection, date);
        m_dragAnchor = m_shared->focusDate.m_day != 0 ? m_shared->focusDate : date;
        m_dragCurrent = kind == kHitTitle ? MonthStart(date) : date;
        m_shared->focusDate = m_dragAnchor;
        m_lastFlags = flags;
        Invalidate(FALSE);
    } else if (kind == kHitScrollStrip) {
        m_pressKind = kind;
    }
}

void CCalendarMonthCtrl::OnMouseMove(WPARAM flags, POINT point)
{
    if (!m_pressed || m_pressKind == 0)
        return;
    int kind = 0;
    RECT rect{};
    const CalendarDateTime date = HitTest(point, kind, rect);
    if (kind == m_pressKind && (kind == kHitTitle || kind == kHitWeekdays || kind == kHitDay) && date != m_dragCurrent) {
        m_dragCurrent = date;
        Invalidate(FALSE);
    }
    m_lastFlags = flags;
}

void CCalendarMonthCtrl::OnLButtonUp(WPARAM flags, POINT point)
{
    if (!m_pressed && !m_doubleClick)
        return;
    if (m_pressKind == 0) {
        m_shared->applied = m_shared->selection;
        m_shared->selection.clear();
        m_shared->focusDate = CalendarDateTime();
        Invalidate(FALSE);
        ::ReleaseCapture();
    } else if (m_pressKind != kHitScrollStrip) {
        OnMouseMove(flags, point);
        if (m_pressKind == kHitWeekdays)
            WalkWeekdays((flags & MK_CONTROL) && !m_pressedOutside);
    }
    FinishMouseUp(flags);
}

void CCalendarMonthCtrl::FinishMouseUp(WPARAM flags)
{
    const bool ctrl = (flags & MK_CONTROL) != 0;
    if (m_pressKind != 0 && m_pressKind != kHitScrollStrip && m_pressKind != kHitWeekdays) {
        const bool anchorFirst = !(m_dragAnchor > m_dragCurrent);
        const CalendarDateTime early = anchorFirst ? m_dragAnchor : m_dragCurrent;
        const CalendarDateTime late = anchorFirst ? m_dragCurrent : m_dragAnchor;
        const CalendarRange range(DayStart(early), m_pressKind == kHitTitle ? MonthEnd(late) : DayEnd(late));
        if (!ctrl || m_pressedOutside)
            InsertRangeOrdered(m_shared->selection, range);
        else
            SubtractRange(m_shared->selection, range);
    }
    if (m_pressKind != 0 && m_pressKind != kHitScrollStrip) {
        MergeRangesFully(m_shared->selection);
        Invalidate(FALSE);
        ::ReleaseCapture();
    }
    if (!(m_pressKind == 0 && m_shared->selectionKind == 0) && m_pressKind != kHitScrollStrip) {
        m_shared->selectionKind = m_pressKind;
        if (m_pressed) {
            int calendar = 0;
            if (m_browser)
                m_browser->IsCalendarScope(calendar);
            if (!(calendar != 0 && m_shared->selection == m_shared->applied)) {
                m_shared->applied = m_shared->selection;
                StartApplyTimer(ctrl);
            }
        }
    }
    m_pressed = false;
    m_doubleClick = false;
    m_pressKind = 0;
}

void CCalendarMonthCtrl::WalkWeekdays(bool remove)
{
    CalendarDateTime a = m_dragAnchor;
    CalendarDateTime b = m_dragCurrent;
    while (a.m_day > 7)
        a.m_day -= 7;
    while (b.m_day > 7)
        b.m_day -= 7;
    const auto order = [this](const CalendarDateTime& x) {
        return std::make_tuple(x.m_year, x.m_month, ColumnOf(x));
    };
    CalendarDateTime r = order(a) <= order(b) ? a : b;
    const CalendarDateTime e = order(a) <= order(b) ? b : a;
    for (int guard = 0; guard < 10'000; ++guard) {
        for (CalendarDateTime q = r; q.m_month == r.m_month && q.m_year == r.m_year;
             q += CalendarTimeSpan(7, 0, 0, 0)) {
            const CalendarRange day(DayStart(q), DayEnd(q));
            if (remove)
                SubtractRange(m_shared->selection, day);
            else
                InsertRangeOrdered(m_shared->selection, day);
        }
        if (order(r) == order(e))
            break;
        if (ColumnOf(r) == 6) {
            CalendarDateTime first = FromMonthIndex(MonthIndex(r) + 1);
            const int column = ColumnOf(first);
            if (column != 0)
                first += CalendarTimeSpan(7 - column, 0, 0, 0);
            r = first;
        } else {
            r += CalendarTimeSpan(1, 0, 0, 0);
            while (r.m_day > 7)
                r.m_day -= 7;
        }
    }
}

void CCalendarMonthCtrl::OnLButtonDblClk(WPARAM, POINT point)
{
    setFocus();
    m_doubleClick = true;
    int kind = 0;
    RECT rect{};
    m_lastClicked = HitTest(point, kind, rect);
    if (kind == kHitTitle || kind == kHitWeekdays || kind == kHitScrollStrip)
        m_pressKind = kind;
    else if (kind == kHitDay) {
        ::KillTimer(GetSafeHwnd(), kApplyTimer);
        ::KillTimer(GetSafeHwnd(), kApplyCtrlTimer);
    }
}

void CCalendarMonthCtrl::OnMouseWheel(int delta)
{
    if (delta == 0 || !HasData())
        return;
    const int maximum = std::max(m_periodCount - m_rows, 0);
    int position = m_scrollPos;
    if (delta < 0)
        position = std::min(position + 1, maximum);
    else
        position = std::max(position - 1, 0);
    if (maximum == 0)
        position = 0;
    ScrollToPosition(position);
}

void CCalendarMonthCtrl::StartApplyTimer(bool ctrl)
{
    const HWND hwnd = GetSafeHwnd();
    ::KillTimer(hwnd, ctrl ? kApplyTimer : kApplyCtrlTimer);
    ::SetTimer(hwnd, ctrl ? kApplyCtrlTimer : kApplyTimer, kApplyDelay);
    m_shared->applyTimerFlag = ctrl ? 1 : 0;
}

void CCalendarMonthCtrl::ApplySelectionToScope()
{
    if (!m_browser)
        return;
    const auto table = ToScopeRanges(m_shared->selection);
    m_browser->BrowseCalendarDates(*table);
}

void CCalendarMonthCtrl::GoToDate(const CalendarDateTime& date)
{
    m_shared->selection.clear();
    const int pageMonths = std::max(1, m_rows * m_columns);
    if (MonthIndex(date) < MonthIndex(m_firstShown) || m_firstShown.m_day == 0) {
        m_firstShown = MonthStart(date);
        m_pagePositioned = true;
    } else if (MonthIndex(date) >= MonthIndex(m_firstShown) + pageMonths) {
        m_firstShown = FromMonthIndex(MonthIndex(date) - (pageMonths - 1));
        m_pagePositioned = true;
    }
    m_shared->selection.emplace_back(DayStart(date), DayEnd(date));
    m_shared->focusDate = DayStart(date);
    m_shared->selectionKind = kHitDay;
    UpdateScrollRange();
    Invalidate(FALSE);
    RequestVisibleCounts();
    StartApplyTimer(false);
}

bool CCalendarMonthCtrl::GoToPreviousDate()
{
    if (!m_cache)
        return false;
    const CalendarDateTime start = m_shared->focusDate.m_day != 0 ? m_shared->focusDate : m_firstShown;
    CalendarDateTime found;
    if (start.m_day == 0 || !m_cache->GetPreviousDate(start, found))
        return false;
    GoToDate(found);
    return true;
}

bool CCalendarMonthCtrl::GoToNextDate()
{
    if (!m_cache)
        return false;
    CalendarDateTime start;
    if (m_shared->focusDate.m_day != 0)
        start = DayEnd(m_shared->focusDate);
    else if (m_firstShown.m_day != 0)
        start = m_firstShown - kMonthSecond;
    CalendarDateTime found;
    if (start.m_day == 0 || !m_cache->GetNextDate(start, found))
        return false;
    GoToDate(found);
    return true;
}

void CCalendarMonthCtrl::SelectMonth(const CalendarDateTime& date)
{
    m_shared->applied = m_shared->selection;
    m_shared->selection.clear();
    const int pageMonths = std::max(1, m_rows * m_columns);
    if (MonthIndex(date) < MonthIndex(m_firstShown)) {
        m_firstShown = MonthStart(date);
        m_pagePositioned = true;
    } else if (MonthIndex(date) >= MonthIndex(m_firstShown) + pageMonths) {
        m_firstShown = FromMonthIndex(MonthIndex(date) - (pageMonths - 1));
        m_pagePositioned = true;
    }
    m_shared->selection.emplace_back(DayStart(date), MonthEnd(date));
    m_shared->focusDate = DayStart(date);
    UpdateScrollRange();
    Invalidate(FALSE);
    RequestVisibleCounts();
    if (m_shared->selection != m_shared->applied) {
        m_shared->applied = m_shared->selection;
        StartApplyTimer(false);
    }
}

bool CCalendarMonthCtrl::CoveredByDrag(const CalendarDateTime& day, bool& selected) const
{
    if (!m_pressed || (m_pressKind != kHitTitle && m_pressKind != kHitDay && m_pressKind != kHitWeekdays))
        return false;
    selected = !(!m_pressedOutside && (m_lastFlags & MK_CONTROL));
    const bool anchorFirst = !(m_dragAnchor > m_dragCurrent);
    const CalendarDateTime early = anchorFirst ? m_dragAnchor : m_dragCurrent;
    const CalendarDateTime late = anchorFirst ? m_dragCurrent : m_dragAnchor;
    if (m_pressKind == kHitTitle)
        return DayStart(early) <= DayStart(day) && DayEnd(day) <= MonthEnd(late);
    if (m_pressKind == kHitDay)
        return DayStart(early) <= DayStart(day) && DayEnd(day) <= DayEnd(late);
    const auto order = [this](const CalendarDateTime& x) { return std::make_tuple(x.m_year, x.m_month, ColumnOf(x)); };
    const CalendarDateTime r = order(m_dragAnchor) <= order(m_dragCurrent) ? m_dragAnchor : m_dragCurrent;
    const CalendarDateTime e = order(m_dragAnchor) <= order(m_dragCurrent) ? m_dragCurrent : m_dragAnchor;
    const bool inR = MonthIndex(day) == MonthIndex(r);
    const bool inE = MonthIndex(day) == MonthIndex(e);
    if (inR)
        return ColumnOf(day) >= ColumnOf(r) && (!inE || ColumnOf(day) <= ColumnOf(e));
    if (inE)
        return ColumnOf(day) <= ColumnOf(e);
    return MonthIndex(day) > MonthIndex(r) && MonthIndex(day) < MonthIndex(e);
}

bool CCalendarMonthCtrl::IsDaySelected(int year, int month, int day) const
{
    const CalendarDateTime date(year, month, day, 0, 0, 0);
    bool dragSelected = false;
    if (CoveredByDrag(date, dragSelected))
        return dragSelected;
    for (const CalendarRange& r : m_shared->selection)
        if (r.Contains(DayStart(date)) && r.Contains(DayEnd(date)))
            return true;
    return false;
}

QImage CCalendarMonthCtrl::Render()
{
    QImage image(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    image.fill(kBackground);
    QPainter painter(&image);
    if (m_rows == 0 || m_columns == 0) {
        painter.setPen(kText);
        painter.drawText(image.rect(), Qt::AlignCenter, QString::fromStdU16String(orquil::lang::LoadString(1162)));
        return image;
    }
    for (int row = 0; row < m_rows; ++row)
        for (int column = 0; column < m_columns; ++column) {
            const CalendarDateTime month = FromMonthIndex(MonthIndex(m_firstShown) + row * m_columns + column);
            if (!InDataYears(month.m_year))
                continue;
            PanelGeometry panel;
            panel.block = BlockRect(column, row);
            panel.year = month.m_year;
            panel.month = month.m_month;
            PaintMonth(painter, panel);
        }
    return image;
}

void CCalendarMonthCtrl::PaintMonth(QPainter& painter, const PanelGeometry& panel)
{
    const QLocale locale;
    const RECT title = TitleRect(panel.year, panel.month);
    const int h = title.bottom - title.top;
    const int cw = (title.right - title.left) / 7;
    painter.fillRect(ToQRect(title), kHeaderFill);
    QFont font = QApplication::font();
    QFont bold = font;
    bold.setBold(true);

    const int total = MonthTotal(panel.year, panel.month);
    QRect titleText = ToQRect(title).adjusted(2, 0, -2, 0);
    if (total > 0) {
        painter.setFont(bold);
        painter.setPen(kTotalText);
        painter.drawText(titleText, Qt::AlignRight | Qt::AlignVCenter, QString::number(total));
        titleText.setRight(titleText.right() - QFontMetrics(bold).horizontalAdvance(QString::number(total)) - 2);
    }
    painter.setFont(total > 0 ? bold : font);
    painter.setPen(kText);
    painter.drawText(titleText, Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("%1 %2").arg(locale.monthName(panel.month, QLocale::ShortFormat)).arg(panel.year));

    painter.setFont(font);
    painter.setPen(kNoItemsText);
    for (int k = 0; k < 7; ++k) {
        const RECT cell = WeekdayCellRect(panel.year, panel.month, k);
        painter.fillRect(ToQRect(cell), kHeaderFill);
        const int weekday = (k + m_shared->startOfWeek) % 7; // 0 Sunday
        const QString name = locale.dayName(weekday == 0 ? 7 : weekday, QLocale::ShortFormat);
        painter.drawText(ToQRect(cell), Qt::AlignCenter, name.left(1));
    }
    painter.setPen(kGridPen);
    painter.drawLine(title.left, title.top + 2 * h - 1, title.right, title.top + 2 * h - 1);
    painter.drawRect(QRect(panel.block.left + 1, panel.block.top, panel.block.right - panel.block.left - 5,
                           panel.block.bottom - panel.block.top - 7));

    const int d0 = FirstCellDay(panel.year, panel.month, m_shared->startOfWeek);
    const int days = DaysInMonth(panel.year, panel.month);
    const bool focused = hasFocus();
    for (int i = 0; i < 6; ++i)
        for (int k = 0; k < 7; ++k) {
            const QRect cell(title.left + k * cw, title.top + (i + 2) * h, cw, h);
            const int day = d0 + 7 * i + k;
            if (day < 1 || day > days) {
                painter.fillRect(cell, kGridBackground);
                continue;
            }
            const int count = CountItemsAt(CalendarDateTime(panel.year, panel.month, day, 0, 0, 0));
            QColor text = count > 0 ? kItemsText : kNoItemsText;
            if (IsDaySelected(panel.year, panel.month, day)) {
                painter.fillRect(cell, focused ? kSelectionFill : kUnfocusedSelectionFill);
                text = kSelectionText;
            }
            painter.setFont(count > 0 ? bold : font);
            painter.setPen(text);
            painter.drawText(cell, Qt::AlignCenter, QString::number(day));
        }
    (void)cw;
}

void CCalendarMonthCtrl::OnPaint(CDC* dc)
{
    if (QPainter* painter = dc ? dc->GetPainter() : nullptr)
        painter->drawImage(0, 0, Render());
}
