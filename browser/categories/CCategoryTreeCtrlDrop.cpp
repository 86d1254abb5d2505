// Drag and drop in the category tree and its clipboard: rows travel as their catalogue ID or
// value; images dropped on a row get it; a category or keyword dropped on another moves, copies
// (Ctrl), merges with a namesake, or is copied into the keywords.

#include "browser/categories/CCategoryTreeCtrl.h"

#include "browser/FileListAssignmentHost.h"
#include "browser/IBrowser.h"
#include "browser/categories/assign/CategoryDragFormats.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "filemodel/data/CDataManager.h"
#include "platform/dataxfer/OleDragDrop.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace {

// The first two IDs go to LoadString for a plain notice. The other three go to AskQuestion
// together with the name of the dragged item.
constexpr UINT kAlreadyThereText = 1487;
constexpr UINT kProgramTitle = 57344;
constexpr UINT kMergeCategoriesText = 1198;
constexpr UINT kMergeKeywordsText = 1199;
constexpr UINT kCategoryToKeywordText = 1200;
// This bit and the button mask below must match the bits KeyStateOf sets: 1 for left, 2 for right,
// 4 for Shift, 8 for Ctrl. Both buttons are thus 1 + 2 = 3.
constexpr DWORD kKeyCtrl = 8;
constexpr DWORD kBothButtons = 3;


// Packs Qt's separate modifier and button flags into one mask, which DragOverRow compares with the
// mask of the move before. A left-button drag with Ctrl held gives 1 + 8 = 9.
DWORD KeyStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    DWORD state = 0;
    if (buttons & Qt::LeftButton)
        state |= 1;
    if (buttons & Qt::RightButton)
        state |= 2;
    if (modifiers & Qt::ShiftModifier)
        state |= 4;
    if (modifiers & Qt::ControlModifier)
        state |= kKeyCtrl;
    return state;
}

// The clipboard and a QDrag each take ownership of the QMimeData they are given, so one object
// cannot serve both. The copy carries over the bytes of each listed format.
std::unique_ptr<QMimeData> CopyMime(const QMimeData& from)
{
    auto copy = std::make_unique<QMimeData>();
    for (const QString& format : from.formats())
        copy->setData(format, from.data(format));
    return copy;
}

} // namespace

// Finds the node a drop on this row would go under, and the tree that owns it. A section head
// stands for the root of its tree, so dropping there means the top level. Rating and label rows
// have no such node and give null, with tree null as well. The tree members may be null, so
// callers test both results.
CTree::Node* CCategoryTreeCtrl::TargetNodeOf(HTREEITEM row, CBaseCategoryTree*& tree) const
{
    tree = nullptr;
    const std::int32_t kind = GetRowKind(row);
    if (kind == KindCategory) {
        tree = m_categoryTree;
        return RowNodeOf(row);
    }
    if (kind == KindKeyword) {
        tree = m_keywordTree;
        return RowNodeOf(row);
    }
    if (row && row == GetHeadRow(kCatStyleCategories) && m_categoryTree) {
        tree = m_categoryTree;
        return m_categoryTree->GetRoot();
    }
    if (row && row == GetHeadRow(kCatStyleKeywords) && m_keywordTree) {
        tree = m_keywordTree;
        return m_keywordTree->GetRoot();
    }
    return nullptr;
}

