/*
 * Draws an editable combo box flat in scheme colours while the focus is elsewhere and leaves the
 * painting to Qt while it is inside. An event filter on the combo and its edit keeps the hot and
 * focus flags, and a timer that runs only while the box is hot notices the pointer leaving.
 * Changes of these flags end in FrameRefresh, which recolours the edit and asks for a repaint;
 * paintEvent then tries PaintFlat first. The colour object belongs to the combo box, and the
 * filter object only borrows it.
 */
#include "browser/CMyComboBoxEx.h"

#include "core/ui/BitmapFunctions.h"
#include "platform/gdi/CDC.h"
#include "ui/ColorSchemes.h"
#include "ui/frame/COrquilVisualStyle.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QTimerEvent>

namespace {

QColor FlatComboColor(COLORREF color)
{
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

/// The visual manager that draws the drop button; the installed one, else one of our own.
COrquilVisualStyle* FlatComboStyle()
{
    // The installed style is asked for at each call, so one that is installed later replaces the
    // fallback from the next paint on.
    if (COrquilVisualStyle* active = COrquilVisualStyle::Active())
        return active;
    static COrquilVisualStyle* own = [] {
        auto* style = new COrquilVisualStyle;
        style->setParent(qApp);
        style->OnUpdateSystemColors();
        return style;
    }();
    return own;
}

} // namespace

COLORREF CCustomColors::GetBackColor()
{
    return GetSchemeColor(kBackEntry);
}
COLORREF CCustomColors::GetTextColor()
{
    return GetSchemeColor(kTextEntry);
}
COLORREF CCustomColors::GetHotFrameColor()
{
    return GetSchemeColor(kHotFrameEntry);
}
COLORREF CCustomColors::GetFrameColor()
{
    return GetSchemeColor(kFrameEntry);
}

// ---- subclass object ----

CMyComboBoxSubClass::CMyComboBoxSubClass(CCustomColors* colors) : m_colors(colors) {}

CMyComboBoxSubClass::~CMyComboBoxSubClass()
{
    Detach();
}

void CMyComboBoxSubClass::Attach(QComboBox* combo)
{
    // Detaching first keeps the filter on one combo box at a time; a null combo just leaves the
    // object detached.
    Detach();
    m_combo = combo;
    if (!combo)
        return;
    combo->installEventFilter(this);
    // Without mouse tracking Qt sends moves only while a button is held, and hovering would go
    // unnoticed. The edit needs the same, as it receives the mouse events over its own area.
    combo->setMouseTracking(true);
    if (QLineEdit* edit = combo->lineEdit()) {
        edit->installEventFilter(this);
        edit->setMouseTracking(true);
    }
}

void CMyComboBoxSubClass::Detach()
{
    // A second call finds m_combo null and does nothing, so both the combo's destructor and this
    // object's own may call it.
    if (!m_combo)
        return;
    m_combo->removeEventFilter(this);
    if (QLineEdit* edit = m_combo->lineEdit())
        edit->removeEventFilter(this);
    m_leaveTimer.stop();
    m_combo = nullptr;
}

void CMyComboBoxSubClass::SetImage(HIMAGELIST list, int index)
{
    m_imageList = list;
    m_imageIndex = index;
    if (m_combo)
        m_combo->update();
}

bool CMyComboBoxSubClass::HasFocusInside() const
{
    const QWidget* focus = QApplication::focusWidget();
    if (!focus || !m_combo)
        return false;
    // Two levels up are checked: the edit has the combo as its parent, and a child of the edit has
    // it as its grandparent.
    const QWidget* parent = focus->parentWidget();
    const QWidget* grandparent = parent ? parent->parentWidget() : nullptr;
    return focus == m_combo || parent == m_combo || grandparent == m_combo;
}

bool CMyComboBoxSubClass::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::HoverMove:
    case QEvent::Enter: OnMouseMove(); break;
    case QEvent::FocusIn: OnSetFocus(); break;
    case QEvent::FocusOut:
        // The box keeps the focus when it moves between the combo and its edit.
        if (!HasFocusInside())
            OnKillFocus();
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

void CMyComboBoxSubClass::OnMouseMove()
{
    // Only the first move over a cold box repaints it and starts the timer; later moves cost
    // nothing until PollPointer clears the flag.
    if (m_hot)
        return;
    m_hot = 1;
    FrameRefresh();
    m_leaveTimer.start(kLeaveCheckInterval, this);
}

void CMyComboBoxSubClass::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_leaveTimer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    PollPointer();
}

