#pragma once
// The pop-up list from which a year, month or day is picked: nine rows centred on the press
// point, the current unit in the middle, following the mouse, scrolling by itself while the
// mouse is held above or below it, and picking the row under the released button.

#include "core/CalendarDateTime.h"
#include "platform/widgets/CWnd.h"

#include <QFont>
#include <QString>

#include <string>
#include <string_view>

class QEventLoop;

class CCalendarMenu : public CWnd {
public:
    static constexpr int kRows = 9;
    static constexpr UINT_PTR kScrollTimer = 1;
    static constexpr DWORD kScrollDelay = 200;
    enum ListKind { kYears = 0, kMonths = 1, kDays = 2 };
    /// Accepted buttons.
    static constexpr int kLeftButton = 1;
    static constexpr int kRightButton = 2;

    /// The list draws in the user's locale's menu font.
    CCalendarMenu();
    /// The list in the menu font of a named locale (calendarType as CCalendarLocaleFonts takes it).
    CCalendarMenu(std::string_view posixLocale, std::u16string_view calendarType);
    ~CCalendarMenu() override;

    /// Runs the list at the screen point until an accepted button is released; the picked date,
    /// or the current date unchanged when nothing was picked.
    CalendarDateTime PickDate(POINT screenPoint, const CalendarDateTime& current, int kind, int buttons,
                              const CalendarDateTime& lower, const CalendarDateTime& upper);

    /// Sets the list up without running it (PickDate's first step; tests drive it from here).
    void Setup(POINT screenPoint, const CalendarDateTime& current, int kind, int buttons,
               const CalendarDateTime& lower, const CalendarDateTime& upper);
    CalendarDateTime RowDate(int row) const;
    /// Empty for a date outside the limits.
    QString RowText(int row) const;
    int GetRowHeight() const { return m_rowHeight; }
    const QFont& GetMenuFont() const { return m_font; }
    int GetRowWidth() const { return m_rowWidth; }
    const CalendarDateTime& GetFirstRowDate() const { return m_first; }
    /// -1 while open; 1 after a pick, 0 after a release that picked nothing.
    int GetResult() const { return m_result; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    /// One auto-scroll step for a cursor at screen y; the delay of the next step, 0 when none.
    UINT ScrollStep(int screenY);

protected:
    void OnPaint(CDC* dc) override;
    /// A list closed without a release (Escape, or the system closing the pop-up) picks nothing.
    void hideEvent(QHideEvent* event) override;

private:
    void OnRelease(int button, POINT point);
    CalendarDateTime Advance(const CalendarDateTime& date, int units) const;
    bool InLimits(const CalendarDateTime& date) const;

    QFont m_font;
    int m_rowWidth = 0;
    int m_rowHeight = 0;
    POINT m_position{};
    CalendarDateTime m_first;
    CalendarDateTime m_current;
    int m_kind = kMonths;
    bool m_scrolling = false;
    int m_buttons = kRightButton;
    CalendarDateTime m_lower;
    CalendarDateTime m_upper;
    int m_result = -1;
    QEventLoop* m_loop = nullptr;
};
