/*
 * Hosts the calendar's pages in one pane, with one visible at a time and all working on the shared
 * m_selection and m_cache. A choice by the user goes through PickView, which shows the page and
 * stores the choice; ShowView alone just shows it. Notices from the frame arrive in OnFrameNotice
 * and change the selection or the date field. Catalogue changes arrive as messages and lead, after
 * a delay, to Refresh. Construction runs from the stores to the cache, the pages and then the
 * options; destruction saves the options first and drops the cache after the pages.
 */
#include "browser/calendar/CCalendarView.h"

#include "browser/IBrowser.h"
#include "browser/CViewFilter.h"
#include "browser/UpdateTypes.h"
#include "browser/scope/CHistoryItem.h"
#include "browser/calendar/CCalendarLocaleFonts.h"
#include "browser/calendar/CCalendarMonthCtrl.h"
#include "browser/calendar/CCalendarYearCtrl.h"
#include "browser/calendar/CCalendarDayCtrl.h"
#include "browser/calendar/CCalendarDateInfoCache.h"
#include "browser/calendar/CEventsListCtrl.h"
#include "browser/calendar/CCalendarMonthExpandedCtrl.h"
#include "browser/calendar/CCatalogCalendarSource.h"
#include "browser/calendar/CalendarOptionTime.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "imaging/CDIB.h"
#include "platform/gdi/CDC.h"
#include "filemodel/data/CDataManager.h"
#include "options/COptions.h"
#include "options/FileListOptions.h"
#include "options/TreeOptions.h"

#include "platform/lang/LanguageBundle.h"
#include "ui/bars/MenuResource.h"

#include <QComboBox>
#include <QMenu>
#include <QToolButton>
#include <QDockWidget>

namespace {

/// The date fields the calendar can count by: the option pair, the frame's command that picks it
/// and the bit a change of dated assets sets for it.
struct DateField {
    UINT command;
    DWORD group;
    DWORD tag;
    WPARAM changedBit;
};
// GetDateField's pair is looked up by group and tag, and changedBit is tested against the message
// that reports changed assets. Two rows share group 1, so the group alone does not identify a
// field. A new row also needs the command range in MakeDateFieldMenu widened.
constexpr DateField kDateFields[] = {{12231, 2, 18, 4}, {12232, 8, 83, 8}, {12233, 1, 10, 2}, {12234, 1, 11, 1}};

} // namespace

