#include "properties/editors/CPropertyEdit.h"

#include "platform/widgets/CWnd.h"
#include "properties/editors/CDBDateTimeCtrl.h"

#include <QKeyEvent>
#include <QRegularExpressionValidator>

namespace {

void SendEditorDone(QWidget* editor, bool commit)
{
    QWidget* parent = editor->parentWidget();
    const HWND handle = parent ? orquil::widgets::HandleFromWidget(parent) : nullptr;
    if (handle)
        SendMessage(handle, static_cast<UINT>(WM_EDITOR_DONE), commit ? 1 : 0, 0);
}

void FocusParent(QWidget* editor)
{
    if (QWidget* parent = editor->parentWidget())
        parent->setFocus(Qt::OtherFocusReason);
}

} // namespace

CPropertyEdit::CPropertyEdit(QWidget* parent, int id) : QLineEdit(parent)
{
    setProperty("controlId", id);
    setFrame(true);
    hide();
}

void CPropertyEdit::BeginEdit(const QRect& frame)
{
    setGeometry(frame);
    show();
    m_editing = true;
    setFocus(Qt::OtherFocusReason);
}

void CPropertyEdit::SetNumeric(bool numeric)
{
    if (numeric)
        setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    else if (const QValidator* old = validator()) {
        setValidator(nullptr);
        delete old;
    }
}

void CPropertyEdit::EndEdit()
{
    if (!m_editing)
        return;
    m_editing = false;
    const bool cancelled = m_cancelled;
    hide();
    SendEditorDone(this, !cancelled);
}

void CPropertyEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        if (event->key() == Qt::Key_Escape)
            m_cancelled = true;
        FocusParent(this);
        // Without a window that takes the focus (an inactive one) the edit still ends here.
        EndEdit();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CPropertyEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A context menu of the editor itself takes the focus for a moment only.
    if (event->reason() != Qt::PopupFocusReason)
        EndEdit();
}

void CPropertyEdit::showEvent(QShowEvent* event)
{
    m_cancelled = false;
    QLineEdit::showEvent(event);
}

void CPropertyEdit::hideEvent(QHideEvent* event)
{
    QLineEdit::hideEvent(event);
    if (!m_editing)
        m_cancelled = false;
}

CPropertyMultiValueEditCtrl::CPropertyMultiValueEditCtrl(QWidget* parent, int id) : CPropertyEdit(parent, id)
{
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (m_allowCompletion || m_skipNextChange)
            OnTextChanged();
    });
}

std::u16string CPropertyMultiValueEditCtrl::GetValueText() const { return text().toStdU16String(); }

void CPropertyMultiValueEditCtrl::SetValueText(std::u16string_view value)
{
    setText(QString::fromStdU16String(std::u16string(value)));
}

void CPropertyMultiValueEditCtrl::GetSelection(int& start, int& end) const
{
    if (hasSelectedText()) {
        start = selectionStart();
        end = selectionEnd();
    } else {
        start = end = cursorPosition();
    }
}

void CPropertyMultiValueEditCtrl::SetSelection(int start, int end)
{
    const int length = static_cast<int>(text().size());
    start = std::clamp(start, 0, length);
    end = end < 0 ? length : std::clamp(end, 0, length);
    if (start == end)
        setCursorPosition(start);
    else
        setSelection(start, end - start);
}

void CPropertyMultiValueEditCtrl::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        SetCompletionAllowed(false);
    } else {
        SetCompletionAllowed(true);
        int start = 0;
        int end = 0;
        GetSelection(start, end);
        // Typing over the proposed characters replaces them: that change completes nothing.
        if (start < end && !event->text().isEmpty())
            SkipNextChange();
    }
    CPropertyEdit::keyPressEvent(event);
}

CPropertyComboBox::CPropertyComboBox(QWidget* parent) : QComboBox(parent)
{
    setProperty("controlId", kControlId);
    setEditable(false);
    hide();
}

void CPropertyComboBox::BeginEdit(const QRect& frame)
{
    setGeometry(frame.left(), frame.top(), frame.width(), std::max(frame.height(), sizeHint().height()));
    show();
    m_editing = true;
    setFocus(Qt::OtherFocusReason);
}

void CPropertyComboBox::EndEdit()
{
    if (!m_editing)
        return;
    m_editing = false;
    const bool cancelled = m_cancelled;
    hide();
    SendEditorDone(this, !cancelled);
}

void CPropertyComboBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        if (event->key() == Qt::Key_Escape)
            m_cancelled = true;
        FocusParent(this);
        EndEdit();
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void CPropertyComboBox::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    // The drop-down's own list takes the focus while it is open; that is still the edit.
    if (event->reason() != Qt::PopupFocusReason)
        EndEdit();
}

void CPropertyComboBox::showEvent(QShowEvent* event)
{
    m_cancelled = false;
    QComboBox::showEvent(event);
}
