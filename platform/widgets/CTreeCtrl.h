#pragma once
// A tree-view control: item records behind HTREEITEM handles, shown by a QTreeView over a model of
// the control's own. Items may ask their text, images and child count back (TVN_GETDISPINFO);
// expansion is vetoable (TVN_ITEMEXPANDING); the caret, hit tests, label editing with a length
// limit and custom draw stages (NM_CUSTOMDRAW, run by the view's delegate) behave as the tree-view
// control's do. Every notification goes first to the control's own OnNotify (the reflected
// handlers of a subclass), then, unless that answered it, to the parent window as WM_NOTIFY.

#include "platform/widgets/CWnd.h"

#include <QAbstractItemModel>
#include <QImage>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class QLineEdit;
class CTreeCtrl;

struct TREEITEM_RECORD;
using HTREEITEM = TREEITEM_RECORD*;

inline const HTREEITEM TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x10000));
inline const HTREEITEM TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFF));
inline const HTREEITEM TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFE));
inline const HTREEITEM TVI_SORT = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFD));

// Item masks.
inline constexpr UINT TVIF_TEXT = 0x0001;
inline constexpr UINT TVIF_IMAGE = 0x0002;
inline constexpr UINT TVIF_PARAM = 0x0004;
inline constexpr UINT TVIF_STATE = 0x0008;
inline constexpr UINT TVIF_HANDLE = 0x0010;
inline constexpr UINT TVIF_SELECTEDIMAGE = 0x0020;
inline constexpr UINT TVIF_CHILDREN = 0x0040;
inline constexpr UINT TVIF_INTEGRAL = 0x0080;

// Item states.
inline constexpr UINT TVIS_SELECTED = 0x0002;
inline constexpr UINT TVIS_CUT = 0x0004;
inline constexpr UINT TVIS_DROPHILITED = 0x0008;
inline constexpr UINT TVIS_BOLD = 0x0010;
inline constexpr UINT TVIS_EXPANDED = 0x0020;
inline constexpr UINT TVIS_EXPANDEDONCE = 0x0040;
inline constexpr UINT TVIS_OVERLAYMASK = 0x0F00;
inline constexpr UINT TVIS_STATEIMAGEMASK = 0xF000;
inline constexpr UINT INDEXTOOVERLAYMASK(UINT i) { return i << 8; }
inline constexpr UINT INDEXTOSTATEIMAGEMASK(UINT i) { return i << 12; }

// Callback values.
inline char16_t* const LPSTR_TEXTCALLBACKW = reinterpret_cast<char16_t*>(static_cast<intptr_t>(-1));
inline constexpr int I_IMAGECALLBACK = -1;
inline constexpr int I_CHILDRENCALLBACK = -1;

// GetNextItem codes.
inline constexpr UINT TVGN_ROOT = 0x0000;
inline constexpr UINT TVGN_NEXT = 0x0001;
inline constexpr UINT TVGN_PREVIOUS = 0x0002;
inline constexpr UINT TVGN_PARENT = 0x0003;
inline constexpr UINT TVGN_CHILD = 0x0004;
inline constexpr UINT TVGN_FIRSTVISIBLE = 0x0005;
inline constexpr UINT TVGN_NEXTVISIBLE = 0x0006;
inline constexpr UINT TVGN_PREVIOUSVISIBLE = 0x0007;
inline constexpr UINT TVGN_DROPHILITE = 0x0008;
inline constexpr UINT TVGN_CARET = 0x0009;
inline constexpr UINT TVGN_LASTVISIBLE = 0x000A;

// Expand codes.
inline constexpr UINT TVE_COLLAPSE = 0x0001;
inline constexpr UINT TVE_EXPAND = 0x0002;
inline constexpr UINT TVE_TOGGLE = 0x0003;

// Hit-test flags.
inline constexpr UINT TVHT_NOWHERE = 0x0001;
inline constexpr UINT TVHT_ONITEMICON = 0x0002;
inline constexpr UINT TVHT_ONITEMLABEL = 0x0004;
inline constexpr UINT TVHT_ONITEMINDENT = 0x0008;
inline constexpr UINT TVHT_ONITEMBUTTON = 0x0010;
inline constexpr UINT TVHT_ONITEMRIGHT = 0x0020;
inline constexpr UINT TVHT_ONITEMSTATEICON = 0x0040;
inline constexpr UINT TVHT_ONITEM = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON;
inline constexpr UINT TVHT_BELOW = 0x0200;

