#include "browser/CFileListToolBar.h"

#include "platform/gdi/CDC.h"
#include "platform/window/WindowFunctions.h"
#include "ui/ColorSchemes.h"
#include "ui/DrawingHelpers.h"

#include <QPainter>

namespace {

constexpr int kCaptionBackColor = 228;
constexpr int kCaptionTextColor = 229;

} // namespace

CFileListToolBar::CFileListToolBar(QWidget* parent) : COrquilToolBar(parent)
{
    setProperty("controlId", kControlId);
    // The list's bar keeps its small images whatever the other bars show.
    setIconSize(QSize(16, 16));
}

CFileListToolBar::~CFileListToolBar() = default;

void CFileListToolBar::ShowControlBar(BOOL show, BOOL delay, BOOL activate)
{
    (void)delay;
    (void)activate;
    setVisible(show != FALSE);
}

void CFileListToolBar::setVisible(bool visible)
{
    // Only a change is reported: the wrapper answers with a layout that shows the bar again, and
    // reporting that too would lay the wrapper out for ever (and put open sliding panes back to
    // their grips each time).
    const bool unchanged = testAttribute(Qt::WA_WState_ExplicitShowHide) && isHidden() == !visible;
    COrquilToolBar::setVisible(visible);
    if (m_reporting || unchanged)
        return;
    m_reporting = true;
    if (HWND parent = orquil::widgets::HandleFromWidget(parentWidget()))
        PostMessageW(parent, WM_FILELIST_BAR_SHOWN, visible ? 1 : 0, 0);
    m_reporting = false;
}

CFilterCaptionBar::CFilterCaptionBar(QWidget* parent) : CWnd(parent) {}

CFilterCaptionBar::~CFilterCaptionBar()
{
    DestroyHandle();
}

BOOL CFilterCaptionBar::Create(QWidget* parent)
{
    const int width = parent ? parent->width() : 0;
    if (!CWnd::Create({}, RECT{0, 0, width, kHeight}, parent, kControlId))
        return FALSE;
    hide();
    return TRUE;
}

void CFilterCaptionBar::SetText(const std::u16string& text)
{
    m_text = text;
    update();
}

void CFilterCaptionBar::OnPaint(CDC* dc)
{
    // Colours are read at every paint, so a scheme change shows at the next one.
    const COLORREF back = GetSchemeColor(kCaptionBackColor);
    DrawGradientRect(dc, GetClientRect(), back, back, FALSE, FALSE);
    QPainter* painter = dc->GetPainter();
    if (!painter)
        return;
    const COLORREF text = GetSchemeColor(kCaptionTextColor);
    painter->setPen(QColor(GetRValue(text), GetGValue(text), GetBValue(text)));
    painter->drawText(QRect(4, 0, std::max(0, width() - 8), height()), Qt::AlignVCenter | Qt::AlignLeft,
                      QString::fromUtf16(m_text.data(), static_cast<qsizetype>(m_text.size())));
}
