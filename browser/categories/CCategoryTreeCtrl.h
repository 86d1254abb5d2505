#pragma once
// The interactive category tree: the assignment display of the target images (check boxes on
// category and keyword rows, circles on rating and label rows), the frame's and the keyword
// cache's notices, the expanded heads kept in "CategoryExpandedStates", and browsing by the
// selected rows.

#include "browser/categories/CBaseCategoryTreeCtrl.h"
#include "core/LockedSharedRef.h"
#include "core/Observable.h"
#include "filemodel/CDirRefTable.h"

#include <functional>
#include <map>
#include <memory>

class QMenu;
class QMimeData;

class CCategoryTreeOptions;
class CKeywordTreeDBCache;
class CategoriesUpdatedUT;
class CHistoryItem;
struct AssignmentRow;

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
    static constexpr DWORD kMsgSelectSavedSearch = WM_USER + 105;
    static constexpr DWORD kMsgKeywordCacheChange = WM_USER + 106;
    static constexpr UINT_PTR kTimerKeyboardBrowse = 1991;
    static constexpr UINT_PTR kTimerAutoExpand = 2000;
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

    /// The images commands act on (IBrowser::GetEntries kinds); while the pane that holds the
    /// tree has the focus, the pictures that pane shows.
    void GetTargetEntries(int kind, CDirRefTable& entries, int flag);
    /// What the owner pane shows (the properties pane's selection); unset, the frame decides.
    void SetOwnerPaneEntries(std::function<CDirRefTable()> entries) { m_ownerPaneEntries = std::move(entries); }
    void RefreshAssignmentStates(BOOL preferCurrent);
    void RefreshFromCatalogue();
    /// 0 none, 1 some, 2 all of the targets carry the node.
    std::int32_t GetAssignmentState(CTree::Node* node) const;
    std::int32_t GetDescendantAssignmentState(HTREEITEM row) const;
    UINT GetStateImage(HTREEITEM row) const { return GetItemState(row, TVIS_STATEIMAGEMASK) >> 12; }
    void SetStateImagesShown(BOOL shown);
    void ExpandToCategory(CTree::Node* node);
    /// Expands the field's group row and then its row, each only when collapsed.
    void ExpandToMetadataField(CMetadataFieldNode* field);
    /// Selects what a restored scope holds (notification 22); the scope is not applied again.
    void MirrorScope(const CHistoryItem& item);
    /// Criteria the scope let go of (notification 42) leave the selection set.
    void DropRemovedCriteria(const CategoriesUpdatedUT& removed);
    bool IsFullTree() const { return (m_style & kFullTree) == kFullTree; }
    /// The heads' bits of "CategoryExpandedStates" from the rows as they are.
    DWORD GetExpandedHeadStates();
    void ApplyExpandedHeadStates(DWORD states);
    void SaveExpandedStates();

    // Browsing by the selection.
    /// The question before browsing by a row that finds what lacks a value (the not-rated and
    /// no-label rows, the image well, uncategorized, no keywords): IDOK to go on; dontShowAgain
    /// tells whether its box was ticked. Tests put their own in place of the real box.
    using SpecialRowQuestion = std::function<int(bool& dontShowAgain)>;
    static void SetSpecialRowQuestion(SpecialRowQuestion question);
    BOOL CanAddToSelection(HTREEITEM row);
    void ApplySelectionAsScope(BOOL extended);
    /// A host that is no frame (the item picker) takes the selection itself, in place of the
    /// frame's scope and saved searches.
    using ScopeHandler = std::function<void(CategoryTreeScope scope)>;
    void SetScopeHandler(ScopeHandler handler) { m_scopeHandler = std::move(handler); }
    BOOL HasSelectedNodes() const;
    /// Selects the first saved-search row of that name (ignoring case) as a click would: 0 when
    /// there is none.
    int SelectSavedSearchByName(const std::u16string& name);
    /// The pane's browse options, kept in the frame's option group too; the caller applies the
    /// selection again.
    void SetCategoryMatchAll(BOOL matchAll);
    void SetKeywordMatchAll(BOOL matchAll);
    void SetSavedSearchesMatchAll(BOOL matchAll);
    void ToggleIncludeSubCategories();
    BOOL GetBrowseOption(DWORD CCategoryTreeOptions::*field);
    /// After a changed option: the selection browses again, unless a folder or date scope
    /// replaced what it browsed.
    void ApplyChangedBrowseOption();
    /// Timer 1991: browse the row the keyboard rests on.
    void OnKeyboardBrowseTimer();
    void OnKeywordCacheChange(const KeywordCacheChange& change);
    int GetScopeApplyCount() const { return m_scopeApplies; }

    // ---- commands and menus ----
    static constexpr DWORD kCmdAssign = 2084;
    static constexpr DWORD kCmdRemoveAssignment = 2547;
    static constexpr DWORD kCmdDelete = 2031;
    static constexpr DWORD kCmdRemoveCategory = 2086;
    static constexpr DWORD kCmdRename = 2032;
    static constexpr DWORD kCmdCut = 2103;
    static constexpr DWORD kCmdCopy = 2104;
    static constexpr DWORD kCmdPaste = 2105;
    static constexpr DWORD kCmdExpandAll = 22630;
    static constexpr DWORD kCmdCollapseAll = 22631;
    static constexpr DWORD kCmdEditLabelPresets = 22357;
    static constexpr DWORD kCmdFirstLabelPreset = 22377;
    static constexpr DWORD kCmdLastLabelPreset = 22477;
    static constexpr DWORD kCmdNewTopLevelCategory = 9502;
    static constexpr DWORD kCmdFirstCategoryItem = 8000;
    static constexpr DWORD kCmdLastCategoryItem = 9500;
    static constexpr DWORD kCmdImportImageList = 2225;
    static constexpr DWORD kCmdAddFieldToCommonlyUsed = 12241;
    static constexpr DWORD kCmdRemoveFieldFromCommonlyUsed = 12243;
    static constexpr DWORD kCmdEditSavedSearch = 21473;
    static constexpr DWORD kCmdRenameSavedSearch = 21474;
    static constexpr DWORD kCmdDeleteSavedSearch = 21475;
    static constexpr DWORD kCmdMatchAll = 2990;
    static constexpr DWORD kCmdMatchAny = 2991;
    static constexpr DWORD kCmdIncludeSubCategories = 2099;
    static constexpr DWORD kCmdKeywordMatchAll = 22617;
    static constexpr DWORD kCmdKeywordMatchAny = 22618;
    static constexpr DWORD kHeadMenuResource = 400;
    static constexpr DWORD kContextMenuResource = 402;

    /// Runs a pop-up menu at a screen point and answers the chosen command (0 for none); tests
    /// put their own in place of the real one.
    using MenuRunner = std::function<UINT(QMenu& menu, POINT screenPoint)>;
    static void SetMenuRunner(MenuRunner runner);

    /// The control's own commands; FALSE for one it does not carry.
    BOOL OnCommand(UINT command);
    /// Whether the command is enabled now (commands of other windows answer TRUE).
    BOOL IsCommandEnabled(UINT command);
    BOOL IsNodeCurrent();
    BOOL CanEdit();
    BOOL CanCut() { return CanEdit(); }
    BOOL CanDelete();
    BOOL CanCreateCategory();
    BOOL CanAssign();
    BOOL CanRemoveAssignment();

    void CreateCategory();
    void CreateTopLevelCategory();
    void CreateKeyword();
    void EditNode();
    void DeleteNode();
    /// The current field row joins the commonly used fields (string 196 when it is there already).
    void AddFieldToCommonlyUsed();
    /// The current commonly used field row leaves the set, with its values and their selection.
    void RemoveFieldFromCommonlyUsed();
    /// Assigns the row to the targets (IBrowser::GetEntries kind source; without it, the
    /// selection of the pane that had the focus), or takes it away when all of them carry it.
    void ToggleAssignment(HTREEITEM row, int source);
    void ToggleAssignment(HTREEITEM row);
    void RemoveAssignmentCommand();
    CTree::Node* AddCategory(CTree::Node* parent, const std::u16string& name);
    CTree::Node* AddKeyword(CTree::Node* parent, const std::u16string& name);
    /// Reads an image list file into a new category under the special category (named after the
    /// file, made unique); the listed images that exist get it. Null when nothing was made.
    CTree::Node* ImportImageList(const std::u16string& file);
    /// Command 2225: asks for the file; false when the file dialog was cancelled.
    BOOL ImportImageListFile();
    /// Asks for an image list file (tests put their own in place); empty when cancelled.
    /// Where the image-list file dialog opens: the user's pictures folder (the home folder
    /// without one).
    static std::u16string ImageListStartFolder();
    using ImageListChooser = std::function<std::u16string(QWidget* parent)>;
    static void SetImageListChooser(ImageListChooser chooser);
    /// The saved-search commands: the search pane opens a new or the current row's search, renames
    /// or deletes its file.
    void NewSavedSearch();
    void EditSavedSearch();
    void RenameSavedSearch();
    void DeleteSavedSearch();
    /// Renaming and deleting a saved-search file go through the search pane's questions, which
    /// the program installs: rename answers the new name (empty when cancelled), confirmDelete
    /// whether the file was deleted.
    struct SavedSearchFileActions {
        std::function<std::u16string(const std::u16string& name, QWidget* parent)> rename;
        std::function<bool(const std::u16string& name, QWidget* parent)> confirmDelete;
    };
    static void SetSavedSearchFileActions(SavedSearchFileActions actions);
    void SelectLabelPreset(int index);
    void EditLabelPresets();

    /// The row's menu at a screen point; (-1, -1) takes the caret row.
    void ShowContextMenu(POINT screenPoint);
    std::unique_ptr<QMenu> BuildContextMenu(HTREEITEM row);
    /// The drop-down of a head button (1424 to 1427).
    void ShowHeadMenu(DWORD button);
    std::unique_ptr<QMenu> BuildHeadMenu(DWORD button);
    /// A pop-up of the node's children (the whole tree for the root), names with "&" doubled,
    /// sorted without case; items are numbered from next up to 9500 and recorded in commands.
    static BOOL BuildCategoryMenu(CCategoryTree* tree, CTree::Node* node, QMenu& menu,
                                  std::map<UINT, CTree::Node*>& commands, UINT& next);
    static void CollectCategoryDescendants(CTree::Node* node, std::vector<CCategory>& out);
    static void CollectKeywordDescendants(CTree::Node* node, std::vector<CKeyword>& out);

    // ---- drag and drop ----
    /// Puts the row (the current row when null) on the clipboard and, for a drag, drags it: 1 when
    /// a data object was made.
    int StartDragOrClipboard(BOOL drag, BOOL cut, HTREEITEM row);
    void Paste();
    int CanPaste();
    /// The effect a drop of the data on the row would have (0 none, 1 copy, 2 move, 4 link).
    DWORD DragOverRow(const QMimeData& data, DWORD keyState, HTREEITEM row);
    int DropOnRow(const QMimeData& data, HTREEITEM row, DWORD effect);
    int CanMoveNode(CTree::Node* node, HTREEITEM target);
    int MoveOrCopyNode(CTree::Node* node, HTREEITEM target, DWORD effect);
    void ConvertCategoryToKeyword(CTree::Node* category, CTree::Node* keywordParent);
    /// Timer 2000: the row rested on during a drag opens.
    void OnAutoExpandTimer();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    BOOL OnNotify(NMHDR* header, LRESULT* result) override;
    BOOL OnTreeKeyDown(int virtualKey) override;
    /// A press on a row's check box or circle assigns the row to the pictures the display shows
    /// for; it neither selects nor browses the row.
    BOOL OnTreeLButtonDown(UINT flags, POINT point) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct AssignmentRecord {
        std::int64_t id = 0;
        std::int32_t state = 0;
    };
    /// What an assignment of the row gives: false for a row that assigns nothing.
    bool AssignmentTargetOf(HTREEITEM row, AssignmentRow& target);
    void BuildStateImages();
    void ResetAssignmentDisplay();
    void ApplyAssignmentStates(CBaseCategoryTree* tree, const std::vector<MetadataIDEntry>& list, bool categories);
    void ResortKeywordParent(CTree::Node* node);
    void MergeCategoryLevel(CTree::Node* fresh, CTree::Node* mine, CCategoryTree* freshTree);
    void PruneCategories(CTree::Node* mine, CCategoryTree* freshTree);
    void ForEachPlainRow(HTREEITEM head, const std::function<void(HTREEITEM)>& visit);
    HTREEITEM SectionHeadOf(HTREEITEM row) const;
    /// 0 "ShowUnratedDlg", 1 "ShowUnlabeledDlg", 2 "ShowImageWellDlg", 3 "ShowUncategorizedDlg".
    BOOL AskSpecialRow(int option);
    std::u16string CurrentSavedSearchName();
    void NotifySavedSearch(const std::u16string& name, const std::u16string& newName, int kind);
    void StoreBrowseOption(DWORD CCategoryTreeOptions::*field, std::int32_t& member, std::int32_t value);
    CTree::Node* RowNodeOf(HTREEITEM row) const;
    CTree::Node* TargetNodeOf(HTREEITEM row, CBaseCategoryTree*& tree) const;
    void SortTargetChildren(HTREEITEM row, DWORD section);
    bool DroppedEntries(const QMimeData& data, CDirRefTable& entries, bool forAssignment);
    int AskQuestion(UINT textId, const std::u16string& name, UINT type);
    HTREEITEM m_autoExpandRow = nullptr;
    DWORD m_lastKeyState = 0;

    QWidget* m_ownerPane;
    std::function<CDirRefTable()> m_ownerPaneEntries;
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
    ScopeHandler m_scopeHandler;
};
