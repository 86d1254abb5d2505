// The buttons the Geometry and Repair tabs put over their columns for the tools on the picture:
// the crop frame's grid and the button that hides its overlay while held, the red-eye outlines.

#include "develop/page/CDevelopPage.h"
#include "platform/registry/Registry.h"

#include "core/RegistrySettings.h"
#include "develop/page/DevelopTexts.h"
#include "edit/develop/DevelopPresets.h"
#include "edit/viewtools/CDMMultiRedEyeTool.h"
#include "edit/viewtools/CGeometryCropTool.h"

#include <QBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QToolButton>

namespace {

// Builds the small row of tool buttons for tabs 2 and 3 and keeps the tool on the picture in step
// with them. AddToolButtons takes the checked states from the registry, a toggle runs
// OnToolChanged on the current view tool, and SaveToolButtons writes the states back. The hold
// button and the key both end in HideCropOverlay, which keeps the result in m_overlayHidden so
// that a crop tool arriving later is given the same state.
enum class ToolIcon { Grid, HideOverlay, Outline };

QIcon MakeToolIcon(ToolIcon which)
{
    QPixmap pixmap(16, 16);
    // A new QPixmap holds undefined pixels, so it is cleared before anything is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    switch (which) {
    case ToolIcon::Grid:
        // The frame's thirds.
        painter.setPen(QPen(QColor(120, 120, 120), 1));
        painter.drawRect(QRect(1, 1, 13, 13));
        // The frame runs from 1 to 14, so its thirds fall at about 5.3 and 9.7, rounded to 5 and
        // 10.
        for (int k : {5, 10}) {
            painter.drawLine(k, 1, k, 14);
            painter.drawLine(1, k, 14, k);
        }
        break;
    case ToolIcon::HideOverlay:
        // The frame's corners over a plain picture.
        painter.fillRect(QRect(1, 3, 14, 10), QColor(160, 160, 160));
        painter.setPen(QPen(QColor(60, 60, 60), 2));
        painter.drawPolyline(QPolygon({QPoint(4, 8), QPoint(4, 5), QPoint(7, 5)}));
        painter.drawPolyline(QPolygon({QPoint(9, 11), QPoint(12, 11), QPoint(12, 8)}));
        break;
    case ToolIcon::Outline:
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(200, 40, 40), 1.5));
        painter.drawEllipse(QRectF(2.5, 2.5, 11.0, 11.0));
        break;
    }
    return QIcon(pixmap);
}

} // namespace

void CDevelopTab::AddToolButtons(QBoxLayout* layout)
{
    // Other tabs get no row, which is why the methods below test each button before using it.
    if (!layout || (m_index != 2 && m_index != 3))
        return;
    auto* row = new QHBoxLayout;
    row->setContentsMargins(4, 0, 4, 0);
    CRegistrySettings key;
    const bool stored = key.SetReadKey(HKEY_CURRENT_USER, kDevelopRegistryKey) == ERROR_SUCCESS;
    auto button = [this, row](ToolIcon icon, const QString& tip, const char* name) {
        auto* made = new QToolButton(this);
        made->setObjectName(QString::fromLatin1(name));
        made->setIcon(MakeToolIcon(icon));
        made->setToolTip(tip);
        made->setAutoRaise(true);
        made->setFixedSize(20, 20);
        row->addWidget(made);
        return made;
    };
    // A tool that comes later takes the buttons' states from OnToolChanged.
    auto follow = [this] {
        if (m_callback)
            OnToolChanged(m_callback->GetViewTool());
    };
    if (m_index == 2) {
        m_gridButton = button(ToolIcon::Grid, DevelopQText(27012, u"Show Grid"), "27190");
        m_gridButton->setCheckable(true);
        // Shown by default: a missing key or a missing value both count as on. The state is set
        // before the connection is made, so filling it in does not reach the view tool.
        m_gridButton->setChecked(!stored || key.ReadInt(u"ShowGrid", 1) != 0);
        QObject::connect(m_gridButton, &QToolButton::toggled, this, follow);
        m_hideOverlayButton =
            button(ToolIcon::HideOverlay, DevelopQText(27271, u"Hold to see the cropped picture alone (or hold E)"), "100");
        // This button is not checkable; the overlay is hidden just between press and release.
        QObject::connect(m_hideOverlayButton, &QToolButton::pressed, this, [this] { HideCropOverlay(true); });
        QObject::connect(m_hideOverlayButton, &QToolButton::released, this, [this] { HideCropOverlay(false); });
    } else {
        m_outlineButton = button(ToolIcon::Outline, DevelopQText(27621, u"Show the red-eye outlines"), "27619");
        m_outlineButton->setCheckable(true);
        m_outlineButton->setChecked(!stored || key.ReadInt(u"ShowRedEyeOutline", 1) != 0);
        QObject::connect(m_outlineButton, &QToolButton::toggled, this, follow);
    }
    row->addStretch(1);
    layout->addLayout(row);
}

void CDevelopTab::SaveToolButtons() const
{
    // A tab without a checkable button returns before it opens the registry key.
    if (!m_gridButton && !m_outlineButton)
        return;
    CRegistrySettings key;
    key.Open(HKEY_CURRENT_USER, kDevelopRegistryKey);
    if (m_gridButton)
        key.WriteInt(u"ShowGrid", m_gridButton->isChecked() ? 1 : 0);
    if (m_outlineButton)
        key.WriteInt(u"ShowRedEyeOutline", m_outlineButton->isChecked() ? 1 : 0);
}

// Runs both for a new tool and after a toggle. A null tool or one of another type fails both
// casts, and nothing happens.
void CDevelopTab::OnToolChanged(CEditViewTool* tool)
{
    if (auto* crop = dynamic_cast<CGeometryCropTool*>(tool); crop && m_gridButton) {
        crop->SetGridVisible(m_gridButton->isChecked() ? 1 : 0);
        crop->ShowResult(m_overlayHidden ? 1 : 0, TRUE);
    }
    if (auto* redEye = dynamic_cast<CDMMultiRedEyeTool*>(tool); redEye && m_outlineButton)
        redEye->ShowPoints(m_outlineButton->isChecked() ? 1 : 0);
}

void CDevelopTab::HideCropOverlay(bool hidden)
{
    // Only the frame on the picture has an overlay to hide; the button's look follows.
    auto* crop = m_callback ? dynamic_cast<CGeometryCropTool*>(m_callback->GetViewTool()) : nullptr;
    // Without a crop tool the flag stays false even while the button is pressed, and the button is
    // then raised again below.
    m_overlayHidden = hidden && crop;
    // A mouse press has already put the button down, while the key has not. setDown emits no
    // pressed signal, so this does not call itself again.
    if (m_hideOverlayButton && m_hideOverlayButton->isDown() != m_overlayHidden)
        m_hideOverlayButton->setDown(m_overlayHidden);
    if (crop)
        crop->ShowResult(m_overlayHidden ? 1 : 0, TRUE);
}

// Returns whether the key was used up. The first press hides the overlay, repeats only answer
// whether it is hidden, and the release shows it again. With no crop tool a press is refused, so
// the caller can use the key elsewhere.
bool CDevelopTab::TakeCropOverlayKey(bool down, bool repeat)
{
    if (!m_hideOverlayButton)
        return false;
    if (repeat)
        return m_overlayHidden;
    if (!m_callback || !dynamic_cast<CGeometryCropTool*>(m_callback->GetViewTool()))
        return false;
    HideCropOverlay(down);
    return true;
}
