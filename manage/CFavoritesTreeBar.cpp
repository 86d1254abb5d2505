// The favourites and private-folder panes of the Manage frame.

#include "browser/CFavoritesTreeCtrl.h"
#include "browser/CFolderTree.h"
#include "browser/CFolderTreeDialogs.h"
#include "browser/TreeStates.h"
#include "filemodel/data/CDataManager.h"
#include "manage/CBrowser.h"
#include "manage/CFramePaneBar.h"
#include "manage/NewShortcutWizardScope.h"
#include "options/COptions.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/ColorSchemes.h"
#include "ui/bars/COrquilToolBar.h"

#include <QAction>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <set>

namespace {

constexpr int kTreeId = 1692;
constexpr DWORD kCommandNewFolder = 2025;
constexpr DWORD kCommandNewShortcut = 2026;
constexpr DWORD kCommandDelete = 2031;
constexpr DWORD kCommandRename = 2032;
constexpr DWORD kCommandCut = 2103;
constexpr DWORD kCommandCopy = 2104;
constexpr DWORD kCommandPaste = 2105;

// The private-folder bars alive at the moment, entered by the constructor and taken out by the
// destructor, so that opening or closing the folder can reach the bars of all frames.
std::set<CPrivateFolderTreeBar*>& LivePrivateBars()
{
    static std::set<CPrivateFolderTreeBar*> bars;
    return bars;
}

/// The model over the data manager's root, as the frame's trees read the options.
std::unique_ptr<CFolderTree> MakeModel(CBrowser* browser, CDataManager* dataManager)
{
    return MakeFolderTreeAsOptionsSay(browser->GetOptions(), dataManager->GetRootEntry());
}

// The text is cut at line breaks and the second part is the label: "Opens the folder\nOpen" gives
// "Open". A text without a break is used whole, and an empty one gives an empty label.
QString CommandLabel(UINT command)
{
    const QStringList parts = QString::fromStdU16String(orquil::lang::LoadString(command)).split(QLatin1Char('\n'));
    return parts.size() > 1 ? parts[1] : parts.value(0);
}

} // namespace

CFavoritesTreeBar::CFavoritesTreeBar() = default;

// The control was given a bare pointer to the model, so it is deleted by hand here instead of
// being left to Qt's parent, which would delete it only after the model had gone.
CFavoritesTreeBar::~CFavoritesTreeBar()
{
    // The frame stops telling the model of its entries first; the control observes the model
    // and goes before it.
    if (m_browser && m_folderTree && m_browser->GetObservable())
        m_browser->GetObservable()->RemoveObserver(m_folderTree.get());
    delete m_treeCtrl;
    m_treeCtrl = nullptr;
    m_folderTree.reset();
}

void CFavoritesTreeBar::InitContents(CBrowser* browser, CDataManager* dataManager)
{
    // A repeated call does nothing once the control exists, and a call that comes before the data
    // is ready changes nothing, so it can be made again later.
    if (m_treeCtrl || !browser || !dataManager || dataManager->GetRootEntry().IsNull())
        return;
    m_browser = browser;
    m_dataManager = dataManager;
    // The model comes first because the control takes a pointer to it.
    m_folderTree = MakeModel(browser, dataManager);
    m_treeCtrl = new CFavoritesTreeCtrl(browser, m_folderTree.get());
    PlaceContents(nullptr);
}

