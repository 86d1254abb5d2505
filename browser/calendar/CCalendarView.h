#pragma once
// The calendar pane's body: it owns the date-count cache, the selection and the pages, shows one
// page under its selector box and keeps the pages' first shown dates in the calendar options.

#include "browser/calendar/CCalendarCache.h"
#include "browser/calendar/CalendarSelection.h"
#include "platform/widgets/CWnd.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class CCalendarBaseCtrl;
class CCalendarDateInfoCache;
class CEventsListCtrl;
class CCalendarMonthExpandedCtrl;
class ICalendarDayStore;
class CCalendarLocaleFonts;
class CCalendarMonthCtrl;
class CCalendarYearCtrl;
class CCalendarDayCtrl;
class IBrowser;
class ICalendarCatalog;
class CCatalogAccess;
class QComboBox;
class QMenu;
class QToolButton;

class CCalendarView : public CWnd {
public:
    // View types, as the option CalendarViewMode keeps them.
    static constexpr int kViewEvents = 0;
    static constexpr int kViewYear = 1;
    static constexpr int kViewMonth = 2;
    static constexpr int kViewDay = 3;
    static constexpr int kViewMonthExpanded = 4;
    /// From the events list's worker: wParam 1 while it counts, 0 after.
    static constexpr UINT kMsgBusy = WM_USER + 4;
    /// Changed dated assets refresh the counts this long after the last change.
    static constexpr UINT_PTR kRefreshTimer = 7;
    static constexpr unsigned kRefreshDelay = 700;

    /// browser may be null (no options, no scope); catalog and dayStore null take the browser's
    /// catalogue.
    explicit CCalendarView(IBrowser* browser, QWidget* parent = nullptr, ICalendarCatalog* catalog = nullptr,
                           ICalendarDayStore* dayStore = nullptr);
    ~CCalendarView() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CCalendarCache* GetCache() const { return m_cache.get(); }
    CCalendarMonthCtrl* GetMonthCtrl() const { return m_month; }
    CCalendarYearCtrl* GetYearCtrl() const { return m_year; }
    CCalendarDayCtrl* GetDayCtrl() const { return m_day; }
    CEventsListCtrl* GetEventsList() const { return m_events; }
    CCalendarMonthExpandedCtrl* GetMonthExpandedCtrl() const { return m_expanded; }
    CCalendarDateInfoCache* GetDateInfoCache() const { return m_dateInfo.get(); }
    /// Shows the events list or the year, month or day page; a view type that names no page built
    /// here shows the month page. The stored view mode is left as it is.
    void ShowView(int viewType);
    /// The user's pick in the selector: shown and kept as the view mode.
    void PickView(int viewType);
    int GetViewType() const { return m_viewType; }
    CCalendarBaseCtrl* GetShownPage() const;
    CCalendarSelection& GetSelection() { return m_selection; }
    QComboBox* GetSelector() const { return m_selector; }
    /// The button beside the selector that opens the date-field menu (control 300).
    QToolButton* GetDateFieldButton() const { return m_dateFieldButton; }
    /// The four date fields the calendar can count by (the frame's commands 12231 to 12234), the
    /// current one checked; a chosen command goes to the frame, which changes the options.
    std::unique_ptr<QMenu> MakeDateFieldMenu() const;
    /// The events list's description editor, when the view's rename command may open it.
    void BeginRename();
    /// The previous (step < 0) or next dated item on the shown page; false when there is none.
    bool StepDate(int step);
    /// Empties the selection and the applied selection (the frame's code 39).
    void ClearSelection();
    /// The frame's notices on its own thread: a history step restores its calendar ranges (22),
    /// a range taken out of the scope leaves the selection (28), browsing folders or categories
    /// outside selective browsing drops it (19, 43).
    bool OnFrameNotice(const void* hint);

    /// The date field counted (the options' group and tag).
    std::pair<DWORD, DWORD> GetDateField() const;

protected:
    void OnSize(int cx, int cy) override;
    void showEvent(QShowEvent* event) override;
    /// A changed system locale reaches the calendar as a settings change.
    void changeEvent(QEvent* event) override;

private:
    class FrameObserver : public Observer {
    public:
        explicit FrameObserver(CCalendarView& view) : m_view(view) {}
        bool Update(Observable*, void* hint) override { return m_view.OnFrameNotice(hint); }

    private:
        CCalendarView& m_view;
    };

    /// The four date pages that exist.
    std::vector<CCalendarBaseCtrl*> Pages() const;
    void RepaintPages();
    /// Counts and day infos start again.
    void Refresh();
    /// The calendar's options changed: the first day of the week, the clock, the date that counts
    /// and whether the file list's filters apply.
    void OnCalendarOptionsChanged();
    /// The locale's labels and fonts made again, every page and the events list repainted.
    void OnSettingChange();
    void ShowBusy(bool busy);
    void ReadOptions();
    void SaveOptions();

    IBrowser* m_browser;
    std::unique_ptr<ICalendarCatalog> m_ownCatalog;
    std::unique_ptr<CCalendarLocaleFonts> m_fonts;
    std::unique_ptr<CCalendarCache> m_cache;
    std::unique_ptr<ICalendarDayStore> m_ownDayStore;
    std::unique_ptr<CCalendarDateInfoCache> m_dateInfo;
    bool m_busy = false;
    bool m_refreshPending = false;
    QString m_idleCaption;
    CCalendarSelection m_selection;
    FrameObserver m_frameObserver{*this};
    QComboBox* m_selector = nullptr;
    QToolButton* m_dateFieldButton = nullptr;
    CCalendarMonthCtrl* m_month = nullptr;
    CCalendarYearCtrl* m_year = nullptr;
    CCalendarDayCtrl* m_day = nullptr;
    CEventsListCtrl* m_events = nullptr;
    CCalendarMonthExpandedCtrl* m_expanded = nullptr;
    int m_viewType = kViewMonth;
};
