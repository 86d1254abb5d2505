/*
 * Lays out, paints and hit-tests the items of the task pane: groups, buttons, owner-drawn items
 * and hosted windows. A group finds its children through the pane's tree, adds up their GetExtent
 * heights for its own, and in Draw stacks them below its header in the same order. Draw also
 * stores each item's bounds in content coordinates, before scrolling, and hit tests read them
 * later, so an item must have been drawn before it can be hit. Only hosted windows subtract the
 * scroll position themselves, since they are real widgets rather than painted content.
 */
#include "ui/taskpane/TaskObjects.h"

#include "platform/gdi/GdiPaint.h"
#include "ui/CAlphaBitmap.h"
#include "ui/taskpane/CTaskWnd.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace orquil::taskpane {

namespace {

// Drawing and measuring both take their font here, which keeps measured widths equal to drawn
// ones.
QFont TaskFont(bool bold)
{
    QFont font = QApplication::font();
    if (bold)
        font.setWeight(QFont::Bold);
    return font;
}

QColor TaskColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

/// A painter over whatever the context draws into; restores the context's painter state after.
class TaskPainter {
public:
    explicit TaskPainter(CDC* dc)
    {
        // A context over an image gets a painter of its own; otherwise the context's painter is
        // borrowed and its state saved. An image accepts one active painter at a time, so keep
        // these objects in short scopes.
        if (QImage* image = dc->GetImage()) {
            m_own.emplace(image);
            m_painter = &*m_own;
        } else if ((m_painter = dc->GetPainter())) {
            m_painter->save();
        }
    }
    ~TaskPainter()
    {
        // Only a borrowed painter was saved; an own one ends with the optional.
        if (!m_own && m_painter)
            m_painter->restore();
    }
    // A copy would restore the borrowed painter twice.
    TaskPainter(const TaskPainter&) = delete;
    TaskPainter& operator=(const TaskPainter&) = delete;
    QPainter* operator->() { return m_painter; }
    // False when the context has neither image nor painter; test it before using the arrow.
    explicit operator bool() const { return m_painter != nullptr; }

private:
    std::optional<QPainter> m_own;
    QPainter* m_painter = nullptr;
};

void DrawAlphaIcon(CDC* dc, HBITMAP bitmap, int x, int y, int mode)
{
    if (!bitmap)
        return;
    DIBSECTION ds;
    // GetObject fills a whole DIBSECTION only for a DIB section; another kind of bitmap returns a
    // smaller size and is not drawn.
    if (GetObject(bitmap, sizeof(ds), &ds) != sizeof(ds))
        return;
    CAlphaBitmap drawer;
    drawer.Draw(dc, 0, 0, ds.dsBm.bmWidth, std::abs(ds.dsBm.bmHeight), x, y, bitmap, mode, FALSE, 255);
}

// Gives 0 for a null bitmap or one that is not a DIB section, which makes ImageShift 0 as well.
int BitmapWidth(HBITMAP bitmap)
{
    DIBSECTION ds;
    if (!bitmap || GetObject(bitmap, sizeof(ds), &ds) != sizeof(ds))
        return 0;
    return ds.dsBm.bmWidth;
}

void HorizontalGradient(CDC* dc, const RECT& r, COLORREF a, COLORREF b)
{
    TRIVERTEX v[2];
    v[0] = TRIVERTEX{r.left, r.top, GradientChannel(GetRValue(a)), GradientChannel(GetGValue(a)),
                     GradientChannel(GetBValue(a)), 0};
    v[1] = TRIVERTEX{r.right, r.bottom, GradientChannel(GetRValue(b)), GradientChannel(GetGValue(b)),
                     GradientChannel(GetBValue(b)), 0};
    // The indices name the upper left and lower right vertices of the array above.
    GRADIENT_RECT gr{0, 1};
    GradientFill(dc, v, 2, &gr, 1, GRADIENT_FILL_RECT_H);
}

} // namespace

