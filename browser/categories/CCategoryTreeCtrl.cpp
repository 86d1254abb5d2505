// The category tree control: life cycle, notices of the frame and the keyword cache, the
// assignment display and the merge with the catalogue.

#include "browser/categories/CCategoryTreeCtrl.h"

#include "browser/CViewFilter.h"
#include "browser/IBrowser.h"
#include "browser/UpdateTypes.h"
#include "browser/categories/CAutoCategoryManager.h"
#include "browser/categories/CCategoryTreeHolder.h"
#include "browser/categories/CKeywordTreeDBCache.h"
#include "browser/categories/CategoryTreeIcons.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "options/COptions.h"
#include "options/TreeOptions.h"
#include "platform/base/Text.h"
#include "platform/gdi/CDC.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/WindowFunctions.h"
#include "ui/bars/CColorLabelMapper.h"
#include "platform/window/PromptService.h"
#include "ui/dialogs/CNoShowMessageBox.h"

#include <QPainter>
#include <QTreeView>

namespace {

/// Heads and their bits in "CategoryExpandedStates".
struct HeadBit {
    DWORD section;
    DWORD bit;
};
// The bits go into a stored option, so giving a head another bit changes how states already saved
// are read. All seven together make 127; 5 means the special and the category head.
constexpr HeadBit kHeadBits[] = {
    {kCatStyleSpecial, 1},        {kCatStyleRatings, 2}, {kCatStyleCategories, 4}, {kCatStyleMetadata, 8},
    {kCatStyleSavedSearches, 16}, {kCatStyleLabels, 32}, {kCatStyleKeywords, 64},
};

// The cast checks nothing. GetDescendantAssignmentState uses the pointer just as a look-up key in
// m_assignments and does not follow it.
CTree::Node* RowNode(LPARAM data)
{
    return reinterpret_cast<CTree::Node*>(data);
}

} // namespace

// Takes over both trees, which the destructor deletes. The cache is looked up here by the frame's
// data manager, or by the keyword tree's manager when there is none, but it is observed from
// Populate on.
CCategoryTreeCtrl::CCategoryTreeCtrl(IBrowser* frame, CCategoryTree* categoryTree, CKeywordTree* keywordTree,
                                     QWidget* host, int, DWORD style, QWidget* ownerPane, QWidget* parent)
    : CBaseCategoryTreeCtrl(frame, categoryTree, keywordTree, host, style, parent), m_ownerPane(ownerPane)
{
    if (keywordTree) {
        CDataManager* data = frame ? frame->GetDataManager() : nullptr;
        m_cache = data ? GetKeywordTreeCacheHolder().GetCache(data)
                       : GetKeywordTreeCacheHolder().GetCache(keywordTree->GetManager());
    }
}

CCategoryTreeCtrl::~CCategoryTreeCtrl()
{
    // Must run while the head rows still exist, because the states are read from them. If
    // WM_DESTROY has saved them already, this call does nothing.
    SaveExpandedStates();
    // A cache that went with its manager has dropped its observers already.
    if (m_observingCache && m_cache && GetKeywordTreeCacheHolder().GetExisting() == m_cache)
        m_cache->RemoveObserver(this);
    if (m_observingFrame && m_frame && m_frame->GetObservable())
        m_frame->GetObservable()->RemoveObserver(this);
    KillTimer(GetSafeHwnd(), kTimerKeyboardBrowse);
    BeginDestroy();
    // No row may outlive the nodes it holds.
    DeleteAllItems();
    // Both maps are keyed by node pointers, so they are emptied before the trees delete the nodes.
    m_nodeRows.clear();
    m_assignments.clear();
    delete m_categoryTree;
    m_categoryTree = nullptr;
    delete m_keywordTree;
    m_keywordTree = nullptr;
}

// Lets the base class fill the rows, then registers the observers, reads the options and opens the
// heads. The two observing flags keep a second call from registering twice and tell the destructor
// what to undo. Without a frame it answers FALSE even when the base class succeeded.
BOOL CCategoryTreeCtrl::Populate()
{
    if (!CBaseCategoryTreeCtrl::Populate() || !m_frame)
        return FALSE;
    // The cache's worker posts to the window: it listens once the window has its handle.
    if (m_cache && !m_observingCache) {
        m_cache->AddObserver(this);
        m_observingCache = true;
    }
    if (m_frame->GetObservable() && !m_observingFrame) {
        m_frame->GetObservable()->AddObserver(this);
        m_observingFrame = true;
    }
    // 127 has the bits of all seven heads, so every head opens when there are no options to read.
    DWORD expanded = 127;
    if (COptions* options = m_frame->GetOptions()) {
        m_options = options->GetCategoryTreeOptions();
        auto guard = m_options.GetGuard();
        if (CCategoryTreeOptions* group = guard.Lock()) {
            m_includeSubCategories = static_cast<std::int32_t>(group->CategoryTreeIncludeSubCategories);
            m_categoryMatchAll = static_cast<std::int32_t>(group->CategoryTreeMatchAll);
            m_keywordMatchAll = static_cast<std::int32_t>(group->KeywordTreeMatchAll);
            m_savedSearchesMatchAll = static_cast<std::int32_t>(group->CategoryTreeSavedSearchesMatchAll);
            expanded = group->CategoryExpandedStates;
            m_showIcons = group->CategoryShowIcons != 0;
        }
    }
    SetShowIcons(m_showIcons);
    if (m_style & kCatStyleStateImages)
        BuildStateImages();
    // A Win32 tree view with TVS_DISABLEDRAGDROP sends no TVN_BEGINDRAG, and OnNotify starts its
    // drags from that notice.
    ModifyStyle(TVS_DISABLEDRAGDROP, 0);
    // Rows and images are dropped on the view.
    GetViewport()->setAcceptDrops(true);
    GetViewport()->installEventFilter(this);
    // The full tree gets its remembered heads back. A partial tree has no remembered states, as
    // SaveExpandedStates skips it, so its category and keyword heads are simply opened.
    if (IsFullTree()) {
        ApplyExpandedHeadStates(expanded);
    } else {
        if (HTREEITEM head = GetHeadRow(kCatStyleCategories))
            ExpandRow(head, TVE_EXPAND);
        if (HTREEITEM head = GetHeadRow(kCatStyleKeywords))
            ExpandRow(head, TVE_EXPAND);
    }
    return TRUE;
}

void CCategoryTreeCtrl::BuildStateImages()
{
    // A picture's position in this list is its state image index: index 4 is cut from the strip at
    // x = 64. In a Win32 tree view state image 0 means no image, so the first entry merely fills
    // that slot. Reordering the list changes what the state constants show.
    const UINT icons[] = {338, 338, 314, 337, 21977, 21978, 21979};
    m_stateImages = QImage(16 * 7, 16, QImage::Format_ARGB32_Premultiplied);
    m_stateImages.fill(Qt::transparent);
    QPainter painter(&m_stateImages);
    for (int i = 0; i < 7; ++i)
        painter.drawImage(QPoint(16 * i, 0), CategoryTreeIconImage(icons[i]));
    painter.end();
    SetStateImagesShown(m_showStateImages);
}

