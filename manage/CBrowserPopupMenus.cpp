// The frame's pop-ups are filled from the live state just before they open: recent catalogues,
// the category tree, develop presets, sort columns, synchronisation records, and the commands of
// switched-off features or missing plug-ins. Qt keeps a menu between showings, so a placeholder
// stays (hidden) and the items of the last showing go before the new ones come.
#include "manage/CBrowser.h"
#include "manage/CategoryMenuImages.h"

#include "shell/options/OptionsPageServices.h"
#include "browser/categories/CCategoryTreeCtrl.h"
#include "browser/categories/CCategoryTreeHolder.h"
#include "manage/CFramePaneBar.h"
#include "manage/CCmdExtInfoList.h"
#include "shell/services/ShellConstants.h"
#include "core/CFeatureTable.h"
#include "filemodel/data/CDataManager.h"
#include "metadata/CMetadataHandler.h"
#include "options/COptions.h"
#include "options/GlobalOptions.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/CActionCmdUI.h"
#include "platform/window/PromptService.h"
#include "browser/ShellContextMenu.h"
#include "browser/CFileListController.h"
#include "ui/bars/COrquilToolBar.h"
#include "ui/bars/MenuResource.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPixmap>
#include <QPolygonF>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

constexpr UINT kNewCategoryText = 1250;
constexpr UINT kUncategorizeText = 1480;
constexpr UINT kCatalogueMissingText = 22795;
constexpr UINT kPopupCaption = 1034;
constexpr std::size_t kRecentCatalogues = 10;
constexpr int kDisplayProgramCommand = 21079;
constexpr int kDistortionReportCommand = 22770;
/// The property that marks an item this builder made, so the next showing removes it.
constexpr char kDynamicItemProperty[] = "orquilPopupItem";

/// Submenu entries that stay enabled though they are no commands of their own.
constexpr int kSubmenuKeyCommands[] = {2403, 2169, 2170, 2063, 2065, 173, 2062, 2901, 2087, 2859, 21784, 476, 22283};

struct FeatureCommand {
    int feature;
    int command;
};
constexpr FeatureCommand kShareFeatureCommands[] = {
    {47, 21803}, {50, 2072}, {50, 2066}, {48, 2071}, {55, 2894}, {51, 22653}, {52, 22654}, {53, 22655}, {54, 22652},
};
constexpr FeatureCommand kCreateFeatureCommands[] = {
    {44, 2535}, {45, 2536}, {46, 2069}, {50, 2066}, {32, 2060}, {56, 2068}, {57, 2193}, {58, 2070},
};
constexpr FeatureCommand kAcquireFeatureCommands[] = {
    {60, 2028}, {61, 21654}, {62, 21656}, {63, 2532}, {64, 2538},
};

CBrowser::PopupMenuServices& ServicesSlot()
{
    return CBrowser::GetPopupMenuServices();
}

QAction* FindPopupCommand(QMenu* popup, UINT command)
{
    for (QAction* action : popup->actions()) {
        if (!action->isSeparator() && orquil::widgets::GetActionCommandId(action) == command)
            return action;
    }
    return nullptr;
}

bool PopupHas(QMenu* popup, UINT command)
{
    return FindPopupCommand(popup, command) != nullptr;
}

/// Removes what the last showing added.
void RemoveDynamicItems(QMenu* popup)
{
    for (QAction* action : popup->actions()) {
        if (action->property(kDynamicItemProperty).toBool()) {
            popup->removeAction(action);
            // A category sub-menu the pop-up was given goes with its item.
            if (QMenu* sub = action->menu(); sub && sub->parent() == popup)
                sub->deleteLater();
            action->deleteLater();
        }
    }
}

QAction* MakePopupItem(QMenu* popup, UINT command, const std::u16string& text)
{
    // Texts from the program's state are shown as they stand, not as mnemonics.
    QString label = QString::fromStdU16String(text);
    label.replace(QLatin1Char('&'), QStringLiteral("&&"));
    auto* item = new QAction(label, popup);
    item->setProperty("commandId", static_cast<int>(command));
    item->setProperty(kDynamicItemProperty, true);
    return item;
}