WORD GradientChannel(BYTE c)
{
    // Gradient vertices use 16-bit channels, with 255 becoming 65280 (0xFF00) and 128 becoming
    // 32768. Adding 0.5 rounds, so a floating-point result just under a whole number does not lose
    // one.
    return static_cast<WORD>(static_cast<int>(c / 255.0 * 65280.0 + 0.5));
}

void DrawFocusDots(CDC* dc, const RECT& r, COLORREF color)
{
    if (!dc || r.right < r.left || r.bottom < r.top)
        return;
    auto dot = [&](int x, int y) {
        // A dot is set where x and y are both even or both odd. The pattern hangs on absolute
        // coordinates, so it runs on evenly around the corners: row 4 has dots at x = 10, 12, 14
        // and row 5 at 11, 13.
        if (((x ^ y) & 1) != 0)
            return;
        FillSolidRect(dc, RECT{x, y, x + 1, y + 1}, color);
    };
    // Right and bottom are drawn inclusively here, unlike the usual RECT, so the frame reaches one
    // pixel past the rectangle.
    for (int x = r.left; x <= r.right; ++x) {
        dot(x, r.top);
        dot(x, r.bottom);
    }
    for (int y = r.top; y <= r.bottom; ++y) {
        dot(r.left, y);
        dot(r.right, y);
    }
}

// Draws one line, shortened with an ellipsis if needed and centred vertically, and returns its
// box, which buttons keep as their hit area. In a row 27 high with a font 15 high, the line starts
// 6 below the top and the box ends at 21, while the box's top stays that of the row. Without room
// the box is empty and nothing is drawn.
RECT DrawTaskText(CDC* dc, const RECT& rect, const QString& text, COLORREF color, bool bold)
{
    const QFont font = TaskFont(bold);
    const QFontMetrics fm(font);
    const int width = std::max<int>(0, rect.right - rect.left);
    const QString shown = fm.elidedText(text, Qt::ElideRight, width);
    const int lineTop = rect.top + (rect.bottom - rect.top - fm.height()) / 2;
    RECT measured{rect.left, rect.top, rect.left + std::min(width, fm.horizontalAdvance(shown)), lineTop + fm.height()};
    TaskPainter p(dc);
    if (p && width > 0) {
        p->setFont(font);
        p->setPen(TaskColor(color));
        p->drawText(QRect(rect.left, lineTop, width, fm.height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                    shown);
    }
    return measured;
}

// The full width of the text, before any shortening.
int MeasureTaskText(const QString& text, bool bold)
{
    return QFontMetrics(TaskFont(bold)).horizontalAdvance(text);
}

} // namespace orquil::taskpane

using orquil::taskpane::DrawFocusDots;
using orquil::taskpane::DrawTaskText;
using orquil::taskpane::MeasureTaskText;
using orquil::taskpane::DrawAlphaIcon;
using orquil::taskpane::BitmapWidth;
using orquil::taskpane::HorizontalGradient;
using orquil::taskpane::TaskColor;
using orquil::taskpane::TaskPainter;

// Items -----------------------------------------------------------------------------------------------

CTaskObject::CTaskObject(CTaskWnd* owner)
    : window(owner), enabled(owner->GetDefaultEnabled()), visible(owner->GetDefaultVisible()),
      style(owner->GetStyle(0)), noBodyFrame(owner->GetDefaultNoFrame())
{
}

CTaskObject::~CTaskObject()
{
    // The item owns its image, so a picture handed to a group must not be deleted by the caller.
    if (image)
        DeleteObject(image);
}

int CTaskObject::SetVisible(int flag)
{
    // Compares truth values, so going from 1 to 2 is no change. CTaskWindow relies on this result
    // to decide whether to touch its widget.
    const int changed = (flag != 0) != (visible != 0);
    visible = flag;
    return changed;
}