// A catalogue or day store passed in is used as it is and stays the caller's. Otherwise the view
// makes its own when the browser gives access to the catalogue; with neither, the pointers stay
// null and the pages get no pictures.
CCalendarView::CCalendarView(IBrowser* browser, QWidget* parent, ICalendarCatalog* catalog,
                             ICalendarDayStore* dayStore)
    : m_browser(browser)
{
    setParent(parent);
    // The window handle must exist before the cache is made, since the cache is given it for its
    // messages.
    CreateHandle({}, {}, this);
    CDataManager* data = browser ? browser->GetDataManager() : nullptr;
    CCatalogAccess* access = data ? data->GetCatalogGateway() : nullptr;
    if (!catalog && access) {
        // The file list's filters are read at each question: the worker asks under the group's lock.
        COptions* options = browser->GetOptions();
        // The flags are copied under the guard and returned by value, so no lock outlasts the
        // callback. Null options or a failed lock give the default flags. The options pointer is
        // captured, so the options must outlive the source.
        m_ownCatalog = std::make_unique<CCatalogCalendarSource>(&access->GetHandle(), access, [options] {
            CalendarFileListFlags flags;
            if (!options)
                return flags;
            auto group = options->GetFileListOptions();
            auto guard = group.GetGuard();
            if (const CFileListOptions* values = guard.Lock()) {
                flags.showAllFiles = values->ShowAllFiles != 0;
                flags.showImageFiles = values->ShowImageFiles != 0;
                flags.showFolders = values->ShowFolders != 0;
                flags.showMediaFiles = values->ShowMediaFiles != 0;
                flags.showArchiveFiles = values->ShowArchiveFiles != 0;
                flags.showHiddenFiles = values->ShowHiddenFiles != 0;
            }
            return flags;
        });
        catalog = m_ownCatalog.get();
    }
    if (!dayStore && access) {
        m_ownDayStore = std::make_unique<CCatalogCalendarDayStore>(&access->GetHandle(), data);
        dayStore = m_ownDayStore.get();
    }
    // Without a day store m_dateInfo stays null, and the expanded page then neither shows pictures
    // nor takes drops.
    if (dayStore)
        m_dateInfo = std::make_unique<CCalendarDateInfoCache>(dayStore);
    m_fonts = std::make_unique<CCalendarLocaleFonts>();
    // The pages reach the fonts through the shared selection, so this is set before they are
    // created.
    m_selection.fonts = m_fonts.get();
    m_cache = std::make_unique<CCalendarCache>(catalog, GetSafeHwnd());
    // The observers added here, and the events list further down, are taken off again in the
    // destructor.
    if (m_browser) {
        m_browser->GetObservable()->AddObserver(m_cache.get());
        m_browser->GetObservable()->AddObserver(&m_frameObserver);
    }

    // Every entry carries its view type as data. Entries are found by that value, so their order
    // in the box can differ from the numbering of the views.
    m_selector = new QComboBox(this);
    m_selector->addItem(QString::fromStdU16String(orquil::lang::LoadString(2993)), kViewEvents);
    m_selector->addItem(QString::fromStdU16String(orquil::lang::LoadString(2994)), kViewYear);
    m_selector->addItem(QString::fromStdU16String(orquil::lang::LoadString(2995)), kViewMonth);
    m_selector->addItem(QString::fromStdU16String(orquil::lang::LoadString(2996)), kViewDay);
    m_selector->addItem(QString::fromStdU16String(orquil::lang::LoadString(2999)), kViewMonthExpanded);
    m_selector->setToolTip(QString::fromStdU16String(orquil::lang::LoadString(12236)));
    m_dateFieldButton = new QToolButton(this);
    m_dateFieldButton->setProperty("controlId", 300);
    m_dateFieldButton->setArrowType(Qt::DownArrow);
    m_dateFieldButton->setToolTip(QString::fromStdU16String(orquil::lang::LoadString(12237)));
    QObject::connect(m_dateFieldButton, &QToolButton::clicked, m_dateFieldButton, [this] {
        // Built anew at each click, so the check mark shows the date field now in the options.
        const std::unique_ptr<QMenu> menu = MakeDateFieldMenu();
        if (menu->isEmpty())
            return;
        // The view does not write the option itself. The frame gets the command, and a change
        // comes back through OnFrameNotice as an options notice.
        if (QAction* chosen = menu->exec(m_dateFieldButton->mapToGlobal(QPoint(0, m_dateFieldButton->height()))))
            if (m_browser && m_browser->GetFrameWindow())
                PostMessageW(m_browser->GetFrameWindow(), WM_COMMAND, chosen->data().toUInt(), 0);
    });
    // The 200 by 200 rectangles are provisional; OnSize gives the pages their real place. The
    // cache must exist by now, as its pointer goes into each constructor.
    m_year = new CCalendarYearCtrl(&m_selection, browser, m_cache.get());
    m_year->Create(this, RECT{0, 0, 200, 200});
    m_month = new CCalendarMonthCtrl(&m_selection, browser, m_cache.get());
    m_month->Create(this, RECT{0, 0, 200, 200});
    m_day = new CCalendarDayCtrl(&m_selection, browser, m_cache.get());
    m_day->Create(this, RECT{0, 0, 200, 200});
    m_events = new CEventsListCtrl(&m_selection, browser, m_cache.get(), m_dateInfo.get());
    m_events->Create(this, RECT{0, 0, 200, 200});
    if (m_browser)
        m_browser->GetObservable()->AddObserver(m_events);
    m_events->switchView = [this](int viewType) { PickView(viewType); };
    // Posted, so the caption changes from this window's message loop and not inside the list's
    // call. The lambda holds the handle only, not the view.
    m_events->showBusy = [hwnd = GetSafeHwnd()](bool busy) { PostMessageW(hwnd, kMsgBusy, busy ? 1 : 0, 0); };
    // Maps a path to an asset number. An unknown path, an entry that is no image and a negative
    // number all give 0, which the drop code reads as refused. It outlives this constructor, so
    // the data manager is captured by value.
    const auto cataloguedImageOf = [data](const std::u16string& path) -> std::int64_t {
        if (!data)
            return 0;
        DirEntryRefCountPtr entry = data->GetDirEntryFromPath(path, {});
        if (entry.IsNull() || !entry->IsImage())
            return 0;
        return std::max<std::int64_t>(0, entry->GetAssetID(1));
    };
    m_events->cataloguedImageOf = cataloguedImageOf;
    m_expanded = new CCalendarMonthExpandedCtrl(&m_selection, browser, m_cache.get(), m_dateInfo.get());
    m_expanded->Create(this, RECT{0, 0, 200, 200});
    m_expanded->cataloguedImageOf = cataloguedImageOf;
    // Ctrl and the wheel go round the pages, forward towards more detail.
    const auto ring = [this](int more, int less) { return [this, more, less](int delta) { PickView(delta > 0 ? more : less); }; };
    // A wheel delta of 120 on the month page opens the day page, -120 the year page. The events
    // list closes the ring: it follows the expanded page and precedes the year page.
    m_year->switchPage = ring(kViewMonth, kViewEvents);
    m_month->switchPage = ring(kViewDay, kViewYear);
    m_day->switchPage = ring(kViewMonthExpanded, kViewMonth);
    m_expanded->switchPage = ring(kViewEvents, kViewDay);
    for (CCalendarBaseCtrl* page : Pages())
        page->showView = [this](int viewType) { PickView(viewType); };
    // The day page is positioned before it is shown. ShowView is used instead of PickView, so
    // opening a day by double click leaves the stored view mode as it was.
    m_expanded->SetOpenDay([this](const CalendarDateTime& day) {
        m_day->ShowDay(day);
        ShowView(kViewDay);
    });
    m_month->SetOpenDay([this](const CalendarDateTime& day) {
        m_day->ShowDay(day);
        ShowView(kViewDay);
    });
    // Same pattern one level up: the month is selected first, then its page is shown, and the
    // stored view mode is not touched.
    m_year->SetOpenMonth([this](const CalendarDateTime& month) {
        m_month->SelectMonth(month);
        ShowView(kViewMonth);
    });
    // The activated signal comes from the user's choice alone, so the setCurrentIndex in ShowView
    // does not lead back into PickView.
    QObject::connect(m_selector, &QComboBox::activated, m_selector,
                     [this](int index) { PickView(m_selector->itemData(index).toInt()); });
    // Comes before the first Refresh, so that the first count already uses the stored date field
    // and filters.
    ReadOptions();
    m_cache->Refresh();
}

