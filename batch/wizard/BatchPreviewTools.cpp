#include "batch/wizard/BatchPreviewTools.h"

#include "batch/runners/CBatchBaseFilter.h"
#include "batch/runners/TextLayer.h"
#include "batch/settings/CBatchTextOverlay.h"
#include "batch/wizard/BatchPreview.h"
#include "edit/canvas/CLayerManager.h"
#include "edit/drawing/DIBSurface.h"
#include "edit/viewtools/CBubbleTextTool.h"
#include "imaging/CDIB.h"
#include "platform/base/WinMath.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace {

int ToolWidth(const RECT& r)
{
    return r.right - r.left;
}
int ToolHeight(const RECT& r)
{
    return r.bottom - r.top;
}
int ToolPercent(double value)
{
    return static_cast<int>(value + 0.5);
}

/// The scaled size, at least one pixel.
int ToolScaled(int value, double scale)
{
    return std::max(1, static_cast<int>(value * scale));
}

/// New location types of the two sides of one direction after a resize: each side measured
/// from its nearer border, in pixels when it was (types 2, 3 or 6, 7), else in percent.
void ChooseSides(int& nearType, int& farType, int nearEdge, int farEdge, int whole, int first)
{
    const auto inPixels = [first](int type) { return type == first || type == first + 1; };
    bool nearPixels = inPixels(nearType);
    bool farPixels = inPixels(farType);
    if (nearType == 1)
        nearPixels = farPixels;
    if (farType == 1)
        farPixels = nearPixels;
    auto typeFor = [&](int edge, bool pixels) {
        const bool fromNear = edge < whole / 2;
        return pixels ? (fromNear ? first : first + 1) : (fromNear ? first + 2 : first + 3);
    };
    nearType = typeFor(nearEdge, nearPixels);
    farType = typeFor(farEdge, farPixels);
}

int OffsetOf(int type, int edge, int whole, int first)
{
    if (whole <= 0)
        return edge;
    if (type == first)
        return edge;
    if (type == first + 1)
        return whole - edge;
    if (type == first + 2)
        return ToolPercent(100.0 * edge / whole);
    if (type == first + 3)
        return ToolPercent(100.0 * (whole - edge) / whole);
    return edge;
}

} // namespace

