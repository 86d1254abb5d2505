// The file list's context menus: the desktop's menu for the selected files, the column header's
// menu, the online browser's item menu and the item menu by what is selected.

#include "browser/CFileListController.h"
#include "browser/IBrowser.h"
#include "browser/ShellContextMenu.h"
#include "core/CFeatureTable.h"
#include "core/ui/MenuFunctions.h"
#include "filemodel/CCategoryManager.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CKeywordManager.h"
#include "filemodel/data/CDataManager.h"
#include "options/COptions.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CCmdTarget.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/WindowFunctions.h"
#include "ui/CGroupingListCtrl.h"
#include "ui/bars/MenuResource.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>

#include <algorithm>
#include <array>
#include <map>
#include <memory>

namespace {

// Commands of the image pop-up that go with their feature.
constexpr std::array<FeatureMenuItem, 19> kImageMenuFeatureItems{{
    {34, 0, 2144}, {37, 0, 11060}, {38, 0, 10576}, {39, 0, 11169}, {40, 0, 2046},
    {41, 0, 2435}, {47, 0, 21803}, {50, 0, 2072}, {48, 0, 2071}, {7, 0, 2528},
    {55, 0, 2894}, {33, 0, 21261}, {33, 0, 21260}, {57, 0, 2193}, {3, 0, 10579},
    {3, 0, 21901}, {3, 0, 21973}, {3, 0, 21974}, {3, 0, 11060},
}};
// The second field is 1 here and 0 in the image table, the same numbers as the sub-menu positions
// at which ShowContextMenu applies the two tables.
constexpr std::array<FeatureMenuItem, 2> kFolderMenuFeatureItems{{{33, 1, 21261}, {33, 1, 21260}}};

constexpr int kSyncFolderCommand = 22286;
constexpr int kVirtualKeyF10 = 0x79;
constexpr int kDevelopPreviewsCommand = 12163;

// Positions count separators and pop-ups as well as commands. A null menu or a position out of
// range gives null, so callers need no check of their own.
QAction* ActionAt(QMenu* menu, int position)
{
    const QList<QAction*> actions = menu ? menu->actions() : QList<QAction*>{};
    return position >= 0 && position < actions.size() ? actions[position] : nullptr;
}

void DeleteActionAt(QMenu* menu, int position)
{
    if (QAction* action = ActionAt(menu, position)) {
        // Taking an action out of a menu does not delete it. It is deleted here if this menu owns
        // it; the action of a pop-up belongs to the pop-up itself and is merely detached.
        menu->removeAction(action);
        if (action->parent() == menu)
            delete action;
    }
}

/// Removes a command from the menu's own items (not its pop-ups).
void RemoveTopCommand(QMenu* menu, int command)
{
    if (!menu)
        return;
    // actions() returns a list of its own, so removing from the menu does not disturb the loop,
    // which ends at the first match.
    for (QAction* action : menu->actions()) {
        if (!action->menu() && orquil::ui::GetActionCommand(action) == command) {
            menu->removeAction(action);
            if (action->parent() == menu)
                delete action;
            return;
        }
    }
}

/// Removes the pop-up that holds the command, wherever it lies below the menu.
void RemovePopupHoldingCommand(QMenu* menu, int command)
{
    if (menu)
        RemoveSubMenuHoldingCommand(menu, command);
}

// Tests that the menu exists and holds at least one action, so that an empty pop-up is not opened.
bool HasVisibleItems(const QMenu* menu)
{
    return menu && !menu->actions().isEmpty();
}

/// The frame completes the pop-ups of the list's menu (the sort columns, say) as it does those of
/// its own menus, before the commands it cannot run go.
void CompletePopups(QMenu* menu, CCmdTarget* frame)
{
    if (!menu || !frame)
        return;
    frame->OnShowPopupMenu(menu);
    // The actions are read after the frame has completed this menu, so a pop-up it has just added
    // is visited too.
    for (QAction* action : menu->actions())
        if (QMenu* sub = action->menu())
            CompletePopups(sub, frame);
}

/// A directory entry as the sync status sees it.
class MenuSyncEntry final : public IDeSyncEntry {
public:
    // A null entry is allowed: it is no folder, has an empty path and no parent, and is not
    // syncable.
    explicit MenuSyncEntry(DirEntryRefCountPtr entry) : m_entry(std::move(entry)) {}
    bool IsFolder() const override { return m_entry && m_entry->IsFolder(1, true); }
    std::u16string GetPath() const override { return m_entry ? m_entry->GetPath(true) : std::u16string(); }
    std::shared_ptr<const IDeSyncEntry> GetParent() const override
    {
        DirEntryRefCountPtr parent = m_entry ? m_entry->GetParent(false) : DirEntryRefCountPtr();
        if (!parent)
            return nullptr;
        // Each call wraps the parent in a new object, so two wrappers of one entry differ as
        // pointers. A walk upwards ends with null at an entry that has no parent.
        return std::make_shared<MenuSyncEntry>(parent);
    }
    bool IsSyncable() const override
    {
        return m_entry && !m_entry->IsRootPath() && !m_entry->IsComputerRoot() && !m_entry->IsNetworkRoot();
    }

private:
    DirEntryRefCountPtr m_entry;
};

} // namespace