// Styles.
inline constexpr DWORD TVS_HASBUTTONS = 0x0001;
inline constexpr DWORD TVS_HASLINES = 0x0002;
inline constexpr DWORD TVS_LINESATROOT = 0x0004;
inline constexpr DWORD TVS_EDITLABELS = 0x0008;
inline constexpr DWORD TVS_DISABLEDRAGDROP = 0x0010;
inline constexpr DWORD TVS_SHOWSELALWAYS = 0x0020;

// Notification codes.
inline constexpr UINT NM_CLICK = static_cast<UINT>(-2);
inline constexpr UINT NM_DBLCLK = static_cast<UINT>(-3);
inline constexpr UINT NM_RCLICK = static_cast<UINT>(-5);
inline constexpr UINT NM_CUSTOMDRAW = static_cast<UINT>(-12);
inline constexpr UINT TVN_SELCHANGINGW = static_cast<UINT>(-450);
inline constexpr UINT TVN_SELCHANGEDW = static_cast<UINT>(-451);
inline constexpr UINT TVN_GETDISPINFOW = static_cast<UINT>(-452);
inline constexpr UINT TVN_ITEMEXPANDINGW = static_cast<UINT>(-454);
inline constexpr UINT TVN_ITEMEXPANDEDW = static_cast<UINT>(-455);
inline constexpr UINT TVN_BEGINDRAGW = static_cast<UINT>(-456);
inline constexpr UINT TVN_BEGINRDRAGW = static_cast<UINT>(-457);
inline constexpr UINT TVN_DELETEITEMW = static_cast<UINT>(-458);
inline constexpr UINT TVN_BEGINLABELEDITW = static_cast<UINT>(-459);
inline constexpr UINT TVN_ENDLABELEDITW = static_cast<UINT>(-460);

// Selection-change actions.
inline constexpr UINT TVC_UNKNOWN = 0x0000;
inline constexpr UINT TVC_BYMOUSE = 0x0001;
inline constexpr UINT TVC_BYKEYBOARD = 0x0002;

// Custom draw.
inline constexpr DWORD CDDS_PREPAINT = 0x00000001;
inline constexpr DWORD CDDS_POSTPAINT = 0x00000002;
inline constexpr DWORD CDDS_ITEM = 0x00010000;
inline constexpr DWORD CDDS_ITEMPREPAINT = CDDS_ITEM | CDDS_PREPAINT;
inline constexpr DWORD CDDS_ITEMPOSTPAINT = CDDS_ITEM | CDDS_POSTPAINT;
inline constexpr LRESULT CDRF_DODEFAULT = 0x00000000;
inline constexpr LRESULT CDRF_SKIPDEFAULT = 0x00000004;
inline constexpr LRESULT CDRF_NOTIFYPOSTPAINT = 0x00000010;
inline constexpr LRESULT CDRF_NOTIFYITEMDRAW = 0x00000020;
inline constexpr UINT CDIS_SELECTED = 0x0001;
inline constexpr UINT CDIS_FOCUS = 0x0010;
inline constexpr UINT CDIS_HOT = 0x0040;
inline constexpr COLORREF CLR_DEFAULT = 0xFF000000;

struct TVITEMW {
    UINT mask = 0;
    HTREEITEM hItem = nullptr;
    UINT state = 0;
    UINT stateMask = 0;
    char16_t* pszText = nullptr;
    int cchTextMax = 0;
    int iImage = 0;
    int iSelectedImage = 0;
    int cChildren = 0;
    LPARAM lParam = 0;
    int iIntegral = 0;
};

struct TVINSERTSTRUCTW {
    HTREEITEM hParent = nullptr;
    HTREEITEM hInsertAfter = nullptr;
    TVITEMW item;
};

struct NMTREEVIEWW {
    NMHDR hdr;
    UINT action = 0;
    TVITEMW itemOld;
    TVITEMW itemNew;
    POINT ptDrag{};
};

