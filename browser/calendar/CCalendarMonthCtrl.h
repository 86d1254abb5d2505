#pragma once
// The calendar's month page: panels of months in rows and columns, each a small calendar with a
// title (month, year and the month's total), the weekday names and six week rows of days. Days
// with items are bold; a click or drag over days, titles or weekday names selects, and the
// selection reaches the browse scope 70 ms after the last change.

#include "browser/calendar/CCalendarCache.h"
#include "browser/calendar/CalendarSelection.h"
#include "platform/widgets/CWnd.h"

#include <QImage>

#include <map>
#include <mutex>

class IBrowser;
class QPainter;

/// Blocks of the data range for a page kind: 0 years, 1 months, 2 days (whole years).
int CalendarPeriodCount(int kind, const CalendarDateTime& dataFirst, const CalendarDateTime& dataLast);
/// The day shown in week row 0, column 0 of a month panel (below 1 for a blank cell).
int FirstCellDay(int year, int month, int startOfWeek);

class CCalendarMonthCtrl : public CWnd, public Observer {
public:
    static constexpr UINT_PTR kApplyTimer = 6;
    static constexpr UINT_PTR kApplyCtrlTimer = 7;
    static constexpr UINT kApplyDelay = 70;
    static constexpr UINT kMsgRepaint = WM_USER + 67;
    static constexpr UINT kMsgCounts = WM_USER + 71;
    static constexpr UINT kMsgDataRange = WM_USER + 72;

    enum HitKind { kHitNone = 0, kHitTitle = 1, kHitWeekdays = 2, kHitDay = 5, kHitScrollStrip = 6 };

    /// None of the three is owned; the cache and the selection must outlive the control.
    CCalendarMonthCtrl(CCalendarSelection* selection, IBrowser* browser, CCalendarCache* cache);
    ~CCalendarMonthCtrl() override;

    BOOL Create(QWidget* parent, const RECT& rect);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    /// Notices of the count cache, from its worker: copied and posted to the window.
    bool Update(Observable* observable, void* hint) override;

    /// The data range as the cache reports it (message 1096 does the same).
    void SetDataRange(const CalendarDateTime& first, const CalendarDateTime& last);
    const CalendarDateTime& GetFirstShown() const { return m_firstShown; }
    int GetRows() const { return m_rows; }
    int GetColumns() const { return m_columns; }
    int GetPeriodCount() const { return m_periodCount; }
    int GetScrollPos() const { return m_scrollPos; }
    int GetBlockWidth() const { return m_blockWidth; }
    int GetBlockHeight() const { return m_blockHeight; }

    static constexpr UINT kCmdPreviousDate = 1087;
    static constexpr UINT kCmdNextDate = 1088;
    /// Selects the day of the date alone, brings it into view and hands it to the scope 70 ms later.
    void GoToDate(const CalendarDateTime& date);
    /// The latest dated item before the focus (or the page), the earliest after it; false when none.
    bool GoToPreviousDate();
    bool GoToNextDate();
    /// Places the page at the month of the date (kept inside the data range once it is known).
    void SetFirstShown(const CalendarDateTime& date);
    /// Places the month p months after the month of the first dated year first on the page.
    void ScrollToPosition(int position);
    bool RequestVisibleCounts();
    CalendarDateTime HitTest(POINT point, int& kind, RECT& rect) const;
    void SelectMonth(const CalendarDateTime& date);
    int CountItemsAt(const CalendarDateTime& date) const;
    /// The total of a month as its title shows it.
    int MonthTotal(int year, int month) const;
    /// The cell of a day on the page (empty when the month is not shown).
    RECT DayCellRect(int year, int month, int day) const;
    RECT TitleRect(int year, int month) const;
    RECT WeekdayCellRect(int year, int month, int column) const;
    /// Whether a day is painted selected.
    bool IsDaySelected(int year, int month, int day) const;
    /// Whether the title is painted bold (the month holds items).
    bool IsTitleBold(int year, int month) const { return MonthTotal(year, month) > 0; }

    /// Count answers taken from the cache, failed ones included.
    int GetCountNotices() const { return m_countNotices; }
    /// The page as painted.
    QImage Render();

protected:
    void OnPaint(CDC* dc) override;
    void OnSize(int cx, int cy) override;

private:
    struct PanelGeometry {
        RECT block{};
        int year = 0;
        int month = 0;
    };
    void RecalcLayout(int width, int height);
    RECT ContentRect() const;
    RECT BlockRect(int column, int row) const;
    bool PanelOf(int year, int month, PanelGeometry& panel) const;
    bool InDataYears(int year) const;
    bool HasData() const { return m_dataFirst.m_day != 0 && m_dataLast.m_day != 0; }
    void ClampFirstShown();
    void UpdateScrollRange();
    void OnLButtonDown(WPARAM flags, POINT point);
    void OnMouseMove(WPARAM flags, POINT point);
    void OnLButtonUp(WPARAM flags, POINT point);
    void OnLButtonDblClk(WPARAM flags, POINT point);
    void OnMouseWheel(int delta);
    void FinishMouseUp(WPARAM flags);
    void WalkWeekdays(bool remove);
    void StartApplyTimer(bool ctrl);
    void ApplySelectionToScope();
    bool CoveredByDrag(const CalendarDateTime& day, bool& selected) const;
    int ColumnOf(const CalendarDateTime& date) const;
    void PaintMonth(QPainter& painter, const PanelGeometry& panel);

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
    int m_rows = 0;
    int m_columns = 0;
    int m_blockWidth = 0;
    int m_blockHeight = 0;
    int m_textHeight = 0;
    int m_periodCount = 0;
    int m_scrollPos = 0;
    int m_countNotices = 0;

    mutable std::mutex m_itemLock;
    std::map<CalendarDateTime, int> m_dayCounts;
};
