#pragma once
// The Edit mode's side panel as the edit panel pane hosts it. This one stands in for the panel of
// the edit session: a modeless dialog of the panel's size, without the tools yet.

#include <QDialog>

class CEditPanelDlg : public QDialog {
public:
    /// The panel's size at 96 DPI (its dialog template, 26013).
    static constexpr int kTemplateWidth = 228;
    static constexpr int kTemplateHeight = 420;
    static constexpr int IDD = 26013;

    explicit CEditPanelDlg(QWidget* parent = nullptr);
    ~CEditPanelDlg() override;

    /// Makes the dialog a modeless child of the parent (or a free window without one).
    bool Create(QWidget* parent);

    /// How many panel dialogs were made in this process; the pane's size query counts here.
    static int CreatedCount();
};

/// The three colours of the Edit mode's theme, from the current colour scheme.
struct EditModeThemeColors {
    QColor background;
    QColor text;

    static EditModeThemeColors FromCurrentScheme();
};
