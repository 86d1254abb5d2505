#pragma once
// The small dialog that asks for the share of pixels the automatic levels may clip at each end:
// one number with arrows, kept between 0 and a maximum.

#include "platform/base/WinTypes.h"

#include <QDialog>
#include <QString>

class QDoubleSpinBox;

inline constexpr UINT kToleranceDialogCaption = 26254;
inline constexpr UINT kToleranceDialogPrompt = 26255;

class CExposureLevelsToleranceDlg : public QDialog {
public:
    explicit CExposureLevelsToleranceDlg(QWidget* parent = nullptr);

    /// The value shown ("%5.2f"), within 0 .. the maximum.
    void SetValue(double value);
    /// The largest value taken; the value shown is brought within it.
    void SetMaximum(int maximum);
    /// The value as the edit holds it, within 0 .. the maximum.
    double GetValue() const;
    int Maximum() const { return m_maximum; }
    QDoubleSpinBox* ValueBox() const { return m_value; }

    /// A typed text as the edit keeps it when it loses the focus: read as a number (unreadable
    /// text is 0) and brought within 0 .. maximum, two decimals.
    static double CorrectedValue(const QString& text, int maximum);

    void accept() override;

private:
    QDoubleSpinBox* m_value;
    int m_maximum = 10;
};
