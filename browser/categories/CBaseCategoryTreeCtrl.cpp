// The base category tree: sections, rows over plain items and model nodes, display requests,
// expansion with change notices, activation and the selection set's scope.

#include "browser/categories/CBaseCategoryTreeCtrl.h"

#include "browser/IBrowser.h"
#include "browser/categories/CAutoCategoryManager.h"
#include "browser/categories/CategoryTreeIcons.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/WindowFunctions.h"
#include "ui/bars/CColorLabelMapper.h"

#include <QDir>
#include <QFileInfo>
#include <QTreeView>

#include <algorithm>

namespace {

// One provider serves all category trees: SetSavedSearchFolderProvider stores it and
// RefillSavedSearches calls it on each refill. As a function-local static it exists from its first
// use, whatever the start-up order of other globals. While it is unset the section has no names
// and shows its clickable text row.
std::function<std::u16string()>& SavedSearchFolder()
{
    static std::function<std::u16string()> provider;
    return provider;
}

// The parameter type converts a derived item to its base pointer before the cast, so the number
// kept in a row's lParam is exactly the key under which m_itemMap knows the item. IsPlainItem
// depends on that match.
LPARAM DataOf(const CCategoryTreeBaseItem* item)
{
    return reinterpret_cast<LPARAM>(const_cast<CCategoryTreeBaseItem*>(item));
}

LPARAM DataOf(const CTree::Node* node)
{
    return reinterpret_cast<LPARAM>(const_cast<CTree::Node*>(node));
}

CTree::Node* NodeOf(LPARAM data)
{
    return reinterpret_cast<CTree::Node*>(data);
}

} // namespace

void CBaseCategoryTreeCtrl::SetSavedSearchFolderProvider(std::function<std::u16string()> provider)
{
    SavedSearchFolder() = std::move(provider);
}

CBaseCategoryTreeCtrl::CBaseCategoryTreeCtrl(IBrowser* frame, CCategoryTree* categoryTree, CKeywordTree* keywordTree,
                                             QWidget* host, DWORD style, QWidget* parent)
    // The pane's selection strip is the tree's selector: with it Ctrl and Shift add rows to the
    // selection, so several ratings, labels or categories browse together.
    : CBaseTreeCtrl((style & kCatStyleMultiSelect) ? dynamic_cast<CTreeCtrlSelector*>(host) : nullptr, parent),
      m_frame(frame), m_categoryTree(categoryTree), m_keywordTree(keywordTree),
      m_host(host), m_style(style)
{
    // Null without a frame; the metadata section then shows its two group rows but no fields.
    m_metadataModel = frame ? frame->GetMetadataFieldModel() : nullptr;
}

// Field and value rows are owned by CAutoCategoryManager, which holds them in unique_ptr tables;
// the tree only borrows them. The places here that delete an item ask this first, otherwise such a
// row would be freed twice.
bool CBaseCategoryTreeCtrl::IsModelItem(const CCategoryTreeBaseItem* item)
{
    return item && (item->GetKind() == KindMetadataField || item->GetKind() == KindMetadataValue);
}

CBaseCategoryTreeCtrl::~CBaseCategoryTreeCtrl()
{
    BeginDestroy();
    m_buttons.clear();
    // The rows go first, so no row refers to a freed item while the control is torn down.
    std::vector<const CCategoryTreeBaseItem*> items;
    // m_itemMap doubles as the list of what the tree owns. An item whose row was deleted along
    // with a parent row stays in it with a null row, so this walk reaches items without a row too.
    for (const auto& [item, row] : m_itemMap)
        items.push_back(item);
    DeleteAllItems();
    // Field and value rows belong to the metadata model.
    for (const CCategoryTreeBaseItem* item : items)
        if (!IsModelItem(item))
            delete item;
}

BOOL CBaseCategoryTreeCtrl::CreateCategoryTree(const RECT& rect, QWidget* parent, int id)
{
    return CreateTree(TVS_HASBUTTONS | TVS_SHOWSELALWAYS | TVS_LINESATROOT, rect, parent, id);
}

// ---- kinds and look-ups ----

bool CBaseCategoryTreeCtrl::IsPlainItem(LPARAM data) const
{
    return m_itemMap.count(reinterpret_cast<const CCategoryTreeBaseItem*>(data)) != 0;
}

// Answers -1 for a row without data. A row's data is either an item or a model node, and nothing
// in the number itself tells which, so membership in m_itemMap decides before the pointer is used.
// Whatever is not in the map is read as a CCategoryTreeBaseNode, so an item must be entered there
// before its row can be asked about.
std::int32_t CBaseCategoryTreeCtrl::GetItemKind(LPARAM data) const
{
    if (!data)
        return -1;
    if (IsPlainItem(data))
        return reinterpret_cast<const CCategoryTreeBaseItem*>(data)->GetKind();
    return static_cast<const CCategoryTreeBaseNode*>(NodeOf(data))->GetKind();
}

CCategoryTreeBaseItem* CBaseCategoryTreeCtrl::GetPlainItem(HTREEITEM row) const
{
    const LPARAM data = row ? GetItemData(row) : 0;
    return IsPlainItem(data) ? reinterpret_cast<CCategoryTreeBaseItem*>(data) : nullptr;
}

HTREEITEM CBaseCategoryTreeCtrl::GetNodeRow(CTree::Node* node) const
{
    const auto found = m_nodeRows.find(node);
    return found == m_nodeRows.end() ? nullptr : found->second;
}

HTREEITEM CBaseCategoryTreeCtrl::HeadRowOf(const CCategoryTreeHeadItem* head) const
{
    if (!head)
        return nullptr;
    const auto found = m_itemMap.find(head);
    return found == m_itemMap.end() ? nullptr : found->second;
}

