#pragma once
// What the calendar's date pages share: the data range and the grid of period blocks, scrolling
// by blocks, the counts per cell received from the count cache, the mouse selection with its
// shared release step, the previous and next dated item, and the apply timer that hands the
// selection to the browse scope 70 ms after the last change. Kind 0 pages show years of months,
// kind 1 pages months of days.

#include "browser/calendar/CCalendarCache.h"
#include "browser/calendar/CalendarSelection.h"
#include "platform/widgets/CWnd.h"

#include <QImage>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class CCalendarLocaleFonts;
class CThumbnailInfoTips;
class IBrowser;
class QPainter;
class QScrollBar;
class QToolButton;

/// Blocks of the data range for a page kind: 0 years, 1 months, 2 days (whole years).
int CalendarPeriodCount(int kind, const CalendarDateTime& dataFirst, const CalendarDateTime& dataLast);

/// The items a cell's tip shows: all of fewer than five, else four spread over the list
/// (positions 0, n/4, 2(n/4), 3(n/4)).
std::vector<std::int64_t> SampleCellItems(const std::vector<std::int64_t>& ids);

class CCalendarBaseCtrl : public CWnd, public Observer {
public:
    static constexpr UINT_PTR kApplyTimer = 6;
    static constexpr UINT_PTR kApplyCtrlTimer = 7;
    static constexpr DWORD kApplyDelay = 70;
    /// The pointer resting this long over a cell shows its info tip.
    static constexpr UINT_PTR kHoverTimer = 8;
    static constexpr DWORD kHoverDelay = 250;
    static constexpr DWORD kMsgRepaint = WM_USER + 67;
    static constexpr DWORD kMsgCounts = WM_USER + 71;
    static constexpr DWORD kMsgDataRange = WM_USER + 72;
    static constexpr int kPeriodBarId = 100;
    static constexpr DWORD kCmdPreviousDate = 1087;
    static constexpr DWORD kCmdNextDate = 1088;
    static constexpr DWORD kCmdPreviousCell = 2476;
    static constexpr DWORD kCmdNextCell = 2477;
    static constexpr DWORD kCmdRowUp = 2478;
    static constexpr DWORD kCmdRowDown = 2479;

    enum HitKind {
        kHitNone = 0,
        kHitTitle = 1,
        kHitWeekdays = 2,
        kHitMorning = 3,
        kHitAfternoon = 4,
        kHitCell = 5,
        kHitScrollStrip = 6
    };

    /// None of the three is owned; the cache and the selection must outlive the control.
    CCalendarBaseCtrl(int kind, CCalendarSelection* selection, IBrowser* browser, CCalendarCache* cache);
    ~CCalendarBaseCtrl() override;

    BOOL Create(QWidget* parent, const RECT& rect, int id);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    /// Notices of the count cache, from its worker: copied and posted to the window.
    bool Update(Observable* observable, void* hint) override;

    int GetKind() const { return m_kind; }
    /// The data range as the cache reports it (code 26 does the same through the window). After
    /// the counts went stale the selection is kept inside the new range.
    void SetDataRange(const CalendarDateTime& first, const CalendarDateTime& last);
    /// The catalogue's dates changed: the next data range clips the selection.
    void MarkCountsStale() { m_countsStale = true; }
    /// Keeps the selection inside the data range, dropping the ranges wholly outside it.
    void ClipSelectionToDataRange();
    /// The selection handed to the browse scope now (the apply timers end in it).
    void ApplySelectionToScope();
    /// Restarts the apply timer: 7 after a change made with Ctrl held, else 6.
    void StartApplyTimer(bool ctrl);
    const CalendarDateTime& GetFirstShown() const { return m_firstShown; }
    int GetRows() const { return m_rows; }
    int GetColumns() const { return m_columns; }
    int GetPeriodCount() const { return m_periodCount; }
    int GetScrollPos() const { return m_scrollPos; }
    int GetBlockWidth() const { return m_blockWidth; }
    int GetBlockHeight() const { return m_blockHeight; }
    /// The scroll bar down the right edge that moves the page block by block, and the two buttons
    /// under it that go to the previous and the next dated item; null before Create.
    QScrollBar* GetPeriodBar() const { return m_periodBar; }
    /// The width the bar and its buttons take at the right edge of a page.
    static int PeriodBarThickness();
    QToolButton* GetPreviousDateButton() const { return m_goPrevious; }
    QToolButton* GetNextDateButton() const { return m_goNext; }
    /// Count answers taken from the cache, failed ones included.
    int GetCountNotices() const { return m_countNotices; }

