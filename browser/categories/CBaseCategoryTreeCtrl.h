#pragma once
// The tree control every category tree of the program is built on. Style flags choose up to
// seven sections under head rows (special items, categories, ratings, colour labels, keywords,
// metadata, saved searches); rows hold a plain item or a model node and ask their texts and
// images at paint time; a selection set becomes a scope description. The parent hears 1428
// before and 1429 after every change of rows.

#include "browser/CBaseTreeCtrl.h"
#include "browser/categories/CCategoryTree.h"
#include "browser/categories/CKeywordTree.h"
#include "filemodel/CMetadataValueNode.h"

#include <QImage>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class IBrowser;
class CAutoCategoryManager;
class CBaseCategoryTreeCtrl;
class CMetadataFieldNode;

/// Style flags of a category tree control.
inline constexpr DWORD kCatStyleMetadata = 0x0001;
inline constexpr DWORD kCatStyleSpecial = 0x0002;
inline constexpr DWORD kCatStyleCategories = 0x0004;
inline constexpr DWORD kCatStyleRatings = 0x0008;
inline constexpr DWORD kCatStyleTallHeads = 0x0010;
inline constexpr DWORD kCatStyleIcons = 0x0020;
inline constexpr DWORD kCatStyleStateImages = 0x0040;
inline constexpr DWORD kCatStyleStyled = 0x0080;
inline constexpr DWORD kCatStyleSavedSearches = 0x0100;
inline constexpr DWORD kCatStyleButtons = 0x0200;
inline constexpr DWORD kCatStyleMultiSelect = 0x0400;
inline constexpr DWORD kCatStyleLabels = 0x0800;
inline constexpr DWORD kCatStyleKeywords = 0x1000;

/// Messages to the parent around a change of rows.
inline constexpr DWORD kMsgRowsChanging = 1428;
inline constexpr DWORD kMsgRowsChanged = 1429;
inline constexpr DWORD kMsgDeferredExpand = 1325;

/// What the selection set describes; flags as the scope reads them (4 ratings, 0x40 labels,
/// 1 image well, 0x20 embed pending, 2 uncategorized, 8 tagged, 0x80 keywords, 0x100 no keywords).
struct CategoryTreeScope {
    std::vector<CCategory> categories;
    std::vector<CKeyword> keywords;
    std::vector<std::int32_t> ratings;
    std::vector<std::u16string> labelNames;
    std::vector<std::u16string> savedSearchNames;
    std::vector<CMetadataValueNode> metadataValues;
    DWORD flags = 0;
};

/// A small button drawn at the right end of a head row; a click sends its command to the tree.
class CCategoryTreeButton {
public:
    CCategoryTreeButton(CBaseCategoryTreeCtrl* tree, HTREEITEM headRow, DWORD command, UINT icon);

    void SetDropDown(bool dropDown);
    void SetRightOffset(int offset) { m_rightOffset = offset; }
    RECT GetRect() const;
    void Draw(CDC* dc) const;
    bool OnMouseMove(UINT keyState, POINT point);
    bool OnLButtonDown(POINT point);
    bool OnLButtonUp(POINT point);
    void Invalidate() const;

    HTREEITEM GetHeadRow() const { return m_headRow; }
    DWORD GetCommand() const { return m_command; }
    bool IsHot() const { return m_hot; }
    bool IsPressed() const { return m_pressed; }
    bool IsDropDown() const { return m_dropDown; }
    int GetWidth() const { return m_width; }
    int GetRightOffset() const { return m_rightOffset; }
    /// The tool tip's string resource.
    UINT GetTooltipId() const;

private:
    bool Contains(POINT point) const;

    HTREEITEM m_headRow;
    CBaseCategoryTreeCtrl* m_tree;
    DWORD m_command;
    bool m_hot = false;
    bool m_pressed = false;
    int m_width = 22;
    int m_height = 22;
    bool m_dropDown = false;
    int m_rightOffset = 22;
    QImage m_image;
};

class CBaseCategoryTreeCtrl : public CBaseTreeCtrl {
public:
    /// Tool-bar commands of the head buttons.
    static constexpr DWORD kCmdSavedSearchMenu = 1425;
    static constexpr DWORD kCmdNewSavedSearch = 21476;
    static constexpr DWORD kCmdCategoryMenu = 1424;
    static constexpr DWORD kCmdNewCategory = 2083;
    static constexpr DWORD kCmdKeywordMenu = 1427;
    static constexpr DWORD kCmdNewKeyword = 22616;
    static constexpr DWORD kCmdLabelMenu = 1426;

    CBaseCategoryTreeCtrl(IBrowser* frame, CCategoryTree* categoryTree, CKeywordTree* keywordTree, QWidget* host,
                          DWORD style, QWidget* parent = nullptr);
    ~CBaseCategoryTreeCtrl() override;

