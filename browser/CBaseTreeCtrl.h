#pragma once
// The base of every tree control of the program: a multi-selection kept beside the control's
// caret, Ctrl and Shift click selection reported to the parent, the optional easy-select strip
// beside the tree, a hot item while Ctrl is held, the tree font from the language bundle, a busy
// cursor and redraw frozen while a branch expands.

#include "platform/widgets/CTreeCtrl.h"

#include <QIcon>
#include <QImage>

#include <map>
#include <string>

class CTreeCtrlSelector;

class CBaseTreeCtrl : public CTreeCtrl {
public:
    explicit CBaseTreeCtrl(CTreeCtrlSelector* selector, QWidget* parent = nullptr);
    ~CBaseTreeCtrl() override;

    // The virtual operations subclasses refine.
    virtual BOOL IsSelectableItem(HTREEITEM item) { return item != nullptr; }
    virtual BOOL IsHeaderItem(HTREEITEM item) { (void)item; return FALSE; }
    virtual int GetHeaderRowCount() { return 1; }
    virtual void ExpandBranch(HTREEITEM item, UINT code);
    virtual void OnHotItemChanged(HTREEITEM oldItem, HTREEITEM newItem) { (void)oldItem, (void)newItem; }
    virtual void RefreshSelector();
    virtual BOOL OnItemClicked(HTREEITEM item) { (void)item; return TRUE; }
    virtual BOOL CanSelectItem(HTREEITEM item) { (void)item; return TRUE; }

    /// Click and strip selection; TVN_SELCHANGEDW to the parent with action 1, 8 or 16.
    BOOL SelectItem(HTREEITEM item, BOOL byStrip);
    void SelectRange(HTREEITEM anchor, HTREEITEM item, BOOL clearFirst);
    HTREEITEM FindVisibleItemByRow(int row);
    void ClearCutState(HTREEITEM item);
    HTREEITEM GetTargetItem(LPARAM* outData);

    void AddToSelection(HTREEITEM item);
    void RemoveFromSelection(HTREEITEM item);
    void ClearSelection();
    BOOL IsItemSelected(HTREEITEM item) const { return m_selectedItems.count(item) != 0; }
    void AddDataToSelection(LPARAM data);
    HTREEITEM GetItemForData(LPARAM data) const;
    const std::map<HTREEITEM, LPARAM>& GetSelectedItems() const { return m_selectedItems; }
    CTreeCtrlSelector* GetSelector() const { return m_selector; }
    /// Registered for the wheel forwarding while its window lives.
    bool IsWheelRegistered() const { return m_wheelRegistered; }
    HTREEITEM GetAnchorItem() const { return m_anchorItem; }
    void SetAnchorItem(HTREEITEM item) { m_anchorItem = item; }
    HTREEITEM GetHotItem() const { return m_hotItem; }

    void BeginBusy();
    void EndBusy();
    void ResetBusy();
    int GetBusyCount() const { return m_busyCount; }

    void EnableDragDrop(BOOL enable);
    void EnableLabelEditing() { ModifyStyle(0, TVS_EDITLABELS); }

    /// String 300 of the bundle as a face and a point size ("face,size"; the last comma splits).
    static bool ParseFontResource(const std::u16string& text, std::u16string& face, int& points);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    int OnCreate() override;
    BOOL OnNotify(NMHDR* header, LRESULT* result) override;
    BOOL OnTreeMouseMove(UINT flags, POINT point) override;
    void OnTreeMouseLeave() override;
    BOOL OnTreeKeyUp(int virtualKey) override;
    void OnTreeScroll() override;
    void OnTreeDestroy() override;
    void UpdateCursor();

    /// The bundle's bitmap of the expand and collapse glyphs for the scheme and screen.
    static int ExpandGlyphResource(bool dark, bool large);
    /// That bitmap as two 16 x 16 cells side by side, magenta made transparent, whatever the
    /// bitmap's own cell size; null when the bundle lacks it.
    static QImage LoadExpandGlyphs(int resource);

    /// Items by their data: the subclass records every item it inserts.
    std::map<LPARAM, HTREEITEM> m_itemsByData;
    std::map<HTREEITEM, LPARAM> m_selectedItems;
    CTreeCtrlSelector* m_selector;
    BOOL m_isXpOrLater = TRUE;
    BOOL m_isWin9x = FALSE;
    BOOL m_isWin98 = FALSE;
    BOOL m_isVistaOrLater = TRUE;
    HTREEITEM m_hotItem = nullptr;
    int m_busyCount = 0;
    HTREEITEM m_anchorItem = nullptr;

private:
    void SetHotItem(HTREEITEM item);
    bool m_leaveTracked = false;
    bool m_wheelRegistered = false;
};

/// The easy-select strip: a box per visible selectable item of the tree, ticked while the item is
/// in the tree's multi-selection; a click toggles the item.
class CTreeCtrlSelector : public CWnd {
public:
    explicit CTreeCtrlSelector(QWidget* parent = nullptr);
    ~CTreeCtrlSelector() override;

    BOOL CreateStrip(QWidget* parent, const RECT& rect, int id);
    void AttachTree(CBaseTreeCtrl* tree);
    CBaseTreeCtrl* GetTree() const { return m_tree; }
    void EnableTooltip(BOOL enable) { m_tooltipEnabled = enable; }
    void SetTooltipText(const std::u16string& text) { m_tooltipText = text; }
    /// The tip shown for a strip point: the text for a selectable row while tips are on.
    std::u16string GetTooltipAt(POINT point);
    int GetStripItemHeight() const { return m_itemHeight; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    int OnCreate() override;
    void OnPaint(CDC* dc) override;
    bool event(QEvent* event) override;

private:
    CBaseTreeCtrl* m_tree = nullptr;
    std::int16_t m_itemHeight = 0;
    QIcon m_images[2];
    BOOL m_tooltipEnabled = FALSE;
    std::u16string m_tooltipText;
};
