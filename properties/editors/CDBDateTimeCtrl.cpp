/*
 * Wraps Qt's date-and-time edit as a picker with a no-date state that talks to its parent through
 * window messages. The base leaves the value in the Qt widget and keeps a separate flag for
 * whether it counts; a change by the user goes out as WM_NOTIFY, while a value set by code stays
 * silent. The flat picker decides at each paint, from hover, focus and the calendar, whether to
 * draw itself or let Qt draw. The in-place editor adds a session: BeginEdit opens it, and Enter,
 * Escape, focus loss or the closing calendar lead to EndEdit.
 */
#include "properties/editors/CDBDateTimeCtrl.h"

#include "core/LocaleFormat.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/base/TimeConv.h"
#include "platform/window/WindowFunctions.h"
#include "ui/ColorSchemes.h"
#include "ui/CtlColor.h"
#include "ui/bars/MenuResource.h"
#include "properties/editors/DateClipboard.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>

namespace {

// A COLORREF holds red in its lowest byte, then green, then blue: 0x00FF8000 becomes red 0, green
// 128, blue 255.
QColor ToQColor(COLORREF color)
{
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

// Compares from the second character on, which skips the opening quote: "'(none) '" starts with
// the placeholder "(none)". An empty placeholder is refused, because starts_with would accept it
// for any format.
bool StartsWithPlaceholder(std::u16string_view format, const std::u16string& placeholder)
{
    if (placeholder.empty() || format.size() < 2)
        return false;
    return format.substr(1).starts_with(placeholder);
}

/// The text of a picture that holds no field, only literal text ("'(multiple values) '"); the
/// picker itself refuses such a format.
bool LiteralOnly(std::u16string_view picture, std::u16string& text)
{
    text.clear();
    bool quoted = false;
    for (std::size_t i = 0; i < picture.size(); ++i) {
        const char16_t c = picture[i];
        // Two quotes in a row give one apostrophe and leave the quoted state alone: "'a''b'"
        // yields a'b. A lone quote switches the state and adds no text.
        if (c == u'\'') {
            if (i + 1 < picture.size() && picture[i + 1] == u'\'') {
                text += u'\'';
                ++i;
            } else {
                quoted = !quoted;
            }
            continue;
        }
        // An unquoted picture letter is a real field: "'at 'HH" stops at the first H with "at "
        // already in text, so text counts only when the result is true.
        if (!quoted && std::u16string_view(u"yMdhHmstg").find(c) != std::u16string_view::npos)
            return false;
        text += c;
    }
    // An empty format gives false here, so SetFormat goes on to set the locale's pattern instead
    // of a literal.
    return !text.empty();
}

} // namespace

// ---------------------------------------------------------------------------------------------

CDateTimeCtrlBase::CDateTimeCtrlBase(QWidget* parent, int id) : QDateTimeEdit(parent), m_id(id)
{
    // SetSystemTime tests against these same limits, so 1 January 1601 is refused there instead of
    // being clamped by Qt.
    setMinimumDateTime(QDateTime(QDate(1701, 1, 1), QTime(0, 0)));
    setMaximumDateTime(QDateTime(QDate(2399, 12, 31), QTime(23, 59, 59, 999)));
    setCalendarPopup(true);
    CreateHandle({}, {}, this);
    // m_settingValue tells a change made by SetSystemTime from one made by the user; without it
    // the parent would hear of values set by code as if the user had typed them. A change by the
    // user also ends the no-date state.
    connect(this, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime&) {
        if (m_settingValue)
            return;
        m_hasDate = true;
        NotifyDateChanged();
    });
}

CDateTimeCtrlBase::~CDateTimeCtrlBase()
{
    // The popup can outlive this part of the object, so the filter goes first and a late hide
    // event no longer arrives here.
    if (m_hookedPopup)
        m_hookedPopup->removeEventFilter(this);
    DestroyHandle();
}

