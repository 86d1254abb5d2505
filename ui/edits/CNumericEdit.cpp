#include "ui/edits/CNumericEdit.h"

#include "ui/edits/EditsCommon.h"

#include "core/LocaleFormat.h"

#include <QKeyEvent>

#include <charconv>
#include <cmath>
#include <string>

namespace orquil::edits {

std::u16string FormatNumericEditValue(double value, std::u16string_view separator)
{
    if (!std::isfinite(value))
        value = 0.0;
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    std::u16string text;
    for (const char* p = buffer; p < result.ptr; ++p) {
        if (*p == '.')
            text += separator;
        else
            text += static_cast<char16_t>(*p);
    }
    while (!text.empty() && text.back() == u'0')
        text.pop_back();
    if (separator.size() == 1 && !text.empty() && text.back() == separator[0])
        text += u"00";
    return text;
}

double ParseNumericEditValue(std::u16string_view text, std::u16string_view separator)
{
    std::u16string swapped(text);
    if (!separator.empty()) {
        if (const auto at = swapped.find(separator); at != std::u16string::npos)
            swapped.replace(at, separator.size(), u".");
    }
    std::string ascii;
    std::size_t i = 0;
    while (i < swapped.size() && (swapped[i] == u' ' || swapped[i] == u'\t' || swapped[i] == u'\n' ||
                                  swapped[i] == u'\r' || swapped[i] == u'\v' || swapped[i] == u'\f'))
        ++i;
    for (; i < swapped.size() && swapped[i] < 0x80; ++i)
        ascii += static_cast<char>(swapped[i]);
    const char* first = ascii.data();
    const char* last = ascii.data() + ascii.size();
    // from_chars takes no plus sign; the C library's reader does.
    bool negative = false;
    if (first < last && (*first == '+' || *first == '-')) {
        negative = *first == '-';
        ++first;
        if (first < last && (*first == '+' || *first == '-'))
            return 0.0;
    }
    double value = 0.0;
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (end == first || (ec != std::errc() && ec != std::errc::result_out_of_range))
        return 0.0;
    if (ec == std::errc::result_out_of_range)
        value = HUGE_VAL;
    return negative ? -value : value;
}

} // namespace orquil::edits

CNumericEdit::CNumericEdit(QWidget* parent, int id)
    : QLineEdit(parent), m_decimalSeparator(orquil::locale::UserLocale()->decimalSeparator)
{
    orquil::edits::SetControlId(this, id);
    CreateHandle({}, {}, this);
    QObject::connect(this, &QLineEdit::textChanged, this,
                     [this] { orquil::edits::NotifyParent(this, GetSafeHwnd(), EN_CHANGE); });
}

CNumericEdit::~CNumericEdit()
{
    DestroyHandle();
}

double CNumericEdit::GetValue() const
{
    return orquil::edits::ParseNumericEditValue(text().toStdU16String(), m_decimalSeparator);
}

void CNumericEdit::SetValue(double value)
{
    setText(orquil::edits::ToQString(orquil::edits::FormatNumericEditValue(value, m_decimalSeparator)));
}

bool CNumericEdit::FilterChar(char16_t c)
{
    if (m_decimalSeparator.size() == 1 && c == m_decimalSeparator[0]) {
        if (text().isEmpty()) {
            setText(orquil::edits::ToQString(u"0" + m_decimalSeparator));
            setSelection(2, 0);
            setCursorPosition(2);
            return false;
        }
        if (text().contains(orquil::edits::ToQString(m_decimalSeparator)))
            return false;
        return true;
    }
    return (c >= u'0' && c <= u'9') || c == 8;
}

void CNumericEdit::keyPressEvent(QKeyEvent* event)
{
    const QString typed = event->text();
    if (typed.size() == 1 && !FilterChar(typed.at(0).unicode())) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
