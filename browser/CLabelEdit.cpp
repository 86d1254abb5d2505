/*
 * Runs an in-place text editor inside a parent window and holds a list view's own editor on a
 * fixed rectangle. CLabelEdit wraps one inner Qt editor, single-line or multi-line, and watches it
 * through an event filter: keys go through HandleKey, edits clear m_unchanged and refit the
 * geometry, and losing the focus sends the result to the parent. Return and Escape therefore end
 * an edit just by moving the focus to the parent. CListViewEdit works separately, installing a
 * CPinFilter that undoes geometry changes of an editor it did not create.
 */
#include "browser/CLabelEdit.h"

#include "platform/widgets/CWnd.h"
#include "platform/window/WindowFunctions.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

namespace {

// The length is passed explicitly, so a null character inside the text does not cut it short.
QString LabelQString(const std::u16string& text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string LabelU16(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

} // namespace

CLabelEdit::CLabelEdit(BOOL selectAllEnabled) : m_selectAllEnabled(selectAllEnabled) {}

CLabelEdit::~CLabelEdit()
{
    // The filter comes off first so that a late focus or key event of the inner editor no longer
    // reaches this object during teardown.
    if (QWidget* editor = GetEditor())
        editor->removeEventFilter(this);
    DestroyHandle();
}

QWidget* CLabelEdit::GetEditor() const
{
    // At most one of the two pointers is set, by Create; before that the result is null, which
    // other methods use as the "not created" test.
    return m_line ? static_cast<QWidget*>(m_line) : static_cast<QWidget*>(m_lines);
}

// Fails without a parent or on a second call. SetMultiLine has to come earlier, because the kind
// of editor is fixed here.
BOOL CLabelEdit::Create(const QRect& rect, QWidget* parent, int id)
{
    if (!parent || GetEditor())
        return FALSE;
    setParent(parent);
    setGeometry(rect);
    setProperty("controlId", id);
    setFont(QApplication::font("QMenu"));
    if (m_multiLine) {
        m_lines = new QPlainTextEdit(this);
        m_lines->setFrameShape(QFrame::Box);
        m_lines->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_lines->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        QObject::connect(m_lines, &QPlainTextEdit::textChanged, this, [this] {
            // SetText raises m_settingText, so text set by the program is neither cut to the limit
            // nor counted as a change.
            if (!m_settingText) {
                // The length limit holds for typed and pasted text alike.
                if (m_lines->toPlainText().size() > kTextLimit) {
                    QTextCursor cursor = m_lines->textCursor();
                    // The cursor goes to the end and then back to the limit with the anchor kept,
                    // which selects just the excess: with 265 characters, positions 260 to 265 are
                    // removed.
                    cursor.movePosition(QTextCursor::End);
                    cursor.setPosition(kTextLimit, QTextCursor::KeepAnchor);
                    cursor.removeSelectedText();
                }
                m_unchanged = 0;
            }
            FitToText();
        });
    } else {
        m_line = new QLineEdit(this);
        m_line->setMaxLength(kTextLimit);
        m_line->setTextMargins(2, 0, 2, 0);
        // QLineEdit emits textEdited for user edits but not for setText, so this branch needs no
        // m_settingText test.
        QObject::connect(m_line, &QLineEdit::textEdited, this, [this] { m_unchanged = 0; });
        QObject::connect(m_line, &QLineEdit::textChanged, this, [this] { FitToText(); });
    }
    QWidget* editor = GetEditor();
    editor->setGeometry(0, 0, rect.width(), rect.height());
    editor->installEventFilter(this);
    // Giving this widget the focus lands in the inner editor, whose focus events drive the
    // reporting.
    setFocusProxy(editor);
    m_lineHeight = QFontMetrics(font()).height();
    // The rectangle handed in counts as one line high; FitToText grows it from there.
    m_lineCount = 1;
    CreateHandle({}, {}, this);
    show();
    return TRUE;
}

void CLabelEdit::SetTextLimit(int limit)
{
    if (m_line)
        m_line->setMaxLength(limit);
}

std::u16string CLabelEdit::GetCurrentText() const
{
    if (m_line)
        return LabelU16(m_line->text());
    if (m_lines)
        return LabelU16(m_lines->toPlainText());
    return {};
}

// Leaves m_unchanged as it was. With selectNameOnly, "a.tar.gz" gets its first 5 characters
// selected, as the last dot counts; a text without a dot is selected whole.
void CLabelEdit::SetText(const std::u16string& text, BOOL selectNameOnly)
{
    m_settingText = true;
    if (m_line)
        m_line->setText(LabelQString(text));
    else if (m_lines)
        m_lines->setPlainText(LabelQString(text));
    m_settingText = false;
    const std::size_t dot = text.rfind(u'.');
    if (selectNameOnly && dot != std::u16string::npos)
        SelectRange(0, static_cast<int>(dot));
    else
        SelectRange(0, static_cast<int>(text.size()));
    // Setting a text equal to the current one emits no textChanged, so the fit is also asked for
    // here.
    FitToText();
}

void CLabelEdit::SelectRange(int start, int length)
{
    if (m_line) {
        m_line->setSelection(start, length);
    } else if (m_lines) {
        QTextCursor cursor = m_lines->textCursor();
        cursor.setPosition(start);
        cursor.setPosition(start + length, QTextCursor::KeepAnchor);
        m_lines->setTextCursor(cursor);
        m_lines->ensureCursorVisible();
    }
}

// Without a selection, start is the caret position and length is 0.
void CLabelEdit::GetSelection(int& start, int& length) const
{
    start = 0;
    length = 0;
    if (m_line) {
        start = m_line->hasSelectedText() ? m_line->selectionStart() : m_line->cursorPosition();
        length = m_line->hasSelectedText() ? m_line->selectionLength() : 0;
    } else if (m_lines) {
        const QTextCursor cursor = m_lines->textCursor();
        start = cursor.selectionStart();
        length = cursor.selectionEnd() - cursor.selectionStart();
    }
}

int CLabelEdit::CaretPosition() const
{
    if (m_line)
        return m_line->cursorPosition();
    return m_lines ? m_lines->textCursor().position() : 0;
}

void CLabelEdit::ClearSelection()
{
    int start = 0;
    int length = 0;
    GetSelection(start, length);
    // Needed because QLineEdit::del() without a selection would delete the character after the
    // caret.
    if (length == 0)
        return;
    if (m_line) {
        m_line->del();
        m_unchanged = 0;
    } else if (m_lines) {
        // The textChanged handler clears m_unchanged for the multi-line editor.
        m_lines->textCursor().removeSelectedText();
    }
}

// Counts displayed lines, so a paragraph wrapped onto two lines followed by an empty one gives 3.
// A block not laid out yet counts as one.
int CLabelEdit::LineCount() const
{
    if (!m_lines)
        return 1;
    int lines = 0;
    for (QTextBlock block = m_lines->document()->begin(); block.isValid(); block = block.next())
        lines += block.layout() ? std::max(1, block.layout()->lineCount()) : 1;
    return std::max(lines, 1);
}

void CLabelEdit::FitToText()
{
    QWidget* parent = parentWidget();
    if (!parent || !GetEditor())
        return;
    QRect rect = geometry();
    const QRect client = parent->rect();
    int newLines = m_lineCount;
    if (m_multiLine) {
        newLines = LineCount();
        if (newLines == m_lineCount)
            return;
        // Grows or shrinks by the difference only: from 1 to 3 lines at a line height of 16 adds
        // 32 pixels.
        rect.setBottom(rect.bottom() + (newLines - m_lineCount) * m_lineHeight);
    } else {
        const int textWidth = QFontMetrics(font()).horizontalAdvance(LabelQString(GetCurrentText()));
        rect.setWidth(textWidth + 15);
    }
    // A text that would overflow keeps the last size that fitted; the edit scrolls instead.
    if (!client.contains(rect))
        return;
    // Stored only once the new size is accepted, so that the next difference is still measured
    // from the size actually shown.
    m_lineCount = newLines;
    setGeometry(rect);
    GetEditor()->setGeometry(0, 0, rect.width(), rect.height());
}

// Names the keys to claim before shortcuts see them; keep it in step with HandleKey, which acts on
// them.
bool CLabelEdit::IsEditingKey(const QKeyEvent* key) const
{
    const bool control = (key->modifiers() & Qt::ControlModifier) != 0;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Backspace:
    case Qt::Key_Delete: return true;
    case Qt::Key_A: return control && m_selectAllEnabled;
    case Qt::Key_C:
    case Qt::Key_V:
    case Qt::Key_X:
    case Qt::Key_Z: return control;
    default: return false;
    }
}

// True means the key is used up; false lets the inner editor treat it as ordinary input.
bool CLabelEdit::HandleKey(QKeyEvent* key)
{
    const bool control = (key->modifiers() & Qt::ControlModifier) != 0;
    QWidget* parent = parentWidget();
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (parent)
            parent->setFocus();
        return true;
    case Qt::Key_Escape:
        // Must precede the focus change, which triggers the report at once. The typed text stays
        // in the editor and in GetText(), so the receiver has to go by the unchanged flag.
        m_unchanged = 1;
        if (parent)
            parent->setFocus();
        return true;
    case Qt::Key_Backspace: {
        int start = 0;
        int length = 0;
        GetSelection(start, length);
        // With no selection, the character before the caret is selected and then removed: in "abc"
        // with the caret at 2, "b" goes. At position 0 nothing is selected and ClearSelection
        // returns early.
        if (length == 0 && CaretPosition() > 0)
            SelectRange(CaretPosition() - 1, 1);
        ClearSelection();
        return true;
    }
    case Qt::Key_Delete: {
        int start = 0;
        int length = 0;
        GetSelection(start, length);
        if (length == 0 && CaretPosition() < static_cast<int>(GetCurrentText().size()))
            SelectRange(CaretPosition(), 1);
        ClearSelection();
        return true;
    }
    case Qt::Key_A:
        if (!control)
            return false;
        // Without select-all the key selects nothing here.
        if (m_selectAllEnabled)
            SelectRange(0, static_cast<int>(GetCurrentText().size()));
        return true;
    case Qt::Key_C:
    case Qt::Key_V:
    case Qt::Key_X:
        if (!control)
            return false;
        if (m_line) {
            if (key->key() == Qt::Key_C)
                m_line->copy();
            else if (key->key() == Qt::Key_V)
                m_line->paste();
            else
                m_line->cut();
            if (key->key() != Qt::Key_C)
                m_unchanged = 0;
        } else if (m_lines) {
            if (key->key() == Qt::Key_C)
                m_lines->copy();
            else if (key->key() == Qt::Key_V)
                m_lines->paste();
            else
                m_lines->cut();
        }
        return true;
    case Qt::Key_Z:
        if (!control)
            return false;
        if (m_line && m_line->isUndoAvailable())
            m_line->undo();
        else if (m_lines && m_lines->document()->isUndoAvailable())
            m_lines->undo();
        return true;
    default: return false;
    }
}

