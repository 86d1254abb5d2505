/*
 * Draws buttons, edges, focus frames and parent backgrounds on a device context, through its
 * painter when it has one and otherwise through a temporary painter over its image. The drawing
 * functions check their arguments, build a QRect, and hand a lambda to one shared helper that
 * picks the target. The focus frame is the exception: on a context with only an image it flips
 * pixels itself. Colours come from the application palette, read anew on each call. A caller's
 * rectangle is changed only after the drawing succeeded.
 */
#include "platform/gdi/FrameControls.h"

#include "platform/window/WindowFunctions.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

#include <algorithm>

namespace {

// Runs the drawing on the context's painter, or on a painter over its image.
template <typename Draw> bool PaintFrameOn(CDC* dc, Draw&& draw)
{
    if (!dc)
        return false;
    if (QPainter* painter = dc->GetPainter()) {
        // The painter belongs to the context's user, so save and restore keep the pens, hints and
        // composition modes set by the drawing from leaking into later calls.
        painter->save();
        draw(*painter);
        painter->restore();
        return true;
    }
    QImage* image = dc->GetImage();
    if (!image || image->isNull())
        return false;
    // This painter ends when the function returns. Qt allows one active painter per image, so no
    // other may be open on it here.
    QPainter painter(image);
    draw(painter);
    return true;
}

QRect FrameQRect(const RECT& r)
{
    // RECT leaves out its right and bottom edges while QRect::right() is the last column inside:
    // left 10 and right 20 give width 10 and right() 19.
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

QPalette FramePalette()
{
    return QApplication::palette();
}

void DrawCloseGlyph(QPainter& p, const QRect& box, const QColor& color, int shift)
{
    // The cross takes about half the shorter side, but at least 4 pixels. A 20 by 16 box gives
    // side 7, half 3 and a pen one pixel wide.
    const int side = std::max(4, std::min(box.width(), box.height()) / 2 - 1);
    const QPoint centre = box.center() + QPoint(shift, shift);
    const int half = side / 2;
    QPen pen(color);
    pen.setWidth(std::max(1, side / 5));
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.drawLine(centre.x() - half, centre.y() - half, centre.x() + half, centre.y() + half);
    p.drawLine(centre.x() - half, centre.y() + half, centre.x() + half, centre.y() - half);
}

// One pass of edge lines: the first colour on the left and top sides, the second on the right
// and bottom ones, each side only when asked.
void DrawEdgeLines(QPainter& p, const QRect& r, UINT sides, const QColor& topLeft, const QColor& bottomRight)
{
    if (r.width() <= 0 || r.height() <= 0)
        return;
    if (sides & BF_LEFT)
        p.fillRect(QRect(r.left(), r.top(), 1, r.height()), topLeft);
    if (sides & BF_TOP)
        p.fillRect(QRect(r.left(), r.top(), r.width(), 1), topLeft);
    // The right and bottom lines come after the left and top ones, so the shared top-right and
    // bottom-left corners take the second colour.
    if (sides & BF_RIGHT)
        p.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
    if (sides & BF_BOTTOM)
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
}

// Moves in only the sides that got a line, so a following pass or fill still reaches the edge on
// the sides left out.
QRect ShrinkBySides(const QRect& r, UINT sides)
{
    return r.adjusted(sides & BF_LEFT ? 1 : 0, sides & BF_TOP ? 1 : 0, sides & BF_RIGHT ? -1 : 0,
                      sides & BF_BOTTOM ? -1 : 0);
}

} // namespace

BOOL DrawFrameControl(CDC* dc, RECT* rect, UINT type, UINT state)
{
    if (!dc || !rect || rect->right <= rect->left || rect->bottom <= rect->top)
        return FALSE;
    if (type != DFC_BUTTON && type != DFC_CAPTION)
        return FALSE;
    if (type == DFC_BUTTON && (state & 0xFF) != DFCS_BUTTONPUSH)
        return FALSE;
    if (type == DFC_CAPTION && (state & 0xFF) != DFCS_CAPTIONCLOSE)
        return FALSE;
    const QRect box = FrameQRect(*rect);
    QStyleOptionButton option;
    option.rect = box;
    option.palette = FramePalette();
    option.state = QStyle::State_None;
    if (!(state & DFCS_INACTIVE))
        option.state |= QStyle::State_Enabled;
    // Checked and pushed both give the sunken look; only pushed also moves the caption glyph
    // below.
    option.state |= (state & (DFCS_PUSHED | DFCS_CHECKED)) ? QStyle::State_Sunken : QStyle::State_Raised;
    if (state & DFCS_HOT)
        option.state |= QStyle::State_MouseOver;
    if (state & DFCS_FLAT)
        option.features |= QStyleOptionButton::Flat;
    const bool drawn = PaintFrameOn(dc, [&](QPainter& p) {
        QStyle* style = QApplication::style();
        // The transparent flag counts for captions only; a push button gets its face regardless.
        const bool face = type == DFC_BUTTON || !(state & DFCS_TRANSPARENT);
        if (face && style)
            style->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &p, nullptr);
        if (type == DFC_CAPTION) {
            const QColor glyph = option.palette.color((state & DFCS_INACTIVE) ? QPalette::Disabled : QPalette::Active,
                                                      QPalette::ButtonText);
            DrawCloseGlyph(p, box, glyph, (state & DFCS_PUSHED) ? 1 : 0);
        }
    });
    // The inset is a fixed two pixels per side, whatever frame the style drew: 0 to 20 becomes 2
    // to 18.
    if (drawn && (state & DFCS_ADJUSTRECT)) {
        rect->left += 2;
        rect->top += 2;
        rect->right -= 2;
        rect->bottom -= 2;
    }
    return drawn ? TRUE : FALSE;
}