// The result is the sub-menu position in the item menu: 0 for images, 1 once a folder is met, 2
// for an empty selection, 3 when some file is not an image. A folder outranks the rest: an image
// and a text file give 3, and with a folder added they give 1. Null entries are skipped.
int CFileListController::ChooseItemSubMenu(const CDirRefTable& selected)
{
    if (selected.GetCount() == 0)
        return 2;
    bool otherFile = false;
    for (int i = 0; i < selected.GetCount(); ++i) {
        DirEntryRefCountPtr entry = selected.GetAt(i);
        if (!entry)
            continue;
        if (entry->IsFolder(1))
            return 1;
        if (!entry->IsImage())
            otherFile = true;
    }
    return otherFile ? 3 : 0;
}

// These numbers are positions in the online menu and differ from those of ChooseItemSubMenu: 0
// nothing selected, 1 a single file, 2 several items, 3 a single folder. A single item is read
// through the list's focus, and a null entry counts as a file.
int CFileListController::GetSelectionKind()
{
    CGroupingListCtrl* list = GetGroupingList();
    const int count = list ? list->GetSelectedCount() : 0;
    if (count == 0)
        return 0;
    if (count > 1)
        return 2;
    int group = -1, item = -1;
    list->GetFocusItem(&group, &item);
    DirEntryRefCountPtr entry = GetEntry(group, item);
    return entry && entry->IsFolder(1) ? 3 : 1;
}

// Takes the sync command out of the menu when the one selected entry is a folder without a fitting
// sync status. With no selection, several entries or a file the menu is left as it is.
void CFileListController::AdjustSyncMenuItem(QMenu* menu)
{
    if (!menu)
        return;
    CDirRefTable selected;
    if (GetSelectedEntries(selected) != 1 || selected.GetCount() != 1)
        return;
    int position = -1;
    const QList<QAction*> actions = menu->actions();
    for (int i = 0; i < actions.size(); ++i)
        if (!actions[i]->menu() && orquil::ui::GetActionCommand(actions[i]) == kSyncFolderCommand)
            position = i;
    if (position < 0)
        return;
    DirEntryRefCountPtr entry = selected.GetAt(0);
    if (!entry || !entry->IsFolder(1))
        return;
    // Starting from SYNCSTATUS_NONE means that missing options, or a group that cannot be locked,
    // lead to the removal below.
    std::int32_t status = SYNCSTATUS_NONE;
    if (COptions* options = GetFrameOptions()) {
        LockedSharedRef<COnlineOptions> online = options->GetOnlineOptions();
        auto guard = online.GetGuard();
        if (COnlineOptions* group = guard.Lock()) {
            // The status object is given the address of the sync list inside the options group, so
            // it is built, computed and read while the guard holds that group.
            LocalDeSyncStatus sync(std::make_shared<MenuSyncEntry>(entry), &group->GetSyncList());
            sync.Compute();
            status = sync.m_status;
        }
    }
    if (status != SYNCSTATUS_SYNCFOLDER && status != SYNCSTATUS_INSYNCFOLDER)
        DeleteActionAt(menu, position);
}

