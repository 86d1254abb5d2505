/*
 * Sets up the pane in two steps: the constructor gives only the name and the dock features, and
 * Create makes the client widget with the panel dialog in it. Until then both pointers are null,
 * which the layout and colour code allows for. Resizes and layout requests refit the dialog to the
 * client, and palette changes recolour both widgets.
 */
#include "panes/CEditPanel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMainWindow>
#include <QPainter>

CEditPanel::CEditPanel(QWidget* frame) : COrquilDockingControlBar(QStringLiteral("Edit"), frame)
{
    setObjectName(QStringLiteral("EditPanel"));
    // No close button, and the pane stays where it is docked or floats.
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
}

CEditPanel::~CEditPanel() = default;

BOOL CEditPanel::Create(QMainWindow* frame, Qt::DockWidgetArea area)
{
    if (!COrquilDockingControlBar::Create(frame, area))
        return FALSE;
    m_client = new QWidget(this);
    m_client->setAutoFillBackground(true);
    setWidget(m_client);
    // Made without a parent; its Create puts it under the client, which then owns and deletes it.
    m_panel = new CEditPanelDlg;
    m_panel->Create(m_client);
    m_panel->move(0, 0);
    m_panel->show();
    ApplyThemeColours();
    return TRUE;
}

QSize CEditPanel::GetMinimumSize()
{
    // A zero in either dimension means not measured yet. Nothing resets the size later, so a
    // change of DPI does not alter it.
    if (m_minimum.width() == 0 || m_minimum.height() == 0) {
        QWidget* focus = QApplication::focusWidget();
        {
            CEditPanelDlg measured;
            measured.Create(nullptr);
            // At 96 DPI the dialog is 228 by 420, so with no window frame counted this gives 244
            // by 420.
            m_minimum = QSize(measured.frameGeometry().width() + 16, measured.frameGeometry().height());
        }
        if (focus)
            focus->setFocus();
    }
    return m_minimum;
}

QSize CEditPanel::minimumSizeHint() const
{
    return const_cast<CEditPanel*>(this)->GetMinimumSize();
}

void CEditPanel::LayoutPanel()
{
    if (m_panel && m_client)
        m_panel->setGeometry(m_client->rect());
}

void CEditPanel::resizeEvent(QResizeEvent* event)
{
    COrquilDockingControlBar::resizeEvent(event);
    LayoutPanel();
}

void CEditPanel::ApplyThemeColours()
{
    const EditModeThemeColors colours = EditModeThemeColors::FromCurrentScheme();
    for (QWidget* widget : {static_cast<QWidget*>(m_client), static_cast<QWidget*>(m_panel)}) {
        if (!widget)
            continue;
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, colours.background);
        palette.setColor(QPalette::WindowText, colours.text);
        palette.setColor(QPalette::Text, colours.text);
        widget->setPalette(palette);
        widget->setAutoFillBackground(true);
    }
}

void CEditPanel::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(rect(), EditModeThemeColors::FromCurrentScheme().background);
    COrquilDockingControlBar::paintEvent(event);
}

void CEditPanel::contextMenuEvent(QContextMenuEvent* event)
{
    // Accepting the event stops it here; otherwise it would travel up to the main window, which
    // shows its own menu of docks and toolbars.
    event->accept();
}

bool CEditPanel::event(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
        const bool handled = COrquilDockingControlBar::event(event);
        // The colours go to the client and the dialog, not to the pane itself, so this does not
        // raise another palette change here.
        ApplyThemeColours();
        update();
        return handled;
    }
    if (event->type() == QEvent::LayoutRequest)
        LayoutPanel();
    return COrquilDockingControlBar::event(event);
}