HTREEITEM CBaseCategoryTreeCtrl::GetHeadRow(DWORD sectionBit) const
{
    switch (sectionBit) {
    case kCatStyleSpecial: return HeadRowOf(m_headSpecial);
    case kCatStyleCategories: return HeadRowOf(m_headCategories);
    case kCatStyleRatings: return HeadRowOf(m_headRatings);
    case kCatStyleLabels: return HeadRowOf(m_headLabels);
    case kCatStyleKeywords: return HeadRowOf(m_headKeywords);
    case kCatStyleMetadata: return HeadRowOf(m_headMetadata);
    case kCatStyleSavedSearches: return HeadRowOf(m_headSavedSearches);
    default: return nullptr;
    }
}

// The kinds turned away here are those GetSelectedScope has no case for: they structure the tree
// or start a command but name nothing to browse.
BOOL CBaseCategoryTreeCtrl::IsSelectableItem(HTREEITEM row)
{
    const std::int32_t kind = GetRowKind(row);
    return row && kind != -1 && kind != KindHead && kind != KindMetadataGroup && kind != KindMetadataField &&
           kind != KindClickableText;
}

BOOL CBaseCategoryTreeCtrl::IsHeaderItem(HTREEITEM row)
{
    return GetRowKind(row) == KindHead;
}

// Also FALSE for no row and for a row without data, so a FALSE answer does not prove that the row
// is a keyword.
BOOL CBaseCategoryTreeCtrl::IsNotKeywordRow(HTREEITEM row) const
{
    return row && GetItemData(row) && GetRowKind(row) != KindKeyword;
}

BOOL CBaseCategoryTreeCtrl::IsNotCategoryRow(HTREEITEM row) const
{
    return row && GetItemData(row) && GetRowKind(row) != KindCategory;
}

// A row highlighted as a drop target counts as current ahead of the selected one, so the queries
// built on this, such as GetCurrentCategory and CurrentKindIs, answer for the drop target during a
// drag.
HTREEITEM CBaseCategoryTreeCtrl::GetCurrentRow() const
{
    HTREEITEM row = GetDropHilightItem();
    return row ? row : GetSelectedItem();
}

BOOL CBaseCategoryTreeCtrl::CurrentKindIs(std::int32_t kind) const
{
    HTREEITEM row = GetCurrentRow();
    return row && GetItemData(row) && GetRowKind(row) == kind;
}

BOOL CBaseCategoryTreeCtrl::IsNotRatedCurrent() const
{
    HTREEITEM row = GetCurrentRow();
    const auto* item = dynamic_cast<const CCategoryTreeRatingItem*>(GetPlainItem(row));
    return item && item->GetRating() == 0;
}

CCategory* CBaseCategoryTreeCtrl::GetCurrentCategory()
{
    HTREEITEM row = GetCurrentRow();
    if (!m_categoryTree || !row || GetRowKind(row) != KindCategory || !IsSelectableItem(row))
        return nullptr;
    return CCategoryTree::GetItem(NodeOf(GetItemData(row)));
}

CKeyword* CBaseCategoryTreeCtrl::GetCurrentKeyword()
{
    HTREEITEM row = GetCurrentRow();
    if (!m_keywordTree || !row || GetRowKind(row) != KindKeyword || !IsSelectableItem(row))
        return nullptr;
    return CKeywordTree::GetItem(NodeOf(GetItemData(row)));
}

HTREEITEM CBaseCategoryTreeCtrl::FindChildByText(HTREEITEM parent, const std::u16string& text)
{
    for (HTREEITEM child = parent ? GetChildItem(parent) : GetRootItem(); child; child = GetNextSiblingItem(child))
        if (GetItemText(child) == text)
            return child;
    return nullptr;
}

// ---- rows ----

void CBaseCategoryTreeCtrl::SendRowsChanging()
{
    // Sent, not posted, so the parent has handled it before the rows change; PostRowsChanged only
    // queues its message, which is handled after the change. Without a parent widget neither goes
    // out.
    if (HWND parent = parentWidget() ? orquil::widgets::HandleFromWidget(parentWidget()) : nullptr)
        SendMessageW(parent, kMsgRowsChanging, 0, 0);
}

void CBaseCategoryTreeCtrl::PostRowsChanged()
{
    if (HWND parent = parentWidget() ? orquil::widgets::HandleFromWidget(parentWidget()) : nullptr)
        PostMessageW(parent, kMsgRowsChanged, 0, 0);
}

void CBaseCategoryTreeCtrl::RefreshHost()
{
    if (m_host)
        m_host->update();
    RefreshSelector();
}

// The notices go out only once m_populated is set, so the rows Populate inserts do not each raise
// a pair. A failed insertion still posts the closing notice, so the parent is not left waiting
// after the opening one. m_itemsByData keeps the latest row of a piece of data; inserting the same
// data again replaces the entry.
HTREEITEM CBaseCategoryTreeCtrl::InsertRow(const TVINSERTSTRUCTW& insert)
{
    if (m_populated)
        SendRowsChanging();
    HTREEITEM row = InsertItem(insert);
    if (row)
        m_itemsByData[insert.item.lParam] = row;
    if (m_populated)
        PostRowsChanged();
    return row;
}

BOOL CBaseCategoryTreeCtrl::DeleteRow(HTREEITEM row)
{
    if (!IsItem(row))
        return FALSE;
    if (m_populated)
        SendRowsChanging();
    const BOOL done = DeleteItem(row);
    if (m_populated)
        PostRowsChanged();
    return done;
}

BOOL CBaseCategoryTreeCtrl::ExpandRow(HTREEITEM row, UINT code)
{
    if (m_populated)
        SendRowsChanging();
    const BOOL done = Expand(row, code);
    if (m_populated)
        PostRowsChanged();
    return done;
}

