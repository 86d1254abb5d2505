#include "core/CValueAnimator.h"

#include "platform/window/WindowFunctions.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

CValueAnimator::CValueAnimator() = default;

CValueAnimator::~CValueAnimator()
{
    Stop();
}

void CValueAnimator::SetCallback(Callback callback, void* userData)
{
    m_callback = callback;
    m_userData = userData;
}

bool CValueAnimator::Start(double duration, double interval, double startValue, double endValue, HWND target,
                           UINT message, WPARAM wParam)
{
    Stop();
    if (endValue == startValue || duration == 0 || interval == 0 || !QCoreApplication::instance())
        return false;
    m_duration = duration;
    m_interval = interval;
    m_start = startValue;
    m_end = endValue;
    m_delta = endValue - startValue;
    m_target = target;
    m_message = message;
    m_wParam = wParam;
    m_timer = std::make_unique<QTimer>();
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(static_cast<int>(interval * 1000));
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] { OnTimer(); });
    m_timer->start();
    m_stopwatch.Reset();
    return m_timer->isActive();
}

bool CValueAnimator::Stop()
{
    if (!m_timer)
        return false;
    // A tick may be stopping it from inside the timer's own signal.
    m_timer->stop();
    m_timer.release()->deleteLater();
    return true;
}

bool CValueAnimator::IsRunning() const
{
    return m_timer != nullptr;
}

double CValueAnimator::GetValue() const
{
    if (!IsRunning())
        return m_end;
    const double elapsed = std::min<double>(m_stopwatch.GetTotalSeconds(), m_duration);
    return m_start + elapsed * m_delta / m_duration;
}

void CValueAnimator::OnTimer()
{
    if (!IsRunning())
        return;
    if (m_stopwatch.GetTotalSeconds() >= m_duration)
        Stop();
    const double value = GetValue();
    if (m_target)
        SendMessageW(m_target, m_message, m_wParam, static_cast<LPARAM>(static_cast<int>(static_cast<float>(value))));
    else if (m_callback)
        m_callback(m_userData, value);
}