void CCategoryTreeCtrl::SetStateImagesShown(BOOL shown)
{
    // The wish is kept even if the style has no state images, and OnItemPostPaint reads it too. An
    // empty image takes the state images off the rows.
    m_showStateImages = shown;
    SetStateImageList(shown && (m_style & kCatStyleStateImages) ? m_stateImages : QImage());
}

// The head above the row decides, however deep the row lies: rows under categories and keywords
// start with an empty box, those under ratings and labels with an empty circle. Under the other
// heads the answer is 0, no state image.
UINT CCategoryTreeCtrl::GetInitialStateImage(HTREEITEM row)
{
    if (!(m_style & kCatStyleStateImages) || !row)
        return 0;
    HTREEITEM top = row;
    while (HTREEITEM parent = GetParentItem(top))
        top = parent;
    if (top == GetHeadRow(kCatStyleCategories) || top == GetHeadRow(kCatStyleKeywords))
        return INDEXTOSTATEIMAGEMASK(StateBoxEmpty);
    if (top == GetHeadRow(kCatStyleRatings) || top == GetHeadRow(kCatStyleLabels))
        return INDEXTOSTATEIMAGEMASK(StateCircleEmpty);
    return 0;
}

// ---- expanded heads ----

DWORD CCategoryTreeCtrl::GetExpandedHeadStates()
{
    // A head without a row leaves its bit clear, just like a collapsed one. With only the
    // categories (4) and the labels (32) open the result is 36.
    DWORD states = 0;
    for (const HeadBit& head : kHeadBits)
        if (HTREEITEM row = GetHeadRow(head.section); row && GetItemState(row, TVIS_EXPANDED))
            states |= head.bit;
    return states;
}

// The inverse of GetExpandedHeadStates. A clear bit actively collapses its head: 36 opens
// categories and labels and closes the other heads that have rows.
void CCategoryTreeCtrl::ApplyExpandedHeadStates(DWORD states)
{
    for (const HeadBit& head : kHeadBits)
        if (HTREEITEM row = GetHeadRow(head.section))
            ExpandRow(row, (states & head.bit) ? TVE_EXPAND : TVE_COLLAPSE);
}

// Called from WM_DESTROY and again from the destructor; the first call that gets past the test
// writes the option, later ones return. Partial or unpopulated trees are left out because their
// missing heads would be stored as collapsed.
void CCategoryTreeCtrl::SaveExpandedStates()
{
    if (m_expandedSaved || !IsFullTree() || !m_populated)
        return;
    m_expandedSaved = true;
    const DWORD states = GetExpandedHeadStates();
    auto guard = m_options.GetGuard();
    if (CCategoryTreeOptions* group = guard.Lock()) {
        group->CategoryExpandedStates = states;
        group->Save();
    }
}

// ---- notices ----

bool CCategoryTreeCtrl::Update(Observable* observable, void* hint)
{
    // The cache and the frame report through this same method with unrelated hint types. Comparing
    // the sender's address has to come first, since a void pointer cannot tell which cast is
    // right.
    if (m_cache && observable == static_cast<Observable*>(m_cache)) {
        // The cache's worker: copy the change and hand it to the window's own thread.
        const auto* notice = static_cast<const KeywordChangeHint*>(hint);
        if (!notice)
            return false;
        // The notice is read during this call alone. The copied record travels with the posted
        // message, and WindowProc takes it back into a unique_ptr, which frees it after use.
        auto change = std::make_unique<KeywordCacheChange>();
        change->action = notice->kind;
        change->record = const_cast<CKeyword&>(notice->keyword).GetRecord();
        orquil::window::PostOwnedMessage(GetSafeHwnd(), kMsgKeywordCacheChange, 0, std::move(change));
        return true;
    }
    const auto* update = static_cast<const UpdateType*>(hint);
    if (!update)
        return false;
    const HWND self = GetSafeHwnd();
    switch (update->GetCode()) {
    case 11:
    case 21:
    case 47: PostMessageW(self, kMsgRefreshAssignments, 0, 0); break;
    // An lParam of 1 becomes preferCurrent in RefreshAssignmentStates; the other posts of this
    // message send 0.
    case 12: PostMessageW(self, kMsgRefreshAssignments, 0, 1); break;
    case 15:
    case 17:
        // Changed entries refresh once for a burst: not while a refresh is still waiting.
        if (!m_refreshWaiting && PostMessageW(self, kMsgRefreshAssignments, 0, 0))
            m_refreshWaiting = true;
        break;
    case 19:
    case 27: {
        CViewFilter* scope = m_frame ? m_frame->GetViewFilter() : nullptr;
        // The selection survives these notices as long as the frame's filter is in selective
        // browsing; with any other scope, or no filter, it is cleared.
        if (!scope || !(scope->GetKind() & kScopeSelectiveBrowsing)) {
            ClearSelection();
            GetViewport()->update();
        }
        break;
    }
    case 37:
        if (const auto* options = dynamic_cast<const OptionsUpdatedUT*>(update); options && (options->GetFlags() & 4)) {
            auto guard = m_options.GetGuard();
            if (CCategoryTreeOptions* group = guard.Lock())
                SetShowIcons(group->CategoryShowIcons != 0);
        }
        break;
    case 36:
        if (const auto* asset = dynamic_cast<const DatabaseAssetUpdatedUT*>(update)) {
            const auto flags = static_cast<std::uint64_t>(asset->GetValue());
            // While the frame is assigning, its own end of job refreshes the tree.
            const bool busy = m_frame && m_frame->GetCustomValue() != 0;
            // A value with all eight low bits set leaves the tree alone. Otherwise 0x10 or 0x40
            // merges with the catalogue and 0x20 or 0x80 just repaints, the first of each pair
            // winning: 0x30 merges without the extra repaint, while 0x60 does both.
            if ((flags & 0xFF) == 0xFF || busy)
                break;
            if (flags & 0x10)
                PostMessageW(self, kMsgRefreshFromCatalogue, 0, 0);
            else if (flags & 0x20)
                GetViewport()->update();
            if (flags & 0x40)
                PostMessageW(self, kMsgRefreshFromCatalogue, 0, 0);
            else if (flags & 0x80)
                GetViewport()->update();
        }
        break;
    case UpdateCode::HistoryInvoked:
        // This runs at once instead of being posted, so the history item is used while the notice
        // that carries it still exists.
        if (const auto* invoked = dynamic_cast<const HistoryInvokedUT*>(update); invoked && invoked->GetHistory())
            MirrorScope(*invoked->GetHistory());
        break;
    case UpdateCode::SelectiveBrowsingCriteriaSet:
        if (const auto* removed = dynamic_cast<const CategoriesUpdatedUT*>(update))
            DropRemovedCriteria(*removed);
        break;
    case 38: PostMessageW(self, kMsgClearAll, 0, 0); break;
    // Back from another mode, whose label presets may have changed: the label rows read their
    // names again.
    case UpdateCode::Reactivated:
    case UpdateCode::LabelsRefresh: PostMessageW(self, kMsgRefreshLabels, 0, 0); break;
    case 44: PostMessageW(self, kMsgRefreshFromCatalogue, 0, 0); break;
    case 50:
        if (const auto* search = dynamic_cast<const SavedSearchUT*>(update);
            search && search->GetKind() >= 1 && search->GetKind() <= 3) {
            RefillSavedSearches();
            RefreshHost();
            GetViewport()->update();
        } else if (search && search->GetKind() == 6) {
            // A search asked for from the tree was saved: its row browses the results, once the
            // rows have been filled again.
            orquil::window::PostOwnedMessage(self, kMsgSelectSavedSearch, 0,
                                             std::make_unique<std::u16string>(search->GetName().Str()));
        }
        break;
    default: break;
    }
    return true;
}

