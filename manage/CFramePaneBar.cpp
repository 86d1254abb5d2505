/*
 * Holds the panes docked in the Manage frame: folder tree, burn basket, calendar and search. Their
 * real contents are made late, by a first show or an explicit call, and a state that arrives
 * earlier is stored and applied once the contents exist. The folder pane links a model, a tree
 * control and a selector strip, and registers with the browser's observable for entry and option
 * notices, which its destructor must undo before deleting them. The basket works on a plain entry
 * list while it has no content object, then passes its calls to that object. Global counters track
 * the live map objects and pane bars.
 */
#include "manage/CFramePaneBar.h"

#include "browser/calendar/CCalendarView.h"
#include "browser/calendar/CalendarViewState.h"
#include "browser/CFolderTree.h"
#include "browser/CFolderTreeCtrl.h"
#include "browser/TreeStates.h"
#include "browser/UpdateTypes.h"
#include "manage/search/CSearchMainWnd.h"
#include "browser/IBrowser.h"
#include "browser/CViewFilter.h"
#include "browser/ReadOptionGroup.h"
#include "filemodel/data/CDataManager.h"
#include "options/BrowserOptions.h"
#include "options/COptions.h"

#include "platform/lang/LanguageBundle.h"

#include <QHBoxLayout>
#include <QShowEvent>
#include <QPalette>

#include <QApplication>
#include <QLineEdit>
#include <QTreeWidget>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>

namespace {

// Atomic counters, raised in the constructors and lowered in the destructors, so each reading is
// the number of objects alive.
std::atomic<int> g_geoTagMaps{0};
std::atomic<int> g_paneBars{0};

constexpr WORD kCommandNewFolder = 2025;
constexpr WORD kCommandDelete = 2031;
constexpr WORD kCommandRename = 2032;
constexpr WORD kCommandCut = 2103;
constexpr WORD kCommandCopy = 2104;
constexpr WORD kCommandPaste = 2105;

// Compares identity, not paths: two entry objects for one path differ, and two null references are
// equal.
bool SameEntry(const DirEntryRefCountPtr& a, const DirEntryRefCountPtr& b)
{
    return a.GetEntryOrNull() == b.GetEntryOrNull();
}

} // namespace

int CGeoTagMap::LiveCount()
{
    return g_geoTagMaps;
}
CGeoTagMap::CGeoTagMap()
{
    ++g_geoTagMaps;
}
CGeoTagMap::~CGeoTagMap()
{
    --g_geoTagMaps;
}

int LiveFramePaneBars()
{
    return g_paneBars;
}

// A null body is replaced by an empty widget, so the pane has a body from the start.
CFramePaneBar::CFramePaneBar(QWidget* body) : m_body(body ? body : new QWidget)
{
    ++g_paneBars;
    setWidget(m_body);
}

CFramePaneBar::~CFramePaneBar()
{
    --g_paneBars;
}

// True only for a line edit inside this pane; focus on the tree or in another pane does not count.
bool CFramePaneBar::HasEditorFocus() const
{
    QWidget* focus = QApplication::focusWidget();
    return focus && qobject_cast<QLineEdit*>(focus) && isAncestorOf(focus);
}

// The cast is sound because the body is the QTreeWidget passed to the base class, which is
// constructed before m_tree.
CTreePaneBar::CTreePaneBar() : CFramePaneBar(new QTreeWidget), m_tree(static_cast<QTreeWidget*>(GetBody()))
{
    m_tree->setHeaderHidden(true);
}

CFolderTreeBar::CFolderTreeBar() = default;

CFolderTreeBar::~CFolderTreeBar()
{
    // The frame stops telling the model of its entries first; the control observes the model
    // and goes before it.
    if (m_browser && m_browser->GetObservable()) {
        // The model and the pane are registered separately, and the pane only when m_observing
        // says so, so each is removed on its own condition.
        if (m_model)
            m_browser->GetObservable()->RemoveObserver(m_model.get());
        if (m_observing)
            m_browser->GetObservable()->RemoveObserver(this);
    }
    // The strip and the tree hold each other, and the tree holds the model, so they go in the
    // order strip, tree, model.
    delete m_strip;
    m_strip = nullptr;
    delete m_folders;
    m_folders = nullptr;
    m_model.reset();
    m_pendingTreeState.reset();
}

