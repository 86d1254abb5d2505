#pragma once
// The calendar pane's events list: the catalogue's dated days as cards grouped by month, newest
// first, each with the day's picture, its long date, its item count and its description, which
// the user types on the card. Selecting cards selects those days in the calendar and hands them
// to the browse scope; an image dropped on a card becomes the day's picture. The days come from
// CEventsListData's worker, the descriptions and pictures from the date-info cache.

#include "browser/CMyDropTarget.h"
#include "browser/calendar/CEventsListData.h"
#include "browser/calendar/CalendarSelection.h"
#include "core/Observable.h"
#include "ui/CGroupingListCtrl.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CCalendarCache;
class CCalendarDateInfoCache;
class CLabelEdit;
class IBrowser;

class CEventsListCtrl : public CGroupingListCtrl, public CMyDropTargetHandler, public Observer {
public:
    static constexpr int kControlId = 143;
    static constexpr DWORD kMsgCountsReady = WM_USER + 52;
    static constexpr DWORD kMsgStartRefresh = WM_USER + 53;
    static constexpr DWORD kMsgOptionsChanged = WM_USER + 54;
    static constexpr DWORD kMsgRefreshLater = WM_USER + 55;
    static constexpr DWORD kMsgReselect = WM_USER + 56;
    static constexpr DWORD kMsgBeginEdit = WM_USER + 57;
    static constexpr DWORD kMsgRepaintAll = WM_USER + 58;
    static constexpr DWORD kMsgDescriptionSync = WM_USER + 59;
    static constexpr UINT kCmdCollapseAll = 12260;
    static constexpr UINT kCmdExpandAll = 12261;
    static constexpr UINT kCmdClearPicture = 11185;
    /// Parts of a card a point may hit.
    static constexpr int kPartPicture = 2;
    static constexpr int kPartDescription = 4;

    /// None of them is owned; the date-info cache may be null (no descriptions nor pictures).
    CEventsListCtrl(CCalendarSelection* selection, IBrowser* browser, CCalendarCache* cache,
                    CCalendarDateInfoCache* dateInfo);
    ~CEventsListCtrl() override;

    BOOL Create(QWidget* parent, const RECT& rect);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    /// Notices of the frame (its thread), the count cache and the date-info cache (their workers).
    bool Update(Observable* observable, void* hint) override;

    // Hooks the pane sets.
    /// Ctrl and the wheel: 1 the year page (forward), 4 the expanded month (back).
    std::function<void(int viewType)> switchView;
    /// The busy caption of the pane, from the refresh worker.
    std::function<void(bool busy)> showBusy;
    /// The catalogue asset of a dropped file when it is a catalogued image, else 0.
    std::function<std::int64_t(const std::u16string& path)> cataloguedImageOf;
    /// Tells the user a description could not be stored; a message box by default.
    std::function<void()> reportSaveFailure;

    CEventsListData& GetData() { return *m_data; }
    /// Starts a refresh over the span (the cache's dated years do the same).
    void StartRefresh(const CalendarDateTime& start, const CalendarDateTime& end);
    int GetRefreshesFinished() const { return m_refreshesFinished; }
    int GetRefreshesFailed() const { return m_refreshesFailed; }

    // Rows.
    void RebuildRows();
    /// The day of a day row (midnight); false for a header or a row out of range.
    bool GetRowDate(int row, CalendarDateTime& day) const;
    /// The row of a day's card; -1 when it has none.
    int FindDayRow(const CalendarDateTime& day) const;
    RECT GetCardRect(int row) const;
    RECT GetDescriptionRect(int row) const;
    int HitTestItem(POINT point, int row) override;
    int HitTestGroupHeader(POINT point, int row) override;
    BOOL GetGroupName(int group, std::u16string& name) override;
    void DrawItem(CDC* dc, const RECT& rect, int row) override;
    COLORREF GetBkColor() const override;
    int GetHotRow() const { return m_hotRow; }
    /// The tip at a client point: a card's description, or the invitation over an empty one.
    QString TipAt(POINT point);

    // Collapsed months (kept across refreshes).
    void GetCollapsedMonths(std::vector<CalendarDateTime>& out) const;
    void RestoreCollapsedMonths(const std::vector<CalendarDateTime>& months);
    void CollapseAll(bool collapse);

    // Selection.
    void ApplySelectionToCalendar();
    void SelectRowsFromRanges(int focus);
    void FocusFirstSelected();
    bool GetFocusedDate(CalendarDateTime& out) const;
    bool SetFocusToDate(const CalendarDateTime& date);
    void ClearCalendarSelection();

    // Descriptions.
    void BeginEditOfSelection();
    bool IsEditingDescription() const;
    int EndDescriptionEdit();
    CLabelEdit* GetDescriptionEditor() const { return m_edit; }
    bool GetDescription(const CalendarDateTime& day, std::u16string& out);
    /// Stores the day's text (read, changed and written, so its picture stays) and announces it
    /// to the other browser windows; false, reported to the user, when it could not be stored.
    bool SetDescription(const CalendarDateTime& day, const std::u16string& text);
    /// Another window's description: taken without writing it.
    void AdoptDescription(const CalendarDateTime& day, const std::u16string& text);

    // Pictures.
    DROPEFFECT OnDragEnter(QWidget* window, DWORD keyState, POINT point) override;
    DROPEFFECT OnDragOver(QWidget* window, DWORD keyState, POINT point) override;
    BOOL OnDrop(QWidget* window, DROPEFFECT effect, POINT point, CDirRefTable& changed, CDirRefTable& sources,
                CDirRefTable& added, CDirRefTable& replaced) override;
    UINT OnDropMenu(QWidget* window, POINT point) override;
    bool CanClearPicture();
    void ClearPicture();

    /// The card's painted image (tests and screenshots).
    QImage Render();

protected:
    int OnCreate() override;
    void OnDestroy() override;
    void OnPaint(CDC* dc) override;

private:
    struct DayRef {
        int month = -1;
        int day = -1;
    };
    DayRef RowDay(int row) const;
    /// The day under the point that a single dragged catalogued image may go to; 0 when none.
    std::int64_t DropTargetAsset(POINT point, CalendarDateTime& day);
    void OnCountsReady(int result);
    void OnHover(int row);
    void OnEditDone(int row, bool unchanged);
    void OpenEditor();
    void ShowContextMenu(POINT screen);
    void ToolTipAt(POINT point);
    void AfterHeaderClick(int row);
    void DrawCard(QPainter& p, const RECT& rect, int row);
    void DrawHeader(QPainter& p, const RECT& rect, int row);
    QString CountText(int id, int n, int s = 0) const;
    bool IsMonthCollapsed(const CDBTimestamp& key) const;
    /// The list's and its contents pop-up's colours of the current scheme.
    void ApplyColorScheme();

    CCalendarSelection* m_shared;
    IBrowser* m_browser;
    CCalendarCache* m_cache;
    CCalendarDateInfoCache* m_dateInfo;
    std::unique_ptr<CEventsListData> m_data;
    CLabelEdit* m_edit = nullptr;
    CMyDropTarget m_dropTarget;
    /// Year * 12 + month - 1 of the months shown collapsed.
    std::set<int> m_collapsed;
    /// The month (index in the data's table) of each group, in the order shown.
    std::vector<int> m_groupMonths;
    int m_hotRow = -1;
    int m_refreshesFinished = 0;
    int m_refreshesFailed = 0;
    bool m_subscribed = false;
    bool m_emptyTextShown = false;
    int m_dateTag = 0;
    int m_useFileListFilters = 0;
    HWND m_hwnd = nullptr;
};