CCalendarView::~CCalendarView()
{
    // Must run while the pages exist, because it reads the first shown date from them.
    SaveOptions();
    if (m_browser) {
        // The list is an observer of the browser and has to leave before it is deleted below.
        if (m_events)
            m_browser->GetObservable()->RemoveObserver(m_events);
        m_browser->GetObservable()->RemoveObserver(&m_frameObserver);
        m_browser->GetObservable()->RemoveObserver(m_cache.get());
    }
    // The pages leave the cache's observers before the cache and its worker go.
    delete m_month;
    m_month = nullptr;
    delete m_year;
    m_year = nullptr;
    delete m_day;
    m_day = nullptr;
    delete m_events;
    m_events = nullptr;
    delete m_expanded;
    m_expanded = nullptr;
    // The worker goes here, before the members of this view are destroyed, and with them the
    // catalogue source it may still be asking.
    m_cache.reset();
    // By now the expanded page has removed itself as an observer of this cache in its destructor.
    m_dateInfo.reset();
    // Last, since the cache was given this handle to send its messages to.
    DestroyHandle();
}

// Takes over the stored settings at start. Without options or without the lock, the defaults stay
// and ShowView is not called.
void CCalendarView::ReadOptions()
{
    COptions* options = m_browser ? m_browser->GetOptions() : nullptr;
    if (!options)
        return;
    auto group = options->GetCalendarViewOptions();
    auto guard = group.GetGuard();
    const CCalendarViewOptions* values = guard.Lock();
    if (!values)
        return;
    // Weekdays run from 0 to 6; a larger stored value, such as 7, falls back to 0.
    m_selection.startOfWeek = values->CalendarStartOfWeek <= 6 ? static_cast<int>(values->CalendarStartOfWeek) : 0;
    // The filter option is reduced to 0 or 1, the form in which OnCalendarOptionsChanged later
    // compares it.
    m_cache->SetDateField(static_cast<int>(values->CalendarTagName),
                          values->CalendarUseFileListFilters != 0 ? 1 : 0);
    // One variable serves all four pages. A text that does not parse leaves its page where it was.
    CalendarDateTime first;
    if (ParseCalendarOptionTime(values->CalendarMonthTime, first))
        m_month->SetFirstShown(first);
    if (ParseCalendarOptionTime(values->CalendarYearTime, first))
        m_year->SetFirstShown(first);
    if (ParseCalendarOptionTime(values->CalendarDayTime, first))
        m_day->SetFirstShown(first);
    if (ParseCalendarOptionTime(values->CalendarMonthExpandedTime, first))
        m_expanded->SetFirstShown(first);
    m_selection.use24HourClock = values->CalendarUse24HourClock != 0;
    // Copied out so that the lock can be given back before ShowView calls into the pages. The
    // value is not written back, since it was just read.
    const int viewType = static_cast<int>(values->CalendarViewMode);
    guard.Unlock();
    ShowView(viewType);
}