int CTaskObject::HitTestBounds(POINT pt) const
{
    // Tests the box stored by the last Draw, with right and bottom excluded, against a point in
    // content coordinates.
    return enabled && visible && pt.x >= bounds.left && pt.x < bounds.right && pt.y >= bounds.top &&
           pt.y < bounds.bottom;
}

CTaskGroup::CTaskGroup(CTaskWnd* owner, const QString& text, int special, HBITMAP picture)
    : CTaskObject(owner), caption(text)
{
    // Overrides the pane's default for new items: a group starts enabled even when that default is
    // off.
    enabled = 1;
    style = owner->GetStyle(special);
    image = picture;
}

int CTaskGroup::ImageShift() const
{
    const int w = BitmapWidth(image);
    const int header = window->GetHeaderHeight();
    // A picture wider than the header is high pushes the header down so that it can stand out
    // above it: width 32 and header 24 give 9. The width serves as the height too, which suits
    // square pictures.
    return w > header ? w - header + 1 : 0;
}

// Must agree with the stacking in Draw. With a header of 24, no shift and two visible rows of 22,
// an open group is 44 + 1 + 24 = 69 high; the extra 1 is the bottom line of the body frame.
// Closed, it is header and shift alone.
RECT CTaskGroup::GetExtent()
{
    int height = 0;
    if (expanded) {
        NAryTree<CTaskObject>* tree = window->GetTree();
        for (int id = tree->GetFirstChild(ownId); id; id = tree->GetNextSibling(id)) {
            CTaskObject* child = tree->GetItem(id);
            if (child && child->visible) {
                const RECT e = child->GetExtent();
                height += e.bottom - e.top;
            }
        }
        height += 1;
    }
    height += window->GetHeaderHeight() + ImageShift();
    return RECT{0, 0, window->GetClientWidth(), height};
}

