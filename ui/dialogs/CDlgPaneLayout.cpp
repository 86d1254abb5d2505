#include "ui/dialogs/CDlgPaneLayout.h"

#include "core/ui/DialogTemplates.h"

#include <algorithm>

namespace {

// The side a pane's flags split off: the first of top, bottom, left, right that is set.
int PaneSide(int flags)
{
    for (int side : {CDlgPaneLayout::kTop, CDlgPaneLayout::kBottom, CDlgPaneLayout::kLeft, CDlgPaneLayout::kRight}) {
        if (flags & side)
            return side;
    }
    return 0;
}

// One axis of a control: its two edges from the anchors, offsets and per mille positions.
void PlaceEdges(int anchors, int anchorStart, int anchorEnd, int fixed, LONG start, LONG end, LONG offsetStart,
                LONG offsetEnd, LONG positionStart, LONG positionEnd, int length, LONG& edge1, LONG& edge2)
{
    const LONG extent = end - start;
    const bool isFixed = (anchors & fixed) != 0;
    if (anchors & anchorStart) {
        edge1 = start + offsetStart;
        if (isFixed)
            edge2 = edge1 + length;
    } else if (!isFixed) {
        edge1 = start + extent * positionStart / 1000;
    }
    if (anchors & anchorEnd) {
        edge2 = end + offsetEnd;
        if (isFixed)
            edge1 = edge2 - length;
    } else if (!isFixed) {
        edge2 = start + extent * positionEnd / 1000;
    }
    if (!(anchors & (anchorStart | anchorEnd)) && isFixed) {
        edge1 = start + extent * ((positionStart + positionEnd) / 2) / 1000 - length / 2;
        edge2 = edge1 + length;
    }
}

} // namespace

CDlgPaneLayout::CDlgPaneLayout() : m_root(std::make_unique<Pane>()) {}

CDlgPaneLayout::~CDlgPaneLayout() = default;

void CDlgPaneLayout::Init(QWidget* dialog, int width, int height)
{
    m_dialog = dialog;
    m_root->rect = RECT{0, 0, width, height};
}

CDlgPaneLayout::Pane* CDlgPaneLayout::FindPane(int id) const
{
    for (Pane* pane = m_root.get(); pane; pane = pane->child.get()) {
        if (pane->id == id)
            return pane;
    }
    return nullptr;
}

int CDlgPaneLayout::AddPane(int parentId, int size, int flags)
{
    Pane* parent = FindPane(parentId);
    if (!parent || parent->child)
        return 0;
    const int side = PaneSide(flags);
    if ((flags & kThousandths) && side) {
        const LONG extent = (side == kTop || side == kBottom) ? parent->rect.bottom - parent->rect.top
                                                              : parent->rect.right - parent->rect.left;
        // A share of nothing has no meaning: refuse rather than divide by zero.
        if (extent <= 0)
            return 0;
        size = static_cast<int>(static_cast<long long>(size) * 1000 / extent);
    }
    auto pane = std::make_unique<Pane>();
    pane->parent = parent;
    pane->id = m_nextId++;
    pane->flags = flags;
    pane->size = size;
    parent->child = std::move(pane);
    LayOut(*parent, parent->rect, false);
    return parent->child->id;
}

BOOL CDlgPaneLayout::AddControl(int itemId, int paneId, int anchors)
{
    Pane* pane = FindPane(paneId);
    QWidget* window = m_dialog ? orquil::ui::FindDialogControl(m_dialog, itemId) : nullptr;
    if (!pane || !window)
        return FALSE;
    const RECT& area = pane->rect;
    const LONG width = area.right - area.left;
    const LONG height = area.bottom - area.top;
    if (width <= 0 || height <= 0)
        return FALSE;
    const QPoint origin = window->parentWidget() ? window->parentWidget()->mapTo(m_dialog, window->pos()) : window->pos();
    const RECT rect{origin.x(), origin.y(), origin.x() + window->width(), origin.y() + window->height()};
    Control control;
    control.itemId = itemId;
    control.window = window;
    control.anchors = anchors;
    control.offsets = RECT{rect.left - area.left, rect.top - area.top, rect.right - area.right, rect.bottom - area.bottom};
    control.positions = RECT{(rect.left - area.left) * 1000 / width, (rect.top - area.top) * 1000 / height,
                             (rect.right - area.left) * 1000 / width, (rect.bottom - area.top) * 1000 / height};
    control.width = window->width();
    control.height = window->height();
    pane->controls.push_back(control);
    return TRUE;
}

void CDlgPaneLayout::Resize(int width, int height)
{
    LayOut(*m_root, RECT{0, 0, width, height}, true);
}

RECT CDlgPaneLayout::GetPaneRect(int paneId) const
{
    const Pane* pane = FindPane(paneId);
    return pane ? pane->rect : RECT{};
}

void CDlgPaneLayout::LayOut(Pane& pane, const RECT& rect, bool moveControls)
{
    pane.rect = rect;
    if (Pane* child = pane.child.get()) {
        const int side = PaneSide(child->flags);
        const bool vertical = side == kTop || side == kBottom;
        LONG size = child->size;
        if (child->flags & kThousandths)
            size = static_cast<LONG>(static_cast<long long>(child->size) *
                                     (vertical ? rect.bottom - rect.top : rect.right - rect.left) / 1000);
        const bool remainder = (child->flags & kSizeOfRemainder) != 0;
        RECT childRect = rect;
        switch (side) {
        case kTop:
            pane.rect.top = remainder ? rect.bottom - size : rect.top + size;
            childRect.bottom = pane.rect.top - 1;
            break;
        case kBottom:
            pane.rect.bottom = remainder ? rect.top + size : rect.bottom - size;
            childRect.top = pane.rect.bottom + 1;
            break;
        case kLeft:
            pane.rect.left = remainder ? rect.right - size : rect.left + size;
            childRect.right = pane.rect.left - 1;
            break;
        case kRight:
            pane.rect.right = remainder ? rect.left + size : rect.right - size;
            childRect.left = pane.rect.right + 1;
            break;
        default: break;
        }
        LayOut(*child, childRect, moveControls);
    }
    if (moveControls)
        MoveControls(pane);
}

void CDlgPaneLayout::MoveControls(const Pane& pane)
{
    const RECT& area = pane.rect;
    for (const Control& control : pane.controls) {
        QWidget* window = control.window;
        if (!window)
            continue;
        LONG x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        PlaceEdges(control.anchors, kAnchorLeft, kAnchorRight, kFixedWidth, area.left, area.right,
                   control.offsets.left, control.offsets.right, control.positions.left, control.positions.right,
                   control.width, x1, x2);
        PlaceEdges(control.anchors, kAnchorTop, kAnchorBottom, kFixedHeight, area.top, area.bottom,
                   control.offsets.top, control.offsets.bottom, control.positions.top, control.positions.bottom,
                   control.height, y1, y2);
        x1 = std::max(x1, area.left);
        y1 = std::max(y1, area.top);
        x2 = std::min(x2, area.right);
        y2 = std::min(y2, area.bottom);
        // A pane smaller than the control leaves it at the pane's edge with no size, never outside.
        x1 = std::min(x1, area.right);
        y1 = std::min(y1, area.bottom);
        x2 = std::max(x2, x1);
        y2 = std::max(y2, y1);
        QPoint topLeft(x1, y1);
        if (window->parentWidget() && window->parentWidget() != m_dialog)
            topLeft = window->parentWidget()->mapFrom(m_dialog, topLeft);
        window->setGeometry(topLeft.x(), topLeft.y(), x2 - x1, y2 - y1);
    }
}