void CFolderTreeBar::ShowFolderTree(IBrowser* browser, CDataManager* dataManager)
{
    // Does nothing once the tree exists. Without a root entry neither pointer is stored, so a
    // later call can still set the pane up.
    if (m_folders || !browser || !dataManager || dataManager->GetRootEntry().IsNull())
        return;
    m_browser = browser;
    m_dataManager = dataManager;
    // A frame that starts in its last folder with nothing to browse yet leaves the tree (and its
    // listing of the drives) until the pane is first shown.
    bool now = true;
    // Only a nonzero StartInLastDir delays the tree; a browser without options builds it at once.
    if (COptions* options = browser->GetOptions())
        now = ReadOptionGroup(options->GetBrowserOptions(), [](const CBrowserOptions& o) { return o.StartInLastDir; }, 0) == 0;
    // Folders already in the view filter overrule the delay: with StartInLastDir at 1, an empty
    // filter waits and one folder in it builds now.
    if (CViewFilter* scope = browser->GetViewFilter(); scope && scope->GetFolderCount() > 0)
        now = true;
    m_contentsWaiting = !now;
    if (now)
        InitContents();
}

void CFolderTreeBar::showEvent(QShowEvent* event)
{
    CTreePaneBar::showEvent(event);
    // The flag is cleared by InitContents, so later shows do not build again.
    if (m_contentsWaiting)
        InitContents();
}

void CFolderTreeBar::InitContents()
{
    // Cleared before the guard, so showing the pane does not repeat an attempt that ends there.
    m_contentsWaiting = false;
    IBrowser* browser = m_browser;
    CDataManager* dataManager = m_dataManager;
    // Checked again because time may have passed since ShowFolderTree stored the pointers.
    if (m_folders || !browser || !dataManager || dataManager->GetRootEntry().IsNull())
        return;
    COptions* options = browser->GetOptions();
    const std::int32_t archives =
        options ? ReadOptionGroup(options->GetBrowserOptions(), [](const CBrowserOptions& o) { return o.ShowArchivesInTree; }, 0)
                : 0;
    const std::int32_t hidden =
        options ? ReadOptionGroup(options->GetFileListOptions(), [](const CFileListOptions& o) { return o.ShowHiddenFiles; }, 0)
                : 0;
    // The model stands on the top of the tree: the control shows its Desktop and Offline Media.
    m_model = std::make_unique<CFolderTree>(dataManager->GetRootEntry(), archives, 1, hidden, 1);
    // The model observes the frame before the tree is created, so entry notices reach it from then
    // on.
    if (browser->GetObservable())
        browser->GetObservable()->AddObserver(m_model.get());
    auto* holder = new QWidget;
    auto* rows = new QVBoxLayout(holder);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    auto* row = new QWidget(holder);
    auto* columns = new QHBoxLayout(row);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    // The strip is made first because the tree takes it in its constructor; AttachTree then gives
    // the strip its way back to the tree.
    m_strip = new CTreeCtrlSelector(row);
    m_strip->CreateStrip(row, RECT{0, 0, 20, 200}, 1);
    m_strip->setFixedWidth(20);
    m_folders = new CFolderTreeCtrl(browser, m_model.get(), m_strip, row);
    m_folders->CreateFolderTree(TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_EDITLABELS,
                                RECT{20, 0, 220, 200}, row, 1);
    m_strip->AttachTree(m_folders);
    // The tree scrolls with bars of the program's style in place of its own.
    m_verticalScrollBar = new QScrollBar(Qt::Vertical);
    m_verticalScrollBar->setProperty("controlId", static_cast<int>(kVerticalScrollBarId));
    // The view takes ownership of the bar set on it, so the destructor has no need to delete it.
    m_folders->GetView()->setVerticalScrollBar(m_verticalScrollBar);
    m_horizontalScrollBar = new QScrollBar(Qt::Horizontal);
    m_horizontalScrollBar->setProperty("controlId", static_cast<int>(kHorizontalScrollBarId));
    m_folders->GetView()->setHorizontalScrollBar(m_horizontalScrollBar);
    m_strip->SetTooltipText(orquil::lang::LoadString(1381));
    ApplyStripOptions();
    // The flag keeps the pane from being registered twice and tells the destructor whether there
    // is something to remove.
    if (browser->GetObservable() && !m_observing) {
        browser->GetObservable()->AddObserver(this);
        m_observing = true;
    }
    columns->addWidget(m_strip);
    columns->addWidget(m_folders, 1);
    rows->addWidget(row, 1);
    // The plain tree stays for what the frame still asks of it.
    GetTreeCtrl()->setParent(holder);
    // A maximum height of 0 hides the plain tree without destroying it.
    GetTreeCtrl()->setMaximumHeight(0);
    rows->addWidget(GetTreeCtrl());
    holder->setFocusProxy(m_folders);
    setWidget(holder);
    // The frame's file commands reach the tree while the pane is the active one.
    FileOperations().SetHandlers(
        [this](UINT command) {
            // These handlers use m_folders without a test, so it must be set before the handlers
            // are and stay set while commands can arrive.
            switch (command) {
            case kCommandNewFolder: return m_folders->CanCreateItems();
            case kCommandDelete: return m_folders->CanDeleteCurrent();
            case kCommandRename: return m_folders->CanRenameCurrent();
            case kCommandCut: return m_folders->CanCutCurrent();
            case kCommandCopy: return m_folders->CanCopyCurrent();
            case kCommandPaste: return m_folders->CanPasteIntoCurrent();
            default: return false;
            }
        },
        [this](UINT command, const CDirRefTable&) {
            switch (command) {
            case kCommandNewFolder: m_folders->CreateNewFolder(); break;
            case kCommandDelete: m_folders->DeleteCurrent(); break;
            case kCommandRename: m_folders->RenameCurrent(); break;
            case kCommandCut:
            // One call serves both commands; the argument is true for a cut.
            case kCommandCopy: m_folders->CopyCurrent(command == kCommandCut); break;
            case kCommandPaste: m_folders->PasteIntoCurrent(); break;
            default: break;
            }
        });
    // The first show comes before the stored state, so the restored selection and expansion are
    // the last to act on the tree.
    m_folders->OnFirstShow(TRUE);
    if (m_pendingTreeState) {
        m_pendingTreeState->Restore(*m_folders, *m_model, m_dataManager);
        m_pendingTreeState.reset();
    }
}

