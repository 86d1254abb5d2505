/*
 * Holds typed text to the form of a limited decimal number and deals with a bad entry when the
 * focus leaves. OnChar() asks AcceptsChar(), which checks the text as it would stand after the
 * key. The range plays no part there, so a user may pass through values outside it while typing.
 * OnKillFocus() applies the range and reacts as m_killFocusFlags says. Number and text are
 * converted both ways with the separator chosen at construction.
 */
#include "ui/edits/CAMSEdit.h"

#include "ui/edits/CNumericEdit.h"

#include "core/LocaleFormat.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <string>

namespace {

constexpr int AmsMaxDigits = 15;

} // namespace

// The starting range follows from the digit limit: 3 whole digits give -999 to 999.
// m_maxWholeDigits has to stay declared before the limits, since members are initialised in
// declaration order.
CAMSEdit::CAMSEdit(int maxWholeDigits, int maxDecimalPlaces, QWidget* parent, int id)
    : CZELEdit(parent, id), m_maxWholeDigits(std::clamp(maxWholeDigits, 1, AmsMaxDigits)),
      m_maxDecimalPlaces(std::clamp(maxDecimalPlaces, 0, AmsMaxDigits)),
      m_minimum(-std::pow(10.0, m_maxWholeDigits) + 1), m_maximum(std::pow(10.0, m_maxWholeDigits) - 1),
      m_decimalSeparator(orquil::locale::UserLocale()->decimalSeparator), m_beep([] { QApplication::beep(); })
{
    // AcceptsChar() compares single characters with element 0, so the separator has to be exactly
    // one.
    if (m_decimalSeparator.size() != 1)
        m_decimalSeparator = u".";
}

void CAMSEdit::SetMaxWholeDigits(int digits)
{
    // Neither the range nor the text already in the field is adjusted to the new limit.
    m_maxWholeDigits = std::clamp(digits, 1, AmsMaxDigits);
}

void CAMSEdit::SetMaxDecimalPlaces(int places)
{
    m_maxDecimalPlaces = std::clamp(places, 0, AmsMaxDigits);
}

void CAMSEdit::SetRange(double minimum, double maximum)
{
    // NaN would make each comparison in IsValid() false, so the old range stays. Sorting the
    // limits also meets the condition std::clamp sets in OnKillFocus().
    if (std::isnan(minimum) || std::isnan(maximum))
        return;
    m_minimum = std::min(minimum, maximum);
    m_maximum = std::max(minimum, maximum);
}

void CAMSEdit::SetBackgroundColor(COLORREF color)
{
    m_background = color;
    update();
}

double CAMSEdit::GetDoubleValue() const
{
    return orquil::edits::ParseNumericEditValue(GetWindowText(), m_decimalSeparator);
}

void CAMSEdit::SetDoubleValue(double value)
{
    if (!std::isfinite(value))
        value = 0.0;
    // Large enough for any double: up to 309 whole digits, a sign, a point and 15 decimals make
    // 326.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, m_maxDecimalPlaces);
    std::u16string text;
    // std::to_chars writes "." whatever the locale. With two places and a comma as separator,
    // 1234.5 becomes "1234,50".
    for (const char* p = buffer; p < result.ptr; ++p)
        text += *p == '.' ? m_decimalSeparator : std::u16string(1, static_cast<char16_t>(*p));
    SetWindowText(text);
}

bool CAMSEdit::IsValid() const
{
    if (GetWindowText().empty())
        return false;
    const double value = GetDoubleValue();
    return value >= m_minimum && value <= m_maximum;
}

bool CAMSEdit::AcceptsChar(char16_t c) const
{
    if (c < 0x20)
        return true; // backspace, clipboard keys and the like reach the edit
    int start = 0;
    int end = 0;
    GetSel(start, end);
    const std::u16string text = GetWindowText();
    // The typed character replaces the selection; without one, start equals end and it is
    // inserted.
    std::u16string result =
        text.substr(0, static_cast<std::size_t>(start)) + c + text.substr(static_cast<std::size_t>(end));
    const char16_t separator = m_decimalSeparator[0];
    // Searching from 1 finds a minus left over from the old text: typing one before "-5" is
    // refused, while typing it over a selected "-5" is accepted.
    if (c == u'-')
        return m_allowNegative && start == 0 && result.find(u'-', 1) == std::u16string::npos;
    // Nothing goes in front of the sign.
    if (end == 0 && !text.empty() && text[0] == u'-')
        return false;
    if (c == separator) {
        const auto first = result.find(separator);
        return m_maxDecimalPlaces > 0 && result.find(separator, first + 1) == std::u16string::npos;
    }
    if (c < u'0' || c > u'9')
        return false;
    // With limits of 3 and 2, "123.4" takes another digit after the point but none before it.
    const auto point = result.find(separator);
    int whole = 0;
    int decimals = 0;
    for (std::size_t i = 0; i < result.size(); ++i) {
        if (result[i] < u'0' || result[i] > u'9')
            continue;
        if (point == std::u16string::npos || i < point)
            ++whole;
        else
            ++decimals;
    }
    return whole <= m_maxWholeDigits && decimals <= m_maxDecimalPlaces;
}

bool CAMSEdit::OnChar(char16_t c)
{
    return AcceptsChar(c);
}

void CAMSEdit::OnKillFocus()
{
    const bool empty = GetWindowText().empty();
    if (!empty && IsValid())
        return;
    const UINT beep = empty ? OnKillFocus_Beep_IfEmpty : OnKillFocus_Beep_IfInvalid;
    const UINT setValid = empty ? OnKillFocus_SetValid_IfEmpty : OnKillFocus_SetValid_IfInvalid;
    const UINT setFocus = empty ? OnKillFocus_SetFocus_IfEmpty : OnKillFocus_SetFocus_IfInvalid;
    if ((m_killFocusFlags & beep) != 0 && m_beep)
        m_beep();
    // For a range of 10 to 50, an empty field becomes 10 and 75 becomes 50.
    if ((m_killFocusFlags & setValid) != 0)
        SetDoubleValue(std::clamp(empty ? 0.0 : GetDoubleValue(), m_minimum, m_maximum));
    // Deferred until the event loop runs again, because the focus change is still under way here.
    // Passing this as context drops the call if the edit is destroyed first.
    if ((m_killFocusFlags & setFocus) != 0)
        QTimer::singleShot(0, this, [this] {
            this->setFocus();
            this->selectAll();
        });
}

void CAMSEdit::AdjustColors(orquil::edits::CtlColorAnswer& colors)
{
    if (m_background == orquil::edits::NoColor)
        return;
    colors.backColor = m_background;
    colors.brushColor = m_background;
}

int CAMSIntegerEdit::GetValue() const
{
    const double value = std::trunc(GetDoubleValue());
    // Tested before the cast, because converting a double outside the int range is undefined.
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}