// Stores where each page stands. The view mode is missing here because PickView writes it at the
// moment of the choice.
void CCalendarView::SaveOptions()
{
    COptions* options = m_browser ? m_browser->GetOptions() : nullptr;
    if (!options || !m_month || !m_year || !m_day || !m_expanded)
        return;
    auto group = options->GetCalendarViewOptions();
    auto guard = group.GetGuard();
    CCalendarViewOptions* values = guard.Lock();
    if (!values)
        return;
    // A day of 0 means that the page was not positioned; the date stored earlier is then kept.
    if (m_month->GetFirstShown().m_day != 0)
        values->CalendarMonthTime = FormatCalendarOptionTime(m_month->GetFirstShown());
    if (m_year->GetFirstShown().m_day != 0)
        values->CalendarYearTime = FormatCalendarOptionTime(m_year->GetFirstShown());
    if (m_day->GetFirstShown().m_day != 0)
        values->CalendarDayTime = FormatCalendarOptionTime(m_day->GetFirstShown());
    if (m_expanded->GetFirstShown().m_day != 0)
        values->CalendarMonthExpandedTime = FormatCalendarOptionTime(m_expanded->GetFirstShown());
}

// Null stands for the events list, which is not one of the Pages, so callers must test the result.
// Other unknown types fall to the month page, as in ShowView.
CCalendarBaseCtrl* CCalendarView::GetShownPage() const
{
    switch (m_viewType) {
    case kViewEvents: return nullptr;
    case kViewYear: return m_year;
    case kViewDay: return m_day;
    case kViewMonthExpanded: return m_expanded;
    default: return m_month;
    }
}

