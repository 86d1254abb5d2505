/*
 * Completes the value under the caret as the user types and redraws the whole text with partly
 * held values in italics. An edit in the rich editor raises textChanged, which runs OnChange and
 * so OnTextChanged. That asks CompleteLookupValue for a proposal and shows it through
 * ShowFormatted, with the proposed characters selected. Key and mouse handlers run before the edit
 * and adjust the shared completion flags, which decide how the next change is treated. Text the
 * editor sets itself is kept out of this loop by m_settingText.
 */
#include "properties/editors/CMultiValueEditCtrl.h"

#include "platform/widgets/RichTextSubset.h"
#include "properties/editors/CMultiValueOwner.h"
#include "properties/editors/ValueCompletion.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

// start and end count characters of the plain value text, not of the markup FormatValueText may
// produce. The selection is set last because replacing the text loses the caret.
void CMultiValueEditCtrl::ShowFormatted(std::u16string text, int start, int end)
{
    std::u16string shown = text;
    FormatValueText(orquil::editors::kValueSeparators, shown);
    SetFormattedText(shown);
    SetSelection(start, end);
}

void CMultiValueEditCtrl::OnTextChanged()
{
    // The skip works once: the flag is cleared here, so the following change is handled normally.
    if (m_skipNextChange) {
        m_skipNextChange = false;
        return;
    }
    const std::u16string text = GetValueText();
    int start = 0;
    int end = 0;
    GetSelection(start, end);
    if (!m_allowCompletion) {
        ShowFormatted(text, start, end);
        return;
    }
    // With the selection starting at 0 there is nothing typed before the caret to complete.
    if (start == 0)
        return;
    std::vector<std::u16string> values;
    if (m_source) {
        values.reserve(static_cast<std::size_t>(m_source->GetValueCount()));
        for (const auto& item : m_source->GetValues())
            values.push_back(item.value);
    }
    const auto result = orquil::editors::CompleteLookupValue(text, start, values);
    ShowFormatted(result.text, result.selStart, result.selEnd);
    m_completionShown = result.completed;
}

// ---------------------------------------------------------------------------------------------

CMultiValueRichEditCtrl::CMultiValueRichEditCtrl(QWidget* parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
    // A flat one-pixel border with a ring of background inside, painted below.
    setFrameShape(QFrame::NoFrame);
    setViewportMargins(2, 2, 2, 2);
    // The ring above is the whole inset: a row sized to its lines (line height x lines + 4) then
    // shows the last line whole instead of losing it under the document's own margin.
    document()->setDocumentMargin(0);
    setLineWrapMode(QTextEdit::WidgetWidth);
    // Without the flag, showing a completed text would raise textChanged again and re-enter
    // OnTextChanged from its own result.
    connect(this, &QTextEdit::textChanged, this, [this] {
        if (!m_settingText)
            OnChange();
    });
}

std::u16string CMultiValueRichEditCtrl::GetValueText() const { return toPlainText().toStdU16String(); }

void CMultiValueRichEditCtrl::SetValueText(std::u16string_view text)
{
    // Escaping keeps braces and backslashes in a value from being read as markup.
    SetRichValueText(u"{\\rtf1 \\i0 " + orquil::widgets::EscapeRichText(text) + u"}");
}

void CMultiValueRichEditCtrl::SetRichValueText(std::u16string_view rtf)
{
    std::u16string copy(rtf);
    // Text without markup gets the same wrapping as in SetValueText, so both kinds take one path
    // from here.
    if (!orquil::widgets::IsRichText(copy))
        copy = u"{\\rtf1 \\i0 " + orquil::widgets::EscapeRichText(copy) + u"}";
    m_settingText = true;
    orquil::widgets::SetRichTextSubset(*this, orquil::widgets::ToAsciiRichText(copy));
    m_settingText = false;
}

void CMultiValueRichEditCtrl::GetSelection(int& start, int& end) const
{
    const QTextCursor cursor = textCursor();
    start = cursor.selectionStart();
    end = cursor.selectionEnd();
}