// The part shared by both panes. The caller must have set the browser, the model and the control,
// as they are used here without a test. The widget passed in, if not null, goes in a row over the
// tree and gets the holder as its parent.
void CFavoritesTreeBar::PlaceContents(QWidget* above)
{
    // The frame's entry notices (deleted, renamed, added) reach the model directly.
    if (m_browser->GetObservable())
        m_browser->GetObservable()->AddObserver(m_folderTree.get());
    auto* holder = new QWidget;
    auto* rows = new QVBoxLayout(holder);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    if (above) {
        above->setParent(holder);
        rows->addWidget(above);
    }
    // The parent is set before the tree is created inside the same holder.
    m_treeCtrl->setParent(holder);
    m_treeCtrl->CreateTree(RECT{0, 0, 220, 200}, holder, kTreeId);
    rows->addWidget(m_treeCtrl, 1);
    // The plain tree stays for what the frame still asks of it.
    GetTreeCtrl()->setParent(holder);
    // With a maximum height of 0 the plain tree takes no room but still exists for its callers.
    GetTreeCtrl()->setMaximumHeight(0);
    rows->addWidget(GetTreeCtrl());
    // Focus given to the holder goes on to the tree.
    holder->setFocusProxy(m_treeCtrl);
    setWidget(holder);
    // The frame's file commands reach the tree while the pane is the active one.
    FileOperations().SetHandlers(
        [this](UINT command) {
            // The control is read from the member at each call, not captured when the handlers are
            // set.
            CFavoritesTreeCtrl* tree = m_treeCtrl;
            switch (command) {
            case kCommandNewFolder:
            case kCommandNewShortcut: return tree->CanCreateItems();
            case kCommandDelete: return tree->CanDeleteCurrent();
            case kCommandRename: return tree->CanRenameCurrent();
            case kCommandCut: return tree->CanCutCurrent();
            case kCommandCopy: return tree->CanCopyCurrent();
            case kCommandPaste: return tree->CanPasteIntoCurrent();
            default: return false;
            }
        },
        [this](UINT command, const CDirRefTable&) {
            CFavoritesTreeCtrl* tree = m_treeCtrl;
            switch (command) {
            case kCommandNewFolder:
                // Asked again here, so a command that arrives without the enabling check creates
                // nothing where items are not allowed.
                if (tree->CanCreateItems())
                    tree->CreateNewFolder();
                break;
            case kCommandNewShortcut: {
                // The scope object lives until the block ends and so spans the whole NewShortcut
                // call. The braces also keep its declaration out of the later cases.
                const NewShortcutWizardScope wizard;
                tree->NewShortcut(m_browser->GetFrameWindow());
                break;
            }
            case kCommandDelete: tree->DeleteCurrent(); break;
            case kCommandRename: tree->RenameCurrent(); break;
            case kCommandCut:
            case kCommandCopy: tree->CopyCurrent(command == kCommandCut); break;
            case kCommandPaste: tree->PasteIntoCurrent(); break;
            default: break;
            }
        });
    // Comes last, when the tree is created, placed and has its handlers.
    m_treeCtrl->OnFirstShow(FALSE);
}

void CFavoritesTreeBar::RefreshTree()
{
    if (m_treeCtrl)
        m_treeCtrl->RefreshFromOptions();
}

std::unique_ptr<FolderTreeStateBase> CFavoritesTreeBar::MakeTreeState() const
{
    return std::make_unique<FavoritesTreeState>();
}

std::unique_ptr<FolderTreeStateBase> CFavoritesTreeBar::GetTreeState()
{
    // Null tells the caller that the pane has no contents to capture yet.
    if (!m_treeCtrl || !m_folderTree)
        return nullptr;
    std::unique_ptr<FolderTreeStateBase> state = MakeTreeState();
    state->Capture(*m_treeCtrl, *m_folderTree, FolderTreeStateBase::kSelection | FolderTreeStateBase::kExpansion);
    return state;
}

// Has an effect only once the contents exist; a state given earlier is not kept for later.
void CFavoritesTreeBar::ApplyTreeState(const FolderTreeStateBase& state)
{
    if (m_treeCtrl && m_folderTree)
        state.Restore(*m_treeCtrl, *m_folderTree, m_dataManager);
}

std::unique_ptr<FolderTreeStateBase> CPrivateFolderTreeBar::MakeTreeState() const
{
    return std::make_unique<PrivateFolderTreeState>();
}

// Each bar installs the closer again. That does no harm, since the function captures no bar and
// does the same work whichever one set it.
CPrivateFolderTreeBar::CPrivateFolderTreeBar()
{
    LivePrivateBars().insert(this);
    // Deleting the whole private folder from a tree closes it in every frame.
    CPrivateFolderTreeCtrl::SetPrivateFolderCloser([] { CloseBrowsedPrivateFolders(); });
}

CPrivateFolderTreeBar::~CPrivateFolderTreeBar()
{
    // Taken out before the base destructor deletes the tree, so the loops over the live bars do
    // not meet a half-destroyed one.
    LivePrivateBars().erase(this);
}

CPrivateFolderTreeCtrl* CPrivateFolderTreeBar::GetPrivateTreeCtrl() const
{
    // The cast is unchecked and relies on InitContents of this class, which creates the control as
    // a CPrivateFolderTreeCtrl.
    return static_cast<CPrivateFolderTreeCtrl*>(m_treeCtrl);
}