QAction* MakePopupSeparator(QMenu* popup)
{
    auto* separator = new QAction(popup);
    separator->setSeparator(true);
    separator->setProperty(kDynamicItemProperty, true);
    return separator;
}

/// Hides every item the builder did not make: the pop-up shows only what it fills in.
void HideStaticItems(QMenu* popup)
{
    for (QAction* action : popup->actions()) {
        if (!action->property(kDynamicItemProperty).toBool())
            action->setVisible(false);
    }
}

void HidePopupCommand(QMenu* popup, UINT command)
{
    for (QAction* action : popup->actions()) {
        if (!action->isSeparator() && orquil::widgets::GetActionCommandId(action) == command)
            action->setVisible(false);
    }
}

std::u16string PopupText(UINT id, const char16_t* fallback)
{
    std::u16string text = orquil::lang::LoadString(id);
    return text.empty() ? std::u16string(fallback) : text;
}

std::u16string CutInMiddle(const std::u16string& text, std::ptrdiff_t room)
{
    const std::ptrdiff_t n = std::max<std::ptrdiff_t>(room - 3, 0);
    const std::ptrdiff_t front = std::min<std::ptrdiff_t>(n / 2, static_cast<std::ptrdiff_t>(text.size()));
    const std::ptrdiff_t back =
        std::min<std::ptrdiff_t>(n - n / 2, static_cast<std::ptrdiff_t>(text.size()) - front);
    return text.substr(0, static_cast<std::size_t>(front)) + u"..." +
           text.substr(text.size() - static_cast<std::size_t>(back));
}

/// The user's "Look for DNG Distortion tags" switch of the program key; off when missing.
bool LooksForDngDistortion()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kProgramRegistryKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    const LONG result =
        RegQueryValueExW(key, u"Look for DNG Distortion tags", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS && type == REG_DWORD && value != 0;
}

std::filesystem::path DisplayProgramPath()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return self.parent_path() / "OrquilVL";
}

LockedSharedRef<CGlobalOptions> PopupGlobalOptions()
{
    return orquil::options::GetOptionsGlobalOptions();
}

} // namespace

QIcon PaintCategoryMenuImage(CategoryMenuImage kind)
{
    // Partly: a filled square; fully: a tick; a new category: a plus.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x2E, 0x6B, 0x2E);
    painter.setPen(QPen(ink, 1.5));
    if (kind == CategoryMenuImage::NewCategory) {
        painter.drawLine(QPointF(8, 2.5), QPointF(8, 13.5));
        painter.drawLine(QPointF(2.5, 8), QPointF(13.5, 8));
        return QIcon(pixmap);
    }
    painter.drawRect(QRectF(2.5, 2.5, 11, 11));
    if (kind == CategoryMenuImage::Partly)
        painter.fillRect(QRectF(5, 5, 6, 6), ink);
    else
        painter.drawPolyline(QPolygonF({QPointF(4.5, 8), QPointF(7, 11), QPointF(11.5, 4.5)}));
    return QIcon(pixmap);
}

CBrowser::PopupMenuServices& CBrowser::GetPopupMenuServices()
{
    static PopupMenuServices services;
    return services;
}

void CBrowser::SetPopupMenuServices(PopupMenuServices services)
{
    ServicesSlot() = std::move(services);
}

std::u16string CBrowser::ShortenMenuPath(const std::u16string& path, std::size_t limit)
{
    if (path.size() <= limit)
        return path;
    const std::ptrdiff_t total = static_cast<std::ptrdiff_t>(limit);
    const std::size_t first = path.find(u'/');
    if (first == std::u16string::npos)
        return CutInMiddle(path, total);
    const std::u16string head = path.substr(0, first + 1);
    std::u16string tail = path.substr(first + 1);
    const std::ptrdiff_t room = total - static_cast<std::ptrdiff_t>(head.size());
    std::u16string middle;
    for (;;) {
        const std::size_t next = tail.find(u'/');
        if (next == std::u16string::npos) {
            if (static_cast<std::ptrdiff_t>(tail.size()) > room) {
                middle.clear();
                tail = CutInMiddle(tail, room);
            }
            break;
        }
        middle = u".../";
        tail.erase(0, next + 1);
        if (static_cast<std::ptrdiff_t>(tail.size()) + 4 <= room)
            break;
    }
    return head + middle + tail;
}

