/*
 * Joins a file list in the middle and a folder tree docked at its left in one embedded main
 * window, and passes commands on to them. The command handlers are registered in the constructor
 * while the panes come later from CreatePanes, so the handlers allow for a missing pane. Commands
 * that belong to a pane go to the one with the keyboard focus, which GetFocusedChild finds and
 * AskChild and RunOnChild address. Sort and view marks are read from the options, whereas a new
 * choice goes to the list wrapper. IsListActive remembers the pane used last, and GetSelectionInfo
 * reports the selection of that pane.
 */
#include "online/mode/browserview/COnlineBrowser.h"

#include "core/LocaleFormat.h"
#include "filemodel/CDirEntry.h"
#include "online/filelist/bars/COnlineAddressBar.h"
#include "online/filelist/bars/COnlineFolderTreeBar.h"
#include "online/filelist/bars/COnlineFolderTreeCtrl.h"
#include "online/filelist/list/COnlineFileListCtrl.h"
#include "online/filelist/list/COnlineFileListWrapperWnd.h"
#include "online/filelist/list/OnlineFileListController.h"
#include "online/mode/OnlineDialogs.h"
#include "online/model/COnlineModel.h"
#include "options/OnlineOptions.h"
#include "options/COptions.h"
#include "options/OnlineFileListOptions.h"

#include <QApplication>
#include <QPainter>

namespace {

// Calls the given getter while the guard holds the options. Without options or a list object the
// answer is 0, which as a view mode marks command 21734 and as a sort field marks none of the sort
// commands.
DWORD ReadListOption(COptions* options, DWORD (COnlineFileListOptions::*read)() const)
{
    if (!options)
        return 0;
    auto ref = options->GetOnlineFileListOptions();
    auto guard = ref.GetGuard();
    const COnlineFileListOptions* list = guard.Lock();
    return list ? (list->*read)() : 0;
}

} // namespace

COnlineBrowser::COnlineBrowser(COptions* options, COnlineModel* model, Observable* viewObservable,
                               IUpdateOnlineStatusBar* statusBar, IOnlineListRequests* requests, QWidget* parent)
    : QMainWindow(parent), m_options(options), m_model(model), m_viewObservable(viewObservable),
      m_statusBar(statusBar), m_requests(requests)
{
    // QMainWindow is a top-level window by default; as a plain Qt::Widget it stays embedded in its
    // parent.
    setWindowFlags(Qt::Widget);
    setObjectName(QStringLiteral("OnlineBrowser"));
    setDockOptions(QMainWindow::AnimatedDocks);
    RegisterCommands();
}

// Deleting the wrapper also takes it out of the main window's children, so QMainWindow, which owns
// its central widget, does not delete it a second time.
COnlineBrowser::~COnlineBrowser()
{
    // The list goes before the bars it drives; the tree pane is a child.
    m_wrapper.reset();
    DestroyHandle();
}

COnlineFolderTreeCtrl* COnlineBrowser::GetTree() const
{
    return m_treeBar ? m_treeBar->GetTree() : nullptr;
}

COnlineFileListCtrl* COnlineBrowser::GetList() const
{
    return m_wrapper ? m_wrapper->GetListCtrl() : nullptr;
}

