/*
 * Draws a text overlay with Qt onto a black RGB surface and returns it as a DIB, either as colour
 * or as mask. Render sends shape 0 to RenderTextLayer, which keeps the colour image, the mask and
 * the emboss's blurred mask between calls; the two bubbles are drawn anew on each call and leave
 * that state alone. The caches are judged against m_last, the settings of the last successful text
 * call. The mask call has to come before the colour call, since ApplyEmboss works from the cached
 * mask.
 */
#include "edit/viewtools/BubbleRenderer.h"

#include "edit/viewtools/ShapeEdgeEffect.h"

#include "imaging/CDIB.h"
#include "imaging/SurfaceDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CGaussianBlur.h"
#include "imaging/CompositeDIB.h"
#include "imaging/filters/blur/CEmboss.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// Boxes beyond this are refused rather than allocated.
constexpr int kLargestSide = 16384;

QColor ToColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Both sizes are written even when the result is false. A reversed rectangle gives a negative side
// and is refused like an empty one.
bool BoxSize(const BubbleTextParams& p, int& w, int& h)
{
    w = p.rect.right - p.rect.left;
    h = p.rect.bottom - p.rect.top;
    return w > 0 && h > 0 && w <= kLargestSide && h <= kLargestSide;
}

// A black surface of the box's size.
QImage Surface(int w, int h)
{
    QImage surface(w, h, QImage::Format_RGB888);
    if (!surface.isNull())
        surface.fill(Qt::black);
    return surface;
}

QFont MakeFont(const BubbleTextParams& p, bool plain)
{
    QFont font(p.faceName.empty() ? QStringLiteral("DejaVu Sans") : QString::fromStdU16String(p.faceName));
    // Only plain text reads the size as tenths: with fitText, 125 becomes 12.5 points, while a
    // bubble takes 20 as 20 points whatever fitText says. setPointSizeF needs a positive size,
    // hence the lower limit.
    const int tenths = plain && p.fitText ? p.fontSize : p.fontSize * 10;
    font.setPointSizeF(std::clamp(tenths / 10.0, 1.0, 2000.0));
    font.setBold(p.bold != 0);
    font.setItalic((p.italic & 0xFF) != 0);
    font.setUnderline((p.underline & 0xFF) != 0);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

int AlignmentFlags(const BubbleTextParams& p)
{
    const int horizontal = p.alignment == 0 ? Qt::AlignLeft : p.alignment == 2 ? Qt::AlignRight : Qt::AlignHCenter;
    return horizontal | Qt::AlignVCenter | Qt::TextWordWrap;
}

// The text centred on (cx, cy) inside the box, as the bubbles place it.
void DrawBubbleText(QPainter& painter, const BubbleTextParams& p, double cx, double cy, double a, double b)
{
    if (p.text.empty())
        return;
    // The largest rectangle inside an ellipse with half axes a and b has half sides of a and b
    // times cos 45°. With cx 200 and a 100 it covers x 129 to 269, as QRect includes both corner
    // points.
    const double c = std::cos(std::numbers::pi / 4);
    const QRect box(QPoint(static_cast<int>(cx - a * c), static_cast<int>(cy - b * c)),
                    QPoint(static_cast<int>(cx + a * c) - 1, static_cast<int>(cy + b * c) - 1));
    painter.setFont(MakeFont(p, false));
    const QString text = QString::fromStdU16String(p.text);
    // The text is measured first because these flags do not centre it vertically; the height found
    // here does that. Text larger than the box is held to the box.
    const QRect measured = painter.fontMetrics().boundingRect(box, Qt::TextWordWrap | Qt::AlignHCenter, text);
    QRect placed(static_cast<int>(cx) - (measured.width() >> 1), static_cast<int>(cy) - (measured.height() >> 1), measured.width(),
                 measured.height());
    placed = placed.intersected(box);
    painter.setPen(ToColor(p.textColor));
    painter.drawText(placed, Qt::TextWordWrap | Qt::AlignHCenter, text);
}

} // namespace

CDIBPtr RenderText(const BubbleTextParams& p, BOOL asMask)
{
    int w = 0, h = 0;
    if (!BoxSize(p, w, h))
        return {};
    QImage surface = Surface(w, h);
    if (surface.isNull())
        return {};
    QPainter painter(&surface);
    painter.setFont(MakeFont(p, true));
    painter.setPen(asMask ? QColor(Qt::white) : ToColor(p.textColor));
    const int flags = p.fitText ? (Qt::TextWordWrap | Qt::AlignHCenter) : AlignmentFlags(p);
    painter.drawText(QRect(0, 0, w, h), flags, QString::fromStdU16String(p.text));
    painter.end();
    return SurfaceToDIB(surface, false);
}

