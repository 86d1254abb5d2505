/*
 * Stacks the online pane above the embedded local file browser in one vertical splitter, and lets
 * commands, selections, transfers and sync pairs pass between the two halves. The constructor
 * builds the widgets and registers the view's own commands, InstallCommandRouting connects the
 * menus and the keyboard, and CreatePanes fills the online pane and then restores the layout.
 * Commands go to the online pane first, then to the local browser, then to the handlers registered
 * here. The layout travels as an array of ints between the options and RestoreLayout and
 * SaveLayout. Edits of the sync list pass through ChangeSyncList, which works on a copy and stores
 * it back when the edit succeeds.
 */
#include "online/mode/browserview/COnlineFileBrowserView.h"

#include "shell/services/IShellDataManager.h"
#include "browser/CFileListController.h"
#include "manage/CBrowser.h"
#include "manage/StatusEntryIcon.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/ImageInfoText.h"
#include "online/filelist/bars/COnlineFolderTreeBar.h"
#include "online/filelist/bars/COnlineFolderTreeCtrl.h"
#include "online/filelist/bars/OnlineFolderNodes.h"
#include "online/filelist/list/COnlineFileListCtrl.h"
#include "online/filelist/list/COnlineFileListWrapperWnd.h"
#include "online/mode/COnlineFrameContent.h"
#include "online/mode/OnlineStatusBar.h"
#include "online/mode/OnlineSyncDialogs.h"
#include "online/mode/OnlineTexts.h"
#include "online/mode/browserview/CLocalHeaderBar.h"
#include "online/mode/browserview/OnlineModelListRequests.h"
#include "online/model/COnlineEntry.h"
#include "online/model/COnlineModel.h"
#include "online/model/OnlineDragFormat.h"
#include "online/transfer/COnlineManager.h"
#include "options/BrowserOptions.h"
#include "options/COptions.h"
#include "options/OnlineOptions.h"
#include "platform/widgets/CActionCmdUI.h"
#include "platform/widgets/CPreTranslateFilter.h"
#include "ui/bars/COrquilMenuBar.h"
#include "ui/bars/COrquilToolBar.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QDockWidget>
#include <QDropEvent>
#include <QMimeData>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QSplitter>
#include <QVBoxLayout>

#include <mutex>

namespace {

// The panes of the window state's ints 0 to 7, by their commands.
constexpr UINT kStatePanes[8] = {VIEW_FOLDERTREE, VIEW_CATEGORYTREE, VIEW_CALENDAR, VIEW_PROPERTIES,
                                 ID_PANE_FAVORITES, VIEW_SEARCHBAR, ID_PANE_PRIVATEFOLDERS, VIEW_IMAGEBASKETBAR};

int ScreenDpiX()
{
    // Read once per run.
    static const int dpi = [] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        // Adding 0.5 before the cast rounds to the nearest whole value, so 119.6 gives 120 and not
        // 119. Without a primary screen the usual 96 stands in, which leaves the widths derived
        // from it unscaled.
        return screen ? static_cast<int>(screen->logicalDotsPerInchX() + 0.5) : 96;
    }();
    return dpi;
}

// Climbs the parent chain from the widget itself, so a widget counts as being within itself. A
// null widget or a null ancestor gives false, which lets callers pass panes that may not exist.
bool IsWithin(const QWidget* widget, const QWidget* ancestor)
{
    for (const QWidget* walk = widget; walk && ancestor; walk = walk->parentWidget()) {
        if (walk == ancestor)
            return true;
    }
    return false;
}

// Adapts a directory entry to the interface the sync status code walks. A null entry is allowed:
// it is no folder, has an empty path and no parent, and cannot be synced.
class ViewSyncEntry final : public IDeSyncEntry {
public:
    explicit ViewSyncEntry(DirEntryRefCountPtr entry) : m_entry(std::move(entry)) {}
    bool IsFolder() const override { return m_entry && m_entry->IsFolder(1, true); }
    std::u16string GetPath() const override { return m_entry ? m_entry->GetPath(true) : std::u16string(); }
    std::shared_ptr<const IDeSyncEntry> GetParent() const override
    {
        DirEntryRefCountPtr parent = m_entry ? m_entry->GetParent(false) : DirEntryRefCountPtr();
        // A fresh wrapper is made for each step up, so two calls return different objects for the
        // same folder; compare paths and not pointers. A null result ends the walk at the top.
        return parent ? std::make_shared<ViewSyncEntry>(parent) : nullptr;
    }
    bool IsSyncable() const override
    {
        // The root path, the computer and the network are containers rather than real folders, so
        // they are refused as sync candidates.
        return m_entry && !m_entry->IsRootPath() && !m_entry->IsComputerRoot() && !m_entry->IsNetworkRoot();
    }

private:
    DirEntryRefCountPtr m_entry;
};

} // namespace

// A stored width wins unchanged; zero or less means none was saved. The default is 226 pixels at
// 96 dpi, scaled, and the added 48 (half of 96) rounds to nearest: at 120 dpi (27120 + 48) / 96
// gives 283. A dpi below 1 is taken as 1.
int OnlineTreeWidthFor(int stored, int dpiX)
{
    if (stored > 0)
        return stored;
    return (226 * std::max(1, dpiX) + 48) / 96;
}

// Keeps at least 22 pixels below the slider, so a height of 600 limits the position to 578. The
// outer max comes last so that a view lower than 22 pixels gives 0 and not a negative size.
int ClampOnlineSlider(int position, int viewHeight)
{
    return std::max(0, std::min(position, viewHeight - 22));
}

// Turns the numeric keypad's virtual keys into the text they type: 0x65 lies 5 above 0x60 and
// gives "5". 0x6C has no character here and gives an empty string, which PreTranslateMessage takes
// as a key to leave alone.
std::u16string KeypadCharacters(WPARAM virtualKey)
{
    if (virtualKey >= 0x60 && virtualKey <= 0x69)
        return std::u16string(1, static_cast<char16_t>(u'0' + (virtualKey - 0x60)));
    switch (virtualKey) {
    case 0x6A: return u"*";
    case 0x6B: return u"+";
    case 0x6D: return u"-";
    case 0x6E: return u".";
    case 0x6F: return u"/";
    default: return {};
    }
}