// Carries out the work that Update posts, together with the timers, commands and the saving of the
// heads on destruction. Messages handled here return 0 without reaching the base class;
// WM_DESTROY, foreign timers and commands OnCommand declines go on to it.
LRESULT CCategoryTreeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kMsgRefreshAssignments:
        // Cleared before the refresh starts, so a change reported while it runs can post another
        // one. Update sets the flag only when the post succeeded; a flag set without a message
        // would block later refreshes from changed entries.
        m_refreshWaiting = false;
        RefreshAssignmentStates(lParam != 0);
        return 0;
    case kMsgRefreshLabels: RefreshLabelTexts(); return 0;
    case kMsgRefreshFromCatalogue: RefreshFromCatalogue(); return 0;
    case kMsgKeywordCacheChange:
        if (std::unique_ptr<KeywordCacheChange> change = orquil::window::TakeOwnedPayload<KeywordCacheChange>(lParam))
            OnKeywordCacheChange(*change);
        return 0;
    case kMsgSelectSavedSearch:
        if (std::unique_ptr<std::u16string> name = orquil::window::TakeOwnedPayload<std::u16string>(lParam))
            SelectSavedSearchByName(*name);
        return 0;
    case kMsgClearAll:
        // The order matters: caret, marks and selection are emptied first, so that
        // ApplySelectionAsScope reads an empty selection and hands on a scope without criteria.
        Select(nullptr, TVGN_CARET);
        ResetAssignmentDisplay();
        ClearSelection();
        RefreshHost();
        ApplySelectionAsScope(TRUE);
        return 0;
    case WM_TIMER:
        if (wParam == kTimerKeyboardBrowse) {
            OnKeyboardBrowseTimer();
            return 0;
        }
        if (wParam == kTimerAutoExpand) {
            OnAutoExpandTimer();
            return 0;
        }
        break;
    case WM_COMMAND:
        if (OnCommand(static_cast<UINT>(LOWORD(wParam))))
            return 0;
        break;
    // The head rows are still there at this point. The message then continues to the base class.
    case WM_DESTROY: SaveExpandedStates(); break;
    default: break;
    }
    return CBaseCategoryTreeCtrl::WindowProc(message, wParam, lParam);
}

// Marks may be out of date when the tree appears, so it asks for a refresh. Posting it lets the
// show event finish first.
void CCategoryTreeCtrl::showEvent(QShowEvent* event)
{
    CBaseCategoryTreeCtrl::showEvent(event);
    PostMessageW(GetSafeHwnd(), kMsgRefreshAssignments, 0, 0);
}

// ---- the assignment display ----

void CCategoryTreeCtrl::GetTargetEntries(int kind, CDirRefTable& entries, int flag)
{
    if (!m_frame)
        return;
    // While the frame is hidden behind a comparison, the tree works on the comparison's picture.
    if (m_frame->IsComparatorActive()) {
        m_frame->GetEntries(kSourceComparator, entries, flag);
        return;
    }
    // Inside a pane that has the focus (the properties pane), the pictures that pane shows.
    if (m_ownerPane && m_ownerPaneEntries)
        if (QWidget* focused = orquil::widgets::WidgetFromHandle(m_frame->GetFocusedPaneWindow());
            focused && (focused == m_ownerPane || focused->isAncestorOf(m_ownerPane))) {
            entries = m_ownerPaneEntries();
            return;
        }
    m_frame->GetEntries(kind, entries, flag);
}

// A null head visits nothing. The next sibling is fetched after the visit, so the visitor must not
// delete the row it is given.
void CCategoryTreeCtrl::ForEachPlainRow(HTREEITEM head, const std::function<void(HTREEITEM)>& visit)
{
    for (HTREEITEM row = head ? GetChildItem(head) : nullptr; row; row = GetNextSiblingItem(row))
        visit(row);
}

// Forgets the recorded states even when the style shows no images, because GetAssignmentState and
// the bold rows read the map and not the pictures. Node rows go back to the empty box, rating and
// label rows to the empty circle.
void CCategoryTreeCtrl::ResetAssignmentDisplay()
{
    m_assignments.clear();
    if (!(m_style & kCatStyleStateImages))
        return;
    for (const auto& [node, row] : m_nodeRows)
        SetItemState(row, INDEXTOSTATEIMAGEMASK(StateBoxEmpty), TVIS_STATEIMAGEMASK);
    for (DWORD section : {kCatStyleRatings, kCatStyleLabels})
        ForEachPlainRow(GetHeadRow(section), [this](HTREEITEM row) {
            SetItemState(row, INDEXTOSTATEIMAGEMASK(StateCircleEmpty), TVIS_STATEIMAGEMASK);
        });
}

void CCategoryTreeCtrl::ApplyAssignmentStates(CBaseCategoryTree* tree, const std::vector<MetadataIDEntry>& list,
                                              bool categories)
{
    // An extra of 2 is shown as ticked and 1 as partly ticked; anything else is recorded as 0 with
    // the empty box. IDs this tree does not hold are passed over, and so are nodes of the category
    // tree that are not categories. The state is recorded even if the node has no row.
    for (const MetadataIDEntry& entry : list) {
        CTree::Node* node = tree->FindByID(tree->GetRoot(), entry.id, true);
        if (!node || (categories && static_cast<CCategoryTreeBaseNode*>(node)->GetKind() != KindCategory))
            continue;
        const std::int32_t state = entry.extra == 2 ? 2 : entry.extra == 1 ? 1 : 0;
        m_assignments[node] = AssignmentRecord{entry.id, state};
        if (HTREEITEM row = GetNodeRow(node); row && (m_style & kCatStyleStateImages)) {
            const UINT image = state == 2 ? StateBoxTicked : state == 1 ? StateBoxPartly : StateBoxEmpty;
            SetItemState(row, INDEXTOSTATEIMAGEMASK(image), TVIS_STATEIMAGEMASK);
        }
    }
}