// Must run after CompletePopups, so that commands the frame has added are tested as well.
void CFileListController::PruneMenuByCommandState(QMenu* menu)
{
    RemoveRefusedMenuItems(menu, GetBrowser());
}

namespace {

/// Shows the menu and hands the chosen command to the frame as a WM_COMMAND.
void RunItemMenu(QMenu* menu, QPoint screen, HWND frame)
{
    if (!HasVisibleItems(menu))
        return;
    QAction* chosen = RunContextMenu(*menu, screen);
    const int command = chosen ? orquil::ui::GetActionCommand(chosen) : 0;
    // Posted rather than sent, so the frame handles the command from its message queue and not
    // from within this call, while the caller's menu is still alive. Command 0 stands for no
    // choice or an action without a command.
    if (command != 0 && frame)
        PostMessageW(frame, WM_COMMAND, static_cast<WPARAM>(command), 0);
}

// ---- Assigning categories and keywords from the item menu ----

constexpr char kAssignCategoryProperty[] = "assignCategory";
// The property names tell the assign actions from ordinary commands: each such action carries its
// record id under one of them, and reading an absent property gives an invalid QVariant.
constexpr char kAssignKeywordProperty[] = "assignKeyword";
constexpr UINT kAssignCategoryMenuText = 22632;
constexpr UINT kAssignKeywordMenuText = 22633;

struct AssignNode {
    std::int64_t id = 0;
    std::u16string name;
    // Indices into the vector of nodes, not pointers, so they stay valid when that vector grows.
    std::vector<std::size_t> children;
};

// Qt draws a doubled ampersand as one: "R&D" becomes "R&&D" and appears in the menu as "R&D".
QString MenuName(const std::u16string& name)
{
    // An ampersand in a name is shown, not taken as a mnemonic.
    return QString::fromStdU16String(name).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

/// Items below parent sorted without case; a node with children opens a pop-up whose first item
/// is the node itself.
void FillAssignMenu(QMenu* menu, const std::vector<AssignNode>& nodes, const std::vector<std::size_t>& level,
                    const char* property)
{
    // Just the indices are sorted, in a copy. The nodes must keep their places, because the
    // children lists refer to them by position.
    std::vector<std::size_t> sorted = level;
    std::sort(sorted.begin(), sorted.end(), [&nodes](std::size_t a, std::size_t b) {
        return QString::compare(QString::fromStdU16String(nodes[a].name), QString::fromStdU16String(nodes[b].name),
                                Qt::CaseInsensitive) < 0;
    });
    for (std::size_t index : sorted) {
        const AssignNode& node = nodes[index];
        if (node.children.empty()) {
            menu->addAction(MenuName(node.name))->setProperty(property, static_cast<qlonglong>(node.id));
            continue;
        }
        QMenu* sub = menu->addMenu(MenuName(node.name));
        // Clicking an entry that has a pop-up opens the pop-up, so the node needs an item of its
        // own inside to be assignable.
        sub->addAction(MenuName(node.name))->setProperty(property, static_cast<qlonglong>(node.id));
        sub->addSeparator();
        // The recursion ends because AddAssignPopup puts each record in exactly one list, either
        // the top level or one parent's children. Records that are each other's parents hang below
        // no top entry and are not reached.
        FillAssignMenu(sub, nodes, node.children, property);
    }
}

// Builds a tree from flat records in two passes: the first gives each record a node and notes its
// index by id, the second links it to its parent. So a child may come before its parent in the
// input. For id 1 with parent 0 and id 2 with parent 1, top holds index 0 and node 0 has child
// index 1.
template <typename Record, typename IdOf>
void AddAssignPopup(QMenu* menu, UINT textId, const std::vector<Record>& records, IdOf idOf, const char* property)
{
    if (records.empty())
        return;
    std::vector<AssignNode> nodes;
    std::map<std::int64_t, std::size_t> byId;
    for (const Record& record : records) {
        // When an id occurs twice the later index replaces the earlier one in the map, so children
        // are linked to the later node; both nodes still appear.
        byId[idOf(record)] = nodes.size();
        nodes.push_back(AssignNode{idOf(record), record.NAME, {}});
    }
    std::vector<std::size_t> top;
    for (std::size_t i = 0; i < records.size(); ++i) {
        // A parent id of zero or less means a top record. A record naming itself as parent also
        // goes to the top, as it would otherwise be its own child.
        const auto parent = byId.find(records[i].PRNT_ID);
        // A record whose parent is missing stands at the top.
        if (records[i].PRNT_ID > 0 && parent != byId.end() && parent->second != i)
            nodes[parent->second].children.push_back(i);
        else
            top.push_back(i);
    }
    QMenu* popup = menu->addMenu(QString::fromStdU16String(orquil::lang::LoadString(textId)));
    FillAssignMenu(popup, nodes, top, property);
}

/// The categories and keywords of the catalogue, as pop-ups that assign to the selection.
void AddAssignMenus(QMenu* menu, CDataManager* manager)
{
    if (!menu || !manager)
        return;
    // The branches are joined into one flat list; AddAssignPopup works the nesting out again from
    // the parent ids.
    std::vector<CategoryRecord> categories;
    if (CCategoryManager* categoryManager = manager->GetCategoryManager()) {
        std::vector<CategoryTreeHolder> branches;
        categoryManager->GetCategoryTrees(branches);
        for (const CategoryTreeHolder& branch : branches)
            categories.insert(categories.end(), branch.tree.begin(), branch.tree.end());
    }
    std::vector<KeywordRecord> keywords;
    if (CKeywordManager* keywordManager = manager->GetKeywordManager()) {
        std::vector<std::vector<KeywordRecord>> branches;
        keywordManager->GetKeywordTrees(branches);
        for (const std::vector<KeywordRecord>& branch : branches)
            keywords.insert(keywords.end(), branch.begin(), branch.end());
    }
    // Leaving before the separator keeps a dangling line off the end of the menu when there is
    // nothing to assign.
    if (categories.empty() && keywords.empty())
        return;
    menu->addSeparator();
    AddAssignPopup(menu, kAssignCategoryMenuText, categories, [](const CategoryRecord& r) { return r.CAT_ID; },
                   kAssignCategoryProperty);
    AddAssignPopup(menu, kAssignKeywordMenuText, keywords, [](const KeywordRecord& r) { return r.KW_ID; },
                   kAssignKeywordProperty);
}

} // namespace

// Shows the sub-menu whose position equals the selection kind. The result is true even if the menu
// resource could not be loaded or nothing was chosen.
bool CFileListController::ShowOnlineItemMenu(POINT clientPoint)
{
    const int kind = GetSelectionKind();
    std::unique_ptr<QMenu> menu = orquil::ui::LoadMenuResource(21894);
    if (!menu)
        return true;
    if (kind == 0 && !IsFeatureEnabled(2) && !IsFeatureEnabled(3))
        RemoveTopCommand(orquil::ui::GetSubMenu(menu.get(), 0), kDevelopPreviewsCommand);
    QMenu* sub = orquil::ui::GetSubMenu(menu.get(), kind);
    AdjustSyncMenuItem(sub);
    QWidget* list = GetListWidget() ? GetListWidget() : orquil::widgets::WidgetFromHandle(GetListWnd());
    const QPoint screen = list ? list->mapToGlobal(QPoint(clientPoint.x, clientPoint.y))
                               : QPoint(clientPoint.x, clientPoint.y);
    // The chosen command goes to the browser's frame window; without a browser the handle is null
    // and the choice is dropped.
    RunItemMenu(sub, screen, GetBrowser() ? GetBrowser()->GetFrameWnd() : nullptr);
    return true;
}

// The cases are tried in order and the first that fits ends the call: the hosted view's own menu,
// the column header's menu, the desktop's menu, and last the item menu chosen by the selection.
// The point is in the list's client coordinates.
void CFileListController::ShowContextMenu(POINT clientPoint)
{
    IBrowser* frame = GetBrowser();
    if (!frame)
        return;
    if (frame->IsHostedView()) {
        ShowOnlineItemMenu(clientPoint);
        return;
    }
    QWidget* list = orquil::widgets::WidgetFromHandle(GetListWnd());
    if (!list)
        list = GetListWidget();
    const QPoint local(clientPoint.x, clientPoint.y);
    const QPoint screen = list ? list->mapToGlobal(local) : local;
    const HWND owner = frame->GetFrameWnd();

    CGroupingListCtrl* grouped = GetGroupingList();
    if (QHeaderView* header = grouped ? grouped->GetHeader() : nullptr) {
        // A child widget's geometry is given in its parent's coordinates, so the local point is
        // tested here and the screen point is kept for placing the menu.
        if (header->isVisible() && header->geometry().contains(local)) {
            std::unique_ptr<QMenu> menu = orquil::ui::LoadMenuResource(static_cast<UINT>(GetContextMenuID()));
            RunItemMenu(orquil::ui::GetSubMenu(menu.get(), 4), screen, owner);
            return;
        }
    }

    // The desktop's menu when exactly one of the modifier and the option asks for it.
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    // Shift+F10 is the keyboard shortcut that opens a context menu, so Shift held together with
    // F10 is not taken as a wish for the other menu.
    const bool f10 = (GetKeyState(kVirtualKeyF10) & 0x8000) != 0;
    const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    bool asDefault = false;
    if (COptions* options = GetFrameOptions()) {
        LockedSharedRef<CGenericOptions> generic = options->GetGenericOptions();
        auto guard = generic.GetGuard();
        if (CGenericOptions* group = guard.Lock())
            asDefault = group->ShowShellContextAsDefault != 0;
    }
    // The modifier reverses the option. With the option off, Shift gives true != false and the
    // desktop's menu; with it on, Shift gives true != true and the item menu. Ctrl counts with or
    // without F10.
    const bool wanted = ((shift && !f10) || ctrl) != asDefault;

    CDirRefTable selected;
    GetSelectedEntries(selected);
    if (wanted && selected.GetCount() > 0) {
        std::vector<std::u16string> paths;
        bool allPaths = true;
        // All or nothing: the first entry without a display name or an absolute path ends the
        // loop, and the whole selection gets the item menu instead of a desktop menu for a part of
        // it.
        for (int i = 0; i < selected.GetCount() && allPaths; ++i) {
            DirEntryRefCountPtr entry = selected.GetAt(i);
            std::u16string probe;
            // Only entries with a place in the file system have a desktop menu.
            const std::u16string path = entry ? entry->GetPath() : std::u16string();
            if (!entry || !entry->GetDisplayName(0, probe) || path.empty() || path.front() != u'/') {
                allPaths = false;
                break;
            }
            paths.push_back(path);
        }
        if (allPaths) {
            ShowShellContextMenu(owner, paths, screen.x(), screen.y());
            return;
        }
    }

    const int position = ChooseItemSubMenu(selected);
    const int menuId = GetContextMenuID();
    std::unique_ptr<QMenu> menu = orquil::ui::LoadMenuResource(static_cast<UINT>(menuId));
    QMenu* sub = orquil::ui::GetSubMenu(menu.get(), position);
    if (!sub)
        return;
    frame->ComputeSelectionProperties(selected, 0, 0);

    // The removals below depend on the layout of menu 410, with its fixed positions and commands.
    // Another menu goes straight on to completion and pruning.
    if (menuId == 410) {
        if (position == 1)
            RemoveDisabledFeatureMenuItems(menu.get(), kFolderMenuFeatureItems.data(),
                                           static_cast<int>(kFolderMenuFeatureItems.size()));
        if (position == 2 && !IsFeatureEnabled(2) && !IsFeatureEnabled(3))
            RemoveTopCommand(sub, kDevelopPreviewsCommand);
        if (position == 0) {
            if (!IsFeatureEnabled(3))
                RemovePopupHoldingCommand(sub, 10579);
            if (!IsFeatureEnabled(49))
                RemovePopupHoldingCommand(sub, 2071);
            if (!IsFeatureEnabled(22))
                RemovePopupHoldingCommand(sub, 2178);
            RemoveDisabledFeatureMenuItems(menu.get(), kImageMenuFeatureItems.data(),
                                           static_cast<int>(kImageMenuFeatureItems.size()));
            if (!IsFeatureEnabled(3)) {
                RemovePopupHoldingCommand(sub, 21078);
                int ignored = -1;
                // Taking pop-ups out can leave separators side by side or at an edge, so the menu
                // that holds this command is tidied afterwards.
                if (QWidget* holder = FindMenuHoldingCommand(sub, 21902, &ignored))
                    RemoveRedundantMenuSeparators(holder);
            }
            // The higher position is removed before position 1. The other way round, each later
            // item would move up by one and 29 would hit the next item.
            if (!IsFeatureEnabled(49))
                DeleteActionAt(sub, 29);
            if (!IsFeatureEnabled(2) && !IsFeatureEnabled(3))
                DeleteActionAt(sub, 1);
            bool anyImage = false;
            for (int i = 0; i < selected.GetCount() && !anyImage; ++i) {
                DirEntryRefCountPtr entry = selected.GetAt(i);
                // Video and audio entries do not count as images here, even if IsImage accepts
                // them.
                anyImage = entry && entry->IsImage() && !entry->IsVideoOrAudio();
            }
            const QString develop = QString::fromStdU16String(orquil::lang::LoadString(21779));
            QAction* second = ActionAt(sub, 1);
            // The item at position 1 may have changed through the removals above, so it is
            // recognised by its label. Ampersands are taken out first, because a mnemonic mark
            // inside the word would defeat the comparison.
            if (!anyImage && second && !develop.isEmpty() && second->text().remove(QLatin1Char('&')).contains(develop))
                RemovePopupHoldingCommand(sub, 10579);
            if (selected.GetCount() > 1)
                RemovePopupHoldingCommand(sub, 2178);
        }
    }
    // A frame that is no CCmdTarget makes the cast null, and CompletePopups then leaves the menu
    // as it is.
    CompletePopups(sub, dynamic_cast<CCmdTarget*>(frame));
    PruneMenuByCommandState(sub);
    if (menuId == 410 && position == 0 && selected.GetCount() > 0) {
        // Added after the pruning, because these actions carry a record id in a property and no
        // command whose state the frame could be asked for.
        AddAssignMenus(sub, frame->GetDataManager());
        if (!HasVisibleItems(sub))
            return;
        // The menu is run here and not through RunItemMenu, which knows commands alone: the chosen
        // action must first be tested for the two assign properties.
        QAction* chosen = RunContextMenu(*sub, screen);
        if (!chosen)
            return;
        if (const QVariant category = chosen->property(kAssignCategoryProperty); category.isValid()) {
            // The ids go to the entries collected before the menu was opened.
            AssignCategories({category.toLongLong()}, selected);
            return;
        }
        if (const QVariant keyword = chosen->property(kAssignKeywordProperty); keyword.isValid()) {
            AssignKeywords({keyword.toLongLong()}, selected);
            return;
        }
        if (const int command = orquil::ui::GetActionCommand(chosen); command != 0 && owner)
            PostMessageW(owner, WM_COMMAND, static_cast<WPARAM>(command), 0);
        return;
    }
    RunItemMenu(sub, screen, owner);
}

// With a controller the event is accepted, so Qt does not offer it to the parent widget as well.
// The position is relative to this widget, as ShowContextMenu expects. Without a controller the
// base class handles the event.
void CAdvancedFileListCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_pController) {
        CGroupingListCtrl::contextMenuEvent(event);
        return;
    }
    event->accept();
    m_pController->ShowContextMenu(POINT{event->pos().x(), event->pos().y()});
}