void CCalendarView::ShowView(int viewType)
{
    // The range test relies on the events view having the lowest number and the expanded month the
    // highest. Anything outside becomes the month page.
    m_viewType = viewType >= kViewEvents && viewType <= kViewMonthExpanded ? viewType : kViewMonth;
    // An open description edit is ended before the list is hidden.
    if (m_viewType != kViewEvents && m_events)
        m_events->EndDescriptionEdit();
    m_year->setVisible(m_viewType == kViewYear);
    m_month->setVisible(m_viewType == kViewMonth);
    m_day->setVisible(m_viewType == kViewDay);
    m_expanded->setVisible(m_viewType == kViewMonthExpanded);
    if (m_events) {
        m_events->setVisible(m_viewType == kViewEvents);
        // RepaintPages passes over a hidden list, so the list catches up with the shared selection
        // when it is shown.
        if (m_viewType == kViewEvents)
            m_events->SelectRowsFromRanges(1);
    }
    m_selector->setCurrentIndex(m_selector->findData(m_viewType));
    // The page shown is the one that asks for counts; hidden pages do so when their turn comes.
    if (CCalendarBaseCtrl* page = GetShownPage()) {
        page->EnsureSelectionVisible();
        page->RequestVisibleCounts();
    }
}

// The pair 0, 0 stands for unreadable options. It matches no row of kDateFields, so no menu entry
// is checked and no asset change starts a refresh.
std::pair<DWORD, DWORD> CCalendarView::GetDateField() const
{
    if (COptions* options = m_browser ? m_browser->GetOptions() : nullptr) {
        auto values = options->GetCalendarViewOptions();
        auto guard = values.GetGuard();
        if (const CCalendarViewOptions* read = guard.Lock())
            return {read->CalendarGroupName, read->CalendarTagName};
    }
    return {0, 0};
}

// The caller owns the menu. It is empty when the frame's menu yields none of the texts, and the
// button then opens nothing.
std::unique_ptr<QMenu> CCalendarView::MakeDateFieldMenu() const
{
    const auto [group, tag] = GetDateField();
    // The texts are the frame's menu items for the same commands.
    std::map<UINT, QString> texts;
    // Popups are searched at every depth. The texts are copied because the loaded menu is
    // destroyed at the end of this statement.
    if (const std::unique_ptr<QMenu> frameMenu = orquil::ui::LoadMenuResource(128))
        for (const QMenu* popup : frameMenu->findChildren<QMenu*>())
            for (const QAction* action : popup->actions())
                if (const int command = orquil::ui::GetActionCommand(action); command >= 12231 && command <= 12234)
                    texts[static_cast<UINT>(command)] = action->text();
    auto menu = std::make_unique<QMenu>();
    // The entries follow the order of the table, and a field without a text is left out.
    for (const DateField& field : kDateFields) {
        const auto text = texts.find(field.command);
        if (text == texts.end())
            continue;
        QAction* action = menu->addAction(text->second);
        action->setData(field.command);
        action->setCheckable(true);
        action->setChecked(field.group == group && field.tag == tag);
    }
    return menu;
}

// Acts in the events view alone; on the other pages the command has no effect.
void CCalendarView::BeginRename()
{
    if (m_viewType == kViewEvents && m_events)
        m_events->BeginEditOfSelection();
}

// Shows first and stores second: ShowView may replace a type out of range, and m_viewType holds
// what was really shown.
void CCalendarView::PickView(int viewType)
{
    ShowView(viewType);
    COptions* options = m_browser ? m_browser->GetOptions() : nullptr;
    if (!options)
        return;
    auto group = options->GetCalendarViewOptions();
    auto guard = group.GetGuard();
    if (CCalendarViewOptions* values = guard.Lock())
        values->CalendarViewMode = static_cast<DWORD>(m_viewType);
}