// ---- The builder ----

std::optional<BOOL> CBrowser::BuildFramePopup(QMenu* popup)
{
    if (PopupHas(popup, VIEW_BY_ALL))
        m_categoryMenuMode = 1;
    else if (PopupHas(popup, EDIT_CUT1) || PopupHas(popup, VIEWIMAGE))
        m_categoryMenuMode = 0;

    if (PopupHas(popup, CATALOG_HISTORY_DUMMY))
        FillRecentCatalogues(popup);
    if (PopupHas(popup, CATEGORY_DUMMY1))
        FillCategoryMenu(popup);
    SetCategoryImages(popup);
    if (PopupHas(popup, DEVELOP_PRESETS_DUMMY))
        FillDevelopPresets(popup);
    // The saved workspaces are filled by the workspaces' own step, and nothing more follows.
    if (PopupHas(popup, WORKSPACES_DUMMY))
        return std::nullopt;
    // Develop previews need the develop features.
    if (!IsFeatureEnabled(2) && !IsFeatureEnabled(3))
        HidePopupCommand(popup, 12163);
    RemoveSwitchedOffItems(popup);
    HideUnloadedPlugInCommands(popup);
    if (PopupHas(popup, SYNC_CREATESYNC))
        FillSyncRecords(popup);
    FillPlugInMenus(popup);
    if (!ArePrivateFoldersAllowed()) {
        for (UINT command : {ID_PANE_PRIVATEFOLDERS, ID_PRIVATE_ADD, ID_PRIVATE_OPEN})
            HidePopupCommand(popup, command);
    }
    return TRUE;
}

void CBrowser::RemoveSwitchedOffItems(QMenu* popup)
{
    // The sharing commands are looked at only while sharing itself is on.
    if (IsFeatureEnabled(49)) {
        if (PopupHas(popup, SEND_DUMMY))
            HidePopupCommand(popup, SEND_DUMMY);
        for (const FeatureCommand& row : kShareFeatureCommands) {
            if (!IsFeatureEnabled(row.feature))
                HidePopupCommand(popup, row.command);
        }
    }
    if (PopupHas(popup, kDisplayProgramCommand)) {
        // The desktop display program is offered only where it is installed.
        std::error_code error;
        if (!std::filesystem::exists(DisplayProgramPath(), error))
            HidePopupCommand(popup, kDisplayProgramCommand);
        for (const FeatureCommand& row : kCreateFeatureCommands) {
            if (!IsFeatureEnabled(row.feature))
                HidePopupCommand(popup, row.command);
        }
    }
    // The lens-distortion report is a tool for those who asked for it.
    if (PopupHas(popup, kDistortionReportCommand) && !LooksForDngDistortion())
        HidePopupCommand(popup, kDistortionReportCommand);
    if (PopupHas(popup, 2860) && IsFeatureEnabled(65)) {
        HidePopupCommand(popup, 2860);
        for (const FeatureCommand& row : kAcquireFeatureCommands) {
            if (!IsFeatureEnabled(row.feature))
                HidePopupCommand(popup, row.command);
        }
    }
}

void CBrowser::HideUnloadedPlugInCommands(QMenu* popup)
{
    const CCmdExtInfoList* loaded = GetCmdExtInfoList();
    if (!loaded)
        return;
    // Only its plug-in carries out a fixed command: without it the item could only refuse.
    bool hid = false;
    const auto hide = [&](UINT command) {
        if (PopupHas(popup, command)) {
            HidePopupCommand(popup, command);
            hid = true;
        }
    };
    for (const KnownCmdExtPlugIn& row : KnownCmdExtPlugIns())
        if (!loaded->IsLoaded(row.fileName, row.commandIndex))
            hide(row.commandId);
    constexpr WORD kPrintDesigner = 2858;
    if (!loaded->IsLoaded(u"CX_Printova31.qxm", 0) && !loaded->IsLoaded(u"CX_Printova3.qxm", 0))
        hide(kPrintDesigner);
    // A submenu of nothing but such commands (Send) goes with them.
    if (hid) {
        const QList<QAction*> items = popup->actions();
        const bool empty = std::none_of(items.begin(), items.end(),
                                        [](const QAction* item) { return item->isVisible() && !item->isSeparator(); });
        popup->menuAction()->setVisible(!empty);
    }
}

