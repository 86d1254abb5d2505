/*
 * Runs the viewer's basket, favourites, sharing and category commands on the picture shown,
 * working through the CBrowser that a callback answers. Menu clicks and category keys both end in
 * OnCommand, which first asks GetCommandState and does nothing for a disabled command, so one set
 * of rules serves both. A category command number becomes a category id through the browser's map,
 * the category manager changes the assignment, and AfterCategoryChange then tells both windows.
 * The browser, the picture and its categories are fetched anew at each use, and each may be
 * missing. The two Viewer methods at the end pass folder exclusion on to CBrowser.
 */
#include "viewer/periphery/ViewerBaskets.h"

#include "shell/services/IShellDataManager.h"
#include "browser/CFavoritesTreeCtrl.h"
#include "browser/categories/CCategoryTreeCtrl.h"
#include "manage/CBrowser.h"
#include "manage/CategoryMenuImages.h"
#include "manage/CFramePaneBar.h"
#include "manage/CImageBasketBar.h"
#include "filemodel/CCategoryManager.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CDirRefTable.h"
#include "filemodel/data/CDataManager.h"
#include "metadata/CCategory.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CCmdTarget.h"
#include "platform/widgets/CPreTranslateFilter.h"
#include "ui/bars/MenuResource.h"
#include "viewer/Viewer.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QMenu>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <set>

namespace orquil::viewer {

// Named, not anonymous: the library is built in unity batches.
namespace basket_helpers {

constexpr DWORD kViewerMenuResource = 405;
/// The Manage frame's menu, whose Add to Favourites item the viewer's shares its text with.
constexpr DWORD kManageMenuResource = 128;
// Used only to look up the label. The menu item itself carries VIEWER_ADD_TO_FAVORITES, 21856,
// because the two menus number this command differently.
constexpr WORD kManageAddToFavourites = 2027;
constexpr WORD kManageShareOnline = 22214;
constexpr UINT kNewCategoryText = 1250;

// An empty bundle string counts as missing, so the caller gets a label that is not blank as long
// as its fallback is not.
std::u16string CategoryText(UINT id, const char16_t* fallback)
{
    std::u16string text = orquil::lang::LoadString(id);
    return text.empty() ? std::u16string(fallback) : text;
}

// Both ends belong to the range: 8000 and 9500 are category commands, while 9501 (uncategorize)
// and 9502 (new category) are not and need their own tests.
bool IsViewerCategoryCommand(UINT command)
{
    return command >= kFirstViewerCategoryCommand && command <= kLastViewerCategoryCommand;
}

/// The text of a command in a menu resource of the bundle; the fallback when the bundle has none.
QString BasketMenuText(WORD command, const char* fallback, UINT resource = kViewerMenuResource)
{
    // The loaded menu lives only for this call; the text leaves as a QString of its own, so
    // nothing returned points into the menu.
    const std::unique_ptr<QMenu> menu = orquil::ui::LoadMenuResource(resource);
    // Searches depth first and takes the first match. It is a std::function because a lambda held
    // in auto could not call itself by name.
    const std::function<QString(const QMenu&)> find = [&](const QMenu& in) -> QString {
        for (QAction* action : in.actions()) {
            // An item that opens a submenu is not compared itself, only what lies below it. An
            // empty answer from there means not found, and the search goes on with the next item.
            if (action->menu()) {
                if (QString text = find(*action->menu()); !text.isEmpty())
                    return text;
            } else if (orquil::ui::GetActionCommand(action) == command) {
                return action->text();
            }
        }
        return {};
    };
    QString text = menu ? find(*menu) : QString();
    return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

/// Opens the Manage frame's pane unless it is open; the frame itself may be hidden behind the
/// viewer, so the pane's own state decides, not whether it is on screen.
void ShowBasketPane(CBrowser& browser, UINT pane)
{
    const QDockWidget* dock = browser.GetPane(pane);
    // QWidget::isHidden stays false for an open dock whose window is hidden. isVisible would be
    // false there too, and the command would be sent for a pane that is already open.
    if (dock && dock->isHidden())
        browser.ExecuteCommand(pane);
}

// Gives a null entry when the data manager cannot be reached, so callers need a single IsNull test
// for every way the root can be missing.
DirEntryRefCountPtr FavouritesRoot(Viewer& viewer)
{
    IShellDataManager* data = viewer.GetFrameDataManager();
    CDataManager* manager = data ? data->GetDataManager() : nullptr;
    return manager ? manager->GetAppDataRoot() : DirEntryRefCountPtr();
}

/// A picture on disk: not one inside the private folder or a private archive, whose items are
/// protected copies, nor one inside an archive, which a link cannot reach.
bool CanBeFavourite(const DirEntryRefCountPtr& entry)
{
    if (entry.IsNull() || entry->GetPath().empty())
        return false;
    const DirEntryRefCountPtr parent = entry->GetParent(false);
    // With no parent there is no folder to rule the picture out, so it is accepted.
    if (parent.IsNull())
        return true;
    // The folder kind is asked only of a parent that has a folder object; any other parent is
    // judged by the edit test below alone.
    if (parent->HasFolderObject()) {
        const FolderKind kind = parent->GetFolderKind();
        if (kind == kFolderPrivateRoot || kind == kFolderPrivateArchive)
            return false;
    }
    return !Viewer::ParentRefusesEdits(entry);
}

/// Whether the widget with the focus takes typed text, so that a plain key belongs to it.
bool FocusTakesText()
{
    // Qt widgets that accept typing, such as an editable QLineEdit, set this attribute. With no
    // focus widget the answer is false and the key stays available to the categories.
    const QWidget* focus = QApplication::focusWidget();
    return focus && focus->testAttribute(Qt::WA_InputMethodEnabled);
}

} // namespace basket_helpers

using namespace basket_helpers;

/// Offered the viewer's key presses: a key the Manage frame gives a category command toggles that
/// category on the picture shown. The table is read at each press, so a shortcut changed in the
/// Manage frame counts at once.
class ViewerCategoryKeys final : public CCmdTarget {
public:
    explicit ViewerCategoryKeys(ViewerBaskets& baskets, std::function<CBrowser*()> familyBrowser)
        : m_baskets(baskets), m_familyBrowser(std::move(familyBrowser))
    {
        // One range covers the categories and the uncategorize command only because 9501 follows
        // directly on 9500. New Category, 9502, lies outside it and gets no key here.
        OnCommandRange(kFirstViewerCategoryCommand, VIEWER_UNCATEGORIZE,
                       [this](UINT id) { m_baskets.OnCommand(static_cast<WORD>(id)); });
        // Only the enabled state is passed on; the tick is read because GetCommandState fills
        // both, and then dropped.
        OnUpdateCommandUIRange(kFirstViewerCategoryCommand, VIEWER_UNCATEGORIZE, [this](CCmdUI* state) {
            bool enabled = false, checked = false;
            m_baskets.GetCommandState(static_cast<WORD>(state->m_nID), enabled, checked);
            state->Enable(enabled ? TRUE : FALSE);
        });
    }

