/*
 * Places a caption above a horizontal slider with its number at the right. The connection made in
 * the constructor updates the number and notifies the parent on each value change, except during
 * SetValue, which blocks that signal.
 */
#include "ui/sliders/StandInCFancySlider.h"

#include "ui/sliders/SliderCommon.h"

#include <cmath>

StandInCFancySlider::StandInCFancySlider(QWidget* parent)
    : CWnd(parent), m_caption(this), m_track(Qt::Horizontal, this), m_value(this)
{
    m_value.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QObject::connect(&m_track, &QSlider::valueChanged, this, [this](int value) {
        m_value.setText(QString::number(value));
        orquil::sliders::SendToParent(this, WM_USER + 50, reinterpret_cast<WPARAM>(GetSafeHwnd()), 0);
    });
    OnSize(width(), height());
}

StandInCFancySlider::~StandInCFancySlider()
{
    DestroyHandle();
}

void StandInCFancySlider::SetCaption(const std::u16string& caption)
{
    m_caption.setText(QString::fromStdU16String(caption));
}

void StandInCFancySlider::SetRange(int minimum, int maximum)
{
    // Narrowing the range can move the current value, which notifies the parent like a user's
    // change.
    m_track.setRange(minimum, maximum);
}

void StandInCFancySlider::SetValue(double value, int)
{
    const QSignalBlocker quiet(&m_track);
    m_track.setValue(static_cast<int>(std::lround(value)));
    // Reads the value back because the track clamps it: with a range of 0 to 100, 120.4 shows as
    // 100.
    m_value.setText(QString::number(m_track.value()));
}

void StandInCFancySlider::ApplyStyle(int style)
{
    m_style = style;
}

int StandInCFancySlider::GetPos() const
{
    return m_track.value();
}

void StandInCFancySlider::GetIdealSize(SIZE* size) const
{
    if (size)
        *size = SIZE{230, 40};
}

void StandInCFancySlider::OnSize(int cx, int cy)
{
    m_caption.setGeometry(0, 0, cx, cy / 2);
    // At a width of 230 the track takes 186 pixels, leaving a gap of 4 before the 40-pixel number.
    m_track.setGeometry(0, cy / 2, cx - 44, cy - cy / 2);
    m_value.setGeometry(cx - 40, cy / 2, 40, cy - cy / 2);
}
