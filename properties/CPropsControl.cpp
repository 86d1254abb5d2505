/*
 * Implements the rows of a property list: each kind deletes its own editing window and answers
 * common calls to reset its state and colour its border, and the text rows also fit their height
 * to their content. The window pointer may be null, and the height and colour calls then do
 * nothing. The multi-value row also works out which values are not shared by all entries and
 * passes them to its edit.
 */
#include "properties/CPropsControl.h"

#include "ui/controls/CZELButtonST.h"
#include "ui/edits/CFlatComboBox.h"
#include "ui/edits/CZELMultiLineEdit.h"
#include "properties/editors/CDBDateTimeCtrl.h"
#include "properties/editors/CMultiValueOwner.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace {

// Only the row with this tag gets the trailing separator; the picker rule tests ::kKeywordsTag
// instead.
constexpr METADATA_TAG kRowIptcKeywordsTag = 488;

template <typename T> void DeleteRowWindow(T*& window)
{
    // A widget deleted on its own leaves its Qt parent's child list, so the parent does not delete
    // it again; the null then tells the row that it has no window.
    delete window;
    window = nullptr;
}

} // namespace

CPropsControl::~CPropsControl()
{
    DeleteRowWindow(label);
}

// ---- Edit row ----

CPropsEditControl::CPropsEditControl(METADATA_TAG fieldTag, std::int32_t valueType, BOOL readOnly)
    : CPropsValueControl(fieldTag, readOnly)
{
    if (valueType == kFieldTypeMultiStringList)
        owner = std::make_unique<CMultiValueOwner>(fieldTag);
}

CPropsEditControl::~CPropsEditControl()
{
    DeleteRowWindow(edit);
}

QWidget* CPropsEditControl::GetValueWnd() const
{
    return edit;
}

void CPropsEditControl::ResetModified(BOOL resetValue)
{
    if (resetValue)
        text.clear();
    modified = FALSE;
    mixed = FALSE;
}

BOOL CPropsEditControl::FitHeight()
{
    if (!edit)
        return FALSE;
    // An edit is at least one line high: with a line height of 16, a text of 48 gives 52 and an
    // empty one no less than 20.
    const int wanted = std::max(lineHeight, edit->GetTextHeight()) + 4;
    if (wanted == edit->height())
        return FALSE;
    edit->resize(edit->width(), wanted);
    // The whole text fits now, so an old scroll offset would only hide its first lines.
    edit->verticalScrollBar()->setValue(0);
    return TRUE;
}

void CPropsEditControl::SetBorderColor(COLORREF color)
{
    if (edit)
        edit->SetBorderColor(color);
}

// ---- Multi-value row ----

CPropsRichEditControl::CPropsRichEditControl(METADATA_TAG fieldTag, BOOL readOnly)
    : CPropsValueControl(fieldTag, readOnly), owner(std::make_unique<CMultiValueOwner>(fieldTag)),
      hasPicker(fieldTag != ::kKeywordsTag)
{
}

CPropsRichEditControl::~CPropsRichEditControl()
{
    owner.reset();
    partialValues.clear();
    DeleteRowWindow(picker);
    DeleteRowWindow(richEdit);
}

QWidget* CPropsRichEditControl::GetValueWnd() const
{
    return richEdit;
}

void CPropsRichEditControl::ResetModified(BOOL resetValue)
{
    if (resetValue) {
        text.clear();
        textIsRich = false;
    }
    modified = FALSE;
    mixed = FALSE;
}

BOOL CPropsRichEditControl::FitHeight()
{
    if (!richEdit)
        return FALSE;
    QTextDocument* document = richEdit->document();
    // Wrapping depends on this width, so it is set before the lines are counted. Three wrapped
    // lines of 16 give 52, and an empty document counts as one line.
    document->setTextWidth(richEdit->viewport()->width());
    int lines = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        if (const QTextLayout* layout = block.layout())
            lines += layout->lineCount();
    const int wanted = std::max(lineHeight, 1) * std::max(lines, 1) + 4;
    if (wanted == richEdit->height())
        return FALSE;
    richEdit->resize(richEdit->width(), wanted);
    richEdit->verticalScrollBar()->setValue(0);
    if (picker)
        picker->resize(picker->width(), wanted);
    return TRUE;
}