void CFolderTreeBar::ApplyStripOptions()
{
    COptions* options = m_browser ? m_browser->GetOptions() : nullptr;
    // Called both while the contents are built and on option notices, so it has to bear a missing
    // strip or missing options.
    if (!m_strip || !options)
        return;
    const bool show = ReadOptionGroup(options->GetFolderTreeOptions(),
                                      [](const CFolderTreeOptions& o) { return o.ShowFolderTreeEasySelect; }, 1) != 0;
    const bool tips = ReadOptionGroup(options->GetFolderTreeOptions(),
                                      [](const CFolderTreeOptions& o) { return o.EnableFolderTreeEasySelectTooltip; },
                                      1) != 0;
    m_strip->setVisible(show);
    m_strip->EnableTooltip(tips ? TRUE : FALSE);
}

bool CFolderTreeBar::Update(Observable*, void* hint)
{
    // The hint is cast unchecked, so notices sent to this observer must carry an UpdateType or
    // null.
    const auto* update = static_cast<const UpdateType*>(hint);
    if (!update || update->GetCode() != UpdateCode::OptionsUpdated)
        return false;
    const auto* options = dynamic_cast<const OptionsUpdatedUT*>(update);
    constexpr DWORD kFolderTreeOptions = 0x20;
    if (options && (options->GetFlags() & kFolderTreeOptions) && m_folders)
        ApplyStripOptions();
    // An options notice is reported as handled even when its flags do not touch the folder tree;
    // other notices returned false above.
    return true;
}

DirEntryRefCountPtr CFolderTreeBar::GetCurrentEntry()
{
    return m_folders ? m_folders->GetCurrentEntry() : DirEntryRefCountPtr();
}