struct NMTVDISPINFOW {
    NMHDR hdr;
    TVITEMW item;
};

struct TVHITTESTINFO {
    POINT pt{};
    UINT flags = 0;
    HTREEITEM hItem = nullptr;
};

struct NMCUSTOMDRAW {
    NMHDR hdr;
    DWORD dwDrawStage = 0;
    CDC* hdc = nullptr;
    RECT rc{};
    DWORD_PTR dwItemSpec = 0;
    UINT uItemState = 0;
    LPARAM lItemlParam = 0;
};

struct NMTVCUSTOMDRAW {
    NMCUSTOMDRAW nmcd;
    COLORREF clrText = CLR_DEFAULT;
    COLORREF clrTextBk = CLR_DEFAULT;
    int iLevel = 0;
};

/// Sort call-back: the two items' data and the caller's value; negative puts the first before.
using PFNTVCOMPARE = int (*)(LPARAM, LPARAM, LPARAM);

/// One item of the control.
struct TREEITEM_RECORD {
    TREEITEM_RECORD* parent = nullptr;
    std::vector<TREEITEM_RECORD*> children;
    std::u16string text;
    bool textCallback = false;
    int image = 0;
    int selectedImage = 0;
    int childCount = 0; // I_CHILDRENCALLBACK asks
    UINT state = 0;
    LPARAM lParam = 0;
    int integral = 1;
    mutable int row = 0;
    bool quiet = false; // in a block of InsertItems the view has not been told of yet
    bool live = false;  // an item of its control, not a free record of the control's blocks

};

namespace orquil::widgets {

class CTreeViewModel : public QAbstractItemModel {
public:
    explicit CTreeViewModel(CTreeCtrl* owner) : m_owner(owner) {}
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    QModelIndex IndexOf(HTREEITEM item) const;
    static HTREEITEM ItemOf(const QModelIndex& index);
    void BeginInsert(HTREEITEM parent, int row, int count = 1);
    void EndInsert();
    void BeginRemove(HTREEITEM parent, int row);
    void EndRemove();
    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }
    /// Runs a change of the order of items, keeping the view's persistent indexes on their items.
    void Reorder(const std::function<void()>& change);
    void ItemChanged(HTREEITEM item);

private:
    CTreeCtrl* m_owner;
};

class CTreeViewDelegate : public QStyledItemDelegate {
public:
    explicit CTreeViewDelegate(CTreeCtrl* owner) : m_owner(owner) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    CTreeCtrl* m_owner;
};

class CTreeView;

} // namespace orquil::widgets

class CTreeCtrl : public CWnd {
public:
    explicit CTreeCtrl(QWidget* parent = nullptr);
    ~CTreeCtrl() override;

    /// Makes the window (handle, id, geometry) with tree-view styles.
    BOOL CreateTree(DWORD style, const RECT& rect, QWidget* parent, int id);
    DWORD GetStyle() const { return m_style; }
    void ModifyStyle(DWORD remove, DWORD add);