void CBrowser::FillRecentCatalogues(QMenu* popup)
{
    RemoveDynamicItems(popup);
    HideStaticItems(popup);
    std::vector<std::u16string> history;
    {
        LockedSharedRef<CGlobalOptions> global = PopupGlobalOptions();
        auto guard = global.GetGuard();
        CGlobalOptions* values = guard.Lock();
        if (!values)
            return;
        // An empty history shows the current catalogue, and keeps it from now on.
        if (values->DBFileHistory.empty() && !values->DBFile.empty())
            values->DBFileHistory.push_back(values->DBFile);
        history = values->DBFileHistory;
    }
    const std::size_t shown = std::min(history.size(), kRecentCatalogues);
    for (std::size_t k = 1; k <= shown; ++k) {
        const std::u16string& path = history[history.size() - k];
        const std::u16string label = orquil::text::Utf8ToUtf16(std::to_string(k)) + u" " + ShortenMenuPath(path);
        popup->addAction(MakePopupItem(popup, CATALOG_HISTORY_FIRST - 1 + static_cast<UINT>(k), label));
    }
}

void CBrowser::OnRecentCatalogue(UINT id)
{
    std::u16string entry;
    std::u16string current;
    {
        LockedSharedRef<CGlobalOptions> global = PopupGlobalOptions();
        auto guard = global.GetGuard();
        CGlobalOptions* values = guard.Lock();
        if (!values)
            return;
        const std::size_t count = values->DBFileHistory.size();
        const std::size_t back = id - CATALOG_HISTORY_FIRST;
        if (back >= count)
            return;
        entry = values->DBFileHistory[count - 1 - back];
        current = values->DBFile;
    }
    if (orquil::text::EqualsNoCase(entry, current))
        return;
    const std::size_t dot = entry.rfind(u'.');
    const std::u16string base = dot == std::u16string::npos ? entry : entry.substr(0, dot);
    std::error_code error;
    const std::filesystem::path catalogue(base + u".dbin");
    if (!std::filesystem::is_regular_file(catalogue, error)) {
        std::u16string text = PopupText(kCatalogueMissingText, u"The catalogue %s could not be opened.");
        if (const std::size_t at = text.find(u"%s"); at != std::u16string::npos)
            text.replace(at, 2, entry);
        MessageBoxW(GetSafeHwnd(), text.c_str(), PopupText(kPopupCaption, u"").c_str(), MB_OK | MB_ICONWARNING);
        return;
    }
    // Only while one window family is open; the switch stores the file and restarts.
    if (EnsureSingleFrame() != 0)
        return;
    SwitchCatalog(entry);
}

// ---- Categories ----

CCategoryTreeCtrl* CBrowser::GetCategoryPaneTree() const
{
    return m_categoryTree ? m_categoryTree->GetCategoryTreeCtrl() : nullptr;
}

CCategoryTree* CBrowser::GetMenuCategoryTree() const
{
    if (ServicesSlot().categoryTree)
        return ServicesSlot().categoryTree();
    // The pane's tree follows every change made in this frame; without a pane, the shared tree.
    if (CCategoryTreeCtrl* pane = GetCategoryPaneTree(); pane && pane->GetCategoryTree())
        return pane->GetCategoryTree();
    return GetCategoryTreeHolder().GetTree(static_cast<CCategoryManager*>(nullptr), false);
}