    BOOL CreateCategoryTree(const RECT& rect, QWidget* parent, int id);

    // CBaseTreeCtrl
    BOOL IsSelectableItem(HTREEITEM row) override;
    BOOL IsHeaderItem(HTREEITEM row) override;
    int GetHeaderRowCount() override { return (m_style & kCatStyleTallHeads) ? 2 : 1; }
    void ExpandBranch(HTREEITEM row, UINT code) override;
    BOOL OnItemClicked(HTREEITEM row) override;

    virtual BOOL Populate();
    virtual void RefillSavedSearches();
    virtual UINT GetInitialStateImage(HTREEITEM row)
    {
        (void)row;
        return 0;
    }
    virtual UINT GetStateImageMask() { return 0; }
    virtual void OnItemPrePaint(NMTVCUSTOMDRAW* draw);
    virtual void OnItemPostPaint(NMTVCUSTOMDRAW* draw);

    HTREEITEM InsertRow(const TVINSERTSTRUCTW& insert);
    BOOL DeleteRow(HTREEITEM row);
    BOOL ExpandRow(HTREEITEM row, UINT code);
    std::int32_t GetItemKind(LPARAM itemData) const;
    std::int32_t GetRowKind(HTREEITEM row) const { return row ? GetItemKind(GetItemData(row)) : -1; }
    BOOL InsertNode(CTree::Node* node, CTree::Node* parentNode);
    BOOL InsertSubtree(CTree::Node* node, CTree::Node* parentNode);
    void RefreshLabelTexts();
    void GetSelectedScope(CategoryTreeScope& scope);
    HTREEITEM FindChildByText(HTREEITEM parent, const std::u16string& text);
    void SetShowIcons(BOOL show);
    BOOL GetShowIcons() const { return m_showIcons; }
    int GetVisibleRowsHeight();
    BOOL IsNotKeywordRow(HTREEITEM row) const;
    BOOL IsNotCategoryRow(HTREEITEM row) const;

    /// The drop-highlighted row, else the caret row.
    HTREEITEM GetCurrentRow() const;
    BOOL IsSavedSearchCurrent() const { return CurrentKindIs(KindSavedSearch); }
    BOOL IsClickableTextCurrent() const { return CurrentKindIs(KindClickableText); }
    BOOL IsImageWellCurrent() const { return CurrentKindIs(KindImageWell); }
    BOOL IsEmbedPendingCurrent() const { return CurrentKindIs(KindEmbedPending); }
    BOOL IsUncategorizedCurrent() const { return CurrentKindIs(KindUncategorized); }
    BOOL IsNoKeywordsCurrent() const { return CurrentKindIs(KindNoKeywords); }
    BOOL IsMetadataGroupCurrent() const { return CurrentKindIs(KindMetadataGroup); }
    BOOL IsMetadataValueCurrent() const { return CurrentKindIs(KindMetadataValue); }
    /// The current row's field node when it is a metadata field row.
    CMetadataFieldNode* GetCurrentMetadataField() const;

    // Metadata rows.
    CAutoCategoryManager* GetMetadataFieldModel() const { return m_metadataModel; }
    /// Before Populate: the model the metadata rows come from (by default the frame's).
    void SetMetadataFieldModel(CAutoCategoryManager* model) { m_metadataModel = model; }
    /// The group row of the commonly used fields (setFlag 1) or of all fields (0).
    HTREEITEM GetMetadataGroupRow(std::int32_t setFlag) const;
    HTREEITEM GetItemRow(const CCategoryTreeBaseItem* item) const;
    /// Inserts field rows of one set under a group row, with the values of classes and lookup lists.
    void InsertMetadataFields(const std::vector<CMetadataFieldNode*>& fields, HTREEITEM parentRow);
    /// Inserts the value rows of a field that have no row yet.
    void InsertMetadataValues(HTREEITEM fieldRow, CMetadataFieldNode* field);
    /// For a field row whose values are fetched from the catalogue: selects (1326), adds to the
    /// selection set (1327) or shows as selected (1328) the value row of text once it exists.
    void SelectMetadataValue(HTREEITEM fieldRow, const std::u16string& text);
    void AddMetadataValueToSelection(HTREEITEM fieldRow, const std::u16string& text);
    void HighlightMetadataValue(HTREEITEM fieldRow, const std::u16string& text);
    /// The row's field node when its values are fetched from the catalogue, else null.
    CMetadataFieldNode* GetAsynchronousField(HTREEITEM row) const;
    /// Values to select once their field's values have arrived.
    std::vector<CMetadataValueNode>& GetPendingValueSelections() { return m_pendingValues; }
    BOOL IsNotRatedCurrent() const;
    CCategory* GetCurrentCategory();
    CKeyword* GetCurrentKeyword();

