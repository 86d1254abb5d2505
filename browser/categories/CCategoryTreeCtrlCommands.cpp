// The category tree's commands: its own and those the frame forwards, the keys, the row and
// head-button menus, the category menu of the frames, and the dialogs that create, rename and
// delete categories and keywords.

#include "browser/categories/CCategoryTreeCtrl.h"

#include "browser/FileListAssignmentHost.h"
#include "browser/IBrowser.h"
#include "browser/UpdateTypes.h"
#include "browser/categories/CAutoCategoryManager.h"
#include "browser/categories/CategoryDialogs.h"
#include "browser/categories/assign/CColorLabelsEditPresetDlg.h"
#include "browser/categories/assign/LabelPresets.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/folders/SpecialShellFolders.h"
#include "options/COptions.h"
#include "options/TreeOptions.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CPreTranslateFilter.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "ui/bars/CColorLabelMapper.h"
#include "ui/bars/MenuResource.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>

#include <filesystem>

namespace {

// Text ids, looked up with LoadString where they are needed. The two name ids go to the create
// dialog as plain ints instead.
constexpr UINT kDeleteCategoryWithChildren = 1300;
constexpr UINT kDeleteCategoryWithImages = 1301;
constexpr UINT kDeleteKeywordWithChildren = 1303;
constexpr UINT kDeleteKeywordWithImages = 1304;
constexpr UINT kCategoriesHeadText = 1389;
constexpr UINT kNewCategoryName = 1250;
constexpr UINT kNewPersonName = 1247;
constexpr UINT kFirstDefaultRoot = 17086;
constexpr UINT kDefaultPresetText = 2386;
constexpr int kVirtualKeyF2 = 0x71;
constexpr int kVirtualKeyApps = 0x5D;

// One slot shared by all controls, built on first use and empty until SetMenuRunner fills it.
CCategoryTreeCtrl::MenuRunner& MenuRunnerSlot()
{
    static CCategoryTreeCtrl::MenuRunner runner;
    return runner;
}

// Shows the menu and waits for the choice. The answer is the chosen command id, and 0 stands for a
// dismissed menu, so no usable command may have the id 0.
UINT RunMenu(QMenu& menu, POINT at)
{
    // A set runner replaces the modal exec completely and its answer is passed on as it is.
    if (MenuRunnerSlot())
        return MenuRunnerSlot()(menu, at);
    QAction* picked = menu.exec(QPoint(at.x, at.y));
    return picked ? static_cast<UINT>(orquil::ui::GetActionCommand(picked)) : 0;
}

/// The pop-up at the position, taken out of the resource so that it outlives it.
std::unique_ptr<QMenu> TakeSubMenu(UINT resource, int position)
{
    std::unique_ptr<QMenu> loaded = orquil::ui::LoadMenuResource(resource);
    QMenu* sub = loaded ? orquil::ui::GetSubMenu(loaded.get(), position) : nullptr;
    // A missing resource or position gives an empty menu, not null. ShowHeadMenu and
    // ShowContextMenu therefore test isEmpty as well as the pointer.
    auto menu = std::make_unique<QMenu>();
    if (!sub)
        return menu;
    // actions() hands back a copy of the list, so taking entries out of the menu does not disturb
    // the loop.
    for (QAction* action : sub->actions()) {
        sub->removeAction(action);
        // The new parent takes over ownership. An action still owned by the loaded menu would be
        // deleted with it at the end of this function.
        action->setParent(menu.get());
        menu->addAction(action);
    }
    return menu;
}

void RemoveCommand(QMenu& menu, UINT command)
{
    // Goes through a copy of the list and does not stop at the first hit, so a command that occurs
    // twice is removed twice.
    for (QAction* action : menu.actions())
        if (static_cast<UINT>(orquil::ui::GetActionCommand(action)) == command) {
            menu.removeAction(action);
            // removeAction only detaches the action; without the delete it would live on until its
            // parent goes.
            delete action;
        }
}

QAction* AddCommand(QMenu& menu, UINT command, const std::u16string& text)
{
    QAction* action = menu.addAction(QString::fromStdU16String(text));
    // The id travels with the action as a dynamic property, under the same key that
    // BuildCategoryMenu uses for its leaf entries.
    action->setProperty("commandId", static_cast<int>(command));
    return action;
}

// Qt takes a single ampersand in a menu text as the mark of a shortcut letter. Doubling it shows
// the character itself: "R&B" becomes "R&&B" and is displayed as "R&B".
std::u16string DoubleAmpersands(const std::u16string& text)
{
    std::u16string out;
    for (char16_t c : text) {
        out.push_back(c);
        if (c == u'&')
            out.push_back(u'&');
    }
    return out;
}

// Puts the name in place of the first %s only. The inserted name is not searched again, so a name
// that contains %s does no harm, and a text without the placeholder comes back unchanged.
std::u16string FormatName(UINT textId, const std::u16string& name)
{
    std::u16string text = orquil::lang::LoadString(textId);
    if (const std::size_t at = text.find(u"%s"); at != std::u16string::npos)
        text.replace(at, 2, name);
    return text;
}

/// The catalogued images that carry a category, as entries.
CDirRefTable ImagesOfCategory(CDataManager* data, std::int64_t categoryId)
{
    // No data manager, no gateway, an id of 0 or below and a failed query all end in an empty
    // table. Callers just test the count and cannot tell these cases from a category without
    // images.
    CDirRefTable images;
    CCatalogAccess* gateway = data ? data->GetCatalogGateway() : nullptr;
    std::vector<std::int64_t> ids;
    if (gateway && categoryId > 0 && gateway->GetCategoryAssetJoinList(categoryId, ids))
        data->GetEntriesForAssetIDs(images, ids);
    return images;
}

// The keyword counterpart of ImagesOfCategory, with the same empty table for each failure.
CDirRefTable ImagesOfKeyword(CDataManager* data, std::int64_t keywordId)
{
    CDirRefTable images;
    CCatalogAccess* gateway = data ? data->GetCatalogGateway() : nullptr;
    std::vector<std::int64_t> ids;
    if (gateway && keywordId > 0 && gateway->GetKeywordAssets(keywordId, ids))
        data->GetEntriesForAssetIDs(images, ids);
    return images;
}

} // namespace

// Applies to all controls at once, since the slot is static. An empty function brings back the
// normal modal menu.
void CCategoryTreeCtrl::SetMenuRunner(MenuRunner runner)
{
    MenuRunnerSlot() = std::move(runner);
}

// ---- the rows commands act on ----

CTree::Node* CCategoryTreeCtrl::RowNodeOf(HTREEITEM row) const
{
    // Only category and keyword rows are read as holding a tree node. The kind has to be checked
    // before the cast, because on another row the item data must not be read as a node; such rows
    // give null.
    const std::int32_t kind = GetRowKind(row);
    return kind == KindCategory || kind == KindKeyword ? reinterpret_cast<CTree::Node*>(GetItemData(row)) : nullptr;
}

// Climbs from parent to parent until there is none. A top-level row is its own head, and a null
// row gives null.
HTREEITEM CCategoryTreeCtrl::SectionHeadOf(HTREEITEM row) const
{
    HTREEITEM top = row;
    while (HTREEITEM parent = top ? GetParentItem(top) : nullptr)
        top = parent;
    return top;
}