QImage DrawCropFrame(const QImage& preview, const RECT& crop, int shadeOpacity, QColor frame, QColor shade)
{
    if (preview.isNull())
        return {};
    QImage result = preview.convertToFormat(QImage::Format_RGB32);
    const QRect inside =
        QRect(QPoint(crop.left, crop.top), QPoint(crop.right - 1, crop.bottom - 1)).normalized() & result.rect();
    QPainter painter(&result);
    QColor veil = shade;
    veil.setAlpha(std::clamp(shadeOpacity, 0, 255));
    QRegion outside(result.rect());
    if (crop.right > crop.left && crop.bottom > crop.top)
        outside -= QRegion(inside);
    for (const QRect& part : outside)
        painter.fillRect(part, veil);
    if (crop.right > crop.left && crop.bottom > crop.top) {
        painter.setPen(QPen(frame, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(inside.adjusted(0, 0, -1, -1));
    }
    return result;
}

QImage DrawResizePreview(QSize view, const ResizePreviewParams& p, const QString& beforeCaption,
                         const QString& afterCaption)
{
    const int W = view.width();
    const int H = view.height();
    if (W <= 0 || H <= 0 || p.image.isNull() || p.inputSize.cx <= 0 || p.inputSize.cy <= 0 ||
        p.outputFrameSize.cx <= 0 || p.outputFrameSize.cy <= 0 || p.outputImageSize.cx <= 0 ||
        p.outputImageSize.cy <= 0)
        return {};
    QImage canvas(W, H, QImage::Format_RGB32);
    canvas.fill(p.background);
    constexpr int m = 16; // caption height
    const double s = std::min({static_cast<double>(W - 15) / (p.inputSize.cx + p.outputFrameSize.cx),
                               static_cast<double>(H - 2 * m - 2) / p.inputSize.cy,
                               static_cast<double>(H - 2 * m - 2) / p.outputFrameSize.cy});
    if (s <= 0)
        return canvas;
    const QSize input(ToolScaled(p.inputSize.cx, s), ToolScaled(p.inputSize.cy, s));
    const QSize frame(ToolScaled(p.outputFrameSize.cx, s), ToolScaled(p.outputFrameSize.cy, s));
    const QSize picture(ToolScaled(p.outputImageSize.cx, s), ToolScaled(p.outputImageSize.cy, s));
    const int g = std::max(0, (W - frame.width() - input.width() - 3) / 3);
    QPainter painter(&canvas);
    const QColor text = p.background.green() >= 100 ? Qt::black : Qt::white;
    const QFontMetrics metrics(painter.font());
    auto drawBox = [&](const QRect& box, const QImage& content, const QString& caption, const QString& size) {
        const QRect inner = box.adjusted(0, m + 1, 0, -(m + 1));
        painter.drawImage(inner.adjusted(1, 1, -1, -1), content);
        painter.setPen(QColor(0x80, 0x80, 0x80));
        painter.drawRect(inner.adjusted(0, 0, -1, -1));
        painter.setPen(text);
        const QRect lines = box.adjusted(0, 2, 0, -2);
        // Each text only where the box has room for it.
        if (metrics.horizontalAdvance(caption) <= box.width())
            painter.drawText(QRect(lines.left(), lines.top(), lines.width(), m), Qt::AlignHCenter | Qt::AlignVCenter,
                             caption);
        if (metrics.horizontalAdvance(size) <= box.width())
            painter.drawText(QRect(lines.left(), lines.bottom() - m + 1, lines.width(), m),
                             Qt::AlignHCenter | Qt::AlignVCenter, size);
    };
    const QRect left(g, (H - input.height() - 2 * m - 1) / 2, input.width() + 2, input.height() + 2 * m + 2);
    drawBox(left, p.image.scaled(input, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), beforeCaption,
            QStringLiteral("%1x%2").arg(p.inputSize.cx).arg(p.inputSize.cy));
    QImage framed(frame, QImage::Format_RGB32);
    framed.fill(p.barColour);
    {
        QPainter inner(&framed);
        // The bars split as the resize runner splits them.
        const POINT offset = BarsOffset(SIZE{frame.width(), frame.height()}, SIZE{picture.width(), picture.height()});
        inner.drawImage(QPoint(offset.x, offset.y),
                        p.image.scaled(picture, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    const QRect right(W - frame.width() - 2 - g, (H - frame.height() - 2 * m - 1) / 2, frame.width() + 2,
                      frame.height() + 2 * m + 2);
    drawBox(right, framed, afterCaption, QStringLiteral("%1x%2").arg(p.outputFrameSize.cx).arg(p.outputFrameSize.cy));
    return canvas;
}

void ApplyTextBoxDrag(CBatchTextOverlayText& text, const RECT& now, const RECT& before, SIZE preview, SIZE input)
{
    const int W = input.cx;
    const int H = input.cy;
    if (W <= 0 || H <= 0 || preview.cx <= 0 || preview.cy <= 0)
        return;
    RECT r{MulDiv(now.left, W, preview.cx), MulDiv(now.top, H, preview.cy), MulDiv(now.right, W, preview.cx),
           MulDiv(now.bottom, H, preview.cy)};
    const bool widthChanged = ToolWidth(now) != ToolWidth(before);
    const bool heightChanged = ToolHeight(now) != ToolHeight(before);
    if (!widthChanged && !heightChanged) {
        // A move keeps the box inside the picture.
        auto shiftX = [&r](int by) {
            r.left += by;
            r.right += by;
        };
        auto shiftY = [&r](int by) {
            r.top += by;
            r.bottom += by;
        };
        if (r.left < 0)
            shiftX(-r.left);
        if (r.right > W - 1)
            shiftX(W - 1 - r.right);
        if (r.top < 0)
            shiftY(-r.top);
        if (r.bottom > H - 1)
            shiftY(H - 1 - r.bottom);
    }
    if (widthChanged)
        ChooseSides(text.leftOffset, text.rightOffset, r.left, r.right, W, 2);
    if (heightChanged)
        ChooseSides(text.topOffset, text.bottomOffset, r.top, r.bottom, H, 6);
    if (text.leftOffset == 1 || text.rightOffset == 1) {
        if (W - r.right < r.left) {
            text.rightOffset = 5;
            text.leftOffset = 1;
        } else {
            text.leftOffset = 4;
            text.rightOffset = 1;
        }
    }
    if (text.topOffset == 1 || text.bottomOffset == 1) {
        if (H - r.bottom < r.top) {
            text.bottomOffset = 9;
            text.topOffset = 1;
        } else {
            text.topOffset = 8;
            text.bottomOffset = 1;
        }
    }
    if (text.leftOffset != 1)
        text.leftValue = OffsetOf(text.leftOffset, r.left, W, 2);
    if (text.rightOffset != 1)
        text.rightValue = OffsetOf(text.rightOffset, r.right, W, 2);
    if (text.topOffset != 1)
        text.topValue = OffsetOf(text.topOffset, r.top, H, 6);
    if (text.bottomOffset != 1)
        text.bottomValue = OffsetOf(text.bottomOffset, r.bottom, H, 6);
}

int CBatchTextTool::GripAt(const RECT& box, POINT point, int reach)
{
    const int width = ToolWidth(box);
    const int height = ToolHeight(box);
    if (width <= 0 || height <= 0)
        return 0;
    // A small box keeps a middle that moves it.
    const int across = std::max(0, std::min(reach, width / 3));
    const int down = std::max(0, std::min(reach, height / 3));
    if (point.x < box.left - across || point.x >= box.right + across || point.y < box.top - down ||
        point.y >= box.bottom + down)
        return 0;
    const bool left = point.x < box.left + across;
    const bool right = !left && point.x >= box.right - across;
    const bool top = point.y < box.top + down;
    const bool bottom = !top && point.y >= box.bottom - down;
    if (top)
        return left ? 1 : right ? 3 : 2;
    if (bottom)
        return left ? 6 : right ? 8 : 7;
    return left ? 4 : right ? 5 : 0;
}

bool CBatchTextTool::Press(POINT point, int reach)
{
    m_grip = m_resizable ? GripAt(m_box, point, reach) : 0;
    const bool inside =
        point.x >= m_box.left && point.x < m_box.right && point.y >= m_box.top && point.y < m_box.bottom;
    if (!inside && m_grip == 0)
        return false;
    m_dragging = true;
    m_start = m_box;
    m_grab = point;
    return true;
}

bool CBatchTextTool::Move(POINT point)
{
    if (!m_dragging)
        return false;
    const int dx = point.x - m_grab.x;
    const int dy = point.y - m_grab.y;
    if (m_grip == 0) {
        m_box = RECT{m_start.left + dx, m_start.top + dy, m_start.right + dx, m_start.bottom + dy};
        return true;
    }
    // The held edges follow the pointer; the opposite ones stay, and the box never turns inside out.
    constexpr LONG least = 2;
    RECT r = m_start;
    const int g = m_grip;
    if (g == 1 || g == 4 || g == 6)
        r.left = std::min<LONG>(m_start.left + dx, r.right - least);
    if (g == 3 || g == 5 || g == 8)
        r.right = std::max<LONG>(m_start.right + dx, r.left + least);
    if (g == 1 || g == 2 || g == 3)
        r.top = std::min<LONG>(m_start.top + dy, r.bottom - least);
    if (g == 6 || g == 7 || g == 8)
        r.bottom = std::max<LONG>(m_start.bottom + dy, r.top + least);
    if (m_aspect > 0.0) {
        if (g == 2 || g == 7) {
            // The height was pulled: the width follows it from the left edge.
            r.right = r.left + std::max<LONG>(least, static_cast<LONG>(std::lround(ToolHeight(r) / m_aspect)));
        } else {
            const LONG height = std::max<LONG>(least, static_cast<LONG>(std::lround(ToolWidth(r) * m_aspect)));
            if (g == 1 || g == 3)
                r.top = r.bottom - height;
            else
                r.bottom = r.top + height;
        }
    }
    m_box = r;
    return true;
}

bool CBatchTextTool::Release(POINT point, RECT& now, RECT& before)
{
    if (!Move(point))
        return false;
    m_dragging = false;
    m_grip = 0;
    now = m_box;
    before = m_start;
    return true;
}

bool CBatchTextTool::Hover(POINT point, int reach)
{
    const int grow = std::max(5, reach);
    const bool near = ToolWidth(m_box) > 0 && ToolHeight(m_box) > 0 && point.x >= m_box.left - grow &&
                      point.x < m_box.right + grow && point.y >= m_box.top - grow && point.y < m_box.bottom + grow;
    const bool changed = near != m_hover;
    m_hover = near;
    return changed;
}

bool CBatchTextTool::EndHover()
{
    const bool changed = m_hover;
    m_hover = false;
    return changed;
}

void CBatchTextTool::Draw(QImage& preview) const
{
    if (preview.isNull() || ToolWidth(m_box) <= 0 || ToolHeight(m_box) <= 0)
        return;
    const bool lit = m_dragging || m_hover;
    if (!lit && !m_idleFrame)
        return;
    if (preview.format() != QImage::Format_RGB32 && preview.format() != QImage::Format_ARGB32)
        preview = preview.convertToFormat(QImage::Format_RGB32);
    QPainter painter(&preview);
    QPen pen(lit ? Qt::yellow : Qt::white, 1, Qt::DashLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRect frame(m_box.left, m_box.top, ToolWidth(m_box) - 1, ToolHeight(m_box) - 1);
    painter.drawRect(frame);
    if (!m_resizable)
        return;
    // Small squares at the corners and the middles of the edges show where the box is resized:
    // a light dot in a dark square, seen on any picture.
    const QColor dot = lit ? QColor(Qt::yellow) : QColor(Qt::white);
    const int xs[3] = {frame.left(), frame.center().x(), frame.right()};
    const int ys[3] = {frame.top(), frame.center().y(), frame.bottom()};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            if (row != 1 || column != 1) {
                painter.fillRect(QRect(xs[column] - 1, ys[row] - 1, 3, 3), Qt::black);
                painter.fillRect(QRect(xs[column], ys[row], 1, 1), dot);
            }
}

BoxStyle BoxStyleOf(const TextLayerDesc& desc)
{
    BoxStyle style;
    style.fillOn = desc.fillEnabled ? 1 : 0;
    style.frameOn = desc.borderEnabled ? 1 : 0;
    style.fillColour = desc.fillColor;
    style.frameColour = desc.borderColor;
    style.fillOpacity = desc.fillOpacity;
    style.frameOpacity = desc.borderOpacity;
    style.penWidth = std::max(desc.borderThickness, 1);
    style.embossOn = desc.boxBevel.enabled ? 1 : 0;
    style.embossAngle = desc.boxBevel.angle;
    style.embossP2 = desc.boxBevel.elevation;
    style.embossP3 = desc.boxBevel.strength;
    style.embossBlur = desc.boxBevel.width;
    const TextLayerEffect& effect = desc.boxEffect;
    style.edgeOn = effect.enabled ? 1 : 0;
    style.edgeKind = effect.kind;
    style.edgeP1 = effect.p1;
    style.edgeP2 = effect.p2;
    style.edgeAngle = effect.p3;
    // The pixelate effect keeps its square flag third.
    style.edgeFlag = effect.kind == 9 ? (effect.p3 != 0 ? 1 : effect.p4) : effect.p4;
    style.insetX = std::max(desc.overhangX, 0);
    style.insetY = std::max(desc.overhangY, 0);
    return style;
}

QImage ComposeTextOverlay(const QImage& input, const TextLayerDesc& desc, TextLayerRenderer& renderer)
{
    if (input.isNull() || ToolWidth(desc.box) <= 0 || ToolHeight(desc.box) <= 0)
        return input;
    const CDIBPtr picture = drawing::LayerToDIB(input);
    if (!picture.IsValid())
        return input;
    CLayerManager stack(nullptr);
    stack.CreateCanvas(input.width(), input.height());
    if (!stack.GetCanvas().IsValid())
        return input;
    stack.AddLayer(new CImageLayerContent(picture, CDIBPtr()), nullptr, TRUE);

    // Bottom to top: the box's shadow, the box, the text's shadow, the text.
    CDropShadowLayer boxShadow;
    CLayer* boxShadowLayer = stack.AddLayer(&boxShadow, nullptr, FALSE);
    boxShadowLayer->SetVisible(FALSE);
    CBoxLayer box;
    box.AttachToManager(&stack);
    const bool boxShown = desc.fillEnabled || desc.borderEnabled;
    if (CLayer* boxLayer = box.GetBoxLayer()) {
        const RECT outer{desc.box.left - desc.overhangX, desc.box.top - desc.overhangY,
                         desc.box.right + desc.overhangX, desc.box.bottom + desc.overhangY};
        boxLayer->SetRect(&outer);
        boxLayer->SetBlendMode(desc.boxBlendMode);
        box.SetEnabled(boxShown ? 1 : 0);
        box.SetStyle(BoxStyleOf(desc));
        if (boxShown && desc.boxShadow.enabled && boxLayer->GetMask().IsValid()) {
            boxShadow.SetSource(boxLayer->GetMask());
            boxShadow.SetShadow(desc.boxShadow.blur, desc.fillOpacity * desc.boxShadow.opacity / 100);
            boxShadow.SetEnabled(true);
            boxShadow.Render();
            const POINT at = boxLayer->GetPosition();
            boxShadowLayer->SetPosition(POINT{at.x + desc.boxShadow.dx, at.y + desc.boxShadow.dy});
        }
    }
    CDropShadowLayer textShadow;
    const CDIBPtr textMask = renderer.RenderText(desc, true, false);
    const CDIBPtr textColour = renderer.RenderText(desc, false, false);
    if (textMask.IsValid() && textColour.IsValid()) {
        CLayer* shadowLayer = stack.AddLayer(&textShadow, nullptr, FALSE);
        shadowLayer->SetVisible(FALSE);
        if (desc.textShadow.enabled) {
            textShadow.SetSource(textMask);
            textShadow.SetShadow(desc.textShadow.blur, desc.textOpacity * desc.textShadow.opacity / 100);
            textShadow.SetEnabled(true);
            textShadow.Render();
            shadowLayer->SetPosition(POINT{desc.box.left + desc.textShadow.dx, desc.box.top + desc.textShadow.dy});
        }
        CLayer* text = stack.AddLayer(new CImageLayerContent(textColour, textMask), nullptr, TRUE);
        text->SetPosition(POINT{desc.box.left, desc.box.top});
        text->SetBlendMode(desc.textBlendMode);
        text->SetOpacity(std::clamp(desc.textOpacity, 0, 100), FALSE);
    }
    stack.UpdateComposite();
    const QImage composed = PreviewImageOf(stack.GetCanvas());
    // The layers point at the locals above: the stack lets them go first.
    stack.RemoveAllLayers();
    return composed.isNull() ? input : composed;
}