// Shows how far the target entries share each category, keyword, rating and label. Categories and
// keywords come as ready lists from the managers; ratings and labels are counted here entry by
// entry.
void CCategoryTreeCtrl::RefreshAssignmentStates(BOOL preferCurrent)
{
    // Clearing first means that with no targets, or when a manager answers false, the rows show
    // empty marks and not those of the previous targets.
    ResetAssignmentDisplay();
    CDirRefTable targets;
    GetTargetEntries(preferCurrent ? 3 : 7, targets, 1);
    // With preferCurrent, kind 3 is asked first, and kind 7 steps in when it yields no entries at
    // all.
    if (preferCurrent && targets.GetCount() == 0)
        GetTargetEntries(7, targets, 1);
    EntryList entries;
    for (int i = 0; i < targets.GetCount(); ++i) {
        DirEntryRefCountPtr entry = targets.GetAt(i);
        if (entry.IsNull())
            continue;
        if (entry->IsShortcut()) {
            DirEntryRefCountPtr target = entry->GetShortcutTarget();
            // A shortcut stands for its target; one whose target is gone counts for nothing.
            if (target.IsNull() || !target->Exists())
                continue;
            entry = target;
        }
        entries.push_back(entry);
    }
    // The measure for "all of them" below. Null entries and shortcuts without an existing target
    // have been dropped, so they cannot keep a rating or label from counting as complete.
    const std::size_t n = entries.size();
    if (n > 0) {
        if (m_categoryTree && m_categoryTree->GetManager()) {
            std::vector<MetadataIDEntry> list;
            if (m_categoryTree->GetManager()->GetCategoryStatusList(entries, list))
                ApplyAssignmentStates(m_categoryTree, list, true);
        }
        if (m_keywordTree && m_keywordTree->GetManager()) {
            std::vector<MetadataIDEntry> list;
            if (m_keywordTree->GetManager()->GetKeywordStatusList(entries, list))
                ApplyAssignmentStates(m_keywordTree, list, false);
        }
        // Slots 0 to 5 match the values a rating or label row can stand for. Values outside that
        // range are counted nowhere, which keeps the array accesses within bounds.
        std::size_t ratings[6] = {};
        std::size_t labels[6] = {};
        CColorLabelMapper& mapper = GetColorLabelMapper();
        // The label look-ups below go by name, so the names are loaded before the loop.
        mapper.EnsureNamesLoaded();
        for (const DirEntryRefCountPtr& entry : entries) {
            // An image outside the catalogue counts in n but carries no rating or label here.
            if (entry->IsOutsideCatalog(0, true) || entry->GetAssetID(1) <= 0)
                continue;
            AssetPtr asset = entry->GetAsset();
            if (!asset)
                continue;
            const std::int32_t rating = asset->GetRating(kReadCatalogThenFile);
            if (rating >= 0 && rating <= 5)
                ++ratings[rating];
            std::u16string label;
            asset->GetLabel(label, kReadCatalogThenFile);
            if (const int index = mapper.GetLabelIndex(label); index >= 0 && index <= 5)
                ++labels[index];
        }
        // With 4 entries, a rating held by all 4 gives 2 (full circle), by 1 to 3 gives 1 (half)
        // and by none gives 0. If one of the 4 is outside the catalogue, 3 is the highest possible
        // count and the circle stays half. n is above 0 here, so a count of 0 cannot pass for all.
        auto stateOf = [n](std::size_t count) { return count == n ? 2 : count > 0 ? 1 : 0; };
        auto imageOf = [](int state) {
            return state == 2 ? StateCircleFull : state == 1 ? StateCircleHalf : StateCircleEmpty;
        };
        if (m_style & kCatStyleStateImages) {
            // Rows are matched by the value of their item and not by position, so their order
            // under the head does not matter. A child row that is not a rating item fails the cast
            // and is left alone.
            ForEachPlainRow(GetHeadRow(kCatStyleRatings), [&](HTREEITEM row) {
                const auto* item = dynamic_cast<CCategoryTreeRatingItem*>(GetPlainItem(row));
                if (item && item->GetRating() >= 0 && item->GetRating() <= 5)
                    SetItemState(row, INDEXTOSTATEIMAGEMASK(imageOf(stateOf(ratings[item->GetRating()]))),
                                 TVIS_STATEIMAGEMASK);
            });
            ForEachPlainRow(GetHeadRow(kCatStyleLabels), [&](HTREEITEM row) {
                const auto* item = dynamic_cast<CCategoryTreeLabelItem*>(GetPlainItem(row));
                if (item && item->GetLabel() >= 0 && item->GetLabel() <= 5)
                    SetItemState(row, INDEXTOSTATEIMAGEMASK(imageOf(stateOf(labels[item->GetLabel()]))),
                                 TVIS_STATEIMAGEMASK);
            });
        }
    }
    // Also reached without any targets, so that the marks cleared at the start are repainted.
    GetViewport()->update();
    RefreshHost();
}

// A node without a record answers 0, the same as one recorded as unassigned.
std::int32_t CCategoryTreeCtrl::GetAssignmentState(CTree::Node* node) const
{
    const auto found = m_assignments.find(node);
    return found == m_assignments.end() ? 0 : found->second.state;
}