    // Items.
    HTREEITEM InsertItem(const TVINSERTSTRUCTW& insert);
    HTREEITEM InsertItem(const std::u16string& text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    /// Inserts the items as one block under the parent after `after` (TVI_FIRST, TVI_LAST or a
    /// child of the parent; TVI_SORT is refused: the caller orders the block). The view hears of
    /// the block once, so a large listing is laid out once. `fill` runs for each new item (with its
    /// index in `items`) before the view sees it and may only insert children under it, which go
    /// in with the block. The new items in order; none when the parent is not an item.
    std::vector<HTREEITEM> InsertItems(HTREEITEM parent, HTREEITEM after, const std::vector<TVITEMW>& items,
                                       const std::function<void(HTREEITEM item, size_t index)>& fill = {});
    /// Removes the item with its subtree, children first (TVN_DELETEITEM for each). TVI_ROOT
    /// removes every item.
    BOOL DeleteItem(HTREEITEM item);
    BOOL DeleteAllItems() { return DeleteItem(TVI_ROOT); }
    BOOL GetItem(TVITEMW* item) const;
    BOOL SetItem(const TVITEMW& item);
    BOOL SetItemState(HTREEITEM item, UINT state, UINT mask);
    UINT GetItemState(HTREEITEM item, UINT mask) const;
    LPARAM GetItemData(HTREEITEM item) const;
    BOOL SetItemData(HTREEITEM item, LPARAM data);
    /// The item's text, asked through TVN_GETDISPINFO for a callback item.
    std::u16string GetItemText(HTREEITEM item) const;
    BOOL SetItemText(HTREEITEM item, const std::u16string& text);
    /// Whether the item has children or says it may have (child count callback included).
    BOOL ItemHasChildren(HTREEITEM item) const;
    int GetCount() const { return m_count; }
    /// A live item of this control (never reads a removed one).
    bool IsItem(HTREEITEM item) const;
    /// The children of an item (TVI_ROOT: the top level) by position.
    int GetChildCount(HTREEITEM parent) const;
    HTREEITEM GetChildAt(HTREEITEM parent, int index) const;

    HTREEITEM GetNextItem(HTREEITEM item, UINT code) const;
    HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
    HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUS); }
    HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
    HTREEITEM GetSelectedItem() const { return m_caret; }
    HTREEITEM GetDropHilightItem() const { return m_dropHilite; }
    HTREEITEM GetFirstVisibleItem() const { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
    HTREEITEM GetNextVisibleItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXTVISIBLE); }

    /// TVGN_CARET moves the caret (TVN_SELCHANGING may veto, TVN_SELCHANGED follows);
    /// TVGN_DROPHILITE sets the drop highlight; TVGN_FIRSTVISIBLE scrolls.
    BOOL Select(HTREEITEM item, UINT code, UINT action = TVC_UNKNOWN);
    BOOL SelectItem(HTREEITEM item) { return Select(item, TVGN_CARET); }
    BOOL SelectDropTarget(HTREEITEM item) { return Select(item, TVGN_DROPHILITE); }
    /// Expands or collapses; TVN_ITEMEXPANDING first (a non-zero answer cancels), TVN_ITEMEXPANDED
    /// after. FALSE when nothing changed.
    BOOL Expand(HTREEITEM item, UINT code);
    BOOL EnsureVisible(HTREEITEM item);
    BOOL SortChildrenCB(HTREEITEM parent, PFNTVCOMPARE compare, LPARAM value);
    BOOL SortChildren(HTREEITEM parent);

    // Geometry, in client coordinates of the viewport.
    /// The whole row, or with textOnly the label's rectangle; FALSE when the item is not shown.
    BOOL GetItemRect(HTREEITEM item, RECT* rect, BOOL textOnly) const;
    HTREEITEM HitTest(TVHITTESTINFO* info) const;
    HTREEITEM HitTest(POINT point, UINT* flags = nullptr) const;
    UINT GetIndent() const;
    void SetIndent(UINT indent);
    int GetItemHeight() const;
    int GetVisibleCount() const;
    int GetScrollPos(int bar) const;

    // Colours (CLR_DEFAULT restores the system's).
    COLORREF SetBkColor(COLORREF colour);
    COLORREF GetBkColor() const { return m_bkColour; }
    COLORREF SetTextColor(COLORREF colour);
    COLORREF GetTextColor() const { return m_textColour; }
    COLORREF SetLineColor(COLORREF colour);
    COLORREF GetLineColor() const { return m_lineColour; }

    // Images: system image-list indexes; the icon of an index comes from the provider.
    using IconProvider = std::function<QIcon(int index)>;
    static void SetIconProvider(IconProvider provider);
    static QIcon IconForIndex(int index);
    /// Background of the normal image list (CLR_DEFAULT for none): icons are drawn over it.
    void SetImageBkColor(COLORREF colour) { m_imageBkColour = colour; }
    COLORREF GetImageBkColor() const { return m_imageBkColour; }
    /// Overlay images drawn over an item's icon by its overlay state (index 2: the link arrow).
    static QIcon OverlayIcon(int index);
    /// The state image list (TVSIL_STATE): cells of 16 x 16 pixels side by side. While it is set,
    /// every row keeps a cell before its icon where the image of its state index (bits 12-15) is
    /// drawn; index 0 draws none. A null image removes the list.
    void SetStateImageList(const QImage& strip);
    const QImage& GetStateImageList() const { return m_stateImages; }
    /// The control's own normal image list (TVSIL_NORMAL) in place of the system's: an item's
    /// image index picks an icon of it, an index outside draws none. An empty list detaches it:
    /// rows then keep no icon cell. UseSystemImageList goes back to the system's icons.
    void SetImageList(std::vector<QIcon> icons);
    void UseSystemImageList();
    bool HasOwnImageList() const { return m_ownImages; }
    int IconCellWidth() const;

    // Label editing.
    /// Starts editing (TVN_BEGINLABELEDIT may refuse); the editor, or null.
    QLineEdit* EditLabel(HTREEITEM item);
    QLineEdit* GetEditControl() const { return m_editor; }
    /// Ends editing: TVN_ENDLABELEDIT with the editor's text, or none when cancelled.
    BOOL EndEditLabelNow(BOOL cancel);
    /// Limits the editor's length (0: the system's limit).
    void LimitEditText(int characters);
    /// Keys reach this first while the editor has the focus; TRUE when taken.
    virtual BOOL PreTranslateEditKey(int virtualKey) { (void)virtualKey; return FALSE; }

    /// WM_SETREDRAW: with redraw off the view does not paint.
    void SetRedraw(BOOL redraw);
    BOOL IsRedrawOn() const { return m_redraw; }
    /// Draws no expand buttons of its own (the subclass paints its glyphs instead).
    void SetOwnButtons(bool own) { m_ownButtons = own; }
    bool HasOwnButtons() const { return m_ownButtons; }

    /// Where the last left click of the view ended, the last right press or the last double-click
    /// (viewport coordinates), for NM_CLICK, NM_RCLICK and NM_DBLCLK handlers.
    POINT GetLastClickPoint() const { return m_lastClick; }

    QTreeView* GetView() const;
    QWidget* GetViewport() const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    /// From here on the view's input and focus changes reach no handler: subclasses call it first
    /// in their destructors, while the view may still lose the focus.
    void BeginDestroy();
    bool IsDestroying() const { return m_destroying; }

    // For the view, model and delegate.
    void FillDisplayInfo(HTREEITEM item, UINT mask, TVITEMW& out) const;
    void PaintItem(QPainter* painter, const QStyleOptionViewItem& option, HTREEITEM item);
    void OnViewPaintBegin();
    void OnViewMousePress(QMouseEvent* event);
    void OnViewMouseRelease(QMouseEvent* event);
    void OnViewDoubleClick(QMouseEvent* event);
    bool OnViewKey(QKeyEvent* event);
    void OnViewCurrentChanged(HTREEITEM item);
    void OnViewMouseMove(QMouseEvent* event);
    void ArmDrag(HTREEITEM item, Qt::MouseButton button, POINT point);
    /// TVN_BEGINDRAG or TVN_BEGINRDRAG once a press on an item moved far enough; TRUE when sent.
    BOOL BeginDragFrom(POINT point, Qt::MouseButtons buttons);
    void OnViewLeave();
    void OnViewScrolled();
    void OnViewFocus(bool gained);
    static int Depth(HTREEITEM item);

