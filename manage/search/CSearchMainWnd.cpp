/*
 * Gathers the quick, basic and advanced forms into one request for the browser and keeps the pane
 * in step with the notices that come back. Button clicks are posted through the event loop;
 * StartSearch then fills the request from the forms in that order and hands it over, and Update
 * turns the Search button back on when an ending is announced. m_treeRequest links the two: a
 * saved-search notice sets it, and the next start or reset clears it. Which groups stand open
 * travels as three bits between the task pane, the options and the saved form state.
 */
#include "manage/search/CSearchMainWnd.h"

#include "browser/UpdateTypes.h"
#include "manage/search/CSavedSearchWnd.h"
#include "manage/search/CSearchPreScanDlg.h"
#include "options/COptions.h"
#include "options/TreeOptions.h"
#include "platform/window/PromptService.h"
#include "ui/ColorSchemes.h"
#include "ui/taskpane/CTaskWnd.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr UINT kSearchText = 23967;
/// The change bit of an options notice that says the category tree's options changed.
constexpr DWORD kCategoryTreeOptionsChanged = 4;
constexpr UINT kStopText = 23968;
constexpr UINT kNewText = 23969;
// Colour scheme entries of the search pane.
constexpr int kSchemeSearchBackgroundTop = 63;
constexpr int kSchemeSearchBackgroundBottom = 64;
constexpr int kSchemeSearchLinkText = 66;
constexpr int kSchemeSearchDialogBackground = 67;
constexpr int kSchemeTaskLinkText = 110;
constexpr int kSchemeTaskCaptionStart = 113;
constexpr int kSchemeTaskCaptionEnd = 114;
constexpr int kSchemeTaskText = 115;
constexpr int kSchemeDisabledText = 144;

int Ask(const QWidget* owner, UINT id)
{
    return SearchMessageBox(owner, id, MB_YESNO | MB_ICONQUESTION);
}

} // namespace

// The click handlers keep the sink as a plain pointer, so it has to outlive the buttons;
// CSearchMainWnd passes itself as both sink and parent. Stop starts disabled because no search is
// running yet.
CSearchControlButtonsDlg::CSearchControlButtonsDlg(ISearchActionSink* sink, QWidget* parent)
    : QWidget(parent), m_search(new QPushButton(SearchText(kSearchText), this)),
      m_stop(new QPushButton(SearchText(kStopText), this)), m_new(new QPushButton(SearchText(kNewText), this))
{
    m_search->setProperty("controlId", kSearchId);
    m_stop->setProperty("controlId", kStopId);
    m_new->setProperty("controlId", kNewId);
    m_stop->setEnabled(false);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 3, 4, 3);
    row->addStretch(1);
    row->addWidget(m_search);
    row->addWidget(m_stop);
    row->addWidget(m_new);
    connect(m_search, &QPushButton::clicked, this, [sink] { sink->PostAction(SearchAction::Start); });
    connect(m_stop, &QPushButton::clicked, this, [sink] { sink->PostAction(SearchAction::Stop); });
    connect(m_new, &QPushButton::clicked, this, [sink] { sink->PostAction(SearchAction::New); });
}

// The order matters: the forms exist before the saved-searches strip that is given them, and the
// groups before ExpandGroups and ApplySearchType, which use their numbers.
CSearchMainWnd::CSearchMainWnd(IBrowser* browser, QWidget* parent, std::u16string savedSearchFolder)
    : QWidget(parent), m_browser(browser)
{
    setObjectName(QStringLiteral("SearchMainWnd"));
    m_taskPane = new CTaskWnd;
    m_taskPane->Create(this);
    m_quick = new CSearchQuickDlg(browser, this);
    m_basic = new CSearchBasicDlg(browser, this);
    m_advanced = new CSearchAdvancedDlg(browser, this);
    m_basic->SetShowCategoryIcons(CategoryShowIcons());
    const UINT captions[3] = {kQuickCaption, kBasicCaption, kAdvancedCaption};
    QWidget* forms[3] = {m_quick, m_basic, m_advanced};
    for (int i = 0; i < 3; ++i) {
        // The index is also the group's bit in the pane flags: 0 quick, 1 basic, 2 advanced.
        m_groups[i] = m_taskPane->AddGroup(nullptr, captions[i], 0, nullptr, 0);
        FitForm(forms[i]);
        forms[i]->installEventFilter(this);
        m_taskPane->AddWindow(m_groups[i], forms[i]);
    }
    // 7 is all three bits, so every group opens when the options give no other value.
    DWORD paneFlags = 7;
    WithSearchOptions(m_browser, [&](CSearchOptions& values) { paneFlags = values.SearchPaneFlags; });
    ExpandGroups(paneFlags);
    m_buttons = new CSearchControlButtonsDlg(this, this);
    m_savedSearches = new CSavedSearchWnd(m_quick, m_basic, m_advanced, browser, this, std::move(savedSearchFolder));
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addWidget(m_savedSearches);
    rows->addWidget(m_taskPane, 1);
    rows->addWidget(m_buttons);
    if (Observable* hub = m_browser ? m_browser->GetObservable() : nullptr)
        m_observing = hub->AddObserver(this) != 0;
    ApplyColors();
    ApplySearchType();
}

