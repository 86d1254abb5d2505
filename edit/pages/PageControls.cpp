/*
 * Wraps sliders, an angle input, spins and numbered timers so that a page can use them before its
 * widgets exist and after they are gone. The widgets belong to their Qt parent and are held here
 * through QPointer, so a destroyed one reads as null and the stored number takes over. Angle
 * changes from the dial, the box or the spin all end in SetAngle, which updates the other controls
 * and raises a flag while it writes the box, so that OnEditChange can tell its own writing from
 * the user's. The free functions decode spin messages, make buttons and undo a page's strokes.
 */
#include "edit/pages/PageControls.h"

#include "edit/IBrushHost.h"
#include "edit/IFilterCB.h"
#include "platform/widgets/CWnd.h"
#include "ui/sliders/AngleControl.h"
#include "ui/sliders/CFancySlider.h"
#include "ui/sliders/CZELSpinButtonCtrl.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <initializer_list>

int CSafeFancySlider::GetValue() const
{
    // Reading also refreshes the stored copy. If the slider is destroyed later, the value last
    // read or set survives, but a movement nobody read does not.
    if (m_slider)
        m_value = m_slider->GetValue();
    return m_value;
}

void CSafeFancySlider::SetValue(int value)
{
    m_value = value;
    if (m_slider) {
        m_slider->SetValue(value);
        // The stored number is what the slider reports back, which need not be the one passed in.
        m_value = m_slider->GetValue();
    }
}

CFancySlider* CSafeFancySlider::Create(QWidget* parent, int id, int x, int y, const std::u16string& caption,
                                       int minimum, int maximum, int style)
{
    auto* slider = new CFancySlider(parent);
    const QSize ideal = CFancySlider::IdealSizeOfStyle(style);
    slider->Create(u"CFancySlider", RECT{x, y, x + ideal.width(), y + ideal.height()}, parent, id);
    slider->setProperty("controlId", id);
    slider->SetLabelAndRange(caption, static_cast<float>(minimum), static_cast<float>(maximum),
                             static_cast<float>(m_value), 0);
    slider->ApplyStyle(style);
    m_slider = slider;
    slider->SetValue(m_value);
    return slider;
}

bool CSafeFancySlider::IsSlider(const void* window) const
{
    // Testing window for null keeps a null argument from matching a slider that has no handle.
    return m_slider && window && window == static_cast<const void*>(m_slider->GetSafeHwnd());
}

bool CSafeFancySlider::IsAltPreviewActive() const
{
    return m_slider && m_slider->HasFocus() && m_slider->IsAltHeld();
}

void CSafeFancySlider::SetCaptionText(const std::u16string& text)
{
    // Nothing is remembered without a slider, so the caption must be set after Create.
    if (!m_slider)
        return;
    CBitmapSlider* inner = m_slider->GetBitmapSlider();
    inner->SetShowValue(FALSE);
    inner->SetCaption(text);
    inner->update();
}

