/*
 * Steps a position by mouse, arrow key or direct call and reports each step to the parent. The
 * press, timer and key handlers end in Step, which asks the parent, limits or wraps the result,
 * stores it, writes the buddy and then sends the scroll message. With UDS_SETBUDDYINT the buddy's
 * text is a second copy of the position that the user can edit; GetPos32 prefers it over
 * m_position, so code that needs the current value should call GetPos32.
 */
#include "ui/edits/CUpDownCtrl.h"

#include "ui/edits/EditsCommon.h"

#include "platform/gdi/GdiPaint.h"
#include "platform/widgets/CWnd.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <charconv>
#include <string>

namespace {

// The first repeat waits longer than the following ones, as a held key does.
constexpr int UpDownFirstRepeatMs = 400;
constexpr int UpDownRepeatMs = 100;

// The whole trimmed text must be the number: " 12 " gives 12, while "12a", "+5" and a value too
// large for int fail. `value` is meaningful only when the answer is true.
bool ReadInteger(const QString& text, int& value)
{
    const std::string s = text.trimmed().toStdString();
    if (s.empty())
        return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size();
}

} // namespace

CUpDownCtrl::CUpDownCtrl(QWidget* parent, int id, DWORD style) : QWidget(parent), m_style(style)
{
    orquil::edits::SetControlId(this, id);
    setFocusPolicy(Qt::NoFocus);
    m_repeat.setSingleShot(false);
    QObject::connect(&m_repeat, &QTimer::timeout, this, [this] { Repeat(); });
    CreateHandle({}, {}, this);
}

CUpDownCtrl::~CUpDownCtrl()
{
    DestroyHandle();
}

QWidget* CUpDownCtrl::SetBuddy(QWidget* buddy)
{
    QWidget* previous = m_buddy;
    m_buddy = buddy;
    WriteBuddy();
    return previous;
}

// Keeps the bounds in the order given, since Step takes the direction from it. The stored position
// is not clamped here, so set the range before the position.
void CUpDownCtrl::SetRange32(int lower, int upper)
{
    m_lower = lower;
    m_upper = upper;
}

void CUpDownCtrl::GetRange32(int& lower, int& upper) const
{
    lower = m_lower;
    upper = m_upper;
}

int CUpDownCtrl::SetPos32(int position)
{
    const int previous = GetPos32();
    // std::clamp needs its low bound first, hence min and max for a range such as 100 to 0.
    m_position = std::clamp(position, std::min(m_lower, m_upper), std::max(m_lower, m_upper));
    WriteBuddy();
    return previous;
}

// With the range 0 to 100 and a stored position of 5, the text "250" gives 100, and an empty text
// falls back to 5.
int CUpDownCtrl::GetPos32() const
{
    if ((m_style & UDS_SETBUDDYINT) != 0) {
        if (auto* edit = qobject_cast<QLineEdit*>(m_buddy)) {
            int value = 0;
            if (ReadInteger(edit->text(), value))
                return std::clamp(value, std::min(m_lower, m_upper), std::max(m_lower, m_upper));
        }
    }
    return m_position;
}

BOOL CUpDownCtrl::SetAccel(const std::vector<UDACCEL>& accel)
{
    if (accel.empty())
        return FALSE;
    m_accel = accel;
    // IncrementAfter lets the last entry reached win, so the entries must ascend by time. Among
    // equal times the caller's order is kept and the later entry counts.
    std::stable_sort(m_accel.begin(), m_accel.end(),
                     [](const UDACCEL& a, const UDACCEL& b) { return a.nSec < b.nSec; });
    return TRUE;
}

// With the default table, 1999 ms gives 1, 2000 ms gives 5 and 6000 ms gives 20. The lower limit
// of 1 keeps an entry with nInc 0 from stalling the control.
int CUpDownCtrl::IncrementAfter(qint64 heldMs) const
{
    int increment = 1;
    for (const UDACCEL& step : m_accel) {
        if (static_cast<qint64>(step.nSec) * 1000 <= heldMs)
            increment = static_cast<int>(step.nInc);
    }
    return std::max(increment, 1);
}

BOOL CUpDownCtrl::Step(bool up, int increment)
{
    // A downward range turns the halves round.
    const int delta = (up == (m_lower <= m_upper)) ? increment : -increment;
    const int current = GetPos32();
    NMUPDOWN notify;
    notify.hdr.hwndFrom = GetSafeHwnd();
    notify.hdr.idFrom = static_cast<UINT_PTR>(orquil::edits::ControlId(this));
    notify.hdr.code = UDN_DELTAPOS;
    notify.iPos = current;
    notify.iDelta = delta;
    // The parent receives the address of `notify` and may change iDelta as well as cancel; the
    // changed value is what gets added below.
    if (orquil::edits::SendToParent(this, WM_NOTIFY, notify.hdr.idFrom, reinterpret_cast<LPARAM>(&notify)) != 0)
        return FALSE;
    const int low = std::min(m_lower, m_upper);
    const int high = std::max(m_lower, m_upper);
    // The wider type keeps the sum from overflowing near the limits of int. Wrapping goes to the
    // opposite bound, not by the remainder: 98 + 5 in 0 to 100 becomes 0 with UDS_WRAP and 100
    // without.
    long long next = static_cast<long long>(current) + notify.iDelta;
    if (next < low)
        next = (m_style & UDS_WRAP) != 0 ? high : low;
    else if (next > high)
        next = (m_style & UDS_WRAP) != 0 ? low : high;
    // The second test matters after the user typed into the buddy: at a typed 100 with 5 still
    // stored, a step up changes nothing visible but must still store 100 and tell the parent.
    if (next == current && m_position == current)
        return FALSE;
    m_position = static_cast<int>(next);
    WriteBuddy();
    const UINT scroll = (m_style & UDS_HORZ) != 0 ? WM_HSCROLL : WM_VSCROLL;
    // The message carries 16 bits of position, so 70000 arrives as 4464; a receiver with a larger
    // range reads GetPos32.
    orquil::edits::SendToParent(this, scroll, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(m_position)),
                                reinterpret_cast<LPARAM>(GetSafeHwnd()));
    update();
    return TRUE;
}