// Model and options must not be null here, since both are dereferenced for the wrapper. The bars
// are made and handed to the wrapper before it becomes the central widget, and the tree docks
// last.
bool COnlineBrowser::CreatePanes(int treeWidth)
{
    if (m_wrapper)
        return true;
    if (!GetSafeHwnd())
        CreateHandle({}, u"OnlineBrowser", this);
    m_wrapper = std::make_unique<COnlineFileListWrapperWnd>(*m_model, *m_options, m_statusBar, m_requests, m_viewObservable);
    // The list is the middle before the tree docks beside it, so that the tree takes its own width.
    if (!m_wrapper->CreateWrapper(this, RECT{0, 0, std::max(0, width() - treeWidth), 600}))
        return false;
    m_wrapper->setObjectName(QStringLiteral("OnlineFileListWrapperWnd"));
    m_addressBar = new COnlineAddressBar(m_wrapper.get());
    m_addressBar->Create({}, RECT{0, 0, 0, 0}, m_wrapper.get(), kOnlineAddressBarId);
    m_viewBar = new COnlineViewToolBar;
    m_viewBar->CreateBar(m_wrapper.get(), this);
    m_thumbBar = new COnlineThumbToolBar(m_options, m_model, this);
    m_thumbBar->CreateBar(m_wrapper.get());
    m_wrapper->SetBars(m_addressBar, m_addressBar, m_viewBar, m_thumbBar, &m_thumbBar->GetSizeControl(),
                       &m_thumbBar->GetSizeControl());
    // No view change has been announced yet, so the size control is told the stored mode here.
    m_thumbBar->ShowSizeControl(ReadListOption(m_options, &COnlineFileListOptions::GetViewMode));
    setCentralWidget(m_wrapper.get());
    m_wrapper->show();
    m_treeBar = new COnlineFolderTreeBar(m_options, m_model, m_statusBar, m_viewObservable, this);
    m_treeBar->setObjectName(QStringLiteral("OnlineFolderTreeBar"));
    // Without these features the user cannot close, float or drag the pane; RestoreLayout and
    // command 21792 show and hide it.
    m_treeBar->setFeatures(QDockWidget::NoDockWidgetFeatures);
    if (!m_treeBar->Create(this, Qt::LeftDockWidgetArea))
        return false;
    m_treeBar->resize(treeWidth, 600);
    if (COnlineFolderTreeCtrl* tree = m_treeBar->GetTree()) {
        tree->SetNewFolderAsker(
            [this](std::u16string& name, int limit, const std::function<bool(const std::u16string&)>& taken) {
                // The dialog gets the opposite test: taken answers true for a name in use, the
                // dialog's check then answers false. The caller's name changes only when the
                // dialog is accepted.
                COnlineNewFolderDlg dialog(this, [taken](const std::u16string& candidate) { return !taken(candidate); },
                                           limit);
                dialog.SetName(name);
                if (dialog.exec() != QDialog::Accepted)
                    return false;
                name = dialog.GetName();
                return true;
            });
    }
    // The main window's layout decides the size of a docked widget, so the width is asked for
    // again through resizeDocks.
    resizeDocks({m_treeBar}, {treeWidth}, Qt::Horizontal);

    return true;
}

// Does nothing before the tree bar exists. A width of 0, which GetPaneState reports without a tree
// bar, leaves the current width alone.
void COnlineBrowser::RestoreLayout(bool treeVisible, int treeWidth)
{
    if (!m_treeBar)
        return;
    m_treeBar->setVisible(treeVisible);
    if (treeVisible && treeWidth > 0)
        resizeDocks({m_treeBar}, {treeWidth}, Qt::Horizontal);
}

bool COnlineBrowser::GetPaneState(int& treeWidth) const
{
    treeWidth = m_treeBar ? m_treeBar->width() : 0;
    // isHidden tells the pane's own state; isVisible would also be false while the window around
    // it is not shown.
    return m_treeBar && !m_treeBar->isHidden();
}

// Climbs from the focus widget through its parents, so focus in a control inside the list or the
// tree counts for that pane. Focus elsewhere, for example in another window, gives null.
QWidget* COnlineBrowser::GetFocusedChild() const
{
    const QWidget* focus = QApplication::focusWidget();
    for (const QWidget* walk = focus; walk; walk = walk->parentWidget()) {
        if (m_wrapper && walk == m_wrapper->GetListCtrl())
            return m_wrapper->GetListCtrl();
        if (walk == m_treeBar)
            return m_treeBar;
    }
    return nullptr;
}

// Focus outside both panes keeps the last answer: after a click in the tree and then into another
// control, the tree stays active. With the tree hidden or not created, the list is active whatever
// was used before.
bool COnlineBrowser::IsListActive()
{
    QWidget* focused = GetFocusedChild();
    if (!m_treeBar || m_treeBar->isHidden() || (focused && focused == GetList()))
        m_listActive = true;
    else if (focused && focused == m_treeBar)
        m_listActive = false;
    return m_listActive;
}

