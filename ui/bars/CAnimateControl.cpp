/*
 * Shows a running percentage and a four-step animation, and reports clicks to the owner window.
 * Start resets the progress and sets a timer; each tick advances the frame and asks for a repaint,
 * and Stop hides the control and ends the timer. SetLabel and SetProgress only store values and
 * mark the cached text as stale by setting m_nTextWidth to -1, and OnPaint rebuilds the text when
 * it finds that mark. The icons are loaded at the first paint, with drawn dots standing in for
 * those that did not load.
 */
#include "ui/bars/CAnimateControl.h"

#include "platform/gdi/CDC.h"
#include "platform/gdi/WinGdi.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/WindowFunctions.h"
#include "ui/CAlphaBitmap.h"
#include "ui/ColorSchemes.h"
#include "ui/bars/BarDrawing.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

namespace {

// One icon per animation step; the order here is the order in which they are shown.
constexpr DWORD kFrameIcons[CAnimateControl::kFrameCount] = {363, 364, 365, 366};
constexpr int kStatusTextColour = 143;

QFont IndicatorFont()
{
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont);
}

/// The frame drawn when the bundle has no icon for it: four dots, the frame's one dark.
void DrawSpinnerFrame(QPainter& painter, int x, int y, int frame, const QColor& colour)
{
    // Centres run clockwise from the top inside a 16 x 16 cell. With a radius of 2 the outermost
    // dot reaches 13 + 2 = 15, so nothing leaves the cell.
    static constexpr QPoint kDots[CAnimateControl::kFrameCount] = {{8, 3}, {13, 8}, {8, 13}, {3, 8}};
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < CAnimateControl::kFrameCount; ++i) {
        QColor dot = colour;
        dot.setAlpha(i == frame ? 255 : 80);
        painter.setBrush(dot);
        painter.drawEllipse(QPoint(x + kDots[i].x(), y + kDots[i].y()), 2, 2);
    }
}

} // namespace

CAnimateControl::CAnimateControl(HWND owner) : m_pOwner(owner) {}

CAnimateControl::~CAnimateControl()
{
    // The timer goes first, while the window handle still exists.
    if (GetSafeHwnd())
        KillTimer(GetSafeHwnd(), kTimerId);
    for (HBITMAP& frame : m_hFrames)
        if (frame) {
            DeleteObject(frame);
            frame = nullptr;
        }
}

BOOL CAnimateControl::Create(QWidget* statusBar)
{
    const RECT rect{0, 0, GetPreferredWidth(), kFrameSize};
    if (!CWnd::Create(u"OrquilAnimateControl", rect, statusBar, kControlId))
        return FALSE;
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    hide();
    return TRUE;
}

void CAnimateControl::Start(bool show)
{
    m_nPercent = 0;
    m_nFrame = 0;
    // The percentage has just been reset, so the text cached from an earlier run must be rebuilt.
    // The label is kept.
    m_nTextWidth = -1;
    setVisible(show);
    if (GetSafeHwnd())
        SetTimer(GetSafeHwnd(), kTimerId, kFramePeriod);
    m_bAnimating = TRUE;
    Invalidate();
}

void CAnimateControl::Stop()
{
    hide();
    if (GetSafeHwnd())
        KillTimer(GetSafeHwnd(), kTimerId);
    m_bAnimating = FALSE;
    Invalidate();
}

void CAnimateControl::SetLabel(const std::u16string& label)
{
    if (label == m_strLabel)
        return;
    // No repaint is requested here; while the animation runs, the next timer tick brings the new
    // label to the screen.
    m_nTextWidth = -1;
    m_strLabel = label;
}

void CAnimateControl::SetProgress(std::int64_t done, std::int64_t total)
{
    if (total == 0)
        return;
    // The division is done in floating point, as whole numbers would give 0 until the end: 1 of 3
    // gives 33.3 and is stored as 33.
    const int percent = static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * 100.0);
    // Many calls within the same percent cost neither a new text nor a repaint.
    if (percent == m_nPercent)
        return;
    m_nPercent = percent;
    m_nTextWidth = -1;
    if (m_bAnimating)
        Invalidate();
}