int CDateTimeCtrlBase::GetSystemTime(SYSTEMTIME& time) const
{
    if (!m_hasDate) {
        time = SYSTEMTIME{};
        return GDT_NONE;
    }
    time = orquil::editors::FromQDateTime(dateTime());
    return GDT_VALID;
}

bool CDateTimeCtrlBase::SetSystemTime(int flag, const SYSTEMTIME* time)
{
    // The widget keeps its old value; the flag alone says that there is no date.
    if (flag == GDT_NONE) {
        m_hasDate = false;
        update();
        return true;
    }
    if (flag != GDT_VALID || !time || !orquil::editors::IsCompleteSystemTime(*time))
        return false;
    const QDateTime value = orquil::editors::ToQDateTime(*time);
    if (value < minimumDateTime() || value > maximumDateTime())
        return false;
    // setDateTime emits dateTimeChanged before it returns, so the guard has to enclose the call.
    m_settingValue = true;
    setDateTime(value);
    m_settingValue = false;
    // Took it only when the picker holds exactly that time now.
    if (dateTime() != value)
        return false;
    m_hasDate = true;
    update();
    return true;
}

bool CDateTimeCtrlBase::IsCalendarOpen() const
{
    // The cast holds because HookCalendar stores nothing but a widget's window. Before the first
    // hook, or once Qt has destroyed the popup, the pointer is null and the answer is false.
    return m_hookedPopup && static_cast<QWidget*>(m_hookedPopup.data())->isVisible();
}

void CDateTimeCtrlBase::ShowCalendar(bool show)
{
    if (!show) {
        if (IsCalendarOpen())
            static_cast<QWidget*>(m_hookedPopup.data())->hide();
        return;
    }
    if (IsCalendarOpen())
        return;
    // The picker opens its calendar from a press on its arrow, at the right edge.
    const QPointF at(width() - 4, height() / 2.0);
    // sendEvent delivers the press before it returns, by way of mousePressEvent, which also hooks
    // the popup. A picker of 200 by 24 is pressed at (196, 12).
    QMouseEvent press(QEvent::MouseButtonPress, at, mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(this, &press);
}

void CDateTimeCtrlBase::HookCalendar()
{
    QCalendarWidget* calendar = calendarWidget();
    if (!calendar)
        return;
    QObject* popup = calendar->window();
    // A popup that is hooked already needs no second filter, and a calendar whose window is the
    // picker's own top-level window is no drop-down.
    if (popup == m_hookedPopup || popup == window())
        return;
    if (m_hookedPopup)
        m_hookedPopup->removeEventFilter(this);
    m_hookedPopup = popup;
    popup->installEventFilter(this);
}

void CDateTimeCtrlBase::mousePressEvent(QMouseEvent* event)
{
    // Hooked before the base runs, so that the filter is in place when this very press shows the
    // popup. The second call catches a popup that the press itself made or replaced.
    HookCalendar();
    QDateTimeEdit::mousePressEvent(event);
    HookCalendar();
}

bool CDateTimeCtrlBase::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_hookedPopup) {
        if (event->type() == QEvent::Show)
            OnDropDown();
        else if (event->type() == QEvent::Hide)
            OnCloseUp();
    }
    return QDateTimeEdit::eventFilter(watched, event);
}

LRESULT CDateTimeCtrlBase::NotifyParent(NMHDR& header)
{
    header.hwndFrom = GetSafeHwnd();
    header.idFrom = static_cast<UINT_PTR>(m_id);
    // The parent itself when it has a handle without being a CWnd (a properties group).
    const auto* window = dynamic_cast<const CWindowBase*>(parentWidget());
    HWND parent = window ? window->GetSafeHwnd() : nullptr;
    if (!parent && parentWidget())
        parent = orquil::widgets::HandleFromWidget(parentWidget());
    if (!parent)
        return 0;
    // SendMessage returns after the parent has handled the message, so the record may live on the
    // caller's stack. As nmhdr is the first member of NMDATETIMECHANGE, the receiver can cast the
    // pointer back to the whole record.
    return SendMessage(parent, WM_NOTIFY, static_cast<WPARAM>(m_id), reinterpret_cast<LPARAM>(&header));
}

