#pragma once
// What a task pane holds: groups, link-style buttons, owner-drawn items and hosted windows. Each item
// draws itself into the pane's off-screen context, reports its size and answers hit tests; the pane
// (CTaskWnd) lays them out, routes input and owns them through its item tree.

#include "platform/gdi/CDC.h"

#include <QString>

class CTaskWnd;
class QWidget;

/// Colours and flags of one look of the pane's groups.
struct TaskPaneStyle {
    int splitHeader = 1;
    COLORREF headerColorA = 0;
    COLORREF headerColorB = 0;
    COLORREF bodyColor = 0;
    COLORREF itemText = 0;
    COLORREF itemHotText = 0;
    COLORREF disabledText = 0;
    COLORREF headerText = 0;
    COLORREF headerHotText = 0;
    int alternateIcons = 0;
    /// 16 x 16 alpha images owned by the pane.
    HBITMAP expandedIcon = nullptr;
    HBITMAP collapsedIcon = nullptr;
};

/// What an owner-drawn item asks of its owner.
class ITaskItemDrawer {
public:
    virtual ~ITaskItemDrawer() = default;
    virtual int GetItemHeight() = 0;
    virtual void DrawItem(CDC* dc, const RECT& rect) = 0;
};

class CTaskObject {
public:
    enum Type { Button = 0, Group = 1, OwnerDraw = 2, Window = 3 };
    static constexpr int kStateHot = 0x01;
    static constexpr int kStateFocus = 0x10;

    explicit CTaskObject(CTaskWnd* window);
    virtual ~CTaskObject();
    CTaskObject(const CTaskObject&) = delete;
    CTaskObject& operator=(const CTaskObject&) = delete;

    /// 1 when the flag changed.
    virtual int SetVisible(int visible);
    virtual int GetType() const = 0;
    virtual void Draw(CDC* dc, RECT* rect) { (void)dc, (void)rect; }
    /// Called in place of Draw for items that are not shown.
    virtual void Hide() {}
    virtual void Activate() {}
    virtual int HitTest(POINT point) const { (void)point; return 0; }
    virtual int CanFocus() const { return 1; }
    virtual RECT GetExtent() { return RECT{}; }

    CTaskWnd* window;
    int enabled;
    int visible;
    RECT bounds{};
    int state = 0;
    int commandId = 0;
    const TaskPaneStyle* style;
    HBITMAP image = nullptr;
    int noBodyFrame;

protected:
    int HitTestBounds(POINT point) const;
};

class CTaskGroup : public CTaskObject {
public:
    CTaskGroup(CTaskWnd* window, const QString& caption, int special, HBITMAP image);

    int GetType() const override { return Group; }
    void Draw(CDC* dc, RECT* rect) override;
    void Activate() override;
    int HitTest(POINT point) const override;
    RECT GetExtent() override;
    /// Shows or hides the children with the flag, repaints the hosted windows and the pane.
    void SetExpanded(int expanded);

    int collapsible = 1;
    int ownId = 0;
    QString caption;
    int expanded = 1;

private:
    /// The amount the header moves down for an image wider than the header is high.
    int ImageShift() const;
};

class CTaskButton : public CTaskObject {
public:
    /// An icon id other than -1 loads that 16 x 16 32-bit icon of the bundle and indents the caption.
    CTaskButton(CTaskWnd* window, int commandId, const QString& caption, int iconIndent, HINSTANCE module,
                int iconId);
    ~CTaskButton() override;

    int GetType() const override { return Button; }
    void Draw(CDC* dc, RECT* rect) override;
    void Activate() override;
    int HitTest(POINT point) const override { return HitTestBounds(point); }
    RECT GetExtent() override;

    QString caption;
    HBITMAP icon = nullptr;
    int iconIndent;
};

class CTaskOwnerDraw : public CTaskObject {
public:
    CTaskOwnerDraw(CTaskWnd* window, ITaskItemDrawer* drawer);

    int GetType() const override { return OwnerDraw; }
    void Draw(CDC* dc, RECT* rect) override;
    int HitTest(POINT point) const override { return HitTestBounds(point); }
    RECT GetExtent() override;

    ITaskItemDrawer* drawer;
};

class CTaskWindow : public CTaskObject {
public:
    CTaskWindow(CTaskWnd* window, QWidget* hosted);

    int GetType() const override { return Window; }
    int SetVisible(int visible) override;
    void Draw(CDC* dc, RECT* rect) override;
    void Hide() override;
    int HitTest(POINT point) const override { return HitTestBounds(point); }
    RECT GetExtent() override;

    QWidget* hosted;
};

namespace orquil::taskpane {

/// The dotted frame of focused items: along each edge (end points included) every pixel whose
/// coordinates are both even or both odd.
void DrawFocusDots(CDC* dc, const RECT& rect, COLORREF color);
/// The 16-bit channel value of a gradient vertex: round(c / 255 x 65280).
WORD GradientChannel(BYTE c);
/// Text drawn single line, vertically centred, cut with an ellipsis; answers the measured bounds
/// (left and top of the rectangle, the text's width up to the rectangle's, the line's bottom).
RECT DrawTaskText(CDC* dc, const RECT& rect, const QString& text, COLORREF color, bool bold);
/// Width of a caption in the pane's font.
int MeasureTaskText(const QString& text, bool bold);

} // namespace orquil::taskpane