// With two or more entries selected the texts sum up the selection; with none or one they describe
// the focused entry instead. Callers therefore have to fill in info.focused even when a single
// entry is selected.
QStringList SelectionTexts(const OnlineSelectionInfo& info, int dateKind, const std::u16string& focusedName)
{
    // The browser's status texts, with the online list's scope in the count's brackets.
    CBrowser::StatusSummary summary;
    summary.itemCount = info.count;
    summary.totalSizeText = info.scopeText;
    const int selected = info.selected.GetCount();
    if (selected > 1) {
        summary.selectedCount = selected;
        for (int i = 0; i < selected; ++i) {
            const DirEntryRefCountPtr entry = info.selected.GetAt(i);
            std::uint64_t size = 0;
            if (entry.IsNull())
                continue;
            // Folders are counted but add no size. A file whose size cannot be read adds nothing
            // to the sum, yet still counts as selected.
            if (entry->IsFolder(0, false))
                ++summary.selectedFolders;
            else if (entry->GetFileSize(size, kReadCatalogThenFile))
                summary.selectionSize += size;
        }
    } else if (!info.focused.IsNull()) {
        // Painting must not wait for a decoder or the catalogue: what the record holds serves.
        summary.focused = CBrowser::ReadStatusEntryFacts(info.focused, dateKind, false, false);
        // The caller's name replaces the one read from the entry, which is how the online root
        // comes to show the account's name. An empty name keeps the entry's own.
        if (!focusedName.empty())
            summary.focused->name = focusedName;
        if (auto* online = dynamic_cast<COnlineEntry*>(info.focused.GetEntryOrNull())) {
            // An online item's figures come from the service, not from a file here.
            summary.focused->viewable = !online->IsFolder(0);
            // The figures may not be known yet; the image text then stays as ReadStatusEntryFacts
            // left it rather than being cleared.
            if (const std::optional<OnlineEntryFigures> figures = online->GetKnownFigures())
                summary.focused->imageText =
                    FormatImageInfoText(figures->pageCount, figures->width, figures->height, figures->bitDepth);
        }
    }
    const CBrowser::StatusTexts built = CBrowser::BuildStatusTexts(summary);
    QStringList texts;
    for (const std::u16string& text : built)
        texts << QString::fromStdU16String(text);
    if (summary.focused) {
        // The online bar keeps 60 characters of the name, the star included.
        QString name = QString::fromStdU16String(summary.focused->name);
        if (!summary.focused->shortcutTarget.empty())
            name += QStringLiteral(" -> ") + QString::fromStdU16String(summary.focused->shortcutTarget);
        // Text 1 is the focused entry's name, rebuilt here with the shortcut target and the
        // pending changes mark. This has to follow BuildStatusTexts, whose own version of that
        // text it overwrites.
        texts[1] = ShownEntryName(name, summary.focused->pendingChanges);
    }
    return texts;
}

COnlineBrowserBar::COnlineBrowserBar(COnlineBrowser* pane, QWidget* parent) : QWidget(parent), m_pane(pane)
{
    setObjectName(QStringLiteral("Online Pane"));
    setAutoFillBackground(true);
    // The pane is a QMainWindow created without a parent. Reparenting makes it a plain child of
    // this bar, which from then on owns and deletes it.
    m_pane->setParent(this);
}

void COnlineBrowserBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout manages the pane, so its geometry has to be set by hand on each resize.
    m_pane->setGeometry(rect());
}

// Builds the whole widget tree but leaves the online tree and list to CreatePanes. m_requests has
// to exist before the pane is created, because the pane is handed its raw pointer; the destructor
// deletes the pane while m_requests is still alive. The local browser may be null, in which case
// the lower half holds just the header bar.
COnlineFileBrowserView::COnlineFileBrowserView(QWidget* parent, COptions* options, COnlineModel& model,
                                               CBrowser* localBrowser, OnlineStatusBar* statusBar,
                                               OnlineNavigationHistory* history)
    : QWidget(parent), m_options(options), m_model(model), m_browser(localBrowser), m_statusBar(statusBar),
      m_history(history), m_requests(std::make_unique<COnlineModelListRequests>(model))
{
    setObjectName(QStringLiteral("FileBrowserView"));
    setWindowTitle(QStringLiteral("FileBrowserView"));
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setObjectName(QStringLiteral("OnlineSlider"));
    // Dragging the handle can't fold either half away entirely. Together with the minimum height
    // set on the local pane, this keeps the header bar reachable at the bottom.
    m_splitter->setChildrenCollapsible(false);
    m_pane = new COnlineBrowser(options, &model, this, this, m_requests.get());
    m_paneBar = new COnlineBrowserBar(m_pane, m_splitter);
    m_paneBar->setMinimumHeight(0);
    m_localPane = new QWidget(m_splitter);
    m_localPane->setObjectName(QStringLiteral("LocalPane"));
    auto* local = new QVBoxLayout(m_localPane);
    local->setContentsMargins(0, 0, 0, 0);
    local->setSpacing(0);
    m_header = new CLocalHeaderBar(m_splitter, m_browser ? &m_browser->GetNotificationHub() : nullptr,
                                   &model.GetNotifier(), m_localPane);
    local->addWidget(m_header);
    if (m_browser) {
        // Embedded, the local browser gives up its own frame's minimum size and status bar.
        m_browser->setParent(m_localPane);
        m_browser->setMinimumSize(0, 0);
        m_browser->setWindowFlags(Qt::Widget);
        local->addWidget(m_browser, 1);
        m_browser->show();
    } else {
        local->addStretch(1);
    }
    m_localPane->setMinimumHeight(kLocalHeaderBarHeight);
    m_splitter->addWidget(m_paneBar);
    m_splitter->addWidget(m_localPane);
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 1);
    // Pulls the handle back when it is dragged too low. In a view 600 high, position 590 is cut to
    // 578; if both sizes add up to 595, the local pane gets the remaining 17. The total comes from
    // the sizes and not from the height, because the handle itself takes some pixels.
    connect(m_splitter, &QSplitter::splitterMoved, this, [this](int position, int) {
        const int limit = ClampOnlineSlider(position, m_splitter->height());
        if (limit != position) {
            const int total = m_splitter->sizes().value(0) + m_splitter->sizes().value(1);
            m_splitter->setSizes({limit, std::max(0, total - limit)});
        }
    });

    // The hooks capture this view, which is sound because the destructor deletes the header bar
    // before anything else they use. The transfer and sync rules stay in the free functions, so
    // the header bar and the registered commands give the same answers.
    LocalHeaderBarHooks hooks;
    hooks.canUpload = [this](int& source) { return CanUploadSelection(*this, m_model, source); };
    hooks.canDownload = [this](int& source) { return CanDownloadSelection(*this, m_model, source); };
    hooks.upload = [this](int source) { UploadSelection(*this, m_model, source); };
    hooks.download = [this](int source) { DownloadSelection(*this, m_model, source); };
    hooks.readFigures = [this](HeaderTransferFigures& figures) { return ReadTransferFigures(m_model, figures); };
    hooks.startFigures = [this] { StartTransferFigures(m_model); };
    hooks.resetFigures = [this] { ResetTransferFigures(m_model); };
    // The member is looked up when the hook runs and not when it is made, so a function passed to
    // SetSyncAllHook after construction still takes effect.
    hooks.syncAll = [this] {
        if (m_syncAll)
            m_syncAll();
        else
            SyncAllFoldersNow();
    };
    hooks.showTransferStatus = [this] {
        if (m_showTransferStatus)
            m_showTransferStatus();
    };
    m_header->SetHooks(std::move(hooks));
    RegisterFrameCommands();
    m_state = ReadState();
    CreateHandle({}, u"FileBrowserView", this);
    SetNextCmdTarget(nullptr);
}