BOOL CCategoryTreeCtrl::IsNodeCurrent()
{
    return RowNodeOf(GetCurrentRow()) != nullptr;
}

// Asks the tree the row belongs to, so the right to edit is decided per node. A true answer also
// proves that this tree exists, which EditNode and DeleteNode rely on when they use it unchecked.
BOOL CCategoryTreeCtrl::CanEdit()
{
    HTREEITEM row = GetCurrentRow();
    CTree::Node* node = RowNodeOf(row);
    if (!node)
        return FALSE;
    if (GetRowKind(row) == KindCategory)
        return m_categoryTree && m_categoryTree->IsEditable(node);
    return m_keywordTree && m_keywordTree->IsEditable(node);
}

// The right depends on the kind of row: a saved search can go at any time, a metadata field only
// while its set flag is not 0, and categories and keywords follow the rule for editing.
BOOL CCategoryTreeCtrl::CanDelete()
{
    HTREEITEM row = GetCurrentRow();
    const std::int32_t kind = GetRowKind(row);
    if (kind == KindSavedSearch)
        return TRUE;
    if (kind == KindMetadataField) {
        const CMetadataFieldNode* field = GetCurrentMetadataField();
        return field && field->GetSetFlag() != 0 ? TRUE : FALSE;
    }
    return CanEdit();
}

// True on a category or keyword row and on the categories' head. CreateCategory takes a parent
// only from a category row, so started from elsewhere it proposes none.
BOOL CCategoryTreeCtrl::CanCreateCategory()
{
    HTREEITEM row = GetCurrentRow();
    if (!row || !m_categoryTree)
        return FALSE;
    if (RowNodeOf(row))
        return TRUE;
    // The head is recognised by its displayed text in the current language, so the comparison
    // loads the same string again.
    return GetItemText(row) == orquil::lang::LoadString(kCategoriesHeadText);
}

BOOL CCategoryTreeCtrl::CanAssign()
{
    HTREEITEM row = GetCurrentRow();
    const std::int32_t kind = GetRowKind(row);
    // Only these kinds stand for something an image can carry. AssignmentTargetOf accepts the same
    // five, and the two lists have to stay in step.
    if (kind != KindCategory && kind != KindKeyword && kind != KindRating && kind != KindLabel && kind != KindTagged)
        return FALSE;
    CDirRefTable targets;
    GetTargetEntries(kSourceActiveView, targets, 1);
    // Without target images there is nothing to assign to, whatever the row is.
    if (targets.GetCount() == 0)
        return FALSE;
    if (kind != KindTagged)
        return TRUE;
    // The tagged row needs at least one real file among the targets. Three folders alone give
    // FALSE, while two folders and one image give TRUE.
    for (int i = 0; i < targets.GetCount(); ++i)
        if (!targets.GetAt(i).IsNull() && targets.GetAt(i)->IsFile())
            return TRUE;
    return FALSE;
}

BOOL CCategoryTreeCtrl::CanRemoveAssignment()
{
    return CanAssign();
}

// Supplies the enabled state of the context menu's entries. A command not listed here counts as
// enabled, so entries that are handled elsewhere are not greyed out.
BOOL CCategoryTreeCtrl::IsCommandEnabled(UINT command)
{
    switch (command) {
    case kCmdAssign: return CanAssign();
    case kCmdRemoveAssignment: return CanRemoveAssignment();
    case kCmdNewCategory: return CanCreateCategory();
    case kCmdNewKeyword: return m_keywordTree != nullptr;
    case kCmdPaste: return CanPaste();
    case kCmdCopy: return IsNodeCurrent() || GetRowKind(GetCurrentRow()) == KindRating ||
                          GetRowKind(GetCurrentRow()) == KindLabel;
    case kCmdCut: return CanCut();
    case kCmdRename: return CanEdit();
    case kCmdDelete:
    case kCmdRemoveCategory: return CanDelete();
    default: return TRUE;
    }
}

// ---- commands ----

BOOL CCategoryTreeCtrl::OnCommand(UINT command)
{
    // BuildHeadMenu numbers the presets in the order of their names, so the distance from the
    // first id is the index: first id plus 2 selects index 2. This holds as long as the list stays
    // the same between showing the menu and choosing.
    if (command >= kCmdFirstLabelPreset && command <= kCmdLastLabelPreset) {
        SelectLabelPreset(static_cast<int>(command - kCmdFirstLabelPreset));
        return TRUE;
    }
    // Runs after the command, not before it: the highlight marks the row the context menu was
    // opened on, and the command still has to find that row.
    const auto clearHighlight = [this] { SelectDropTarget(nullptr); };
    switch (command) {
    case kCmdCategoryMenu:
    case kCmdSavedSearchMenu:
    case kCmdLabelMenu:
    case kCmdKeywordMenu: ShowHeadMenu(command); return TRUE;
    case kCmdExpandAll:
    case kCmdCollapseAll:
        if (HTREEITEM row = GetCurrentRow()) {
            ExpandBranch(row, command == kCmdExpandAll ? TVE_EXPAND : TVE_COLLAPSE);
            RefreshHost();
        }
        return TRUE;
    case kCmdEditLabelPresets: EditLabelPresets(); return TRUE;
    case kCmdAddFieldToCommonlyUsed: AddFieldToCommonlyUsed(); return TRUE;
    case kCmdRemoveFieldFromCommonlyUsed: RemoveFieldFromCommonlyUsed(); return TRUE;
    case kCmdImportImageList: ImportImageListFile(); return TRUE;
    case kCmdAssign:
        // Checked here again because a command can also arrive without passing through a menu that
        // would have disabled it.
        if (CanAssign())
            ToggleAssignment(GetCurrentRow());
        clearHighlight();
        return TRUE;
    case kCmdRemoveAssignment: RemoveAssignmentCommand(); return TRUE;
    case kCmdNewSavedSearch: NewSavedSearch(); return TRUE;
    case kCmdEditSavedSearch: EditSavedSearch(); return TRUE;
    case kCmdRenameSavedSearch: RenameSavedSearch(); return TRUE;
    case kCmdDeleteSavedSearch: DeleteSavedSearch(); return TRUE;
    case kCmdNewCategory:
        CreateCategory();
        clearHighlight();
        return TRUE;
    case kCmdNewTopLevelCategory: CreateTopLevelCategory(); return TRUE;
    case kCmdNewKeyword:
        CreateKeyword();
        clearHighlight();
        return TRUE;
    case kCmdPaste:
        Paste();
        clearHighlight();
        return TRUE;
    case kCmdCopy:
        StartDragOrClipboard(FALSE, FALSE, nullptr);
        clearHighlight();
        return TRUE;
    case kCmdCut:
        // As with assigning, the condition is tested at the moment of execution, and the highlight
        // goes even if nothing was cut.
        if (CanCut())
            StartDragOrClipboard(FALSE, TRUE, nullptr);
        clearHighlight();
        return TRUE;
    case kCmdRename:
        EditNode();
        clearHighlight();
        return TRUE;
    case kCmdDelete:
    case kCmdRemoveCategory:
        DeleteNode();
        clearHighlight();
        return TRUE;
    // FALSE means the command is not this control's. The menu methods then send it to the frame
    // window as WM_COMMAND.
    default: return FALSE;
    }
}