void CMyComboBoxSubClass::PollPointer()
{
    if (!m_combo)
        return;
    // The box is compared in screen coordinates because QCursor::pos() is global. The hot frame
    // can therefore stay for up to one interval after the pointer has left.
    const QRect box(m_combo->mapToGlobal(QPoint(0, 0)), m_combo->size());
    if (!box.contains(QCursor::pos())) {
        m_hot = 0;
        m_leaveTimer.stop();
        FrameRefresh();
    }
    // Picks up a focus that arrived without a FocusIn seen by the filter. This check runs only as
    // long as the leave timer does.
    if (!m_focused && HasFocusInside()) {
        m_focused = 1;
        FrameRefresh();
    }
}

void CMyComboBoxSubClass::OnSetFocus()
{
    m_focused = 1;
    if (m_combo && m_combo->rect().contains(m_combo->mapFromGlobal(QCursor::pos())))
        OnMouseMove();
    FrameRefresh();
}

void CMyComboBoxSubClass::OnKillFocus()
{
    m_focused = 0;
    FrameRefresh();
}

void CMyComboBoxSubClass::FrameRefresh()
{
    if (!m_combo)
        return;
    if (auto* box = dynamic_cast<CMyComboBoxEx*>(m_combo))
        box->ApplyEditColors();
    m_combo->update();
}

bool CMyComboBoxSubClass::PaintFlat(QPainter& painter)
{
    if (!m_combo || !m_colors || HasFocusInside())
        return false;
    const QRect client = m_combo->rect();
    const QLineEdit* edit = m_combo->lineEdit();
    const QRect child = edit ? edit->geometry() : QRect(client.left(), client.top(), client.width() - 18, 0);
    painter.fillRect(client, FlatComboColor(m_colors->GetBackColor()));
    painter.setPen(FlatComboColor(m_hot ? m_colors->GetHotFrameColor() : m_colors->GetFrameColor()));
    // drawRect with a thin pen covers one pixel more than the rectangle's width and height, so
    // without the cut the right and bottom lines would fall outside the box.
    painter.drawRect(client.adjusted(0, 0, -1, -1));
    if (DrawsIcon() && m_imageList && m_imageIndex >= 0) {
        const QIcon icon = m_imageList->Icon(m_imageIndex);
        painter.drawPixmap(3, (client.height() - 15) / 2, icon.pixmap(16, 16));
    }
    const RECT button{child.right() + 2, client.top() + 1, client.right(), client.bottom()};
    if (button.right > button.left) {
        CDC dc(&painter);
        FlatComboStyle()->DrawSchemeComboButton(&dc, button, m_hot ? TRUE : FALSE);
    }
    return true;
}

// ---- combo box ----

CMyComboBoxEx::CMyComboBoxEx(QWidget* parent) : QComboBox(parent), m_colors(std::make_unique<CCustomColors>())
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(20);
}

CMyComboBoxEx::~CMyComboBoxEx()
{
    if (m_subclass)
        m_subclass->Detach();
}

BOOL CMyComboBoxEx::Create(QWidget* parent, int id)
{
    setParent(parent);
    setProperty("controlId", id);
    // The filter object must exist before the colours are applied, since ApplyEditColors falls
    // back to the default palette without it. The show() is needed because setParent hides a
    // widget.
    SubclassCombo(this);
    ApplyEditColors();
    show();
    return TRUE;
}

