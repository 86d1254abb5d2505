/*
 * Typing and pasting are checked against the character limit before they reach the document:
 * keyPressEvent and insertFromMimeData both ask RoomForTyping. SetWindowText goes past the limit
 * and holds m_settingText, so that onUserChange stays quiet. These paths all end in textChanged,
 * which notifies the parent. While the flat border is on, PaintBorder takes over the edit's own
 * paint event and also copies the parent's colours into the palette that the text is drawn with.
 */
#include "ui/edits/CZELMultiLineEdit.h"

#include "platform/window/WindowMessages.h"
#include "ui/edits/EditsCommon.h"

#include "ui/ColorSchemes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>

CZELMultiLineEdit::CZELMultiLineEdit(QWidget* parent, int id) : QTextEdit(parent)
{
    setAcceptRichText(false);
    orquil::edits::SetControlId(this, id);
    ApplyFrame();
    CreateHandle({}, {}, this);
    // Text set by SetWindowText gets here too: EN_CHANGE goes out for it as for typing, and
    // m_settingText holds back just onUserChange.
    QObject::connect(this, &QTextEdit::textChanged, this, [this] {
        if (!m_settingText && onUserChange)
            onUserChange();
        orquil::edits::NotifyParent(this, GetSafeHwnd(), EN_CHANGE);
    });
}

CZELMultiLineEdit::~CZELMultiLineEdit()
{
    DestroyHandle();
}

void CZELMultiLineEdit::ApplyFrame()
{
    if (m_flatBorder) {
        // Two pixels: the border line and a ring in the background colour.
        setFrameStyle(QFrame::Panel | QFrame::Plain);
        setLineWidth(2);
    } else {
        setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    }
}

void CZELMultiLineEdit::SetFlatBorder(BOOL flat)
{
    m_flatBorder = flat;
    ApplyFrame();
    update();
}

void CZELMultiLineEdit::SetBorderColor(COLORREF color)
{
    m_borderColor = color;
    update();
}

void CZELMultiLineEdit::SetWindowText(std::u16string_view text)
{
    // setPlainText emits textChanged before it returns, so the flag has to be up for the whole
    // call.
    m_settingText = true;
    setPlainText(orquil::edits::ToQString(text));
    m_settingText = false;
    if (m_notifyOnSetText && orquil::edits::ParentHandle(this) && orquil::edits::ControlId(this) != 0)
        orquil::edits::NotifyParent(this, GetSafeHwnd(), EN_UPDATE);
}

std::u16string CZELMultiLineEdit::GetWindowText() const
{
    return toPlainText().toStdU16String();
}

int CZELMultiLineEdit::GetDlgCtrlID() const
{
    return orquil::edits::ControlId(this);
}

int CZELMultiLineEdit::GetTextHeight() const
{
    // Measured apart from the edit's own layout, which is a resize behind while the edit is
    // hidden.
    const QMargins margins = viewportMargins();
    const qreal documentMargin = document()->documentMargin();
    // An edit 200 wide with a frame of 2, no viewport margins and a document margin of 4 leaves
    // 200 - 4 - 8 = 188 for the text. The floor of 1 covers an edit narrower than its frame and
    // margins.
    const qreal available = std::max<qreal>(
        1.0, width() - 2 * frameWidth() - margins.left() - margins.right() - 2 * documentMargin);
    QTextOption option = document()->defaultTextOption();
    option.setWrapMode(wordWrapMode());
    const QFont font = document()->defaultFont();
    qreal height = 0;
    // An empty paragraph still lays out one line, so a text of one word and a line break counts
    // two.
    for (const QString& paragraph : toPlainText().split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(available);
            height += line.height();
            if (line.leading() < 0)
                height += std::ceil(line.leading());
        }
        layout.endLayout();
    }
    return static_cast<int>(std::ceil(height + 2 * documentMargin));
}

