// The plain lists' context menu, info-tip text and info tip (the image basket and the lists that
// keep the base forms): the column header's menu, the desktop's menu for the selected files, or the
// list's own item menu pruned to what may run now.
#include "browser/CFileListControllerBase.h"

#include "browser/ShellContextMenu.h"
#include "core/CFeatureTable.h"
#include "core/ui/MenuFunctions.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataValue.h"
#include "options/COptions.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/WindowFunctions.h"
#include "ui/bars/CThumbnailInfoTips.h"
#include "ui/bars/MenuResource.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include <algorithm>
#include <array>

namespace {

constexpr DWORD kBaseHeaderMenu = 410;
// ShowContextMenu compares this id and the hosted one below with the low 16 bits of
// GetContextMenuID() to choose which extra pruning a menu gets.
constexpr DWORD kBaseBrowserBasketMenu = 411;
constexpr DWORD kBaseHostedBasketMenu = 22095;
constexpr int kBaseHeaderSubMenu = 4;
// This is the virtual-key code of F10. ShowContextMenu tests it so that the Shift in Shift+F10,
// the keyboard way to open a context menu, does not count as a modifier.
constexpr int kBaseMenuF10Key = 0x79;
constexpr UINT kBaseTipNotCatalogued = 860;
constexpr UINT kBaseTipSizeSuffix = 1583;
constexpr int kBaseTipSizeTag = 8;
constexpr UINT kBaseDevelopText = 21779;

constexpr int kBase_RAWEDIT = 10579;
constexpr int kBase_FILE_EMAIL = 2071;
constexpr int kBase_TOOLS_WALLPAPER_CENTERED = 2178;
constexpr int kBase_TOOLS_EDIT_IMAGE = 21902;
constexpr int kBase_IMAGEBASKET_REMOVE = 2384;

// The basket's image commands that go with their feature.
constexpr std::array<FeatureMenuItem, 19> kBaseBasketFeatureItems{{
    {34, 0, kBase_IMAGEBASKET_REMOVE}, {37, 0, 11060}, {38, 0, 10576}, {39, 0, 11169}, {40, 0, 2046},
    {41, 0, 2435}, {47, 0, 21803}, {50, 0, 2072}, {48, 0, kBase_FILE_EMAIL}, {7, 0, 2528},
    {55, 0, 2894}, {33, 0, 21261}, {33, 0, 21260}, {57, 0, 2193}, {3, 0, kBase_RAWEDIT},
    {3, 0, 21901}, {3, 0, 21973}, {3, 0, 21974}, {3, 0, 11060},
}};

// Takes one entry out by its position. A null menu yields an empty action list, so each position
// is then out of range and nothing happens. Later entries move up by one, so several deletions by
// position have to run from the highest down.
void DeleteBaseMenuItemAt(QMenu* menu, int position)
{
    const QList<QAction*> actions = menu ? menu->actions() : QList<QAction*>{};
    if (position < 0 || position >= actions.size())
        return;
    QAction* action = actions[position];
    menu->removeAction(action);
    // removeAction only detaches the action. It is deleted here only when this menu is its parent,
    // because an action with another parent belongs to that object and may still be in use there.
    if (action->parent() == menu)
        delete action;
}


// Maps a point in the list's client area to the screen, where menus are placed. If the handle has
// no widget, the point comes back unchanged and is then taken as a screen position.
QPoint BaseMenuScreenPoint(HWND list, POINT point)
{
    QWidget* widget = orquil::widgets::WidgetFromHandle(list);
    const QPoint local(point.x, point.y);
    return widget ? widget->mapToGlobal(local) : local;
}

/// Runs the menu at the point and hands the chosen command to the owner frame.
void RunBaseItemMenu(QMenu* menu, QPoint screen, HWND owner)
{
    // Callers may pass the result of a failed submenu lookup or a menu that pruning has emptied;
    // in both cases nothing is shown.
    if (!menu || menu->actions().isEmpty())
        return;
    QAction* chosen = RunContextMenu(*menu, screen);
    const int command = chosen ? orquil::ui::GetActionCommand(chosen) : 0;
    // The command is posted rather than sent, so the frame handles it from its message queue after
    // this call has returned and the caller's menu may be gone. A dismissed menu gives command 0,
    // and nothing is posted.
    if (command != 0 && owner)
        PostMessageW(owner, WM_COMMAND, static_cast<WPARAM>(command), 0);
}

} // namespace

