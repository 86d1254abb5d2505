#pragma once
// Window layouts are designed for 96 dots per inch; CDpiScale turns design sizes into pixels of
// the screen and back. The DPI is read once (the primary screen's logical DPI, 96 without a
// screen), so a later change of the screen's DPI is not followed.

#include <cstdint>

class CDpiScale {
public:
    CDpiScale() = default;
    /// Already initialised with the given DPI (controls that know theirs, tests).
    CDpiScale(int dpiX, int dpiY) : m_initialised(1), m_dpiX(dpiX), m_dpiY(dpiY) {}

    int GetDpiX();
    int GetDpiY();
    /// n × DPI / 96, rounded half away from zero; -1 when the DPI is 0.
    int ScaleX(int n);
    int ScaleY(int n);
    /// n × 96 / horizontal DPI.
    int UnscaleX(int n);

private:
    void EnsureInitialised();

    std::int32_t m_initialised = 0;
    std::int32_t m_dpiX = 96;
    std::int32_t m_dpiY = 96;
};

/// The instance shared by dialogs and panes.
CDpiScale& GetDpiScale();
/// The screen's horizontal DPI, read once.
int GetScreenDpiX();
/// MulDiv(size, horizontal screen DPI, 96).
int ScaleDpiX(int size);
