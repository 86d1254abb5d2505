#pragma once
// The program's task pane: a scrollable child window that stacks collapsible groups of link-style
// buttons, owner-drawn items and hosted child windows. It paints through an off-screen context,
// reports button clicks to its parent as WM_COMMAND and asks the parent to present its vertical
// scroll state with WM_USER+100 before every paint; a parent that answers 0 leaves the pane to show
// its own bar.

#include "platform/widgets/CWnd.h"
#include "ui/taskpane/NAryTree.h"
#include "ui/taskpane/TaskObjects.h"

#include <QString>

class QScrollBar;

template <class T> using NAryTree = orquil::taskpane::NAryTree<T>;

/// The pane's background settings.
struct TaskPaneBackground {
    int gradient = 1;
    COLORREF top = 0;
    COLORREF bottom = 0;
    int noFrame = 0;
};

class CTaskWnd : public CWnd {
public:
    /// No item, for the focus, hover and pressed items.
    static constexpr int kNone = 0x0FFFFFFF;
    static constexpr int kControlId = 1000;
    /// Sent to the parent before every paint: the parent presents the scroll state.
    static constexpr unsigned kPresentScrollMessage = WM_USER + 100;
    static constexpr int kLineStep = 50;
    static constexpr int kIndexBuckets = 2729;

    CTaskWnd();
    ~CTaskWnd() override;

    /// Makes the window a visible child of the parent, id 1000, of empty size.
    BOOL Create(QWidget* parent);

    int AddGroup(const QString& caption, int special, HBITMAP image, int afterId);
    /// The caption is a string of the bundle.
    int AddGroup(HINSTANCE module, UINT stringId, int special, HBITMAP image, int afterId);
    int AddButton(int parentId, int commandId, const QString& caption, int iconIndent, HINSTANCE module, int iconId);
    int AddButton(int parentId, int commandId, UINT stringId, int iconIndent, HINSTANCE module, int iconId);
    int AddOwnerDrawItem(int parentId, ITaskItemDrawer* drawer);
    /// The window becomes a child of the pane (not owned).
    int AddWindow(int parentId, QWidget* window);

    int SetGroupCaption(int id, const QString& caption);
    int SetGroupCaption(int id, HINSTANCE module, UINT stringId);
    QString GetGroupCaption(int id);
    QWidget* GetItemWindow(int id);
    int ReplaceItemWindow(int id, QWidget* window);
    int GetFirstGroup();
    int GetFirstItem(int groupId);
    int GetNextItem(int id);
    int GetCommandId(int id);
    int RemoveItem(int id);
    int RemoveAll();
    int ShowItem(int id, int visible, int withChildren);
    int IsItemVisible(int id);
    int IsItemEnabled(int id);
    int EnableItem(int id, int enabled);
    int ExpandGroup(int id, int expand);
    int IsGroupExpanded(int id);
    int IsGroupCollapsible(int id);
    int SetGroupCollapsible(int id, int collapsible);
    int LockRedraw();
    int UnlockRedraw();
    void Refresh();
    void SetDefaultVisible(int v) { m_defaultVisible = v; }
    int GetDefaultVisible() const { return m_defaultVisible; }
    void SetDefaultEnabled(int v) { m_defaultEnabled = v; }
    int GetDefaultEnabled() const { return m_defaultEnabled; }
    int SetFocusItem(int id);
    TaskPaneBackground GetBackground() const { return m_background; }
    TaskPaneStyle GetNormalStyle() const { return m_normalStyle; }
    TaskPaneStyle GetSpecialStyle() const { return m_specialStyle; }
    /// Takes the colours and flags (not the icons of the records) and loads fresh icons.
    void SetColors(const TaskPaneBackground& background, const TaskPaneStyle& normal, const TaskPaneStyle& special);

    // What the items read.
    int GetHeaderHeight() const { return m_headerHeight; }
    int GetMargin() const { return m_margin; }
    int GetCornerRadius() const { return m_cornerRadius; }
    int GetScrollPos() const { return m_scrollOffset; }
    int GetClientWidth() const;
    int GetClientHeight() const;
    /// The height of a button row: the menu height x 9 / 8.
    int GetButtonHeight() const;
    const TaskPaneStyle* GetStyle(int special) const { return special ? &m_specialStyle : &m_normalStyle; }
    int GetDefaultNoFrame() const { return m_background.noFrame; }
    NAryTree<CTaskObject>* GetTree() { return &m_tree; }
    /// Shows again every hosted window that is visible (after a group opened or closed).
    void RepaintHostedWindows();
    /// Posts a command of a button to the parent.
    void PostCommand(int commandId);

    // State, for the owner and for tests.
    int GetFocusItem() const { return m_focusItem; }
    int GetHoverItem() const { return m_hoverItem; }
    int GetContentHeight();
    /// The vertical scroll state as the parent presents it: range 0..max, page, position.
    void GetScrollState(int* max, int* page, int* pos) const;
    /// The item at a client point (the scroll offset added), or kNone.
    int HitTest(POINT point);
    /// The icon ids a style's icons were loaded from.
    int GetExpandedIconId(int special) const { return special ? m_iconIds[2] : m_iconIds[0]; }
    int GetCollapsedIconId(int special) const { return special ? m_iconIds[3] : m_iconIds[1]; }
    QScrollBar* GetScrollBar() const { return m_vScroll; }

    /// The horizontal DPI the icons are chosen by (tests); 0 goes back to the screen's.
    static void SetIconDpiForTest(int dpi);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnPaint(CDC* dc) override;
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int AddItem(int parentId, CTaskObject* item);
    void UpdateScrollRange();
    void OnVScroll(int code, int trackPos);
    void OnMouseMove(POINT point);
    void OnLButtonDown(POINT point);
    void OnLButtonUp();
    void OnKeyDown(int key);
    void OnKillFocus();
    void SetHover(int id);
    void LoadIcons();
    void DestroyIcons();
    bool Qualifies(int id);
    bool FocusFirstChild(int groupId);
    bool FocusLastChild(int groupId);
    bool FocusSibling(int id, bool next);
    bool FocusGroup(int id, bool next);
    void MoveFocus(int id);
    CTaskGroup* GetGroup(int id);
    void PresentScrollBar();

    orquil::taskpane::NAryTree<CTaskObject> m_tree;
    int m_focusItem = kNone;
    int m_hoverItem = kNone;
    int m_pressedItem = kNone;
    int m_redrawLock = 0;
    int m_scrollOffset = 0;
    int m_tracking = 0;
    int m_defaultVisible = 1;
    int m_defaultEnabled = 1;
    TaskPaneBackground m_background;
    TaskPaneStyle m_normalStyle;
    TaskPaneStyle m_specialStyle;
    int m_headerHeight;
    int m_cornerRadius = 5;
    int m_margin = 7;
    int m_iconIds[4] = {};
    QScrollBar* m_vScroll = nullptr;
    int m_scrollMax = 0;
    bool m_ownBar = false;
};