/// Every item whose command would be refused now goes (the frame's update handlers decide), then the separators left over.
void CFileListControllerBase::RemoveRefusedMenuItems(QMenu* menu, IBrowser* target)
{
    if (!menu)
        return;
    // The loop walks a copy of the action list, so removing actions from the menu does not disturb
    // the iteration.
    const QList<QAction*> actions = menu->actions();
    for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
        QAction* action = *it;
        if (action->isSeparator())
            continue;
        // Submenus are pruned first, so that a submenu left with no entries can be dropped from
        // its parent. Its action is only removed, not deleted, because a QMenu owns its own menu
        // action.
        if (QMenu* sub = action->menu()) {
            RemoveRefusedMenuItems(sub, target);
            if (sub->actions().isEmpty())
                menu->removeAction(action);
            continue;
        }
        const int command = orquil::ui::GetActionCommand(action);
        bool enabled = false;
        // An item stays only if it has a command, there is a target, the target handles the
        // command and it reports the command as enabled. With a null target every command item
        // therefore goes. The reset matters when a handler sets the flag but returns false.
        if (command == 0 || !target || !target->UpdateCommandState(command, enabled))
            enabled = false;
        if (!enabled) {
            menu->removeAction(action);
            if (action->parent() == menu)
                delete action;
        }
    }
    RemoveRedundantMenuSeparators(menu);
}

// Returns the position of the submenu to show inside the loaded menu: 0 for images, 1 for folders,
// 2 when nothing is selected and 3 when something is neither image nor folder. ShowContextMenu
// uses the number both to fetch the submenu and to decide which pruning applies.
int CFileListControllerBase::ChooseItemMenuPosition(const CDirRefTable& selected, POINT point)
{
    if (selected.GetCount() == 1) {
        // One item: the row under the pointer decides, so the menu fits what was clicked.
        const int row = HitTestRow(point);
        // A point that hits no row, as can happen when the menu is opened away from the selected
        // item, falls back to the image menu.
        if (row < 0 || row >= GetItemCount(TRUE))
            return 0;
        const DirEntryRefCountPtr entry = GetEntryAt(row);
        if (!entry.IsNull() && entry->IsFolder(1))
            return 1;
        return IsMenuImage(entry) ? 0 : 3;
    }
    if (selected.GetCount() == 0)
        return 2;
    // With several items a folder wins at once, wherever it stands; otherwise one item that is no
    // image is enough for position 3. An image, a text file and a folder give 1, the image and the
    // text file alone give 3, and two images give 0. Null entries do not count.
    bool other = false;
    for (int i = 0; i < selected.GetCount(); ++i) {
        const DirEntryRefCountPtr entry = selected.GetAt(i);
        if (entry.IsNull())
            continue;
        if (entry->IsFolder(1))
            return 1;
        other = other || !IsMenuImage(entry);
    }
    return other ? 3 : 0;
}