void CTaskGroup::Draw(CDC* dc, RECT* rect)
{
    const int headerHeight = window->GetHeaderHeight();
    const int shift = ImageShift();
    RECT h{rect->left, rect->top + shift, rect->right, rect->top + headerHeight + shift};
    RECT t{h.left + 5, h.top, h.right - 5, h.bottom};
    // Only the header, less 5 pixels on either side, reacts to the mouse; children are tested
    // through their own bounds.
    bounds = t;
    NAryTree<CTaskObject>* tree = window->GetTree();

    bool anyVisible = false;
    for (int id = tree->GetFirstChild(ownId); id && !anyVisible; id = tree->GetNextSibling(id)) {
        CTaskObject* child = tree->GetItem(id);
        anyVisible = child && child->visible;
    }
    if (expanded && anyVisible && !noBodyFrame) {
        // The body starts one pixel inside the header, which is drawn later and covers the top
        // frame line. The white fill followed by a fill one pixel smaller leaves a white frame.
        const RECT body{rect->left, t.bottom - 1, rect->right, rect->bottom};
        FillSolidRect(dc, body, RGB(255, 255, 255));
        FillSolidRect(dc, RECT{body.left + 1, body.top + 1, body.right - 1, body.bottom - 1}, style->bodyColor);
    }

    // The header with only its top corners rounded: drawn aside, then copied through the shape.
    const int hw = h.right - h.left;
    const int hh = h.bottom - h.top;
    if (hw > 0 && hh > 0) {
        QImage header(hw, hh, QImage::Format_RGB32);
        CDC headerDc(&header);
        const RECT local{0, 0, hw, hh};
        if (style->splitHeader) {
            // The flat part takes the odd pixel: a header 101 wide splits into 51 flat and 50
            // gradient.
            const int split = hw - hw / 2;
            FillSolidRect(&headerDc, RECT{0, 0, split, hh}, style->headerColorA);
            HorizontalGradient(&headerDc, RECT{split, 0, hw, hh}, style->headerColorA, style->headerColorB);
        } else {
            HorizontalGradient(&headerDc, local, style->headerColorA, style->headerColorB);
        }
        const int radius = window->GetCornerRadius();
        QPainterPath shape;
        shape.addRoundedRect(QRectF(h.left, h.top, hw + 1, hh), radius / 2.0, radius / 2.0);
        // This second rectangle squares off the bottom corners. The two shapes overlap, so winding
        // fill is needed: the default odd-even rule would cut the overlap out of the clip.
        shape.addRect(QRectF(h.left, h.top + radius, hw, hh - radius));
        shape.setFillRule(Qt::WindingFill);
        TaskPainter p(dc);
        if (p) {
            p->setRenderHint(QPainter::Antialiasing, false);
            p->setClipPath(shape);
            p->drawImage(h.left, h.top, header);
        }
    }

    // A group that cannot collapse does nothing on a click, so it shows no hover colours either.
    const bool hot = (state & kStateHot) && collapsible;
    const COLORREF textColor = hot ? style->headerHotText : style->headerText;
    if (collapsible) {
        HBITMAP icon = expanded ? style->expandedIcon : style->collapsedIcon;
        DrawAlphaIcon(dc, icon, h.left, h.top + hh / 2 - 8, CAlphaBitmap::Normal);
    }
    RECT text = t;
    // The header box t already adds 5, so the caption starts 15 from the left edge, or 44 with
    // both a picture and a collapse icon (5 + 10 + 24 + 5).
    text.left += 10;
    if (image)
        text.left += 24;
    if (collapsible)
        text.left += 5;
    DrawTaskText(dc, text, caption, textColor, true);
    if (collapsible && (state & kStateFocus))
        DrawFocusDots(dc, RECT{bounds.left - 2, bounds.top + 2, bounds.right + 2, bounds.bottom - 2},
                      GetSysColor(COLOR_WINDOWTEXT));
    if (image) {
        const int w = BitmapWidth(image);
        // A shifted header has the picture standing on its bottom edge and rising above its top; a
        // smaller picture is centred in it.
        const int top = shift ? h.bottom - w : h.top + headerHeight / 2 - w / 2;
        DrawAlphaIcon(dc, image, h.left, top, hot ? CAlphaBitmap::Dark : CAlphaBitmap::Normal);
    }

    int y = rect->top + headerHeight + shift;
    for (int id = tree->GetFirstChild(ownId); id; id = tree->GetNextSibling(id)) {
        CTaskObject* child = tree->GetItem(id);
        if (!child || !child->visible)
            continue;
        const RECT e = child->GetExtent();
        // Inset by one pixel on each side to keep the frame's side lines visible.
        RECT r{rect->left + 1, y, rect->right - 1, y + (e.bottom - e.top)};
        y = r.bottom;
        // Leaving out Draw is enough for painted children, but a hosted window would stay on the
        // screen, so a child still marked visible in a closed group is told to hide.
        if (expanded)
            child->Draw(dc, &r);
        else
            child->Hide();
    }
}

void CTaskGroup::Activate()
{
    if (collapsible)
        SetExpanded(!expanded);
}

int CTaskGroup::HitTest(POINT pt) const
{
    return HitTestBounds(pt);
}

void CTaskGroup::SetExpanded(int flag)
{
    expanded = flag;
    NAryTree<CTaskObject>* tree = window->GetTree();
    // Overwrites the visible flag of each child: closing clears it, and opening sets it only if
    // the pane's default is visible. A child hidden on its own is therefore shown again after
    // closing and opening.
    const int show = flag && window->GetDefaultVisible() ? 1 : 0;
    for (int id = tree->GetFirstChild(ownId); id; id = tree->GetNextSibling(id)) {
        if (CTaskObject* child = tree->GetItem(id))
            child->SetVisible(show);
    }
    // The flags above must be settled first, because the pane goes by them when it shows hosted
    // windows again.
    window->RepaintHostedWindows();
    window->Invalidate();
}