void CDateTimeCtrlBase::NotifyDateChanged()
{
    NMDATETIMECHANGE change;
    change.nmhdr.code = static_cast<UINT>(DTN_DATETIMECHANGE);
    change.dwFlags = m_hasDate ? GDT_VALID : GDT_NONE;
    // Zeroes st when there is no date, so the time agrees with dwFlags.
    GetSystemTime(change.st);
    NotifyParent(change.nmhdr);
}

// ---------------------------------------------------------------------------------------------

CDBDateTimeCtrl::CDBDateTimeCtrl(QWidget* parent, int id)
    : CDateTimeCtrlBase(parent, id),
      m_firstText(orquil::lang::LoadString(748)),
      m_secondText(orquil::lang::LoadString(22184)),
      m_noDateText(orquil::lang::LoadString(213))
{
    EnsureSchemeTables();
    setMouseTracking(true);
    setDisplayFormat(orquil::editors::PictureToDisplayFormat(GetLocaleDateTimePattern(true, true)));
    // The inner field is a widget of its own and would draw over the flat box; the filter lets
    // eventFilter hold its painting back.
    if (lineEdit())
        lineEdit()->installEventFilter(this);
}

bool CDBDateTimeCtrl::SetFormat(std::u16string_view format)
{
    const QString wanted = format.empty()
        ? orquil::editors::PictureToDisplayFormat(GetLocaleDateTimePattern(true, true))
        : orquil::editors::PictureToDisplayFormat(format);
    if (wanted.isEmpty())
        return false;
    std::u16string literal;
    if (LiteralOnly(format, literal)) {
        // The picker keeps its last real format for when a date is typed or pasted.
        m_literal = literal;
    } else {
        setDisplayFormat(wanted);
        // Qt keeps its earlier format when it cannot use the new one, so reading it back shows a
        // refusal.
        if (displayFormat() != wanted)
            return false;
        m_literal.clear();
    }
    m_firstPlaceholder = !format.empty() && StartsWithPlaceholder(format, m_firstText);
    m_secondPlaceholder = !format.empty() && StartsWithPlaceholder(format, m_secondText);
    update();
    return true;
}

void CDBDateTimeCtrl::SetReadOnly(BOOL readOnly)
{
    m_readOnly = readOnly;
    // Read-only also disables the widget, so Qt gives it neither keys nor clicks.
    setEnabled(!readOnly);
    update();
}

bool CDBDateTimeCtrl::IsCustomPainted() const
{
    return !m_hover && !hasFocus() && !IsCalendarOpen();
}

std::u16string CDBDateTimeCtrl::GetPaintedText() const
{
    SYSTEMTIME time{};
    std::u16string text;
    // The first placeholder wins when both flags are set, and with neither the general no-date
    // text is used. A date is formatted the same way whatever SetFormat was given.
    if (GetSystemTime(time) == GDT_NONE)
        text = m_firstPlaceholder ? m_firstText : m_secondPlaceholder ? m_secondText : m_noDateText;
    else
        text = FormatDateTimeLocal(time, true, true);
    if (text.size() > 255)
        text.resize(255);
    return text;
}