// Just the sign of step counts: -3 goes back one date, as -1 does. The events list has no dates to
// step through and gives false.
bool CCalendarView::StepDate(int step)
{
    CCalendarBaseCtrl* page = GetShownPage();
    if (!page || step == 0)
        return false;
    return step < 0 ? page->GoToPreviousDate() : page->GoToNextDate();
}

// Built at each call and without null pointers, so it can be used while the destructor is clearing
// the pages one by one.
std::vector<CCalendarBaseCtrl*> CCalendarView::Pages() const
{
    std::vector<CCalendarBaseCtrl*> pages;
    for (CCalendarBaseCtrl* page : {static_cast<CCalendarBaseCtrl*>(m_month), static_cast<CCalendarBaseCtrl*>(m_year),
                                    static_cast<CCalendarBaseCtrl*>(m_day), static_cast<CCalendarBaseCtrl*>(m_expanded)})
        if (page)
            pages.push_back(page);
    return pages;
}

// The list is brought up to date only while visible; ShowView does it for a hidden one.
void CCalendarView::RepaintPages()
{
    for (CCalendarBaseCtrl* page : Pages())
        page->Invalidate(FALSE);
    if (m_events && m_events->isVisible())
        m_events->SelectRowsFromRanges(0);
}

// Compares the options with what is in use, so a notice about other options changes nothing. A new
// week start or clock needs a repaint; a new date field or filter setting needs a new count.
void CCalendarView::OnCalendarOptionsChanged()
{
    COptions* options = m_browser ? m_browser->GetOptions() : nullptr;
    if (!options)
        return;
    int tag = 0;
    int filters = 0;
    int startOfWeek = 0;
    bool use24HourClock = false;
    {
        auto group = options->GetCalendarViewOptions();
        auto guard = group.GetGuard();
        const CCalendarViewOptions* values = guard.Lock();
        if (!values)
            return;
        // Everything is copied within this block, so the lock is released before the pages and
        // caches are called.
        tag = static_cast<int>(values->CalendarTagName);
        filters = values->CalendarUseFileListFilters != 0 ? 1 : 0;
        startOfWeek = values->CalendarStartOfWeek <= 6 ? static_cast<int>(values->CalendarStartOfWeek) : 0;
        use24HourClock = values->CalendarUse24HourClock != 0;
    }
    // The pages lay out their weeks and hours from these as they paint.
    if (startOfWeek != m_selection.startOfWeek || use24HourClock != m_selection.use24HourClock) {
        m_selection.startOfWeek = startOfWeek;
        m_selection.use24HourClock = use24HourClock;
        RepaintPages();
    }
    // A change of week start from 0 to 1 ends here: the pages are repainted, while selection and
    // counts stay.
    if (tag == m_cache->GetDateTag() && filters == m_cache->GetUseFileListFilters())
        return;
    // Another date field dates other days: the selection and every count start again.
    m_cache->SetDateField(tag, filters);
    if (m_dateInfo) {
        // The tag is set before the reset, so whatever is looked up afterwards goes by the new
        // date field.
        m_dateInfo->SetDateTag(tag);
        m_dateInfo->Reset();
    }
    ClearSelection();
    m_cache->Refresh();
}

// Both lists are emptied together, so no difference is left between what is selected and what was
// applied. The scope is not told from here; a caller that needs this starts the apply timer
// itself.
void CCalendarView::ClearSelection()
{
    m_selection.selection.clear();
    m_selection.applied.clear();
    m_selection.selectionKind = 0;
    RepaintPages();
}

