#include "ui/address/CAddressBox.h"

#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

namespace orquil::address {

namespace {

/// Holds the box's own reactions off while it changes its text itself.
class Quiet {
public:
    explicit Quiet(bool& flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    ~Quiet() { m_flag = m_was; }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

private:
    bool& m_flag;
    bool m_was;
};

bool Printable(const QKeyEvent& event)
{
    const QString text = event.text();
    if (text.isEmpty())
        return false;
    const char16_t c = text.at(0).unicode();
    return c != 8 && c != 9 && c != 10 && c != 13 && c != 27 && c >= 32;
}

} // namespace

CAddressBox::CAddressBox(QWidget* parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setTabChangesFocus(true);
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] {
        if (!m_quiet)
            WidenSelection();
    });
    connect(this, &QTextEdit::textChanged, this, [this] {
        if (!m_quiet)
            ApplyUnderline();
    });
}

void CAddressBox::Attach(CAddressBook* book, AddrTable* table)
{
    m_book = book;
    m_table = table;
}

void CAddressBox::Render()
{
    Quiet quiet(m_quiet);
    clear();
    if (m_table) {
        QTextCursor cursor(document());
        for (std::size_t i = 0; i < m_table->size(); ++i) {
            AddrInfo& info = *(*m_table)[i];
            cursor.movePosition(QTextCursor::End);
            const int start = cursor.position();
            cursor.insertText(QString::fromStdU16String(info.DisplayText()));
            if (info.IsResolved()) {
                info.start = start;
                info.end = cursor.position();
            } else {
                info.start = -1;
                info.end = 0;
            }
            if (i + 1 < m_table->size())
                cursor.insertText(QStringLiteral("; "));
        }
    }
    ApplyUnderline();
}

void CAddressBox::ApplyUnderline()
{
    Quiet quiet(m_quiet);
    const QTextCursor saved = textCursor();
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    QTextCharFormat plain;
    plain.setFontUnderline(false);
    all.mergeCharFormat(plain);
    if (m_table) {
        const int length = std::max(0, document()->characterCount() - 1);
        for (const std::unique_ptr<AddrInfo>& info : *m_table) {
            if (!info->IsResolved() || info->start < 0)
                continue;
            QTextCursor range(document());
            range.setPosition(std::clamp(info->start, 0, length));
            range.setPosition(std::clamp(info->end, 0, length), QTextCursor::KeepAnchor);
            QTextCharFormat underlined;
            underlined.setFontUnderline(true);
            range.mergeCharFormat(underlined);
        }
    }
    setTextCursor(saved);
    // Undo would bring back text whose recipients are gone.
    document()->clearUndoRedoStacks();
}

void CAddressBox::DropInsideAndShift(int s, int e, int from, int delta)
{
    if (!m_table)
        return;
    for (std::size_t i = m_table->size(); i-- > 0;) {
        AddrInfo& info = *(*m_table)[i];
        if (info.start < 0)
            continue;
        if (e > s && info.start >= s && info.end <= e) {
            m_table->erase(m_table->begin() + static_cast<std::ptrdiff_t>(i));
        } else if (info.start >= from) {
            info.start += delta;
            info.end += delta;
        }
    }
}

void CAddressBox::WidenSelection()
{
    if (!m_table)
        return;
    QTextCursor cursor = textCursor();
    int s = cursor.selectionStart();
    int e = cursor.selectionEnd();
    const bool anchorFirst = cursor.anchor() <= cursor.position();
    for (const std::unique_ptr<AddrInfo>& info : *m_table) {
        if (info->start < 0)
            continue;
        if (s > info->start && s < info->end)
            s = info->start;
        if (e > info->start && e < info->end)
            e = info->end;
    }
    if (s == cursor.selectionStart() && e == cursor.selectionEnd())
        return;
    Quiet quiet(m_quiet);
    cursor.setPosition(anchorFirst ? s : e);
    cursor.setPosition(anchorFirst ? e : s, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void CAddressBox::keyPressEvent(QKeyEvent* event)
{
    QTextCursor cursor = textCursor();
    const int s = cursor.selectionStart();
    const int e = cursor.selectionEnd();
    const bool control = (event->modifiers() & Qt::ControlModifier) != 0;
    const int key = event->key();

    if (control && (key == Qt::Key_X || key == Qt::Key_V)) {
        const int before = document()->characterCount();
        if (key == Qt::Key_X) {
            if (e > s) {
                DropInsideAndShift(s, e, e, s - e);
                Quiet quiet(m_quiet);
                cut();
            }
            ApplyUnderline();
            QTextCursor caret = textCursor();
            caret.setPosition(s);
            setTextCursor(caret);
        } else {
            {
                Quiet quiet(m_quiet);
                paste();
            }
            const int delta = document()->characterCount() - before;
            if (e > s)
                DropInsideAndShift(s, e, e, delta);
            else
                DropInsideAndShift(s, s, s, delta);
            ApplyUnderline();
            QTextCursor caret = textCursor();
            caret.setPosition(s + delta + (e - s));
            setTextCursor(caret);
        }
        event->accept();
        return;
    }
    if (!control && Printable(*event)) {
        if (e > s) {
            DropInsideAndShift(s, e, e, s - e + 1);
        } else {
            DropInsideAndShift(s, s, s, 1);
            if (event->text() == QStringLiteral(",")) {
                // Recipients are separated by semicolons, whatever the user types.
                insertPlainText(QStringLiteral(";"));
                event->accept();
                return;
            }
        }
        QTextEdit::keyPressEvent(event);
        return;
    }
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        if (e > s) {
            DropInsideAndShift(s, e, e, s - e);
            QTextEdit::keyPressEvent(event);
            return;
        }
        const bool back = key == Qt::Key_Backspace;
        if (m_table) {
            // A recipient right at the caret goes whole.
            for (std::size_t i = m_table->size(); i-- > 0;) {
                const AddrInfo& info = *(*m_table)[i];
                if (info.start < 0 || (back ? info.end != s : info.start != s))
                    continue;
                const int start = info.start;
                const int length = info.end - info.start;
                m_table->erase(m_table->begin() + static_cast<std::ptrdiff_t>(i));
                DropInsideAndShift(start, start, start, -length);
                {
                    Quiet quiet(m_quiet);
                    QTextCursor range(document());
                    range.setPosition(start);
                    range.setPosition(start + length, QTextCursor::KeepAnchor);
                    range.removeSelectedText();
                }
                ApplyUnderline();
                event->accept();
                return;
            }
        }
        if (back && s > 0)
            DropInsideAndShift(s, s, s, -1);
        else if (!back && s < document()->characterCount() - 1)
            DropInsideAndShift(s + 1, s + 1, s + 1, -1);
        QTextEdit::keyPressEvent(event);
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void CAddressBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && textCursor().hasSelection()) {
        QTextCursor cursor = textCursor();
        cursor.setPosition(0);
        Quiet quiet(m_quiet);
        setTextCursor(cursor);
    }
    QTextEdit::mousePressEvent(event);
}

void CAddressBox::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & (Qt::RightButton | Qt::MiddleButton)) {
        event->accept();
        return;
    }
    QTextEdit::mouseMoveEvent(event);
}

void CAddressBox::focusOutEvent(QFocusEvent* event)
{
    if (m_resolveOnLeaving && m_table) {
        // Without an address book the typed names still become (typed) recipients.
        CAddressBook fallback;
        (m_book ? *m_book : fallback).ResolveNames(*m_table, toPlainText().toStdU16String());
        Render();
    }
    QTextEdit::focusOutEvent(event);
}

} // namespace orquil::address