CDIBPtr RenderSpeechBubble(const BubbleTextParams& p, BOOL asMask)
{
    int w = 0, h = 0;
    if (!BoxSize(p, w, h))
        return {};
    QImage surface = Surface(w, h);
    if (surface.isNull())
        return {};
    const double theta = p.tailAngle * std::numbers::pi / 180;
    const int cx = w / 2, cy = h / 2;
    // These axes reach past the body, which is what lets the tail's tip stand out: for w = 400, a
    // is 175 while the ellipse's half width is 150.
    const double a = (w - (w >> 3)) / 2;
    const double b = (h - (h >> 3)) / 2;
    QPainterPath body;
    body.addEllipse(QRectF(w >> 3, h >> 3, (w - (w >> 3)) - (w >> 3), (h - (h >> 3)) - (h >> 3)));
    // A tail length of 2 gives k = 1, so at angle 0 and w = 400 the tip lies at x 375, 25 pixels
    // outside the ellipse. A length of 5 would give 427, which clampX holds to 399.
    const float k = (p.tailLength + 8) / 10.0f;
    auto clampX = [w](double v) { return std::clamp(v, 0.0, w - 1.0); };
    auto clampY = [h](double v) { return std::clamp(v, 0.0, h - 1.0); };
    QPainterPath tail;
    // The base points lie at half the axes, a quarter turn to either side of the tail's direction.
    // That is inside the body, so the united path has no seam there. Sines are subtracted because
    // image y runs down.
    tail.moveTo(static_cast<int>(cx + a * std::cos(theta + std::numbers::pi / 2) * 0.5),
                static_cast<int>(cy - b * std::sin(theta + std::numbers::pi / 2) * 0.5));
    tail.lineTo(static_cast<int>(clampX(cx + a * std::cos(theta) * k)), static_cast<int>(clampY(cy - b * std::sin(theta) * k)));
    tail.lineTo(static_cast<int>(cx + a * std::cos(theta - std::numbers::pi / 2) * 0.5),
                static_cast<int>(cy - b * std::sin(theta - std::numbers::pi / 2) * 0.5));
    tail.closeSubpath();
    const QPainterPath shape = body.united(tail);
    QPainter painter(&surface);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(shape, asMask ? QColor(Qt::white) : ToColor(p.fillColor));
    if (p.outlineWidth > 0) {
        // The frame lies inside the shape, as a region frame does.
        painter.save();
        painter.setClipPath(shape);
        // The pen is centred on the path and the clip removes its outer half, hence the doubled
        // width: an outline of 3 is stroked with 6 and keeps 3.
        painter.strokePath(shape, QPen(asMask ? QColor(Qt::white) : ToColor(p.outlineColor), 2.0 * p.outlineWidth));
        painter.restore();
    }
    if (!asMask)
        DrawBubbleText(painter, p, cx, cy, a, b);
    painter.end();
    return SurfaceToDIB(surface, asMask != FALSE);
}

CDIBPtr RenderThoughtBubble(const BubbleTextParams& p, BOOL asMask)
{
    int w = 0, h = 0;
    if (!BoxSize(p, w, h))
        return {};
    QImage surface = Surface(w, h);
    if (surface.isNull())
        return {};
    const double theta = p.tailAngle * std::numbers::pi / 180;
    // The body takes three quarters of the box and is pushed away from the tail to make room for
    // the circles. In a 400 by 200 box at angle 0, d is 150 and ex is 200 - 50 = 150, so the body
    // covers x 0 to 299 and 100 pixels stay free on the right.
    const int W3 = w - (w >> 2), d = W3 / 2, H3 = h - (h >> 2), g = H3 / 2;
    const int ex = static_cast<int>(w / 2 - (w / 2 - d) * std::cos(theta));
    const int ey = static_cast<int>(h / 2 + (h / 2 - g) * std::sin(theta));
    QPainter painter(&surface);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QColor fill = asMask ? QColor(Qt::white) : ToColor(p.fillColor);
    const QColor line = asMask ? QColor(Qt::white) : ToColor(p.outlineColor);
    // Unlike the speech bubble, this one has an outline even for a width of 0. The pen is white in
    // the mask, so its outer half counts as part of the shape.
    painter.setPen(QPen(line, std::max(1, p.outlineWidth)));
    painter.setBrush(fill);
    painter.drawEllipse(QRect(QPoint(ex - d, ey - g), QPoint(ex + d - 1, ey + g - 1)));
    int u = static_cast<int>(std::cos(theta) * 1.2f * d + ex);
    int v = static_cast<int>(ey - std::sin(theta) * 1.2f * g);
    int rx = W3 / 12, ry = H3 / 12;
    const int circles = std::clamp(p.tailLength, 0, 64);
    // The step to the next centre uses the current radii, so u and v move before rx and ry shrink.
    // In the 400 by 200 box the first centres are x 330 and 380 with rx 25 and 16; truncation
    // brings both radii to 0 after seven circles, which ends the trail for any larger tailLength.
    for (int i = 0; i < circles && (rx > 0 || ry > 0); ++i) {
        painter.drawEllipse(QRect(QPoint(u - rx, v - ry), QPoint(u + rx - 1, v + ry - 1)));
        u += static_cast<int>(rx * std::cos(theta) * 2);
        rx = static_cast<int>(rx / 1.5f);
        v += static_cast<int>(ry * std::sin(theta) * -2);
        ry = static_cast<int>(ry / 1.5f);
    }
    if (!asMask)
        DrawBubbleText(painter, p, ex, ey, d, g);
    painter.end();
    return SurfaceToDIB(surface, asMask != FALSE);
}

