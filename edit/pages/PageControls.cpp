#include "edit/pages/PageControls.h"

#include "platform/widgets/CWnd.h"
#include "ui/sliders/CFancySlider.h"

#include <QPushButton>
#include <QRadioButton>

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

QAbstractButton* MakePageRadio(QWidget* parent, int id, const std::u16string& text, int x, int y)
{
    auto* radio = new QRadioButton(QString::fromStdU16String(text), parent);
    radio->setProperty("controlId", id);
    radio->setAutoExclusive(false);
    radio->move(x, y);
    radio->adjustSize();
    return radio;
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