// Takes ownership of any item that is not a model item: when no row can be made the item is
// deleted here and null is returned, so a caller must not touch it after a failure. Text and
// images are callbacks answered by FillDisplay, so a later SetText on the item needs only a
// repaint, not a change to the row.
HTREEITEM CBaseCategoryTreeCtrl::InsertPlainItem(CCategoryTreeBaseItem* item, HTREEITEM parent, bool sorted)
{
    TVINSERTSTRUCTW insert;
    insert.hParent = parent ? parent : TVI_ROOT;
    insert.hInsertAfter = sorted ? TVI_SORT : TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = LPSTR_TEXTCALLBACKW;
    insert.item.lParam = DataOf(item);
    if (m_style & kCatStyleIcons) {
        insert.item.mask |= TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        insert.item.iImage = I_IMAGECALLBACK;
        insert.item.iSelectedImage = I_IMAGECALLBACK;
    }
    if (item->GetKind() == KindHead && (m_style & kCatStyleTallHeads)) {
        insert.item.mask |= TVIF_INTEGRAL;
        insert.item.iIntegral = 2;
    }
    // The button of a field row follows the field's has-children flag, which starts at 1. The row
    // can therefore be expanded before it has any value rows, and OnExpandingMetadataField fills
    // it at that moment.
    if (item->GetKind() == KindMetadataField) {
        insert.item.mask |= TVIF_CHILDREN;
        insert.item.cChildren = I_CHILDRENCALLBACK;
    }
    // The item must be known before the insertion: a sorted insert compares texts, which come
    // through FillDisplay, and FillDisplay takes data that is not in m_itemMap for a node. The row
    // itself is entered below, once it exists.
    m_itemMap[item] = nullptr;
    HTREEITEM row = InsertRow(insert);
    if (!row) {
        m_itemMap.erase(item);
        if (!IsModelItem(item))
            delete item;
        return nullptr;
    }
    m_itemMap[item] = row;
    const DWORD mask = GetStateImageMask();
    if (mask && (m_style & kCatStyleStateImages))
        SetItemState(row, GetInitialStateImage(row), mask);
    return row;
}

void CBaseCategoryTreeCtrl::DeletePlainRow(HTREEITEM row)
{
    // Fetched first, because the row's data cannot be read once the row is gone. The delete
    // notification leaves the item in m_itemMap with a null row, so the entry is erased here
    // before the item is freed and no dangling key remains.
    CCategoryTreeBaseItem* item = GetPlainItem(row);
    DeleteRow(row);
    if (item) {
        m_itemMap.erase(item);
        if (!IsModelItem(item))
            delete item;
    }
}

// Answers TRUE without making a row when the section's head is not shown, since a tree that leaves
// the section out has nothing to do. FALSE means a null node, another kind, no model tree, a
// parent node without a row, or a failed insertion. Parents must therefore be inserted before
// their children.
BOOL CBaseCategoryTreeCtrl::InsertNode(CTree::Node* node, CTree::Node* parentNode)
{
    if (!node)
        return FALSE;
    const std::int32_t kind = static_cast<CCategoryTreeBaseNode*>(node)->GetKind();
    CBaseCategoryTree* tree = nullptr;
    CCategoryTreeHeadItem* head = nullptr;
    if (kind == KindCategory) {
        tree = m_categoryTree;
        head = m_headCategories;
    } else if (kind == KindKeyword) {
        tree = m_keywordTree;
        head = m_headKeywords;
    } else {
        return FALSE;
    }
    if (!tree)
        return FALSE;
    if (!head)
        return TRUE;
    HTREEITEM parent = HeadRowOf(head);
    // A null parent node and the model's root both mean the head row, because the root has no row
    // of its own.
    if (parentNode && parentNode != tree->GetRoot()) {
        parent = GetNodeRow(parentNode);
        if (!parent)
            return FALSE;
    }
    TVINSERTSTRUCTW insert;
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = LPSTR_TEXTCALLBACKW;
    insert.item.lParam = DataOf(node);
    if (m_style & kCatStyleIcons) {
        insert.item.mask |= TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        insert.item.iImage = I_IMAGECALLBACK;
        insert.item.iSelectedImage = I_IMAGECALLBACK;
    }
    HTREEITEM row = InsertRow(insert);
    if (!row)
        return FALSE;
    // Until this entry exists FillDisplay answers nothing for the node, so its text is not
    // available during the insertion. That is why the row is appended at the end and the order is
    // made afterwards with SortChildren.
    m_nodeRows[node] = row;
    const DWORD mask = GetStateImageMask();
    if (mask && (m_style & kCatStyleStateImages))
        SetItemState(row, GetInitialStateImage(row), mask);
    RefreshHost();
    return TRUE;
}

// Works from the parent down, because InsertNode needs the parent's row, and sorts each level once
// its children are in place. The given node itself is only appended, so the caller sorts its
// level, as Populate does under the heads. A child that fails is left out with its subtree and the
// answer stays TRUE.
BOOL CBaseCategoryTreeCtrl::InsertSubtree(CTree::Node* node, CTree::Node* parentNode)
{
    if (!InsertNode(node, parentNode))
        return FALSE;
    for (CTree::Node* child = node->GetFirstChild(); child; child = child->GetNextSibling())
        InsertSubtree(child, node);
    if (HTREEITEM row = GetNodeRow(node))
        SortChildren(row);
    return TRUE;
}

void CBaseCategoryTreeCtrl::RemoveNodeRows(HTREEITEM row)
{
    const LPARAM data = GetItemData(row);
    if (!IsPlainItem(data)) {
        // The entry goes only when it still names this row. Had the node been inserted again
        // before its old row was deleted, the entry would already belong to the new row and must
        // survive.
        const auto found = m_nodeRows.find(NodeOf(data));
        if (found != m_nodeRows.end() && found->second == row)
            m_nodeRows.erase(found);
    }
}

// The answer is the icon's position in m_icons, which items keep as their image, so icons already
// in the list must not move. The control gets the longer list only when SetShowIcons hands it
// over.
int CBaseCategoryTreeCtrl::AppendIcon(UINT id)
{
    m_icons.push_back(LoadCategoryTreeIcon(id));
    return static_cast<int>(m_icons.size()) - 1;
}

