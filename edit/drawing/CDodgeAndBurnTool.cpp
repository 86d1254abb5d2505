/*
 * Paints a freehand stroke of one colour in one of two ways, picked at button down from the format
 * of the view's picture. A 24-bit picture gets soft line segments blended through a cached mask as
 * the mouse moves; another gets random dots from ContinueStroke, written straight into the pixels.
 * Both paint on the working image that BeginDraw puts in the view, while m_rcStroke grows to hold
 * the mouse points. Button up copies that image, puts the old picture back in the view and commits
 * the copy as one step.
 */
#include "edit/drawing/CDodgeAndBurnTool.h"

#include "edit/drawing/DIBSurface.h"
#include "edit/drawing/DrawingStrings.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/ClassicRandom.h"
#include "imaging/CompositeDIB.h"

#include <QPainter>

#include <chrono>
#include <cmath>
#include <cstring>

namespace {

std::function<unsigned()>& TickSource()
{
    static std::function<unsigned()> source;
    return source;
}

unsigned TickCount()
{
    if (TickSource())
        return TickSource()();
    return static_cast<unsigned>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

} // namespace

// An empty function brings the steady clock back, since TickCount() tests the source before
// calling it.
void CDodgeAndBurnTool::SetTickSource(std::function<unsigned()> source)
{
    TickSource() = std::move(source);
}

CDodgeAndBurnTool::~CDodgeAndBurnTool()
{
    if (m_bActive)
        DiscardDraw();
}

void CDodgeAndBurnTool::Extend(POINT point)
{
    m_rcStroke.left = std::min(m_rcStroke.left, point.x);
    m_rcStroke.top = std::min(m_rcStroke.top, point.y);
    m_rcStroke.right = std::max(m_rcStroke.right, point.x);
    m_rcStroke.bottom = std::max(m_rcStroke.bottom, point.y);
}

int CDodgeAndBurnTool::OnButtonDown(POINT point, UINT flags)
{
    if (m_bActive)
        return 1;
    m_ptLast = point;
    m_crPaint = (flags & MK_RBUTTON) ? GetSecondaryColor() : GetSettings()->Colour;
    m_rcStroke = RECT{point.x, point.y, point.x, point.y};
    // A surface still open is put back first, or the format test and BeginDraw would take its
    // working copy for the picture. The format is read before BeginDraw, which shows a 24-bit copy
    // in the view.
    DiscardDraw();
    m_bSoft = GetViewPixelFormat() == 40;
    if (!BeginDraw(false).IsValid())
        return 0; // no surface: nothing is recorded
    m_bActive = 1;
    if (!m_bSoft) {
        SprayDots(point);
        return 0;
    }
    DrawSoftLine(point, point);
    return 1;
}

void CDodgeAndBurnTool::OnMouseMove(POINT point)
{
    if (!m_bActive || !m_bSoft)
        return;
    DrawSoftLine(m_ptLast, point);
    m_ptLast = point;
    Extend(point);
}

void CDodgeAndBurnTool::ContinueStroke(POINT point)
{
    // The spray belongs to pictures that are not 24-bit; a soft-line stroke has no dot surface.
    if (!m_bActive || m_bSoft)
        return;
    SprayDots(point);
    Extend(point);
}

void CDodgeAndBurnTool::OnButtonUp(POINT point, UINT /*flags*/)
{
    if (!m_bActive)
        return;
    m_bActive = 0;
    CDIBPtr result;
    if (m_bSoft) {
        // The last segment must be in before EndDraw copies the pixels, and DiscardDraw follows
        // because it lets go of the working image.
        DrawSoftLine(m_ptLast, point);
        Extend(point);
        result = EndDraw();
        DiscardDraw();
        m_LineMask = QImage();
    } else {
        result = EndDraw();
        DiscardDraw();
    }
    const DrawingToolSettings* settings = GetSettings();
    // The box of mouse points grows by the brush on every side, plus 1 as right and bottom are
    // exclusive. A click at (50, 40) with width 10 and feather 4 gives grow 14 and the rectangle
    // 36, 26, 65, 55.
    const int grow = settings->Width + settings->Feather;
    const RECT dirty{m_rcStroke.left - grow, m_rcStroke.top - grow, m_rcStroke.right + grow + 1,
                     m_rcStroke.bottom + grow + 1};
    // DrawSoftLine clamps the feather to 0 or more, so -1 matches nothing and the next soft line
    // builds a new mask.
    m_nMaskFeather = -1;
    CommitStroke(result, dirty, DrawingString(IDS_DRAW_DODGE_AND_BURN), nullptr);
}

// Width 10 and feather 4 give 14 dots around the point with r = 6. The distance is drawn evenly,
// not the area, so dots crowd toward the middle. They replace the pixel outright; blend mode and
// opacity play no part.
void CDodgeAndBurnTool::SprayDots(POINT point)
{
    const CDIBPtr& working = GetWorkingImage();
    if (!working.IsValid())
        return;
    const DrawingToolSettings* settings = GetSettings();
    const int width = std::max(0, settings->Width);
    const int feather = std::max(0, settings->Feather);
    orquil::imaging::SeedRandom(TickCount());
    const int r = width / 2 + 1;
    const int n = width + feather;
    const BYTE blue = static_cast<BYTE>((m_crPaint >> 16) & 0xFF);
    const BYTE green = static_cast<BYTE>((m_crPaint >> 8) & 0xFF);
    const BYTE red = static_cast<BYTE>(m_crPaint & 0xFF);
    for (int i = 0; i < n; ++i) {
        const int d = orquil::imaging::Random() * r / 32767;
        const double a = orquil::imaging::Random() * 2 * 3.14 / 32767;
        const int x = point.x + static_cast<int>(std::cos(a) * d);
        const int y = point.y + static_cast<int>(std::sin(a) * d);
        if (!working->Contains(x, y))
            continue;
        // Rows are stored bottom-up, so y = 0 is the last scan line. Pixels run blue, green, red,
        // while a COLORREF keeps red in its low byte.
        BYTE* p = working->GetScanLine(working->GetHeight() - 1 - y) + 3 * x;
        p[0] = blue;
        p[1] = green;
        p[2] = red;
    }
    const int reach = r + width / 2 + 2;
    InvalidateImageRect(RECT{point.x - reach, point.y - reach, point.x + reach, point.y + reach}, false);
}

void CDodgeAndBurnTool::DrawSoftLine(POINT a, POINT b)
{
    const CDIBPtr& working = GetWorkingImage();
    if (!working.IsValid())
        return;
    DrawingToolSettings* settings = GetSettings();
    const int side = std::min(working->GetWidth(), working->GetHeight());
    // The limits are written back to the settings, so OnButtonUp reads them too: width 200 on a
    // 100 × 80 picture becomes 80.
    settings->Width = std::clamp(settings->Width, 1, std::max(1, side));
    settings->Feather = std::clamp(settings->Feather, 0, side);
    const int width = settings->Width;
    const int feather = settings->Feather;
    // Half the width rounded, plus the feather, is the margin around the segment. From (10, 10) to
    // (30, 20) with width 10 and feather 4, k is 5 and grow 9, so the area starts at (1, 1),
    // measures 39 × 29 and holds the ends at (9, 9) and (29, 19).
    const int k = static_cast<int>(width * 0.5 + 0.5);
    const int grow = feather + k;
    const QRect area(std::min(a.x, b.x) - grow, std::min(a.y, b.y) - grow, std::abs(b.x - a.x) + 2 * grow + 1,
                     std::abs(b.y - a.y) + 2 * grow + 1);
    const QPoint ma(a.x - area.left(), a.y - area.top());
    const QPoint mb(b.x - area.left(), b.y - area.top());
    // The mask holds the segment where it lies in the area: one of the same size but another
    // direction needs its own.
    if (m_LineMask.isNull() || area.size() != m_MaskKey.size() || feather != m_nMaskFeather || ma != m_MaskA ||
        mb != m_MaskB || width != m_nMaskWidth) {
        QImage mask = drawing::NewMask(area.width(), area.height());
        if (mask.isNull())
            return;
        {
            QPainter painter(&mask);
            drawing::PreparePainter(painter);
            // Sets the start pixel itself, so a click, where both ends are equal, marks something
            // whatever the painter does with a line of no length.
            painter.fillRect(ma.x(), ma.y(), 1, 1, Qt::white);
            painter.setPen(drawing::RoundPen(width, 0xFFFFFF));
            painter.drawLine(ma, mb);
        }
        if (feather > 0) {
            const CDIBPtr soft = drawing::SoftMaskToDIB(mask, feather);
            if (!soft.IsValid())
                return;
            // The blurred DIB is bottom-up and the QImage top-down, so rows are copied in reverse
            // order.
            for (int y = 0; y < mask.height(); ++y)
                std::memcpy(mask.scanLine(y), soft->GetScanLine(mask.height() - 1 - y),
                            static_cast<std::size_t>(mask.width()));
        }
        // The key is stored only once the mask is complete; an early return above leaves the old
        // mask with its old key.
        m_LineMask = mask;
        m_MaskKey = area;
        m_MaskA = ma;
        m_MaskB = mb;
        m_nMaskWidth = width;
        m_nMaskFeather = feather;
        ++m_nMaskBuilds;
    }
    QImage patch = drawing::NewLayer(area.width(), area.height());
    if (patch.isNull())
        return;
    patch.fill(drawing::ToQColor(m_crPaint));
    const CDIBPtr layer = drawing::LayerToDIB(patch);
    const CDIBPtr maskDib = drawing::MaskToDIB(m_LineMask);
    if (!layer.IsValid() || !maskDib.IsValid())
        return;
    LayerBlendParams params;
    params.X = area.left();
    params.Y = area.top();
    params.Mode = settings->BlendMode;
    params.Opacity = std::clamp(settings->Opacity, 0, 100);
    BlendLayerDIB(working, CDIBPtr(), layer, maskDib, &params, nullptr, nullptr);
    const int reach = feather + width;
    InvalidateImageRect(RECT{std::min(a.x, b.x) - reach, std::min(a.y, b.y) - reach, std::max(a.x, b.x) + reach,
                             std::max(a.y, b.y) + reach},
                        false);
}
