/*
 * Paints a pane's caption over a gradient and passes a click on the pin to the wrapper window. The
 * auto-hide mode is stored in neither widget: the pin climbs its parents to the enclosing
 * CBasePane and asks it at each paint, so a changed mode shows only after a repaint, which Refresh
 * requests. The pin exists only once Create has succeeded; Refresh and OnSize do without it until
 * then.
 */
#include "browser/CSelectiveBrowsingInfoPane.h"

#include "browser/CBasePane.h"
#include "browser/CWrapperWnd.h"
#include "platform/gdi/CDC.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/ColorSchemes.h"
#include "ui/DrawingHelpers.h"

#include <QPainter>

#include <algorithm>

namespace {

// The first three are entry numbers for GetSchemeColor, the last two pixels.
constexpr int kInfoPaneTop = 165;
constexpr int kInfoPaneBottom = 166;
constexpr int kInfoPaneText = 51;
constexpr int kInfoPanePinSize = 16;
constexpr int kInfoPanePinMargin = 4;
// The pin's tip; the bundle holds another text under the older number 821.
constexpr UINT kInfoPanePinTip = 23821;

QColor InfoPaneQColor(COLORREF color) { return QColor(GetRValue(color), GetGValue(color), GetBValue(color)); }

// The search begins at the parent, so a pane is never its own answer. Null when the widget is null
// or no ancestor is a pane.
CBasePane* InfoPaneOwnerPane(const QWidget* widget)
{
    for (QWidget* up = widget ? widget->parentWidget() : nullptr; up; up = up->parentWidget())
        if (auto* pane = dynamic_cast<CBasePane*>(up))
            return pane;
    return nullptr;
}

} // namespace

// A pin with no pane above it counts as docked.
bool CPanePinButton::IsPaneSliding() const
{
    const CBasePane* pane = InfoPaneOwnerPane(this);
    return pane && pane->IsAutoHide();
}

void CPanePinButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = InfoPaneQColor(GetSchemeColor(kInfoPaneText));
    if (underMouse())
        painter.fillRect(rect(), QColor(ink.red(), ink.green(), ink.blue(), 40));
    painter.setPen(QPen(ink, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.save();
    // With the origin at the button's centre the rotation turns the pin about its middle instead
    // of swinging it out of the button.
    painter.translate(width() / 2.0, height() / 2.0);
    if (IsPaneSliding())
        painter.rotate(90); // lying down: the pane slides
    // Head, collar and needle of the pin.
    painter.drawRect(QRectF(-2.5, -6.5, 5, 6));
    painter.drawLine(QPointF(-4.5, -0.5), QPointF(4.5, -0.5));
    painter.drawLine(QPointF(0, -0.5), QPointF(0, 6.5));
    painter.restore();
}

CSelectiveBrowsingInfoPane::CSelectiveBrowsingInfoPane(BOOL selectiveBrowsing, QWidget* parent)
    : CWnd(parent), m_selectiveBrowsing(selectiveBrowsing)
{
}

BOOL CSelectiveBrowsingInfoPane::Create(UINT id, QWidget* parent)
{
    if (!CWnd::Create({}, RECT{0, 0, 0, 0}, parent, id))
        return FALSE;
    m_pin = new CPanePinButton(this);
    m_pin->setObjectName(QStringLiteral("PanePin"));
    m_pin->setCursor(Qt::PointingHandCursor);
    m_pin->setToolTip(QString::fromStdU16String(orquil::lang::LoadString(kInfoPanePinTip)));
    QObject::connect(m_pin, &QAbstractButton::clicked, this, [this] { OnPin(); });
    m_pin->show();
    OnSize(width(), height());
    return TRUE;
}

void CSelectiveBrowsingInfoPane::SetCaption(const std::u16string& caption)
{
    m_caption = caption;
    update();
}

void CSelectiveBrowsingInfoPane::Refresh()
{
    update();
    if (m_pin)
        m_pin->update();
}

void CSelectiveBrowsingInfoPane::OnPin()
{
    CBasePane* pane = InfoPaneOwnerPane(this);
    // A pane whose content window is not a CWrapperWnd has nothing to toggle, and the click is
    // dropped.
    auto* wrapper = pane ? dynamic_cast<CWrapperWnd*>(pane->GetContentWindow()) : nullptr;
    if (!wrapper)
        return;
    if (m_selectiveBrowsing)
        wrapper->ToggleSelectiveBrowsingPane();
    else
        wrapper->ToggleTOCPane();
    Refresh();
}

void CSelectiveBrowsingInfoPane::OnSize(int cx, int cy)
{
    (void)cy;
    // A strip 200 wide puts the pin at x 180 and leaves 4 free on its right; below 20 the position
    // stays at 0.
    if (m_pin)
        m_pin->setGeometry(std::max(0, cx - kInfoPanePinSize - kInfoPanePinMargin), kInfoPanePinMargin,
                           kInfoPanePinSize, kInfoPanePinSize);
}

void CSelectiveBrowsingInfoPane::OnPaint(CDC* dc)
{
    const RECT client = GetClientRect();
    DrawGradientRect(dc, client, GetSchemeColor(kInfoPaneTop), GetSchemeColor(kInfoPaneBottom), FALSE, FALSE);
    if (QPainter* painter = dc->GetPainter()) {
        painter->setPen(InfoPaneQColor(GetSchemeColor(kInfoPaneText)));
        // The pin keeps the top right corner.
        const int textWidth = int(client.right) - 12 - kInfoPanePinSize - kInfoPanePinMargin;
        // At a width of 200 the text gets 200 - 12 - 16 - 4 = 168, so it ends at 174, 6 short of
        // the pin. The clamps keep a tiny strip from giving a negative size.
        painter->drawText(QRect(6, 4, std::max(0, textWidth), std::max(0, int(client.bottom) - 8)),
                          Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, QString::fromStdU16String(m_caption));
    }
}