std::unique_ptr<FolderTreeStateBase> CFolderTreeBar::GetTreeState()
{
    // Before the tree is built there is nothing to capture, and a stored state is not handed out
    // in its place.
    if (!m_folders || !m_model)
        return nullptr;
    auto state = std::make_unique<FolderTreeState>();
    state->Capture(*m_folders, *m_model, FolderTreeStateBase::kSelection | FolderTreeStateBase::kExpansion);
    return state;
}

// Restores at once when the tree exists. Otherwise it keeps a clone, since the caller's object may
// be gone by then, and a later state replaces an earlier one still waiting.
void CFolderTreeBar::ApplyTreeState(const FolderTreeStateBase& state)
{
    if (m_folders && m_model) {
        state.Restore(*m_folders, *m_model, m_dataManager);
        return;
    }
    m_pendingTreeState = state.Clone();
}

QWidget* CTreePaneBar::GetLabelEditor() const
{
    // A label being edited is a line edit inside the tree's viewport.
    QWidget* focus = QApplication::focusWidget();
    // The plain tree is asked first, then the whole pane widget, which finds a label edited in a
    // tree that took its place.
    if (focus && qobject_cast<QLineEdit*>(focus) && m_tree->isAncestorOf(focus))
        return focus;
    if (focus && qobject_cast<QLineEdit*>(focus) && widget() && widget()->isAncestorOf(focus))
        return focus;
    return nullptr;
}

namespace {

CBurnBasketBar::ContentFactory& BurnBasketContentFactory()
{
    static CBurnBasketBar::ContentFactory factory;
    return factory;
}

} // namespace

// Affects only bars constructed later, because each bar copies the factory in its constructor.
void CBurnBasketBar::SetContentFactory(ContentFactory factory)
{
    BurnBasketContentFactory() = std::move(factory);
}

CBurnBasketBar::CBurnBasketBar(CBrowser* frame) : m_frame(frame), m_factory(BurnBasketContentFactory()) {}

CBurnBasketBar::~CBurnBasketBar() = default;

// Makes the content on first need and returns null when no factory was set.
IBurnBasketContent* CBurnBasketBar::GetContent()
{
    if (!m_content && m_factory) {
        // The factory leaves the member before it is called, so a call back into GetContent from
        // inside it returns null instead of starting a second content. It also means the factory
        // is tried only once, even if it yields null.
        ContentFactory factory = std::move(m_factory);
        m_factory = nullptr;
        m_content = factory(*this, m_frame);
    }
    return m_content.get();
}

void CBurnBasketBar::OnFirstShow()
{
    CFramePaneBar::OnFirstShow();
    GetContent();
}

bool CBurnBasketBar::Update(Observable* observable, void* hint)
{
    // Until the content is made the basket is empty and shown nowhere: nothing to refresh.
    return m_content && m_content->OnFrameNotice(observable, hint);
}

LRESULT CBurnBasketBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The frame posts these when the shell reports a drive or a medium that came or went.
    if ((message == WM_USER + 1 || message == WM_USER + 2) && m_content) {
        // Before the content exists these messages go to the base class like any other.
        m_content->OnDrivesChanged();
        return 1;
    }
    return CFramePaneBar::WindowProc(message, wParam, lParam);
}

void CBurnBasketBar::RemoveSelected()
{
    // Uses the content only if it is already there; removing does not create it.
    if (m_content) {
        m_content->RemoveSelected();
        return;
    }
    // The entries are erased while the selection can still be asked, and only then is it cleared.
    std::erase_if(m_entries, [this](const DirEntryRefCountPtr& entry) { return m_selection.IsSelected(entry); });
    m_selection.ClearSelection();
}

bool CBurnBasketBar::Contains(const DirEntryRefCountPtr& entry) const
{
    if (m_content)
        return m_content->Contains(entry);
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](const DirEntryRefCountPtr& held) { return SameEntry(held, entry); });
}