    /// Places the page at the block of the date (kept inside the data range once it is known).
    void SetFirstShown(const CalendarDateTime& date);
    /// Makes the block p blocks after the first dated block the first on the page.
    void ScrollToPosition(int position);
    bool RequestVisibleCounts();
    virtual CalendarDateTime HitTest(POINT point, int& kind, RECT& rect) const = 0;
    /// Selects the cell of the date alone, brings it into view and hands it to the scope 70 ms later.
    void GoToDate(const CalendarDateTime& date);
    /// The latest dated item before the focus (or the page), the earliest after it; false when none.
    bool GoToPreviousDate();
    bool GoToNextDate();
    /// Brings the selection's first range onto the page when no selected range meets the page.
    void EnsureSelectionVisible();
    /// One cell or row from the focus (the arrow keys): commands 2476 to 2479.
    void StepCell(DWORD command);
    /// The text of a cell's tip: the month (year page), the short date, or the date and the hour.
    QString BuildToolTipText(const CalendarDateTime& date) const;
    /// Ctrl and the wheel: the pane switches pages (delta > 0 towards more detail).
    std::function<void(int delta)> switchPage;
    /// The page commands (1084-1086, 1089, 1097 and the frame's 2146-2148, 1112): the pane shows
    /// that view (0 events list, 1 year, 2 month, 3 day, 4 expanded month) and keeps it.
    std::function<void(int viewType)> showView;
    /// The keys of the pages (accelerator table 555): the arrows step cell by cell, Page Up and
    /// Page Down go to the previous and next dated item.
    static constexpr unsigned kKeyTable = 555;

    /// Asks for another year (kind 0 pages) or month (kind 1) for a title: the press point on the
    /// screen, the clicked title's date, the list kind, the accepted buttons and the data range;
    /// answers the picked date, or the current one when nothing was picked. The calendar menu by
    /// default.
    using DatePicker = std::function<CalendarDateTime(POINT, const CalendarDateTime&, int, int,
                                                      const CalendarDateTime&, const CalendarDateTime&)>;
    void SetDatePicker(DatePicker picker) { m_picker = std::move(picker); }

    /// Items of the cell (month or day) holding the date.
    int CountItemsAt(const CalendarDateTime& date) const;
    /// The catalogue IDs of those items, in the catalogue's order.
    std::vector<std::int64_t> ItemsAt(const CalendarDateTime& date) const;
    /// The pointer rested at a point: a cell with items shows their info tip, anything else hides it.
    virtual void OnMouseHover(POINT point);
    void HideInfoTip();
    /// Null until a hover first needed it.
    CThumbnailInfoTips* GetInfoTip() const { return m_infoTip.get(); }
    /// Whether a cell is painted selected (the drag preview decides for the cells it covers).
    bool IsCellSelected(const CalendarDateTime& cellStart) const;