void CBrowser::BuildCategoryMenuItems(QMenu& menu)
{
    m_categoryCommands.clear();
    CCategoryTree* tree = GetMenuCategoryTree();
    if (!tree)
        return;
    std::map<UINT, CTree::Node*> nodes;
    UINT next = CATEGORY_FIRST;
    // Only 8000-9500 are category commands: the ids above belong to other commands (9501 strips
    // every category from the selection), so a larger tree loses its last items.
    CCategoryTreeCtrl::BuildCategoryMenu(tree, tree->GetRoot(), menu, nodes, next);
    for (const auto& [command, node] : nodes)
        if (command >= CATEGORY_FIRST && command <= CATEGORY_LAST)
            if (const CCategory* category = CCategoryTree::GetItem(node))
                m_categoryCommands.emplace(command, category->GetID());
}

void CBrowser::RebuildCategoryCommandMap()
{
    QMenu menu;
    BuildCategoryMenuItems(menu);
}

std::optional<std::int64_t> CBrowser::GetCategoryOfCommand(UINT id) const
{
    const auto found = m_categoryCommands.find(id);
    if (found == m_categoryCommands.end())
        return std::nullopt;
    return found->second;
}

void CBrowser::FillCategoryMenu(QMenu* popup)
{
    RemoveDynamicItems(popup);
    HideStaticItems(popup);
    QMenu built;
    BuildCategoryMenuItems(built);
    // The items (and the sub-menus of categories with children) move to the pop-up.
    for (QAction* action : built.actions()) {
        built.removeAction(action);
        if (QMenu* sub = action->menu()) {
            sub->setParent(popup, sub->windowFlags());
            popup->addMenu(sub)->setProperty(kDynamicItemProperty, true);
            continue;
        }
        action->setParent(popup);
        action->setProperty(kDynamicItemProperty, true);
        popup->addAction(action);
    }
    if (m_categoryCommands.empty())
        return;
    popup->addAction(MakePopupSeparator(popup));
    popup->addAction(MakePopupItem(popup, CT_NEWROOTCATEGORY, PopupText(kNewCategoryText, u"New Category...")));
    popup->addAction(MakePopupSeparator(popup));
    if (m_categoryMenuMode == 0)
        popup->addAction(MakePopupItem(popup, CT_UNCATEGORIZE, PopupText(kUncategorizeText, u"Remove All Categories")));
}

void CBrowser::SetCategoryImages(QMenu* popup)
{
    static const QIcon partial = PaintCategoryMenuImage(CategoryMenuImage::Partly);
    static const QIcon full = PaintCategoryMenuImage(CategoryMenuImage::Fully);
    static const QIcon newCategory = PaintCategoryMenuImage(CategoryMenuImage::NewCategory);
    // The pane's states are brought up to date once for the whole menu.
    if (!m_categoryImagesFresh) {
        if (CCategoryTreeCtrl* pane = GetCategoryPaneTree();
            pane && m_categoryMenuMode == 0 && !ServicesSlot().categoryState)
            pane->RefreshAssignmentStates(FALSE);
    }
    for (QAction* action : popup->actions()) {
        if (QMenu* sub = action->menu()) {
            m_categoryImagesFresh = true;
            SetCategoryImages(sub);
            m_categoryImagesFresh = false;
            continue;
        }
        const UINT command = orquil::widgets::GetActionCommandId(action);
        if (command == CT_NEWROOTCATEGORY) {
            action->setIcon(newCategory);
            action->setProperty("menuImage", 3);
            continue;
        }
        if (command < CATEGORY_FIRST || command > CATEGORY_LAST)
            continue;
        int state = 0;
        const std::optional<std::int64_t> category = GetCategoryOfCommand(command);
        if (m_categoryMenuMode == 0 && category)
            state = std::clamp(CategoryAssignmentState(*category), 0, 2);
        // "menuImage" names the image shown: 0 none, 1 partly, 2 fully assigned.
        action->setProperty("menuImage", state);
        action->setIcon(state == 2 ? full : state == 1 ? partial : QIcon());
    }
}

int CBrowser::CategoryAssignmentState(std::int64_t category)
{
    if (ServicesSlot().categoryState)
        return ServicesSlot().categoryState(category);
    CCategoryTreeCtrl* pane = GetCategoryPaneTree();
    CCategoryTree* tree = pane ? pane->GetCategoryTree() : nullptr;
    CTree::Node* node = tree ? tree->FindByID(tree->GetRoot(), category, true) : nullptr;
    return node ? pane->GetAssignmentState(node) : 0;
}