// Count and size text cover the whole list, not the selection. Folders count but add no size: two
// files of 1000 and 500 bytes and a folder give a count of 3 and a total of 1500. Before
// CreatePanes the result is an empty info, still answered with true.
bool COnlineBrowser::GetSelectionInfo(OnlineSelectionInfo& info)
{
    info = OnlineSelectionInfo();
    if (!m_wrapper)
        return true;
    std::vector<DirEntryRefCountPtr> all;
    m_wrapper->GetAllEntries(all);
    info.count = static_cast<int>(all.size());
    std::uint64_t total = 0;
    for (const DirEntryRefCountPtr& entry : all) {
        std::uint64_t size = 0;
        if (entry && !entry->IsFolder(0) && entry->GetFileSize(size, 0))
            total += size;
    }
    info.scopeText = FormatFileSizeShort(nullptr, total);
    if (IsListActive()) {
        std::vector<DirEntryRefCountPtr> selected;
        bool all_ = true;
        m_wrapper->GetSelectedEntries(selected, false, all_);
        for (const DirEntryRefCountPtr& entry : selected)
            info.selected.Add(entry);
        info.focused = m_wrapper->GetFocusedEntry();
    } else if (COnlineFolderTreeCtrl* tree = GetTree()) {
        if (IOnlineFolderNode* node = tree->GetItemNode(tree->GetTargetItem())) {
            if (DirEntryRefCountPtr entry = node->GetEntry()) {
                info.selected.Add(entry);
                info.focused = entry;
            }
        }
    }
    return true;
}

// The tree's answer is true as soon as a tree exists, whether or not it knows the command; the
// list's own answer is passed on. Callers use false to decide on a fallback or on disabling.
bool COnlineBrowser::AskChild(QWidget* child, UINT id, CCmdUI* ui)
{
    if (!child)
        return false;
    if (child == m_treeBar) {
        COnlineFolderTreeCtrl* tree = GetTree();
        if (!tree)
            return false;
        tree->UpdateCommand(static_cast<int>(id), ui);
        return true;
    }
    COnlineFileListCtrl* list = GetList();
    return list && child == list && list->UpdateCommand(id, ui);
}

bool COnlineBrowser::RunOnChild(QWidget* child, UINT id)
{
    if (!child)
        return false;
    if (child == m_treeBar) {
        COnlineFolderTreeCtrl* tree = GetTree();
        if (!tree)
            return false;
        tree->RunCommand(static_cast<int>(id));
        return true;
    }
    COnlineFileListCtrl* list = GetList();
    return list && child == list && list->RunCommand(id);
}

// The list stands in only when neither pane has the focus; a focused pane that declines is not
// replaced.
bool COnlineBrowser::RelayUpdate(UINT id, CCmdUI* ui, bool listFallback)
{
    QWidget* child = GetFocusedChild();
    if (!child && listFallback)
        child = GetList();
    return AskChild(child, id, ui);
}

// Here the list also gets its turn when the focused pane did not take the command. A missing focus
// needs no test of its own, because RunOnChild answers false for null.
bool COnlineBrowser::RelayRun(UINT id, bool listFallback)
{
    if (RunOnChild(GetFocusedChild(), id))
        return true;
    return listFallback && RunOnChild(GetList(), id);
}

