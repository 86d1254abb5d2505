#pragma once
// The interactive category tree: the assignment display of the target images (check boxes on
// category and keyword rows, circles on rating and label rows), the frame's and the keyword
// cache's notices, the expanded heads kept in "CategoryExpandedStates", and browsing by the
// selected rows.

#include "browser/categories/CBaseCategoryTreeCtrl.h"
#include "core/LockedSharedRef.h"
#include "core/Observable.h"
#include "filemodel/CDirRefTable.h"

#include <map>

class CCategoryTreeOptions;
class CKeywordTreeDBCache;

/// A keyword cache notice as the tree takes it over to its own thread.
struct KeywordCacheChange {
    std::int32_t action = 0;
    KeywordRecord record;
};

class CCategoryTreeCtrl : public CBaseCategoryTreeCtrl, public Observer {
public:
    static constexpr DWORD kMsgRefreshAssignments = 1010;
    static constexpr DWORD kMsgRefreshLabels = 1012;
    static constexpr DWORD kMsgClearAll = WM_USER + 1;
    static constexpr DWORD kMsgRefreshFromCatalogue = WM_USER + 69;
    static constexpr DWORD kMsgKeywordCacheChange = WM_USER + 106;
    static constexpr UINT_PTR kTimerKeyboardBrowse = 1991;
    static constexpr DWORD kKeyboardBrowseDelay = 300;
    /// Every style bit of the full tree (the pane's and the menus' trees).
    static constexpr DWORD kFullTree = 0x18BF;

    /// State images of the assignment display.
    enum StateImage : UINT {
        StateBoxEmpty = 1,
        StateBoxTicked = 2,
        StateBoxPartly = 3,
        StateCircleEmpty = 4,
        StateCircleFull = 5,
        StateCircleHalf = 6,
    };

    /// Takes both trees (deleted with the control); the keyword tree may be null.
    CCategoryTreeCtrl(IBrowser* frame, CCategoryTree* categoryTree, CKeywordTree* keywordTree, QWidget* host,
                      int reserved, DWORD style, QWidget* ownerPane = nullptr, QWidget* parent = nullptr);
    ~CCategoryTreeCtrl() override;

    BOOL Populate() override;
    UINT GetInitialStateImage(HTREEITEM row) override;
    UINT GetStateImageMask() override { return (m_style & kCatStyleStateImages) ? TVIS_STATEIMAGEMASK : 0; }
    void OnItemPostPaint(NMTVCUSTOMDRAW* draw) override;
    BOOL CanSelectItem(HTREEITEM row) override { return CanAddToSelection(row); }
    bool Update(Observable* observable, void* hint) override;

    /// The images commands act on (IBrowser::GetEntries kinds).
    void GetTargetEntries(int kind, CDirRefTable& entries, int flag);
    void RefreshAssignmentStates(BOOL preferCurrent);
    void RefreshFromCatalogue();
    /// 0 none, 1 some, 2 all of the targets carry the node.
    std::int32_t GetAssignmentState(CTree::Node* node) const;
    std::int32_t GetDescendantAssignmentState(HTREEITEM row) const;
    UINT GetStateImage(HTREEITEM row) const { return GetItemState(row, TVIS_STATEIMAGEMASK) >> 12; }
    void SetStateImagesShown(BOOL shown);
    void ExpandToCategory(CTree::Node* node);
    bool IsFullTree() const { return (m_style & kFullTree) == kFullTree; }
    /// The heads' bits of "CategoryExpandedStates" from the rows as they are.
    DWORD GetExpandedHeadStates();
    void ApplyExpandedHeadStates(DWORD states);
    void SaveExpandedStates();

    // Browsing by the selection.
    BOOL CanAddToSelection(HTREEITEM row);
    void ApplySelectionAsScope(BOOL extended);
    BOOL HasSelectedNodes() const;
    /// Timer 1991: browse the row the keyboard rests on.
    void OnKeyboardBrowseTimer();
    void OnKeywordCacheChange(const KeywordCacheChange& change);
    int GetScopeApplyCount() const { return m_scopeApplies; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    BOOL OnNotify(NMHDR* header, LRESULT* result) override;
    void showEvent(QShowEvent* event) override;

private:
    struct AssignmentRecord {
        std::int64_t id = 0;
        std::int32_t state = 0;
    };
    void BuildStateImages();
    void ResetAssignmentDisplay();
    void ApplyAssignmentStates(CBaseCategoryTree* tree, const std::vector<MetadataIDEntry>& list, bool categories);
    void ResortKeywordParent(CTree::Node* node);
    void MergeCategoryLevel(CTree::Node* fresh, CTree::Node* mine, CCategoryTree* freshTree);
    void PruneCategories(CTree::Node* mine, CCategoryTree* freshTree);
    void ForEachPlainRow(HTREEITEM head, const std::function<void(HTREEITEM)>& visit);

    QWidget* m_ownerPane;
    LockedSharedRef<CCategoryTreeOptions> m_options;
    std::int32_t m_categoryMatchAll = 0;
    std::int32_t m_includeSubCategories = 0;
    std::int32_t m_keywordMatchAll = 0;
    std::int32_t m_savedSearchesMatchAll = 0;
    std::map<const CTree::Node*, AssignmentRecord> m_assignments;
    QImage m_stateImages;
    BOOL m_showStateImages = TRUE;
    CKeywordTreeDBCache* m_cache = nullptr;
    bool m_observingFrame = false;
    bool m_observingCache = false;
    bool m_expandedSaved = false;
    HTREEITEM m_pendingKeyboardRow = nullptr;
    bool m_refreshWaiting = false;
    int m_scopeApplies = 0;
};