COnlineFileBrowserView::~COnlineFileBrowserView()
{
    // The header bar leaves its observables first; the local browser goes with its pane.
    delete m_keyFilter.data(); // the frame may have taken it already
    delete m_header;
    m_header = nullptr;
    // Deleting the splitter takes both halves and the online pane with it. The pointers are
    // cleared because the command and focus methods test them, and may still be called while the
    // rest of the view goes down.
    delete m_splitter;
    m_splitter = nullptr;
    m_pane = nullptr;
    DestroyHandle();
}

void COnlineFileBrowserView::SetTransferStatusHook(std::function<void()> show)
{
    m_showTransferStatus = std::move(show);
}

// Replaces what the header bar's sync all does. The ID_ONLINE_SYNC_ALL command does not ask this
// hook and runs SyncAllFoldersNow directly.
void COnlineFileBrowserView::SetSyncAllHook(std::function<void()> syncAll)
{
    m_syncAll = std::move(syncAll);
}

void COnlineFileBrowserView::SetSharePageHook(std::function<void(const std::u16string& folderPath)> open)
{
    m_sharePage = std::move(open);
}

IOnlineListRequests& COnlineFileBrowserView::GetListRequests()
{
    return *m_requests;
}

// Returns a copy, so the options are unlocked again on return; without options, or when the lock
// yields nothing, the defaults apply. Ints 0 to 7 tell which local panes are shown, 8 and 9 hold
// the left and right column widths, 10 the bottom pane's height, 11 and 12 the tree's visibility
// and width, 13 the slider position and 14 the tree pane's border.
COnlineFileBrowserView::WindowState COnlineFileBrowserView::ReadState() const
{
    WindowState state = COnlineOptions::kDefaultWindowState;
    if (m_options) {
        auto ref = m_options->GetOnlineOptions();
        auto guard = ref.GetGuard();
        if (const COnlineOptions* online = guard.Lock())
            state = online->OnlineModeWindowState4;
    }
    return state;
}

// The member is updated even when there are no options to write to, so the view's own copy stays
// current.
void COnlineFileBrowserView::WriteState(const WindowState& state)
{
    m_state = state;
    if (!m_options)
        return;
    auto ref = m_options->GetOnlineOptions();
    auto guard = ref.GetGuard();
    if (COnlineOptions* online = guard.Lock())
        online->OnlineModeWindowState4 = state;
}

// Safe to call again: once the panes exist it returns true at once. When the online pane can't
// build its windows, m_created stays false, so a later call tries anew and SaveLayout does not
// store the sizes of a half-built view.
bool COnlineFileBrowserView::CreatePanes()
{
    if (m_created)
        return true;
    m_state = ReadState();
    const int treeWidth = OnlineTreeWidthFor(m_state[12], ScreenDpiX());
    if (!m_pane->CreatePanes(treeWidth))
        return false;
    // Local files dropped on the tree become entries of the family's data manager.
    if (COnlineFolderTreeCtrl* tree = m_pane->GetTree(); tree && m_browser) {
        // The lambda holds the data manager by raw pointer, so the manager has to outlive the tree
        // control.
        if (IShellDataManager* data = m_browser->GetFrameDataManager())
            tree->SetLocalEntryMaker([data](const std::u16string& path) { return data->GetEntryFromPath(path); });
    }
    if (COnlineFolderTreeCtrl* tree = m_pane->GetTree()) {
        // An empty local path tells EditSyncPair that the online folder is the one to edit. The
        // tree names a pair to remove by its record id, while the list below names it by its
        // online path.
        tree->SetSyncSettingsDialog([this](const std::u16string& path) { EditSyncPair({}, path); });
        tree->SetRemoveSync([this](std::uint32_t id) { RemoveSyncPair(id); });
        tree->SetShareDialog([this](const DirEntryRefCountPtr& folder) {
            if (m_sharePage && !folder.IsNull())
                m_sharePage(folder->GetPath());
        });
    }
    if (COnlineFileListCtrl* list = m_pane->GetList()) {
        list->SetSharePageHook([this](const std::u16string& folderPath) {
            if (m_sharePage)
                m_sharePage(folderPath);
        });
        list->SetSyncHooks([this](const std::u16string& path) { EditSyncPair({}, path); },
                           [this](const std::u16string& path) { RemoveOnlineSyncPair(path); });
    }
    m_header->StartTimers();
    m_created = true;
    RestoreLayout();
    return true;
}

// Maps an int of the window state to the local browser's pane. The result is null without a
// browser, for an index outside 0 to 7, or for a pane the browser doesn't have, so callers must
// test it.
QWidget* COnlineFileBrowserView::LocalPaneOf(int index) const
{
    if (!m_browser || index < 0 || index >= 8)
        return nullptr;
    return m_browser->GetPane(kStatePanes[index]);
}

