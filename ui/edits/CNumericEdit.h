#pragma once
// An edit box for non-negative decimal numbers shown with the user's decimal separator. Numbers
// are formatted and read in the C locale; only the separator is the user's.

#include "platform/window/CWindowBase.h"

#include <QLineEdit>

#include <string>
#include <string_view>

class CNumericEdit : public QLineEdit, public CWindowBase {
public:
    explicit CNumericEdit(QWidget* parent = nullptr, int id = 0);
    ~CNumericEdit() override;

    /// The text with the separator read as "."; 0 for an empty text or one without a number.
    double GetValue() const;
    /// Six decimals, trailing zeros removed; a bare separator at the end gets "00".
    void SetValue(double value);
    const std::u16string& GetDecimalSeparator() const { return m_decimalSeparator; }

    /// The filter for one typed character; false drops it. May change the text itself (a separator
    /// typed into an empty box).
    bool FilterChar(char16_t c);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::u16string m_decimalSeparator;
};

namespace orquil::edits {

/// The value as "%lf" writes it in the C locale, with the separator in place of ".", trailing
/// zeros removed and "00" after a bare one-character separator.
std::u16string FormatNumericEditValue(double value, std::u16string_view separator);
/// The leading number of the text with the first separator read as "."; 0 when there is none.
double ParseNumericEditValue(std::u16string_view text, std::u16string_view separator);

} // namespace orquil::edits