void CFileListControllerBase::ShowContextMenu(POINT clientPoint)
{
    IBrowser* owner = GetBrowser();
    const HWND list = GetListWnd();
    const HWND frame = owner ? owner->GetFrameWindow() : nullptr;
    const QPoint screen = BaseMenuScreenPoint(list, clientPoint);

    // The header exists only in the two details layouts. Its menu is shown as loaded, without the
    // selection checks and pruning further down.
    if ((IsDetailsView() || IsThumbnailDetailsView()) && IsPointOnHeader(clientPoint)) {
        std::unique_ptr<QMenu> menu = orquil::ui::LoadMenuResource(kBaseHeaderMenu);
        RunBaseItemMenu(orquil::ui::GetSubMenu(menu.get(), kBaseHeaderSubMenu), screen, frame);
        return;
    }

    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    const bool f10 = (GetKeyState(kBaseMenuF10Key) & 0x8000) != 0;
    const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    const bool modifier = (shift && !f10) || ctrl;
    bool asDefault = false;
    if (COptions* options = GetFrameOptions()) {
        LockedSharedRef<CGenericOptions> generic = options->GetGenericOptions();
        auto guard = generic.GetGuard();
        if (const CGenericOptions* values = guard.Lock())
            asDefault = values->ShowShellContextAsDefault != 0;
    }
    // A modifier switches to the menu that is not the default. With ShowShellContextAsDefault off,
    // Ctrl+click opens the desktop's menu; with it on, the same click opens the list's own. If the
    // options cannot be read, the list's own menu is the default.
    bool shellMenu = asDefault ? !modifier : modifier;

    CDirRefTable selected;
    GetSelectedEntries(selected);
    if (shellMenu && selected.GetCount() > 0) {
        std::vector<std::u16string> paths;
        for (int i = 0; i < selected.GetCount() && shellMenu; ++i) {
            const DirEntryRefCountPtr entry = selected.GetAt(i);
            // Whole paths: a name may take 255 bytes and a path 4095 characters.
            const std::u16string path = entry.IsNull() ? std::u16string() : entry->GetPath(true);
            // One unusable path gives up the desktop's menu for the whole selection, so that menu
            // never acts on only part of what is selected. Control then falls through to the
            // list's own menu. A usable path is absolute and at most 4095 characters long.
            if (path.empty() || path.front() != u'/' || path.size() > 4095)
                shellMenu = false;
            else
                paths.push_back(path);
        }
        if (shellMenu) {
            ShowShellContextMenu(list, paths, screen.x(), screen.y());
            return;
        }
    }

    const int position = ChooseItemMenuPosition(selected, clientPoint);
    const int menuId = GetContextMenuID() & 0xFFFF;
    if (menuId == 0)
        return;
    std::unique_ptr<QMenu> menu = orquil::ui::LoadMenuResource(static_cast<UINT>(menuId));
    QMenu* sub = orquil::ui::GetSubMenu(menu.get(), position);
    if (!sub)
        return;
    // This runs before the pruning at the end, which asks the same browser through
    // UpdateCommandState whether each command may run.
    if (owner)
        owner->ComputeSelectionProperties(selected, 0, 0);

    if (menuId == static_cast<int>(kBaseBrowserBasketMenu)) {
        if (position == 0) {
            if (!IsFeatureEnabled(3))
                RemoveSubMenuHoldingCommand(sub, kBase_RAWEDIT);
            if (!IsFeatureEnabled(49))
                RemoveSubMenuHoldingCommand(sub, kBase_FILE_EMAIL);
            if (!IsFeatureEnabled(22))
                RemoveSubMenuHoldingCommand(sub, kBase_TOOLS_WALLPAPER_CENTERED);
            RemoveDisabledFeatureMenuItems(menu.get(), kBaseBasketFeatureItems.data(),
                                           static_cast<int>(kBaseBasketFeatureItems.size()));
            if (!IsFeatureEnabled(3)) {
                RemoveSubMenuHoldingCommand(sub, 21078);
                int at = -1;
                if (QWidget* holder = FindMenuHoldingCommand(sub, kBase_TOOLS_EDIT_IMAGE, &at))
                    RemoveRedundantMenuSeparators(holder);
            }
            // Positions count in the menu as the removals above have left it, so a change up there
            // also changes which entry stands at 28. The higher position goes first, because
            // deleting entry 1 first would move entry 28 to 27.
            if (!IsFeatureEnabled(49))
                DeleteBaseMenuItemAt(sub, 28);
            if (!IsFeatureEnabled(2) && !IsFeatureEnabled(3))
                DeleteBaseMenuItemAt(sub, 1);
        }
        // Becomes true at the first selected image that is neither video nor audio. An empty
        // selection leaves it false.
        bool editable = false;
        for (int i = 0; i < selected.GetCount() && !editable; ++i) {
            const DirEntryRefCountPtr entry = selected.GetAt(i);
            editable = IsMenuImage(entry) && !entry->IsVideoOrAudio();
        }
        const QList<QAction*> actions = sub->actions();
        // The second entry is recognised by its text, with the mnemonic ampersands stripped so
        // that they cannot break the comparison.
        const QString second = actions.size() > 1 ? actions[1]->text().remove(QLatin1Char('&')).left(260) : QString();
        const QString develop = QString::fromStdU16String(orquil::lang::LoadString(kBaseDevelopText));
        // The test for an empty text is needed because a QString contains the empty string, so a
        // missing language text would match whatever the second entry says.
        if (!editable && !develop.isEmpty() && second.contains(develop))
            RemoveSubMenuHoldingCommand(sub, kBase_RAWEDIT);
    } else if (menuId == static_cast<int>(kBaseHostedBasketMenu)) {
        // The row is built here because it carries the submenu position chosen for this click,
        // while the constant table above has 0 in that place and is used only for position 0.
        const FeatureMenuItem row{34, position, kBase_IMAGEBASKET_REMOVE};
        RemoveDisabledFeatureMenuItems(menu.get(), &row, 1);
    }

    // Pruning by state comes after pruning by feature. If nothing is left, RunBaseItemMenu shows
    // no menu. The submenu belongs to the loaded menu, which stays alive until this method
    // returns.
    RemoveRefusedMenuItems(sub, owner);
    RunBaseItemMenu(sub, screen, frame);
}