void CMultiValueRichEditCtrl::SetSelection(int start, int end)
{
    // Clamping lets callers pass positions beyond the text, as keyPressEvent does with end + 1.
    // The caret ends up at end, the anchor at start.
    const int size = static_cast<int>(GetValueText().size());
    QTextCursor cursor(document());
    cursor.setPosition(std::clamp(start, 0, size));
    cursor.setPosition(std::clamp(end, 0, size), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void CMultiValueRichEditCtrl::FormatValueText(std::u16string_view separators, std::u16string& text)
{
    (void)separators;
    // A null list means no value is italic. The match is exact, case included.
    const std::vector<std::u16string>* mixed = m_italicMixed ? m_mixedValues : nullptr;
    text = orquil::editors::FormatValuesAsRichText(text, [mixed](std::u16string_view value) {
        return mixed && std::find(mixed->begin(), mixed->end(), value) != mixed->end();
    });
}

void CMultiValueRichEditCtrl::SetMixedValues(bool italic, const std::vector<std::u16string>* values)
{
    m_italicMixed = italic;
    m_mixedValues = values;
}

// Each break between blocks adds one false, so indexes match positions in GetValueText: blocks
// "ab" and "c" give four entries.
std::vector<bool> CMultiValueRichEditCtrl::GetItalicMask() const
{
    std::vector<bool> mask;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            mask.insert(mask.end(), static_cast<std::size_t>(fragment.length()), fragment.charFormat().fontItalic());
        }
        if (block.next().isValid())
            mask.push_back(false);
    }
    return mask;
}

COLORREF CMultiValueRichEditCtrl::GetPaintedBorderColor() const
{
    if (m_borderColor != static_cast<COLORREF>(-1))
        return m_borderColor;
    const QColor text = palette().color(QPalette::Text);
    const QColor back = palette().color(QPalette::Base);
    // Black text (0) on white (255) gives 63 per channel, the fraction being cut off.
    auto mix = [](int t, int b) { return static_cast<int>(b * 0.25 + t * 0.75); };
    return static_cast<COLORREF>(mix(text.red(), back.red()) | (mix(text.green(), back.green()) << 8) |
                                 (mix(text.blue(), back.blue()) << 16));
}

// Draws the border and the inner ring, one pixel each, which fill the two-pixel viewport margins.
// The text is painted by the viewport, not here.
bool CMultiValueRichEditCtrl::event(QEvent* event)
{
    if (event->type() == QEvent::Paint) {
        QPainter painter(this);
        const COLORREF border = GetPaintedBorderColor();
        painter.setPen(QColor(static_cast<int>(border & 0xFF), static_cast<int>((border >> 8) & 0xFF),
                              static_cast<int>((border >> 16) & 0xFF)));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        painter.setPen(palette().color(QPalette::Base));
        painter.drawRect(rect().adjusted(1, 1, -2, -2));
        return true;
    }
    return QTextEdit::event(event);
}

void CMultiValueRichEditCtrl::keyPressEvent(QKeyEvent* event)
{
    const QString typed = event->text();
    if (typed == QStringLiteral(",") || typed == QStringLiteral(";")) {
        int start = 0;
        int end = 0;
        // With "ca" typed and "cat" proposed, 2 to 3 is selected. The caret is asked to go to 4
        // and is clamped to 3, so the separator follows "cat" instead of replacing the "t".
        GetSelection(start, end);
        // A typed separator accepts the proposal: the caret goes past it first.
        if (m_completionShown)
            SetSelection(end + 1, end + 1);
        // The change caused by this key is then reformatted but not completed.
        m_allowCompletion = false;
        QTextEdit::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Delete:
        // These keys move the caret or edit the proposal, so a later separator must go in at the
        // caret and not jump past the selection.
        m_completionShown = false;
        break;
    case Qt::Key_A:
        if (event->modifiers() & Qt::ControlModifier)
            m_completionShown = false;
        break;
    default:
        break;
    }
    QTextEdit::keyPressEvent(event);
}

void CMultiValueRichEditCtrl::mousePressEvent(QMouseEvent* event)
{
    // A click moves the caret as the arrow keys do, so the proposal no longer counts.
    m_completionShown = false;
    QTextEdit::mousePressEvent(event);
}