void CSearchMainWnd::ApplyColors()
{
    // m_taskPane is null until the constructor creates it, and a change event may arrive before
    // that.
    if (!m_taskPane)
        return;
    TaskPaneBackground background = m_taskPane->GetBackground();
    background.top = GetSchemeColor(kSchemeSearchBackgroundTop);
    background.bottom = GetSchemeColor(kSchemeSearchBackgroundBottom);
    background.noFrame = 1;
    // The groups' captions in the tasks pane caption pair, their bodies in the forms' background.
    const auto scheme = [](TaskPaneStyle style) {
        // style is a copy of the pane's present style, so whatever is not assigned here keeps its
        // value.
        style.headerColorA = GetSchemeColor(kSchemeTaskCaptionStart);
        style.headerColorB = GetSchemeColor(kSchemeTaskCaptionEnd);
        style.bodyColor = GetSchemeColor(kSchemeSearchDialogBackground);
        style.itemText = GetSchemeColor(kSchemeTaskLinkText);
        style.itemHotText = GetSchemeColor(kSchemeSearchLinkText);
        style.disabledText = GetSchemeColor(kSchemeDisabledText);
        style.headerText = GetSchemeColor(kSchemeTaskText);
        style.headerHotText = GetSchemeColor(kSchemeTaskLinkText);
        return style;
    };
    m_taskPane->SetColors(background, scheme(m_taskPane->GetNormalStyle()), scheme(m_taskPane->GetSpecialStyle()));
    update();
}

void CSearchMainWnd::changeEvent(QEvent* event)
{
    // The program announces a new scheme, like new system colours, with a new palette.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        ApplyColors();
    QWidget::changeEvent(event);
}

// The task pane is a child widget, deleted only later by the QWidget destructor, so its groups can
// still be read here. m_observing is true only if there was a browser, which is why the pointer is
// not tested again; the browser must outlive this window.
CSearchMainWnd::~CSearchMainWnd()
{
    const DWORD flags = ExpandedGroups();
    WithSearchOptions(m_browser, [&](CSearchOptions& values) { values.SearchPaneFlags = flags; });
    if (m_observing)
        if (Observable* hub = m_browser->GetObservable())
            hub->RemoveObserver(this);
}

// Keeps the form's width but never below 200, and takes the height its layout asks for.
void CSearchMainWnd::FitForm(QWidget* form)
{
    form->resize(std::max(form->width(), 200), form->sizeHint().height());
}