// Hiding gives the control an empty list but keeps m_icons, so the indexes held by the items are
// still right when the icons come back. Meanwhile FillDisplay answers -1 for images.
void CBaseCategoryTreeCtrl::SetShowIcons(BOOL show)
{
    m_showIcons = show;
    if (show && (m_style & kCatStyleIcons))
        SetImageList(m_icons);
    else
        SetImageList({});
}

int CBaseCategoryTreeCtrl::GetVisibleRowsHeight()
{
    int rows = 0;
    for (HTREEITEM row = GetRootItem(); row; row = GetNextVisibleItem(row))
        ++rows;
    return rows * GetItemHeight();
}

// ---- populating ----

BOOL CBaseCategoryTreeCtrl::Populate()
{
    const bool icons = (m_style & kCatStyleIcons) != 0;
    // These 24 icons have to be the first in m_icons: FillDisplay turns a category's icon id into
    // an index by subtracting 17213, so 17215 becomes 2. An icon appended before them would shift
    // the category icons.
    if (icons) {
        for (UINT id = 17213; id <= 17236; ++id)
            AppendIcon(id);
    }
    SetShowIcons(m_showIcons);
    // Heads, in the order they stand at the top level.
    struct HeadRow {
        DWORD bit;
        UINT text;
        CCategoryTreeHeadItem** head;
    };
    const HeadRow heads[] = {
        {kCatStyleCategories, 1389, &m_headCategories}, {kCatStyleRatings, 1391, &m_headRatings},
        {kCatStyleLabels, 22346, &m_headLabels},        {kCatStyleKeywords, 22609, &m_headKeywords},
        {kCatStyleMetadata, 193, &m_headMetadata},      {kCatStyleSavedSearches, 21478, &m_headSavedSearches},
        {kCatStyleSpecial, 1386, &m_headSpecial},
    };
    for (const HeadRow& row : heads) {
        if (!(m_style & row.bit))
            continue;
        auto* head = new CCategoryTreeHeadItem(row.text);
        // The member is set only on success, because after a failure the head has already been
        // deleted.
        if (InsertPlainItem(head, nullptr, false))
            *row.head = head;
    }
    if (m_style & kCatStyleButtons) {
        // The buttons are drawn, not windows: the viewport's tool-tip requests find them.
        GetViewport()->installEventFilter(this);
        struct ButtonRow {
            CCategoryTreeHeadItem* head;
            DWORD first;
            DWORD second;
            UINT secondIcon;
        };
        const ButtonRow rows[] = {{m_headSavedSearches, kCmdSavedSearchMenu, kCmdNewSavedSearch, 21686},
                                  {m_headCategories, kCmdCategoryMenu, kCmdNewCategory, 2083},
                                  {m_headKeywords, kCmdKeywordMenu, kCmdNewKeyword, 22616},
                                  {m_headLabels, kCmdLabelMenu, 0, 0}};
        // A section without a head row gets no buttons. The menu button has right offset 31 and
        // the second one 55, which leaves them side by side. Labels have 0 as second command and
        // so get the menu button alone.
        for (const ButtonRow& row : rows) {
            HTREEITEM headRow = HeadRowOf(row.head);
            if (!headRow)
                continue;
            auto first = std::make_unique<CCategoryTreeButton>(this, headRow, row.first, 2087);
            first->SetDropDown(true);
            first->SetRightOffset(31);
            m_buttons.push_back(std::move(first));
            if (row.second) {
                auto second = std::make_unique<CCategoryTreeButton>(this, headRow, row.second, row.secondIcon);
                second->SetRightOffset(55);
                m_buttons.push_back(std::move(second));
            }
        }
    }
    if (m_headSavedSearches) {
        if (icons)
            m_savedSearchIcon = AppendIcon(21477);
        RefillSavedSearches();
    }
    if (HTREEITEM head = HeadRowOf(m_headSpecial)) {
        const UINT ids[] = {353, 21834, 354, 22756, 10658};
        int image[5] = {-1, -1, -1, -1, -1};
        for (int i = 0; i < 5 && icons; ++i)
            image[i] = AppendIcon(ids[i]);
        InsertPlainItem(new CCategoryTreeImageWellItem(image[0]), head, false);
        InsertPlainItem(new CCategoryTreeEmbedPendingItem(image[1]), head, false);
        InsertPlainItem(new CCategoryTreeUncategorizedItem(image[2]), head, false);
        InsertPlainItem(new CCategoryTreeNoKeywordsItem(image[3]), head, false);
        InsertPlainItem(new CCategoryTreeTaggedItem(image[4]), head, false);
    }
    // Ratings 1 to 5 take texts 1392 to 1396 and icons 2115 to 2119; rating 0 follows with text
    // 1397 and icon 2114. The rows are appended unsorted, so this is also the order shown.
    if (HTREEITEM head = HeadRowOf(m_headRatings)) {
        for (int rating = 1; rating <= 5; ++rating)
            InsertPlainItem(new CCategoryTreeRatingItem(rating, 1391 + static_cast<UINT>(rating),
                                                        icons ? AppendIcon(2114 + static_cast<UINT>(rating)) : -1),
                            head, false);
        InsertPlainItem(new CCategoryTreeRatingItem(0, 1397, icons ? AppendIcon(2114) : -1), head, false);
    }
    // Labels 1 to 5 take texts 22347 to 22351 and icons 22324 to 22328, and label 0 goes last.
    // RefreshLabelTexts relies on this order: it counts rows from the top to know their label
    // numbers.
    if (HTREEITEM head = HeadRowOf(m_headLabels)) {
        for (int label = 1; label <= 5; ++label)
            InsertPlainItem(new CCategoryTreeLabelItem(label, 22346 + static_cast<UINT>(label),
                                                       icons ? AppendIcon(22323 + static_cast<UINT>(label)) : -1),
                            head, false);
        InsertPlainItem(new CCategoryTreeLabelItem(0, 22352, icons ? AppendIcon(22323) : -1), head, false);
        RefreshLabelTexts();
    }
    if (HTREEITEM head = HeadRowOf(m_headMetadata)) {
        m_metadataIcon = icons ? AppendIcon(21477) : -1;
        if (m_metadataModel)
            m_metadataModel->SetImageIndex(m_metadataIcon);
        auto* common = new CCategoryTreeBaseItem(KindMetadataGroup, m_metadataIcon, orquil::lang::LoadString(195));
        if (InsertPlainItem(common, head, false))
            m_groupCommonFields = common;
        auto* all = new CCategoryTreeBaseItem(KindMetadataGroup, m_metadataIcon, orquil::lang::LoadString(172));
        if (InsertPlainItem(all, head, false))
            m_groupAllFields = all;
        if (m_metadataModel) {
            // The model keeps ownership; only the pointers are listed. They come in tag order, the
            // order of the map's keys, and InsertMetadataFields then sorts the rows.
            auto fieldsOf = [](const CAutoCategoryManager::FieldMap& map) {
                std::vector<CMetadataFieldNode*> fields;
                for (const auto& [tag, node] : map)
                    fields.push_back(node.get());
                return fields;
            };
            InsertMetadataFields(fieldsOf(m_metadataModel->GetAllFields()), GetMetadataGroupRow(0));
            InsertMetadataFields(fieldsOf(m_metadataModel->GetCommonFields()), GetMetadataGroupRow(1));
            if (HTREEITEM commonRow = GetMetadataGroupRow(1))
                Expand(commonRow, TVE_EXPAND);
        }
    }
    if (m_categoryTree) {
        for (CTree::Node* child = m_categoryTree->GetRoot()->GetFirstChild(); child; child = child->GetNextSibling())
            InsertSubtree(child, nullptr);
        if (HTREEITEM head = HeadRowOf(m_headCategories))
            SortChildren(head);
    }
    m_keywordIcon = icons ? AppendIcon(21477) : -1;
    if (m_keywordTree) {
        for (CTree::Node* child = m_keywordTree->GetRoot()->GetFirstChild(); child; child = child->GetNextSibling())
            InsertSubtree(child, nullptr);
        if (HTREEITEM head = HeadRowOf(m_headKeywords))
            SortChildren(head);
    }
    // Done a second time because the sections have appended icons to m_icons since the first call.
    SetShowIcons(m_showIcons);
    RefreshHost();
    ModifyStyle(0, TVS_DISABLEDRAGDROP);
    if (m_style & kCatStyleStyled)
        ApplySchemeColours();
    else
        LoadExpandGlyphs();
    // Set last, so that InsertRow, DeleteRow and ExpandRow start to notify the parent only when
    // the tree is filled.
    m_populated = TRUE;
    return TRUE;
}

