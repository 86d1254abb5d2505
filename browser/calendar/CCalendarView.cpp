#include "browser/calendar/CCalendarView.h"

#include "browser/IBrowser.h"
#include "browser/calendar/CCalendarMonthCtrl.h"
#include "browser/calendar/CCatalogCalendarSource.h"
#include "browser/calendar/CalendarOptionTime.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "filemodel/data/CDataManager.h"
#include "options/COptions.h"
#include "options/TreeOptions.h"

#include "platform/lang/LanguageBundle.h"

#include <QComboBox>

CCalendarView::CCalendarView(IBrowser* browser, QWidget* parent, ICalendarCatalog* catalog) : m_browser(browser)
{
    setParent(parent);
    CreateHandle({}, {}, this);
    if (!catalog && browser && browser->GetDataManager()) {
        if (CCatalogAccess* access = browser->GetDataManager()->GetCatalogGateway()) {
            m_ownCatalog = std::make_unique<CCatalogCalendarSource>(&access->GetHandle());
            catalog = m_ownCatalog.get();
        }
    }
    m_cache = std::make_unique<CCalendarCache>(catalog, GetSafeHwnd());
    if (m_browser)
        m_browser->GetObservable()->AddObserver(m_cache.get());

    m_selector = new QComboBox(this);
    m_selector->addItem(QString::fromStdU16String(orquil::lang::LoadString(2995)), kViewMonth);
    m_month = new CCalendarMonthCtrl(&m_selection, browser, m_cache.get());
    m_month->Create(this, RECT{0, 0, 200, 200});
    ReadOptions();
    m_cache->Refresh();
}

CCalendarView::~CCalendarView()
{
    SaveOptions();
    if (m_browser)
        m_browser->GetObservable()->RemoveObserver(m_cache.get());
    // The page leaves the cache's observers before the cache and its worker go.
    delete m_month;
    m_month = nullptr;
    m_cache.reset();
    DestroyHandle();
}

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
    m_selection.startOfWeek = values->CalendarStartOfWeek <= 6 ? static_cast<int>(values->CalendarStartOfWeek) : 0;
    m_cache->SetDateField(static_cast<int>(values->CalendarTagName),
                          values->CalendarUseFileListFilters != 0 ? 1 : 0);
    CalendarDateTime first;
    if (ParseCalendarOptionTime(values->CalendarMonthTime, first))
        m_month->SetFirstShown(first);
}

void CCalendarView::SaveOptions()
{
    COptions* options = m_browser ? m_browser->GetOptions() : nullptr;
    if (!options || !m_month || m_month->GetFirstShown().m_day == 0)
        return;
    auto group = options->GetCalendarViewOptions();
    auto guard = group.GetGuard();
    if (CCalendarViewOptions* values = guard.Lock())
        values->CalendarMonthTime = FormatCalendarOptionTime(m_month->GetFirstShown());
}

bool CCalendarView::StepDate(int step)
{
    if (!m_month || step == 0)
        return false;
    return step < 0 ? m_month->GoToPreviousDate() : m_month->GoToNextDate();
}

void CCalendarView::ClearSelection()
{
    m_selection.selection.clear();
    m_selection.applied.clear();
    m_selection.selectionKind = 0;
    if (m_month)
        m_month->Invalidate(FALSE);
}

LRESULT CCalendarView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case CCalendarCache::kMsgAssetsChanged: m_cache->Refresh(); return 0;
    case CCalendarCache::kMsgDropSelection: ClearSelection(); return 0;
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

void CCalendarView::OnSize(int cx, int cy)
{
    const int selectorHeight = m_selector->sizeHint().height();
    m_selector->setGeometry(2, 2, std::max(0, cx - 4), selectorHeight);
    m_month->setGeometry(0, selectorHeight + 4, cx, std::max(0, cy - selectorHeight - 4));
}