// The result says whether the notice was one that this view deals with; a null hint is not.
bool CCalendarView::OnFrameNotice(const void* hint)
{
    const auto* update = static_cast<const UpdateType*>(hint);
    if (!update)
        return false;
    if (update->GetCode() == UpdateCode::HistoryInvoked) {
        const CHistoryItem* history = static_cast<const HistoryInvokedUT*>(update)->GetHistory();
        if (!history)
            return false;
        // The table takes pointers without const, hence the cast. They point into the history item
        // and are used within this call only.
        Table<CCalendarDateRange> ranges;
        for (const CCalendarDateRange& range : history->dateRanges)
            ranges.Add(const_cast<CCalendarDateRange*>(&range));
        m_selection.selection = FromScopeRanges(ranges);
        // The restored selection counts as already applied, so no apply timer is started for it.
        m_selection.applied = m_selection.selection;
        for (CCalendarBaseCtrl* page : Pages())
            page->EnsureSelectionVisible();
        RepaintPages();
        return true;
    }
    if (update->GetCode() == UpdateCode::FoldersUpdated || update->GetCode() == UpdateCode::CategoryScopeSet) {
        // Browsing folders or categories ends a browse by date, unless selective browsing
        // combines them with the dates.
        const CViewFilter* scope = m_browser ? m_browser->GetViewFilter() : nullptr;
        // A missing scope is treated like one without selective browsing: the dates are cleared.
        if (!scope || (scope->GetKind() & kScopeSelectiveBrowsing) == 0)
            ClearSelection();
        return true;
    }
    if (update->GetCode() == UpdateCode::OptionsUpdated) {
        const DWORD flags = static_cast<const OptionsUpdatedUT*>(update)->GetFlags();
        if (flags & 0x02)
            OnCalendarOptionsChanged();
        // A new colour scheme: the pages paint with its colours at once.
        if (flags & 0x40)
            for (CCalendarBaseCtrl* page : Pages())
                page->Invalidate(TRUE);
        // 0x42 is the two tested bits together: flags of 0x40 give true after a repaint, flags of
        // 0x04 give false.
        return (flags & 0x42) != 0;
    }
    if (update->GetCode() == UpdateCode::SelectedDateRangesChanged) {
        const CCalendarDateRange& removed = static_cast<const CalendarSelDateRangesUpdatedUT*>(update)->GetRange();
        FILETIME start{};
        FILETIME end{};
        removed.GetStart(start);
        removed.GetEnd(end);
        // A range with an empty start or end is not subtracted. The pages are repainted and the
        // timer is started all the same.
        if (!IsCatalogTimeEmpty(start) && !IsCatalogTimeEmpty(end)) {
            SubtractRange(m_selection.selection, CalendarRange(FromCatalogTime(start), FromCatalogTime(end)));
            // Kept equal to the selection, as after a restored history item.
            m_selection.applied = m_selection.selection;
        }
        for (CCalendarBaseCtrl* page : Pages())
            page->EnsureSelectionVisible();
        RepaintPages();
        // The scope hears what is left of the selection once, from the day page.
        if (m_day)
            m_day->StartApplyTimer(m_selection.applyTimerFlag != 0);
        return true;
    }
    return false;
}

LRESULT CCalendarView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case CCalendarCache::kMsgAssetsChanged: {
        // Only changes of the date counted here matter; a burst of them refreshes once, 700 ms
        // after the last.
        const auto [group, tag] = GetDateField();
        // With the date field 2, 18 only bit 4 counts: a wParam of 12 contains it and starts the
        // timer, a wParam of 11 (8 + 2 + 1) does not.
        for (const DateField& field : kDateFields)
            if (field.group == group && field.tag == tag && (wParam & field.changedBit) != 0) {
                // The new dated span may leave part of the selection without items.
                for (CCalendarBaseCtrl* page : Pages())
                    page->MarkCountsStale();
                ::SetTimer(GetSafeHwnd(), kRefreshTimer, kRefreshDelay, nullptr);
            }
        return 0;
    }
    case WM_TIMER:
        // Timers with another number are the base's. This one is stopped at its first tick,
        // because a window timer would otherwise go on firing.
        if (wParam != kRefreshTimer)
            return CWnd::WindowProc(message, wParam, lParam);
        ::KillTimer(GetSafeHwnd(), kRefreshTimer);
        // A hidden pane counts again when it is shown.
        if (isVisible())
            Refresh();
        else
            m_refreshPending = true;
        return 0;
    case CCalendarCache::kMsgDropSelection:
        ClearSelection();
        // The scope hears the empty selection 70 ms later, from the year page.
        if (m_year)
            m_year->StartApplyTimer(false);
        return 0;
    case kMsgBusy: ShowBusy(wParam != 0); return 0;
    // The base handles the message first, then names and fonts are read again.
    case WM_SETTINGCHANGE:
        CWnd::WindowProc(message, wParam, lParam);
        OnSettingChange();
        return 0;
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