// Reads the names, empties the section and fills it again. Selected searches are remembered by
// name, since both rows and items are replaced, and the new row of that name is selected again
// whatever its case. A search whose file has gone simply drops out of the selection.
void CBaseCategoryTreeCtrl::RefillSavedSearches()
{
    HTREEITEM head = HeadRowOf(m_headSavedSearches);
    if (!head)
        return;
    std::vector<std::u16string> names;
    if (SavedSearchFolder()) {
        const std::u16string folder = SavedSearchFolder()();
        QDir dir(QString::fromStdU16String(folder));
        // completeBaseName cuts off only the last suffix, so "lake.2.search" is listed as
        // "lake.2".
        for (const QFileInfo& file : dir.entryInfoList({QStringLiteral("*.search")}, QDir::Files, QDir::Name))
            names.push_back(file.completeBaseName().toStdU16String());
    }
    std::vector<std::u16string> remembered;
    // Takes the first child each time, because a deleted row cannot be asked for its next sibling.
    // A selected row leaves the selection before it is deleted.
    while (HTREEITEM child = GetChildItem(head)) {
        if (IsItemSelected(child)) {
            if (GetRowKind(child) == KindSavedSearch)
                remembered.push_back(GetItemText(child));
            RemoveFromSelection(child);
        }
        DeletePlainRow(child);
    }
    // With no searches the section holds one clickable text row. It is not of the saved search
    // kind, so the next refill removes it without remembering its text.
    if (names.empty()) {
        InsertPlainItem(new CCategoryTreeClickableTextItem(GetSafeHwnd(), m_savedSearchIcon), head, false);
        return;
    }
    for (const std::u16string& name : names) {
        HTREEITEM row =
            InsertPlainItem(new CCategoryTreeBaseItem(KindSavedSearch, m_savedSearchIcon, name), head, false);
        for (const std::u16string& old : remembered)
            if (row && orquil::text::EqualsNoCase(old, name))
                AddToSelection(row);
    }
    SortChildren(head);
}

void CBaseCategoryTreeCtrl::RefreshLabelTexts()
{
    CColorLabelMapper& mapper = GetColorLabelMapper();
    mapper.EnsureNamesLoaded();
    HTREEITEM head = HeadRowOf(m_headLabels);
    if (!head)
        return;
    // The head names the preset whose names the rows show.
    if (const std::u16string preset = mapper.GetPresetName(); !preset.empty())
        m_headLabels->SetText(orquil::lang::LoadString(m_headLabels->GetTextId()) + u" (" + preset + u")");
    int label = 1;
    // Row position stands for label number: the first five rows are labels 1 to 5 and the sixth,
    // label 0, keeps its own text. An empty name leaves the row's present text. Only the items
    // change; the repaint below fetches the new texts through FillDisplay.
    for (HTREEITEM child = GetChildItem(head); child && label <= 5; child = GetNextSiblingItem(child), ++label) {
        const std::u16string name = mapper.GetLabelName(label);
        if (CCategoryTreeBaseItem* item = GetPlainItem(child); item && !name.empty())
            item->SetText(name);
    }
    GetViewport()->update();
}

// ---- activation and expansion ----