void CBrowser::UpdateCategoryCommand(CCmdUI* state)
{
    if (m_categoryMenuMode == 1) {
        state->Enable(TRUE);
        std::int32_t viewBy = -1;
        if (COptions* options = GetFrameOptions()) {
            auto group = options->GetFileListOptions();
            auto guard = group.GetGuard();
            if (CFileListOptions* values = guard.Lock())
                viewBy = values->ViewByCategory;
        }
        state->SetRadio(viewBy >= 0 && state->m_nID == CATEGORY_FIRST + static_cast<UINT>(viewBy));
        return;
    }
    CDirRefTable selected;
    GetEntries(kSourceActiveView, selected, 1);
    const bool usable = selected.GetSize() > 0;
    state->Enable(usable && GetCategoryOfCommand(state->m_nID) ? TRUE : FALSE);
}

void CBrowser::OnCategoryCommand(UINT id)
{
    const std::optional<std::int64_t> category = GetCategoryOfCommand(id);
    if (!category)
        return;
    if (m_categoryMenuMode == 0) {
        if (ServicesSlot().toggleCategory) {
            ServicesSlot().toggleCategory(*category);
            return;
        }
        // The same road as a click on the row's box in the category pane.
        CCategoryTreeCtrl* pane = GetCategoryPaneTree();
        CCategoryTree* tree = pane ? pane->GetCategoryTree() : nullptr;
        CTree::Node* node = tree ? tree->FindByID(tree->GetRoot(), *category, true) : nullptr;
        if (HTREEITEM row = node ? pane->GetNodeRow(node) : nullptr)
            pane->ToggleAssignment(row);
        return;
    }
    COptions* options = GetFrameOptions();
    if (!options)
        return;
    {
        auto group = options->GetFileListOptions();
        auto guard = group.GetGuard();
        CFileListOptions* values = guard.Lock();
        if (!values || values->ViewByCategory == static_cast<std::int32_t>(id - CATEGORY_FIRST))
            return;
        values->ViewByCategory = static_cast<std::int32_t>(id - CATEGORY_FIRST);
        values->ViewByRating = 10;
        values->ViewByCategoryID = *category;
    }
    CancelBrowseJobs();
    // The list's caption strip names the new filter now, not at the list's next resize.
    if (m_fileList)
        m_fileList->RecalcLayout();
    Refresh();
}

// ---- Develop presets, sort columns, synchronisation records ----

void CBrowser::FillDevelopPresets(QMenu* popup)
{
    // The presets share the submenu with nothing, and the category keys keep their commands.
    RemoveDynamicItems(popup);
    HideStaticItems(popup);
    // The frame's own list, read again each time, unless the application supplies the names.
    const std::vector<std::u16string> presets =
        ServicesSlot().developPresets ? ServicesSlot().developPresets() : ReloadDevelopPresetNames();
    for (std::size_t i = 0; i < presets.size() && DEVELOP_PRESET_FIRST + i <= DEVELOP_PRESET_LAST; ++i)
        popup->addAction(MakePopupItem(popup, DEVELOP_PRESET_FIRST + static_cast<UINT>(i), presets[i]));
}

void CBrowser::FillSyncRecords(QMenu* popup)
{
    RemoveDynamicItems(popup);
    const std::vector<SyncRecordItem> records =
        ServicesSlot().syncRecords ? ServicesSlot().syncRecords() : CatalogueSyncRecords();
    // The records stand after the first item, newest insertion first, with one separator.
    const QList<QAction*> actions = popup->actions();
    QAction* before = actions.size() > 1 ? actions[1] : nullptr;
    UINT inserted = 0;
    for (const SyncRecordItem& record : records) {
        if (record.kind != 1 || record.second != -1 || !record.valid)
            continue;
        QAction* item = MakePopupItem(popup, SYNC_RECORD_FIRST + inserted, record.name);
        popup->insertAction(before, item);
        before = item;
        ++inserted;
    }
    if (inserted > 0)
        popup->insertAction(before, MakePopupSeparator(popup));
}

// ---- Commands ----