// Keeps the same guard and order as the favourites pane, but makes its own kind of control and
// puts a tool bar above it.
void CPrivateFolderTreeBar::InitContents(CBrowser* browser, CDataManager* dataManager)
{
    if (m_treeCtrl || !browser || !dataManager || dataManager->GetRootEntry().IsNull())
        return;
    m_browser = browser;
    m_dataManager = dataManager;
    m_folderTree = MakeModel(browser, dataManager);
    m_treeCtrl = new CPrivateFolderTreeCtrl(browser, m_folderTree.get());
    m_toolBar = new COrquilToolBar;
    m_toolBar->SetBarColorStyle(GetColorScheme() == SchemeDark ? 2 : 1);
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    struct Button {
        UINT command;
        const char* icon;
        void (CPrivateFolderTreeBar::*run)();
    };
    for (const Button& b : {Button{CPrivateFolderTreeCtrl::PFT_OPENPRIVATEFOLDER, "folder-open",
                                   &CPrivateFolderTreeBar::OnOpenPrivateFolder},
                            Button{CPrivateFolderTreeCtrl::PFT_CLOSEPRIVATEFOLDER, "system-lock-screen",
                                   &CPrivateFolderTreeBar::OnClosePrivateFolder}}) {
        QAction* action = m_toolBar->AddButton(static_cast<int>(b.command));
        action->setText(CommandLabel(b.command));
        action->setIcon(QIcon::fromTheme(QString::fromLatin1(b.icon)));
        // The member pointer is copied into the handler because the loop variable is gone by the
        // time the button is pressed. Naming this bar as the context ends the connection with it.
        QObject::connect(action, &QAction::triggered, this, [this, run = b.run] { (this->*run)(); });
    }
    PlaceContents(m_toolBar);
    // Needs both the tool bar and the tree, so it runs after they are made.
    UpdateButtons();
}

void CPrivateFolderTreeBar::UpdateButtons()
{
    CPrivateFolderTreeCtrl* tree = GetPrivateTreeCtrl();
    if (!m_toolBar || !tree)
        return;
    // The two buttons exclude each other: open is enabled while the folder is locked, close while
    // it is unlocked.
    const bool unlocked = tree->IsUnlocked();
    if (QAction* open = m_toolBar->FindButton(static_cast<int>(CPrivateFolderTreeCtrl::PFT_OPENPRIVATEFOLDER)))
        open->setEnabled(!unlocked);
    if (QAction* close = m_toolBar->FindButton(static_cast<int>(CPrivateFolderTreeCtrl::PFT_CLOSEPRIVATEFOLDER)))
        close->setEnabled(unlocked);
}

void CPrivateFolderTreeBar::OnOpenPrivateFolder()
{
    CPrivateFolderTreeCtrl* tree = GetPrivateTreeCtrl();
    if (!tree)
        return;
    DirEntryRefCountPtr root = tree->GetPrivateFolderRoot();
    if (root.IsNull())
        return;
    root->UnlockPrivateFolder();
    // Unlocking may not succeed, so the state is asked again; a folder still locked is neither
    // browsed nor refreshed.
    if (root->IsPrivateFolderUnlocked()) {
        CDirRefTable list;
        list.Add(root);
        if (m_browser)
            m_browser->BrowseFolders(list, 0, 0);
        tree->RefreshModel();
    }
    // Runs after a failed attempt too and covers every live bar, since the other frames show the
    // same two buttons.
    for (CPrivateFolderTreeBar* bar : LivePrivateBars())
        bar->UpdateButtons();
}

void CPrivateFolderTreeBar::OnClosePrivateFolder()
{
    CloseBrowsedPrivateFolders();
}

// Locks the folder first, so that the refreshed tree and the buttons show the locked state. A tree
// without a private folder root is still refreshed.
void CPrivateFolderTreeBar::LockAndRefresh()
{
    CPrivateFolderTreeCtrl* tree = GetPrivateTreeCtrl();
    if (!tree)
        return;
    if (DirEntryRefCountPtr root = tree->GetPrivateFolderRoot(); !root.IsNull())
        root->LockPrivateFolder();
    tree->RefreshModel();
    UpdateButtons();
}

void CPrivateFolderTreeBar::CloseBrowsedPrivateFolders()
{
    // Iterates over a copy, so a change to the live set during the calls does not upset the loops.
    const std::set<CPrivateFolderTreeBar*> bars = LivePrivateBars();
    // Two passes: every frame leaves the private folder before the first bar locks it, so no frame
    // is still browsing it when the lock falls.
    for (CPrivateFolderTreeBar* bar : bars)
        if (bar->m_browser)
            bar->m_browser->LeavePrivateFolder();
    for (CPrivateFolderTreeBar* bar : bars)
        bar->LockAndRefresh();
}