void CDBDateTimeCtrl::paintEvent(QPaintEvent* event)
{
    if (!IsCustomPainted()) {
        CDateTimeCtrlBase::paintEvent(event);
        return;
    }
    QPainter painter(this);
    // As with a Windows edit box, a read-only or disabled one asks its parent with the static
    // message instead of the edit one.
    const bool quiet = m_readOnly || !isEnabled();
    // A parent that answers the colour question (a properties group) colours the box; otherwise
    // the scheme's own date-box colours.
    const std::optional<orquil::ui::CtlColorAnswer> colors =
        orquil::ui::AskDirectParentColors(this, GetSafeHwnd(), quiet ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
    const QColor back = ToQColor(colors ? colors->brushColor : GetSchemeColor(quiet ? 116 : 128));
    painter.fillRect(rect(), back);
    const COLORREF border = m_borderColor == static_cast<COLORREF>(-1) ? GetSchemeColor(129) : m_borderColor;
    painter.setPen(ToQColor(border));
    // A one-pixel pen covers one pixel more than the rectangle's size, so a box 100 wide is drawn
    // as 99 and its right edge stays inside, at x 99.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(ToQColor(colors ? colors->textColor : GetSchemeColor(m_readOnly ? 117 : 130)));
    painter.setFont(font());
    painter.drawText(rect().adjusted(3, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QString::fromStdU16String(GetPaintedText()));
}

bool CDBDateTimeCtrl::eventFilter(QObject* watched, QEvent* event)
{
    // The inner text field stays out of the way while the control paints itself.
    if (watched == lineEdit() && event->type() == QEvent::Paint) {
        // Returning true swallows the paint event: the field draws nothing and the flat box shows.
        if (IsCustomPainted())
            return true;
        if (PaintLiteral(lineEdit()))
            return true;
    }
    return CDateTimeCtrlBase::eventFilter(watched, event);
}

bool CDBDateTimeCtrl::PaintLiteral(QWidget* field)
{
    // With a date the field paints itself in the last real display format.
    if (m_literal.empty() || HasDate())
        return false;
    QPainter painter(field);
    painter.fillRect(field->rect(), field->palette().base());
    painter.setPen(field->palette().text().color());
    painter.drawText(field->rect().adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QString::fromStdU16String(m_literal));
    return true;
}

void CDBDateTimeCtrl::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    CDateTimeCtrlBase::enterEvent(event);
    update();
    // The field gets its own paint events, so it needs its own update to change between held back
    // and drawn.
    if (lineEdit())
        lineEdit()->update();
}

void CDBDateTimeCtrl::leaveEvent(QEvent* event)
{
    m_hover = false;
    CDateTimeCtrlBase::leaveEvent(event);
    update();
    if (lineEdit())
        lineEdit()->update();
}

void CDBDateTimeCtrl::focusInEvent(QFocusEvent* event)
{
    CDateTimeCtrlBase::focusInEvent(event);
    update();
}

void CDBDateTimeCtrl::focusOutEvent(QFocusEvent* event)
{
    CDateTimeCtrlBase::focusOutEvent(event);
    update();
}

bool CDBDateTimeCtrl::Copy()
{
    SYSTEMTIME time{};
    if (GetSystemTime(time) != GDT_VALID)
        return false;
    return orquil::editors::CopyDateTimeToClipboard(time);
}

bool CDBDateTimeCtrl::Paste()
{
    const auto time = orquil::editors::PasteDateTimeFromClipboard();
    if (!time || !SetSystemTime(GDT_VALID, &*time))
        return false;
    // Focus comes here and goes back to the widget that had it, so this control's focus handlers
    // run with the new date in place and before the parent is told. If it had the focus already,
    // nothing moves.
    QWidget* previous = QApplication::focusWidget();
    setFocus(Qt::OtherFocusReason);
    if (previous && previous != this)
        previous->setFocus(Qt::OtherFocusReason);
    // SetSystemTime is silent, so the change has to be announced here.
    NotifyDateChanged();
    return true;
}

void CDBDateTimeCtrl::keyPressEvent(QKeyEvent* event)
{
    // Both keys are accepted even when nothing was copied or pasted, so the base never handles
    // them as a copy or paste of text.
    if (event->modifiers() & Qt::ControlModifier) {
        if (event->key() == Qt::Key_C) {
            Copy();
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_V) {
            Paste();
            event->accept();
            return;
        }
    }
    CDateTimeCtrlBase::keyPressEvent(event);
}

void CDBDateTimeCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    std::unique_ptr<QMenu> menu = orquil::ui::LoadMenuResource(IDR_DATE_MENU, this);
    QMenu* popup = menu ? orquil::ui::GetSubMenu(menu.get(), 0) : nullptr;
    if (!popup)
        return;
    // The menu owns the popup and the chosen action, so it must live until the command number has
    // been read. A dismissed menu gives null.
    if (QAction* chosen = popup->exec(event->globalPos()))
        OnMenuCommand(orquil::ui::GetActionCommand(chosen));
}