void COnlineBrowser::RegisterCommands()
{
    OnUpdateCommandUIRange(21724, 21726, [](CCmdUI* ui) { ui->Enable(TRUE); });
    OnCommandRange(21724, 21726, [](UINT) {});
    OnUpdateCommandUIRange(21731, 21733, [this](CCmdUI* ui) {
        const DWORD field = ReadListOption(m_options, &COnlineFileListOptions::GetSortField);
        // The same table is used in the run handler below, and the two must agree: 21731 is field
        // 4, 21732 field 9 and 21733 field 10.
        const DWORD wanted = ui->m_nID == 21731 ? 4 : ui->m_nID == 21732 ? 9 : 10;
        ui->SetRadio(field == wanted ? TRUE : FALSE);
        ui->Enable(TRUE);
    });
    OnCommandRange(21731, 21733, [this](UINT id) {
        if (m_wrapper)
            m_wrapper->SetSortField(id == 21731 ? 4 : id == 21732 ? 9 : 10);
    });
    OnUpdateCommandUIRange(21734, 21735, [this](CCmdUI* ui) {
        const DWORD mode = ReadListOption(m_options, &COnlineFileListOptions::GetViewMode);
        // The mark follows the stored option; a mode other than 0 or 1 marks neither command.
        ui->SetRadio((ui->m_nID == 21734 ? mode == 0 : mode == 1) ? TRUE : FALSE);
        ui->Enable(TRUE);
    });
    OnCommandRange(21734, 21735, [this](UINT id) {
        if (!m_wrapper)
            return;
        m_wrapper->SetViewMode(id == 21734 ? 0 : 1);
    });
    for (UINT id : {21736u, 21743u, 21744u}) {
        OnUpdateCommandUI(id, [](CCmdUI* ui) { ui->Enable(TRUE); });
        OnCommand(id, [this, id] {
            if (!m_wrapper)
                return;
            if (id == 21736)
                m_wrapper->SelectAll();
            else if (id == 21743)
                m_wrapper->ClearSelection();
            else
                m_wrapper->InvertSelection();
        });
    }
    // Can fall back to the list, so it is disabled only when no pane answered.
    OnUpdateCommandUI(kCmdNewFolder, [this](CCmdUI* ui) {
        if (!RelayUpdate(kCmdNewFolder, ui, true))
            ui->Enable(FALSE);
    });
    OnCommand(kCmdNewFolder, [this] { RelayRun(kCmdNewFolder, true); });
    for (UINT id : {21786u, 21787u, 21892u, 22009u, 22088u, 22239u, 22285u, 22286u}) {
        OnUpdateCommandUI(id, [this, id](CCmdUI* ui) {
            // Disabled first, so the command stays off unless the focused pane enables it; with
            // the focus elsewhere there is no fallback.
            ui->Enable(FALSE);
            RelayUpdate(id, ui, false);
        });
        OnCommand(id, [this, id] { RelayRun(id, false); });
    }
    OnUpdateCommandUI(21792, [this](CCmdUI* ui) {
        ui->SetCheck(m_treeBar && !m_treeBar->isHidden() ? 1 : 0);
        ui->Enable(TRUE);
    });
    OnCommand(21792, [this] {
        // The hidden state before the call is the wanted visible state after it, which makes this
        // a toggle.
        if (m_treeBar)
            m_treeBar->setVisible(m_treeBar->isHidden());
    });
    OnUpdateCommandUI(21799, [this](CCmdUI* ui) { ui->Enable(m_model && m_model->GetCurrentFolder() ? TRUE : FALSE); });
    OnCommand(21799, [this] {
        const OnlineNodePtr current = m_model ? m_model->GetCurrentFolder() : OnlineNodePtr();
        // Without a current folder, or when the model declines to browse it, the list is refreshed
        // instead.
        if (!current || !m_model->BrowseFolder(current, false, true, true)) {
            if (m_wrapper)
                m_wrapper->Refresh();
        }
    });
    OnUpdateCommandUIRange(22081, 22087, [](CCmdUI* ui) { ui->Enable(FALSE); });
    OnCommandRange(22081, 22087, [](UINT) {});
}

void COnlineBrowser::OnThumbSizeChanged(int width, int)
{
    // Only the width reaches the controller. Sizes reported before CreatePanes are dropped.
    if (m_wrapper && m_wrapper->GetController())
        m_wrapper->GetController()->OnThumbnailSizeChanged(width);
}

void COnlineBrowser::OnThumbSizeChanging(int width, int height)
{
    // An intermediate size is applied like a final one, so the list follows while the size is
    // still changing.
    OnThumbSizeChanged(width, height);
}

void COnlineBrowser::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    painter.setPen(palette().color(QPalette::Mid));
    // A one pixel pen draws the right and bottom lines just outside the given size, so the
    // rectangle is made one smaller to keep the frame visible.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