CTaskButton::CTaskButton(CTaskWnd* owner, int command, const QString& text, int indent, HINSTANCE module, int iconId)
    : CTaskObject(owner), caption(text), iconIndent(indent)
{
    commandId = command;
    // The id -1 means no icon. Any other id forces the indent, whatever the loader returns, so the
    // caption stays in line with its neighbours.
    if (iconId != -1) {
        CAlphaBitmap loader;
        icon = loader.LoadIconResource(module, static_cast<UINT>(iconId), 16, 16, FALSE);
        iconIndent = 1;
    }
}

CTaskButton::~CTaskButton()
{
    if (icon)
        DeleteObject(icon);
}

void CTaskButton::Draw(CDC* dc, RECT* rect)
{
    const int margin = window->GetMargin();
    RECT c{rect->left + margin, rect->top, rect->right - margin, rect->bottom};
    if (iconIndent)
        c.left += 20;
    const bool hot = (state & kStateHot) != 0;
    const COLORREF color = enabled ? (hot ? style->itemHotText : style->itemText) : style->disabledText;
    // The hit area is the drawn text, not the whole row, so the space to its right does not react.
    bounds = DrawTaskText(dc, c, caption, color, false);
    if (hot)
        FillSolidRect(dc, RECT{bounds.left, bounds.bottom, bounds.right, bounds.bottom + 1}, style->itemHotText);
    if (state & kStateFocus)
        DrawFocusDots(dc, bounds, GetSysColor(COLOR_WINDOWTEXT));
    if (icon) {
        // Widened only after the underline and focus dots, which should span the text alone. With
        // rect left 1 and margin 7 the text starts at 28, and the hit area then begins at 8.
        bounds.left -= 20;
        const int mode = !enabled ? CAlphaBitmap::Grey : hot ? CAlphaBitmap::Dark : CAlphaBitmap::Normal;
        DrawAlphaIcon(dc, icon, rect->left, rect->top + 3, mode);
    }
}

void CTaskButton::Activate()
{
    window->PostCommand(commandId);
}

RECT CTaskButton::GetExtent()
{
    // The width leaves out indent and icon; a group uses only the height.
    return RECT{0, 0, MeasureTaskText(caption, false), window->GetButtonHeight()};
}

CTaskOwnerDraw::CTaskOwnerDraw(CTaskWnd* owner, ITaskItemDrawer* itemDrawer) : CTaskObject(owner), drawer(itemDrawer) {}

void CTaskOwnerDraw::Draw(CDC* dc, RECT* rect)
{
    bounds = *rect;
    if (drawer)
        drawer->DrawItem(dc, *rect);
}

RECT CTaskOwnerDraw::GetExtent()
{
    // Without a drawer the item takes up no height.
    return RECT{0, 0, 1, drawer ? drawer->GetItemHeight() : 0};
}

// In this initializer window is the widget passed in; in the other methods it is the pane.
CTaskWindow::CTaskWindow(CTaskWnd* owner, QWidget* window) : CTaskObject(owner), hosted(window) {}

int CTaskWindow::SetVisible(int flag)
{
    const int changed = CTaskObject::SetVisible(flag);
    // The widget is touched only on a real change.
    if (changed && hosted)
        hosted->setVisible(flag != 0);
    return changed;
}

void CTaskWindow::Draw(CDC*, RECT* rect)
{
    bounds = *rect;
    if (!hosted)
        return;
    // The widget is placed in client coordinates, so the scroll offset comes off here: top 300 at
    // scroll position 120 becomes 180. It is stretched to the row's width, while its height stays
    // its own, since GetExtent supplied it.
    hosted->setGeometry(rect->left, rect->top - window->GetScrollPos(), rect->right - rect->left,
                        rect->bottom - rect->top);
    hosted->show();
}

void CTaskWindow::Hide()
{
    // Leaves the visible flag alone, so the next Draw in an open group brings the widget back.
    if (hosted)
        hosted->hide();
}

RECT CTaskWindow::GetExtent()
{
    // Reads the widget's current height, so a widget that was resized changes the layout the next
    // time extents are taken.
    return hosted ? RECT{0, 0, hosted->width(), hosted->height()} : RECT{};
}