    DWORD GetStyleFlags() const { return m_style; }
    BOOL IsPopulated() const { return m_populated; }
    CCategoryTree* GetCategoryTree() const { return m_categoryTree; }
    CKeywordTree* GetKeywordTree() const { return m_keywordTree; }
    IBrowser* GetFrame() const { return m_frame; }
    HTREEITEM GetNodeRow(CTree::Node* node) const;
    /// The head row of a section by its style bit; null when the section is off.
    HTREEITEM GetHeadRow(DWORD sectionBit) const;
    CCategoryTreeBaseItem* GetPlainItem(HTREEITEM row) const;
    bool IsPlainItem(LPARAM data) const;
    const std::vector<std::unique_ptr<CCategoryTreeButton>>& GetButtons() const { return m_buttons; }
    /// The tool tip of a point: the first button's string resource, or 0.
    UINT ToolTipAt(POINT point) const;
    /// The head-row button under a point, or null.
    const CCategoryTreeButton* ButtonAt(POINT point) const;
    /// Where saved searches are kept ("name.search" files); none by default.
    static void SetSavedSearchFolderProvider(std::function<std::u16string()> provider);

    void LoadExpandGlyphs();
    void ApplySchemeColours();
    const QImage& GetExpandGlyphs() const { return m_glyphs; }
    COLORREF GetTreeBackground() const { return m_treeBackground; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    BOOL OnNotify(NMHDR* header, LRESULT* result) override;
    BOOL OnTreeMouseMove(UINT flags, POINT point) override;
    BOOL OnTreeLButtonDown(UINT flags, POINT point) override;
    BOOL OnTreeLButtonUp(UINT flags, POINT point) override;
    void OnSize(int cx, int cy) override;
    /// The viewport's tool-tip requests: over a head-row button its tip, elsewhere the rows' own.
    bool eventFilter(QObject* watched, QEvent* event) override;

    void SendRowsChanging();
    void PostRowsChanged();
    HTREEITEM InsertPlainItem(CCategoryTreeBaseItem* item, HTREEITEM parent, bool sorted);
    void DeletePlainRow(HTREEITEM row);
    LRESULT OnCustomDraw(NMTVCUSTOMDRAW* draw);
    void PaintHeadRow(NMTVCUSTOMDRAW* draw, HTREEITEM row);
    void FillDisplay(NMTVDISPINFOW* info);
    int AppendIcon(UINT id);
    void RefreshHost();
    void RemoveNodeRows(HTREEITEM row);
    /// Expanding a metadata field row without rows: loads its values; TRUE refuses the expansion.
    BOOL OnExpandingMetadataField(HTREEITEM row, UINT action);
    void OnMetadataValuesPosted(UINT message, LPARAM lParam);
    void RequestValueRow(HTREEITEM fieldRow, DWORD message, const std::u16string& text);
    /// Plain items that belong to the metadata model, not to the control.
    static bool IsModelItem(const CCategoryTreeBaseItem* item);

    IBrowser* m_frame;
    CCategoryTree* m_categoryTree;
    CKeywordTree* m_keywordTree;
    QWidget* m_host;
    DWORD m_style;
    COLORREF m_treeBackground = 0;
    std::map<const CCategoryTreeBaseItem*, HTREEITEM> m_itemMap;
    std::map<const CTree::Node*, HTREEITEM> m_nodeRows;
    std::vector<QIcon> m_icons;
    CCategoryTreeHeadItem* m_headSpecial = nullptr;
    CCategoryTreeHeadItem* m_headCategories = nullptr;
    CCategoryTreeHeadItem* m_headKeywords = nullptr;
    CCategoryTreeHeadItem* m_headRatings = nullptr;
    CCategoryTreeHeadItem* m_headMetadata = nullptr;
    CCategoryTreeHeadItem* m_headLabels = nullptr;
    CCategoryTreeHeadItem* m_headSavedSearches = nullptr;
    CCategoryTreeBaseItem* m_groupCommonFields = nullptr;
    CCategoryTreeBaseItem* m_groupAllFields = nullptr;
    CAutoCategoryManager* m_metadataModel = nullptr;
    std::vector<CMetadataValueNode> m_pendingValues;
    QImage m_glyphs;
    BOOL m_populated = FALSE;
    int m_metadataIcon = -1;
    int m_savedSearchIcon = -1;
    int m_keywordIcon = -1;
    std::vector<std::unique_ptr<CCategoryTreeButton>> m_buttons;
    BOOL m_showIcons = FALSE;

private:
    BOOL CurrentKindIs(std::int32_t kind) const;
    HTREEITEM HeadRowOf(const CCategoryTreeHeadItem* head) const;
};