// Turns a locale change reported by Qt into the window message, so that both routes end in
// OnSettingChange.
void CCalendarView::changeEvent(QEvent* event)
{
    CWnd::changeEvent(event);
    if (event->type() == QEvent::LocaleChange)
        SendMessageW(GetSafeHwnd(), WM_SETTINGCHANGE, 0, 0);
}

// The fonts object is refreshed before the pages are invalidated, so the coming paint finds the
// new names.
void CCalendarView::OnSettingChange()
{
    // Month and weekday names, title patterns and fonts are read from this object at each paint.
    if (m_fonts)
        m_fonts->Refresh();
    for (CCalendarBaseCtrl* page : Pages())
        page->Invalidate(FALSE);
    if (m_events)
        m_events->Invalidate(FALSE);
}

// Clearing the flag first settles a refresh put off while the pane was hidden. The date info is
// emptied along with the counts, since changed assets can affect both.
void CCalendarView::Refresh()
{
    m_refreshPending = false;
    if (m_dateInfo)
        m_dateInfo->Reset();
    m_cache->Refresh();
}

// Makes up for the refresh that the timer put off while the pane was hidden.
void CCalendarView::showEvent(QShowEvent* event)
{
    CWnd::showEvent(event);
    if (m_refreshPending)
        Refresh();
}

// With a selector height of 24 and a width of 300, the selector gets x 2 and width 272, the button
// x 274, and the pages start at y 28. Hidden pages are placed too, so switching needs no new
// layout.
void CCalendarView::OnSize(int cx, int cy)
{
    const int selectorHeight = m_selector->sizeHint().height();
    m_selector->setGeometry(2, 2, std::max(0, cx - 4 - selectorHeight), selectorHeight);
    m_dateFieldButton->setGeometry(std::max(0, cx - 2 - selectorHeight), 2, selectorHeight, selectorHeight);
    for (QWidget* page : {static_cast<QWidget*>(m_month), static_cast<QWidget*>(m_year), static_cast<QWidget*>(m_day),
                          static_cast<QWidget*>(m_events), static_cast<QWidget*>(m_expanded)})
        if (page)
            page->setGeometry(0, selectorHeight + 4, cx, std::max(0, cy - selectorHeight - 4));
}

// Does nothing when the parent is not a dock widget. The comparison with m_busy matters: a second
// busy notice would otherwise save the busy caption as the idle one.
void CCalendarView::ShowBusy(bool busy)
{
    auto* bar = qobject_cast<QDockWidget*>(parentWidget());
    if (!bar || busy == m_busy)
        return;
    // The pane's caption says so while the events list is counting.
    if (busy) {
        m_idleCaption = bar->windowTitle();
        QString caption = QString::fromStdU16String(orquil::lang::LoadString(11189));
        // The text has a place for the pane's own caption. If the text is empty, the idle caption
        // stays.
        caption.replace(QLatin1String("%s"), m_idleCaption);
        bar->setWindowTitle(caption.isEmpty() ? m_idleCaption : caption);
    } else {
        bar->setWindowTitle(m_idleCaption);
    }
    m_busy = busy;
}