BOOL DrawEdge(CDC* dc, RECT* rect, UINT edge, UINT flags)
{
    if (!dc || !rect || (edge & (EDGE_RAISED | EDGE_SUNKEN)) == 0)
        return FALSE;
    const QPalette palette = FramePalette();
    const QColor light = palette.color(QPalette::Light);
    const QColor midlight = palette.color(QPalette::Midlight);
    const QColor dark = palette.color(QPalette::Dark);
    const QColor shadow = palette.color(QPalette::Shadow);
    const UINT sides = flags & BF_RECT;
    QRect box = FrameQRect(*rect);
    const bool drawn = PaintFrameOn(dc, [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, false);
        // The flat look ignores which edge was asked for and draws a single dark line, so the box
        // shrinks by one pixel per side instead of up to two.
        if (flags & BF_FLAT) {
            DrawEdgeLines(p, box, sides, dark, dark);
            box = ShrinkBySides(box, sides);
        } else {
            // The outer lines go first and the box shrinks, so the inner lines land one pixel
            // further in. If raised and sunken bits are both set for a ring, raised wins. An
            // etched edge pairs a sunken outer ring with a raised inner one, which reads as a
            // groove.
            if (edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) {
                if (edge & BDR_RAISEDOUTER)
                    DrawEdgeLines(p, box, sides, midlight, shadow);
                else
                    DrawEdgeLines(p, box, sides, dark, light);
                box = ShrinkBySides(box, sides);
            }
            if (edge & (BDR_RAISEDINNER | BDR_SUNKENINNER)) {
                if (edge & BDR_RAISEDINNER)
                    DrawEdgeLines(p, box, sides, light, dark);
                else
                    DrawEdgeLines(p, box, sides, shadow, midlight);
                box = ShrinkBySides(box, sides);
            }
        }
        if ((flags & BF_MIDDLE) && box.width() > 0 && box.height() > 0)
            p.fillRect(box, palette.color(QPalette::Button));
    });
    // The lambda shrank box by reference, so it now holds the inside. A raised edge on all sides
    // of 0, 0, 10, 10 leaves 2, 2, 8, 8. The clamp to 0 keeps right and bottom from falling before
    // left and top in tiny rectangles.
    if (drawn && (flags & BF_ADJUST))
        *rect =
            RECT{box.left(), box.top(), box.left() + std::max(0, box.width()), box.top() + std::max(0, box.height())};
    return drawn ? TRUE : FALSE;
}

BOOL DrawFocusRect(CDC* dc, const RECT* rect)
{
    if (!dc || !rect || rect->right <= rect->left || rect->bottom <= rect->top)
        return FALSE;
    const QRect box = FrameQRect(*rect);
    QImage* image = dc->GetImage();
    if (image && !image->isNull() && !dc->GetPainter()) {
        // Every other pixel of the outline, inverted in place.
        const QRect inside = box.intersected(image->rect());
        auto invert = [&](int x, int y) {
            // The dots follow the parity of x + y in image coordinates, so a second call with the
            // same rectangle meets the same pixels and restores them. The mask flips the colour
            // bits and leaves alpha alone.
            if (!inside.contains(x, y) || ((x + y) & 1) != 0)
                return;
            image->setPixel(x, y, image->pixel(x, y) ^ 0x00FFFFFFu);
        };
        for (int x = box.left(); x <= box.right(); ++x) {
            invert(x, box.top());
            // In a frame one row high, top and bottom are the same pixels; inverting them twice
            // would cancel out. The column loop below has the same check and skips the corners,
            // already done here.
            if (box.bottom() != box.top())
                invert(x, box.bottom());
        }
        for (int y = box.top() + 1; y < box.bottom(); ++y) {
            invert(box.left(), y);
            if (box.right() != box.left())
                invert(box.right(), y);
        }
        return TRUE;
    }
    return PaintFrameOn(dc,
                        [&](QPainter& p) {
                            p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
                            QPen pen(Qt::white);
                            pen.setStyle(Qt::DotLine);
                            pen.setWidth(0);
                            p.setPen(pen);
                            p.setBrush(Qt::NoBrush);
                            // drawRect with a one-pixel pen covers one pixel more than the
                            // rectangle's width and height, hence the reduction.
                            p.drawRect(box.adjusted(0, 0, -1, -1));
                        })
               ? TRUE
               : FALSE;
}

HRESULT DrawThemeParentBackground(HWND child, CDC* dc, const RECT* rect)
{
    auto* widget = qobject_cast<QWidget*>(orquil::window::GetWindowObject(child));
    if (!widget || !dc)
        return E_FAIL;
    QWidget* parent = widget->parentWidget();
    if (!parent)
        return E_FAIL;
    const QRect area = rect ? FrameQRect(*rect) : widget->rect();
    if (area.isEmpty())
        return S_OK;
    // The parent's own painting only: its other children (this one among them) stay out.
    QImage behind(area.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so the parent's background colour goes in first, under
    // whatever render adds.
    behind.fill(parent->palette().color(parent->backgroundRole()));
    // The area is in the child's coordinates, but render takes its region in the parent's. The
    // result starts at the image's origin and is drawn back at the child's own position.
    const QRect inParent(widget->mapToParent(area.topLeft()), area.size());
    parent->render(&behind, QPoint(), QRegion(inParent), QWidget::DrawWindowBackground);
    const bool drawn = PaintFrameOn(dc, [&](QPainter& p) { p.drawImage(area.topLeft(), behind); });
    return drawn ? S_OK : E_FAIL;
}
