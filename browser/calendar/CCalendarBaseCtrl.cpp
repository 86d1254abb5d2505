/*
 * Lays out, fills and paints a calendar page made of equal blocks, and turns clicks, drags and
 * keys on it into a date selection. The kind sets the scale: years split into months, days into
 * hours, or months into days. Update copies the cache's notices and posts them to the window,
 * where WindowProc applies them; layout and scrolling in turn request the counts of the shown
 * blocks. The selection and the focus date live in a shared object, not in the page. A finished
 * change starts a short timer, after which ApplySelectionToScope hands the ranges to the browser.
 */
#include "browser/calendar/CCalendarBaseCtrl.h"


#include "browser/IBrowser.h"
#include "browser/UpdateTypes.h"
#include "browser/calendar/CCalendarLocaleFonts.h"
#include "browser/calendar/CCalendarMenu.h"
#include "browser/calendar/CalendarPanelPaint.h"
#include "core/LocaleFormat.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "options/COptions.h"
#include "options/FileListOptions.h"
#include "platform/base/Text.h"
#include "ui/bars/CThumbnailInfoTips.h"
#include "platform/gdi/CDC.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CCmdTarget.h"
#include "platform/widgets/CPreTranslateFilter.h"
#include "ui/bars/MenuResource.h"
#include "ui/ColorSchemes.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace orquil::calendar {

CalendarDateTime MonthStart(const CalendarDateTime& d) { return CalendarDateTime(d.m_year, d.m_month, 1, 0, 0, 0); }
CalendarDateTime DayStart(const CalendarDateTime& d) { return CalendarDateTime(d.m_year, d.m_month, d.m_day, 0, 0, 0); }
CalendarDateTime DayEnd(const CalendarDateTime& d) { return CalendarDateTime(d.m_year, d.m_month, d.m_day, 23, 59, 59); }
CalendarDateTime MonthEnd(const CalendarDateTime& d)
{
    return CalendarDateTime(d.m_year, d.m_month, DaysInMonth(d.m_year, d.m_month), 23, 59, 59);
}
// Numbers months without gaps, so that adding 1 crosses a year's end: December 2023 is 2023 * 12 +
// 11 = 24287 and January 2024 is 24288. FromMonthIndex undoes it.
int MonthIndex(const CalendarDateTime& d) { return d.m_year * 12 + d.m_month - 1; }
CalendarDateTime FromMonthIndex(int index) { return CalendarDateTime(index / 12, index % 12 + 1, 1, 0, 0, 0); }

// Gives days consecutive numbers. January and February count as months 10 and 11 of the year
// before, which puts the leap day at the end of the shifted year. For 1 March 2000, a = 0, y =
// 6800 and m = 0, and the result is 2451605.
int DateToDayNumber(const CalendarDateTime& d)
{
    const int a = (14 - d.m_month) / 12;
    const int y = d.m_year + 4800 - a;
    const int m = d.m_month + 12 * a - 3;
    return d.m_day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

// The inverse of DateToDayNumber: 2451605 gives a = 2483649, b = 68 and 0 for c, d, e and m, hence
// 1 March 2000. The divisions truncate, so their order matters.
CalendarDateTime DayNumberToDate(int number)
{
    const int a = number + 32044;
    const int b = (4 * a + 3) / 146097;
    const int c = a - 146097 * b / 4;
    const int d = (4 * c + 3) / 1461;
    const int e = c - 1461 * d / 4;
    const int m = (5 * e + 2) / 153;
    return CalendarDateTime(100 * b + d - 4800 + m / 10, m + 3 - 12 * (m / 10), e - (153 * m + 2) / 5 + 1, 0, 0, 0);
}

} // namespace orquil::calendar

using namespace orquil::calendar;

namespace {

const CalendarTimeSpan kBaseSecond(0, 0, 0, 1);

/// The cache's answer as the page keeps it: the span and the items of each cell.
struct CountsCopy {
    // Tells a null set from one without records: the first changes nothing, the second empties its
    // span.
    bool failed = false;
    CalendarDateTime start;
    CalendarDateTime end;
    std::vector<std::pair<CalendarDateTime, std::vector<std::int64_t>>> cells;
};

struct RangeCopy {
    CalendarDateTime first;
    CalendarDateTime last;
};

/// A key of the page's table runs its command as the page's own WM_COMMAND.
class PageCommands : public CCmdTarget {
public:
    explicit PageCommands(CCalendarBaseCtrl& page) : m_page(page) {}
    BOOL OnCmdMsg(UINT id, int code, void*, void*) override
    {
        if (code == CN_COMMAND)
            m_page.WindowProc(WM_COMMAND, id, 0);
        return TRUE;
    }

private:
    CCalendarBaseCtrl& m_page;
};

// Only the first key of an entry is taken; entries without a key, or whose key has no ACCEL form,
// are left out.
std::vector<ACCEL> LoadPageKeys()
{
    std::vector<ACCEL> keys;
    for (const orquil::ui::AcceleratorEntry& entry : orquil::ui::LoadAcceleratorResource(CCalendarBaseCtrl::kKeyTable))
        if (!entry.keys.isEmpty())
            if (const auto accel = orquil::widgets::AccelFromKeys(entry.keys[0], static_cast<WORD>(entry.commandId)))
                keys.push_back(*accel);
    return keys;
}

/// The pane's view for a page command; -1 for other commands.
int ViewOfCommand(WORD command)
{
    switch (command) {
    case 1089: return 0;
    case 1084:
    case 2146: return 1;
    case 1085:
    case 2147: return 2;
    case 1086:
    case 2148: return 3;
    case 1097:
    case 1112: return 4;
    default: return -1;
    }
}


} // namespace

// Counts blocks over whole years, whatever the months and days of the two dates. Data from 2019 to
// 2021 gives 3 for kind 0, 36 for kind 1 and 365 + 366 + 365 = 1096 for kind 2. Day 0 marks an
// unset date and gives 0.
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