BOOL CCategoryTreeCtrl::OnTreeKeyDown(int virtualKey)
{
    // The high bit of the key state says that the key is down now. Combinations with Ctrl are left
    // to the base class, so Ctrl+Delete, for example, never reaches the deletion below.
    const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    if (ctrl)
        return CBaseCategoryTreeCtrl::OnTreeKeyDown(virtualKey);
    switch (virtualKey) {
    case VK_SPACE: {
        // Works on the selected row, not on the highlighted one, and leaves out headers. The key
        // is consumed even if nothing can be toggled.
        HTREEITEM caret = GetSelectedItem();
        if (caret && IsSelectableItem(caret) && !IsHeaderItem(caret))
            ToggleAssignment(caret, kSourceActiveViewNoTree);
        return TRUE;
    }
    case VK_INSERT: {
        const std::int32_t kind = GetRowKind(GetCurrentRow());
        HTREEITEM top = SectionHeadOf(GetCurrentRow());
        // Insert creates a keyword on a keyword row or on the keywords' own head. Elsewhere it
        // creates a category, provided the row allows it.
        if (kind == KindKeyword || (top && top == GetHeadRow(kCatStyleKeywords) && kind == KindHead))
            CreateKeyword();
        else if (kind == KindCategory || CanCreateCategory())
            CreateCategory();
        return TRUE;
    }
    case VK_DELETE:
        // The right is tested first, but the key counts as handled either way and does not go on
        // to the base class.
        if (CanDelete())
            DeleteNode();
        return TRUE;
    case kVirtualKeyF2:
        if (CanEdit())
            EditNode();
        return TRUE;
    // The position -1, -1 tells ShowContextMenu that the keyboard asked, so it takes the selected
    // row and places the menu at its label.
    case kVirtualKeyApps: ShowContextMenu(POINT{-1, -1}); return TRUE;
    default: return CBaseCategoryTreeCtrl::OnTreeKeyDown(virtualKey);
    }
}

// Sorts the children of the row. A null row means the top level, where the rows hang under the
// section's head.
void CCategoryTreeCtrl::SortTargetChildren(HTREEITEM row, DWORD section)
{
    if (!row)
        row = GetHeadRow(section);
    if (row)
        SortChildren(row);
}

void CCategoryTreeCtrl::CreateCategory()
{
    if (!m_categoryTree)
        return;
    // Remembered before the dialog runs, as the later steps must refer to the row the command
    // started on.
    HTREEITEM started = GetCurrentRow();
    HTREEITEM head = GetHeadRow(kCatStyleCategories);
    CTree::Node* parent = nullptr;
    // A category row becomes the proposed parent. The branch is opened only when it is still
    // closed, and the same goes for the head below, which gives no parent.
    if (GetRowKind(started) == KindCategory) {
        parent = RowNodeOf(started);
        if (!GetItemState(started, TVIS_EXPANDED))
            ExpandRow(started, TVE_EXPAND);
    } else if (started && started == head) {
        if (!GetItemState(head, TVIS_EXPANDED))
            ExpandRow(head, TVE_EXPAND);
    }
    // Under the first default root a new category is a person.
    int nameId = static_cast<int>(kNewCategoryName);
    if (parent) {
        // Root ids are compared, not the nodes themselves, so a parent several levels below that
        // root also counts. The root is looked up by its localised name; if none is found, the
        // general name is used.
        CTree::Node* people = m_categoryTree->FindChild(nullptr, orquil::lang::LoadString(kFirstDefaultRoot));
        if (people && CCategoryTree::GetItem(people)->GetRootID() == CCategoryTree::GetItem(parent)->GetRootID())
            nameId = static_cast<int>(kNewPersonName);
    }
    CCategoryCreateDlg dialog(this, m_categoryTree, parent, nameId);
    // From here on the dialog's own parent node counts, which need not be the one proposed to it.
    if (RunCategoryDialog(dialog) == QDialog::Accepted && dialog.GetResultNode()) {
        InsertNode(dialog.GetResultNode(), dialog.GetParentNode());
        const bool onNode = GetRowKind(started) == KindCategory;
        // Only a fallback: the row below replaces it whenever the actual parent has one. If the
        // command started on A but the dialog reports B as the parent, B's children are sorted and
        // not A's.
        HTREEITEM sortRow = onNode && dialog.GetParentNode() ? started : head;
        if (HTREEITEM parentRow = dialog.GetParentNode() ? GetNodeRow(dialog.GetParentNode()) : head)
            sortRow = parentRow;
        if (sortRow)
            SortChildren(sortRow);
        // The branch is opened only if the command started on a category or on the head. From
        // other rows it is left as it was, and EnsureVisible alone brings the new row into sight.
        if (sortRow && (onNode || started == head))
            ExpandRow(sortRow, TVE_EXPAND);
        if (HTREEITEM row = GetNodeRow(dialog.GetResultNode()))
            EnsureVisible(row);
    }
    // Sent after a cancelled dialog too, unlike in CreateTopLevelCategory.
    if (m_frame)
        m_frame->NotifyCategoriesRefresh(0);
    setFocus();
}

// Runs the create dialog in list mode without a parent. It inserts no row itself and only tells
// the frame to refresh after an accepted dialog.
void CCategoryTreeCtrl::CreateTopLevelCategory()
{
    if (!m_categoryTree)
        return;
    CCategoryCreateDlg dialog(this, m_categoryTree, nullptr, -1);
    dialog.SetListMode(true);
    if (RunCategoryDialog(dialog) == QDialog::Accepted && m_frame)
        m_frame->NotifyCategoriesRefresh(0);
}

// Follows the path of CreateCategory for keywords: propose the current row as parent, run the
// dialog, insert, sort and show. It sends no refresh to the frame.
void CCategoryTreeCtrl::CreateKeyword()
{
    if (!m_keywordTree)
        return;
    HTREEITEM started = GetCurrentRow();
    HTREEITEM head = GetHeadRow(kCatStyleKeywords);
    CTree::Node* parent = nullptr;
    if (GetRowKind(started) == KindKeyword) {
        parent = RowNodeOf(started);
        if (!GetItemState(started, TVIS_EXPANDED))
            ExpandRow(started, TVE_EXPAND);
    }
    CKeywordCreateDlg dialog(this, m_keywordTree, parent);
    if (RunCategoryDialog(dialog) == QDialog::Accepted && dialog.GetNewNode()) {
        CTree::Node* node = dialog.GetNewNode();
        // The keyword cache may have brought the row in already.
        if (!GetNodeRow(node))
            InsertNode(node, dialog.GetParentUsed());
        // No parent means a keyword at the top level, whose siblings lie directly under the head.
        HTREEITEM sortRow = dialog.GetParentUsed() ? GetNodeRow(dialog.GetParentUsed()) : head;
        if (sortRow) {
            SortChildren(sortRow);
            // As with categories, the branch opens only when the command came from within it or
            // from its head.
            if (GetRowKind(started) == KindKeyword || started == head)
                ExpandRow(sortRow, TVE_EXPAND);
        }
        if (HTREEITEM row = GetNodeRow(node))
            EnsureVisible(row);
    }
    setFocus();
}

// Creates a category without a dialog. The result is null if there is no category tree or the tree
// refuses; only a success inserts the row and informs the frame. The siblings are not sorted here.
CTree::Node* CCategoryTreeCtrl::AddCategory(CTree::Node* parent, const std::u16string& name)
{
    if (!m_categoryTree)
        return nullptr;
    CTree::Node* node = m_categoryTree->CreateCategory(parent, name, 0);
    if (node) {
        InsertNode(node, parent);
        if (m_frame)
            m_frame->NotifyCategoriesRefresh(0);
    }
    return node;
}