// Reads the state afresh instead of using m_state, so a state changed in the options meanwhile is
// the one applied. Sizes of zero or less mean nothing is stored, and the current size is left
// alone.
void COnlineFileBrowserView::RestoreLayout()
{
    const WindowState state = ReadState();
    m_state = state;
    if (m_browser) {
        QList<QDockWidget*> left;
        QList<int> leftWidths;
        QList<QDockWidget*> right;
        QList<int> rightWidths;
        for (int index = 0; index < 8; ++index) {
            auto* pane = qobject_cast<QDockWidget*>(LocalPaneOf(index));
            if (!pane)
                continue;
            // Only the floatable flag is taken away, so the other features the pane came with
            // survive. A floating pane would belong to neither column, and the stored widths could
            // not describe it.
            pane->setFeatures(pane->features() & ~QDockWidget::DockWidgetFloatable);
            const bool rightColumn = index == 1 || index == 3 || index == 5;
            // Ints 8 and 9 are the widths of these columns, so each pane goes back to its own.
            const Qt::DockWidgetArea side = index == 7    ? Qt::BottomDockWidgetArea
                                            : rightColumn ? Qt::RightDockWidgetArea
                                                          : Qt::LeftDockWidgetArea;
            if (m_browser->dockWidgetArea(pane) != side) {
                // The side is added to the allowed areas before the move, since a pane may have
                // been set up without it.
                pane->setAllowedAreas(pane->allowedAreas() | side);
                m_browser->addDockWidget(side, pane);
            }
            pane->setVisible(state[static_cast<std::size_t>(index)] != 0);
            if (index == 7) {
                if (state[10] > 0)
                    m_browser->resizeDocks({pane}, {state[10]}, Qt::Vertical);
            } else if (rightColumn && state[9] > 0) {
                // Panes of a column are gathered first and resized in one call after the loop,
                // each asking for the same width. With int 8 at 250 and panes 0 and 4 present, the
                // call gets both panes with 250 and 250. The bottom pane stands alone and is
                // resized at once.
                right.push_back(pane);
                rightWidths.push_back(state[9]);
            } else if (!rightColumn && state[8] > 0) {
                left.push_back(pane);
                leftWidths.push_back(state[8]);
            }
        }
        if (!left.isEmpty())
            m_browser->resizeDocks(left, leftWidths, Qt::Horizontal);
        if (!right.isEmpty())
            m_browser->resizeDocks(right, rightWidths, Qt::Horizontal);
        // QMainWindow makes a status bar when asked for one it lacks, so the pointer is there to
        // hide either way. The online mode shows its own status bar instead.
        if (QStatusBar* status = m_browser->statusBar())
            status->hide();
    }
    m_paneBar->show();
    m_header->show();
    m_pane->RestoreLayout(state[11] != 0, OnlineTreeWidthFor(state[12], ScreenDpiX()));
    if (state[13] > 0) {
        const QList<int> sizes = m_splitter->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        // Before the first layout the sizes can add up to zero, and clamping against that would
        // throw the stored position away. The widget's own height then gives the proportion, with
        // at least 1 left for the local pane. Otherwise a stored 590 in a total of 600 becomes 578
        // and 22.
        if (total > 0) {
            const int online = ClampOnlineSlider(state[13], total);
            m_splitter->setSizes({online, total - online});
        } else {
            m_splitter->setSizes({state[13], std::max(1, height() - state[13])});
        }
    }
}

// Skipped while the view is hidden or its panes were not created, since the widgets then have no
// meaningful sizes. It starts from the stored state, so ints not measured here keep their earlier
// values.
void COnlineFileBrowserView::SaveLayout()
{
    if (!isVisible() || !m_created)
        return;
    WindowState state = ReadState();
    // The sizes kept are the panes' own (client size plus the border allowance), so that the next
    // run restores exactly what it saves.
    COnlineFolderTreeBar* treeBar = m_pane->GetTreeBar();
    // The border is what the tree bar has beyond its inner widget: 230 against 226 gives 4.
    if (treeBar && !treeBar->isHidden() && treeBar->widget())
        state[14] = std::max(0, treeBar->width() - treeBar->widget()->width());
    for (int index = 0; index < 8; ++index) {
        // isHidden tells whether this pane itself was hidden, whereas isVisible would also depend
        // on its parents being on screen.
        if (QWidget* pane = LocalPaneOf(index))
            state[static_cast<std::size_t>(index)] = pane->isHidden() ? 0 : 1;
    }
    // A hidden pane has no size of its own: it keeps the stored one.
    const auto shown = [](QWidget* pane) { return pane && !pane->isHidden() ? pane : nullptr; };
    if (QWidget* tree = shown(LocalPaneOf(0)))
        state[8] = tree->width();
    // One int serves the whole right column, so one shown pane is enough to measure it: pane 1 if
    // it is shown, else pane 3. If both are hidden the stored width stays.
    QWidget* category = shown(LocalPaneOf(1));
    if (QWidget* column = category ? category : shown(LocalPaneOf(3)))
        state[9] = column->width();
    if (QWidget* basket = shown(LocalPaneOf(7)))
        state[10] = basket->height();
    int treeWidth = 0;
    // GetPaneState answers whether the tree is shown and fills in the width through its argument.
    // The width is stored for a shown tree alone, so hiding the tree does not lose the size it
    // comes back with.
    state[11] = m_pane->GetPaneState(treeWidth) ? 1 : 0;
    if (state[11])
        state[12] = treeWidth;
    state[13] = m_splitter->sizes().value(0);
    WriteState(state);
}

void COnlineFileBrowserView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_splitter->setGeometry(rect());
}

// The first target that takes the message ends the search. A command that both halves know
// therefore goes to the online pane, and the handlers from RegisterFrameCommands run when neither
// half took it.
BOOL COnlineFileBrowserView::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo)
{
    if (m_pane && m_pane->OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    if (m_browser && m_browser->OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    return CCmdTarget::OnCmdMsg(id, code, extra, handlerInfo);
}

BOOL COnlineFileBrowserView::PreTranslateMessage(MSG* msg)
{
    // Keypad keys are dealt with before the focus is looked at, so they reach the quick search box
    // from either half of the view.
    if (msg && msg->message == WM_KEYDOWN && msg->wParam >= 0x60 && msg->wParam <= 0x6F) {
        const std::u16string characters = KeypadCharacters(msg->wParam);
        QWidget* box = nullptr;
        // A set m_quickSearch hook decides alone: when it returns null, the local browser is not
        // searched for a box. Without the hook the first visible child carrying the quickSearchBox
        // property is taken.
        if (m_quickSearch) {
            box = m_quickSearch();
        } else if (m_browser) {
            for (QWidget* child : m_browser->findChildren<QWidget*>()) {
                if (child->isVisible() && child->property("quickSearchBox").toBool()) {
                    box = child;
                    break;
                }
            }
        }
        if (box && !characters.empty()) {
            const QString text = QString::fromStdU16String(characters);
            // The event carries text but no key code, so the box inserts the character. Qt's event
            // queue owns a posted event and deletes it, and returning TRUE keeps the original key
            // from being handled a second time.
            QCoreApplication::postEvent(box, new QKeyEvent(QEvent::KeyPress, 0, Qt::KeypadModifier, text));
            return TRUE;
        }
    }
    // WM_SYSKEYDOWN is included for shortcuts pressed with Alt. Outside the online pane the
    // message is passed on untouched.
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) || GetFocusPane() != kOnlinePane)
        return FALSE; // the local browser's own keys
    // Keys typed into an editor of the online pane are the editor's.
    if (qobject_cast<QLineEdit*>(QApplication::focusWidget()) || qobject_cast<QComboBox*>(QApplication::focusWidget()))
        return FALSE;
    // A shortcut of the shared table goes through the routing, never straight to the local browser.
    if (!m_browser)
        return FALSE;
    // The table is fetched for each key, so changed shortcuts apply without a restart. A match
    // goes to m_commands and from there, through the chain InstallCommandRouting sets up, to
    // OnCmdMsg of this view.
    const std::vector<ACCEL> table = m_browser->GetAccelerators();
    return ::TranslateAccelerator(&m_commands, table, msg);
}

