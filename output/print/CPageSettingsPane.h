#pragma once
// The page pane of the print dialog: the four margins, the place of a full-page picture, and the
// full-page switches (turn to the page, keep the shape, crop or fit). Every accepted entry goes
// at once into the dialog's settings and lays the pages out again.

#include <QWidget>

#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace orquil::print {

class CPrintDlg;

/// A number as the print panes read it: digits, "." and the user's decimal separator only, read
/// with either; none for anything else.
std::optional<double> ParsePrintNumber(const std::u16string& text, char16_t decimalSeparator);
/// "%.2f" with a point.
std::u16string FormatPrintNumber(double value);

struct MarginEntry {
    double shown = 0;   ///< in the shown unit
    bool replaced = false;
};
/// A typed margin in the shown unit: unreadable or negative gives 0; more than the paper less
/// the opposite margin (both in inches; paper 0 when unknown) is cut to that.
MarginEntry CheckMargin(const std::u16string& text, char16_t decimalSeparator, double unitFactor, double paperInches,
                        double oppositeInches);

/// A typed gamma: 0.1 to 3.0; unreadable, empty or below 0.1 gives 0.1.
/// A margin moved by the given number of tenths in the shown unit, as the edit shows it; an
/// unreadable text counts as 0 and the result never goes below 0.
std::u16string StepMargin(const std::u16string& text, char16_t decimalSeparator, int tenths);

MarginEntry CheckGamma(const std::u16string& text, char16_t decimalSeparator);

class CPageSettingsPane : public QWidget {
public:
    explicit CPageSettingsPane(CPrintDlg& dialog, QWidget* parent = nullptr);

    /// Fills the controls from the record of the dialog's format.
    void LoadControls();
    double UnitFactor() const { return m_unitFactor; }
    void SetUnitFactor(double factor) { m_unitFactor = factor; }
    void SetDecimalSeparator(char16_t separator) { m_separator = separator; }

    QLineEdit* MarginEdit(int side) const { return m_margins[side]; } ///< 0 top, 1 bottom, 2 left, 3 right
    /// Moves a margin by tenths, as its arrows and the Up and Down keys do; the edit's own check
    /// then stores it.
    void StepMarginOf(int side, int tenths);
    /// Keep-the-proportions and, while it is on, crop or fit; a picture printed at its own size
    /// has no proportions to keep.
    void EnableAspectControls(bool enable);
    QCheckBox* KeepAspectBox() const { return m_keepAspect; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnMarginEdited(int side);
    float* MarginField(int side);

    CPrintDlg& m_dialog;
    double m_unitFactor = 1.0;
    char16_t m_separator = u'.';
    bool m_loading = false;
    QLineEdit* m_margins[4] = {};
    QComboBox* m_position = nullptr;
    QCheckBox* m_autoRotate = nullptr;
    QCheckBox* m_keepAspect = nullptr;
    QRadioButton* m_crop = nullptr;
    QRadioButton* m_fit = nullptr;
};

} // namespace orquil::print
