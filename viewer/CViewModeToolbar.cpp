#include "viewer/CViewModeToolbar.h"

#include "platform/window/WindowFunctions.h"
#include "ui/ColorSchemes.h"
#include "ui/bars/COrquilToolBar.h"
#include "ui/sliders/CZoomSlider.h"

#include <QAction>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kSliderWidth = 170;
constexpr int kSliderHeight = 21;
constexpr int kBoxEntry = 173;
constexpr int kBoxTextEntry = 174;

} // namespace

CViewModeToolbar::CViewModeToolbar(QWidget* parent) : CWnd(parent) {}

CViewModeToolbar::~CViewModeToolbar()
{
    DestroyHandle();
}

BOOL CViewModeToolbar::Create(QWidget* frame, HWND frameWindow, const std::vector<Button>& mainButtons,
                              const std::vector<Button>& zoomButtons, const std::function<void(WORD)>& run)
{
    m_frameWindow = frameWindow;
    if (!CWnd::Create(u"", RECT{0, 0, 600, 30}, frame, 21964))
        return FALSE;
    setObjectName(QStringLiteral("Bottom Toolbar"));
    m_wndMainToolBar = new COrquilToolBar(this);
    m_wndMainToolBar->setProperty("controlId", kMainToolBarId);
    AddButtons(m_wndMainToolBar, mainButtons, run);
    m_wndZoomToolBar = new COrquilToolBar(this);
    m_wndZoomToolBar->setProperty("controlId", kZoomToolBarId);
    AddButtons(m_wndZoomToolBar, zoomButtons, run);
    m_wndZoomSlider = new CZoomSlider(FALSE, this);
    m_wndZoomSlider->SetLogarithmic(true);
    m_wndZoomSlider->SetRange(2, 10000, 100);
    if (!m_wndZoomSlider->Create(u"ThumbSizeCtrl", RECT{400, 0, 400 + kSliderWidth, kSliderHeight}, this,
                                 kZoomSliderId))
        return FALSE;
    // The slider's scale is logarithmic: its value of 100 % is a position on that scale.
    m_wndZoomSlider->SetPos(m_wndZoomSlider->ZoomToPosition(100));
    m_nLastZoomPercent = m_wndZoomSlider->GetZoom();
    ApplySchemeColours();
    OnSize(width(), height());
    return TRUE;
}

void CViewModeToolbar::ApplySchemeColours()
{
    if (!m_wndZoomSlider || !m_wndMainToolBar)
        return;
    // The bar's own colour behind the slider; the zoom box as the tool bars' other boxes.
    m_wndZoomSlider->SetBkColor(m_wndMainToolBar->GetBarSchemeColor());
    m_wndZoomSlider->SetZoomBoxBkColor(GetSchemeColor(kBoxEntry));
    m_wndZoomSlider->SetZoomBoxTextColor(GetSchemeColor(kBoxTextEntry));
    m_wndZoomSlider->update();
}

void CViewModeToolbar::AddButtons(COrquilToolBar* bar, const std::vector<Button>& buttons,
                                  const std::function<void(WORD)>& run)
{
    for (const Button& button : buttons) {
        QAction* action = bar->addAction(button.text);
        if (!button.key.isEmpty()) {
            action->setShortcut(button.key);
            action->setShortcutContext(Qt::WindowShortcut);
        }
        action->setProperty("commandId", static_cast<int>(button.command));
        const WORD command = button.command;
        QObject::connect(action, &QAction::triggered, this, [run, command] { run(command); });
    }
}

QAction* CViewModeToolbar::FindButton(WORD command) const
{
    for (COrquilToolBar* bar : {m_wndMainToolBar, m_wndZoomToolBar}) {
        if (!bar)
            continue;
        for (QAction* action : bar->actions())
            if (action->property("commandId").toInt() == command)
                return action;
    }
    return nullptr;
}

QSize CViewModeToolbar::sizeHint() const
{
    const int main = m_wndMainToolBar ? m_wndMainToolBar->sizeHint().height() : 0;
    return QSize(600, std::max(main, kSliderHeight) + 4);
}

void CViewModeToolbar::OnSize(int cx, int cy)
{
    if (!m_wndMainToolBar || !m_wndZoomToolBar || !m_wndZoomSlider)
        return;
    const QSize zoom = m_wndZoomToolBar->sizeHint();
    const QSize main = m_wndMainToolBar->sizeHint();
    const int zoomX = std::max(0, cx - zoom.width());
    m_wndZoomToolBar->setGeometry(zoomX, (cy - zoom.height()) / 2, zoom.width(), zoom.height());
    const int sliderX = std::max(0, zoomX - kSliderWidth);
    m_wndZoomSlider->setGeometry(sliderX, (cy - kSliderHeight) / 2, kSliderWidth, kSliderHeight);
    m_wndMainToolBar->setGeometry(0, (cy - main.height()) / 2, std::min(main.width(), std::max(0, sliderX - 20)),
                                  main.height());
}

void CViewModeToolbar::SetZoomDisplay(double zoom)
{
    if (!m_wndZoomSlider)
        return;
    const int position = m_wndZoomSlider->ZoomToPosition(static_cast<int>(zoom * 100 + 0.5));
    if (position == m_wndZoomSlider->GetPos())
        return;
    m_wndZoomSlider->SetPos(position);
    m_nLastZoomPercent = m_wndZoomSlider->GetZoom();
}

LRESULT CViewModeToolbar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SYSCOLORCHANGE) {
        ApplySchemeColours();
        update();
    }
    if (message == ZSN_ZOOMCHANGED && m_wndZoomSlider) {
        const int percent = m_wndZoomSlider->GetZoom();
        if (percent != m_nLastZoomPercent) {
            m_nLastZoomPercent = percent;
            if (m_frameWindow)
                SendMessageW(m_frameWindow, WM_VIEWER_TOOLBAR_ZOOM, static_cast<WPARAM>(percent), 0);
        }
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