void CDBDateTimeCtrl::OnMenuCommand(int command)
{
    if (command == ID_DATE_COPY)
        Copy();
    else if (command == ID_DATE_PASTE)
        Paste();
}

// ---------------------------------------------------------------------------------------------

CPropertyDateTime::CPropertyDateTime(QWidget* parent) : CDBDateTimeCtrl(parent, kControlId)
{
    setFrame(false);
    // Hidden explicitly, so that showing the parent does not bring the editor up before BeginEdit.
    hide();
}

void CPropertyDateTime::BeginEdit(const QRect& cell, const SYSTEMTIME* date)
{
    SetFormat(GetLocaleDateTimePattern(true, true));
    // A missing date and a refused one, such as one outside the picker's range, both start the
    // edit at the current local time.
    if (!date || !SetSystemTime(GDT_VALID, date)) {
        SYSTEMTIME now{};
        GetLocalTime(&now);
        SetSystemTime(GDT_VALID, &now);
    }
    // Five pixels wider to the left and one taller at top and bottom: a cell at (100, 20) of 80 by
    // 18 gives (95, 19) of 85 by 20, with the right edge still at 180.
    setGeometry(cell.left() - 5, cell.top() - 1, cell.width() + 5, cell.height() + 2);
    show();
    m_editing = true;
    setFocus(Qt::OtherFocusReason);
}

void CPropertyDateTime::EndEdit()
{
    if (!m_editing)
        return;
    // Cleared before hide(), because hiding takes the focus away and focusOutEvent calls EndEdit
    // again; that second call must find no open edit, or the parent would get two messages.
    m_editing = false;
    // Read before hide(), since hideEvent resets the flag and an Escape would then arrive as a
    // commit.
    const bool cancelled = m_cancelled;
    hide();
    const HWND parent = parentWidget() ? orquil::widgets::HandleFromWidget(parentWidget()) : nullptr;
    if (parent)
        SendMessage(parent, static_cast<UINT>(WM_EDITOR_DONE), cancelled ? 0 : 1, 0);
}

void CPropertyDateTime::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        EndEdit();
        return;
    case Qt::Key_Escape:
        event->accept();
        m_cancelled = true;
        EndEdit();
        return;
    default:
        CDBDateTimeCtrl::keyPressEvent(event);
    }
}

void CPropertyDateTime::focusOutEvent(QFocusEvent* event)
{
    CDBDateTimeCtrl::focusOutEvent(event);
    // The focus went into the drop-down calendar: the edit goes on.
    if (event->reason() == Qt::PopupFocusReason || IsCalendarOpen())
        return;
    EndEdit();
}

void CPropertyDateTime::OnCloseUp()
{
    // m_cancelled is not set on this path, so closing the calendar commits.
    EndEdit();
}

void CPropertyDateTime::showEvent(QShowEvent* event)
{
    // Each edit starts uncancelled, as BeginEdit shows the editor before it opens the session.
    m_cancelled = false;
    CDBDateTimeCtrl::showEvent(event);
}

void CPropertyDateTime::hideEvent(QHideEvent* event)
{
    m_cancelled = false;
    CDBDateTimeCtrl::hideEvent(event);
}
