#include "browser/CViewPane2.h"

#include "browser/CPreviewPane.h"
#include "options/BrowserOptions.h"
#include "options/COptions.h"
#include "platform/gdi/CDC.h"
#include "platform/widgets/CActionCmdUI.h"
#include "platform/widgets/CCmdTarget.h"
#include "ui/ColorSchemes.h"
#include "ui/DrawingHelpers.h"
#include "ui/bars/MenuResource.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPolygonF>

#include <iterator>

namespace {

constexpr int kViewPaneStripTop = 145;
constexpr int kViewPaneStripBottom = 146;

QColor ViewPaneQColor(COLORREF color) { return QColor(GetRValue(color), GetGValue(color), GetBValue(color)); }

/// The bundle has no pictures for the pane's buttons: they are drawn in the bar's text colour, one
/// 16 x 16 square per button of `CViewPane2::kToolBarButtons` (previous, next, rotate left, right).
QImage ViewPaneButtonPictures(const QColor& colour)
{
    constexpr int kSide = 16;
    QImage strip(kSide * 4, kSide, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Previous and next: a filled triangle pointing the way.
    p.setBrush(colour);
    p.drawPolygon(QPolygonF({QPointF(11, 3.5), QPointF(4.5, 8), QPointF(11, 12.5)}));
    p.drawPolygon(QPolygonF({QPointF(16 + 5, 3.5), QPointF(16 + 11.5, 8), QPointF(16 + 5, 12.5)}));
    // Rotate left and right: three quarters of a circle with an arrow head at its open end.
    p.setBrush(Qt::NoBrush);
    // The gap is on the side the picture turns towards; the head at the top points that way.
    const QRectF left(32 + 3, 3, 10, 10);
    const QRectF right(48 + 3, 3, 10, 10);
    p.drawArc(left, 90 * 16, -270 * 16);
    p.drawArc(right, 90 * 16, 270 * 16);
    p.setBrush(colour);
    p.drawPolygon(QPolygonF({QPointF(32 + 8, 0.5), QPointF(32 + 4.5, 3), QPointF(32 + 8, 5.5)}));
    p.drawPolygon(QPolygonF({QPointF(48 + 8, 0.5), QPointF(48 + 11.5, 3), QPointF(48 + 8, 5.5)}));
    p.end();
    return strip;
}

} // namespace

CViewPane2::CViewPane2(IBrowser* browser) : CPreviewOwner(browser) {}

CViewPane2::~CViewPane2()
{
    DestroyHandle();
    delete m_previewWnd;
    m_previewWnd = nullptr;
}

BOOL CViewPane2::Create(QWidget* parent)
{
    setObjectName(QStringLiteral("ViewPane2"));
    hide();
    return CWnd::Create({}, RECT{0, 0, 0, 0}, parent, kControlId);
}

int CViewPane2::OnCreate()
{
    // The frame's hub, or the frame itself when it is the observable.
    m_pHub = m_pBrowser ? m_pBrowser->GetObservable() : nullptr;
    if (!m_pHub)
        m_pHub = dynamic_cast<Observable*>(m_pBrowser);
    if (m_pHub)
        m_pHub->AddObserver(this);
    return 0;
}

void CViewPane2::OnDestroy()
{
    if (m_pHub)
        m_pHub->RemoveObserver(this);
    m_pHub = nullptr;
}

void CViewPane2::showEvent(QShowEvent* event)
{
    CWnd::showEvent(event);
    if (!m_initialised) {
        FirstShow();
        return;
    }
    m_toolBar.show();
}

void CViewPane2::hideEvent(QHideEvent* event)
{
    CWnd::hideEvent(event);
    // A hide before the first showing does nothing.
    if (m_initialised)
        m_toolBar.hide();
}

void CViewPane2::FirstShow()
{
    CreatePreviewCtrl();
    m_previewWnd = new CPreviewPaneCtrl(m_pBrowser, this, this);
    m_previewWnd->Create(this, QStringLiteral("PreviewCtrl2"), kPreviewCtrlId);
    m_previewWnd->show();

    m_toolBar.setParent(this);
    m_toolBar.setProperty("controlId", QVariant(kToolBarId));
    const bool pictures = m_toolBar.AddToolbarImages(ViewPaneButtonPictures(m_toolBar.palette().color(QPalette::ButtonText)));
    for (std::size_t i = 0; i < std::size(kToolBarButtons); ++i)
        m_toolBar.AddButton(kToolBarButtons[i], pictures ? m_toolBar.GetFirstImageIndex() + static_cast<int>(i) : -1);
    m_toolBar.PrepareButtons();
    // The buttons are the frame's commands.
    if (auto* frame = dynamic_cast<CCmdTarget*>(m_pBrowser)) {
        m_commands = std::make_unique<CCmdTarget>();
        m_commands->SetNextCmdTarget(frame);
        orquil::widgets::AttachCommandTarget(&m_toolBar, m_commands.get());
        orquil::widgets::UpdateCommandActions(&m_toolBar, m_commands.get());
    }
    m_toolBar.setFloatable(false);
    m_toolBar.setMovable(false);
    m_toolBar.setWindowTitle(QString());
    m_toolBar.show();
    m_stripHeight = m_toolBar.sizeHint().height() + 3;
    m_toolBarCreated = true;
    m_initialised = true;
    OnSize(width(), height());
}

void CViewPane2::OnSize(int cx, int cy)
{
    if (!m_initialised)
        return;
    // The control refits the shown picture and decodes again only once the size has settled.
    m_previewWnd->setGeometry(0, 0, std::max(0, cx), std::max(0, cy - m_stripHeight));
    const int barWidth = std::min(std::max(0, cx), m_toolBar.sizeHint().width());
    m_toolBar.setGeometry((cx - barWidth) / 2, cy - m_stripHeight, barWidth, m_stripHeight);
    m_toolBar.raise();
}

void CViewPane2::OnPaint(CDC* dc)
{
    // Only the bottom strip: the rest is the preview control's.
    const RECT client = GetClientRect();
    const RECT strip{client.left, client.bottom - m_stripHeight, client.right, client.bottom};
    if (m_stripHeight <= 0)
        return;
    if (m_toolBar.HasSchemeBackground()) {
        if (QPainter* painter = dc->GetPainter())
            painter->fillRect(QRect(strip.left, strip.top, strip.right - strip.left, m_stripHeight),
                              ViewPaneQColor(m_toolBar.GetBarSchemeColor()));
        return;
    }
    DrawGradientRect(dc, strip, GetSchemeColor(kViewPaneStripTop), GetSchemeColor(kViewPaneStripBottom), FALSE, FALSE);
}

void CViewPane2::SetShownEntry(const DirEntryRefCountPtr& entry, bool force)
{
    CPreviewOwner::SetShownEntry(entry, force);
    // The control loads on its own timer; the same entry shown again is not loaded again.
    if (m_previewWnd)
        m_previewWnd->RequestPreview(force);
    if (m_commands)
        orquil::widgets::UpdateCommandActions(&m_toolBar, m_commands.get());
}

void CViewPane2::RefreshPreview()
{
    CPreviewOwner::RefreshPreview();
    if (m_previewWnd)
        m_previewWnd->RequestPreview(true);
}

void CViewPane2::ReshowPreview()
{
    CPreviewOwner::ReshowPreview();
    // Options may have changed (gamma, animation, the scheme's background): read them and reload.
    if (m_previewWnd)
        m_previewWnd->ApplyOptions();
}

int CViewPane2::CheckedModeCommand(int previewMode)
{
    switch (previewMode) {
    case 0: return 2121;
    case 1: return 2122;
    case 2: return 2123;
    case 3: return 2124;
    case 4: return 2120;
    default: return 0;
    }
}

std::unique_ptr<QMenu> CViewPane2::BuildContextMenu(int previewMode)
{
    std::unique_ptr<QMenu> menu = orquil::ui::LoadMenuResource(kPreviewMenu);
    if (!menu || menu->actions().isEmpty() || !menu->actions().front()->menu())
        return nullptr;
    QMenu* popup = menu->actions().front()->menu();
    const int checked = CheckedModeCommand(previewMode);
    for (QAction* action : popup->actions()) {
        const int command = orquil::ui::GetActionCommand(action);
        if (command >= 2120 && command <= 2124) {
            action->setCheckable(true);
            action->setChecked(command == checked);
        }
    }
    // The information placement items belong to the docked pane.
    for (const int position : {9, 8, 7, 6}) {
        const QList<QAction*> items = popup->actions();
        if (position < items.size()) {
            QAction* item = items[position];
            popup->removeAction(item);
            delete item;
        }
    }
    // The items outlive the resource menu that held them.
    auto trimmed = std::make_unique<QMenu>();
    for (QAction* item : popup->actions()) {
        item->setParent(trimmed.get());
        trimmed->addAction(item);
    }
    return trimmed;
}

void CViewPane2::contextMenuEvent(QContextMenuEvent* event)
{
    int mode = -1;
    if (COptions* options = m_pBrowser ? m_pBrowser->GetOptions() : nullptr) {
        auto ref = options->GetBrowserOptions();
        auto guard = ref.GetGuard();
        if (CBrowserOptions* group = guard.Lock())
            mode = static_cast<int>(group->PreviewMode);
    }
    std::unique_ptr<QMenu> menu = BuildContextMenu(mode);
    if (!menu)
        return;
    // The mode commands are the frame's: they change the docked preview, this pane keeps mode 4.
    if (QAction* chosen = menu->exec(event->globalPos()))
        if (m_pBrowser && m_pBrowser->GetFrameWindow())
            PostMessageW(m_pBrowser->GetFrameWindow(), WM_COMMAND,
                         static_cast<WPARAM>(orquil::ui::GetActionCommand(chosen)), 0);
}

LRESULT CViewPane2::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) {
        if (m_pBrowser && m_pBrowser->GetFrameWindow())
            return SendMessageW(m_pBrowser->GetFrameWindow(), message, wParam, lParam);
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