int CAnimateControl::GetPreferredWidth()
{
    // Measured once and then kept. The width covers the widest plain percentage and the animation
    // cell; a label is not counted.
    if (m_nPreferredWidth < 0)
        m_nPreferredWidth = QFontMetrics(IndicatorFont()).horizontalAdvance(QStringLiteral("100%")) + kFrameSize;
    return m_nPreferredWidth;
}

std::u16string CAnimateControl::FormatText(const std::u16string& label, int percent)
{
    const std::u16string number = QString::number(percent).toStdU16String() + u"%";
    return label.empty() ? number : label + u"  " + number;
}

std::u16string CAnimateControl::GetDisplayText() const
{
    return FormatText(m_strLabel, m_nPercent);
}

void CAnimateControl::LoadFrames()
{
    CAlphaBitmap loader;
    for (int i = 0; i < kFrameCount; ++i)
        m_hFrames[i] =
            loader.LoadIconResource(orquil::lang::GetResourceHandle(), kFrameIcons[i], kFrameSize, kFrameSize, FALSE);
    // Set even when some icons failed to load, so loading is not tried again at each paint. Their
    // entries stay null, and OnPaint draws the dots for them.
    m_bIconsLoaded = TRUE;
}

void CAnimateControl::OnPaint(CDC* dc)
{
    if (!m_bIconsLoaded)
        LoadFrames();
    QPainter* target = dc ? dc->GetPainter() : nullptr;
    if (!target)
        return;
    const RECT client = GetClientRect();
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    if (width <= 0 || height <= 0)
        return;
    // Drawn off screen and copied in one step, so the text and the frame never flicker apart.
    QImage buffer(width, height, QImage::Format_ARGB32_Premultiplied);
    buffer.fill(Qt::transparent);
    if (m_bAnimating) {
        QPainter painter(&buffer);
        const QColor colour = orquil::ui::bars::ToQColor(GetSchemeColor(kStatusTextColour));
        // The last 16 pixels belong to the animation. The max keeps the width from going negative
        // on a control narrower than that.
        const QRect textRect(0, 0, std::max(0, width - kFrameSize), height);
        if (m_nTextWidth < 0) {
            m_strDisplay = GetDisplayText();
            m_nTextWidth = QFontMetrics(IndicatorFont()).horizontalAdvance(QString::fromStdU16String(m_strDisplay));
        }
        painter.setFont(IndicatorFont());
        painter.setPen(colour);
        painter.drawText(textRect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                         QString::fromStdU16String(m_strDisplay));
        const int x = width - kFrameSize;
        const int y = (height - kFrameSize) / 2;
        // Start and the timer keep m_nFrame between 0 and 3, so the index fits the array.
        if (HBITMAP frame = m_hFrames[static_cast<std::size_t>(m_nFrame)]) {
            // Qt allows one active painter per image, so this one must end before another opens on
            // the same buffer for the CDC.
            painter.end();
            QPainter onBuffer(&buffer);
            CDC bufferDC(&onBuffer);
            CAlphaBitmap().Draw(&bufferDC, 0, 0, kFrameSize, kFrameSize, x, y, frame, CAlphaBitmap::Normal, FALSE, 255);
        } else {
            DrawSpinnerFrame(painter, x, y, m_nFrame, colour);
        }
    }
    target->drawImage(0, 0, buffer);
}

LRESULT CAnimateControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TIMER:
        if (wParam == kTimerId) {
            // After frame 3 comes (3 + 1) % 4 = 0. Other timer ids fall through to the base class.
            m_nFrame = (m_nFrame + 1) % kFrameCount;
            Invalidate();
            return 0;
        }
        break;
    case WM_LBUTTONDOWN:
        // The click is posted, not sent, so the owner handles it after this handler has returned.
        // The base class still receives the message as well.
        if (m_pOwner)
            PostMessage(m_pOwner, WM_COMMAND, MAKEWPARAM(kControlId, 0), reinterpret_cast<LPARAM>(GetSafeHwnd()));
        break;
    default: break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