BOOL CBaseCategoryTreeCtrl::OnItemClicked(HTREEITEM row)
{
    if (!row)
        return FALSE;
    // The caret moves without a cause: the base's selection change that follows is the click's.
    Select(row, TVGN_CARET, TVC_UNKNOWN);
    // The command is posted, so it runs after the click has been dealt with and its handler may
    // rebuild the rows, this one included.
    if (auto* clickable = dynamic_cast<CCategoryTreeClickableTextItem*>(GetPlainItem(row))) {
        PostMessageW(clickable->GetTarget(), WM_COMMAND, clickable->GetCommand(),
                     reinterpret_cast<LPARAM>(GetSafeHwnd()));
        return TRUE;
    }
    if (IsHeaderItem(row)) {
        ExpandRow(row, TVE_TOGGLE);
        GetViewport()->update();
        RefreshHost();
        return TRUE;
    }
    // For an ordinary row TRUE tells the caller to go on and put it into the selection set, as
    // OnNotify does for a click right of the text.
    return (m_style & kCatStyleMultiSelect) ? TRUE : FALSE;
}

// The given row is expanded whatever its kind, but below it only heads, categories and keywords
// follow. Metadata fields are left out, so opening a whole branch does not queue a catalogue read
// for each field.
void CBaseCategoryTreeCtrl::ExpandBranch(HTREEITEM row, UINT code)
{
    if (!row)
        return;
    ExpandRow(row, code);
    for (HTREEITEM child = GetChildItem(row); child; child = GetNextSiblingItem(child)) {
        if (!ItemHasChildren(child))
            continue;
        const std::int32_t kind = GetRowKind(child);
        if (kind == KindCategory || kind == KindKeyword || kind == KindHead)
            ExpandBranch(child, code);
    }
}

// ---- scope ----

void CBaseCategoryTreeCtrl::GetSelectedScope(CategoryTreeScope& scope)
{
    // Nothing of an earlier call remains in scope. A selected row then adds its value, a flag bit
    // or both: ratings 4 and 5 with one label give two ratings, one label name and flags 4 | 0x40
    // = 0x44. Categories and saved searches set no bit, so a reader of the scope has to look at
    // their lists as well.
    scope = CategoryTreeScope{};
    CColorLabelMapper& mapper = GetColorLabelMapper();
    for (const auto& [row, data] : GetSelectedItems()) {
        switch (GetItemKind(data)) {
        case KindRating:
            scope.flags |= 4;
            scope.ratings.push_back(static_cast<CCategoryTreeRatingItem*>(GetPlainItem(row))->GetRating());
            break;
        case KindLabel:
            scope.flags |= 0x40;
            scope.labelNames.push_back(
                mapper.GetLabelName(static_cast<CCategoryTreeLabelItem*>(GetPlainItem(row))->GetLabel()));
            break;
        case KindImageWell: scope.flags = 1; break;
        case KindEmbedPending: scope.flags |= 0x20; break;
        case KindUncategorized: scope.flags |= 2; break;
        case KindTagged: scope.flags |= 8; break;
        case KindSavedSearch: scope.savedSearchNames.push_back(GetPlainItem(row)->GetText()); break;
        case KindCategory:
            if (m_categoryTree)
                scope.categories.push_back(*CCategoryTree::GetItem(NodeOf(data)));
            break;
        case KindKeyword:
            if (m_keywordTree) {
                scope.keywords.push_back(*CKeywordTree::GetItem(NodeOf(data)));
                scope.flags |= 0x80;
            }
            break;
        case KindNoKeywords: scope.flags |= 0x100; break;
        case KindMetadataValue:
            scope.metadataValues.push_back(static_cast<CMetadataValueItem*>(GetPlainItem(row))->GetNode());
            scope.flags |= 0x10;
            break;
        default: break;
        }
    }
}

// ---- notifications ----

void CBaseCategoryTreeCtrl::FillDisplay(NMTVDISPINFOW* info)
{
    TVITEMW& item = info->item;
    const LPARAM data = item.lParam;
    if (!data)
        return;
    const bool plain = IsPlainItem(data);
    CTree::Node* node = plain ? nullptr : NodeOf(data);
    const std::int32_t kind = GetItemKind(data);
    if (!plain && m_nodeRows.count(node) == 0)
        return;
    if (item.mask & TVIF_TEXT) {
        std::u16string text;
        if (plain)
            text = reinterpret_cast<CCategoryTreeBaseItem*>(data)->GetText();
        else if (kind == KindCategory && m_categoryTree)
            text = m_categoryTree->GetName(node);
        else if (kind == KindKeyword && m_keywordTree)
            text = m_keywordTree->GetName(node);
        // One place is kept for the terminator: with cchTextMax 260 at most 259 units are copied,
        // and with 1 only the terminator is written. Longer texts are cut.
        if (item.pszText && item.cchTextMax > 0) {
            const std::size_t count = std::min(text.size(), static_cast<std::size_t>(item.cchTextMax - 1));
            std::copy_n(text.data(), count, item.pszText);
            item.pszText[count] = 0;
        }
    }
    if (item.mask & (TVIF_IMAGE | TVIF_SELECTEDIMAGE)) {
        int image = -1;
        if (m_showIcons) {
            if (plain) {
                image = reinterpret_cast<CCategoryTreeBaseItem*>(data)->GetImage();
            } else if (kind == KindCategory && m_categoryTree) {
                std::uint32_t icon = 0;
                // An id below 17213 gives -1; the test also keeps the unsigned subtraction from
                // wrapping round.
                image = m_categoryTree->GetRootIcon(node, icon) && icon >= 17213 ? static_cast<int>(icon - 17213) : -1;
            } else if (kind == KindKeyword) {
                image = m_keywordIcon;
            }
        }
        item.iImage = image;
        item.iSelectedImage = image;
    }
    if (item.mask & TVIF_CHILDREN) {
        const auto* field = plain && kind == KindMetadataField ? reinterpret_cast<CMetadataFieldNode*>(data) : nullptr;
        item.cChildren = field && field->GetHasChildren() ? 1 : 0;
    }
}