// Puts the row on the clipboard and, for a drag, also runs the drag to its end. Without a row it
// takes the current one. It returns 1 once the clipboard is filled and 0 if the row cannot travel,
// in which case the clipboard and the cut marks stay as they were, except that an empty value set
// is found only after the marks are cleared.
int CCategoryTreeCtrl::StartDragOrClipboard(BOOL drag, BOOL cut, HTREEITEM row)
{
    if (!row)
        row = GetCurrentRow();
    const std::int32_t kind = GetRowKind(row);
    if (!row || kind < 0) {
        SelectDropTarget(nullptr);
        return 0;
    }
    if (kind != KindCategory && kind != KindKeyword && kind != KindRating && kind != KindLabel) {
        SelectDropTarget(nullptr);
        return 0;
    }
    CTree::Node* node = RowNodeOf(row);
    // Only a cut needs an editable node, since it ends in a move. A node that is not editable can
    // still be copied or dragged.
    if (cut && node) {
        const bool editable = kind == KindCategory ? (m_categoryTree && m_categoryTree->IsEditable(node))
                                                   : (m_keywordTree && m_keywordTree->IsEditable(node));
        if (!editable) {
            SelectDropTarget(nullptr);
            return 0;
        }
    }
    // Drops the mark of an earlier cut from the rows this walk reaches, before the new row may get
    // its own.
    for (HTREEITEM each = GetRootItem(); each; each = GetNextItem(each, TVGN_NEXTVISIBLE))
        SetItemState(each, 0, TVIS_CUT);
    CategoryDragValues values;
    // The effect travels with the data because a paste comes later and has no other way to tell a
    // cut from a copy. Paste reads it back.
    values.effect = cut ? kDropEffectMove : kDropEffectCopy;
    if (kind == KindRating)
        values.rating = static_cast<CCategoryTreeRatingItem*>(GetPlainItem(row))->GetRating();
    else if (kind == KindLabel)
        values.label = static_cast<CCategoryTreeLabelItem*>(GetPlainItem(row))->GetLabel();
    else if (kind == KindCategory && m_categoryTree)
        values.category = CCategoryTree::GetItem(node)->GetID();
    else if (kind == KindKeyword && m_keywordTree)
        values.keyword = CKeywordTree::GetItem(node)->GetID();
    if (!values.Any()) {
        SelectDropTarget(nullptr);
        return 0;
    }
    auto data = std::make_unique<QMimeData>();
    WriteCategoryDrag(*data, values);
    // The second copy has to be made before the release below, after which the first object
    // belongs to the clipboard.
    std::unique_ptr<QMimeData> forDrag = drag ? CopyMime(*data) : nullptr;
    // The clipboard holds the row also after a drag.
    QApplication::clipboard()->setMimeData(data.release());
    if (drag) {
        auto* dragging = new QDrag(GetViewport());
        dragging->setMimeData(forDrag.release());
        // This call returns when the drag has ended. Its result is not needed: the side that takes
        // the drop does the move or copy itself, so nothing is removed here. Qt deletes the QDrag
        // object on its own.
        dragging->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    } else if (cut) {
        SetItemState(row, TVIS_CUT, TVIS_CUT);
    }
    SelectDropTarget(nullptr);
    return 1;
}

// Turns dropped file URLs into directory entries and leaves out those that cannot be assigned.
// With forAssignment one usable entry is enough; without it a single unusable one makes the answer
// false. For two good files and one web address, the first way gives true and the second false,
// though entries holds the two files in both cases.
bool CCategoryTreeCtrl::DroppedEntries(const QMimeData& data, CDirRefTable& entries, bool forAssignment)
{
    CDataManager* manager = m_frame ? m_frame->GetDataManager() : nullptr;
    if (!manager || !data.hasUrls())
        return false;
    bool all = true;
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile()) {
            all = false;
            continue;
        }
        DirEntryRefCountPtr entry = manager->GetDirEntryFromPath(url.toLocalFile().toStdU16String(), {});
        if (entry.IsNull()) {
            all = false;
            continue;
        }
        // Images on an excluded drive, and folders that cannot carry assignments, take nothing.
        const std::int32_t kind = entry->GetKind();
        const bool refused = entry->IsOutsideCatalog(0, true) ||
                             (entry->IsFolder(0, true) && (kind == 2 || kind == 3 || kind == 14 || entry->IsShellLibrary()));
        if (refused) {
            all = false;
            continue;
        }
        entries.Add(entry);
    }
    return forAssignment ? entries.GetCount() > 0 : all && entries.GetCount() > 0;
}