void CMyComboBoxEx::SetColors(CCustomColors* colors)
{
    if (!colors || colors == m_colors.get())
        return;
    // The previous colour object is deleted here, so the filter object, which holds a plain
    // pointer, must get the new one before anything is painted.
    m_colors.reset(colors);
    if (m_subclass)
        m_subclass->SetColors(colors);
    ApplyEditColors();
    update();
}

void CMyComboBoxEx::SetItemIcon(int imageIndex)
{
    if (m_subclass)
        m_subclass->SetImage(GetSystemImageList(true), imageIndex);
}

void CMyComboBoxEx::SubclassCombo(QComboBox* combo)
{
    if (m_subclass)
        return;
    m_subclass = MakeSubclass(m_colors.get());
    m_subclass->Attach(combo);
}

std::unique_ptr<CMyComboBoxSubClass> CMyComboBoxEx::MakeSubclass(CCustomColors* colors)
{
    return std::make_unique<CMyComboBoxSubClass>(colors);
}

COLORREF CMyComboBoxEx::GetEditTextColor()
{
    return m_colors->GetTextColor();
}

void CMyComboBoxEx::ApplyEditColors()
{
    QLineEdit* edit = lineEdit();
    if (!edit)
        return;
    if (!m_subclass || m_subclass->HasFocusInside()) {
        // An empty palette drops the colours set below, and the edit takes its inherited ones
        // again.
        edit->setPalette(QPalette());
        return;
    }
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, FlatComboColor(m_colors->GetBackColor()));
    palette.setColor(QPalette::Window, FlatComboColor(m_colors->GetBackColor()));
    palette.setColor(QPalette::Text, FlatComboColor(GetEditTextColor()));
    edit->setPalette(palette);
}

void CMyComboBoxEx::paintEvent(QPaintEvent* event)
{
    // The scheme is read at every paint, so a scheme change reaches the edit's colours too (a
    // palette that did not change is left alone, so this costs no further paint).
    ApplyEditColors();
    QPainter painter(this);
    if (m_subclass && m_subclass->PaintFlat(painter))
        return;
    // The painter has to end before the default painting opens its own, as Qt allows one active
    // painter on a widget at a time.
    painter.end();
    QComboBox::paintEvent(event);
}

void CMyComboBoxEx::focusInEvent(QFocusEvent* event)
{
    QComboBox::focusInEvent(event);
    ApplyEditColors();
    update();
    if (parentWidget())
        parentWidget()->update();
}

void CMyComboBoxEx::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    ApplyEditColors();
    update();
    if (parentWidget())
        parentWidget()->update();
}

void CMyComboBoxEx::showPopup()
{
    if (m_onDropDown)
        m_onDropDown();
    QComboBox::showPopup();
}

void CMyComboBoxEx::SetSelectionHandlers(std::function<void()> opened, std::function<void()> chosen,
                                         std::function<void()> cancelled)
{
    // For a pick, hidePopup raises the pending flag and the activated signal lowers it before the
    // queued check runs, so only chosen is called. For a dismissed list nothing lowers the flag,
    // and the check calls cancelled. The box is the timer's context, so the check is dropped if
    // the box is destroyed first.
    SetDropDownHandlers(std::move(opened), [this, cancelled = std::move(cancelled)] {
        m_closeUpPending = true;
        QTimer::singleShot(0, this, [this, cancelled] {
            if (!m_closeUpPending)
                return;
            m_closeUpPending = false;
            if (cancelled)
                cancelled();
        });
    });
    // Each call adds another connection, so a second call would leave the earlier chosen handler
    // running as well.
    QObject::connect(this, &QComboBox::activated, this, [this, chosen = std::move(chosen)](int) {
        m_closeUpPending = false;
        if (chosen)
            chosen();
    });
}

void CMyComboBoxEx::hidePopup()
{
    QComboBox::hidePopup();
    if (m_onCloseUp)
        m_onCloseUp();
}