void COnlineFileBrowserView::RegisterFrameCommands()
{
    OnUpdateCommandUI(ID_ONLINE_DOWNLOAD, [this](CCmdUI* ui) {
        int source = 0;
        ui->Enable(CanDownloadSelection(*this, m_model, source) ? TRUE : FALSE);
    });
    OnCommand(ID_ONLINE_DOWNLOAD, [this] {
        int source = 0;
        // Asks again even though the update handler disables the command, because a shortcut may
        // arrive without an update before it. The same call fills in the source that the download
        // works from.
        if (CanDownloadSelection(*this, m_model, source))
            DownloadSelection(*this, m_model, source);
    });
    OnUpdateCommandUI(ID_ONLINE_UPLOAD, [this](CCmdUI* ui) {
        int source = 0;
        ui->Enable(CanUploadSelection(*this, m_model, source) ? TRUE : FALSE);
    });
    OnCommand(ID_ONLINE_UPLOAD, [this] {
        int source = 0;
        CanUploadSelection(*this, m_model, source);
        UploadSelection(*this, m_model, source);
    });
    // Both commands need an account, so they are greyed while nobody is signed in.
    for (UINT id : {ID_ONLINE_MANAGE_SYNC, ID_ONLINE_SYNC_ALL})
        OnUpdateCommandUI(id, [this](CCmdUI* ui) { ui->Enable(m_model.IsSignedIn() ? TRUE : FALSE); });
    OnCommand(ID_ONLINE_MANAGE_SYNC, [this] { ManageSyncFolders(); });
    OnCommand(ID_ONLINE_SYNC_ALL, [this] { SyncAllFoldersNow(); });
    OnCommand(ID_ONLINE_TRANSFER_STATUS, [this] {
        if (m_showTransferStatus)
            m_showTransferStatus();
    });
}

void COnlineFileBrowserView::InstallCommandRouting(QWidget* frame)
{
    // Commands outside the routing tables: the view (online pane, local browser, its own).
    m_commands.SetNextCmdTarget(this);
    if (m_browser) {
        // The shared menu and tool bar name commands for the pane with the focus.
        if (QWidget* menu = m_browser->GetMenuAndModeBar())
            orquil::widgets::AttachCommandTarget(menu, &m_commands);
        if (QWidget* bar = m_browser->GetMainToolBar())
            orquil::widgets::AttachCommandTarget(bar, &m_commands);
    }
    // The filter is installed once: later calls keep the first frame's filter, and a null frame
    // leaves the shortcuts unfiltered.
    if (frame && !m_keyFilter)
        m_keyFilter = new orquil::widgets::CPreTranslateFilter(frame, this);
}

// The online bar is tested first because it lies within this view too. What remains inside the
// view, the header bar and the splitter handle included, counts as the local pane.
IOnlineFileBrowserHost::FocusPane COnlineFileBrowserView::GetFocusPane()
{
    const QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return kNoFocus;
    if (IsWithin(focus, m_paneBar))
        return kOnlinePane;
    if (IsWithin(focus, this))
        return kLocalPane;
    return kOtherWindow;
}

BOOL COnlineFileBrowserView::RouteViewCommand(UINT id, int code, void* extra)
{
    return OnCmdMsg(id, code, extra, nullptr);
}

// Bypasses the online pane, for commands that must reach the local browser whatever has the focus.
// RouteOnlinePane is the counterpart for the upper half.
BOOL COnlineFileBrowserView::RouteLocalCommand(UINT id, int code, void* extra)
{
    return m_browser ? m_browser->OnCmdMsg(id, code, extra, nullptr) : FALSE;
}

bool COnlineFileBrowserView::SendCommandToFileView(UINT id)
{
    if (!m_browser)
        return false;
    // A guarded pointer, because the command may delete the focused widget while it rebuilds the
    // list; the focus is then simply not restored.
    QPointer<QWidget> focus = QApplication::focusWidget();
    const bool handled = m_browser->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr) != FALSE;
    // The view mode switches rebuild the list; the focus goes back where it was.
    if (id >= 2009 && id <= 2015 && focus)
        focus->setFocus();
    return handled;
}

BOOL COnlineFileBrowserView::RouteOnlinePane(UINT id, int code, void* extra)
{
    return m_pane ? m_pane->OnCmdMsg(id, code, extra, nullptr) : FALSE;
}

// Kind 6 asks the local browser for its selection. Anything but exactly one entry, or an entry
// that is no folder, gives a null reference, which the sync commands take as nothing to act on.
DirEntryRefCountPtr COnlineFileBrowserView::SingleSelectedFolder()
{
    CDirRefTable selected;
    GetLocalEntries(6, selected);
    if (selected.GetCount() != 1)
        return {};
    DirEntryRefCountPtr entry = selected.GetAt(0);
    return entry && entry->IsFolder(1, true) ? entry : DirEntryRefCountPtr();
}

// Serves both sync commands of the local pane. Editing is offered for a folder not synced yet or
// for one that is itself a sync folder, the latter under a different text; the other command needs
// the folder to be a sync folder itself. Without a single folder the status stays SYNCSTATUS_NONE
// and both are greyed.
void COnlineFileBrowserView::UpdateLocalSync(CCmdUI* ui)
{
    const DirEntryRefCountPtr folder = SingleSelectedFolder();
    std::int32_t status = SYNCSTATUS_NONE;
    bool syncFolder = false;
    if (folder && m_options) {
        auto ref = m_options->GetOnlineOptions();
        auto guard = ref.GetGuard();
        if (const COnlineOptions* online = guard.Lock()) {
            auto entry = std::make_shared<ViewSyncEntry>(folder);
            // The status object points into the options' own sync list, so the computation has to
            // finish before the guard goes out of scope.
            LocalDeSyncStatus sync(entry, &online->GetSyncList());
            sync.Compute();
            status = sync.m_status;
            syncFolder = IsLocalSyncFolder(entry.get(), &online->GetSyncList());
        }
    }
    if (ui->m_nID == ID_ONLINE_EDIT_SYNC) {
        ui->Enable(status == SYNCSTATUS_NOTSYNCED || status == SYNCSTATUS_SYNCFOLDER ? TRUE : FALSE);
        if (status == SYNCSTATUS_SYNCFOLDER)
            ui->SetText(orquil::lang::LoadString(22216));
    } else {
        ui->Enable(syncFolder ? TRUE : FALSE);
    }
}

