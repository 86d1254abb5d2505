#include "ui/edits/CZELMultiLineEdit.h"

#include "ui/edits/EditsCommon.h"

#include "ui/ColorSchemes.h"

#include <QKeyEvent>
#include <QPainter>

CZELMultiLineEdit::CZELMultiLineEdit(QWidget* parent, int id) : QPlainTextEdit(parent)
{
    orquil::edits::SetControlId(this, id);
    ApplyFrame();
    CreateHandle({}, {}, this);
    QObject::connect(this, &QPlainTextEdit::textChanged, this,
                     [this] { orquil::edits::NotifyParent(this, GetSafeHwnd(), EN_CHANGE); });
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
    setPlainText(orquil::edits::ToQString(text));
    if (m_notifyOnSetText && orquil::edits::ParentHandle(this) && orquil::edits::ControlId(this) != 0)
        orquil::edits::NotifyParent(this, GetSafeHwnd(), EN_UPDATE);
}

std::u16string CZELMultiLineEdit::GetWindowText() const
{
    return toPlainText().toStdU16String();
}

void CZELMultiLineEdit::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (event->key() == Qt::Key_A && (mods & Qt::ControlModifier) && !(mods & Qt::ShiftModifier)) {
        selectAll();
        ensureCursorVisible();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CZELMultiLineEdit::focusInEvent(QFocusEvent* event)
{
    update();
    QPlainTextEdit::focusInEvent(event);
}

void CZELMultiLineEdit::focusOutEvent(QFocusEvent* event)
{
    update();
    QPlainTextEdit::focusOutEvent(event);
}

bool CZELMultiLineEdit::event(QEvent* e)
{
    // The edit's own paint events draw only the frame; the text is the viewport's.
    if (e->type() == QEvent::Paint && m_flatBorder) {
        PaintBorder();
        return true;
    }
    return QPlainTextEdit::event(e);
}

void CZELMultiLineEdit::PaintBorder()
{
    const bool statics = isReadOnly() || !isEnabled();
    const orquil::edits::CtlColorAnswer colors =
        orquil::edits::AskParentColors(this, GetSafeHwnd(), statics ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
    QPalette pal = palette();
    const QColor text = orquil::edits::ToQColor(colors.textColor);
    const QColor base = orquil::edits::ToQColor(colors.brushColor);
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
    frame(rect().adjusted(1, 1, -1, -1), colors.backColor);
}