// Tells whether the dragged node may go onto the target row. DragOverRow asks it during a drag and
// CanPaste for the clipboard. It changes nothing and looks at structure only: a namesake under the
// target is no obstacle here, as MoveOrCopyNode asks about that later.
int CCategoryTreeCtrl::CanMoveNode(CTree::Node* node, HTREEITEM target)
{
    if (!node || !target)
        return 0;
    CBaseCategoryTree* targetTree = nullptr;
    CTree::Node* targetNode = TargetNodeOf(target, targetTree);
    if (!targetNode || !targetTree)
        return 0;
    if (targetNode == node)
        return 0;
    const std::int32_t nodeKind = static_cast<CCategoryTreeBaseNode*>(node)->GetKind();
    const std::int32_t targetKind = GetRowKind(target);
    const bool sameKind = nodeKind == targetKind;
    if (!sameKind) {
        // Across kinds, a category may go to either section, and a keyword may go onto the
        // keywords head. A keyword onto a category or onto the categories head fails all three
        // tests.
        const bool allowed = nodeKind == KindCategory || targetKind == KindKeyword ||
                             (nodeKind == KindKeyword && target == GetHeadRow(kCatStyleKeywords));
        if (!allowed)
            return 0;
    }
    // The node is already a direct child of the target, so a move would change nothing. A copy
    // with Ctrl is turned down by the same test.
    if (node->GetParent() == targetNode)
        return 0;
    // A node must not end up below itself, or its branch would lose its link to the root. With A >
    // B > C, dragging A onto C walks C, B, A, meets the dragged node and refuses.
    for (CTree::Node* up = targetNode; up; up = up->GetParent())
        if (up == node)
            return 0;
    return 1;
}