BOOL CBaseCategoryTreeCtrl::OnNotify(NMHDR* header, LRESULT* result)
{
    switch (header->code) {
    case TVN_GETDISPINFOW:
        FillDisplay(reinterpret_cast<NMTVDISPINFOW*>(header));
        *result = 0;
        return TRUE;
    case NM_CUSTOMDRAW: *result = OnCustomDraw(reinterpret_cast<NMTVCUSTOMDRAW*>(header)); return TRUE;
    case NM_CLICK: {
        // A click right of a row's text moves the caret there: the selection, and with it the
        // scope, goes with it rather than being left empty.
        UINT flags = 0;
        HTREEITEM row = HitTest(GetLastClickPoint(), &flags);
        if (row && (flags & TVHT_ONITEMRIGHT) && !IsHeaderItem(row)) {
            if (OnItemClicked(row) && SelectItem(row, FALSE))
                SetAnchorItem(row);
            *result = 1;
            return TRUE;
        }
        return CBaseTreeCtrl::OnNotify(header, result);
    }
    case TVN_DELETEITEMW: {
        auto* info = reinterpret_cast<NMTREEVIEWW*>(header);
        HTREEITEM row = info->itemOld.hItem;
        // This notification comes for each deleted row, children removed with their parent
        // included. The selection, the row maps and the hot and anchor rows let go of the handle
        // here, as it is invalid afterwards.
        RemoveFromSelection(row);
        RemoveNodeRows(row);
        const auto found = m_itemsByData.find(info->itemOld.lParam);
        if (found != m_itemsByData.end() && found->second == row)
            m_itemsByData.erase(found);
        // The item stays in the map with a null row: DeletePlainRow or the destructor deals with
        // it later, and until then IsPlainItem must still recognise it.
        if (CCategoryTreeBaseItem* item = GetPlainItem(row))
            m_itemMap[item] = nullptr;
        if (m_hotItem == row)
            m_hotItem = nullptr;
        if (m_anchorItem == row)
            m_anchorItem = nullptr;
        return FALSE;
    }
    case TVN_ITEMEXPANDINGW: {
        auto* info = reinterpret_cast<NMTREEVIEWW*>(header);
        // TRUE in the result cancels the expansion. The parent is not told of changing rows in
        // that case, because this expansion does not take place.
        if (OnExpandingMetadataField(info->itemNew.hItem, info->action)) {
            *result = TRUE;
            return TRUE;
        }
        SendRowsChanging();
        return CBaseTreeCtrl::OnNotify(header, result);
    }
    case TVN_ITEMEXPANDEDW:
        CBaseTreeCtrl::OnNotify(header, result);
        RefreshHost();
        PostRowsChanged();
        return FALSE;
    default: return CBaseTreeCtrl::OnNotify(header, result);
    }
}

LRESULT CBaseCategoryTreeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The message was posted, so the row may have been deleted in the meantime, hence IsItem. The
    // child test matters too: expanding a catalogue field that has no value rows would lead to
    // OnExpandingMetadataField and request the values again.
    if (message == kMsgDeferredExpand) {
        SetRedraw(TRUE);
        auto* row = reinterpret_cast<HTREEITEM>(wParam);
        if (IsItem(row) && ItemHasChildren(row))
            ExpandRow(row, TVE_EXPAND);
        return 0;
    }
    if (message == CAutoCategoryManager::kMsgValuesFetched || message == CAutoCategoryManager::kMsgSelectValue ||
        message == CAutoCategoryManager::kMsgAddValueToSelection ||
        message == CAutoCategoryManager::kMsgHighlightValue) {
        OnMetadataValuesPosted(message, lParam);
        return 0;
    }
    return CBaseTreeCtrl::WindowProc(message, wParam, lParam);
}

// ---- metadata rows ----

HTREEITEM CBaseCategoryTreeCtrl::GetItemRow(const CCategoryTreeBaseItem* item) const
{
    const auto found = item ? m_itemMap.find(item) : m_itemMap.end();
    return found == m_itemMap.end() ? nullptr : found->second;
}

HTREEITEM CBaseCategoryTreeCtrl::GetMetadataGroupRow(std::int32_t setFlag) const
{
    // Null when the group row was not made, which makes InsertMetadataFields do nothing.
    return GetItemRow(setFlag != 0 ? m_groupCommonFields : m_groupAllFields);
}

CMetadataFieldNode* CBaseCategoryTreeCtrl::GetCurrentMetadataField() const
{
    HTREEITEM row = GetCurrentRow();
    CCategoryTreeBaseItem* item = GetPlainItem(row);
    return item && item->GetKind() == KindMetadataField ? static_cast<CMetadataFieldNode*>(item) : nullptr;
}

// Only fields with catalogue values go through the loader. Null for the other sources, for rows
// that are not fields and for no row.
CMetadataFieldNode* CBaseCategoryTreeCtrl::GetAsynchronousField(HTREEITEM row) const
{
    CCategoryTreeBaseItem* item = GetPlainItem(row);
    if (!item || item->GetKind() != KindMetadataField)
        return nullptr;
    auto* field = static_cast<CMetadataFieldNode*>(item);
    return field->GetValueSource() == kValuesFromCatalogue ? field : nullptr;
}

void CBaseCategoryTreeCtrl::InsertMetadataFields(const std::vector<CMetadataFieldNode*>& fields, HTREEITEM parentRow)
{
    if (!parentRow)
        return;
    for (CMetadataFieldNode* field : fields) {
        if (!field)
            continue;
        field->SetImage(m_metadataIcon);
        HTREEITEM row = InsertPlainItem(field, parentRow, true);
        if (!row)
            break;
        RefreshHost();
        // Values from classes and lookup lists need no loader, so their rows are made at once. A
        // field with catalogue values keeps its button but gets no value rows until it is
        // expanded, which spares a catalogue read per field while the tree is filled.
        if (field->GetValueSource() == kValuesFromGroups || field->GetValueSource() == kValuesFromLookupList)
            InsertMetadataValues(row, field);
    }
    SortChildren(parentRow);
}

