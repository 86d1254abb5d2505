/*
 * Samples the picture under the pointer on a press or a move and passes the sample on through
 * Notify. The readout takes a separate path: OnSetCursor creates it, SetValues fills it, and the
 * next Sample inside the picture moves it to the pointer and shows it. SetValues therefore has no
 * effect before the first cursor query, and Sample itself doesn't write its colour into the
 * readout.
 */
#include "edit/viewtools/CColorSelectTool.h"

#include "edit/CEditDIBView.h"
#include "edit/viewtools/ViewToolInput.h"
#include "edit/viewtools/CColorSelectInfo.h"
#include "edit/viewtools/ToolCursors.h"
#include "imaging/CDIB.h"

#include <QCursor>

#include <cmath>

CColorSelectTool::CColorSelectTool() = default;

CColorSelectTool::~CColorSelectTool()
{
    // m_view is a QPointer and reads as null once the view is destroyed, so the cursor is reset on
    // a living view only.
    if (m_view)
        m_view->setCursor(Qt::ArrowCursor);
}

void CColorSelectTool::SetView(CEditDIBView* view)
{
    m_view = view;
}

int CColorSelectTool::OnLButtonDown(UINT flags, POINT point)
{
    // Set before Sample, which reads it to tell a drag from a hover.
    m_pressed = 1;
    m_lastPoint = point;
    Sample(point, flags);
    return 0;
}

int CColorSelectTool::OnLButtonUp(UINT, POINT)
{
    m_pressed = 0;
    return 0;
}

int CColorSelectTool::OnMouseMove(UINT flags, POINT point)
{
    // A repeated move at the same position isn't sampled again.
    if (!(point == m_lastPoint))
        Sample(point, flags);
    m_lastPoint = point;
    return m_mode >= 1 && m_mode <= 4 ? 1 : 0;
}

int CColorSelectTool::OnMouseLeave()
{
    if (m_info)
        m_info->Hide();
    return 1;
}

int CColorSelectTool::OnSetCursor(CWnd*, UINT hitTest, UINT)
{
    if (!m_info && m_view)
        m_info = std::make_unique<CColorSelectInfo>();
    if (hitTest != viewtools::kHitClient)
        return 0;
    if (!m_view)
        return 1;
    switch (m_mode) {
    case 1:
    case 3: m_view->setCursor(viewtools::BundleCursorOr(viewtools::kColorDropperCursor, Qt::CrossCursor)); break;
    case 2: m_view->setCursor(viewtools::BundleCursorOr(viewtools::kBlackPointCursor, Qt::CrossCursor)); break;
    case 4: m_view->setCursor(viewtools::BundleCursorOr(viewtools::kWhitePointCursor, Qt::CrossCursor)); break;
    default:
        if (!m_keepCursor)
            m_view->setCursor(Qt::ArrowCursor);
        break;
    }
    return 1;
}

void CColorSelectTool::Reset()
{
    if (m_info)
        m_info->Hide();
}

void CColorSelectTool::SetOption(int id, const void* value)
{
    if (id == kKeepCursorOption && value)
        m_keepCursor = *static_cast<const int*>(value);
}

void CColorSelectTool::SetValues(int red, int green, int blue)
{
    if (!m_info)
        return;
    m_info->SetDisplayColorManager(m_view ? m_view->GetDisplayColorManager() : ColorManagerPtr());
    m_info->SetValues(red, green, blue);
}

bool CColorSelectTool::GetSampleFraction(double& fx, double& fy) const
{
    if (!m_sampled)
        return false;
    fx = m_sampleX;
    fy = m_sampleY;
    return true;
}

void CColorSelectTool::Sample(POINT point, UINT flags)
{
    if (!m_view)
        return;
    const CDIBPtr image = m_view->GetImage();
    if (!image.IsValid() || !image->GetBits())
        return;
    const POINT p = m_view->ViewToImage(point);
    if (!image->Contains(p.x, p.y)) {
        if (m_info)
            m_info->Hide();
        return;
    }
    m_sampled = true;
    // The + 0.5 points at the pixel's centre: pixel 0 of a picture 100 wide gives 0.005.
    m_sampleX = (p.x + 0.5) / image->GetWidth();
    m_sampleY = (p.y + 0.5) / image->GetHeight();
    if (m_info && m_info->HasValues()) {
        m_info->move(QCursor::pos() + QPoint(24, -31));
        m_info->show();
    }
    int n = 1, d = 1;
    m_view->GetZoom(n, d);
    // The zoom is n:d. At 2:1 the quotient is 0.5 and one pixel is read; at 1:1 it is 1.0 and
    // neighbours are averaged.
    const bool single = static_cast<float>(d) / static_cast<float>(n) <= 0.5f;

    ColorSample sample;
    if (m_depth == 4) {
        if (image->GetBitCount() == 64) {
            BYTE bgr[3];
            BYTE raw[8];
            if (single) {
                image->GetPixel(bgr, p.x, p.y, raw);
                std::memcpy(sample.bytes, raw, 8);
            } else {
                // Weighted by the distance, the block's corners weighing nothing.
                double sums[4] = {};
                double weights = 0;
                for (int dx = -3; dx <= 3; ++dx)
                    for (int dy = -3; dy <= 3; ++dy) {
                        if (!image->Contains(p.x + dx, p.y + dy))
                            continue;
                        // The centre weighs 1, a direct neighbour about 0.76 and a corner 0. The
                        // centre is already known to be inside the picture, so weights is at least
                        // 1 when it divides the sums.
                        const double w = 1.0 - std::sqrt(double(dx * dx + dy * dy)) / std::sqrt(18.0);
                        image->GetPixel(bgr, p.x + dx, p.y + dy, raw);
                        for (int c = 0; c < 4; ++c) {
                            std::uint16_t v = 0;
                            std::memcpy(&v, raw + 2 * c, 2);
                            sums[c] += w * v;
                        }
                        weights += w;
                    }
                for (int c = 0; c < 4; ++c) {
                    const auto v = static_cast<std::uint16_t>(std::trunc(sums[c] / weights + 0.5));
                    std::memcpy(sample.bytes + 2 * c, &v, 2);
                }
            }
        }
    } else if (single) {
        image->GetPixel(sample.bytes, p.x, p.y);
    } else {
        int sums[3] = {};
        int count = 0;
        BYTE bgr[3];
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                // Neighbours past the border are left out of both sum and count, so in a corner of
                // the picture four pixels are averaged instead of nine. The centre passes this
                // test, which keeps count above 0.
                if (!image->Contains(p.x + dx, p.y + dy))
                    continue;
                image->GetPixel(bgr, p.x + dx, p.y + dy);
                for (int c = 0; c < 3; ++c)
                    sums[c] += bgr[c];
                ++count;
            }
        for (int c = 0; c < 3; ++c)
            sample.bytes[c] = static_cast<BYTE>(sums[c] / count);
    }
    // A drag needs both the button flag and a press seen by this tool; a button held down from
    // elsewhere counts as hover. The sample is a local, so the receiver has to copy what it wants
    // to keep.
    Notify((flags & viewtools::kMkLButton) && m_pressed ? kDragSample : kHoverSample, &sample);
}