// True means the command was taken, not that a pair changed: it is also returned when no record
// was found or the removal was declined. False is left for having no single folder, or no options
// to remove from.
bool COnlineFileBrowserView::RunLocalSync(UINT id)
{
    const DirEntryRefCountPtr folder = SingleSelectedFolder();
    if (!folder)
        return false;
    const std::u16string path = folder->GetPath(true);
    if (id == ID_ONLINE_EDIT_SYNC) {
        if (m_editSync)
            m_editSync(path);
        else
            EditSyncPair(path, {});
        return true;
    }
    if (!m_options)
        return false;
    ChangeSyncList([&](COnlineSyncList& list, const SyncEditHooks& hooks) {
        // Stored with or without the closing separator.
        std::uint32_t record = list.FindByLocalPath(path + u"/");
        if (!record)
            record = list.FindByLocalPath(path);
        if (!record)
            record = list.FindByLocalPath(path + u"\\");
        // Record 0 means not found. For "/p/Trip" the lookups are "/p/Trip/", then "/p/Trip", then
        // the form with a backslash, and the first hit counts. Returning false makes
        // ChangeSyncList drop its copy without saving.
        return record != 0 && RemoveSyncFolder(this, list, record, hooks);
    });
    return true;
}

bool COnlineFileBrowserView::IsLocalPaneExpanded()
{
    return m_header && m_header->IsLocalPaneExpanded();
}

void COnlineFileBrowserView::SetLocalPaneExpanded(bool expanded)
{
    if (m_header)
        m_header->SetLocalPaneExpanded(expanded);
}

// Having no current folder counts as being at the root, so callers need not treat that case
// separately.
bool COnlineFileBrowserView::IsOnlineAtRoot()
{
    const OnlineNodePtr current = m_model.GetCurrentFolder();
    return !current || current->IsRoot() || current == m_model.GetDataTree().GetRoot();
}

// Gives -1 when the focus lies outside the local half, so a pane code always means a pane the user
// is in.
int COnlineFileBrowserView::GetLocalFocusCode()
{
    if (!m_browser || GetFocusPane() != kLocalPane)
        return -1;
    return m_browser->GetFocusedPane();
}

// Without a local browser the table is left as it came, so callers should pass in an empty one.
void COnlineFileBrowserView::GetLocalEntries(int kind, CDirRefTable& entries)
{
    if (m_browser)
        m_browser->GetEntries(kind, entries, 1);
}

// Looks at what the local browser is showing and not at what is selected in it.
bool COnlineFileBrowserView::IsLocalScopeSingleFolder()
{
    if (!m_browser)
        return false;
    const CDirRefTable& scope = m_browser->GetScope();
    if (scope.GetCount() != 1)
        return false;
    DirEntryRefCountPtr entry = scope.GetAt(0);
    return entry && entry->IsFolder(0);
}

DirEntryRefCountPtr COnlineFileBrowserView::GetLocalTargetFolder()
{
    DirEntryRefCountPtr folder;
    if (m_browser)
        m_browser->GetCurrentFolder(folder);
    return folder;
}

IOnlineTransferView::OnlineFocus COnlineFileBrowserView::GetOnlineFocus()
{
    QWidget* child = m_pane ? m_pane->GetFocusedChild() : nullptr;
    if (!child)
        return kOnlineNone;
    // GetFocusedChild returns the tree pane or the list window, so a child that isn't the tree
    // pane is the list.
    return child == m_pane->GetTreeBar() ? kOnlineTree : kOnlineList;
}

bool COnlineFileBrowserView::GetTreeTarget(DirEntryRefCountPtr& entry)
{
    COnlineFolderTreeCtrl* tree = m_pane ? m_pane->GetTree() : nullptr;
    IOnlineFolderNode* node = tree ? tree->GetItemNode(tree->GetTargetItem()) : nullptr;
    // Headers and busy rows stand for no usable folder, and neither does an empty target, so no
    // entry is handed out for them.
    if (!node || node->IsHeader() || node->IsBusy())
        return false;
    entry = node->GetEntry();
    return static_cast<bool>(entry);
}

// allIncluded is set before the first return, so it is defined even without a list window. Entries
// are appended and the result tests the whole table, so it tells about the selection only if the
// table came in empty.
bool COnlineFileBrowserView::GetListSelection(CDirRefTable& entries, bool skipBusy, bool& allIncluded)
{
    allIncluded = true;
    COnlineFileListWrapperWnd* wrapper = m_pane ? m_pane->GetListWrapper() : nullptr;
    if (!wrapper)
        return false;
    std::vector<DirEntryRefCountPtr> selected;
    wrapper->GetSelectedEntries(selected, skipBusy, allIncluded);
    for (const DirEntryRefCountPtr& entry : selected)
        entries.Add(entry);
    return entries.GetCount() > 0;
}

bool COnlineFileBrowserView::IsUploadableFile(const DirEntryRefCountPtr& entry)
{
    // A set filter replaces the checks below and gets the entry even when it is null.
    if (m_uploadFilter)
        return m_uploadFilter(entry);
    if (!entry)
        return false;
    // The command offers what the upload then sends: the manager's own filter decides.
    if (auto* manager = dynamic_cast<COnlineManager*>(&m_model))
        return !entry->IsFolder(0) && manager->IsUploadableFile(entry->GetPath());
    // Reached when the model is not a COnlineManager, so there is no upload filter to ask:
    // pictures and videos are then accepted.
    return entry->IsImage() || entry->IsVideo();
}

bool COnlineFileBrowserView::CanReceiveFiles(const DirEntryRefCountPtr& folder)
{
    // The leading colons pick the free function of the same name; without them the method would
    // call itself without end.
    return ::CanReceiveFiles(folder);
}

// Entries the data tree has no node for are skipped, and the rest still download. When none is
// left, DownloadNodes returns false.
bool COnlineFileBrowserView::DownloadEntries(const CDirRefTable& items, const DirEntryRefCountPtr& folder)
{
    std::vector<OnlineNodePtr> nodes;
    for (int i = 0; i < items.GetCount(); ++i) {
        if (OnlineNodePtr node = m_model.GetDataTree().FindNodeByEntry(items.GetAt(i)))
            nodes.push_back(node);
    }
    return DownloadNodes(nodes, folder);
}

