/*
 * Converts lengths with MulDiv against a DPI that each accessor and conversion first makes sure is
 * loaded. At 144 DPI, ScaleX turns 10 into 15 and UnscaleX turns 15 back into 10.
 */
#include "core/ui/CDpiScale.h"

#include "platform/base/WinMath.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

void CDpiScale::EnsureInitialised()
{
    if (m_initialised)
        return;
    if (QGuiApplication::instance()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            m_dpiX = static_cast<std::int32_t>(std::lround(screen->logicalDotsPerInchX()));
            m_dpiY = static_cast<std::int32_t>(std::lround(screen->logicalDotsPerInchY()));
        }
    }
    // Set even when no screen was found, so a first call made before the QGuiApplication exists
    // fixes the defaults for this object's life.
    m_initialised = 1;
}

int CDpiScale::GetDpiX()
{
    EnsureInitialised();
    return m_dpiX;
}

int CDpiScale::GetDpiY()
{
    EnsureInitialised();
    return m_dpiY;
}

int CDpiScale::ScaleX(int n)
{
    EnsureInitialised();
    return MulDiv(n, m_dpiX, 96);
}

int CDpiScale::ScaleY(int n)
{
    EnsureInitialised();
    return MulDiv(n, m_dpiY, 96);
}

int CDpiScale::UnscaleX(int n)
{
    EnsureInitialised();
    return MulDiv(n, 96, m_dpiX);
}

CDpiScale& GetDpiScale()
{
    static CDpiScale scale;
    return scale;
}

int GetScreenDpiX()
{
    return GetDpiScale().GetDpiX();
}

int ScaleDpiX(int size)
{
    return GetDpiScale().ScaleX(size);
}