CDIBPtr BubbleRenderer::Render(const BubbleTextParams& params, BOOL asMask, BOOL resetCaches)
{
    if (params.shape == 0)
        return RenderTextLayer(params, asMask, resetCaches);
    if (params.shape == 2)
        return RenderThoughtBubble(params, asMask);
    return RenderSpeechBubble(params, asMask);
}

CDIBPtr BubbleRenderer::RenderTextLayer(const BubbleTextParams& params, BOOL asMask, BOOL resetCaches)
{
    if (resetCaches) {
        m_imageCache = m_maskCache = m_blurredMask = {};
        m_blurRadius = -1;
        m_last.rect = RECT{0, 0, 0, 0};
    }
    // Only width and height are compared, so moving the box keeps the caches.
    const bool sameSize = params.rect.right - params.rect.left == m_last.rect.right - m_last.rect.left &&
                          params.rect.bottom - params.rect.top == m_last.rect.bottom - m_last.rect.top;
    const bool textChanged = !params.EqualsFont(m_last) || params.text != m_last.text;
    if (!sameSize || (textChanged && !params.Equals(m_last)) || !params.EqualsEdge(m_last)) {
        m_imageCache = m_maskCache = {};
    }
    // The blurred mask depends on the text and its edge; a change of size alone is caught in
    // ApplyEmboss, which compares the dimensions.
    if (!params.EqualsEdge(m_last) || textChanged) {
        m_blurredMask = {};
        m_blurRadius = -1;
    }
    CDIBPtr result;
    CDIBPtr& cache = asMask ? m_maskCache : m_imageCache;
    if (cache.IsValid()) {
        // Without a factory or a valid copy, result stays empty and the text is simply drawn again
        // below.
        CDIBFactoryRef factory = CDIBFactory::Acquire();
        if (factory)
            result = factory->CopyDIB(cache);
    }
    if (!result.IsValid()) {
        CDIBPtr text = RenderText(params, asMask);
        if (text.IsValid() && asMask) {
            // The mask as 8-bit grey from the white text.
            CDIBFactoryRef factory = CDIBFactory::Acquire();
            CDIBPtr grey = factory ? factory->GetGreyDIB(text->GetWidth(), text->GetHeight()) : CDIBPtr{};
            if (grey.IsValid()) {
                for (int y = 0; y < text->GetHeight(); ++y) {
                    const BYTE* from = text->GetScanLine(y);
                    BYTE* to = grey->GetScanLine(y);
                    for (int x = 0; x < text->GetWidth(); ++x)
                        to[x] = from[3 * x];
                }
            }
            text = grey;
        }
        if (text.IsValid() && params.edgeOn)
            text = ApplyShapeEdgeEffect(text, ShapeEdgeEffect{params.edgeKind, params.edgeP1, params.edgeP2,
                                                              params.edgeAngle, params.edgeFlag, params.textColor});
        result = text;
        if (result.IsValid()) {
            ++m_textRenders;
            if (CDIBFactoryRef factory = CDIBFactory::Acquire())
                cache = factory->CopyDIB(result);
        }
    }
    // The cache keeps the image without the emboss; the result is a copy of it.
    if (result.IsValid() && !asMask && params.embossOn)
        ApplyEmboss(params, result);
    // Recorded only on success. A colour call with the same settings and no reset then sees no
    // difference and keeps the mask just cached; if the colour call came first after a text
    // change, it would drop the old mask and go without emboss.
    if (result.IsValid())
        m_last = params;
    return result;
}

void BubbleRenderer::ApplyEmboss(const BubbleTextParams& params, const CDIBPtr& image)
{
    if (!m_maskCache.IsValid() || !image.IsValid() || image->GetBitCount() != 24 ||
        m_maskCache->GetWidth() != image->GetWidth() || m_maskCache->GetHeight() != image->GetHeight())
        return;
    if (m_maskCache->GetBitCount() != 8)
        return;
    const int radius = std::clamp(params.embossBlur, 0, 1000);
    // A new embossAngle, embossP2 or embossP3 reuses the blur and only repeats the shading.
    if (!m_blurredMask.IsValid() || m_blurRadius != radius || m_blurredMask->GetWidth() != image->GetWidth() ||
        m_blurredMask->GetHeight() != image->GetHeight()) {
        // Cleared first, so a failed blur leaves nothing stale behind; -1 can never equal the
        // clamped radius.
        m_blurredMask = {};
        m_blurRadius = -1;
        CDIBPtr blurred = BlurShapeMask(m_maskCache, radius);
        if (!blurred.IsValid())
            return;
        ++m_maskBlurs;
        m_blurredMask = blurred;
        m_blurRadius = radius;
    }
    ShadeWithRelief(image, m_blurredMask, params.embossAngle, params.embossP2, params.embossP3);
}