// Both download routes end here. It needs a model that is a COnlineManager, a target folder and at
// least one node, and it reports success when StartDownloads returns something other than 0.
bool COnlineFileBrowserView::DownloadNodes(const std::vector<OnlineNodePtr>& nodes, const DirEntryRefCountPtr& folder)
{
    auto* manager = dynamic_cast<COnlineManager*>(&m_model);
    if (!manager || !folder || nodes.empty())
        return false;
    return manager->StartDownloads(nodes, folder->GetPath()) != 0;
}

bool COnlineFileBrowserView::IsOnlineDownloadTarget(const DirEntryRefCountPtr& folder)
{
    return m_model.IsSignedIn() && CanReceiveFiles(folder);
}

bool COnlineFileBrowserView::DownloadOnlineItemsToFolder(const QByteArray& block, const DirEntryRefCountPtr& folder)
{
    if (!IsOnlineDownloadTarget(folder))
        return false;
    // A damaged block brings nothing.
    const std::vector<OnlineClipboardFileItem> items =
        DecodeOnlineItems(std::string(block.constData(), static_cast<std::size_t>(block.size())));
    // Only items this family's data tree knows: a foreign or made-up path downloads nothing.
    std::vector<OnlineNodePtr> nodes;
    for (const OnlineClipboardFileItem& item : items) {
        // The root is refused as an item, so a dropped block can't ask for the whole account at
        // once.
        if (OnlineNodePtr node = m_model.GetDataTree().FindNodeByPath(item.Path); node && !node->IsRoot())
            nodes.push_back(node);
    }
    return DownloadNodes(nodes, folder);
}

// The info is cleared first, so a false return leaves nothing of an earlier selection behind. With
// the focus in the online pane that pane answers; otherwise kind 0 of the local browser gives the
// total count and kind 6 the selection.
bool COnlineFileBrowserView::GetSelectionInfo(OnlineSelectionInfo& info)
{
    info = OnlineSelectionInfo();
    const FocusPane pane = GetFocusPane();
    if (pane == kNoFocus || pane == kOtherWindow)
        return false;
    if (pane == kOnlinePane)
        return m_pane->GetSelectionInfo(info);
    if (!m_browser)
        return false;
    CDirRefTable all;
    m_browser->GetEntries(0, all, 0);
    info.count = all.GetCount();
    m_browser->GetEntries(6, info.selected, 1);
    m_browser->GetFocusedEntry(info.focused, 0);
    if (const DirEntryRefCountPtr folder = GetLocalTargetFolder())
        info.scopeText = folder->GetName();
    return true;
}

// Prefers the exact local widget, then the online tree or list, and falls back to the last
// remembered focus when neither half has it.
QWidget* COnlineFileBrowserView::GetFocusToRestore() const
{
    QWidget* focus = QApplication::focusWidget();
    if (m_browser && focus && IsWithin(focus, m_browser))
        return focus;
    if (QWidget* child = m_pane ? m_pane->GetFocusedChild() : nullptr)
        return child;
    return m_lastFocus.data();
}

void COnlineFileBrowserView::UpdateSelectionInfo()
{
    if (!m_statusBar)
        return;
    OnlineSelectionInfo info;
    if (!GetSelectionInfo(info)) {
        // No list to ask: the file view's panes all the same, not the web view's figures.
        m_statusBar->ShowSelectionLayout();
        return;
    }
    int dateKind = 0;
    if (m_options) {
        auto group = m_options->GetBrowserOptions();
        auto guard = group.GetGuard();
        if (const CBrowserOptions* values = guard.Lock())
            dateKind = static_cast<int>(values->StatusbarDateType);
    }
    // The icon belongs to the one entry the texts describe.
    const QIcon icon = info.selected.GetCount() < 2 ? StatusEntryIcon(info.focused) : QIcon();
    // The icon test, fewer than two selected, matches the branch in SelectionTexts that describes
    // the focused entry, so icon and name belong together. Change both limits or neither.
    m_statusBar->UpdateSelectionInfo(SelectionTexts(info, dateKind, GetEntryDisplayPath(info.focused)), icon);
}

LRESULT COnlineFileBrowserView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ONLINE_STATUS_SELECTION) {
        UpdateSelectionInfo();
        return 0;
    }
    return CWindowBase::WindowProc(message, wParam, lParam);
}

std::u16string COnlineFileBrowserView::GetEntryDisplayPath(const DirEntryRefCountPtr& entry) const
{
    if (entry.IsNull())
        return {};
    // The root's own name is the account's folder on the service, not what the user knows it by.
    if (entry->GetPath() == m_model.GetRootPath()) {
        // An account name may be missing, for instance before it is known; the root then shows its
        // entry name like any other folder.
        const std::u16string account = m_model.GetAccountDisplayName();
        if (!account.empty())
            return account;
    }
    return entry->GetName();
}

// Polls first and reads afterwards, since the figures copied below come from that poll. On false,
// when the model is no COnlineManager, the caller's figures are untouched.
bool ReadTransferFigures(COnlineModel& model, HeaderTransferFigures& figures)
{
    auto* manager = dynamic_cast<COnlineManager*>(&model);
    if (!manager)
        return false;
    // Not quiet: the transfer status window hears of every item the poll moved on, so its rows
    // show the bytes, speed and time left while the transfers run.
    manager->PollProgress(0, true, false);
    figures = HeaderTransferFigures();
    // Runs once for uploads and once for downloads. The job totals add up over both lists, which
    // is why the figures are reset just before, while bytes, rate and time left stay apart for
    // each direction.
    const auto fill = [&figures](TransferItemList& list, const COnlineTransferController::TransferFigures& polled,
                                 HeaderTransferDirection& direction) {
        std::vector<std::int32_t> ids;
        figures.totalJobs += list.GetAllIds(ids);
        figures.finishedJobs += list.CountInState(1);
        // Items in state 1 count as finished and so are not among these jobs. Three uploads in
        // state 0 and two in state 1 give a finished count of 2 and an upload job count of 3.
        for (std::int32_t state : {0, 2, 3, 4, 6, 7})
            direction.jobs += list.CountInState(state);
        direction.active = list.CountActive(nullptr);
        direction.bytesTotal = polled.bytesTotal;
        direction.bytesDone = polled.bytesDone;
        direction.secondsLeft = polled.secondsLeft;
        direction.rate = polled.rate;
    };
    fill(manager->GetUploadList(), manager->GetUploadFigures(), figures.uploads);
    fill(manager->GetDownloadList(), manager->GetDownloadFigures(), figures.downloads);
    return true;
}