    // FALSE lets the message travel on to the viewer's other key handling.
    BOOL PreTranslateMessage(MSG* msg) override
    {
        CBrowser* browser = m_familyBrowser ? m_familyBrowser() : nullptr;
        if (!browser || FocusTakesText())
            return FALSE;
        // Only category entries are copied, so the Manage frame's other shortcuts do not fire in
        // the viewer. An entry for 8003 is kept, one for 9502 is left out.
        std::vector<ACCEL> table;
        for (const ACCEL& entry : browser->GetAccelerators())
            if (entry.cmd >= kFirstViewerCategoryCommand && entry.cmd <= VIEWER_UNCATEGORIZE)
                table.push_back(entry);
        if (table.empty())
            return FALSE;
        return TranslateAccelerator(this, table, msg);
    }

private:
    // A plain reference is enough: the baskets own this object through m_keys, so they outlive it.
    ViewerBaskets& m_baskets;
    std::function<CBrowser*()> m_familyBrowser;
};

// The keys get a copy of the member, not of the parameter, which has been moved from by then. This
// relies on m_familyBrowser being declared before m_keys in the class, since members are
// initialised in that order.
ViewerBaskets::ViewerBaskets(Viewer& viewer, std::function<CBrowser*()> familyBrowser)
    : m_viewer(viewer), m_familyBrowser(std::move(familyBrowser)),
      m_keys(std::make_unique<ViewerCategoryKeys>(*this, m_familyBrowser))
{
    // A child of the frame's window: it goes with the window, and forgets the keys once they go.
    new orquil::widgets::CPreTranslateFilter(&m_viewer, m_keys.get());
}

// Defined here because the header only forward-declares ViewerCategoryKeys, and unique_ptr needs
// the complete type to delete it.
ViewerBaskets::~ViewerBaskets() = default;

// Null when the frame has no data manager yet or that manager has no category manager; callers
// test before use.
CCategoryManager* ViewerBaskets::Categories()
{
    IShellDataManager* data = m_viewer.GetFrameDataManager();
    CDataManager* manager = data ? data->GetDataManager() : nullptr;
    return manager ? manager->GetCategoryManager() : nullptr;
}

DirEntryRefCountPtr ViewerBaskets::CategoryEntry()
{
    DirEntryRefCountPtr entry = m_viewer.GetCurrentEntry();
    if (entry.IsNull() || entry->IsOutsideCatalog(0, true))
        return {};
    return entry;
}

std::map<UINT, std::int64_t> ViewerBaskets::CategoryCommands(CBrowser& browser)
{
    // The numbering is made on first need. While the count stays 0, each call tries again,
    // including those that only ask for a command's state.
    if (browser.GetCategoryCommandCount() == 0) {
        // The tree has to exist before the rebuild, which takes its numbers from it.
        EnsureCategoryTree(browser);
        browser.RebuildCategoryCommandMap();
    }
    return browser.GetCategoryCommands();
}

void ViewerBaskets::EnsureCategoryTree(CBrowser& browser)
{
    // The Manage frame numbers its categories from its category pane's tree, which a pane never
    // opened has not read yet.
    CCategoryTreeBar* pane = browser.GetCategoryTreeBar();
    // Does nothing once the tree control exists, so callers may run it before each use.
    if (pane && !pane->GetCategoryTreeCtrl() && browser.GetDataManager())
        pane->ShowCategoryTree(&browser, browser.GetDataManager());
}

// No manager, no usable picture and a failed query all give the empty set, so callers cannot tell
// them from a picture without categories.
std::set<std::int64_t> ViewerBaskets::AssignedCategories()
{
    std::set<std::int64_t> assigned;
    CCategoryManager* categories = Categories();
    const DirEntryRefCountPtr entry = CategoryEntry();
    std::vector<MetadataIDEntry> status;
    if (categories && !entry.IsNull() && categories->GetCategoryStatusList(EntryList{entry}, status))
        for (const MetadataIDEntry& item : status)
            assigned.insert(item.id);
    return assigned;
}

// Queries the catalogue at each call. Code that tests many categories should take
// AssignedCategories once, as AddMenuItems does.
bool ViewerBaskets::HasCategory(std::int64_t category)
{
    return AssignedCategories().count(category) != 0;
}

bool ViewerBaskets::ToggleCategory(std::int64_t category)
{
    CCategoryManager* categories = Categories();
    const DirEntryRefCountPtr entry = CategoryEntry();
    if (!categories || entry.IsNull())
        return false;
    const EntryList entries{entry};
    // The present assignment picks the direction: a category in the set is removed, and the next
    // call, finding it gone, adds it again.
    const bool done = HasCategory(category) ? categories->RemoveEntriesFromCategory(category, entries)
                                            : categories->AddEntriesToCategory(category, entries, nullptr);
    // The windows are told only after a change that succeeded; a refused one leaves them as they
    // are.
    if (done)
        AfterCategoryChange(entry);
    return done;
}

bool ViewerBaskets::Uncategorize()
{
    CCategoryManager* categories = Categories();
    const DirEntryRefCountPtr entry = CategoryEntry();
    if (!categories || entry.IsNull())
        return false;
    const bool done = categories->UncategorizeEntries(EntryList{entry}, false);
    if (done)
        AfterCategoryChange(entry);
    return done;
}

bool ViewerBaskets::AddToFavorites()
{
    CBrowser* browser = m_familyBrowser ? m_familyBrowser() : nullptr;
    const DirEntryRefCountPtr entry = m_viewer.GetCurrentEntry();
    // The tests of GetCommandState are repeated because this method is public and can be called
    // without passing through OnCommand.
    if (!browser || !CanBeFavourite(entry) || FavouritesRoot(m_viewer).IsNull())
        return false;
    CDirRefTable entries;
    entries.Add(entry);
    // A result of zero or less means no favourite was made, and the pane is then not refreshed.
    if (AddEntriesToFavourites(browser, &m_viewer, entries) <= 0)
        return false;
    // The Manage frame's favourites pane lists the new one when it comes back.
    if (auto* pane = dynamic_cast<CFavoritesTreeBar*>(browser->GetPane(ID_PANE_FAVORITES)))
        pane->RefreshTree();
    return true;
}

// The viewer is told even when there is no Manage frame. Each window gets two calls, one for the
// changed entry and one for the assignments.
void ViewerBaskets::AfterCategoryChange(const DirEntryRefCountPtr& entry)
{
    CDirRefTable changed;
    changed.Add(entry);
    // The viewer's own panes (its properties pane among them) show the new categories at once.
    m_viewer.OnDirEntriesUpdated(changed);
    m_viewer.NotifyCategoryAssignmentsChanged();
    // The Manage frame's list and panes show them when it comes back.
    if (CBrowser* browser = m_familyBrowser ? m_familyBrowser() : nullptr) {
        browser->OnDirEntriesUpdated(changed);
        browser->NotifyCategoryAssignmentsChanged();
    }
}

// The result says whether the command belongs here, not whether anything happened: a disabled
// category key still answers true, and a command of another part answers false.
bool ViewerBaskets::OnCommand(WORD command)
{
    // This list and the cases of GetCommandState must agree; a command added only there would show
    // a state but never run.
    const bool ours = command == VIEWER_EDIT_ADDTOIMAGEBASKET || command == VIEWER_EDIT_REMOVEFROMIMAGEBASKET ||
                      command == VIEWER_EDIT_ADDTOBURNBASKET || command == VIEWER_EDIT_REMOVEFROMBURNBASKET ||
                      command == VIEWER_ADD_TO_FAVORITES || command == VIEWER_FILE_SHAREONLINE ||
                      IsViewerCategoryCommand(command) || command == VIEWER_UNCATEGORIZE ||
                      command == VIEWER_NEW_CATEGORY;
    if (!ours)
        return false;
    bool enabled = false, checked = false;
    GetCommandState(command, enabled, checked);
    CBrowser* browser = m_familyBrowser ? m_familyBrowser() : nullptr;
    const DirEntryRefCountPtr entry = m_viewer.GetCurrentEntry();
    // The pointer and the entry were fetched again after the state was read, so they are tested
    // again before the cases below use them.
    if (!enabled || !browser || entry.IsNull())
        return true;
    switch (command) {
    case VIEWER_EDIT_ADDTOIMAGEBASKET:
        if (CImageBasketBar* basket = browser->GetImageBasketBar()) {
            // The pane shows first, so the user sees where the picture went.
            ShowBasketPane(*browser, VIEW_IMAGEBASKETBAR);
            basket->Add(entry);
        }
        return true;
    case VIEWER_EDIT_REMOVEFROMIMAGEBASKET:
        if (CImageBasketBar* basket = browser->GetImageBasketBar())
            basket->Remove(entry);
        return true;
    case VIEWER_EDIT_ADDTOBURNBASKET:
        if (CBurnBasketBar* basket = browser->GetBurnBasketBar()) {
            ShowBasketPane(*browser, VIEW_BURNBASKETBAR);
            basket->Put(entry);
        }
        return true;
    case VIEWER_EDIT_REMOVEFROMBURNBASKET:
        if (CBurnBasketBar* basket = browser->GetBurnBasketBar())
            basket->Remove(entry);
        return true;
    case VIEWER_ADD_TO_FAVORITES: AddToFavorites(); return true;
    case VIEWER_FILE_SHAREONLINE: {
        // The same sharing as the Manage frame's, of the picture shown alone.
        CDirRefTable entries;
        entries.Add(entry);
        // The hook is called untested because GetCommandState enables this command only when the
        // share hook is set.
        CBrowser::GetShareOnlineHooks().share(*browser, entries);
        return true;
    }
    case VIEWER_UNCATEGORIZE: Uncategorize(); return true;
    case VIEWER_NEW_CATEGORY:
        // The Manage frame's category pane makes it, so both windows know it at once; a pane
        // never opened builds its tree first.
        EnsureCategoryTree(*browser);
        if (CCategoryTreeCtrl* tree = browser->GetCategoryPaneTree())
            tree->CreateTopLevelCategory();
        return true;
    default: break;
    }
    // Only numbers from 8000 to 9500 get this far. The map turns the number into the category's
    // id, which ToggleCategory needs.
    const std::map<UINT, std::int64_t> commands = CategoryCommands(*browser);
    if (const auto found = commands.find(command); found != commands.end())
        ToggleCategory(found->second);
    return true;
}

bool ViewerBaskets::GetCommandState(WORD command, bool& enabled, bool& checked)
{
    // Both flags are cleared first, so every early return below reports a disabled, unticked
    // command.
    enabled = false;
    checked = false;
    CBrowser* browser = m_familyBrowser ? m_familyBrowser() : nullptr;
    const DirEntryRefCountPtr entry = m_viewer.GetCurrentEntry();
    switch (command) {
    case VIEWER_EDIT_ADDTOIMAGEBASKET:
    case VIEWER_EDIT_REMOVEFROMIMAGEBASKET: {
        CImageBasketBar* basket = browser ? browser->GetImageBasketBar() : nullptr;
        // One comparison serves both commands. For a picture in the basket, Contains is true,
        // which equals the Remove test but not the Add test, so just one of the pair is enabled.
        if (basket && !entry.IsNull())
            enabled = basket->Contains(entry) == (command == VIEWER_EDIT_REMOVEFROMIMAGEBASKET);
        return true;
    }
    case VIEWER_EDIT_ADDTOBURNBASKET:
    case VIEWER_EDIT_REMOVEFROMBURNBASKET: {
        CBurnBasketBar* basket = browser ? browser->GetBurnBasketBar() : nullptr;
        if (basket && !entry.IsNull())
            enabled = basket->Contains(entry) == (command == VIEWER_EDIT_REMOVEFROMBURNBASKET);
        return true;
    }
    case VIEWER_FILE_SHAREONLINE: {
        const CBrowser::ShareOnlineHooks& share = CBrowser::GetShareOnlineHooks();
        // The order matters: the session hook is tested before it is called, and the share hook is
        // tested so that OnCommand may call it.
        enabled = browser && !entry.IsNull() && share.share && share.sessionActive && share.sessionActive(*browser);
        return true;
    }
    case VIEWER_ADD_TO_FAVORITES:
        enabled = browser && !FavouritesRoot(m_viewer).IsNull() && CanBeFavourite(entry);
        return true;
    // Whether the picture carries any category is not looked at, so the command is enabled for one
    // without categories too.
    case VIEWER_UNCATEGORIZE: enabled = browser && Categories() && !CategoryEntry().IsNull(); return true;
    case VIEWER_NEW_CATEGORY:
        enabled = browser && browser->GetCategoryTreeBar() && browser->GetDataManager();
        return true;
    default: break;
    }
    if (!IsViewerCategoryCommand(command))
        return false;
    // The command is still claimed with true, only disabled, so the caller does not offer it
    // elsewhere.
    if (!browser || !Categories() || CategoryEntry().IsNull())
        return true;
    const std::map<UINT, std::int64_t> commands = CategoryCommands(*browser);
    // A number in the range that has no category stays disabled: with only 8000 to 8004 in the
    // map, 8005 is claimed but cannot run.
    if (const auto found = commands.find(command); found != commands.end()) {
        enabled = true;
        checked = HasCategory(found->second);
    }
    return true;
}

// States and ticks are those at the moment of building, so the menu should be filled anew each
// time it opens. OnCommand checks the state again when an item is chosen.
void ViewerBaskets::AddMenuItems(QMenu& menu)
{
    const auto add = [this](QMenu* target, WORD command, const QString& text, bool checkable) {
        bool enabled = false, checked = false;
        GetCommandState(command, enabled, checked);
        QAction* action = target->addAction(text);
        action->setProperty("commandId", static_cast<int>(command));
        action->setEnabled(enabled);
        action->setCheckable(checkable);
        // Setting the tick emits toggled, not triggered, so filling the menu runs no command.
        action->setChecked(checked);
        // With the viewer as context object, Qt drops the connection when the viewer is destroyed.
        // The command is captured by value because the parameter is gone by the time of the click.
        QObject::connect(action, &QAction::triggered, &m_viewer, [this, command] { OnCommand(command); });
        return action;
    };
    menu.addSeparator();
    add(&menu, VIEWER_EDIT_ADDTOIMAGEBASKET, BasketMenuText(VIEWER_EDIT_ADDTOIMAGEBASKET, "Add to Image &Basket"),
        false);
    add(&menu, VIEWER_EDIT_REMOVEFROMIMAGEBASKET,
        BasketMenuText(VIEWER_EDIT_REMOVEFROMIMAGEBASKET, "Remove from Image Bas&ket"), false);
    add(&menu, VIEWER_EDIT_ADDTOBURNBASKET, BasketMenuText(VIEWER_EDIT_ADDTOBURNBASKET, "Add to B&urn Basket"), false);
    add(&menu, VIEWER_EDIT_REMOVEFROMBURNBASKET,
        BasketMenuText(VIEWER_EDIT_REMOVEFROMBURNBASKET, "Remove from Burn Bask&et"), false);
    add(&menu, VIEWER_ADD_TO_FAVORITES,
        BasketMenuText(kManageAddToFavourites, "Add to Fa&vourites", kManageMenuResource), false);
    add(&menu, VIEWER_FILE_SHAREONLINE, BasketMenuText(kManageShareOnline, "Share &Online", kManageMenuResource),
        false);

    // The Manage frame's own category menu, each item ticked when the picture carries it.
    CBrowser* browser = m_familyBrowser ? m_familyBrowser() : nullptr;
    // The submenu is added without a Manage frame as well; New Category and Remove from All
    // Categories then stand in it greyed.
    QMenu* submenu = menu.addMenu(QObject::tr("Categor&ies"));
    if (browser && Categories()) {
        EnsureCategoryTree(*browser);
        browser->BuildCategoryMenu(*submenu);
        // Read once for the whole menu, in place of one catalogue query for each item.
        const std::set<std::int64_t> assigned = AssignedCategories();
        // Read after BuildCategoryMenu, so that it holds whatever numbering that call leaves,
        // against which the items are matched below.
        const std::map<UINT, std::int64_t> commands = browser->GetCategoryCommands();
        const bool usable = !CategoryEntry().IsNull();
        // Goes through nested submenus as well. Capturing by reference is fine because it runs
        // only before this block ends; the click handlers it connects capture by value.
        const std::function<void(QMenu&)> wire = [&](QMenu& level) {
            for (QAction* action : level.actions()) {
                if (QMenu* sub = action->menu()) {
                    wire(*sub);
                    continue;
                }
                // Items whose number is not in the map keep the state and behaviour they were
                // built with.
                const auto found = commands.find(static_cast<UINT>(orquil::ui::GetActionCommand(action)));
                if (found == commands.end())
                    continue;
                const WORD command = static_cast<WORD>(found->first);
                action->setEnabled(usable);
                action->setCheckable(true);
                action->setChecked(assigned.count(found->second) != 0);
                QObject::connect(action, &QAction::triggered, &m_viewer, [this, command] { OnCommand(command); });
            }
        };
        wire(*submenu);
    }
    // Without category items above there is nothing to set apart, so no separator opens the
    // submenu.
    if (!submenu->isEmpty())
        submenu->addSeparator();
    QAction* newCategory = add(
        submenu, VIEWER_NEW_CATEGORY, QString::fromStdU16String(CategoryText(kNewCategoryText, u"&New Category...")),
        false);
    // The Manage frame's image for it, so both windows' menus read alike.
    newCategory->setIcon(PaintCategoryMenuImage(CategoryMenuImage::NewCategory));
    newCategory->setProperty("menuImage", static_cast<int>(CategoryMenuImage::NewCategory));
    submenu->addSeparator();
    add(submenu, VIEWER_UNCATEGORIZE, QObject::tr("&Remove from All Categories"), false);
}

} // namespace orquil::viewer

bool Viewer::ExcludeFolders(HWND parent, int exclude, const CDirRefTable& entries, int first, int second)
{
    return CBrowser::RunFolderExclusion(*this, parent, exclude, entries, first, second);
}

// Wraps a single entry in a table for ExcludeFolders and passes the other arguments on unchanged.
// A null entry answers false before anything runs.
bool Viewer::ExcludeFolder(HWND parent, int exclude, DirEntryRefCountPtr entry, int first, int second)
{
    if (entry.IsNull())
        return false;
    CDirRefTable entries;
    entries.Add(entry);
    return ExcludeFolders(parent, exclude, entries, first, second);
}
