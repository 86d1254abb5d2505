#pragma once
// The zoom-to dialog: fit the window, the width or the height, or a typed or chosen percentage
// between 1 and 10000, with a check box that keeps the chosen zoom for the following pictures.

#include "platform/base/WinTypes.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QRadioButton;

class CZoomToDlg : public QDialog {
public:
    inline static constexpr int kFitWindowButton = 3038;
    inline static constexpr int kFitWidthButton = 3039;
    inline static constexpr int kFitHeightButton = 3040;
    inline static constexpr int kPercentButton = 3041;
    inline static constexpr int kZoomCombo = 3042;
    inline static constexpr int kKeepZoomCheck = 3043;
    inline static constexpr int kHelpId = 9;
    inline static constexpr int kHelpTopic = 11300;
    /// The percentage choice; the fit modes are the frame's own (3 window, 1 width, 2 height).
    inline static constexpr int kPercentMode = 5;
    inline static constexpr int kMaxZoomTextLength = 5;

    explicit CZoomToDlg(QWidget* parent = nullptr);

    QString m_strZoom;
    BOOL m_bKeepZoom = FALSE;
    int m_nZoomMode = kPercentMode;

    /// Fills the controls from the members, as the dialog opens.
    void OnInitDialog();
    /// Takes the controls into the members; false (the dialog stays open) for a text longer than
    /// five characters or a percentage outside 1..10000, which is reported.
    bool OnOK();
    /// The percentage at the start of the text; 0 when it has none.
    static double ParseZoom(const QString& text);

    QComboBox* ZoomCombo() const { return m_combo; }
    QCheckBox* KeepZoomCheck() const { return m_keep; }
    QRadioButton* ModeButton(int id) const;

protected:
    void accept() override;

private:
    QRadioButton* m_fitWindow = nullptr;
    QRadioButton* m_fitWidth = nullptr;
    QRadioButton* m_fitHeight = nullptr;
    QRadioButton* m_percent = nullptr;
    QComboBox* m_combo = nullptr;
    QCheckBox* m_keep = nullptr;
};
