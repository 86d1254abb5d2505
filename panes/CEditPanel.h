#pragma once
// The docking pane of the viewer that carries the Edit mode's side panel: it hosts one panel dialog
// filling its client area, paints itself in the Edit mode's theme colours, has no close button and
// cannot be hidden automatically. Its minimum size is the panel dialog's, measured once.

#include "ui/frame/COrquilDockingControlBar.h"
#include "panes/CEditPanelDlg.h"

#include <memory>

class CEditPanel : public COrquilDockingControlBar {
public:
    explicit CEditPanel(QWidget* frame = nullptr);
    ~CEditPanel() override;

    /// Gives the pane its window and creates the panel dialog inside it.
    BOOL Create(QMainWindow* frame, Qt::DockWidgetArea area = Qt::RightDockWidgetArea);

    CEditPanelDlg* GetPanelDialog() const { return m_panel; }
    /// The panel dialog's window size plus 16 pixels of width; measured with a throw-away dialog
    /// the first time, then remembered.
    QSize GetMinimumSize();
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

private:
    void LayoutPanel();
    void ApplyThemeColours();

    CEditPanelDlg* m_panel = nullptr;
    QWidget* m_client = nullptr;
    QSize m_minimum{0, 0};
};