bool CSearchMainWnd::eventFilter(QObject* watched, QEvent* event)
{
    // A form that grew or shrank (advanced rows) takes its new height in the task pane.
    if (event->type() == QEvent::LayoutRequest && watched->isWidgetType()) {
        auto* form = static_cast<QWidget*>(watched);
        const int wanted = form->sizeHint().height();
        // Only a real change of height resizes the form and refreshes the pane; other layout
        // requests pass through without work. The event itself is never swallowed, so the form
        // still handles it.
        if (form->height() != wanted) {
            form->resize(form->width(), wanted);
            m_taskPane->Refresh();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CSearchMainWnd::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    m_quick->GetFileNameBox()->setFocus(Qt::OtherFocusReason);
}

// With quick and advanced open and basic closed this gives 1 | 4 = 5.
DWORD CSearchMainWnd::ExpandedGroups()
{
    DWORD flags = 0;
    for (int i = 0; i < 3; ++i)
        if (m_taskPane->IsGroupExpanded(m_groups[i]))
            flags |= 1u << i;
    return flags;
}

// The reverse of ExpandedGroups: 5 opens groups 0 and 2 and closes group 1. Bits above the third
// are ignored.
void CSearchMainWnd::ExpandGroups(DWORD flags)
{
    for (int i = 0; i < 3; ++i)
        m_taskPane->ExpandGroup(m_groups[i], (flags >> i) & 1);
}

// Search and Stop are always opposites; New is left as it is in both states.
void CSearchMainWnd::SetSearching(bool searching)
{
    m_buttons->GetSearchButton()->setEnabled(!searching);
    m_buttons->GetStopButton()->setEnabled(searching);
}

void CSearchMainWnd::PostAction(SearchAction action)
{
    // A zero timer runs the action once control is back in the event loop, after the click handler
    // has returned. With this as its context, the call is dropped if the window is destroyed
    // first.
    QTimer::singleShot(0, this, [this, action] {
        switch (action) {
        case SearchAction::New: NewSearch(); break;
        case SearchAction::Start: StartSearch(); break;
        case SearchAction::Stop: StopSearch(); break;
        }
    });
}

void CSearchMainWnd::PostTakeBrowserScope()
{
    QTimer::singleShot(0, this, [this] { TakeBrowserScope(); });
}

void CSearchMainWnd::PostApplySearchType()
{
    QTimer::singleShot(0, this, [this] { ApplySearchType(); });
}

void CSearchMainWnd::ApplySearchType()
{
    DWORD type = 0;
    WithSearchOptions(m_browser, [&](CSearchOptions& values) { type = values.SearchType; });
    // Without a browser there are no options to ask, so the quick form's own choice decides
    // whether the basic group shows.
    if (!m_browser)
        type = static_cast<DWORD>(m_quick->GetSearchType());
    m_taskPane->ShowItem(m_groups[1], type != 0, 1);
    m_taskPane->Refresh();
}

void CSearchMainWnd::ResetForm(int searchType)
{
    m_treeRequest = false;
    m_advanced->ClearCriteria();
    m_basic->Reset();
    m_quick->Reset();
    // Set after Reset, so the caller's type stands whatever Reset leaves in the form.
    m_quick->SetSearchType(searchType);
}

void CSearchMainWnd::SearchInCategory(const CCategory& category)
{
    // Type 1 is needed because StartSearch reads the basic form for that type only. The reset
    // comes first so that the category is added to a fresh form.
    ResetForm(1);
    m_taskPane->ShowItem(m_groups[1], 1, 1);
    m_taskPane->ExpandGroup(m_groups[1], 1);
    m_taskPane->ExpandGroup(m_groups[2], 0);
    m_basic->AddCategory(&category, false);
}

void CSearchMainWnd::SearchInCalendarRange()
{
    // Type 0 makes StartSearch pass over the basic form; the range reaches the request through the
    // advanced form.
    ResetForm(0);
    m_advanced->TakeCalendarRange(true);
    m_taskPane->ShowItem(m_groups[2], 1, 1);
    m_taskPane->ExpandGroup(m_groups[2], 1);
}

void CSearchMainWnd::SearchInFolder(DirEntryRefCountPtr entry)
{
    ResetForm(1);
    m_taskPane->ShowItem(m_groups[1], 1, 1);
    m_taskPane->ExpandGroup(m_groups[1], 1);
    m_taskPane->ExpandGroup(m_groups[2], 0);
    m_basic->AddFolder(std::move(entry), false);
}

// Each early return after SetSearching(true) must undo it, or Search would stay disabled. On
// success it is left on, and Update or StopSearch turns it off.
void CSearchMainWnd::StartSearch()
{
    const DWORD flags = ExpandedGroups();
    WithSearchOptions(m_browser, [&](CSearchOptions& values) { values.SearchPaneFlags = flags; });
    if (!m_savedSearches->GetSelectedName().empty() || m_treeRequest) {
        const bool saved = m_savedSearches->AskToSaveChanges();
        // When a tree request has been saved, the browser is told with kind 6 and no search is
        // run. If nothing was saved, the search goes on with the form as it is.
        if (saved && m_treeRequest) {
            SavedSearchUT changes(CString(m_savedSearches->GetSelectedName()), CString(), 6, 0);
            if (m_browser)
                m_browser->ShowPaneAndNotify(&changes);
            m_treeRequest = false;
            return;
        }
    }
    m_treeRequest = false;
    // Ends any search still going before the new request is built.
    if (m_browser)
        m_browser->EndSearch();
    SearchUpdatedUT request;
    SetSearching(true);
    m_quick->FillRequest(request);
    if (m_quick->GetSearchType() == 1) {
        if (m_basic->FillRequest(request)) {
            // Folders not yet in the catalogue are scanned into it first, unless asked not to.
            if (!(m_basic->GetOptionFlags() & kBasicCatalogueOnly) && request.m_folders.GetCount() > 0) {
                // Run blocks until the scan dialog closes and returns nothing, so the search
                // follows after a finished scan and a cancelled one alike. Search is already
                // disabled by then.
                CSearchPreScanDlg scan(m_browser, (m_quick->GetOptionFlags() & kQuickImagesOnly) != 0, request, this);
                scan.Run();
            }
        } else {
            if (Ask(this, kEmptyBasicQuestion) != IDYES) {
                SetSearching(false);
                return;
            }
            // The quick form filled the request while its type was still 1, so changing the type
            // here does not reach the request; its flag is added separately.
            m_quick->SetSearchType(0);
            // Now a quick search: no folder or category restriction.
            request.m_flags |= 0x0200;
        }
    }
    if (!m_advanced->FillRequest(request)) {
        SetSearching(false);
        return;
    }
    // The request is a local object, so the pointer is valid only during this call.
    if (m_browser)
        m_browser->NotifyScopeChanging(&request);
}

void CSearchMainWnd::StopSearch()
{
    if (m_browser)
        m_browser->EndSearch();
    // The buttons change back at once, without waiting for a notice that the search ended.
    SetSearching(false);
}

void CSearchMainWnd::NewSearch()
{
    // Any answer but Yes, closing the box included, leaves the form untouched.
    if (Ask(this, kNewSearchQuestion) != IDYES)
        return;
    m_treeRequest = false;
    m_savedSearches->ResetSearch();
}

void CSearchMainWnd::TakeBrowserScope()
{
    WithSearchOptions(m_browser, [&](CSearchOptions& values) { values.SearchUseBrowserSettings = 0; });
    m_advanced->ClearCriteria(CSearchAdvancedDlg::ClearChoice::CalendarOnly);
    // Emptied first, so that the browser's scope replaces the earlier folders and categories
    // instead of joining them. Kind 5 then takes both.
    m_basic->Reset();
    m_basic->FillFromScope(5);
    m_advanced->TakeCalendarRange(false);
}

bool CSearchMainWnd::Update(Observable*, void* hint)
{
    // The hint must point to an UpdateType; its code decides which derived type it is cast to. A
    // null hint is accepted and ignored.
    auto* update = static_cast<UpdateType*>(hint);
    if (!update)
        return true;
    switch (update->GetCode()) {
    case UpdateCode::SavedSearch: {
        auto* saved = static_cast<SavedSearchUT*>(update);
        const std::u16string name = saved->GetName().Str();
        switch (saved->GetKind()) {
        case 2: m_savedSearches->RefillAfterRename(name, saved->GetNewName().Str()); break;
        case 3: m_savedSearches->RefillAfterDelete(name); break;
        case 4: m_savedSearches->LoadSearch(name, true); break;
        case 5:
            // Remembered until the next start, which then offers to save even if no saved search
            // is selected.
            m_treeRequest = saved->GetFromTree() != 0;
            m_savedSearches->ResetSearch();
            break;
        default: break;
        }
        return true;
    }
    case UpdateCode::BrowseFinished:
        // The search type is applied later, from the event loop, while the buttons change within
        // this notice.
        PostApplySearchType();
        SetSearching(false);
        return true;
    case UpdateCode::SearchEnded:
    case UpdateCode::SearchResultsFinal: SetSearching(false); return true;
    case UpdateCode::OptionsUpdated:
        // Only a change of the category tree's options touches the form.
        if (!(static_cast<OptionsUpdatedUT*>(update)->GetFlags() & kCategoryTreeOptionsChanged))
            return false;
        m_basic->SetShowCategoryIcons(CategoryShowIcons());
        return true;
    default: return true;
    }
}

bool CSearchMainWnd::CategoryShowIcons() const
{
    COptions* options = m_browser ? m_browser->GetOptions() : nullptr;
    if (!options)
        return false;
    auto group = options->GetCategoryTreeOptions();
    // The guard must live as long as values is read. If the lock yields no options, icons count as
    // off.
    auto guard = group.GetGuard();
    const CCategoryTreeOptions* values = guard.Lock();
    return values && values->CategoryShowIcons != 0;
}

void CSearchMainWnd::SaveFormState(SearchFormState& state)
{
    state.paneFlags = ExpandedGroups();
    state.savedSearchName = m_savedSearches->GetSelectedName();
    m_quick->SaveState(state.quick);
    m_basic->SaveState(state.basic);
    m_advanced->SaveState(state.advanced);
}

void CSearchMainWnd::RestoreFormState(const SearchFormState& state)
{
    // The name goes first and the forms' kept contents after it, so edits made on top of a saved
    // search have the last word.
    m_savedSearches->ShowSavedSearch(state.savedSearchName);
    m_quick->RestoreState(state.quick);
    m_basic->RestoreState(state.basic);
    m_advanced->RestoreState(state.advanced);
    ExpandGroups(state.paneFlags);
    // The options get the restored flags too, so they agree with what the pane now shows.
    WithSearchOptions(m_browser, [&](CSearchOptions& values) { values.SearchPaneFlags = state.paneFlags; });
}