protected:
    /// The reflected notifications, seen before the parent; TRUE when the notification stops here
    /// (result is then the answer). The base answers none.
    virtual BOOL OnNotify(NMHDR* header, LRESULT* result)
    {
        (void)header;
        (void)result;
        return FALSE;
    }
    /// Sends a notification: the control first, then the parent window.
    LRESULT Notify(NMHDR* header) const;
    /// Mouse and key messages of the view (client coordinates); TRUE when taken.
    virtual BOOL OnTreeMouseMove(UINT flags, POINT point) { (void)flags, (void)point; return FALSE; }
    virtual void OnTreeMouseLeave() {}
    virtual BOOL OnTreeKeyDown(int virtualKey) { (void)virtualKey; return FALSE; }
    virtual BOOL OnTreeKeyUp(int virtualKey) { (void)virtualKey; return FALSE; }
    virtual void OnTreeScroll() {}
    virtual void OnTreeFocus(BOOL gained) { (void)gained; }
    virtual BOOL OnTreeLButtonDown(UINT flags, POINT point) { (void)flags, (void)point; return FALSE; }
    /// The left button's release, before the click is handled; TRUE when taken (no click then).
    virtual BOOL OnTreeLButtonUp(UINT flags, POINT point) { (void)flags, (void)point; return FALSE; }
    virtual void OnTreeDestroy() {}

    void OnSize(int cx, int cy) override;

