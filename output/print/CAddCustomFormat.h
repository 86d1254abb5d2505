#pragma once
// The dialog that adds a print size of the user's own to the full-page sizes: a width and a
// height in inches or millimetres, up to 120 inches (3048 mm) each.

#include <QDialog>

#include <string>

class QComboBox;
class QLabel;
class QLineEdit;

namespace orquil::print {

/// The largest side of a size of one's own, in the unit shown.
double LargestCustomSide(bool inches);

/// What a typed side comes to: an unreadable or empty text gives 1 inch (10 mm), more than the
/// largest side gives the largest with a beep. replaced: the text is to be written back.
struct CustomSideEntry {
    double value = 0;
    bool replaced = false;
    bool beep = false;
};
CustomSideEntry CheckCustomSide(const std::u16string& text, char16_t decimalSeparator, bool inches);
/// A side turned to the other unit as the dialog shows it: inches to one decimal, whole
/// millimetres rounded up; never below 0.
double ToShownInches(double millimetres);
double ToShownMillimetres(double inches);

class CAddCustomFormat : public QDialog {
public:
    /// Starts in millimetres when metric is set, else in inches, with 1 inch (10 mm) a side.
    CAddCustomFormat(bool metric, QWidget* parent = nullptr);

    /// The accepted size in inches; false before OK has passed its checks.
    bool GetSize(float& width, float& height) const;
    /// Shows the sides in inches (true) or millimetres, converting what is typed.
    void SetInches(bool inches);
    bool InInches() const { return m_inches; }
    QLineEdit* WidthEdit() const { return m_width; }
    QLineEdit* HeightEdit() const { return m_height; }
    QComboBox* UnitBox() const { return m_units; }
    /// OK: a side of 0 or past the largest is refused with a message and set to the largest.
    void OnOk();

private:
    void OnSideEdited(QLineEdit* edit);
    double ReadSide(QLineEdit* edit) const;
    void ShowSide(QLineEdit* edit, double value);
    void ShowLimits();

    bool m_inches = true;
    bool m_accepted = false;
    bool m_writing = false;
    float m_widthInches = 1.0f;
    float m_heightInches = 1.0f;
    char16_t m_separator = u'.';
    QComboBox* m_units = nullptr;
    QLineEdit* m_width = nullptr;
    QLineEdit* m_height = nullptr;
    QLabel* m_widthLimit = nullptr;
    QLabel* m_heightLimit = nullptr;
};

} // namespace orquil::print