// ---- Info tips ----

void CFileListControllerBase::WriteInfoTipText(const std::vector<std::u16string>& fields, char16_t* buffer,
                                               int length)
{
    // Joins the fields with line breaks and keeps the buffer terminated after each one. Length
    // counts characters, including the terminator. An empty field list gives an empty text.
    if (!buffer || length <= 0)
        return;
    buffer[0] = u'\0';
    if (fields.empty())
        return;
    // Eight characters are kept free at the end for "..." and the terminator.
    const int limit = length - 8;
    int written = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::u16string text = fields[i];
        // Long fields are shortened one by one, so that a single long value cannot use up the room
        // of the fields after it.
        if (text.size() > 119)
            text = text.substr(0, 120) + u"...";
        if (static_cast<int>(text.size()) + written >= limit) {
            // Example with a length of 20, so the limit is 12: a first field of 7 characters plus
            // its line break makes 8 written. A second field of 11 would reach 19, so room is 20 -
            // 8 - 8 = 4, and 4 characters plus the dots end the text at 15. With a length below 8,
            // room is negative and the text stays empty.
            const int room = length - written - 8;
            text = room >= 0 ? text.substr(0, static_cast<std::size_t>(room)) + u"..." : std::u16string();
            std::copy(text.begin(), text.end(), buffer + written);
            buffer[written + static_cast<int>(text.size())] = u'\0';
            return;
        }
        if (i + 1 < fields.size())
            text += u"\n";
        std::copy(text.begin(), text.end(), buffer + written);
        written += static_cast<int>(text.size());
        buffer[written] = u'\0';
    }
}

void CFileListControllerBase::GetInfoTipText(int item, char16_t* buffer, int size)
{
    if (!buffer || size <= 0)
        return;
    // The field list is fetched inside a lambda so that the options guard is released before the
    // slower work of looking up the entry and its metadata.
    const std::vector<CTilesInfo> tipFields = [this] {
        auto guard = m_pOptions.GetGuard();
        CFileListOptions* options = guard.Lock();
        return options ? options->GetFields(CFileListOptions::kInfoTipsList) : std::vector<CTilesInfo>{};
    }();
    const DirEntryRefCountPtr entry = GetEntryAt(item);
    // A row without an entry has no tip.
    if (tipFields.empty() || entry.IsNull()) {
        buffer[0] = u'\0';
        return;
    }
    // Without a browser, data manager or handler the tip is still built, but the field names stay
    // empty and each line starts with the colon.
    CDataManager* manager = m_pBrowser ? m_pBrowser->GetDataManager() : nullptr;
    CMetadataHandler* handler = manager ? manager->GetMetadataHandler() : nullptr;
    // For an entry outside the catalog, fields that only the catalogue can hold show a fixed
    // notice instead of the value just read.
    const bool excluded = entry->IsOutsideCatalog(1, true);
    std::vector<std::u16string> fields;
    for (const CTilesInfo& field : tipFields) {
        std::u16string value;
        GetItemFieldText(item, field.tag, value);
        if (excluded && CMetadataHandler::IsCatalogueTag(field.tag))
            value = orquil::lang::LoadString(kBaseTipNotCatalogued);
        std::u16string name;
        // Only tags from 0 up to but not including kMetadataTagCount are looked up by name; other
        // tags keep an empty name.
        if (handler && field.tag >= 0 && field.tag < kMetadataTagCount)
            handler->GetFieldName(field.tag, name);
        std::u16string text = name + u": " + value;
        if (field.tag == kBaseTipSizeTag)
            text += orquil::lang::LoadString(kBaseTipSizeSuffix);
        fields.push_back(std::move(text));
    }
    WriteInfoTipText(fields, buffer, size);
}

void CFileListControllerBase::ShowInfoTip(int item, const std::u16string& text, POINT screenPoint, HWND parent)
{
    if (!m_infoTips)
        return;
    DirEntryRefCountPtr entry = GetEntryAt(item);
    if (!entry.IsNull() && entry->IsShortcut()) {
        // A shortcut shows what it leads to; one whose target is gone shows nothing.
        entry = entry->GetShortcutTarget();
        if (entry.IsNull())
            return;
    }
    m_infoTips->ShowItemTip(text, entry, screenPoint, true, true, !text.empty(), true,
                            orquil::widgets::WidgetFromHandle(parent), CDIBPtr());
}

void CFileListControllerBase::HideInfoTip()
{
    if (m_infoTips && m_infoTips->IsVisible())
        m_infoTips->Hide();
}