bool CSafeSpinButtonCtrl::IsBuddyHidden() const
{
    // Hidden by the page, not merely waiting for its parent to be shown.
    const QWidget* buddy = GetBuddy();
    // isHidden() is also true for a new buddy that was never shown. The attribute is set only once
    // show or hide has been called on it, so a new buddy does not count as hidden.
    return buddy && buddy->isHidden() && buddy->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

void CSafeSpinButtonCtrl::setVisible(bool visible)
{
    // A request to show becomes a hide while the buddy is hidden, so the buddy has to be shown
    // first.
    CZELSpinButtonCtrl::setVisible(visible && !IsBuddyHidden());
}

void CSafeSpinButtonCtrl::showEvent(QShowEvent* event)
{
    CZELSpinButtonCtrl::showEvent(event);
    // Shown along with its parent, which calls no setVisible of its own.
    if (IsBuddyHidden())
        hide();
}

namespace {

int NormaliseAngle(int degrees)
{
    // The remainder keeps the sign of its input: -30 gives -30 and then 330, while 725 gives 5.
    const int a = degrees % 360;
    return a < 0 ? a + 360 : a;
}

/// The leading whole number of a text, 0 when there is none (as typed boxes read).
int LeadingInt(const QString& text)
{
    const QString trimmed = text.trimmed();
    int i = 0;
    if (i < trimmed.size() && (trimmed[i] == u'-' || trimmed[i] == u'+'))
        ++i;
    while (i < trimmed.size() && trimmed[i].isDigit())
        ++i;
    bool ok = false;
    // "45abc" reads as 45 and a lone "-" as 0. A number beyond int is clamped, but one too long
    // even for long long fails to convert and gives 0.
    const long long value = trimmed.left(i).toLongLong(&ok);
    return ok ? static_cast<int>(std::clamp<long long>(value, INT32_MIN, INT32_MAX)) : 0;
}

} // namespace

void CAngleCtrlWrapper::Init(const std::u16string& label)
{
    m_labelText = label;
    RegisterAngleControlClass(nullptr);
}

bool CAngleCtrlWrapper::Create(QWidget* parent, const RECT& rect, int dialId)
{
    if (!parent || m_created)
        return true;
    m_parent = parent;
    const int height = rect.bottom - rect.top;

    auto* label = new QLabel(parent);
    label->setFont(parent->font());
    const QFontMetrics metrics(label->font());
    const QString text = QString::fromStdU16String(m_labelText);
    const int w = metrics.horizontalAdvance(text);
    const int h = metrics.height();

    auto* dial = new AngleControl(parent);
    // With left 10, top 20, bottom 60 and a caption 50 wide, the dial spans x 70 to 110, the box
    // starts at 120 and the spin at 180. The box's top is 30, centring its 20 pixels in the height
    // of 40.
    const int dialX = rect.left + w + 10;
    dial->Create(u"AngleControl", RECT{dialX, rect.top, dialX + height, rect.top + height}, parent, dialId);

    auto* edit = new QLineEdit(parent);
    edit->setProperty("controlId", kEditId);
    const int editY = rect.top + (height - 20) / 2;
    edit->setGeometry(dialX + height + 10, editY, 60, 20);
    // The validator filters typing, not setText, and it accepts an empty box, which reads as 0.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));

    // A child of the parent, so its steps reach the page; it shows and hides with its box.
    auto* spin = new CSafeSpinButtonCtrl(parent, 0, UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_WRAP);
    spin->setObjectName(QStringLiteral("angleSpin"));
    spin->setGeometry(edit->geometry().right() + 1, editY, 16, 20);
    spin->SetRange32(0, 359);
    spin->SetBuddy(edit);

    label->setGeometry(rect.left, editY, w, h);
    label->setText(text);

    m_label = label;
    m_dial = dial;
    m_edit = edit;
    m_spin = spin;
    // Must be set before SetAngle below, which otherwise only stores the angle and leaves the new
    // controls untouched.
    m_created = 1;
    for (QWidget* child : std::initializer_list<QWidget*>{label, dial, edit, spin})
        child->show();
    SetAngle(static_cast<int>(m_initialAngle + 0.5), true, true);
    return true;
}

void CAngleCtrlWrapper::SetAngle(int degrees, bool updateEdit, bool updateDial)
{
    m_angle = degrees;
    if (!m_created) {
        // Without windows yet: the controls open at this angle.
        m_initialAngle = degrees;
        return;
    }
    // The spin writes its box as well: that is the wrapper's writing too, not the user's.
    m_writingEdit = 1;
    if (m_spin && m_spin->GetPos32() != degrees)
        m_spin->SetPos32(degrees);
    m_writingEdit = 0;
    if (updateDial && m_dial) {
        const int shown = static_cast<int>(m_dial->WindowProc(ACM_GETANGLE, 0, 0));
        if (shown != degrees || degrees < 0 || degrees > 359)
            m_dial->WindowProc(ACM_SETANGLE, 0, degrees);
    }
    // Text that already reads as the angle stays as typed, so "045" is not rewritten to "45".
    // Empty text is tested separately because it also reads as 0 and would stay blank at angle 0.
    if (updateEdit && m_edit && (m_edit->text().isEmpty() || LeadingInt(m_edit->text().left(9)) != degrees)) {
        m_writingEdit = 1;
        m_edit->setText(QString::number(degrees));
        m_writingEdit = 0;
    }
}

int CAngleCtrlWrapper::GetAngle(bool normalise) const
{
    return normalise ? NormaliseAngle(m_angle) : m_angle;
}

void CAngleCtrlWrapper::Show(bool show)
{
    // The box comes before the spin because the spin refuses to show while its buddy is hidden.
    for (QWidget* child : std::initializer_list<QWidget*>{m_edit.data(), m_dial.data(), m_spin.data(), m_label.data()})
        if (child)
            child->setVisible(show);
}

void CAngleCtrlWrapper::OnDialChange(int degrees)
{
    // The dial is left alone, since the change came from it.
    SetAngle(NormaliseAngle(degrees), true, false);
}

bool CAngleCtrlWrapper::OnEditChange()
{
    if (m_writingEdit || !m_edit)
        return false;
    const int typed = LeadingInt(m_edit->text());
    // A typed 400 is stored as 40. The result is true even when the angle stays the same, because
    // the edit was still the user's.
    if (typed != GetAngle(true))
        SetAngle(NormaliseAngle(typed), false, true);
    return true;
}

AngleControl* CAngleCtrlWrapper::Dial() const
{
    return m_dial.data();
}

QLineEdit* CAngleCtrlWrapper::Edit() const
{
    return m_edit.data();
}

QLabel* CAngleCtrlWrapper::Label() const
{
    return m_label.data();
}

bool CAngleCtrlWrapper::OnSpinStep(UINT message, LPARAM lParam)
{
    CZELSpinButtonCtrl* spin = m_spin.data();
    // The address of the local pointer serves as an array of one, so index 0 means this spin sent
    // the message.
    if (!spin || SteppedSpin(message, lParam, &spin, 1) != 0)
        return false;
    return OnEditChange();
}

bool TakeBackStrokes(IFilterCB* host, IBrushHost* brush, int openPosition, const std::u16string& notice)
{
    // Opened at 3 and now at 5, two steps are taken back; at 3 or below nothing happens. The host
    // is optional and affects only the notice.
    if (!brush || brush->GetUndoPosition() <= openPosition)
        return false;
    if (host)
        host->ShowViewMessage(kTakeBackMessageId, notice, 30);
    brush->SetUndoPosition(openPosition, 1);
    if (host)
        host->DismissViewMessage(kTakeBackMessageId);
    return true;
}

QAbstractButton* MakePageRadio(QWidget* parent, int id, const std::u16string& text, int x, int y)
{
    auto* radio = new QRadioButton(QString::fromStdU16String(text), parent);
    radio->setProperty("controlId", id);
    // Qt would otherwise uncheck every sibling radio on the same parent, across groups. Without it
    // a click can also uncheck a checked radio, so the page must keep its groups exclusive itself.
    radio->setAutoExclusive(false);
    radio->move(x, y);
    radio->adjustSize();
    return radio;
}

bool ReadSpinStep(UINT message, LPARAM lParam, int& id, int& delta)
{
    if (message != WM_NOTIFY || !lParam)
        return false;
    // Each WM_NOTIFY points to a structure that starts with the common header, so only hdr may be
    // read until the code proves it is an NMUPDOWN.
    const auto* notify = reinterpret_cast<const NMUPDOWN*>(lParam);
    if (notify->hdr.code != UDN_DELTAPOS)
        return false;
    id = static_cast<int>(notify->hdr.idFrom);
    delta = notify->iDelta;
    return true;
}

int SteppedSpin(UINT message, LPARAM lParam, CZELSpinButtonCtrl* const* spins, int count)
{
    if (message != WM_VSCROLL || !lParam)
        return -1;
    for (int i = 0; i < count; ++i)
        if (spins[i] && reinterpret_cast<HWND>(lParam) == spins[i]->GetSafeHwnd())
            return i;
    return -1;
}

QAbstractButton* MakePageButton(QWidget* parent, int id, const std::u16string& text, int x, int y, bool checkable)
{
    auto* button = new QPushButton(QString::fromStdU16String(text), parent);
    button->setProperty("controlId", id);
    button->setCheckable(checkable);
    button->move(x, y);
    button->adjustSize();
    return button;
}

PageTimers::PageTimers(QObject* owner, std::function<void(int)> handler) : m_owner(owner), m_handler(std::move(handler))
{
}

PageTimers::~PageTimers()
{
    // The timers belong to the owner and can outlive this object, while their callback uses this;
    // stopping them prevents a later tick from reaching it.
    StopAll();
}

void PageTimers::Start(int id, int milliseconds, bool repeat)
{
    // Creates an empty entry for a new id. The pointer is also null when the owner has deleted the
    // timer, and then a new one is made.
    QPointer<QTimer>& timer = m_timers[id];
    if (!timer) {
        timer = new QTimer(m_owner);
        QObject::connect(timer, &QTimer::timeout, m_owner, [this, id] { m_handler(id); });
    }
    // Set on each start, so a reused timer can change between repeating and single-shot.
    timer->setSingleShot(!repeat);
    timer->start(milliseconds);
}

void PageTimers::Stop(int id)
{
    if (const auto it = m_timers.find(id); it != m_timers.end() && it->second)
        it->second->stop();
}

void PageTimers::StopAll()
{
    for (auto& [id, timer] : m_timers)
        if (timer)
            timer->stop();
}

bool PageTimers::IsRunning(int id) const
{
    const auto it = m_timers.find(id);
    // A single-shot timer is already inactive when its handler runs, so it reads as not running
    // there.
    return it != m_timers.end() && it->second && it->second->isActive();
}

int PageTimers::Interval(int id) const
{
    // at() cannot throw here, because IsRunning has already found the entry.
    return IsRunning(id) ? m_timers.at(id)->interval() : 0;
}