void CBurnBasketBar::Remove(const DirEntryRefCountPtr& entry)
{
    if (entry.IsNull())
        return;
    if (m_content) {
        m_content->Remove(entry);
        return;
    }
    // Works by identity, so another entry object with the same path stays in the basket.
    std::erase_if(m_entries, [&](const DirEntryRefCountPtr& held) { return SameEntry(held, entry); });
}

void CBurnBasketBar::Put(const DirEntryRefCountPtr& entry)
{
    // Putting an entry in creates the content if needed, unlike Contains and Remove, which leave
    // it unmade.
    if (GetContent()) {
        CDirRefTable one;
        one.Add(entry);
        m_content->Put(one);
        return;
    }
    // The plain list takes no null entry and holds each entry once; putting one in again leaves
    // the list as it was.
    if (!entry.IsNull() && !Contains(entry))
        m_entries.push_back(entry);
}


// ---- The search pane ----

CSearchBar::CSearchBar() = default;

CSearchBar::~CSearchBar() = default;

// The waiting state exists from the start, so ApplyState can assign to it without a test; its
// pending flag tells whether it holds something to show.
CCalendarBar::CCalendarBar() : m_pendingState(std::make_unique<CalendarViewState>()) {}

bool CCalendarBar::CaptureState(CalendarViewState& out)
{
    // False leaves the caller's object untouched, as there is no view to read.
    if (!m_view)
        return false;
    out.CaptureFrom(*m_view);
    return true;
}

void CCalendarBar::ApplyState(const CalendarViewState& state)
{
    if (m_view) {
        state.ApplyTo(*m_view);
        return;
    }
    *m_pendingState = state;
    // Marks the copy as waiting for OnFirstShow. A second state given before then overwrites the
    // first.
    m_pendingState->pending = true;
}

CCalendarBar::~CCalendarBar()
{
    // The view's workers end before the frame they report to goes.
    delete m_view;
    m_view = nullptr;
}

void CCalendarBar::OnFirstShow()
{
    // Keeps a second call from making another view.
    if (m_view)
        return;
    m_view = new CCalendarView(m_browser, this);
    m_view->setProperty("controlId", 1);
    // A history step taken back before the pane was first shown shows now.
    if (m_pendingState->pending) {
        m_pendingState->ApplyTo(*m_view);
        // The waiting state is applied once and then reset, so it is not used again.
        m_pendingState->Reset(false);
    }
    setWidget(m_view);
    setFocusProxy(m_view);
    // Rename in the pane types the description of the events list's one selected day.
    constexpr UINT kRename = 2032;
    // Rename is reported as available without asking the view; the handler tests only that the
    // view exists and leaves the rest to BeginRename.
    FileOperations().SetHandlers([](UINT command) { return command == kRename; },
                                 [this](UINT command, const CDirRefTable&) {
                                     if (command == kRename && m_view)
                                         m_view->BeginRename();
                                 });
}

void CSearchBar::CreatePaneContents()
{
    // Safe to repeat: an existing form is kept with what was typed in it.
    if (m_content)
        return;
    m_content = new CSearchMainWnd(m_browser, this);
    m_content->setProperty("controlId", 1);
    setWidget(m_content);
    setFocusProxy(m_content);
    // A form state set before the form existed is restored now and then released, so it is applied
    // once.
    if (m_pendingState) {
        m_content->RestoreFormState(*m_pendingState);
        m_pendingState.reset();
    }
}

std::shared_ptr<SearchFormState> CSearchBar::GetFormState()
{
    // An empty pointer means the form has not been made; a state still waiting is not returned.
    if (!m_content)
        return {};
    auto state = std::make_shared<SearchFormState>();
    m_content->SaveFormState(*state);
    return state;
}

void CSearchBar::SetFormState(std::shared_ptr<SearchFormState> state)
{
    // A null state is ignored, so it neither clears the form nor drops a state already waiting.
    if (!state)
        return;
    if (m_content)
        m_content->RestoreFormState(*state);
    else
        m_pendingState = std::move(state);
}

void CSearchBar::SearchInFolder(DirEntryRefCountPtr entry)
{
    // Without the form the call has no effect and the entry is not remembered, so
    // CreatePaneContents has to come first.
    if (m_content)
        m_content->SearchInFolder(std::move(entry));
}