CTree::Node* CCategoryTreeCtrl::AddKeyword(CTree::Node* parent, const std::u16string& name)
{
    if (!m_keywordTree)
        return nullptr;
    CTree::Node* node = m_keywordTree->CreateKeyword(parent, name);
    if (!node)
        return nullptr;
    // Creating the keyword may already have produced its row, and a second insertion would show it
    // twice.
    if (!GetNodeRow(node))
        InsertNode(node, parent);
    // A null parent and the tree's root both mean the top level. Neither is looked up as a row;
    // the keywords' head stands in for them.
    HTREEITEM parentRow = parent && parent != m_keywordTree->GetRoot() ? GetNodeRow(parent)
                                                                       : GetHeadRow(kCatStyleKeywords);
    if (parentRow)
        SortChildren(parentRow);
    if (m_frame)
        m_frame->NotifyCategoriesRefresh(0);
    return node;
}

void CCategoryTreeCtrl::EditNode()
{
    HTREEITEM row = GetCurrentRow();
    CTree::Node* node = RowNodeOf(row);
    if (!node || !CanEdit())
        return;
    // The kind picks the dialog, the section to sort and whether images are informed, so it is
    // read once before the dialog opens.
    const bool category = GetRowKind(row) == KindCategory;
    int answer = QDialog::Rejected;
    if (category) {
        CCategoryEditDlg dialog(this, m_categoryTree, node);
        answer = RunCategoryDialog(dialog);
    } else {
        CKeywordEditDlg dialog(this, m_keywordTree, node);
        answer = RunCategoryDialog(dialog);
    }
    if (answer == QDialog::Accepted) {
        // Opens a pair that PostRowsChanged closes below. The refresh and the sorting belong
        // between the two.
        SendRowsChanging();
        if (m_frame)
            m_frame->NotifyCategoriesRefresh(1);
        // A new name can change the place among the siblings. For a top-level row
        // SortTargetChildren falls back to the section's head.
        SortTargetChildren(GetParentItem(row), category ? kCatStyleCategories : kCatStyleKeywords);
        // Images that carry the category are reported as changed, so that views showing its name
        // can follow. Keywords take no such step here.
        if (category && m_frame) {
            const CDirRefTable images = ImagesOfCategory(m_frame->GetDataManager(), CCategoryTree::GetItem(node)->GetID());
            if (images.GetCount() > 0)
                m_frame->OnDirEntriesChanged(images);
        }
        GetViewport()->update();
        PostRowsChanged();
    }
    // Reached after a cancelled dialog as well, so the focus returns to the tree and the highlight
    // goes in both cases.
    setFocus();
    SelectDropTarget(nullptr);
}

// Loads the text, fills in the name if there is one, and returns the answer of the message box.
// With an empty name the text is used as it stands.
int CCategoryTreeCtrl::AskQuestion(UINT textId, const std::u16string& name, UINT type)
{
    const std::u16string text = name.empty() ? orquil::lang::LoadString(textId) : FormatName(textId, name);
    return MessageBoxW(GetSafeHwnd(), text.c_str(), nullptr, type);
}

// Collects everything below the node, but not the node itself, which DeleteNode adds first. Each
// child comes before its own children: a node with A, which holds B, and C gives A, B, C. The
// entries are copies and stay valid once the nodes are deleted.
void CCategoryTreeCtrl::CollectCategoryDescendants(CTree::Node* node, std::vector<CCategory>& out)
{
    for (CTree::Node* child = node ? node->GetFirstChild() : nullptr; child; child = child->GetNextSibling()) {
        out.push_back(*CCategoryTree::GetItem(child));
        CollectCategoryDescendants(child, out);
    }
}

// The same walk for keywords, again with copies and without the starting node.
void CCategoryTreeCtrl::CollectKeywordDescendants(CTree::Node* node, std::vector<CKeyword>& out)
{
    for (CTree::Node* child = node ? node->GetFirstChild() : nullptr; child; child = child->GetNextSibling()) {
        out.push_back(*CKeywordTree::GetItem(child));
        CollectKeywordDescendants(child, out);
    }
}

void CCategoryTreeCtrl::AddFieldToCommonlyUsed()
{
    CMetadataFieldNode* field = GetCurrentMetadataField();
    if (!field || !m_metadataModel)
        return;
    // A field that is already in the group gets a message and no second row.
    if (m_metadataModel->IsCommonField(field)) {
        const std::u16string text = orquil::lang::LoadString(196);
        MessageBoxW(GetSafeHwnd(), text.c_str(), nullptr, MB_OK | MB_ICONINFORMATION);
        return;
    }
    CMetadataFieldNode* added = m_metadataModel->AddCommonField(field);
    if (!added)
        return;
    // Drawing is held back while the row goes in, and must be switched on again before the
    // refresh. The returned node, not the original field, is the one that gets the row.
    SetRedraw(FALSE);
    InsertMetadataFields({added}, GetMetadataGroupRow(1));
    SetRedraw(TRUE);
    RefreshHost();
}

void CCategoryTreeCtrl::RemoveFieldFromCommonlyUsed()
{
    CMetadataFieldNode* field = GetCurrentMetadataField();
    // The row is needed as well as the field, since it is deleted below; a set flag of 0 means the
    // field is not in the group and nothing happens.
    HTREEITEM row = GetItemRow(field);
    if (!field || !row || !m_metadataModel || field->GetSetFlag() == 0)
        return;
    // The rows go before the nodes they show.
    std::vector<const CCategoryTreeBaseItem*> items{field};
    // The value nodes are gathered while the field still has them. Their addresses are the keys
    // that have to leave the item map.
    if (CAutoCategoryManager::ValueTable* values = m_metadataModel->GetValueNodes(field))
        for (const auto& value : *values)
            items.push_back(value.get());
    SelectDropTarget(nullptr);
    DeleteRow(row);
    // The map is keyed by address. An entry left behind would point to a node that
    // RemoveCommonField takes away.
    for (const CCategoryTreeBaseItem* item : items)
        m_itemMap.erase(item);
    // The scope lets go of the field's values; copies outlive the nodes the field takes along.
    std::vector<CMetadataValueNode> goneValues;
    // Starts at 1 because items[0] is the field itself. With three values the list holds four
    // items, and 1 to 3 are copied.
    for (std::size_t i = 1; i < items.size(); ++i)
        goneValues.push_back(static_cast<const CMetadataValueItem*>(items[i])->GetNode());
    // Comes after the rows, the map entries and the copies, as the pointers in items must not be
    // used past this call.
    m_metadataModel->RemoveCommonField(field);
    RefreshHost();
    if (m_frame)
        m_frame->RemoveFromScope({}, {}, goneValues);
}