void CBaseCategoryTreeCtrl::InsertMetadataValues(HTREEITEM fieldRow, CMetadataFieldNode* field)
{
    if (!fieldRow || !field || !m_metadataModel)
        return;
    CAutoCategoryManager::ValueTable* values = m_metadataModel->GetValueNodes(field);
    if (!values || values->empty()) {
        // Nothing to show: the row loses its button.
        field->SetHasChildren(0);
        return;
    }
    // This runs again after each fetch, so values that have a row are passed over: with ten values
    // of which eight have rows, two are inserted.
    for (const auto& value : *values) {
        if (GetItemRow(value.get()))
            continue;
        value->SetImage(m_metadataIcon);
        if (!InsertPlainItem(value.get(), fieldRow, false))
            break;
        RefreshHost();
    }
    field->SetHasChildren(1);
    if (field->GetSortValues())
        SortChildren(fieldRow);
}

// TRUE cancels the expansion. For a catalogue field the request is queued and the expansion
// cancelled; OnMetadataValuesPosted later inserts the value rows and posts kMsgDeferredExpand, and
// WindowProc expands the row again. This time it has a child, so the first test lets the expansion
// through.
BOOL CBaseCategoryTreeCtrl::OnExpandingMetadataField(HTREEITEM row, UINT action)
{
    if (action != TVE_EXPAND || !row || GetChildItem(row))
        return FALSE;
    CCategoryTreeBaseItem* item = GetPlainItem(row);
    if (!item || item->GetKind() != KindMetadataField || !m_metadataModel)
        return FALSE;
    auto* field = static_cast<CMetadataFieldNode*>(item);
    if (field->GetValueSource() == kValuesFromCatalogue) {
        // Expanded once the values have arrived (1324).
        m_metadataModel->RequestValues(GetSafeHwnd(), CAutoCategoryManager::kMsgValuesFetched, {}, field);
        return TRUE;
    }
    InsertMetadataValues(row, field);
    // Cancelled when the source gave no values, as there is nothing to open.
    return GetChildItem(row) ? FALSE : TRUE;
}

void CBaseCategoryTreeCtrl::OnMetadataValuesPosted(UINT message, LPARAM lParam)
{
    // The payload is owned from here on, so it is freed on each way out, also when there is no
    // model.
    std::unique_ptr<MetadataValuesFetched> fetched = orquil::window::TakeOwnedPayload<MetadataValuesFetched>(lParam);
    if (!fetched || !m_metadataModel)
        return;
    // The values join the field's rows here, on the tree's own thread.
    CMetadataFieldNode* field = m_metadataModel->TakeFetchedValues(*fetched);
    // Null when the field was removed while the loader was reading, or when this tree has no row
    // for it.
    HTREEITEM row = field ? GetItemRow(field) : nullptr;
    if (!row)
        return;
    if (message == CAutoCategoryManager::kMsgValuesFetched) {
        InsertMetadataValues(row, field);
        // Walked from the end, so that erasing an entry does not move those still to come: three
        // entries are taken as 2, 1, 0. The test happens before the decrement, so an empty list
        // does not enter the body.
        for (auto pending = m_pendingValues.size(); pending-- > 0;) {
            const CMetadataValueNode wanted = m_pendingValues[pending];
            for (const auto& [item, itemRow] : m_itemMap)
                if (itemRow && item->GetKind() == KindMetadataValue &&
                    static_cast<const CMetadataValueItem*>(item)->GetNode().IsSameValue(wanted))
                    AddToSelection(itemRow);
            m_pendingValues.erase(m_pendingValues.begin() + static_cast<std::ptrdiff_t>(pending));
        }
        // Posted, so the row opens only after this handler has returned, with its value rows and
        // the selection in place.
        PostMessageW(GetSafeHwnd(), kMsgDeferredExpand, reinterpret_cast<WPARAM>(row), 0);
        GetViewport()->update();
        RefreshHost();
        return;
    }
    // The field need not have been expanded before, so its value rows may have to be made first;
    // the text is searched only among them.
    if (!GetChildItem(row))
        InsertMetadataValues(row, field);
    HTREEITEM child = FindChildByText(row, fetched->text);
    if (!child)
        return;
    // Selecting moves the caret, adding puts the row into the selection set that GetSelectedScope
    // reads, and highlighting only sets the row's selected state without a call to the selection
    // set.
    if (message == CAutoCategoryManager::kMsgSelectValue)
        Select(child, TVGN_CARET);
    else if (message == CAutoCategoryManager::kMsgAddValueToSelection)
        AddToSelection(child);
    else
        SetItemState(child, TVIS_SELECTED, TVIS_SELECTED);
    GetViewport()->update();
}

// The shared path of the three public requests below. It goes through the loader even when the
// value rows exist already, so the effect comes later, in OnMetadataValuesPosted, and a caller
// must not expect the row to be selected on return. Without a model, or for a field whose values
// are not the catalogue's, nothing is requested.
void CBaseCategoryTreeCtrl::RequestValueRow(HTREEITEM fieldRow, DWORD message, const std::u16string& text)
{
    if (CMetadataFieldNode* field = GetAsynchronousField(fieldRow); field && m_metadataModel)
        m_metadataModel->RequestValues(GetSafeHwnd(), message, text, field);
}

void CBaseCategoryTreeCtrl::SelectMetadataValue(HTREEITEM fieldRow, const std::u16string& text)
{
    RequestValueRow(fieldRow, CAutoCategoryManager::kMsgSelectValue, text);
}

void CBaseCategoryTreeCtrl::AddMetadataValueToSelection(HTREEITEM fieldRow, const std::u16string& text)
{
    RequestValueRow(fieldRow, CAutoCategoryManager::kMsgAddValueToSelection, text);
}

void CBaseCategoryTreeCtrl::HighlightMetadataValue(HTREEITEM fieldRow, const std::u16string& text)
{
    RequestValueRow(fieldRow, CAutoCategoryManager::kMsgHighlightValue, text);
}
