#include "edit/pages/PageControls.h"

#include "edit/IBrushHost.h"
#include "edit/IFilterCB.h"
#include "platform/widgets/CWnd.h"
#include "ui/sliders/CFancySlider.h"
#include "ui/sliders/CZELSpinButtonCtrl.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QRadioButton>
#include <QTimer>

int CSafeFancySlider::GetValue() const
{
    if (m_slider)
        m_value = m_slider->GetValue();
    return m_value;
}

void CSafeFancySlider::SetValue(int value)
{
    m_value = value;
    if (m_slider) {
        m_slider->SetValue(value);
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
    return m_slider && window && window == static_cast<const void*>(m_slider->GetSafeHwnd());
}

bool CSafeFancySlider::IsAltPreviewActive() const
{
    return m_slider && m_slider->HasFocus() && m_slider->IsAltHeld();
}

void CSafeFancySlider::SetCaptionText(const std::u16string& text)
{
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
    return buddy && buddy->isHidden() && buddy->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

void CSafeSpinButtonCtrl::setVisible(bool visible)
{
    CZELSpinButtonCtrl::setVisible(visible && !IsBuddyHidden());
}

void CSafeSpinButtonCtrl::showEvent(QShowEvent* event)
{
    CZELSpinButtonCtrl::showEvent(event);
    // Shown along with its parent, which calls no setVisible of its own.
    if (IsBuddyHidden())
        hide();
}

CSafeSpinButtonCtrl* MakeAngleSpin(QWidget* parent, QLineEdit* edit)
{
    if (!parent || !edit)
        return nullptr;
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    auto* spin = new CSafeSpinButtonCtrl(parent, 0, UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_WRAP);
    spin->setObjectName(QStringLiteral("angleSpin"));
    const QRect box(edit->mapTo(parent, QPoint(0, 0)), edit->size());
    spin->setGeometry(box.right() + 1, box.top(), 16, box.height());
    spin->SetRange32(0, 359);
    spin->SetBuddy(edit);
    spin->show();
    return spin;
}

bool TakeBackStrokes(IFilterCB* host, IBrushHost* brush, int openPosition, const std::u16string& notice)
{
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
    radio->setAutoExclusive(false);
    radio->move(x, y);
    radio->adjustSize();
    return radio;
}

bool ReadSpinStep(UINT message, LPARAM lParam, int& id, int& delta)
{
    if (message != WM_NOTIFY || !lParam)
        return false;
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
    StopAll();
}

void PageTimers::Start(int id, int milliseconds, bool repeat)
{
    QPointer<QTimer>& timer = m_timers[id];
    if (!timer) {
        timer = new QTimer(m_owner);
        QObject::connect(timer, &QTimer::timeout, m_owner, [this, id] { m_handler(id); });
    }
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
    return it != m_timers.end() && it->second && it->second->isActive();
}

int PageTimers::Interval(int id) const
{
    return IsRunning(id) ? m_timers.at(id)->interval() : 0;
}