int CZELMultiLineEdit::RoomForTyping() const
{
    if (m_limitText <= 0)
        return std::numeric_limits<int>::max();
    const QTextCursor cursor = textCursor();
    // The selection will be replaced, so it does not count: with a limit of 10 and 3 of 8
    // characters selected, 5 are kept and 5 more fit. If program code has set so much that the
    // kept text exceeds the limit, the answer is 0, not a negative number.
    const int kept = static_cast<int>(toPlainText().size()) - (cursor.selectionEnd() - cursor.selectionStart());
    return std::max(0, m_limitText - kept);
}

void CZELMultiLineEdit::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (event->key() == Qt::Key_A && (mods & Qt::ControlModifier) && !(mods & Qt::ShiftModifier)) {
        selectAll();
        ensureCursorVisible();
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const QString typed = event->text();
    // Backspace and Ctrl+V carry no printable text, so they pass here even when the edit is full;
    // a paste is measured in insertFromMimeData. Enter counts as one character.
    const bool inserts = enter || (!typed.isEmpty() && (typed.at(0).isPrint() || typed.at(0) == QLatin1Char('\t')));
    if (inserts && !isReadOnly() && (enter ? 1 : static_cast<int>(typed.size())) > RoomForTyping()) {
        QApplication::beep();
        event->accept();
        return;
    }
    if (enter && (mods & (Qt::ControlModifier | Qt::ShiftModifier)) && !isReadOnly()) {
        // A paragraph break, as plain Enter gives, not the editor's soft line separator.
        insertPlainText(QStringLiteral("\n"));
        ensureCursorVisible();
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void CZELMultiLineEdit::insertFromMimeData(const QMimeData* source)
{
    if (!source || isReadOnly())
        return;
    QString text = source->text();
    const int room = RoomForTyping();
    if (text.size() > room) {
        // With room for 5, a paste of 8 characters loses its last 3. When nothing is left, nothing
        // is inserted and the selection stays.
        QApplication::beep();
        text.truncate(room);
    }
    if (!text.isEmpty())
        insertPlainText(text);
}

void CZELMultiLineEdit::focusInEvent(QFocusEvent* event)
{
    update();
    QTextEdit::focusInEvent(event);
}

void CZELMultiLineEdit::focusOutEvent(QFocusEvent* event)
{
    update();
    QTextEdit::focusOutEvent(event);
}

bool CZELMultiLineEdit::event(QEvent* e)
{
    // The edit's own paint events draw only the frame; the text is the viewport's.
    if (e->type() == QEvent::Paint && m_flatBorder) {
        PaintBorder();
        return true;
    }
    return QTextEdit::event(e);
}

void CZELMultiLineEdit::PaintBorder()
{
    const bool statics = isReadOnly() || !isEnabled();
    const orquil::edits::CtlColorAnswer colors =
        orquil::edits::AskParentColors(this, GetSafeHwnd(), statics ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
    QPalette pal = palette();
    const QColor text = orquil::edits::ToQColor(colors.textColor);
    const QColor base = orquil::edits::ToQColor(colors.brushColor);
    // setPalette brings on another repaint, so calling it without this comparison would let each
    // paint cause the next.
    if (pal.color(QPalette::Text) != text || pal.color(QPalette::Base) != base) {
        pal.setColor(QPalette::Text, text);
        pal.setColor(QPalette::Base, base);
        setPalette(pal);
    }
    const COLORREF border = m_borderColor != orquil::edits::NoColor
                                ? m_borderColor
                                : BlendColorRef(colors.textColor, colors.backColor, 0.75);
    QPainter painter(this);
    painter.fillRect(rect(), base);
    auto frame = [&](const QRect& r, COLORREF c) {
        const QColor color = orquil::edits::ToQColor(c);
        painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), color);
        painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), color);
        painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), color);
        painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), color);
    };
    frame(rect(), border);
    // This ring is the second pixel of the line width of 2 set in ApplyFrame; a change to one has
    // to be matched in the other.
    frame(rect().adjusted(1, 1, -1, -1), colors.backColor);
}