void StartTransferFigures(COnlineModel& model)
{
    if (auto* manager = dynamic_cast<COnlineManager*>(&model))
        manager->StartTransferStatistics();
}

void ResetTransferFigures(COnlineModel& model)
{
    // The remaining time of a later run is not estimated from this one's count and start.
    if (auto* manager = dynamic_cast<COnlineManager*>(&model))
        manager->ResetTransferStatistics();
}

// The one path by which this view edits the sync list: copy the list, run the change on the copy,
// store and save it, then announce the pairs touched. When the change returns false, nothing is
// stored or announced, so callers return false for a cancelled or pointless edit.
bool COnlineFileBrowserView::ChangeSyncList(const std::function<bool(COnlineSyncList&, const SyncEditHooks&)>& change)
{
    if (!m_options)
        return false;
    // Dialogs, questions and runs take their time: they work on a copy, the options unlocked.
    COnlineSyncList copy;
    {
        auto ref = m_options->GetOnlineOptions();
        auto guard = ref.GetGuard();
        const COnlineOptions* online = guard.Lock();
        if (!online)
            return false;
        copy = online->GetSyncList();
    }
    std::vector<SyncFolderRec> changedPairs;
    // MakeSyncEditHooks takes the options guard itself, so it is called after the block above has
    // released its own.
    SyncEditHooks hooks = MakeSyncEditHooks();
    // The lambda refers to a local vector, so a change function must not keep the hooks beyond its
    // own call.
    hooks.changed = [&changedPairs](const SyncFolderRec& record) { changedPairs.push_back(record); };
    if (!change(copy, hooks))
        return false;
    {
        auto ref = m_options->GetOnlineOptions();
        auto guard = ref.GetGuard();
        if (COnlineOptions* online = guard.Lock()) {
            online->GetSyncList() = copy;
            online->GetSyncList().Save(online->GetSyncListPath());
        }
    }
    // Announced after the new list is stored and the guard released, so views that redraw on it
    // read the new state.
    AnnounceSyncPairs(changedPairs);
    return true;
}

void COnlineFileBrowserView::SyncAllFoldersNow()
{
    if (!m_model.IsSignedIn())
        return;
    ChangeSyncList([this](COnlineSyncList& list, const SyncEditHooks& hooks) {
        ::SyncAllFoldersNow(this, list, hooks);
        // True in any case, so whatever the run recorded in the list is saved.
        return true;
    });
}

// Hooks with nothing behind them stay empty: there is no runner without a COnlineManager, and no
// own confirmation unless one was set here.
SyncEditHooks COnlineFileBrowserView::MakeSyncEditHooks()
{
    SyncEditHooks hooks;
    hooks.runDialog = m_runDialog;
    if (m_confirm)
        hooks.confirmRemove = [this](const SyncFolderRec& record) { return m_confirm(record.LocalPath); };
    if (auto* manager = dynamic_cast<COnlineManager*>(&m_model))
        hooks.runner = [manager](const std::vector<SyncFolderRec>& records) { return manager->RunSyncRecords(records); };
    if (m_options) {
        auto ref = m_options->GetOnlineOptions();
        auto guard = ref.GetGuard();
        if (const COnlineOptions* online = guard.Lock())
            hooks.defaultUploadType = static_cast<int>(online->OnlineUploadType2);
    }
    return hooks;
}

// The path is first turned into the form the sync list stores, because a lookup with the full
// online path would not match. Id 0 means no such pair, and nothing is changed.
bool COnlineFileBrowserView::RemoveOnlineSyncPair(const std::u16string& onlinePath)
{
    const std::u16string syncForm = SyncListPathOf(&m_model, onlinePath);
    return ChangeSyncList([this, &syncForm](COnlineSyncList& list, const SyncEditHooks& hooks) {
        const std::uint32_t id = list.FindByOnlinePath(syncForm);
        return id != 0 && RemoveSyncFolder(this, list, id, hooks);
    });
}

bool COnlineFileBrowserView::RemoveSyncPair(std::uint32_t id)
{
    return ChangeSyncList(
        [this, id](COnlineSyncList& list, const SyncEditHooks& hooks) { return RemoveSyncFolder(this, list, id, hooks); });
}

// One of the two paths decides the direction: an empty local path edits the pair of the online
// folder, otherwise the local folder is added and the online path plays no part.
bool COnlineFileBrowserView::EditSyncPair(const std::u16string& localPath, const std::u16string& onlinePath)
{
    const std::u16string syncForm = SyncListPathOf(&m_model, onlinePath);
    return ChangeSyncList([&](COnlineSyncList& list, const SyncEditHooks& hooks) {
        return localPath.empty() ? EditOnlineFolderSync(this, list, syncForm, hooks)
                                 : AddLocalFolderToSyncList(this, list, localPath, hooks);
    });
}

void COnlineFileBrowserView::AnnounceSyncPairs(const std::vector<SyncFolderRec>& pairs)
{
    // The online views show the folder's sync state afresh.
    const OnlineNodePtr root = m_model.GetDataTree().GetRoot();
    if (!root)
        return;
    for (const SyncFolderRec& pair : pairs) {
        if (pair.OnlinePath.empty())
            continue;
        // Sync pairs hold their online path relative to the root, so the root's path is put in
        // front: "/acct" and "Trips/2020" give "/acct/Trips/2020". A folder the data tree doesn't
        // know has no node to refresh and is passed over.
        if (const OnlineNodePtr node = m_model.GetDataTree().FindNodeByPath(root->GetPath() + u"/" + pair.OnlinePath))
            m_model.GetNotifier().NotifyNodeChanged(node, false, false, true);
    }
}

void COnlineFileBrowserView::ManageSyncFolders()
{
    // The dialog changes the list at once; what it leaves is kept, Cancel or not.
    ChangeSyncList([this](COnlineSyncList& list, const SyncEditHooks& hooks) {
        // The dialog edits ChangeSyncList's copy, so the options stay unlocked while it is open.
        // The sign-in state goes in as a function because it can change during that time.
        COnlineSyncManageDlg dialog(this, list, [this] { return m_model.IsSignedIn(); }, hooks.runner);
        dialog.SetEditHooks(hooks);
        dialog.SetAccountName(m_model.GetAccountDisplayName());
        // A set m_runDialog takes the place of exec, and the dialog is then shown however that
        // function chooses.
        if (m_runDialog)
            m_runDialog(dialog);
        else
            dialog.exec();
        return true;
    });
}