// Reports once per focus period; the FocusIn case of eventFilter arms it again.
void CLabelEdit::ReportDone()
{
    if (m_reported)
        return;
    m_reported = true;
    // Read before the message goes out, so that its handler can already call GetText().
    m_text = GetCurrentText();
    if (HWND parent = orquil::widgets::HandleFromWidget(parentWidget()))
        SendMessageW(parent, WM_LABEL_EDIT_DONE, static_cast<WPARAM>(m_itemIndex), static_cast<LPARAM>(m_unchanged));
}

bool CLabelEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != GetEditor())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Taking the key here keeps the frame's shortcuts from acting while a name is typed.
        if (IsEditingKey(static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress:
        if (HandleKey(static_cast<QKeyEvent*>(event)))
            return true;
        break;
    // The event is not consumed, so the inner editor still does its own focus handling.
    case QEvent::FocusOut: ReportDone(); break;
    case QEvent::FocusIn: m_reported = false; break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

// Puts the watched editor back on its owner's pinned rectangle after a move or resize.
class CPinFilter final : public QObject {
public:
    explicit CPinFilter(CListViewEdit* owner) : m_owner(owner) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && !m_placing) {
            auto* editor = static_cast<QWidget*>(watched);
            const QRect pinned = m_owner->PinnedGeometry();
            if (editor->geometry() != pinned) {
                // setGeometry raises further move and resize events that come back to this filter;
                // the flag keeps them from nesting.
                m_placing = true;
                editor->setGeometry(pinned);
                m_placing = false;
            }
        }
        return false;
    }

private:
    CListViewEdit* m_owner;
    bool m_placing = false;
};

// Shifts the rectangle by 1 and 2 pixels and adds 2 to the height: left 10, top 20, right 110,
// bottom 40 gives x 11, y 22, width 100, height 22.
QRect CListViewEdit::PinnedGeometry() const
{
    return QRect(m_pinned.left + 1, m_pinned.top + 2, m_pinned.right - m_pinned.left,
                 m_pinned.bottom - m_pinned.top + 2);
}

// Call SetRect first, since the editor is placed at once. A later SetRect alone moves nothing
// until the editor's next move or resize.
void CListViewEdit::Attach(QWidget* editor)
{
    // Dropping the earlier filter first keeps a repeated Attach from stacking two; a null editor
    // thus simply detaches.
    Detach();
    if (!editor)
        return;
    m_editor = editor;
    m_filter = new CPinFilter(this);
    m_filter->setParent(editor);
    editor->installEventFilter(m_filter);
    editor->setGeometry(PinnedGeometry());
}

void CListViewEdit::Detach()
{
    if (m_editor && m_filter) {
        m_editor->removeEventFilter(m_filter);
        delete m_filter;
    }
    // Clearing both pointers makes a second Detach do nothing.
    m_filter = nullptr;
    m_editor = nullptr;
}