LRESULT CUpDownCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CWindowBase::WindowProc(message, wParam, lParam);
}

void CUpDownCtrl::WriteBuddy()
{
    if ((m_style & UDS_SETBUDDYINT) == 0)
        return;
    if (auto* edit = qobject_cast<QLineEdit*>(m_buddy))
        edit->setText(QString::number(m_position));
}

// Splits where paintEvent does: at a height of 17, rows 0 to 7 step up and 8 to 16 step down.
bool CUpDownCtrl::IsUpHalf(const QPoint& point) const
{
    if ((m_style & UDS_HORZ) != 0)
        return point.x() >= width() / 2; // right half steps up
    return point.y() < height() / 2;
}

void CUpDownCtrl::Repeat()
{
    // Replaces the longer first delay from the first timeout on.
    m_repeat.setInterval(UpDownRepeatMs);
    Step(m_pressedHalf > 0, IncrementAfter(m_held.elapsed()));
}

void CUpDownCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isEnabled())
        return;
    m_pressedHalf = IsUpHalf(event->position().toPoint()) ? 1 : -1;
    m_held.start();
    // The first step comes at once on the press, with the increment for zero time held; the timer
    // adds the rest.
    Step(m_pressedHalf > 0, IncrementAfter(0));
    m_repeat.start(UpDownFirstRepeatMs);
    update();
}

void CUpDownCtrl::mouseReleaseEvent(QMouseEvent*)
{
    m_repeat.stop();
    m_pressedHalf = 0;
    update();
}

void CUpDownCtrl::keyPressEvent(QKeyEvent* event)
{
    if ((m_style & UDS_ARROWKEYS) != 0 && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        // Keys step by 1 however long they are held; the acceleration table serves the mouse only.
        Step(event->key() == Qt::Key_Up, 1);
        return;
    }
    QWidget::keyPressEvent(event);
}

void CUpDownCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor face = orquil::edits::ToQColor(GetSysColor(COLOR_BTNFACE));
    const QColor shadow = orquil::edits::ToQColor(GetSysColor(COLOR_BTNSHADOW));
    const QColor light = orquil::edits::ToQColor(GetSysColor(COLOR_BTNHIGHLIGHT));
    const QColor arrow = orquil::edits::ToQColor(GetSysColor(isEnabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    const bool horizontal = (m_style & UDS_HORZ) != 0;
    const QRect all = rect();
    QRect first = all;
    QRect second = all;
    if (horizontal) {
        first.setRight(all.width() / 2 - 1);
        second.setLeft(all.width() / 2);
    } else {
        first.setBottom(all.height() / 2 - 1);
        second.setTop(all.height() / 2);
    }
    // first: up (vertical) or left (horizontal, which steps down)
    auto drawHalf = [&](const QRect& r, bool pressed, int direction) {
        painter.fillRect(r, face);
        painter.setPen(pressed ? shadow : light);
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(pressed ? light : shadow);
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
        const QPoint c = r.center() + (pressed ? QPoint(1, 1) : QPoint());
        painter.setPen(arrow);
        // Three lines of 1, 3 and 5 pixels, starting at the tip, build the triangle.
        for (int i = 0; i < 3; ++i) {
            switch (direction) {
            case 0: painter.drawLine(c.x() - i, c.y() - 1 + i, c.x() + i, c.y() - 1 + i); break;  // up
            case 1: painter.drawLine(c.x() - i, c.y() + 1 - i, c.x() + i, c.y() + 1 - i); break;  // down
            case 2: painter.drawLine(c.x() - 1 + i, c.y() - i, c.x() - 1 + i, c.y() + i); break;  // left
            default: painter.drawLine(c.x() + 1 - i, c.y() - i, c.x() + 1 - i, c.y() + i); break; // right
            }
        }
    };
    // m_pressedHalf records the direction, not the place, so the left half of a horizontal control
    // is compared with -1.
    const bool firstIsUp = !horizontal;
    drawHalf(first, m_pressedHalf == (firstIsUp ? 1 : -1), horizontal ? 2 : 0);
    drawHalf(second, m_pressedHalf == (firstIsUp ? -1 : 1), horizontal ? 3 : 1);
}