// Works out the effect to show while the drag hovers over a row, where 0 means the row refuses it.
// It runs on each enter and move event, so it also drives the automatic opening of rows.
DWORD CCategoryTreeCtrl::DragOverRow(const QMimeData& data, DWORD keyState, HTREEITEM row)
{
    if (!row)
        return 0;
    // Pressing the second button during a drag opens or closes the row. Comparing with the last
    // state makes this happen once per press: going from 1 to 3 toggles, while further moves at 3
    // do not. Storing the row first keeps the test further down from starting the timer for it
    // again.
    if ((keyState & kBothButtons) == kBothButtons && (m_lastKeyState & kBothButtons) != kBothButtons) {
        m_autoExpandRow = row;
        KillTimer(GetSafeHwnd(), kTimerAutoExpand);
        ExpandRow(row, TVE_TOGGLE);
    }
    m_lastKeyState = keyState;
    const std::int32_t kind = GetRowKind(row);
    if (kind < 0)
        return 0;
    // The wait starts anew only when the pointer reaches another row, so a row opens after the
    // drag has stayed on it for 1000 milliseconds. Restarting it on every move would keep a
    // slightly moving pointer from ever opening one.
    if (row != m_autoExpandRow) {
        m_autoExpandRow = row;
        SetTimer(GetSafeHwnd(), kTimerAutoExpand, 1000);
    }
    const bool head = row == GetHeadRow(kCatStyleCategories) || row == GetHeadRow(kCatStyleKeywords);
    if (kind != KindRating && kind != KindLabel && kind != KindCategory && kind != KindKeyword && !head)
        return 0;
    const CategoryDragValues values = ReadCategoryDrag(data);
    CBaseCategoryTree* source = nullptr;
    std::optional<std::int64_t> id;
    if (values.category) {
        source = m_categoryTree;
        id = values.category;
    } else if (values.keyword) {
        source = m_keywordTree;
        id = values.keyword;
    }
    // Rating and label rows take images only, and data without a catalogue ID can only be images.
    // The link effect stands for assigning: the files stay where they are. All dropped files must
    // be usable for the row to light up.
    if (kind == KindRating || kind == KindLabel || !id || !source) {
        CDirRefTable entries;
        const DWORD effect = !head && DroppedEntries(data, entries, false) ? DROPEFFECT_LINK : 0;
        SelectDropTarget(effect ? row : nullptr);
        return effect;
    }
    // The data carries just an ID, so the node is looked up anew. It may have left the tree since
    // the ID was written.
    CTree::Node* node = source->FindByID(source->GetRoot(), *id, true);
    if (!node)
        return 0;
    const bool ontoKeywords = kind == KindKeyword || row == GetHeadRow(kCatStyleKeywords);
    // A category dropped on the keywords stays where it is, so the effect is a copy with or
    // without Ctrl, and the rules for moving do not apply.
    if (values.category && ontoKeywords)
        return DROPEFFECT_COPY;
    if (!CanMoveNode(node, row)) {
        SelectDropTarget(nullptr);
        return 0;
    }
    SelectDropTarget(row);
    return (keyState & kKeyCtrl) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

// Opens the row the drag has rested on, once per wait. The row may have been deleted meanwhile,
// hence the IsItem test. Clearing the stored row lets the next move over the same row start a new
// wait.
void CCategoryTreeCtrl::OnAutoExpandTimer()
{
    KillTimer(GetSafeHwnd(), kTimerAutoExpand);
    if (IsItem(m_autoExpandRow))
        ExpandRow(m_autoExpandRow, TVE_EXPAND);
    m_autoExpandRow = nullptr;
}

// Carries out a drop, and also a paste, which comes here from Paste without passing DragOverRow.
// The data is either a category or keyword ID, which leads to MoveOrCopyNode, or files, which get
// the row's assignment. It returns 1 only if something was done.
int CCategoryTreeCtrl::DropOnRow(const QMimeData& data, HTREEITEM row, DWORD effect)
{
    const std::int32_t kind = GetRowKind(row);
    if (!row || kind < 0)
        return 0;
    CBaseCategoryTree* targetTree = nullptr;
    CTree::Node* target = TargetNodeOf(row, targetTree);
    if (kind != KindRating && kind != KindLabel && !target)
        return 0;
    const CategoryDragValues values = ReadCategoryDrag(data);
    std::optional<std::int64_t> id;
    CBaseCategoryTree* source = nullptr;
    // The target's section decides which IDs count. A category target takes a category only; a
    // keyword target takes a keyword or else a category. A keyword dropped on a category leaves id
    // empty and falls into the image branch, which refuses it unless the data also holds usable
    // files.
    if (targetTree && targetTree == m_categoryTree && values.category) {
        id = values.category;
        source = m_categoryTree;
    } else if (targetTree && targetTree == m_keywordTree) {
        if (values.keyword) {
            id = values.keyword;
            source = m_keywordTree;
        } else if (values.category && m_categoryTree) {
            id = values.category;
            source = m_categoryTree;
        }
    }
    if (kind == KindRating || kind == KindLabel || !id) {
        CDirRefTable entries;
        if (!DroppedEntries(data, entries, true)) {
            SelectDropTarget(nullptr);
            return 0;
        }
        // The heads take no images.
        if (kind == KindHead) {
            SelectDropTarget(nullptr);
            return 0;
        }
        AssignmentRow assigned;
        switch (kind) {
        case KindCategory:
            assigned.kind = AssignmentRow::kCategory;
            assigned.id = CCategoryTree::GetItem(target)->GetID();
            break;
        case KindKeyword:
            assigned.kind = AssignmentRow::kKeyword;
            assigned.id = CKeywordTree::GetItem(target)->GetID();
            break;
        case KindRating:
            assigned.kind = AssignmentRow::kRating;
            assigned.value = static_cast<CCategoryTreeRatingItem*>(GetPlainItem(row))->GetRating();
            break;
        // Categories, keywords and ratings have their own cases and the heads have already left,
        // so only a label row gets here.
        default:
            assigned.kind = AssignmentRow::kLabel;
            assigned.value = static_cast<CCategoryTreeLabelItem*>(GetPlainItem(row))->GetLabel();
            break;
        }
        CFileListAssignmentHost host(m_frame, this);
        ::ToggleAssignment(host, assigned, entries, true);
        RefreshAssignmentStates(FALSE);
        SelectDropTarget(nullptr);
        return 1;
    }
    CTree::Node* node = source->FindByID(source->GetRoot(), *id, true);
    if (node && MoveOrCopyNode(node, row, effect)) {
        // A finished move uses up the clipboard, so the same cut cannot be pasted twice. When
        // Paste is the caller, data belongs to the clipboard and must not be read after this.
        if (effect == DROPEFFECT_MOVE)
            QApplication::clipboard()->clear();
        SelectDropTarget(nullptr);
        if (m_frame)
            m_frame->NotifyCategoryAssignmentsChanged();
        return 1;
    }
    SelectDropTarget(nullptr);
    return 0;
}

// Moves or copies a node with its branch, updating tree and rows together. A free name at the
// target means a plain move or copy; a namesake means a merge, which calls this method again for
// each child. It returns 0 if the user declines or a step fails.
int CCategoryTreeCtrl::MoveOrCopyNode(CTree::Node* node, HTREEITEM target, DWORD effect)
{
    if (!node || !target)
        return 0;
    const bool nodeIsCategory = static_cast<CCategoryTreeBaseNode*>(node)->GetKind() == KindCategory;
    CBaseCategoryTree* nodeTree = nodeIsCategory ? static_cast<CBaseCategoryTree*>(m_categoryTree) : m_keywordTree;
    CBaseCategoryTree* targetTree = nullptr;
    CTree::Node* targetNode = TargetNodeOf(target, targetTree);
    if (!nodeTree || !targetTree || !targetNode)
        return 0;
    // A paste arrives without the CanMoveNode test, so this case is caught here too, and the user
    // is told why nothing happens.
    if (targetNode == node || node->GetParent() == targetNode) {
        MessageBoxW(GetSafeHwnd(), orquil::lang::LoadString(kAlreadyThereText).c_str(),
                    orquil::lang::LoadString(kProgramTitle).c_str(), MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    const std::u16string name = nodeTree->GetName(node);
    CTree::Node* existing = targetTree->FindChild(targetNode, name);
    const DWORD section = targetTree == m_categoryTree ? kCatStyleCategories : kCatStyleKeywords;
    // A category onto the keywords: a keyword tree is made beside it, the category stays.
    if (nodeIsCategory && targetTree == m_keywordTree) {
        // The second question comes only if the target already has a keyword of that name. Both
        // are asked before anything is changed, so a No to either leaves both trees alone.
        if (AskQuestion(kCategoryToKeywordText, name, MB_YESNO | MB_ICONINFORMATION) != IDYES)
            return 0;
        if (existing && AskQuestion(kMergeKeywordsText, name, MB_YESNO | MB_ICONINFORMATION) != IDYES)
            return 0;
        ConvertCategoryToKeyword(node, targetNode);
        return 1;
    }
    if (nodeTree != targetTree)
        return 0;
    if (existing) {
        if (AskQuestion(nodeIsCategory ? kMergeCategoriesText : kMergeKeywordsText, name,
                        MB_YESNO | MB_ICONQUESTION) != IDYES)
            return 0;
        const bool copy = effect == DROPEFFECT_COPY;
        if (copy) {
            // A copy leaves the source as it was: its images get the namesake as well.
            if (nodeIsCategory) {
                std::vector<std::int64_t> assets;
                CCatalogAccess* gateway =
                    m_frame && m_frame->GetDataManager() ? m_frame->GetDataManager()->GetCatalogGateway() : nullptr;
                // A failed read ends the merge before any child is touched. An empty list is no
                // failure: there is nothing to add, and the children still follow.
                if (!gateway || !gateway->GetCategoryAssetJoinList(CCategoryTree::GetItem(node)->GetID(), assets))
                    return 0;
                if (!assets.empty() &&
                    !gateway->AddAssetsToCategory(CCategoryTree::GetItem(existing)->GetID(), assets, false))
                    return 0;
            }
        } else if (!nodeTree->MergeNodes(node, existing)) {
            return 0;
        }
        // The children are listed first because moving one takes it out of the sibling chain, and
        // a walk along that chain would then go on under the new parent.
        std::vector<CTree::Node*> children;
        for (CTree::Node* child = node->GetFirstChild(); child; child = child->GetNextSibling())
            children.push_back(child);
        HTREEITEM existingRow = existing == targetTree->GetRoot() ? GetHeadRow(section) : GetNodeRow(existing);
        for (CTree::Node* child : children) {
            // Each child meets the same rules under the namesake. If Places with Rome and Paris
            // joins a Places that has Rome, the user is asked about Places and again about Rome,
            // while Paris just moves over. In a move, a declined child stops here, so the source
            // node stays with what is still under it.
            if (!existingRow || !MoveOrCopyNode(child, existingRow, effect))
                return 0;
        }
        if (copy)
            return 1;
        // The merged item leaves the frame's scope: its images are the namesake's now.
        std::vector<CCategory> goneCategories;
        // These lists hold copies of the merged item. DeleteNode below removes the node, but
        // RemoveFromScope runs after it and still needs the item. The merge notices also go out
        // before the deletion, as they read the IDs of both nodes.
        std::vector<CKeyword> goneKeywords;
        if (m_frame) {
            if (nodeIsCategory) {
                m_frame->NotifyCategoriesMerged(CCategoryTree::GetItem(node)->GetID(),
                                                CCategoryTree::GetItem(existing)->GetID());
                goneCategories.push_back(*CCategoryTree::GetItem(node));
            } else {
                m_frame->NotifyKeywordsMerged(CKeywordTree::GetItem(node)->GetID(),
                                              CKeywordTree::GetItem(existing)->GetID());
                goneKeywords.push_back(*CKeywordTree::GetItem(node));
            }
        }
        // The row goes before the node it holds.
        if (HTREEITEM row = GetNodeRow(node))
            DeleteRow(row);
        nodeTree->DeleteNode(node, true);
        if (m_frame)
            m_frame->RemoveFromScope(goneCategories, goneKeywords, {});
        return 1;
    }
    if (effect == DROPEFFECT_COPY) {
        CTree::Node* copied = nullptr;
        if (!nodeTree->CopyNode(targetNode, node, &copied))
            return 0;
        // The branch gets rows only if the copy has none yet, so it cannot appear twice.
        if (copied && !GetNodeRow(copied))
            InsertSubtree(copied, targetNode);
        // A null row means the top level, and section then tells which of the two heads is meant.
        SortTargetChildren(targetNode == targetTree->GetRoot() ? nullptr : GetNodeRow(targetNode), section);
        return 1;
    }
    // The tree goes first, so a failed move leaves the rows untouched. The old row must then be
    // deleted before the branch is inserted again, while GetNodeRow can still only find the old
    // one.
    if (!nodeTree->MoveNode(targetNode, node))
        return 0;
    if (HTREEITEM row = GetNodeRow(node))
        DeleteRow(row);
    InsertSubtree(node, targetNode);
    SortTargetChildren(targetNode == targetTree->GetRoot() ? nullptr : GetNodeRow(targetNode), section);
    if (m_frame)
        m_frame->NotifyCategoriesRefresh(0);
    return 1;
}

// Rebuilds a category branch as keywords, giving each keyword the images of its category and
// leaving the categories alone. Animals > Dogs dropped on the keyword Nature becomes Nature >
// Animals > Dogs. Keywords of the same name under the same parent are reused, so a second run adds
// no duplicates.
void CCategoryTreeCtrl::ConvertCategoryToKeyword(CTree::Node* category, CTree::Node* keywordParent)
{
    if (!m_categoryTree || !m_keywordTree || !category)
        return;
    // From here on null stands for the top level, so the root node handed in for a drop on the
    // head is replaced.
    if (keywordParent == m_keywordTree->GetRoot())
        keywordParent = nullptr;
    const std::u16string name = m_categoryTree->GetName(category);
    CTree::Node* keyword = m_keywordTree->FindChild(keywordParent, name);
    if (!keyword) {
        keyword = m_keywordTree->CreateKeyword(keywordParent, name);
        // Without this keyword its children would have no parent, so this branch ends here. The
        // caller's loop still goes on with the next sibling.
        if (!keyword)
            return;
        if (!GetNodeRow(keyword))
            InsertNode(keyword, keywordParent);
        SortTargetChildren(keywordParent ? GetNodeRow(keywordParent) : nullptr, kCatStyleKeywords);
    }
    CDataManager* data = m_frame ? m_frame->GetDataManager() : nullptr;
    CCatalogAccess* gateway = data ? data->GetCatalogGateway() : nullptr;
    std::vector<std::int64_t> assets;
    // Without a data manager or gateway the keywords are still created, only without images.
    // Assets for which no entry is found are skipped.
    if (gateway && gateway->GetCategoryAssetJoinList(CCategoryTree::GetItem(category)->GetID(), assets)) {
        EntryList entries;
        for (std::int64_t asset : assets)
            if (DirEntryRefCountPtr entry = data->GetDirEntryFromAssetID(asset); !entry.IsNull())
                entries.push_back(entry);
        if (!entries.empty())
            m_keywordTree->AssignEntries(keyword, entries, nullptr);
    }
    // The category tree is not changed by the conversion, so its sibling chain can be walked
    // directly, unlike in MoveOrCopyNode.
    for (CTree::Node* child = category->GetFirstChild(); child; child = child->GetNextSibling())
        ConvertCategoryToKeyword(child, keyword);
}

// Treats the clipboard as a drop on the current row. A row that was cut brings the move effect
// along; data without an effect, such as files copied elsewhere, counts as a copy.
void CCategoryTreeCtrl::Paste()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    HTREEITEM row = GetCurrentRow();
    if (data && row && GetRowKind(row) >= 0) {
        const CategoryDragValues values = ReadCategoryDrag(*data);
        const DWORD effect = values.effect ? *values.effect : kDropEffectCopy;
        DropOnRow(*data, row, effect);
    }
    SelectDropTarget(nullptr);
}

int CCategoryTreeCtrl::CanPaste()
{
    HTREEITEM row = GetCurrentRow();
    const std::int32_t kind = GetRowKind(row);
    const bool head = row && (row == GetHeadRow(kCatStyleCategories) || row == GetHeadRow(kCatStyleKeywords));
    if (kind != KindCategory && kind != KindKeyword && kind != KindRating && kind != KindLabel && !head)
        return 0;
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data)
        return 1;
    const CategoryDragValues values = ReadCategoryDrag(*data);
    CTree::Node* node = nullptr;
    if (values.category && m_categoryTree)
        node = m_categoryTree->FindByID(m_categoryTree->GetRoot(), *values.category, true);
    else if (values.keyword && m_keywordTree)
        node = m_keywordTree->FindByID(m_keywordTree->GetRoot(), *values.keyword, true);
    else
        return data->hasUrls() ? 1 : 0;
    // The copied item has left its tree since, so there is nothing to paste.
    if (!node)
        return 0;
    if (kind == KindRating || kind == KindLabel)
        return 1;
    return CanMoveNode(node, row);
}

// Handles the drag events of the viewport, where the scrolling view receives them, and passes the
// rest to the base class. Returning true ends the event here, so the view's own drag handling does
// not run as well.
bool CCategoryTreeCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != GetViewport())
        return CBaseCategoryTreeCtrl::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // A drag enter event is derived from the drag move event, so one cast serves both.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        const QPoint at = drag->position().toPoint();
        HTREEITEM row = HitTest(POINT{at.x(), at.y()});
        const DWORD effect = drag->mimeData() ? DragOverRow(*drag->mimeData(),
                                                            KeyStateOf(drag->modifiers(), drag->buttons()), row)
                                              : 0;
        if (effect == 0) {
            // A drag enter must be taken for the moves to follow.
            if (event->type() == QEvent::DragEnter)
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        drag->setDropAction(effect == DROPEFFECT_MOVE ? Qt::MoveAction
                            : effect == DROPEFFECT_LINK ? Qt::LinkAction
                                                        : Qt::CopyAction);
        // accept() keeps the action set just above, whereas acceptProposedAction() would put the
        // proposed one back.
        drag->accept();
        return true;
    }
    case QEvent::DragLeave:
        // Without this the timer could still open a row after the drag has left.
        KillTimer(GetSafeHwnd(), kTimerAutoExpand);
        m_autoExpandRow = nullptr;
        SelectDropTarget(nullptr);
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // The wait ends before the drop is carried out, as that may open a question box and delete
        // rows.
        KillTimer(GetSafeHwnd(), kTimerAutoExpand);
        m_autoExpandRow = nullptr;
        const QPoint at = drop->position().toPoint();
        HTREEITEM row = HitTest(POINT{at.x(), at.y()});
        // A link action counts as a copy here. That does not matter for images, since DropOnRow
        // assigns them without looking at the effect.
        const DWORD effect = drop->dropAction() == Qt::MoveAction ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
        if (drop->mimeData() && DropOnRow(*drop->mimeData(), row, effect))
            drop->acceptProposedAction();
        else
            drop->ignore();
        return true;
    }
    default: return CBaseCategoryTreeCtrl::eventFilter(watched, event);
    }
}
