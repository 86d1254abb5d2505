/*
 * Makes a QLineEdit behave as a window control inside its parent: text changes are sent up as
 * EN_CHANGE, colours are asked from the parent at each paint, and the border is drawn over the
 * finished line edit. Typed characters pass OnChar before the base class sees them; SetWindowText
 * and WM_SETTEXT skip that filter but still raise EN_CHANGE when the text differs. The client edge
 * flag both reserves the margin and permits the border, so the two change together.
 */
#include "ui/edits/CZELEdit.h"

#include "ui/edits/CUpDownCtrl.h"
#include "ui/edits/EditsCommon.h"

#include "ui/ColorSchemes.h"

#include <QKeyEvent>
#include <QPainter>

CZELEdit::CZELEdit(QWidget* parent, int id) : QLineEdit(parent)
{
    orquil::edits::SetControlId(this, id);
    setFrame(false);
    UpdateMargins();
    CreateHandle({}, {}, this);
    QObject::connect(this, &QLineEdit::textChanged, this,
                     [this] { orquil::edits::NotifyParent(this, GetSafeHwnd(), EN_CHANGE); });
}

CZELEdit::~CZELEdit()
{
    DestroyHandle();
}

void CZELEdit::SetFlatBorder(BOOL flat)
{
    m_flatBorder = flat;
    update();
}

void CZELEdit::SetBorderColor(COLORREF color)
{
    m_borderColor = color;
    update();
}

void CZELEdit::SetEraseBackground(BOOL erase)
{
    m_eraseBackground = erase;
    update();
}

void CZELEdit::SetClientEdge(bool edge)
{
    m_clientEdge = edge;
    UpdateMargins();
    update();
}

void CZELEdit::UpdateMargins()
{
    // Two pixels make room for the border line and the background ring inside it; without them the
    // text area would reach under both.
    const int edge = m_clientEdge ? 2 : 0;
    setContentsMargins(edge, edge, edge, edge);
}

int CZELEdit::GetDlgCtrlID() const
{
    return orquil::edits::ControlId(this);
}

std::u16string CZELEdit::GetWindowText() const
{
    return text().toStdU16String();
}

void CZELEdit::SetWindowText(std::u16string_view text)
{
    setText(orquil::edits::ToQString(text));
}

void CZELEdit::GetSel(int& start, int& end) const
{
    if (hasSelectedText()) {
        start = selectionStart();
        end = selectionEnd();
    } else {
        start = end = cursorPosition();
    }
}

void CZELEdit::SetSel(int start, int end)
{
    // A negative end means the end of the text, so (0, -1) selects everything.
    if (end < 0)
        end = static_cast<int>(text().size());
    setSelection(start, end - start);
}

CUpDownCtrl* CZELEdit::AttachedUpDown() const
{
    QWidget* parent = parentWidget();
    if (!parent)
        return nullptr;
    const QObjectList& siblings = parent->children();
    const auto self = siblings.indexOf(const_cast<CZELEdit*>(this));
    // Only the next widget in the parent's child list counts; layouts and other plain objects in
    // between are skipped. The up-down control therefore has to follow its edit directly among the
    // widgets.
    for (qsizetype i = self + 1; self >= 0 && i < siblings.size(); ++i) {
        if (!siblings[i]->isWidgetType())
            continue;
        // CUpDownCtrl declares no Q_OBJECT, which rules out qobject_cast.
        auto* upDown = dynamic_cast<CUpDownCtrl*>(siblings[i]);
        return upDown && upDown->GetBuddy() == this ? upDown : nullptr;
    }
    return nullptr;
}

LRESULT CZELEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SETTEXT) {
        setText(QString::fromUtf16(reinterpret_cast<const char16_t*>(lParam)));
        // EN_UPDATE after a program change is for multi-line edits (CZELMultiLineEdit) only.
        return TRUE;
    }
    return CWindowBase::WindowProc(message, wParam, lParam);
}

bool CZELEdit::OnChar(char16_t)
{
    return true;
}

void CZELEdit::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Handled before the filter, because Ctrl+A carries a control character that an OnChar
    // override might drop.
    if (event->key() == Qt::Key_A && (mods & Qt::ControlModifier) && !(mods & Qt::ShiftModifier)) {
        selectAll();
        event->accept();
        return;
    }
    const QString typed = event->text();
    // Keys without text, such as the arrows, bypass the filter. Backspace usually arrives as a
    // control character, so an override must accept those to keep editing possible.
    if (typed.size() == 1 && !OnChar(typed.at(0).unicode())) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CZELEdit::focusInEvent(QFocusEvent* event)
{
    update();
    QLineEdit::focusInEvent(event);
}

void CZELEdit::focusOutEvent(QFocusEvent* event)
{
    update();
    QLineEdit::focusOutEvent(event);
    OnKillFocus();
}

void CZELEdit::paintEvent(QPaintEvent* event)
{
    const bool statics = isReadOnly() || !isEnabled();
    orquil::edits::CtlColorAnswer colors =
        orquil::edits::AskParentColors(this, GetSafeHwnd(), statics ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
    AdjustColors(colors);
    QPalette pal = palette();
    const QColor text = orquil::edits::ToQColor(colors.textColor);
    const QColor base = orquil::edits::ToQColor(colors.brushColor);
    // setPalette schedules another paint; setting it only on a difference keeps the field from
    // repainting without end.
    if (pal.color(QPalette::Text) != text || pal.color(QPalette::Base) != base) {
        pal.setColor(QPalette::Text, text);
        pal.setColor(QPalette::Base, base);
        setPalette(pal);
    }
    {
        // This painter must be gone before the base class opens its own on the same widget, hence
        // the block around it.
        QPainter painter(this);
        if (m_eraseBackground)
            painter.fillRect(rect(), orquil::edits::ToQColor(colors.brushColor));
    }
    QLineEdit::paintEvent(event);
    if (!m_clientEdge || !m_flatBorder)
        return;
    const COLORREF border = m_borderColor != orquil::edits::NoColor
                                ? m_borderColor
                                : BlendColorRef(colors.textColor, colors.backColor, 0.75);
    QPainter painter(this);
    int right = width();
    // The attached up-down control draws the right edge itself.
    if (AttachedUpDown())
        right -= 2;
    // With an up-down control attached, a field 80 pixels wide draws its border only in columns 0
    // to 77.
    painter.setClipRect(QRect(0, 0, right, height()));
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