void CBrowser::RegisterPopupMenuCommands()
{
    OnCommandRange(CATEGORY_FIRST, CATEGORY_LAST, [this](UINT id) { OnCategoryCommand(id); });
    OnUpdateCommandUIRange(CATEGORY_FIRST, CATEGORY_LAST, [this](CCmdUI* state) { UpdateCategoryCommand(state); });
    OnCommandRange(CATALOG_HISTORY_FIRST, CATALOG_HISTORY_LAST, [this](UINT id) { OnRecentCatalogue(id); });
    OnUpdateCommandUIRange(CATALOG_HISTORY_FIRST, CATALOG_HISTORY_LAST, [](CCmdUI* state) { state->Enable(TRUE); });
    for (const int key : kSubmenuKeyCommands) {
        const UINT command = static_cast<UINT>(key);
        OnCommand(command, [] {});
        OnUpdateCommandUI(command, [](CCmdUI* state) { state->Enable(TRUE); });
    }
    // Placeholders are never commands of their own.
    for (UINT command : {CATALOG_HISTORY_DUMMY, CATEGORY_DUMMY1, DEVELOP_PRESETS_DUMMY})
        OnUpdateCommandUI(command, [](CCmdUI* state) { state->Enable(FALSE); });
    RegisterHelpCommands();
    RebuildCategoryCommandMap();
}

// ---- The tool bar's menu ----

namespace {

constexpr WORD kFrameBarsMenu = 551;

/// The panes whose feature may be switched off, and their commands.
constexpr std::pair<int, UINT> kFrameBarFeatures[] = {
    {28, VIEW_PREVIEW},       {33, ID_PANE_PRIVATEFOLDERS}, {34, VIEW_IMAGEBASKETBAR}, {35, 1999},
    {32, VIEW_BURNBASKETBAR}, {36, VIEW_CALENDAR},          {1, VIEW_MAP},
};

/// Hands a right click on one of the frame's bars to the frame as the kit's tool-bar message.
class BarMenuRequests final : public QObject {
public:
    BarMenuRequests(QObject* parent, CBrowser* frame) : QObject(parent), m_frame(frame) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ContextMenu)
            return QObject::eventFilter(watched, event);
        const QPoint point = static_cast<QContextMenuEvent*>(event)->globalPos();
        if (!m_frame)
            return QObject::eventFilter(watched, event);
        SendMessageW(m_frame->GetSafeHwnd(), CBrowser::ToolBarPopupMessage(), 0,
                     MAKELPARAM(static_cast<WORD>(point.x()), static_cast<WORD>(point.y())));
        return true;
    }

private:
    QPointer<CBrowser> m_frame;
};

} // namespace

UINT CBrowser::ToolBarPopupMessage()
{
    static const UINT message = RegisterWindowMessageW(u"BCGTOOLBAR_POPUPMENU");
    return message;
}

void CBrowser::WatchBarMenuRequests(QWidget* bar)
{
    if (bar)
        bar->installEventFilter(new BarMenuRequests(bar, this));
}

void CBrowser::ShowToolBarPopupMenu(QPoint globalPoint)
{
    if (COrquilToolBar::IsCustomizing()) {
        QApplication::beep();
        return;
    }
    const std::unique_ptr<QMenu> resource = orquil::ui::LoadMenuResource(kFrameBarsMenu);
    QMenu* bars = orquil::ui::GetSubMenu(resource.get(), 0);
    if (!bars)
        return;
    // The last two items (a separator and Customize) belong to the main tool bar.
    if (!m_mainToolBar || m_mainToolBar->isHidden() || !frameGeometry().contains(globalPoint)) {
        QList<QAction*> items = bars->actions();
        for (int i = 0; i < 2 && !items.isEmpty(); ++i)
            bars->removeAction(items.takeLast());
    }
    for (const auto& [feature, command] : kFrameBarFeatures)
        if (!IsFeatureEnabled(feature))
            HidePopupCommand(bars, command);
    if (!ArePrivateFoldersAllowed())
        HidePopupCommand(bars, ID_PANE_PRIVATEFOLDERS);
    orquil::widgets::AttachCommandTarget(bars, this);
    RunContextMenu(*bars, globalPoint);
}
