#pragma once
// The page pane of the print dialog: the four margins, the place of a full-page picture, and the
// full-page switches (turn to the page, keep the shape, crop or fit). Every accepted entry goes
// at once into the dialog's settings and lays the pages out again.

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QLayout;
class QLineEdit;
class QRadioButton;

namespace orquil::print {

class CPrintDlg;

/// A number as the print panes read it: digits, "." and the user's decimal separator only, read
/// with either; none for anything else.
std::optional<double> ParsePrintNumber(const std::u16string& text, char16_t decimalSeparator);
/// A whole number of decimal digits only (at most nine); none for anything else.
std::optional<int> ParseWholeNumber(const std::u16string& text);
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

/// A margin moved by the given number of tenths in the shown unit, as the edit shows it; an
/// unreadable text counts as 0 and the result never goes below 0.
std::u16string StepMargin(const std::u16string& text, char16_t decimalSeparator, int tenths);

/// A typed gamma: 0.1 to 3.0; unreadable, empty or below 0.1 gives 0.1.
MarginEntry CheckGamma(const std::u16string& text, char16_t decimalSeparator);

/// What a typed count comes to: the count kept, and the text to put in its place (empty when
/// the typed text stands); a replaced text comes with a beep.
struct CountEntry {
    int count = 1;
    std::u16string replacement;
};
/// Copies of each picture: a whole number from 1 to 9999; anything else gives "1".
CountEntry CheckCopies(const std::u16string& text);
/// Copies of a layout: read as a number with the user's separator and cut to a whole one; 1 to
/// 999 stands, 0, less or no number gives "1", 1000 or more gives "999".
CountEntry CheckLayoutCopies(const std::u16string& text, char16_t decimalSeparator);

/// An edit with up and down arrows beside it; the arrows and the Up and Down keys in the edit
/// call step with +1 or -1. The arrows are named name + "Up" and name + "Down".
QLayout* EditWithStepArrows(QLineEdit* edit, std::function<void(int)> step, const QString& name);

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
    /// Copies of each picture of the full-page and contact-sheet formats.
    QLineEdit* CopiesEdit() const { return m_copies; }
    /// Shows the dialog's copies count.
    void ShowCopies();
    /// Keep-the-proportions and, while it is on, crop or fit; a picture printed at its own size
    /// has no proportions to keep.
    void EnableAspectControls(bool enable);
    QCheckBox* KeepAspectBox() const { return m_keepAspect; }

private:
    void OnMarginEdited(int side);
    void OnCopiesEdited();
    void StepCopies(int step);
    float* MarginField(int side);

    CPrintDlg& m_dialog;
    double m_unitFactor = 1.0;
    char16_t m_separator = u'.';
    bool m_loading = false;
    QLineEdit* m_margins[4] = {};
    QLineEdit* m_copies = nullptr;
    QComboBox* m_position = nullptr;
    QCheckBox* m_autoRotate = nullptr;
    QCheckBox* m_keepAspect = nullptr;
    QRadioButton* m_crop = nullptr;
    QRadioButton* m_fit = nullptr;
};

} // namespace orquil::print
