#include "ui/edits/CNumEdit.h"

CNumEdit::CNumEdit(DWORD options, QWidget* parent, int id) : CZELEdit(parent, id)
{
    SetOptions(options);
}

void CNumEdit::SetOptions(DWORD options)
{
    m_allowDecimalPoint = (options & 1) != 0 ? TRUE : FALSE;
    m_allowMinus = (options & 2) != 0 ? TRUE : FALSE;
}

bool CNumEdit::AcceptsChar(char16_t c) const
{
    const bool printableAscii = c > 0x20 && c < 0x7F;
    const bool allowedPrintable = (c >= u'0' && c <= u'9') || c == u'"' || c == u'-' || c == u'.';
    if (printableAscii && !allowedPrintable)
        return false;
    if ((c == u'.' && !m_allowDecimalPoint) || (c == u'-' && !m_allowMinus))
        return false;
    if (c != u'-' && c != u'.')
        return true;
    int start = 0;
    int end = 0;
    GetSel(start, end);
    const std::u16string text = GetWindowText();
    bool sign = false;
    bool point = false;
    // What the selection holds is replaced by the keystroke, so it does not count.
    for (int i = 0; i < static_cast<int>(text.size()); ++i) {
        if (i >= start && i < end)
            continue;
        sign = sign || text[i] == u'+' || text[i] == u'-';
        point = point || text[i] == u'.';
    }
    if (c == u'-')
        return !sign && start == 0;
    return !point;
}

bool CNumEdit::OnChar(char16_t c)
{
    return AcceptsChar(c);
}