void CPropsRichEditControl::SetBorderColor(COLORREF color)
{
    if (richEdit)
        richEdit->SetBorderColor(color);
}

void CPropsRichEditControl::SetPartialValues(std::unique_ptr<PropsValueCounts> counts,
                                             std::unique_ptr<CDirRefTable> entries)
{
    partialValues.clear();
    hasPartialValues = FALSE;
    const int entryCount = entries ? entries->GetCount() : 0;
    if (counts) {
        for (const auto& [value, count] : counts->counts) {
            // A value is partial when its count differs from the number of entries: of 3 entries,
            // a count of 3 is left out and a count of 1 is kept. Without an entry table the number
            // is 0, so a value with any other count is partial.
            if (count != entryCount) {
                partialValues.push_back(value);
                hasPartialValues = TRUE;
            }
        }
    }
    if (richEdit) {
        richEdit->SetMixedValues(hasPartialValues != FALSE, &partialValues);
        richEdit->ShowMixedValues();
    }
}

void CPropsRichEditControl::CPropsMultiValueRichEditCtrl::ShowMixedValues()
{
    // The selection is read before the text is shown anew and is handed on with it, as replacing
    // the text would otherwise lose the caret.
    int start = 0, end = 0;
    GetSelection(start, end);
    ShowFormatted(GetValueText(), start, end);
}

void CPropsRichEditControl::CPropsMultiValueRichEditCtrl::OnChange()
{
    CMultiValueRichEditCtrl::OnChange();
    if (onUserChange)
        onUserChange();
}

void CPropsRichEditControl::CPropsMultiValueRichEditCtrl::AppendSeparatorAtEnd()
{
    const std::u16string current = GetValueText();
    int start = 0, end = 0;
    GetSelection(start, end);
    // Only a caret at the very end with nothing selected gets a separator: "sun, sea" with the
    // caret at 8 becomes "sun, sea, ", while an empty text or a caret further in changes nothing.
    if (current.empty() || start != end || end != static_cast<int>(current.size()))
        return;
    SkipNextChange();
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral(", "));
    setTextCursor(cursor);
}

void CPropsRichEditControl::CPropsMultiValueRichEditCtrl::focusInEvent(QFocusEvent* event)
{
    CMultiValueRichEditCtrl::focusInEvent(event);
    if (tag == kRowIptcKeywordsTag && !m_clickFocus && !isReadOnly())
        AppendSeparatorAtEnd();
}

void CPropsRichEditControl::CPropsMultiValueRichEditCtrl::mousePressEvent(QMouseEvent* event)
{
    const bool focusWasElsewhere = !hasFocus();
    SetCompletionAllowed(false);
    m_clickFocus = focusWasElsewhere;
    CMultiValueRichEditCtrl::mousePressEvent(event);
    m_clickFocus = focusWasElsewhere && hasFocus();
}

void CPropsRichEditControl::CPropsMultiValueRichEditCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    CMultiValueRichEditCtrl::mouseReleaseEvent(event);
    if (tag == kRowIptcKeywordsTag && m_clickFocus && !isReadOnly())
        AppendSeparatorAtEnd();
    m_clickFocus = false;
}

// ---- Date row ----

CPropsDateTimeControl::~CPropsDateTimeControl()
{
    DeleteRowWindow(dateTime);
}

QWidget* CPropsDateTimeControl::GetValueWnd() const
{
    return dateTime;
}

void CPropsDateTimeControl::ResetModified(BOOL resetValue)
{
    modified = FALSE;
    mixed = FALSE;
    // The reset value is all ones rather than zero, because a zero FILETIME is itself a valid
    // time.
    if (resetValue)
        shownTime = FILETIME{0xFFFFFFFFu, 0xFFFFFFFFu};
}

void CPropsDateTimeControl::SetBorderColor(COLORREF color)
{
    if (dateTime)
        dateTime->SetBorderColor(color);
}

// ---- List row ----

CPropsComboBoxControl::~CPropsComboBoxControl()
{
    DeleteRowWindow(list);
}

QWidget* CPropsComboBoxControl::GetValueWnd() const
{
    return list;
}

void CPropsComboBoxControl::ResetModified(BOOL resetValue)
{
    mixed = FALSE;
    modified = FALSE;
    // Index 0 would be the first entry, so -1 stands for no choice.
    if (resetValue)
        currentIndex = -1;
}
