/*
 * Draws the box as a colour image and a mask that cuts out its shape, and hands both to the layer.
 * The object is at once the layer's content and its handler, and Render does nothing until
 * AttachToManager has made that layer. SetStyle renders at once, while SetEnabled and SetSize only
 * record the change, so their effect waits for the next Render.
 */
#include "edit/viewtools/CBoxLayer.h"

#include "edit/CEditDIBView.h"
#include "edit/canvas/CLayerManager.h"
#include "edit/viewtools/ShapeEdgeEffect.h"
#include "imaging/CDIB.h"
#include "imaging/SurfaceDIB.h"
#include "platform/base/WinMath.h"

#include <QImage>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace {

// Boxes beyond this are refused rather than allocated.
constexpr int kLargestBoxSide = 16384;

QColor BoxColour(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

QColor BoxGrey(int percent)
{
    // 20 percent gives 51 and 100 percent gives 255, the mask's opaque level.
    const int level = MulDiv(std::clamp(percent, 0, 100), 255, 100);
    return QColor(level, level, level);
}

} // namespace

CBoxLayer::~CBoxLayer()
{
    // The layer clears the handler's pointer when its stack deletes it; a live one is still ours.
    if (CLayer* layer = CLayerHandler::m_layer) {
        if (CLayerManager* manager = layer->GetManager())
            manager->RemoveLayer(layer);
    }
}

void CBoxLayer::AttachToView(CEditDIBView* view)
{
    if (view)
        m_view = view;
    if (!m_view)
        return;
    AttachToManager(m_view->GetLayerManager());
    if (m_view && GetBoxLayer())
        m_view->update();
}

void CBoxLayer::AttachToManager(CLayerManager* manager)
{
    // A box that already has its layer is left as it is, so attaching twice adds no second one.
    if (!manager || GetBoxLayer())
        return;
    if (CLayer* picture = manager->GetLayer(0))
        picture->SetSelectable(FALSE);
    CLayer* layer = manager->AddLayer(this, this, FALSE);
    layer->AddFlags(CLayer::Resizable | CLayer::Movable);
    layer->m_hitTestByMask = FALSE;
    layer->SetPosition(POINT{0, 0});
    layer->SetSelectable(FALSE);
    layer->SetSelected(FALSE);
    // The stack shows a new layer; a box not yet enabled stays hidden.
    layer->SetVisible(m_enabled ? TRUE : FALSE);
    manager->UpdateComposite();
}

void CBoxLayer::SetStyle(const BoxStyle& style)
{
    if (!(style == m_style))
        m_dirty = true;
    m_style = style;
    Render();
}

void CBoxLayer::SetEnabled(int on)
{
    on = on ? 1 : 0;
    if (on != m_enabled)
        m_dirty = true;
    m_enabled = on;
}

void CBoxLayer::SetSize(SIZE size)
{
    if (TakeLayerSize(m_size, size))
        m_dirty = true;
}

void CBoxLayer::Render()
{
    CLayer* layer = CLayerContent::m_layer;
    // Both base classes carry an m_layer, so each is named through its base; they agree only while
    // one layer uses this object as content and handler alike.
    if (!layer || CLayerHandler::m_layer != layer)
        return;
    // Hiding leaves m_dirty as it is, so changes made while disabled are drawn once the box is
    // enabled again.
    if (!m_enabled) {
        layer->SetVisible(FALSE);
        return;
    }
    layer->SetVisible(TRUE);
    const int w = m_size.cx;
    const int h = m_size.cy;
    if (!m_dirty || w <= 0 || h <= 0 || w > kLargestBoxSide || h > kLargestBoxSide)
        return;
    const BoxStyle& s = m_style;
    QImage colour(w, h, QImage::Format_RGB888);
    QImage mask(w, h, QImage::Format_RGB888);
    if (colour.isNull() || mask.isNull())
        return;
    colour.fill(Qt::black);
    mask.fill(Qt::black);
    // An inset wider than the box leaves nothing inside it.
    const int insetX = std::clamp(s.insetX, 0, w);
    const int insetY = std::clamp(s.insetY, 0, h);
    const QRect inner(insetX, insetY, w - 2 * insetX, h - 2 * insetY);
    if (s.fillOn) {
        // The colour covers the margin too and the mask alone bounds the fill, so an edge effect
        // that spreads into the margin finds the fill colour there.
        colour.fill(BoxColour(s.fillColour));
        if (inner.isValid())
            QPainter(&mask).fillRect(inner, BoxGrey(s.fillOpacity));
    }
    if (s.frameOn && inner.isValid()) {
        auto outline = [&](QImage& surface, const QColor& pen) {
            QPainter painter(&surface);
            QPen line(pen);
            line.setWidth(std::clamp(s.penWidth, 1, std::max(w, h)));
            line.setJoinStyle(Qt::MiterJoin);
            painter.setPen(line);
            painter.setBrush(Qt::NoBrush);
            // drawRect with a one-pixel pen paints one pixel more than the rectangle's width and
            // height. For w = 100 and an inset of 10, inner covers x 10 to 89; shortened to a
            // width of 79, its outline ends at 89 again.
            painter.drawRect(inner.adjusted(0, 0, -1, -1));
        };
        outline(colour, BoxColour(s.frameColour));
        outline(mask, BoxGrey(s.frameOpacity));
    }
    const CDIBPtr colourDib = SurfaceToDIB(colour, false);
    CDIBPtr maskDib = SurfaceToDIB(mask, true);
    if (!colourDib.IsValid() || !maskDib.IsValid())
        return;
    if (s.edgeOn) {
        ShapeEdgeEffect effect;
        effect.kind = s.edgeKind;
        effect.p1 = s.edgeP1;
        effect.p2 = s.edgeP2;
        effect.angle = s.edgeAngle;
        effect.flag = s.edgeFlag;
        effect.colour = s.fillColour;
        maskDib = ApplyShapeEdgeEffect(maskDib, effect);
    }
    if (s.embossOn)
        EmbossShape(colourDib, maskDib, s.embossAngle, s.embossBlur, s.embossP2, s.embossP3);
    ++m_renders;
    SetLayerImage(colourDib, maskDib);
    // Cleared last, so after an early return for a failed surface or DIB the next Render tries
    // again.
    m_dirty = false;
}