private:
    friend class orquil::widgets::CTreeViewModel;
    friend class orquil::widgets::CTreeView;

    TREEITEM_RECORD* Parent(HTREEITEM parent) const { return parent == TVI_ROOT || !parent ? m_root.get() : parent; }
    void Renumber(TREEITEM_RECORD* parent) const;
    /// A record filled from the item, not yet live, taken from the control's blocks.
    TREEITEM_RECORD* MakeRecord(const TVITEMW& in, TREEITEM_RECORD* parent);
    TREEITEM_RECORD* NewRecord();
    void FreeRecord(TREEITEM_RECORD* record);
    size_t PositionAfter(TREEITEM_RECORD* parent, HTREEITEM after) const;
    int RowOf(HTREEITEM item) const;
    void DeleteSubtree(HTREEITEM item);
    bool IsVisible(HTREEITEM item) const;
    HTREEITEM NextVisible(HTREEITEM item) const;
    HTREEITEM PrevVisible(HTREEITEM item) const;
    HTREEITEM LastVisibleBelow(HTREEITEM item) const;
    void FillItem(HTREEITEM item, UINT mask, TVITEMW& out) const;
    void SortLevel(TREEITEM_RECORD* parent, const std::function<bool(HTREEITEM, HTREEITEM)>& less);
    QRect RowRect(HTREEITEM item) const;
    QRect TextRect(HTREEITEM item, const QRect& row) const;
    int StateCellWidth() const;
    void FinishEdit(bool cancel);

    std::unique_ptr<TREEITEM_RECORD> m_root;
    QImage m_stateImages;
    std::vector<QIcon> m_images;
    bool m_ownImages = false;
    // Records are made in blocks, not one allocation each, and freed ones are used again; a
    // handle is known for an item by its block, so a removed item's memory is never read.
    struct RecordBlock {
        std::uintptr_t begin = 0;
        std::uintptr_t end = 0;
        TREEITEM_RECORD* records = nullptr;
    };
    std::vector<RecordBlock> m_blocks; // by address
    std::vector<std::unique_ptr<TREEITEM_RECORD[]>> m_blockOwners;
    std::vector<TREEITEM_RECORD*> m_freeRecords;
    TREEITEM_RECORD* m_blockNext = nullptr;
    TREEITEM_RECORD* m_blockEnd = nullptr;
    orquil::widgets::CTreeViewModel* m_model;
    orquil::widgets::CTreeView* m_view;
    orquil::widgets::CTreeViewDelegate* m_delegate;
    DWORD m_style = 0;
    int m_count = 0;
    HTREEITEM m_caret = nullptr;
    HTREEITEM m_dropHilite = nullptr;
    HTREEITEM m_hot = nullptr;
    HTREEITEM m_pressed = nullptr;
    // A press that may become a drag: its item, button and point (none once a drag began).
    HTREEITEM m_dragCandidate = nullptr;
    Qt::MouseButton m_dragButton = Qt::NoButton;
    POINT m_dragFrom{};
    bool m_dragBegan = false;
    bool m_rightPressed = false;
    HTREEITEM m_editItem = nullptr;
    HTREEITEM m_reopenItem = nullptr;
    mutable std::u16string m_dispText;
    QLineEdit* m_editor = nullptr;
    int m_editLimit = 0;
    bool m_ending = false;
    bool m_destroying = false;
    bool m_syncingCurrent = false;
    BOOL m_redraw = TRUE;
    bool m_ownButtons = false;
    LRESULT m_paintRequest = 0;
    POINT m_lastClick{};
    COLORREF m_bkColour = CLR_DEFAULT;
    COLORREF m_textColour = CLR_DEFAULT;
    COLORREF m_lineColour = CLR_DEFAULT;
    COLORREF m_imageBkColour = CLR_DEFAULT;
};