    /// The page as painted.
    QImage Render();

protected:
    // Blocks are numbered: kind 0 by year, kind 1 by year * 12 + month - 1, kind 2 by day number.
    int BlockIndex(const CalendarDateTime& date) const;
    CalendarDateTime BlockStart(int index) const;
    CalendarDateTime CellStart(const CalendarDateTime& date) const;
    CalendarDateTime CellEnd(const CalendarDateTime& date) const;
    CalendarDateTime BlockEnd(const CalendarDateTime& date) const;
    int PageBlocks() const { return std::max(1, m_rows * m_columns); }
    RECT BlockRect(int column, int row) const;
    /// The width the period bar and its buttons take at the right edge.
    int PeriodBarWidth() const;
    /// The width left to the blocks in a window cx wide.
    int ContentWidth(int cx) const;
    bool InDataYears(int year) const;
    bool HasData() const { return m_dataFirst.m_day != 0 && m_dataLast.m_day != 0; }
    /// The span a drag from the anchor to the current date covers for the press kind.
    CalendarRange DragSpan() const;
    virtual bool CoveredByDrag(const CalendarDateTime& cellStart, bool& selected) const;
    virtual void PaintBlock(QPainter& painter, const RECT& block, int blockIndex) = 0;
    /// The weekday walk of the month page at the release; nothing elsewhere.
    virtual void OnWeekdayRelease(bool remove) { (void)remove; }

    void OnPaint(CDC* dc) override;
    void OnSize(int cx, int cy) override;
    /// The view's locale labels, or the user locale's own when the page has no view.
    const CCalendarLocaleFonts& Labels();

    void RecalcLayout(int width, int height);
    void ClampFirstShown();
    void UpdateScrollRange();
    void OnLButtonDown(WPARAM flags, POINT point);
    void OnMouseMove(WPARAM flags, POINT point);
    void OnLButtonUp(WPARAM flags, POINT point);
    void OnLButtonDblClk(WPARAM flags, POINT point);
    void OnRButtonDown(POINT point);
    void OnMouseWheel(int delta);
    void FinishMouseUp(WPARAM flags);

    int m_kind;
    CCalendarSelection* m_shared;
    IBrowser* m_browser;
    CCalendarCache* m_cache;

    CalendarDateTime m_firstShown;
    CalendarDateTime m_dataFirst;
    CalendarDateTime m_dataLast;
    CalendarDateTime m_dragAnchor{0, 0, 0, 12, 0, 0};
    CalendarDateTime m_dragCurrent{0, 0, 0, 12, 0, 0};
    CalendarDateTime m_lastClicked;
    bool m_pressedOutside = false;
    WPARAM m_lastFlags = 0;
    int m_pressKind = 0;
    bool m_pressed = false;
    bool m_doubleClick = false;
    bool m_pagePositioned = false;
    bool m_countsStale = false;
    int m_rows = 0;
    int m_columns = 0;
    int m_blockWidth = 0;
    int m_blockHeight = 0;
    int m_textHeight = 0;
    int m_periodCount = 0;
    int m_scrollPos = 0;
    int m_countNotices = 0;
    QScrollBar* m_periodBar = nullptr;
    QToolButton* m_goPrevious = nullptr;
    QToolButton* m_goNext = nullptr;
    bool m_settingPeriodBar = false;
    /// Read from the language bundle at the first key.
    std::optional<std::vector<ACCEL>> m_keys;

    DatePicker m_picker;
    std::shared_ptr<CCalendarLocaleFonts> m_ownLabels;
    /// Made on the first hover that needs it; false when the page has no browser to take it from.
    bool EnsureInfoTip();
    /// The info tip's title for a cell.
    std::u16string InfoTipTitle(const CalendarDateTime& date) const;

    mutable std::mutex m_itemLock;
    std::map<CalendarDateTime, std::vector<std::int64_t>> m_cellItems;
    std::unique_ptr<CThumbnailInfoTips> m_infoTip;
    POINT m_hoverPoint{-1, -1};
};

namespace orquil::calendar {
CalendarDateTime MonthStart(const CalendarDateTime& d);
CalendarDateTime MonthEnd(const CalendarDateTime& d);
CalendarDateTime DayStart(const CalendarDateTime& d);
CalendarDateTime DayEnd(const CalendarDateTime& d);
int MonthIndex(const CalendarDateTime& d);
CalendarDateTime FromMonthIndex(int index);
/// The Julian day number of the date's day, and the day (at 00:00:00) of a day number.
int DateToDayNumber(const CalendarDateTime& d);
CalendarDateTime DayNumberToDate(int number);
} // namespace orquil::calendar