// Walks the rows below this one depth first, top to bottom, and answers the state of the first
// that has a record. The row itself is not looked at. The answer is -1 for a plain item, or if no
// descendant has a record.
std::int32_t CCategoryTreeCtrl::GetDescendantAssignmentState(HTREEITEM row) const
{
    if (!row || IsPlainItem(GetItemData(row)))
        return -1;
    std::vector<HTREEITEM> stack;
    // Putting each child at the front leaves the first child at the back, where it is popped
    // first. Children A, B, C are stacked as C, B, A; after A is popped, its own children a1 and
    // a2 make it C, B, a2, a1.
    for (HTREEITEM child = GetChildItem(row); child; child = GetNextSiblingItem(child))
        stack.insert(stack.begin(), child);
    while (!stack.empty()) {
        HTREEITEM next = stack.back();
        stack.pop_back();
        const auto found = m_assignments.find(RowNode(GetItemData(next)));
        if (found != m_assignments.end())
            return found->second.state;
        std::vector<HTREEITEM> children;
        for (HTREEITEM child = GetChildItem(next); child; child = GetNextSiblingItem(child))
            children.push_back(child);
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return -1;
}

// A collapsed row turns bold when an assigned category or keyword is hidden below it, and loses
// the bold type once it is expanded. The state is written only when it differs, so painting an
// unchanged row does not alter it.
void CCategoryTreeCtrl::OnItemPostPaint(NMTVCUSTOMDRAW* draw)
{
    NMCUSTOMDRAW& cd = draw->nmcd;
    auto* row = reinterpret_cast<HTREEITEM>(cd.dwItemSpec);
    if (m_showStateImages && (m_style & kCatStyleStateImages)) {
        const bool collapsed = !GetItemState(row, TVIS_EXPANDED);
        const bool bold = collapsed && GetDescendantAssignmentState(row) > 0;
        if (bold != (GetItemState(row, TVIS_BOLD) != 0))
            SetItemState(row, bold ? TVIS_BOLD : 0, TVIS_BOLD);
    }
    CBaseCategoryTreeCtrl::OnItemPostPaint(draw);
}

// Opens the rows above the node but not the node's own row. They are collected from the inside out
// and expanded in reverse, so that each parent is open before its child.
void CCategoryTreeCtrl::ExpandToCategory(CTree::Node* node)
{
    std::vector<HTREEITEM> ancestors;
    for (HTREEITEM row = GetParentItem(GetNodeRow(node)); row; row = GetParentItem(row))
        ancestors.push_back(row);
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
        if (!GetItemState(*it, TVIS_EXPANDED))
            ExpandRow(*it, TVE_EXPAND);
}

// ---- keyword cache ----

void CCategoryTreeCtrl::ResortKeywordParent(CTree::Node* node)
{
    // The root of the keyword tree is expected to have no row; its children hang under the
    // keywords head, which therefore stands in. A null node also leads to the head.
    HTREEITEM parent = node ? GetNodeRow(node->GetParent()) : nullptr;
    if (!parent)
        parent = GetHeadRow(kCatStyleKeywords);
    if (parent)
        SortChildren(parent);
}

// Brings this control's own keyword tree and its rows in line with a change in the cache. It runs
// on the window's thread, since Update posts the change. Each case checks the tree first, so a
// change that the tree already holds, or whose keyword or parent it lacks, alters nothing.
void CCategoryTreeCtrl::OnKeywordCacheChange(const KeywordCacheChange& change)
{
    if (!m_keywordTree)
        return;
    const KeywordRecord& record = change.record;
    switch (change.action) {
    case KeywordAdded: {
        if (record.KW_ID <= 0 || m_keywordTree->FindNodeByID(record.KW_ID))
            return;
        CTree::Node* parent = m_keywordTree->FindNodeByID(record.PRNT_ID);
        if (!parent)
            return;
        auto* node = new CKeywordTree::CKeywordTreeNode(CKeyword(record));
        // AttachNode is given null for a top-level keyword, whereas InsertNode gets the root
        // itself. Attaching comes first because ResortKeywordParent finds the rows to sort through
        // the node's parent.
        m_keywordTree->AttachNode(parent == m_keywordTree->GetRoot() ? nullptr : parent, node);
        InsertNode(node, parent);
        ResortKeywordParent(node);
        break;
    }
    case KeywordDeleted: {
        CTree::Node* node = record.KW_ID > 0 ? m_keywordTree->FindNodeByID(record.KW_ID) : nullptr;
        if (!node)
            return;
        // The row's data points at the node, so the row goes first and the node after it.
        if (HTREEITEM row = GetNodeRow(node))
            DeleteRow(row);
        m_keywordTree->DeleteNodeByID(record.KW_ID);
        break;
    }
    case KeywordRenamed: {
        CTree::Node* node = record.KW_ID > 0 ? m_keywordTree->FindNodeByID(record.KW_ID) : nullptr;
        if (node && m_keywordTree->RenameNode(node, record.NAME, false))
            ResortKeywordParent(node);
        break;
    }
    case KeywordCopied: {
        // The cache may have gone with its manager. Comparing the pointer with the holder's
        // current cache settles that without following m_cache; if they differ, there are no
        // records and nothing is copied.
        CKeywordTreeDBCache* cache = GetKeywordTreeCacheHolder().GetExisting() == m_cache ? m_cache : nullptr;
        std::vector<KeywordRecord> records;
        if (cache) {
            // Nodes of the cache's tree are touched only between BeginRead and EndRead. The
            // records are copied out there, and this control's tree is changed after the read has
            // ended.
            CKeywordTree* source = cache->BeginRead();
            // The copied subtree as the cache holds it, parents first.
            std::vector<CTree::Node*> stack;
            if (CTree::Node* top = source->FindNodeByID(record.KW_ID); top && top != source->GetRoot())
                stack.push_back(top);
            while (!stack.empty()) {
                CTree::Node* next = stack.back();
                stack.pop_back();
                records.push_back(CKeywordTree::GetItem(next)->GetRecord());
                // Pushing from the last child back makes the first child come off the stack first.
                // A copied keyword 10 with children 11 and 12 gives the records 10, 11, 12.
                for (CTree::Node* child = next->GetLastChild(); child; child = child->GetPrevSibling())
                    stack.push_back(child);
            }
            cache->EndRead();
        }
        for (const KeywordRecord& copy : records) {
            if (m_keywordTree->FindNodeByID(copy.KW_ID))
                continue;
            // This works because parents come before children in the records: keyword 11 finds its
            // parent 10, added one round earlier. A record whose parent is not in the tree is left
            // out.
            CTree::Node* parent = m_keywordTree->FindNodeByID(copy.PRNT_ID);
            if (!parent)
                continue;
            auto* node = new CKeywordTree::CKeywordTreeNode(CKeyword(copy));
            m_keywordTree->AttachNode(parent == m_keywordTree->GetRoot() ? nullptr : parent, node);
            InsertNode(node, parent);
            ResortKeywordParent(node);
        }
        break;
    }
    case KeywordMoved: {
        CTree::Node* node = record.KW_ID > 0 ? m_keywordTree->FindNodeByID(record.KW_ID) : nullptr;
        // The record carries the new parent's ID. A keyword already under that parent needs no
        // work, and its rows are not rebuilt.
        if (!node || CKeywordTree::GetItem(node)->GetParentID() == record.PRNT_ID)
            return;
        if (!m_keywordTree->MoveNodeByID(record.PRNT_ID, record.KW_ID))
            return;
        // The rows are taken away and built again under the new parent instead of being moved. The
        // node must have moved by then, because InsertSubtree is told the parent that
        // node->GetParent() now answers.
        if (HTREEITEM row = GetNodeRow(node))
            DeleteRow(row);
        InsertSubtree(node, node->GetParent());
        ResortKeywordParent(node);
        break;
    }
    default: break;
    }
}

// ---- merging with the catalogue ----

void CCategoryTreeCtrl::PruneCategories(CTree::Node* mine, CCategoryTree* fresh)
{
    for (CTree::Node* child = mine->GetFirstChild(); child;) {
        // Read before the child can be deleted, since a deleted node has no next sibling to ask
        // for.
        CTree::Node* next = child->GetNextSibling();
        if (!fresh->FindByID(fresh->GetRoot(), CCategoryTree::GetItem(child)->GetID(), true)) {
            if (HTREEITEM row = GetNodeRow(child))
                DeleteRow(row);
            // False leaves the catalogue alone: the category is already gone from it, and just
            // this tree has to follow.
            m_categoryTree->DeleteNode(child, false);
        } else {
            PruneCategories(child, fresh);
        }
        child = next;
    }
}

// Takes one level of the fresh tree into this one and recurses into each child. A known category
// keeps its node and takes over name and attributes, so its row and anything that refers to the
// node stay valid. An unknown one gets a new node with its own copy of the CCategory, since the
// fresh tree is deleted after the merge.
void CCategoryTreeCtrl::MergeCategoryLevel(CTree::Node* fresh, CTree::Node* mine, CCategoryTree* freshTree)
{
    for (CTree::Node* child = fresh->GetFirstChild(); child; child = child->GetNextSibling()) {
        CCategory* record = CCategoryTree::GetItem(child);
        CTree::Node* existing = m_categoryTree->FindByID(mine, record->GetID(), false);
        if (existing) {
            CCategory* own = CCategoryTree::GetItem(existing);
            own->SetName(record->GetName());
            own->SetAttributes(record->GetAttributes());
            // A node can be in the tree without a row; it is given one here, before the recursion
            // adds rows below it.
            if (!GetNodeRow(existing))
                InsertNode(existing, mine);
        } else {
            existing = new CCategoryTree::CCategoryTreeNode(*record);
            m_categoryTree->AppendChild(mine, existing);
            InsertNode(existing, mine);
        }
        std::uint32_t icon = 0;
        if (freshTree->GetRootIcon(record->GetRootID(), icon))
            m_categoryTree->SetRootIcon(record->GetRootID(), icon);
        MergeCategoryLevel(child, existing, freshTree);
    }
    // The tree's root has no row of its own, so the categories head takes its place. Sorting waits
    // until the whole level is merged, because names may have changed as well as rows been added.
    HTREEITEM row = mine == m_categoryTree->GetRoot() ? GetHeadRow(kCatStyleCategories) : GetNodeRow(mine);
    if (row)
        SortChildren(row);
}

void CCategoryTreeCtrl::RefreshFromCatalogue()
{
    if (m_categoryTree) {
        CDataManager* data = m_frame ? m_frame->GetDataManager() : nullptr;
        // Both branches must be raw pointers, hence the release; the unique_ptr then owns either
        // one and frees the fresh tree at the end of the block.
        std::unique_ptr<CCategoryTree> fresh(data ? GetCategoryTreeHolder().GetTree(data, true)
                                                  : CCategoryTree::Build(m_categoryTree->GetManager()).release());
        if (fresh) {
            // Stale categories go before new ones are added, so the merge works on nodes that
            // still exist. If no fresh tree came back, the category rows stay as they are and just
            // the saved searches are refilled.
            PruneCategories(m_categoryTree->GetRoot(), fresh.get());
            MergeCategoryLevel(fresh->GetRoot(), m_categoryTree->GetRoot(), fresh.get());
        }
    }
    RefillSavedSearches();
    GetViewport()->update();
    RefreshHost();
}

// ---- browsing by the selection ----

namespace {

constexpr UINT kSpecialRowQuestion = 1488;
constexpr UINT kSpecialRowTitle = 853;
constexpr UINT kSpecialRowOk = 31004;
constexpr UINT kSpecialRowCancel = 31005;
constexpr int kQuestionIcon = 32514;

// One question shared by all controls of this type. While it is empty AskSpecialRow opens the
// message box; a function set here answers in its place.
CCategoryTreeCtrl::SpecialRowQuestion& SpecialRowQuestionSlot()
{
    static CCategoryTreeCtrl::SpecialRowQuestion question;
    return question;
}

// Options 0 and 1 are the rows for no rating and no label, 2 is the image well. CanAddToSelection
// passes 3 for both the uncategorized and the no-keywords row, so one setting governs the two.
DWORD* SpecialRowOption(CCategoryTreeOptions& group, int option)
{
    switch (option) {
    case 0: return &group.ShowUnratedDlg;
    case 1: return &group.ShowUnlabeledDlg;
    case 2: return &group.ShowImageWellDlg;
    default: return &group.ShowUncategorizedDlg;
    }
}

} // namespace

void CCategoryTreeCtrl::SetSpecialRowQuestion(SpecialRowQuestion question)
{
    SpecialRowQuestionSlot() = std::move(question);
}

// TRUE means go on selecting the row. That is also the answer, without a question, when the row's
// setting is not 1 or the options are not available.
BOOL CCategoryTreeCtrl::AskSpecialRow(int option)
{
    {
        // The block lets go of the guard before the message box opens, so the options are not held
        // while the user is thinking. The setting is locked afresh below to be written.
        auto guard = m_options.GetGuard();
        CCategoryTreeOptions* group = guard.Lock();
        if (!group || *SpecialRowOption(*group, option) != 1)
            return TRUE;
    }
    bool dontShow = false;
    int answer = IDCANCEL;
    if (const SpecialRowQuestion& scripted = SpecialRowQuestionSlot()) {
        answer = scripted(dontShow);
    } else {
        COkCancelNoShowMessageBox box(kSpecialRowQuestion, 0, kSpecialRowTitle, kQuestionIcon, FALSE, this,
                                      kSpecialRowOk, kSpecialRowCancel, FALSE);
        answer = static_cast<int>(box.DoModal());
        dontShow = box.IsDontShowChecked() != FALSE;
    }
    // A ticked box silences the question whichever button was pressed.
    if (dontShow) {
        auto guard = m_options.GetGuard();
        if (CCategoryTreeOptions* group = guard.Lock()) {
            *SpecialRowOption(*group, option) = 0;
            group->Save();
        }
    }
    if (answer == IDOK)
        return TRUE;
    // On refusal the caret goes back to the anchor row, if that row still exists. TVC_UNKNOWN is
    // 0, an action for which OnNotify applies no scope, so returning the caret does not start
    // browsing.
    if (HTREEITEM anchor = GetAnchorItem(); anchor && IsItem(anchor) && anchor != GetSelectedItem())
        Select(anchor, TVGN_CARET, TVC_UNKNOWN);
    return FALSE;
}

// This is more than a test: it also removes the selected rows that cannot stand beside the new
// one, and leaves adding the row to the caller. A row already selected is accepted at once,
// without a question or any removal.
BOOL CCategoryTreeCtrl::CanAddToSelection(HTREEITEM row)
{
    if (!row)
        return FALSE;
    if (IsItemSelected(row))
        return TRUE;
    const std::int32_t kind = GetRowKind(row);
    auto removeKinds = [this](std::initializer_list<std::int32_t> kinds) {
        // The rows are collected first and removed afterwards, because RemoveFromSelection changes
        // the set being walked.
        std::vector<HTREEITEM> drop;
        for (const auto& [selected, data] : GetSelectedItems())
            for (std::int32_t k : kinds)
                if (GetItemKind(data) == k)
                    drop.push_back(selected);
        for (HTREEITEM selected : drop)
            RemoveFromSelection(selected);
    };
    switch (kind) {
    // Rows of these kinds may be selected together, but not beside the image well, uncategorized
    // or no-keywords rows.
    case KindCategory:
    case KindKeyword:
    case KindEmbedPending:
    case KindTagged:
    case KindMetadataValue: removeKinds({KindImageWell, KindUncategorized, KindNoKeywords}); return TRUE;
    case KindImageWell:
    case KindUncategorized:
    case KindNoKeywords:
        // These rows stand alone. The question comes before the selection is cleared, so a refusal
        // leaves the selection as it was.
        if (!AskSpecialRow(kind == KindImageWell ? 2 : 3))
            return FALSE;
        ClearSelection();
        return TRUE;
    case KindRating:
    case KindLabel: {
        // The "none" row and the rows with a value exclude each other.
        auto valueOf = [this](HTREEITEM r) {
            if (const auto* rating = dynamic_cast<CCategoryTreeRatingItem*>(GetPlainItem(r)))
                return rating->GetRating();
            if (const auto* label = dynamic_cast<CCategoryTreeLabelItem*>(GetPlainItem(r)))
                return label->GetLabel();
            // -1 is neither 0 nor above 0, so a row that is not a rating or label is kept by both
            // tests below.
            return -1;
        };
        // Adding the rating 0 row drops the selected ratings 1 to 5. Adding rating 3 drops just
        // the rating 0 row, so 2 and 4 stay selected. The kind is compared too, so ratings do not
        // push out labels.
        const bool none = valueOf(row) == 0;
        if (none && !AskSpecialRow(kind == KindRating ? 0 : 1))
            return FALSE;
        removeKinds({KindImageWell, KindUncategorized, KindNoKeywords});
        std::vector<HTREEITEM> drop;
        for (const auto& [selected, data] : GetSelectedItems())
            if (GetItemKind(data) == kind && (none ? valueOf(selected) > 0 : valueOf(selected) == 0))
                drop.push_back(selected);
        for (HTREEITEM selected : drop)
            RemoveFromSelection(selected);
        return TRUE;
    }
    default: return TRUE;
    }
}

// Counts categories and keywords only; selected ratings, labels and other plain rows do not make
// it TRUE.
BOOL CCategoryTreeCtrl::HasSelectedNodes() const
{
    for (const auto& [row, data] : GetSelectedItems()) {
        const std::int32_t kind = GetItemKind(data);
        if (kind == KindCategory || kind == KindKeyword)
            return TRUE;
    }
    return FALSE;
}

// Selects the first saved search row with this name, ignoring case, and answers 1. A missing head,
// no such name or a failed selection gives 0.
int CCategoryTreeCtrl::SelectSavedSearchByName(const std::u16string& name)
{
    HTREEITEM head = GetHeadRow(kCatStyleSavedSearches);
    for (HTREEITEM row = head ? GetChildItem(head) : nullptr; row; row = GetNextSiblingItem(row))
        if (GetRowKind(row) == KindSavedSearch && orquil::text::EqualsNoCase(GetItemText(row), name))
            return SelectItem(row, FALSE) ? 1 : 0;
    return 0;
}

// The control's copy is set even if the options group is gone; the group gets the value when it
// can be locked. The pointer to member lets the match-all setters and the toggle share this code.
// Browsing does not change until ApplyChangedBrowseOption is called.
void CCategoryTreeCtrl::StoreBrowseOption(DWORD CCategoryTreeOptions::*field, std::int32_t& member,
                                          std::int32_t value)
{
    member = value;
    auto guard = m_options.GetGuard();
    if (CCategoryTreeOptions* group = guard.Lock())
        group->*field = static_cast<DWORD>(value);
}

BOOL CCategoryTreeCtrl::GetBrowseOption(DWORD CCategoryTreeOptions::*field)
{
    // The group is the truth: the frame's own commands change it as well.
    auto guard = m_options.GetGuard();
    const CCategoryTreeOptions* group = guard.Lock();
    return group && group->*field != 0 ? TRUE : FALSE;
}

// Browses again after one of the options has changed. With nothing selected and no organize scope
// in the filter the option affects nothing shown, so the current view is left alone. An organize
// scope is renewed even if the selection is empty.
void CCategoryTreeCtrl::ApplyChangedBrowseOption()
{
    CViewFilter* scope = m_frame ? m_frame->GetViewFilter() : nullptr;
    const bool organize = scope && (scope->GetKind() & (kScopeCategories | kScopeSelectiveBrowsing)) != 0;
    if (GetSelectedItems().empty() && !organize)
        return;
    ApplySelectionAsScope(TRUE);
}

void CCategoryTreeCtrl::SetCategoryMatchAll(BOOL matchAll)
{
    StoreBrowseOption(&CCategoryTreeOptions::CategoryTreeMatchAll, m_categoryMatchAll, matchAll ? 1 : 0);
}

void CCategoryTreeCtrl::SetKeywordMatchAll(BOOL matchAll)
{
    StoreBrowseOption(&CCategoryTreeOptions::KeywordTreeMatchAll, m_keywordMatchAll, matchAll ? 1 : 0);
}

void CCategoryTreeCtrl::SetSavedSearchesMatchAll(BOOL matchAll)
{
    StoreBrowseOption(&CCategoryTreeOptions::CategoryTreeSavedSearchesMatchAll, m_savedSearchesMatchAll,
                      matchAll ? 1 : 0);
}

void CCategoryTreeCtrl::ToggleIncludeSubCategories()
{
    // Starts from the group's value and not from m_includeSubCategories, which would be out of
    // date if a command of the frame had changed the option.
    const BOOL included = GetBrowseOption(&CCategoryTreeOptions::CategoryTreeIncludeSubCategories);
    StoreBrowseOption(&CCategoryTreeOptions::CategoryTreeIncludeSubCategories, m_includeSubCategories,
                      included ? 0 : 1);
}

// Hands the selected criteria to the first taker: the scope handler if one is set, then the
// frame's saved searches, then the view filter. The argument is ignored. With neither handler nor
// filter the selection has no effect beyond the counter.
void CCategoryTreeCtrl::ApplySelectionAsScope(BOOL)
{
    ++m_scopeApplies;
    CategoryTreeScope scope;
    GetSelectedScope(scope);
    if (m_scopeHandler) {
        m_scopeHandler(std::move(scope));
        return;
    }
    // Checked saved searches make a search list instead of an organize scope, unless none of
    // them makes a request.
    if (m_frame && !scope.savedSearchNames.empty() &&
        m_frame->RunTreeSearches(scope.savedSearchNames, scope.categories, scope.keywords, scope.ratings,
                                 scope.labelNames, scope.metadataValues, scope.flags))
        return;
    CViewFilter* filter = m_frame ? m_frame->GetViewFilter() : nullptr;
    if (!filter)
        return;
    // The parts are moved only here, at their last use. RunTreeSearches above is given them
    // unmoved, because the filter still needs them when it answers false.
    filter->OnOrganizeSelection(std::move(scope.categories), std::move(scope.keywords), scope.flags,
                                std::move(scope.ratings), std::move(scope.labelNames), 0,
                                std::move(scope.metadataValues));
}

// Browses to the row on which the keyboard came to rest. The timer is stopped first, as a Win32
// timer would otherwise keep firing.
void CCategoryTreeCtrl::OnKeyboardBrowseTimer()
{
    KillTimer(GetSafeHwnd(), kTimerKeyboardBrowse);
    HTREEITEM row = std::exchange(m_pendingKeyboardRow, nullptr);
    // The row may have been deleted during the delay, so IsItem is asked before anything else uses
    // it. CanAddToSelection comes last and before the clearing, so a refused question keeps the
    // old selection.
    if (!(m_style & kCatStyleMultiSelect) || !IsItem(row) || !IsSelectableItem(row) || !CanAddToSelection(row))
        return;
    ClearSelection();
    AddToSelection(row);
    GetViewport()->update();
    RefreshHost();
    ApplySelectionAsScope(FALSE);
}

BOOL CCategoryTreeCtrl::OnNotify(NMHDR* header, LRESULT* result)
{
    if (header->code == NM_RCLICK) {
        // The row under the pointer becomes the current row of the commands.
        HTREEITEM row = HitTest(GetLastClickPoint());
        // This marks the row without changing the selection or the scope. The next TVN_SELCHANGED
        // takes the mark away.
        if (row && IsSelectableItem(row))
            SelectDropTarget(row);
        *result = 0;
        if (row) {
            const POINT local = GetLastClickPoint();
            const QPoint screen = GetViewport()->mapToGlobal(QPoint(local.x, local.y));
            ShowContextMenu(POINT{screen.x(), screen.y()});
        }
        return TRUE;
    }
    if (header->code == TVN_BEGINDRAGW) {
        auto* info = reinterpret_cast<NMTREEVIEWW*>(header);
        HTREEITEM row = info->itemNew.hItem;
        const std::int32_t kind = GetRowKind(row);
        // Plain rows other than ratings and labels stay where they are.
        *result = (kind == KindCategory || kind == KindKeyword || kind == KindRating || kind == KindLabel) &&
                          StartDragOrClipboard(TRUE, FALSE, row)
                      ? 1
                      : 0;
        return TRUE;
    }
    if (header->code == TVN_SELCHANGEDW) {
        auto* info = reinterpret_cast<NMTREEVIEWW*>(header);
        // Each selection change stops the waiting timer, so a run of arrow keys browses once, for
        // the last row, and a mouse click cancels a keyboard browse still pending.
        KillTimer(GetSafeHwnd(), kTimerKeyboardBrowse);
        SelectDropTarget(nullptr);
        *result = 0;
        if (!(m_style & kCatStyleMultiSelect))
            return FALSE;
        // The keyboard moves the caret at once, while the selection and the scope follow when the
        // timer fires. Otherwise every row passed on the way would be browsed.
        if (info->action == TVC_BYKEYBOARD) {
            m_pendingKeyboardRow = info->itemNew.hItem;
            SetTimer(GetSafeHwnd(), kTimerKeyboardBrowse, kKeyboardBrowseDelay);
            return FALSE;
        }
        RefreshHost();
        GetViewport()->update();
        // Action 1 is TVC_BYMOUSE. Actions outside these three, such as the 0 of AskSpecialRow's
        // return to the anchor, refresh the display without browsing.
        if (info->action == 1 || info->action == 8 || info->action == 16)
            ApplySelectionAsScope(info->action != 1);
        return FALSE;
    }
    return CBaseCategoryTreeCtrl::OnNotify(header, result);
}

// ---- a restored scope ----

void CCategoryTreeCtrl::ExpandToMetadataField(CMetadataFieldNode* field)
{
    // A field without a row is left alone. The group is opened before the field, since the field's
    // row lies inside it.
    HTREEITEM row = GetItemRow(field);
    if (!row)
        return;
    HTREEITEM group = GetMetadataGroupRow(field->GetSetFlag());
    if (group && !(GetItemState(group, TVIS_EXPANDED) & TVIS_EXPANDED))
        ExpandRow(group, TVE_EXPAND);
    if (!(GetItemState(row, TVIS_EXPANDED) & TVIS_EXPANDED))
        ExpandRow(row, TVE_EXPAND);
}

// Shows a scope from the history as the tree's selection without applying it again. Rows are added
// directly and not through CanAddToSelection, so no question appears and no row pushes out
// another.
void CCategoryTreeCtrl::MirrorScope(const CHistoryItem& item)
{
    ClearSelection();
    SetRedraw(FALSE);
    // An ID that the tree no longer holds, or whose node has no row, is passed over. For the
    // others each collapsed row above is opened so that the selected row can be seen.
    auto selectNode = [this](CBaseCategoryTree* tree, std::int64_t id) {
        CTree::Node* node = tree ? tree->FindByID(tree->GetRoot(), id, true) : nullptr;
        HTREEITEM row = node ? GetNodeRow(node) : nullptr;
        if (!row)
            return;
        AddToSelection(row);
        for (HTREEITEM up = GetParentItem(row); up; up = GetParentItem(up))
            if (!(GetItemState(up, TVIS_EXPANDED) & TVIS_EXPANDED))
                ExpandRow(up, TVE_EXPAND);
    };
    for (std::int64_t id : item.categoryIds)
        selectNode(m_categoryTree, id);
    for (std::int64_t id : item.keywordIds)
        selectNode(m_keywordTree, id);
    CColorLabelMapper& mapper = GetColorLabelMapper();
    const DWORD flags = item.organizeFlags;
    for (const auto& [plain, row] : m_itemMap) {
        if (!row)
            continue;
        switch (plain->GetKind()) {
        case KindRating: {
            const std::int32_t rating = static_cast<const CCategoryTreeRatingItem*>(plain)->GetRating();
            if (std::find(item.ratings.begin(), item.ratings.end(), rating) != item.ratings.end())
                AddToSelection(row);
            break;
        }
        case KindLabel: {
            // The history holds labels by name, so each row's number is turned into its current
            // name. A label renamed since then matches no row.
            const std::u16string name = mapper.GetLabelName(static_cast<const CCategoryTreeLabelItem*>(plain)->GetLabel());
            if (std::find(item.labels.begin(), item.labels.end(), name) != item.labels.end())
                AddToSelection(row);
            break;
        }
        case KindImageWell:
            if (flags & 1)
                AddToSelection(row);
            break;
        case KindEmbedPending:
            if (flags & 0x20)
                AddToSelection(row);
            break;
        case KindTagged:
            if (flags & 8)
                AddToSelection(row);
            break;
        case KindUncategorized:
            // The image well, embed-pending and tagged rows test single bits, but this row and the
            // no-keywords row need the exact value. Flags of 9 select the image well and the
            // tagged row; flags of 3 select the image well and not this row.
            if (flags == 2)
                AddToSelection(row);
            break;
        case KindNoKeywords:
            if (flags == 0x100)
                AddToSelection(row);
            break;
        default: break;
        }
    }
    // Metadata values: their rows when they stand, else a pending selection on their fields.
    for (const orquil::scope::ScopeMetadataValue& value : item.metadataValues) {
        bool found = false;
        // The loop walks a copy, so rows that an expansion adds to m_itemMap cannot upset the
        // iteration.
        std::vector<std::pair<const CCategoryTreeBaseItem*, HTREEITEM>> rows(m_itemMap.begin(), m_itemMap.end());
        for (const auto& [plain, row] : rows) {
            if (!row || plain->GetKind() != KindMetadataValue)
                continue;
            const CMetadataValueNode& node = static_cast<const CMetadataValueItem*>(plain)->GetNode();
            if (node.fieldTag != value.field || node.text != value.value)
                continue;
            found = true;
            AddToSelection(row);
            if (HTREEITEM fieldRow = GetParentItem(row))
                ExpandToMetadataField(static_cast<CMetadataFieldNode*>(GetPlainItem(fieldRow)));
        }
        if (found || !m_metadataModel)
            continue;
        // The field may occur in both sets, so each is tried, and every one that has a row gets
        // its own pending value. The value is queued before the field is expanded, so it is
        // already waiting when the rows below are opened.
        for (std::int32_t set : {1, 0}) {
            CMetadataFieldNode* field = m_metadataModel->FindField(value.field, set);
            if (!field || !GetItemRow(field))
                continue;
            m_pendingValues.push_back(field->MakeValue(value.value, value.value, nullptr));
            ExpandToMetadataField(field);
        }
    }
    // Pairs with the SetRedraw(FALSE) at the start. The lambdas return to this method and nothing
    // in between leaves it, so redrawing is switched on again on every normal path.
    SetRedraw(TRUE);
    RefreshHost();
    GetViewport()->update();
}

// Only deselects rows and applies no scope, because the notice reports that the scope has already
// changed. Null elements and IDs without a row are passed over.
void CCategoryTreeCtrl::DropRemovedCriteria(const CategoriesUpdatedUT& removed)
{
    // The rows stay: the categories still exist, only the scope no longer holds them.
    auto drop = [this](CBaseCategoryTree* tree, std::int64_t id) {
        CTree::Node* node = tree ? tree->FindByID(tree->GetRoot(), id, true) : nullptr;
        if (HTREEITEM row = node ? GetNodeRow(node) : nullptr)
            RemoveFromSelection(row);
    };
    for (int i = 0; i < removed.GetCategories().GetCount(); ++i)
        if (const CCategory* category = removed.GetCategories().GetAt(i))
            drop(m_categoryTree, category->GetID());
    for (int i = 0; i < removed.GetKeywords().GetCount(); ++i)
        if (const CKeyword* keyword = removed.GetKeywords().GetAt(i))
            drop(m_keywordTree, keyword->GetID());
    RefreshHost();
    GetViewport()->update();
}