CCalendarBaseCtrl::CCalendarBaseCtrl(int kind, CCalendarSelection* selection, IBrowser* browser,
                                     CCalendarCache* cache)
    : m_kind(kind), m_shared(selection), m_browser(browser), m_cache(cache)
{
    // Blocks scale with the font: a text height of 16 makes them 149 wide and 145 high. Neither
    // can be 0, so RecalcLayout can divide by them.
    m_textHeight = QFontMetrics(QApplication::font()).height();
    m_blockWidth = 7 * m_textHeight + 37;
    m_blockHeight = 8 * m_textHeight + 17;
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

// Leaves the cache's observers first, so that no notice reaches a page being taken down.
CCalendarBaseCtrl::~CCalendarBaseCtrl()
{
    if (m_cache)
        m_cache->RemoveObserver(this);
    m_infoTip.reset();
    DestroyHandle();
}

// The window comes first because the bar and buttons are its children. OnSize is called once they
// exist, since an earlier size could not place them, and the page joins the cache's observers
// last.
BOOL CCalendarBaseCtrl::Create(QWidget* parent, const RECT& rect, int id)
{
    if (!CWnd::Create(u"", rect, parent, id))
        return FALSE;
    m_periodBar = new QScrollBar(Qt::Vertical, this);
    m_periodBar->setProperty("controlId", kPeriodBarId);
    m_periodBar->setFocusPolicy(Qt::NoFocus);
    QObject::connect(m_periodBar, &QScrollBar::valueChanged, this, [this](int position) {
        // UpdateScrollRange sets this flag while it moves the bar itself; without the test that
        // would scroll the page again and take the focus.
        if (m_settingPeriodBar)
            return;
        setFocus();
        ScrollToPosition(position);
    });
    const auto goButton = [this](DWORD command, Qt::ArrowType arrow) {
        auto* button = new QToolButton(this);
        button->setProperty("controlId", static_cast<int>(command));
        button->setArrowType(arrow);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        // The string is the command's prompt and, after the line break, its tip.
        const QString prompt = QString::fromStdU16String(orquil::lang::LoadString(command == kCmdPreviousDate ? 2378 : 2379));
        button->setToolTip(prompt.section(QLatin1Char('\n'), -1));
        QObject::connect(button, &QToolButton::clicked, this, [this, command] {
            setFocus();
            command == kCmdPreviousDate ? GoToPreviousDate() : GoToNextDate();
        });
        return button;
    };
    m_goPrevious = goButton(kCmdPreviousDate, Qt::UpArrow);
    m_goNext = goButton(kCmdNextDate, Qt::DownArrow);
    OnSize(width(), height());
    if (m_cache)
        m_cache->AddObserver(this);
    return TRUE;
}

int CCalendarBaseCtrl::PeriodBarThickness()
{
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 3;
}

int CCalendarBaseCtrl::PeriodBarWidth() const
{
    return m_periodBar ? PeriodBarThickness() : 0;
}

int CCalendarBaseCtrl::ContentWidth(int cx) const
{
    // A narrow pane lays out as if it had room for a bar and a little more.
    const int least = m_periodBar ? PeriodBarThickness() + 20 : 0;
    // With a bar 20 wide, a pane of 10 counts as 40 and leaves 20 for the blocks, so the result is
    // never negative.
    return std::max(cx, least) - PeriodBarWidth();
}

// Maps a date to the number of its block: year, day number or month index. Neighbouring blocks
// differ by 1, so paging is plain integer arithmetic. BlockStart is the inverse and gives the
// block's first second.
int CCalendarBaseCtrl::BlockIndex(const CalendarDateTime& date) const
{
    switch (m_kind) {
    case 0: return date.m_year;
    case 2: return DateToDayNumber(date);
    default: return MonthIndex(date);
    }
}

CalendarDateTime CCalendarBaseCtrl::BlockStart(int index) const
{
    switch (m_kind) {
    case 0: return CalendarDateTime(index, 1, 1, 0, 0, 0);
    case 2: return DayNumberToDate(index);
    default: return FromMonthIndex(index);
    }
}

// Cuts a date down to its month, hour or day. The result is the key of m_cellItems, so every
// lookup and insertion must pass through here to meet the same cell.
CalendarDateTime CCalendarBaseCtrl::CellStart(const CalendarDateTime& date) const
{
    switch (m_kind) {
    case 0: return MonthStart(date);
    case 2: return CalendarDateTime(date.m_year, date.m_month, date.m_day, date.m_hour, 0, 0);
    default: return DayStart(date);
    }
}

CalendarDateTime CCalendarBaseCtrl::CellEnd(const CalendarDateTime& date) const
{
    switch (m_kind) {
    case 0: return MonthEnd(date);
    case 2: return CalendarDateTime(date.m_year, date.m_month, date.m_day, date.m_hour, 59, 59);
    default: return DayEnd(date);
    }
}

CalendarDateTime CCalendarBaseCtrl::BlockEnd(const CalendarDateTime& date) const
{
    switch (m_kind) {
    case 0: return CalendarDateTime(date.m_year, 12, 31, 23, 59, 59);
    case 2: return DayEnd(date);
    default: return MonthEnd(date);
    }
}

// Runs inside the sender's notifying call, so it copies what it needs and posts it; the page's own
// data changes only when the window handles the message. Returns true only for the two notices it
// takes up.
bool CCalendarBaseCtrl::Update(Observable*, void* hint)
{
    const auto* update = static_cast<const UpdateType*>(hint);
    if (!update || !GetSafeHwnd())
        return false;
    if (update->GetCode() == CCalendarCache::CodeOfLevel(m_kind)) {
        const auto* counts = static_cast<const CalendarDateCountSetUT*>(update);
        auto copy = std::make_unique<CountsCopy>();
        const CCalDateCountSet* set = counts->GetCounts();
        copy->failed = set == nullptr;
        if (set) {
            copy->start = set->start;
            copy->end = set->end;
            // Record times are cut to their cell, so several records can yield the same cell;
            // records without a date are dropped.
            for (const CDBDateCountRec& record : set->records)
                if (!record.Date.IsEmpty())
                    copy->cells.emplace_back(CellStart(FromCatalogTime(record.Date.ToFileTime())),
                                             record.AssetIds.Ids());
        }
        orquil::window::PostOwnedMessage(GetSafeHwnd(), kMsgCounts, static_cast<WPARAM>(update->GetCode()),
                                         std::move(copy));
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

LRESULT CCalendarBaseCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The halves are signed: with the mouse captured, a point left of or above the page is
    // negative, and 65531 must read as -5.
    const POINT point{static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam))),
                      static_cast<SHORT>(HIWORD(static_cast<DWORD>(lParam)))};
    switch (message) {
    case WM_LBUTTONDOWN: OnLButtonDown(wParam, point); return 0;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(wParam, point); return 0;
    case WM_RBUTTONDOWN: OnRButtonDown(point); return 0;
    case WM_MOUSEMOVE: OnMouseMove(wParam, point); return 0;
    case WM_MOUSEHOVER: OnMouseHover(point); return 0;
    case WM_MOUSELEAVE:
        ::KillTimer(GetSafeHwnd(), kHoverTimer);
        m_hoverPoint = POINT{-1, -1}; // the pointer's return rests anew
        HideInfoTip();
        return 0;
    case WM_LBUTTONUP: OnLButtonUp(wParam, point); return 0;
    case WM_MOUSEWHEEL:
        if ((LOWORD(static_cast<DWORD>(wParam)) & MK_CONTROL) && switchPage) {
            if (const int delta = static_cast<SHORT>(HIWORD(static_cast<DWORD>(wParam))); delta != 0)
                switchPage(delta);
            return 0;
        }
        OnMouseWheel(static_cast<SHORT>(HIWORD(static_cast<DWORD>(wParam))));
        return 0;
    case WM_KEYDOWN: {
        if (!m_keys)
            m_keys = LoadPageKeys();
        // The frame's own keys were offered to the frame before the page saw them.
        PageCommands commands(*this);
        const MSG key{GetSafeHwnd(), WM_KEYDOWN, wParam, lParam, 0, {}};
        if (::TranslateAccelerator(&commands, *m_keys, &key))
            return 0;
        return CWnd::WindowProc(message, wParam, lParam);
    }
    case WM_TIMER:
        // A timer set with SetTimer repeats, so each one is killed when it fires and acts once.
        if (wParam == kApplyTimer || wParam == kApplyCtrlTimer) {
            ::KillTimer(GetSafeHwnd(), wParam);
            ApplySelectionToScope();
        } else if (wParam == kHoverTimer) {
            ::KillTimer(GetSafeHwnd(), wParam);
            OnMouseHover(m_hoverPoint);
        }
        return 0;
    case WM_COMMAND:
        if (const int view = ViewOfCommand(LOWORD(static_cast<DWORD>(wParam))); view >= 0) {
            if (showView)
                showView(view);
        } else if (LOWORD(static_cast<DWORD>(wParam)) == kCmdPreviousDate)
            GoToPreviousDate();
        else if (LOWORD(static_cast<DWORD>(wParam)) == kCmdNextDate)
            GoToNextDate();
        else if (LOWORD(static_cast<DWORD>(wParam)) >= kCmdPreviousCell && LOWORD(static_cast<DWORD>(wParam)) <= kCmdRowDown)
            StepCell(LOWORD(static_cast<DWORD>(wParam)));
        return 0;
    case kMsgRepaint: Invalidate(FALSE); return 0;
    case kMsgCounts: {
        const auto copy = orquil::window::TakeOwnedPayload<CountsCopy>(lParam);
        ++m_countNotices;
        // A failed query keeps what is shown; a real answer replaces its span.
        if (!copy || copy->failed)
            return 0;
        {
            std::lock_guard lock(m_itemLock);
            // The answer's whole span is erased first, so a cell that lost its last item
            // disappears too. An answer for all of May with records for 3 May alone leaves only
            // that day filled in May. Ids are then appended, as a cell can come up twice.
            m_cellItems.erase(m_cellItems.lower_bound(CellStart(copy->start)), m_cellItems.upper_bound(copy->end));
            for (auto& [cell, ids] : copy->cells) {
                std::vector<std::int64_t>& items = m_cellItems[cell];
                items.insert(items.end(), ids.begin(), ids.end());
            }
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

void CCalendarBaseCtrl::SetDataRange(const CalendarDateTime& first, const CalendarDateTime& last)
{
    m_dataFirst = first;
    m_dataLast = last;
    if (m_countsStale) {
        // Cleared at once, so the selection is clipped a single time for each time the flag was
        // set.
        m_countsStale = false;
        ClipSelectionToDataRange();
        // One page hands the clipped selection on; the four share it.
        int calendar = 0;
        if (m_kind == 2 && m_browser)
            m_browser->IsCalendarScope(calendar);
        if (calendar != 0)
            ApplySelectionToScope();
    }
    RecalcLayout(ContentWidth(width()), height());
    if (!m_pagePositioned && HasData()) {
        // The page follows the latest dated block until it is placed by hand.
        const int lastBlock = BlockIndex(m_dataLast);
        // Puts the latest block last on the page without starting before the first: for years 2010
        // to 2024 and 6 blocks a page, max(2010, 2024 - 5) = 2019.
        m_firstShown = BlockStart(std::max(BlockIndex(m_dataFirst), lastBlock - (PageBlocks() - 1)));
        ClampFirstShown();
        UpdateScrollRange();
        RequestVisibleCounts();
    }
    Invalidate(FALSE);
}

void CCalendarBaseCtrl::ClipSelectionToDataRange()
{
    ClipRangesToSpan(m_shared->selection, m_dataFirst, m_dataLast);
}

// Stacks the bar above two square buttons at the right edge. With cy = 400 and d = 20 the bar
// takes 0 to 360 and the buttons start at 360 and 380. Before Create has made these controls, only
// the blocks are laid out.
void CCalendarBaseCtrl::OnSize(int cx, int cy)
{
    if (m_periodBar) {
        const int d = PeriodBarWidth();
        m_periodBar->setGeometry(cx - d, 0, d, std::max(0, cy - 2 * d));
        m_goPrevious->setGeometry(cx - d, cy - 2 * d, d, d);
        m_goNext->setGeometry(cx - d, cy - d, d, d);
    }
    RecalcLayout(ContentWidth(cx), cy);
}

// Works out how many blocks fit. With 5 blocks of 149 by 145 in an area of 500 by 300, there are 3
// columns and min((5 + 2) / 3, 300 / 145) = 2 rows. Without data both are 0, which Render shows as
// an empty page.
void CCalendarBaseCtrl::RecalcLayout(int width, int height)
{
    m_periodCount = CalendarPeriodCount(m_kind, m_dataFirst, m_dataLast);
    if (!HasData()) {
        m_rows = m_columns = 0;
        UpdateScrollRange();
        return;
    }
    const int blocks = m_periodCount;
    m_columns = std::min(blocks, std::max(0, width) / m_blockWidth);
    // In too narrow a page no column fits, and the test keeps 0 out of the division. The next two
    // lines then raise both to 1, so one block still shows.
    m_rows = m_columns == 0 ? 0 : std::min((blocks + m_columns - 1) / m_columns, std::max(0, height) / m_blockHeight);
    m_rows = std::max(m_rows, 1);
    m_columns = std::max(m_columns, 1);
    ClampFirstShown();
    UpdateScrollRange();
    RequestVisibleCounts();
}

// Positions count from the first dated block, not from the start of its year. Data from March 2020
// to February 2021 makes 12 month blocks, and a page of 4 gives positions 0 to 8. If all blocks
// fit on the page, the bar is disabled.
void CCalendarBaseCtrl::UpdateScrollRange()
{
    m_scrollPos = HasData() && m_firstShown.m_day != 0 ? BlockIndex(m_firstShown) - BlockIndex(m_dataFirst) : 0;
    if (!m_periodBar)
        return;
    // Blocks from the first dated one to the last; one page of them shows at once.
    const int blocks = HasData() ? std::max(1, BlockIndex(m_dataLast) - BlockIndex(m_dataFirst) + 1) : 1;
    const int page = std::min(blocks, PageBlocks());
    m_settingPeriodBar = true;
    m_periodBar->setRange(0, blocks - page);
    m_periodBar->setPageStep(page);
    m_periodBar->setValue(std::clamp(m_scrollPos, 0, blocks - page));
    m_settingPeriodBar = false;
    m_periodBar->setEnabled(HasData() && blocks > page);
}

// Centres the grid: three columns of 149 in 500 leave 53, so the first starts at 26. A page
// smaller than one block counts as one block in size, which keeps the offsets from going negative.
RECT CCalendarBaseCtrl::BlockRect(int column, int row) const
{
    const LONG right = std::max<LONG>(width() - PeriodBarWidth(), m_blockWidth);
    const LONG bottom = std::max<LONG>(height(), m_blockHeight);
    RECT r;
    r.left = column * m_blockWidth + (right - m_blockWidth * m_columns) / 2;
    r.right = r.left + m_blockWidth;
    r.top = (bottom - m_rows * m_blockHeight) / 2 + row * m_blockHeight;
    r.bottom = r.top + m_blockHeight;
    return r;
}

bool CCalendarBaseCtrl::InDataYears(int year) const
{
    return HasData() && year >= m_dataFirst.m_year && year <= m_dataLast.m_year;
}

// Places the page at the block holding the date. Setting m_pagePositioned ends the automatic move
// to the latest block in SetDataRange.
void CCalendarBaseCtrl::SetFirstShown(const CalendarDateTime& date)
{
    m_firstShown = BlockStart(BlockIndex(date));
    m_pagePositioned = true;
    ClampFirstShown();
    UpdateScrollRange();
    Invalidate(FALSE);
    RequestVisibleCounts();
}

// Takes a position counted from the first dated block: with month data from May 2020 on, position
// 3 puts August 2020 first.
void CCalendarBaseCtrl::ScrollToPosition(int position)
{
    if (!HasData())
        return;
    if (position == 0 && m_periodCount < m_rows)
        m_firstShown = BlockStart(BlockIndex(m_dataLast) - (m_rows - 1));
    else
        m_firstShown = BlockStart(BlockIndex(m_dataFirst) + position);
    m_pagePositioned = true;
    UpdateScrollRange();
    Invalidate(FALSE);
    RequestVisibleCounts();
}

// Asks the cache for the counts of the shown blocks; the answer comes back through Update. A page
// that was explicitly hidden does not ask, but one that has been neither shown nor hidden yet may.
bool CCalendarBaseCtrl::RequestVisibleCounts()
{
    if (!m_cache || !HasData() || m_rows == 0 || m_firstShown.m_day == 0)
        return false;
    // A page put away asks when it is shown again: the cache keeps only the latest few requests,
    // and those of hidden pages would push out the shown page's.
    if (testAttribute(Qt::WA_WState_ExplicitShowHide) && testAttribute(Qt::WA_WState_Hidden))
        return false;
    const CalendarDateTime start = BlockStart(BlockIndex(m_firstShown));
    // The end is one second before the block that follows the page: 3 months from January 2024 end
    // at 31 March 23:59:59. The last dated time caps it, so nothing beyond the data is requested.
    const CalendarDateTime end = std::min(BlockStart(BlockIndex(m_firstShown) + PageBlocks()) - kBaseSecond, m_dataLast);
    if (m_kind == 2) {
        // Hours of exactly the shown days.
        return m_cache->SetKeepWindow(start, end, 2) && m_cache->QueueRequest(start, end, 2);
    }
    // Months are asked for from the 1st of the first to the last month the page reaches.
    return m_cache->RequestCounts(start, m_kind == 0 ? end : MonthStart(end), m_kind);
}

// Moves the page back block by block until it no longer runs past the data. With data in blocks
// 100 to 110 and 4 blocks a page, 109 becomes 107. If the data fills less than a page, the page
// stops at the first dated block, where an unset date starts too.
void CCalendarBaseCtrl::ClampFirstShown()
{
    if (!HasData())
        return;
    if (m_firstShown.m_day == 0)
        m_firstShown = BlockStart(BlockIndex(m_dataFirst));
    while (BlockIndex(m_firstShown) + PageBlocks() - 1 > BlockIndex(m_dataLast) &&
           BlockIndex(m_firstShown) > BlockIndex(m_dataFirst)) {
        m_firstShown = BlockStart(BlockIndex(m_firstShown) - 1);
    }
    // Compares dates, not blocks: with data from 10 May, a page at 1 May passes the test and is
    // set to 1 May again, while an earlier block is moved up to it.
    if (m_firstShown < m_dataFirst)
        m_firstShown = BlockStart(BlockIndex(m_dataFirst));
}

int CCalendarBaseCtrl::CountItemsAt(const CalendarDateTime& date) const
{
    std::lock_guard lock(m_itemLock);
    const auto found = m_cellItems.find(CellStart(date));
    return found == m_cellItems.end() ? 0 : static_cast<int>(found->second.size());
}

// Returns a copy made under the lock, so the caller can use it while the items are replaced.
std::vector<std::int64_t> CCalendarBaseCtrl::ItemsAt(const CalendarDateTime& date) const
{
    std::lock_guard lock(m_itemLock);
    const auto found = m_cellItems.find(CellStart(date));
    return found == m_cellItems.end() ? std::vector<std::int64_t>{} : found->second;
}

// Picks at most four ids, spread over the list. Fewer than 5 come back as they are; 10 ids give a
// step of 2 and the positions 0, 2, 4 and 6.
std::vector<std::int64_t> SampleCellItems(const std::vector<std::int64_t>& ids)
{
    const std::size_t n = ids.size();
    if (n < 5)
        return ids;
    const std::size_t step = n / 4;
    return {ids[0], ids[step], ids[2 * step], ids[3 * step]};
}

bool CCalendarBaseCtrl::EnsureInfoTip()
{
    if (m_infoTip)
        return true;
    COptions* options = m_browser ? m_browser->GetOptions() : nullptr;
    if (!options)
        return false;
    m_infoTip = std::make_unique<CThumbnailInfoTips>(m_browser->GetThumbnailCache(), options->GetThumbnailOptions());
    return true;
}

std::u16string CCalendarBaseCtrl::InfoTipTitle(const CalendarDateTime& date) const
{
    const auto locale = orquil::locale::UserLocale();
    SYSTEMTIME time{};
    CalendarDateTime(date.m_year, date.m_month, date.m_day, date.m_hour, 0, 0).ToSystemTime(time);
    if (m_kind == 0)
        return orquil::locale::FormatDatePicture(*locale, u"MMMM yyyy", time);
    if (m_kind != 2)
        return orquil::locale::FormatDatePicture(*locale, u"ddd','  MMMM d','  yyyy", time);
    // The hour without its seconds, in the locale's own clock.
    std::u16string clock = locale->timePattern;
    // The forms with a separator are tried first, so that it goes too: h:mm:ss tt becomes h:mm tt.
    for (const std::u16string_view seconds : {u":ss", u".ss", u"ss"})
        if (const auto at = clock.find(seconds); at != std::u16string::npos) {
            clock.erase(at, seconds.size());
            break;
        }
    // Without an AM text, a 12-hour clock could not tell 3 from 15, so 24 hours are used even if
    // not asked for.
    if (m_shared->use24HourClock || locale->am.empty())
        clock = u"HH:mm";
    return orquil::locale::FormatDatePicture(*locale, u"ddd','  MMM d','  yyyy  ", time) +
           orquil::locale::FormatDatePicture(*locale, clock, time);
}

// Shows the tip over a cell with items and hides it elsewhere. EnsureInfoTip cannot make a tip
// without a browser, which is why m_browser is used unchecked after it.
void CCalendarBaseCtrl::OnMouseHover(POINT point)
{
    int kind = 0;
    RECT rect{};
    const CalendarDateTime date = HitTest(point, kind, rect);
    const std::vector<std::int64_t> ids = kind == kHitCell && date.m_day != 0 ? ItemsAt(date) : std::vector<std::int64_t>{};
    if (ids.empty() || !EnsureInfoTip()) {
        HideInfoTip();
        return;
    }
    CDirRefTable entries;
    if (CDataManager* data = m_browser->GetDataManager())
        data->GetEntriesForAssetIDs(entries, SampleCellItems(ids));
    // The text counts the whole cell, while the entries passed to the tip are only the sample.
    const int count = static_cast<int>(ids.size());
    const std::u16string text = u"- " + orquil::text::Utf8ToUtf16(std::to_string(count)) + u" " +
                                orquil::lang::LoadString(count == 1 ? 1107 : 1108);
    bool autoHide = false;
    bool animate = true;
    if (COptions* options = m_browser->GetOptions()) {
        auto group = options->GetFileListOptions();
        auto guard = group.GetGuard();
        if (const CFileListOptions* values = guard.Lock()) {
            autoHide = values->AutoHideInfoTips != 0;
            animate = values->UseAnimations != 0;
        }
    }
    const QPoint screen = mapToGlobal(QPoint(point.x, point.y));
    m_infoTip->ShowGroupTip(InfoTipTitle(CellStart(date)), text, entries, POINT{screen.x(), screen.y()}, autoHide,
                            animate, this);
}

void CCalendarBaseCtrl::HideInfoTip()
{
    if (m_infoTip && m_infoTip->IsVisible())
        m_infoTip->Hide();
}

// Gives the range between the press and the current point in date order, widened to whole cells or
// blocks. On a page of days, a drag from 5 May back to 2 May runs from 2 May 00:00:00 to 5 May
// 23:59:59.
CalendarRange CCalendarBaseCtrl::DragSpan() const
{
    const bool anchorFirst = !(m_dragAnchor > m_dragCurrent);
    const CalendarDateTime early = anchorFirst ? m_dragAnchor : m_dragCurrent;
    const CalendarDateTime late = anchorFirst ? m_dragCurrent : m_dragAnchor;
    // The later date is taken as the start of its half-day, so 11:59:59 more reaches its end:
    // morning to afternoon of one day gives 00:00:00 to 23:59:59.
    if (m_pressKind == kHitMorning || m_pressKind == kHitAfternoon)
        return CalendarRange(early, late + CalendarTimeSpan(0, 11, 59, 59));
    return CalendarRange(m_pressKind == kHitTitle ? BlockStart(BlockIndex(early)) : CellStart(early),
                         m_pressKind == kHitTitle ? BlockEnd(late) : CellEnd(late));
}

// Lets cells show the outcome of a drag before the release. selected tells whether the drag adds
// the cells or, with Ctrl from a selected date, takes them away.
bool CCalendarBaseCtrl::CoveredByDrag(const CalendarDateTime& cellStart, bool& selected) const
{
    if (!m_pressed || (m_pressKind != kHitTitle && m_pressKind != kHitCell && m_pressKind != kHitMorning &&
                       m_pressKind != kHitAfternoon))
        return false;
    selected = !(!m_pressedOutside && (m_lastFlags & MK_CONTROL));
    const CalendarRange span = DragSpan();
    return span.start <= cellStart && CellEnd(cellStart) <= span.end;
}

// The running drag wins over the stored ranges, which change only at the release. Otherwise one
// single range must hold both ends of the cell; two ranges that share it do not add up.
bool CCalendarBaseCtrl::IsCellSelected(const CalendarDateTime& cellStart) const
{
    bool dragSelected = false;
    if (CoveredByDrag(cellStart, dragSelected))
        return dragSelected;
    for (const CalendarRange& r : m_shared->selection)
        if (r.Contains(CellStart(cellStart)) && r.Contains(CellEnd(cellStart)))
            return true;
    return false;
}

void CCalendarBaseCtrl::OnLButtonDown(WPARAM flags, POINT point)
{
    ::KillTimer(GetSafeHwnd(), kHoverTimer);
    m_hoverPoint = POINT{-1, -1};
    HideInfoTip();
    setFocus();
    m_pressed = true;
    int kind = 0;
    RECT rect{};
    const CalendarDateTime date = HitTest(point, kind, rect);
    m_lastClicked = date;
    if (kind == kHitTitle || kind == kHitWeekdays || kind == kHitCell || kind == kHitMorning ||
        kind == kHitAfternoon) {
        // The old selection is kept in applied before it is cleared, so FinishMouseUp can tell
        // whether the click changed anything.
        if (!(flags & MK_CONTROL)) {
            m_shared->applied = m_shared->selection;
            m_shared->selection.clear();
        }
        // Day 0 marks no focus date. With Shift the old one stays and becomes the anchor: focus on
        // 3 May and a Shift-click on 7 May give 3 to 7 May, and a further Shift-click on 1 May
        // gives 1 to 3 May.
        if (!(flags & MK_SHIFT))
            m_shared->focusDate = CalendarDateTime(0, 0, 0, 12, 0, 0);
        ::SetCapture(GetSafeHwnd());
        m_pressKind = kind;
        // Must follow the clearing above: without Ctrl the selection is empty by now, so this is
        // true and the release adds. With Ctrl on a selected date it is false and the release
        // subtracts.
        m_pressedOutside = !ContainsDate(m_shared->selection, date);
        m_dragAnchor = m_shared->focusDate.m_day != 0 ? m_shared->focusDate : date;
        m_dragCurrent = kind == kHitTitle ? BlockStart(BlockIndex(date)) : date;
        m_shared->focusDate = m_dragAnchor;
        m_lastFlags = flags;
        Invalidate(FALSE);
    } else if (kind == kHitScrollStrip) {
        // Recorded so that the release is not taken for a click on empty ground, which would drop
        // the selection.
        m_pressKind = kind;
    }
}

void CCalendarBaseCtrl::OnMouseMove(WPARAM flags, POINT point)
{
    if (!m_pressed) {
        int kind = 0;
        RECT rect{};
        const CalendarDateTime date = HitTest(point, kind, rect);
        QString tip;
        // A cell with items shows its info tip once the pointer rests; the others their date.
        const bool items = kind == kHitCell && date.m_day != 0 && CountItemsAt(date) > 0 && m_browser;
        // Only a real change of place restarts the timer; a repeated message for the same point
        // lets it run on.
        if (m_browser && (point.x != m_hoverPoint.x || point.y != m_hoverPoint.y)) {
            m_hoverPoint = point;
            ::SetTimer(GetSafeHwnd(), kHoverTimer, kHoverDelay, nullptr);
        }
        if (kind == kHitCell && date.m_day != 0 && !items)
            tip = BuildToolTipText(date);
        else if (kind == 7 || kind == 8) // the expanded month's arrows
            tip = QString::fromStdU16String(kind == 7 ? orquil::lang::LoadString(21336) : orquil::lang::LoadString(21335));
        if (tip != toolTip())
            setToolTip(tip);
    }
    if (!m_pressed || m_pressKind == 0)
        return;
    int kind = 0;
    RECT rect{};
    const CalendarDateTime date = HitTest(point, kind, rect);
    const bool half = [](int k) { return k == kHitMorning || k == kHitAfternoon; }(kind);
    // A drag stays with the kind of part it began on, except that the two day halves mix. Over
    // anything else the last fitting date stands.
    const bool fits = kind == m_pressKind || (half && (m_pressKind == kHitMorning || m_pressKind == kHitAfternoon));
    if (fits && kind != kHitNone && kind != kHitScrollStrip && date != m_dragCurrent) {
        m_dragCurrent = date;
        Invalidate(FALSE);
    }
    m_lastFlags = flags;
}

void CCalendarBaseCtrl::OnLButtonUp(WPARAM flags, POINT point)
{
    if (!m_pressed && !m_doubleClick)
        return;
    // No part was recorded, as after a press on empty ground: the selection is emptied, and the
    // old one is kept for the comparison in FinishMouseUp.
    if (m_pressKind == 0) {
        m_shared->applied = m_shared->selection;
        m_shared->selection.clear();
        m_shared->focusDate = CalendarDateTime();
        Invalidate(FALSE);
        ::ReleaseCapture();
    } else if (m_pressKind != kHitScrollStrip) {
        // Takes in the release point, which may lie beyond the last move.
        OnMouseMove(flags, point);
        if (m_pressKind == kHitWeekdays)
            OnWeekdayRelease((flags & MK_CONTROL) && !m_pressedOutside);
    }
    FinishMouseUp(flags);
}

// Writes the drag into the selection, merges it and starts the hand-over if needed. The press
// state is reset last because DragSpan and the tests here still read it.
void CCalendarBaseCtrl::FinishMouseUp(WPARAM flags)
{
    const bool ctrl = (flags & MK_CONTROL) != 0;
    if (m_pressKind == kHitTitle || m_pressKind == kHitCell || m_pressKind == kHitMorning ||
        m_pressKind == kHitAfternoon) {
        const CalendarRange range = DragSpan();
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
    // Skips a click on empty ground when selectionKind is already 0: the first such click drops
    // the selection, and a second has nothing to hand over.
    if (!(m_pressKind == 0 && m_shared->selectionKind == 0) && m_pressKind != kHitScrollStrip) {
        m_shared->selectionKind = m_pressKind;
        if (m_pressed) {
            int calendar = 0;
            if (m_browser)
                m_browser->IsCalendarScope(calendar);
            // The scope already shows this selection: nothing to hand over.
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

// Follows the press and release of the first click, so m_pressed is false and m_doubleClick lets
// the second release through.
void CCalendarBaseCtrl::OnLButtonDblClk(WPARAM, POINT point)
{
    setFocus();
    m_doubleClick = true;
    int kind = 0;
    RECT rect{};
    m_lastClicked = HitTest(point, kind, rect);
    // These parts keep their kind for the release. A cell on the other pages stops both apply
    // timers instead, so the first click's pending hand-over is dropped.
    if (kind == kHitTitle || kind == kHitWeekdays || kind == kHitScrollStrip || (m_kind == 2 && kind != kHitNone)) {
        m_pressKind = kind;
    } else if (kind == kHitCell) {
        ::KillTimer(GetSafeHwnd(), kApplyTimer);
        ::KillTimer(GetSafeHwnd(), kApplyCtrlTimer);
    }
}

void CCalendarBaseCtrl::OnRButtonDown(POINT point)
{
    setFocus();
    int kind = 0;
    RECT rect{};
    m_lastClicked = HitTest(point, kind, rect);
    if (kind != kHitTitle || !HasData())
        return;
    const QPoint screen = mapToGlobal(QPoint(point.x, point.y));
    const POINT at{screen.x(), screen.y()};
    CalendarDateTime picked;
    if (m_picker) {
        picked = m_picker(at, m_lastClicked, m_kind, CCalendarMenu::kRightButton, m_dataFirst, m_dataLast);
    } else {
        CCalendarMenu menu;
        picked = menu.PickDate(at, m_lastClicked, m_kind, CCalendarMenu::kRightButton, m_dataFirst, m_dataLast);
    }
    if (picked == m_lastClicked)
        return;
    // The clicked panel keeps its place: the page moves block by block until it shows the pick,
    // stopping at either end of the data range.
    int clicked = BlockIndex(m_lastClicked);
    // With January to March shown, a right click on February and the pick May, three steps make
    // April the first block, and May takes February's place.
    const int target = BlockIndex(picked);
    while (target < clicked && BlockIndex(m_dataFirst) < BlockIndex(m_firstShown)) {
        --clicked;
        m_firstShown = BlockStart(BlockIndex(m_firstShown) - 1);
    }
    while (target > clicked && BlockIndex(m_dataLast) >= BlockIndex(m_firstShown) + PageBlocks()) {
        ++clicked;
        m_firstShown = BlockStart(BlockIndex(m_firstShown) + 1);
    }
    if (m_kind == 0)
        m_pagePositioned = true;
    UpdateScrollRange();
    Invalidate(FALSE);
    RequestVisibleCounts();
}

// Only the sign of delta counts, so 120 and 240 both move by one block; a positive delta goes back
// in time.
void CCalendarBaseCtrl::OnMouseWheel(int delta)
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

// Stops the other timer, so at most one hand-over is pending on this page. Setting a running timer
// again restarts its delay, so a row of quick clicks ends in one call.
void CCalendarBaseCtrl::StartApplyTimer(bool ctrl)
{
    const HWND hwnd = GetSafeHwnd();
    ::KillTimer(hwnd, ctrl ? kApplyTimer : kApplyCtrlTimer);
    ::SetTimer(hwnd, ctrl ? kApplyCtrlTimer : kApplyTimer, kApplyDelay);
    m_shared->applyTimerFlag = ctrl ? 1 : 0;
}

// Reads the selection when the timer fires, not as it was when the timer started. An empty
// selection is handed over too.
void CCalendarBaseCtrl::ApplySelectionToScope()
{
    if (!m_browser)
        return;
    const auto table = ToScopeRanges(m_shared->selection);
    m_browser->BrowseCalendarDates(*table);
}

// Selects the one cell holding the date and scrolls no further than needed: an earlier date comes
// to the page's first block, a later one to its last. With January to March shown, June makes
// April the first block.
void CCalendarBaseCtrl::GoToDate(const CalendarDateTime& date)
{
    m_shared->selection.clear();
    if (BlockIndex(date) < BlockIndex(m_firstShown) || m_firstShown.m_day == 0) {
        m_firstShown = BlockStart(BlockIndex(date));
        m_pagePositioned = true;
    } else if (BlockIndex(date) >= BlockIndex(m_firstShown) + PageBlocks()) {
        m_firstShown = BlockStart(BlockIndex(date) - (PageBlocks() - 1));
        m_pagePositioned = true;
    }
    m_shared->selection.emplace_back(CellStart(date), CellEnd(date));
    m_shared->focusDate = CellStart(date);
    m_shared->selectionKind = kHitCell;
    UpdateScrollRange();
    Invalidate(FALSE);
    RequestVisibleCounts();
    StartApplyTimer(false);
}

bool CCalendarBaseCtrl::GoToPreviousDate()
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

bool CCalendarBaseCtrl::GoToNextDate()
{
    if (!m_cache)
        return false;
    CalendarDateTime start;
    // Starting at the end of the focused cell passes over its other items. Without a focus date
    // the search starts one second before the page, so a date at the page's very start can be
    // found.
    if (m_shared->focusDate.m_day != 0)
        start = CellEnd(m_shared->focusDate);
    else if (m_firstShown.m_day != 0)
        start = m_firstShown - kBaseSecond;
    CalendarDateTime found;
    if (start.m_day == 0 || !m_cache->GetNextDate(start, found))
        return false;
    GoToDate(found);
    return true;
}

// One overlapping range is enough to leave the page alone. Otherwise the first range's start is
// brought to the page's first block if it lies earlier, or to its last if later.
void CCalendarBaseCtrl::EnsureSelectionVisible()
{
    if (m_shared->selection.empty() || !HasData() || m_firstShown.m_day == 0)
        return;
    const int first = BlockIndex(m_firstShown);
    const CalendarDateTime shownStart = BlockStart(first);
    const CalendarDateTime shownEnd = BlockStart(first + PageBlocks()) - kBaseSecond;
    for (const CalendarRange& range : m_shared->selection)
        if (!(range.end < shownStart) && !(shownEnd < range.start))
            return;
    const CalendarDateTime start = m_shared->selection.front().start;
    const int wanted = BlockIndex(start);
    m_firstShown = BlockStart(start < shownStart ? wanted : wanted - (PageBlocks() - 1));
    m_pagePositioned = true;
    ClampFirstShown();
    UpdateScrollRange();
    Invalidate(FALSE);
    RequestVisibleCounts();
}

// Moves by a cell or a row through GoToDate, which also replaces the selection. Without a focus
// date, the command only selects the first shown cell.
void CCalendarBaseCtrl::StepCell(DWORD command)
{
    if (!HasData())
        return;
    setFocus();
    const bool focused = m_shared->focusDate.m_day != 0;
    if (!focused) {
        if (m_firstShown.m_day != 0)
            GoToDate(CellStart(m_firstShown));
        return;
    }
    const CalendarDateTime p = CellStart(m_shared->focusDate);
    const bool forward = command == kCmdNextCell || command == kCmdRowDown;
    const bool row = command == kCmdRowUp || command == kCmdRowDown;
    // The start p is cut to its cell, so month steps begin on the 1st and never meet a day that
    // the target month lacks.
    const auto step = [&](const CalendarDateTime& from, int sign) {
        switch (m_kind) {
        case 0: return AddCalendarMonths(from, sign * (row ? 4 : 1));
        case 2: return sign > 0 ? from + CalendarTimeSpan(0, row ? 1 : 6, 0, 0) : from - CalendarTimeSpan(0, row ? 1 : 6, 0, 0);
        default: return sign > 0 ? from + CalendarTimeSpan(row ? 7 : 1, 0, 0, 0) : from - CalendarTimeSpan(row ? 7 : 1, 0, 0, 0);
        }
    };
    if (forward) {
        const CalendarDateTime q = step(p, 1);
        // With the last item on 20 May at 14:00, 20 May can be reached and 21 May cannot. A row
        // step that would overshoot does nothing rather than stop at the end.
        if (q < m_dataLast)
            GoToDate(q);
        return;
    }
    // True when the focus date lies inside the cell, not on its start: on a page of days, 15 May
    // 09:00 goes to 15 May, and the next command to 14 May.
    if (command == kCmdPreviousCell && p < m_shared->focusDate) {
        GoToDate(p); // to the start of the focused cell first
        return;
    }
    const CalendarDateTime q = step(p, -1);
    if (!(q < CellStart(m_dataFirst)))
        GoToDate(q);
}

QString CCalendarBaseCtrl::BuildToolTipText(const CalendarDateTime& date) const
{
    const auto locale = orquil::locale::UserLocale();
    SYSTEMTIME time{};
    CalendarDateTime(date.m_year, date.m_month, date.m_day, date.m_hour, 0, 0).ToSystemTime(time);
    if (m_kind == 0)
        return QString::fromStdU16String(FormatYearMonth(m_shared->fonts, time));
    const QString day =
        QString::fromStdU16String(orquil::locale::FormatDatePicture(*locale, locale->shortDatePattern, time));
    if (m_kind != 2)
        return day;
    if (m_shared->use24HourClock || locale->am.empty())
        return QStringLiteral("%1 %2:00").arg(day).arg(date.m_hour, 2, 10, QLatin1Char('0'));
    // Hours 0 and 12 both read as 12, and 13 reads as 1; the uncut hour below decides between AM
    // and PM.
    const int hour = date.m_hour % 12 == 0 ? 12 : date.m_hour % 12;
    return QStringLiteral("%1 %2:00 %3")
        .arg(day)
        .arg(hour)
        .arg(QString::fromStdU16String(date.m_hour < 12 ? locale->am : locale->pm));
}

QImage CCalendarBaseCtrl::Render()
{
    QImage image(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    image.fill(QColor(kPageBackground));
    QPainter painter(&image);
    if (m_rows == 0 || m_columns == 0) {
        painter.setPen(kPageText);
        painter.drawText(image.rect(), Qt::AlignCenter, QString::fromStdU16String(orquil::lang::LoadString(1162)));
        return image;
    }
    for (int row = 0; row < m_rows; ++row)
        for (int column = 0; column < m_columns; ++column) {
            // Blocks run along the rows: with 3 columns, row 1 and column 2 hold the block 5 after
            // the first. Blocks in years outside the data stay blank, while undated months of a
            // dated year are painted.
            const int index = BlockIndex(m_firstShown) + row * m_columns + column;
            if (!InDataYears(BlockStart(index).m_year))
                continue;
            PaintBlock(painter, BlockRect(column, row), index);
        }
    return image;
}

// Shared labels win whenever they are there; the page's own are made at the first need and kept.
const CCalendarLocaleFonts& CCalendarBaseCtrl::Labels()
{
    if (m_shared->fonts)
        return *m_shared->fonts;
    if (!m_ownLabels)
        m_ownLabels = std::make_shared<CCalendarLocaleFonts>();
    return *m_ownLabels;
}

void CCalendarBaseCtrl::OnPaint(CDC* dc)
{
    if (QPainter* painter = dc ? dc->GetPainter() : nullptr)
        painter->drawImage(0, 0, Render());
}

// Looks the entry up at each conversion instead of storing a colour, so a changed scheme shows at
// the next paint.
orquil::calendar::CalendarSchemeColor::operator QColor() const
{
    EnsureSchemeTables();
    const COLORREF c = GetSchemeColor(entry);
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}