// Sends fields and saved searches to their own methods, and handles categories and keywords
// itself: ask, copy what the frame must forget, remove the row, delete the node, then inform the
// frame.
void CCategoryTreeCtrl::DeleteNode()
{
    HTREEITEM row = GetCurrentRow();
    if (GetRowKind(row) == KindMetadataField) {
        RemoveFieldFromCommonlyUsed();
        return;
    }
    if (GetRowKind(row) == KindSavedSearch) {
        DeleteSavedSearch();
        return;
    }
    CTree::Node* node = RowNodeOf(row);
    if (!node || !CanEdit())
        return;
    // 1 means ask. Both questions stay on if the options cannot be obtained.
    DWORD askChildren = 1;
    DWORD askImages = 1;
    {
        // The guard ends with this block, so the options are not held while a question box waits
        // for the user.
        auto guard = m_options.GetGuard();
        if (CCategoryTreeOptions* group = guard.Lock()) {
            askChildren = group->CategoryConfirmDelWithSubDirs;
            askImages = group->CategoryConfirmDelWithAssigned;
        }
    }
    const bool category = GetRowKind(row) == KindCategory;
    CDirRefTable images;
    if (category) {
        // Ensures that at most one question is put. A category with subcategories and images asks
        // about the subcategories, and a yes covers both; if that question is switched off, the
        // one about images can still appear.
        bool asked = false;
        if (askChildren == 1 && node->GetFirstChild()) {
            asked = true;
            if (AskQuestion(kDeleteCategoryWithChildren, {}, MB_YESNO | MB_ICONQUESTION) != IDYES)
                return;
        }
        // Read before the deletion, while the catalogue still links the images to the category,
        // and read even when no question needs it, because the images are reported as changed at
        // the end.
        images = ImagesOfCategory(m_frame ? m_frame->GetDataManager() : nullptr, CCategoryTree::GetItem(node)->GetID());
        if (!asked && askImages == 1 && images.GetCount() > 0 &&
            AskQuestion(kDeleteCategoryWithImages, {}, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    } else {
        // The same course for keywords, with their own texts and the keyword's images.
        bool asked = false;
        if (askChildren == 1 && node->GetFirstChild()) {
            asked = true;
            if (AskQuestion(kDeleteKeywordWithChildren, {}, MB_YESNO | MB_ICONQUESTION) != IDYES)
                return;
        }
        images = ImagesOfKeyword(m_frame ? m_frame->GetDataManager() : nullptr, CKeywordTree::GetItem(node)->GetID());
        if (!asked && askImages == 1 && images.GetCount() > 0 &&
            AskQuestion(kDeleteKeywordWithImages, {}, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    }
    setFocus();
    // The item and everything under it leave the frame's scope once the catalogue let them go.
    std::vector<CCategory> goneCategories;
    // Only the list that matches the kind is filled. The other stays empty and goes to
    // RemoveFromScope that way.
    std::vector<CKeyword> goneKeywords;
    if (category) {
        goneCategories.push_back(*CCategoryTree::GetItem(node));
        CollectCategoryDescendants(node, goneCategories);
    } else {
        goneKeywords.push_back(*CKeywordTree::GetItem(node));
        CollectKeywordDescendants(node, goneKeywords);
    }
    // The shared base class lets one path delete both kinds. CanEdit has already made sure that
    // the chosen tree exists.
    CBaseCategoryTree* tree = category ? static_cast<CBaseCategoryTree*>(m_categoryTree) : m_keywordTree;
    // The row goes first: its delete call-back reads the node it holds. A catalogue that refuses
    // gets the row back.
    CTree::Node* parent = node->GetParent();
    DeleteRow(row);
    if (!tree->DeleteNode(node, true)) {
        // The node still exists after a refusal, so its rows are rebuilt from it. They are then
        // sorted in, under the head if the parent has no row. Nothing is reported to the frame in
        // this case.
        InsertSubtree(node, parent);
        SortTargetChildren(parent ? GetNodeRow(parent) : nullptr, category ? kCatStyleCategories : kCatStyleKeywords);
        return;
    }
    if (m_frame)
        m_frame->RemoveFromScope(goneCategories, goneKeywords, {});
    // Only now are the images reported, after the catalogue has let the item go.
    if (images.GetCount() > 0 && m_frame)
        m_frame->OnDirEntriesChanged(images);
    RefreshHost();
    SelectDropTarget(nullptr);
}

// ---- assignment ----

bool CCategoryTreeCtrl::AssignmentTargetOf(HTREEITEM row, AssignmentRow& target)
{
    // Translates a row into what the assignment functions work on: categories and keywords give an
    // id, ratings and labels a value, and the tagged row only its kind. Any other row returns
    // false and leaves the target untouched.
    switch (GetRowKind(row)) {
    case KindCategory:
        target.kind = AssignmentRow::kCategory;
        target.id = CCategoryTree::GetItem(RowNodeOf(row))->GetID();
        break;
    case KindKeyword:
        target.kind = AssignmentRow::kKeyword;
        target.id = CKeywordTree::GetItem(RowNodeOf(row))->GetID();
        break;
    case KindRating:
        target.kind = AssignmentRow::kRating;
        target.value = static_cast<CCategoryTreeRatingItem*>(GetPlainItem(row))->GetRating();
        break;
    case KindLabel:
        target.kind = AssignmentRow::kLabel;
        target.value = static_cast<CCategoryTreeLabelItem*>(GetPlainItem(row))->GetLabel();
        break;
    case KindTagged: target.kind = AssignmentRow::kTagged; break;
    default: return false;
    }
    return true;
}

BOOL CCategoryTreeCtrl::OnTreeLButtonDown(UINT flags, POINT point)
{
    // The base class comes first; a press it has dealt with must not toggle anything as well.
    if (CBaseCategoryTreeCtrl::OnTreeLButtonDown(flags, point))
        return TRUE;
    // Both the member and the style bit must be on. Otherwise no state images are in use and the
    // press is an ordinary one.
    if (!m_showStateImages || !(m_style & kCatStyleStateImages))
        return FALSE;
    UINT where = 0;
    HTREEITEM row = HitTest(point, &where);
    // Only a press on the state image itself toggles. One on the text or the icon returns FALSE
    // and keeps its normal effect.
    if (!row || !(where & TVHT_ONITEMSTATEICON) || !IsSelectableItem(row))
        return FALSE;
    // The press has given the tree the keyboard already. The same pictures the check boxes and
    // circles are shown for.
    ToggleAssignment(row, kSourceActiveViewNoTree);
    return TRUE;
}

// Commands take this form, with the active view as source. The space key and a click on the state
// image name the other source themselves.
void CCategoryTreeCtrl::ToggleAssignment(HTREEITEM row)
{
    ToggleAssignment(row, kSourceActiveView);
}

void CCategoryTreeCtrl::ToggleAssignment(HTREEITEM row, int source)
{
    AssignmentRow target;
    if (!AssignmentTargetOf(row, target))
        return;
    // Categories and keywords have a computed state. Other rows have no node, so theirs is read
    // back from the picture: a full circle is 2, a half one 1, anything else 0.
    if (CTree::Node* node = RowNodeOf(row))
        target.state = GetAssignmentState(node);
    else {
        const UINT image = GetStateImage(row);
        target.state = image == StateCircleFull ? 2 : image == StateCircleHalf ? 1 : 0;
    }
    CDirRefTable entries;
    GetTargetEntries(source, entries, 1);
    // Nothing to change without images; the host is not even created.
    if (entries.GetCount() == 0)
        return;
    // The member functions hide the free ones of the same name, so the calls here and in
    // RemoveAssignmentCommand need the leading colons.
    CFileListAssignmentHost host(m_frame, this);
    ::ToggleAssignment(host, target, entries, false);
    // The assignment has changed what the images carry, so the check boxes and circles are worked
    // out again.
    RefreshAssignmentStates(FALSE);
}

void CCategoryTreeCtrl::RemoveAssignmentCommand()
{
    // The highlighted row goes before the selected one, because the context menu may have been
    // opened on a row that is not selected. Each way out of this method clears the highlight.
    HTREEITEM row = GetDropHilightItem();
    if (!row)
        row = GetSelectedItem();
    if (!row || !CanRemoveAssignment()) {
        SelectDropTarget(nullptr);
        return;
    }
    AssignmentRow target;
    if (!AssignmentTargetOf(row, target)) {
        SelectDropTarget(nullptr);
        return;
    }
    CDirRefTable entries;
    // Not tested for being empty: CanRemoveAssignment has just found targets with the same source.
    GetTargetEntries(kSourceActiveView, entries, 1);
    CFileListAssignmentHost host(m_frame, this);
    // The removal question and its do-not-show-again box are the assignment's own.
    ::RemoveAssignment(host, target, entries);
    RefreshAssignmentStates(FALSE);
    SelectDropTarget(nullptr);
}

// ---- image lists ----

namespace {

constexpr UINT kImageListFilterText = 1362;

// Static like the menu runner, so one chooser serves all controls. While it is empty,
// ImportImageListFile opens the normal file dialog.
CCategoryTreeCtrl::ImageListChooser& ImageListChooserSlot()
{
    static CCategoryTreeCtrl::ImageListChooser chooser;
    return chooser;
}

} // namespace

void CCategoryTreeCtrl::SetImageListChooser(ImageListChooser chooser)
{
    ImageListChooserSlot() = std::move(chooser);
}

// Makes a category named after the list file, below the special category, and assigns the listed
// images to it. Returns the new node, or null if no category was made.
CTree::Node* CCategoryTreeCtrl::ImportImageList(const std::u16string& file)
{
    CDataManager* data = m_frame ? m_frame->GetDataManager() : nullptr;
    // With an error code the file test reports a problem as "not a regular file" and throws no
    // exception.
    std::error_code listError;
    // A list that cannot be read makes no category.
    if (!m_categoryTree || !data ||
        !std::filesystem::is_regular_file(std::filesystem::path(QString::fromStdU16String(file).toStdString()), listError))
        return nullptr;
    EntryList entries;
    for (const std::u16string& path : ReadImageListPaths(file)) {
        std::error_code error;
        // Listed files that no longer exist, or for which no entry is found, are skipped; the rest
        // are still imported.
        if (!std::filesystem::is_regular_file(std::filesystem::path(QString::fromStdU16String(path).toStdString()), error))
            continue;
        if (DirEntryRefCountPtr entry = data->GetDirEntryFromPath(path, {}); !entry.IsNull())
            entries.push_back(entry);
    }
    CTree::Node* special = m_categoryTree->GetSpecialCategory(true);
    if (!special)
        return nullptr;
    // The new row needs its parent's row, which may not be there yet.
    if (!GetNodeRow(special))
        InsertNode(special, nullptr);
    // Only the last extension is dropped: "Trip.2.jxq" gives "Trip.2". A file called just ".jxq"
    // leaves an empty name and ends the import.
    std::u16string name =
        QFileInfo(QString::fromStdU16String(file)).completeBaseName().toStdU16String();
    if (name.empty())
        return nullptr;
    // Adjusts the name in place, so it has to run before the category is created with it.
    m_categoryTree->MakeUniqueName(special, name);
    CTree::Node* node = m_categoryTree->CreateCategory(special, name);
    if (!node)
        return nullptr;
    // A list without usable images still makes its category; only the assignment is left out.
    if (!entries.empty())
        m_categoryTree->AssignEntries(node, entries, nullptr);
    InsertNode(node, special);
    if (HTREEITEM row = GetNodeRow(special))
        SortChildren(row);
    if (m_frame)
        m_frame->NotifyCategoriesRefresh(0);
    return node;
}

// Chooses the folder the file dialog opens in: the pictures folder if it is known and exists,
// otherwise the home folder.
std::u16string CCategoryTreeCtrl::ImageListStartFolder()
{
    // Has to come before the pictures folder is asked for.
    EnsureShellSpecialFolders();
    const std::u16string pictures = GetPicturesFolder().parsingPath;
    std::error_code error;
    if (!pictures.empty() &&
        std::filesystem::is_directory(std::filesystem::path(QString::fromStdU16String(pictures).toStdString()), error))
        return pictures;
    return QDir::homePath().toStdU16String();
}

// FALSE means that no file was chosen. TRUE says only that an import was tried, since the result
// of ImportImageList is not looked at.
BOOL CCategoryTreeCtrl::ImportImageListFile()
{
    std::u16string file;
    if (const ImageListChooser& chooser = ImageListChooserSlot()) {
        file = chooser(this);
    } else {
        // Without a loaded filter text the built-in English one is used.
        const QString filter = QString::fromStdU16String(orquil::lang::LoadString(kImageListFilterText));
        file = QFileDialog::getOpenFileName(this, QString(),
                                            QString::fromStdU16String(ImageListStartFolder()) + QStringLiteral("/*.jxq"),
                                            filter.isEmpty() ? QStringLiteral("Image lists (*.jxq)") : filter)
                   .toStdU16String();
    }
    if (file.empty())
        return FALSE;
    ImportImageList(file);
    return TRUE;
}

// ---- label presets ----

void CCategoryTreeCtrl::SelectLabelPreset(int index)
{
    // The names are read afresh, so an index that no longer fits is ignored. This also covers the
    // default entry shown when there are no presets: it sends index 0, which is not below a size
    // of 0.
    const std::vector<std::u16string> names = EnumLabelPresetNames();
    if (index < 0 || static_cast<std::size_t>(index) >= names.size())
        return;
    LabelNames labels;
    if (!ReadLabelPreset(names[static_cast<std::size_t>(index)], labels))
        return;
    // The order leads from the storage outwards: the stored preset, the shared mapper, the texts
    // of this tree, and the frame last.
    SaveLabelPreset(names[static_cast<std::size_t>(index)], labels);
    GetColorLabelMapper().Load();
    RefreshLabelTexts();
    if (m_frame)
        m_frame->NotifyLabelsRefresh(0);
}

// ---- saved searches ----

namespace {

// Holds the rename and delete actions for saved searches. While one of them is unset, its command
// does nothing beyond clearing the highlight.
CCategoryTreeCtrl::SavedSearchFileActions& SavedSearchActionsSlot()
{
    static CCategoryTreeCtrl::SavedSearchFileActions actions;
    return actions;
}

} // namespace

void CCategoryTreeCtrl::SetSavedSearchFileActions(SavedSearchFileActions actions)
{
    SavedSearchActionsSlot() = std::move(actions);
}

// An empty name doubles as the sign that the current row is no saved search, so the callers need
// no second test of the kind.
std::u16string CCategoryTreeCtrl::CurrentSavedSearchName()
{
    HTREEITEM row = GetCurrentRow();
    return GetRowKind(row) == KindSavedSearch ? GetItemText(row) : std::u16string();
}

// Tells the frame what happened to a saved search. The kinds used here are 2 for renamed, 3 for
// deleted, 4 for edit and 5 for new; the new name is filled only for 2.
void CCategoryTreeCtrl::NotifySavedSearch(const std::u16string& name, const std::u16string& newName, int kind)
{
    if (!m_frame)
        return;
    // The search pane answers kinds 4 and 5; the trees and the saved-searches strip all kinds.
    SavedSearchUT update{CString(name), CString(newName), kind, 1};
    m_frame->ShowPaneAndNotify(&update);
}

void CCategoryTreeCtrl::NewSavedSearch()
{
    NotifySavedSearch({}, {}, 5);
}

void CCategoryTreeCtrl::EditSavedSearch()
{
    // The name is read before the highlight goes, since the highlighted row may be the one meant.
    // Renaming and deleting keep the same order.
    const std::u16string name = CurrentSavedSearchName();
    SelectDropTarget(nullptr);
    if (!name.empty())
        NotifySavedSearch(name, {}, 4);
}

void CCategoryTreeCtrl::RenameSavedSearch()
{
    const std::u16string name = CurrentSavedSearchName();
    SelectDropTarget(nullptr);
    const SavedSearchFileActions& actions = SavedSearchActionsSlot();
    if (name.empty() || !actions.rename)
        return;
    const std::u16string renamed = actions.rename(name, this);
    // An empty answer means that nothing was renamed, and then nobody is notified.
    if (!renamed.empty())
        NotifySavedSearch(name, renamed, 2);
}

void CCategoryTreeCtrl::DeleteSavedSearch()
{
    const std::u16string name = CurrentSavedSearchName();
    SelectDropTarget(nullptr);
    const SavedSearchFileActions& actions = SavedSearchActionsSlot();
    if (name.empty() || !actions.confirmDelete)
        return;
    // The action both asks and answers for the outcome; only a true result is passed on as a
    // deletion.
    if (actions.confirmDelete(name, this))
        NotifySavedSearch(name, {}, 3);
}

void CCategoryTreeCtrl::EditLabelPresets()
{
    CColorLabelsEditPresetDlg dialog(this);
    RunCategoryDialog(dialog);
    // Done whatever the dialog returns, because its answer is not looked at.
    GetColorLabelMapper().Load();
    RefreshLabelTexts();
    if (m_frame)
        m_frame->NotifyLabelsRefresh(0);
}

// ---- menus ----

std::unique_ptr<QMenu> CCategoryTreeCtrl::BuildHeadMenu(DWORD button)
{
    // The match items show the option they set: the categories' in the categories menu, the
    // saved searches' own in theirs.
    const auto showMatch = [](QMenu& menu, BOOL matchAll, DWORD allCommand = kCmdMatchAll,
                              DWORD anyCommand = kCmdMatchAny) {
        // The group makes the two entries exclude each other. The menu owns it, so it goes when
        // the menu goes.
        auto* radio = new QActionGroup(&menu);
        for (QAction* action : menu.actions()) {
            const auto command = static_cast<DWORD>(orquil::ui::GetActionCommand(action));
            if (command == allCommand || command == anyCommand) {
                action->setCheckable(true);
                radio->addAction(action);
                // Compares two truths, so one line serves both entries. With match-all set, the
                // "all" entry gives true == true and is checked, the "any" entry false == true and
                // is not; with it cleared the results swap.
                action->setChecked((command == allCommand) == (matchAll != FALSE));
            }
        }
    };
    switch (button) {
    case kCmdCategoryMenu: {
        std::unique_ptr<QMenu> menu = TakeSubMenu(kHeadMenuResource, 6);
        showMatch(*menu, GetBrowseOption(&CCategoryTreeOptions::CategoryTreeMatchAll));
        for (QAction* action : menu->actions())
            if (static_cast<DWORD>(orquil::ui::GetActionCommand(action)) == kCmdIncludeSubCategories) {
                action->setCheckable(true);
                action->setChecked(GetBrowseOption(&CCategoryTreeOptions::CategoryTreeIncludeSubCategories) != FALSE);
                // Greyed out while no category or keyword is selected.
                action->setEnabled(HasSelectedNodes() != FALSE);
            }
        return menu;
    }
    case kCmdSavedSearchMenu: {
        // Starts from the same pop-up as the categories menu and strips it down to the two match
        // entries. Both menus thus send the same ids, and ShowHeadMenu has to tell them apart by
        // the button.
        std::unique_ptr<QMenu> menu = TakeSubMenu(kHeadMenuResource, 6);
        for (QAction* action : menu->actions()) {
            const auto command = static_cast<DWORD>(orquil::ui::GetActionCommand(action));
            if (command != kCmdMatchAll && command != kCmdMatchAny) {
                menu->removeAction(action);
                delete action;
            }
        }
        showMatch(*menu, GetBrowseOption(&CCategoryTreeOptions::CategoryTreeSavedSearchesMatchAll));
        return menu;
    }
    case kCmdLabelMenu: {
        std::unique_ptr<QMenu> menu = TakeSubMenu(kHeadMenuResource, 28);
        menu->addSeparator();
        const std::vector<std::u16string> names = EnumLabelPresetNames();
        const std::u16string current = ReadCurrentLabelPreset();
        // Ids are given out one by one in the order of the names, which SelectLabelPreset needs to
        // find the name again. Names beyond the last id of the range are left out.
        UINT command = kCmdFirstLabelPreset;
        for (const std::u16string& name : names) {
            if (command > kCmdLastLabelPreset)
                break;
            QAction* action = AddCommand(*menu, command++, DoubleAmpersands(name));
            action->setCheckable(true);
            action->setChecked(name == current);
        }
        // With no presets the menu shows a single checked default entry. It borrows the first
        // preset id, and choosing it changes nothing.
        if (names.empty()) {
            QAction* action = AddCommand(*menu, kCmdFirstLabelPreset, orquil::lang::LoadString(kDefaultPresetText));
            action->setCheckable(true);
            action->setChecked(true);
        }
        return menu;
    }
    case kCmdKeywordMenu: {
        std::unique_ptr<QMenu> menu = TakeSubMenu(kHeadMenuResource, 29);
        // Keywords have match commands of their own, so the two ids are passed instead of the
        // defaults.
        showMatch(*menu, GetBrowseOption(&CCategoryTreeOptions::KeywordTreeMatchAll), kCmdKeywordMatchAll,
                  kCmdKeywordMatchAny);
        return menu;
    }
    default: return nullptr;
    }
}

void CCategoryTreeCtrl::ShowHeadMenu(DWORD button)
{
    std::unique_ptr<QMenu> menu = BuildHeadMenu(button);
    if (!menu || menu->isEmpty())
        return;
    POINT at{0, 0};
    // Places the menu at the lower left corner of its button, converted to screen coordinates. The
    // origin remains if no button has this command.
    for (const auto& head : GetButtons())
        if (head->GetCommand() == button) {
            const RECT rect = head->GetRect();
            const QPoint corner = GetViewport()->mapToGlobal(QPoint(rect.left, rect.bottom));
            at = POINT{corner.x(), corner.y()};
        }
    const UINT chosen = RunMenu(*menu, at);
    if (!chosen)
        return;
    // The categories menu sends the same two ids, but there they fall through OnCommand to the
    // frame. Only the button tells which option is meant.
    if (button == kCmdSavedSearchMenu && (chosen == kCmdMatchAll || chosen == kCmdMatchAny)) {
        // How several checked saved searches combine is the pane's own option.
        SetSavedSearchesMatchAll(chosen == kCmdMatchAll ? TRUE : FALSE);
        ApplyChangedBrowseOption();
        return;
    }
    // The control carries its own commands; the category match options are the frame's.
    if (!OnCommand(chosen) && m_frame && m_frame->GetFrameWindow())
        SendMessageW(m_frame->GetFrameWindow(), WM_COMMAND, chosen, 0);
}

std::unique_ptr<QMenu> CCategoryTreeCtrl::BuildContextMenu(HTREEITEM row)
{
    // A null result means that the row has no menu; ShowContextMenu then takes the highlight back.
    const std::int32_t kind = GetRowKind(row);
    switch (kind) {
    case KindImageWell:
    case KindEmbedPending:
    case KindUncategorized:
    case KindNoKeywords:
    case KindClickableText:
    case KindMetadataGroup:
    case KindMetadataValue:
    case -1: return nullptr;
    default: break;
    }
    if (kind == KindMetadataField) {
        // A commonly used field offers its removal, another field its addition.
        std::unique_ptr<QMenu> menu = TakeSubMenu(kContextMenuResource, 1);
        const CCategoryTreeBaseItem* item = GetPlainItem(row);
        const bool common = item && static_cast<const CMetadataFieldNode*>(item)->GetSetFlag() != 0;
        // Both entries are in the resource, and the one that does not fit the field's present
        // state is removed.
        RemoveCommand(*menu, common ? kCmdAddFieldToCommonlyUsed : kCmdRemoveFieldFromCommonlyUsed);
        return menu;
    }
    if (kind == KindSavedSearch)
        return m_host ? TakeSubMenu(kContextMenuResource, 2) : nullptr;
    std::unique_ptr<QMenu> menu = TakeSubMenu(kContextMenuResource, 0);
    HTREEITEM top = SectionHeadOf(row);
    // The extra test for row matters when the section has no head: a null row would otherwise
    // equal the null head and pass as a category row.
    const bool categoryRow = kind == KindCategory || (row == GetHeadRow(kCatStyleCategories) && row);
    const bool keywordRow = kind == KindKeyword || (row == GetHeadRow(kCatStyleKeywords) && row);
    (void)top;
    if (!categoryRow && !keywordRow) {
        // Other rows keep only the first three entries. The indices refer to this copy of the
        // list, so they do not shift while entries are removed: of eight, those at 3 to 7 go.
        const QList<QAction*> actions = menu->actions();
        for (int i = 3; i < actions.size(); ++i) {
            menu->removeAction(actions[i]);
            delete actions[i];
        }
    } else if (keywordRow) {
        RemoveCommand(*menu, kCmdNewCategory);
        RemoveCommand(*menu, 2035);
    } else {
        RemoveCommand(*menu, kCmdNewKeyword);
    }
    // Runs last, on the entries that are left. Those without a positive command keep their state.
    for (QAction* action : menu->actions())
        if (const int command = orquil::ui::GetActionCommand(action); command > 0)
            action->setEnabled(IsCommandEnabled(static_cast<UINT>(command)));
    return menu;
}

void CCategoryTreeCtrl::ShowContextMenu(POINT screenPoint)
{
    HTREEITEM row = nullptr;
    POINT at = screenPoint;
    // Opened from the keyboard: the selected row counts, and the menu appears at the middle of its
    // label.
    if (screenPoint.x == -1 && screenPoint.y == -1) {
        row = GetSelectedItem();
        RECT label{};
        if (row && GetItemRect(row, &label, TRUE)) {
            const QPoint centre =
                GetViewport()->mapToGlobal(QPoint((label.left + label.right) / 2, (label.top + label.bottom) / 2));
            at = POINT{centre.x(), centre.y()};
        }
    } else {
        // HitTest expects coordinates of the viewport, while the point comes in screen
        // coordinates.
        const QPoint local = GetViewport()->mapFromGlobal(QPoint(screenPoint.x, screenPoint.y));
        row = HitTest(POINT{local.x(), local.y()});
    }
    // Of the heads only those of categories and keywords have a menu.
    const bool menuHead = row && (row == GetHeadRow(kCatStyleCategories) || row == GetHeadRow(kCatStyleKeywords));
    if (!row || (IsHeaderItem(row) && !menuHead))
        return;
    // The menu's items are enabled for the row it was opened on, as its command acts on that row,
    // not on the selected one; each command clears the highlight.
    SelectDropTarget(row);
    std::unique_ptr<QMenu> menu = BuildContextMenu(row);
    // No menu came up, so no command will clear the highlight; it is cleared here.
    if (!menu || menu->isEmpty()) {
        SelectDropTarget(nullptr);
        return;
    }
    const UINT chosen = RunMenu(*menu, at);
    if (!chosen)
        return;
    if (!OnCommand(chosen) && m_frame && m_frame->GetFrameWindow())
        SendMessageW(m_frame->GetFrameWindow(), WM_COMMAND, chosen, 0);
    // Needed for commands that leave the highlight alone, such as expanding a branch, and for
    // those sent to the frame.
    SelectDropTarget(nullptr);
}

// Fills the menu with the tree below the node, or with the whole tree for a null node, and notes
// in commands which id stands for which node. The recursion shares next by reference, so ids stay
// unique across all submenus; the caller sets its starting value.
BOOL CCategoryTreeCtrl::BuildCategoryMenu(CCategoryTree* tree, CTree::Node* node, QMenu& menu,
                                          std::map<UINT, CTree::Node*>& commands, UINT& next)
{
    if (!tree)
        return FALSE;
    if (!node)
        node = tree->GetRoot();
    int first = 0;
    if (node != tree->GetRoot()) {
        if (next > kCmdLastCategoryItem)
            return TRUE;
        // A category with children appears as a submenu, whose title only opens it. This first
        // entry makes the category itself available for choosing.
        AddCommand(menu, next, DoubleAmpersands(tree->GetName(node)));
        commands[next++] = node;
        menu.addSeparator();
        // Skips that entry and its separator when the children are sorted in, so both stay at the
        // top.
        first = 2;
    }
    for (CTree::Node* child = node->GetFirstChild(); child; child = child->GetNextSibling()) {
        // Once the ids are used up the remaining categories are left out, and the result is still
        // TRUE.
        if (next > kCmdLastCategoryItem)
            break;
        const QString text = QString::fromStdU16String(DoubleAmpersands(tree->GetName(child)));
        const QList<QAction*> actions = menu.actions();
        QAction* before = nullptr;
        // Finds the first entry that sorts after the new one, ignoring case. With "Apples" and
        // "Pears" present, "figs" goes before "Pears". If there is none, before stays null and Qt
        // appends; equal names keep the order of the tree.
        for (int i = first; i < actions.size(); ++i)
            if (QString::compare(actions[i]->text(), text, Qt::CaseInsensitive) > 0) {
                before = actions[i];
                break;
            }
        if (child->GetFirstChild()) {
            auto* sub = new QMenu(text, &menu);
            // The whole branch gets its ids before the next sibling does. If A holds B and is
            // followed by C, and next is n, then A gets n, B gets n + 1 and C gets n + 2, so ids
            // follow the tree and not the sorted display.
            BuildCategoryMenu(tree, child, *sub, commands, next);
            menu.insertMenu(before, sub);
        } else {
            auto* action = new QAction(text, &menu);
            action->setProperty("commandId", static_cast<int>(next));
            commands[next++] = child;
            menu.insertAction(before, action);
        }
    }
    return TRUE;
}
