#pragma once
// The direction chooser ("AngleControl"): a dial with a needle, or a light pad whose glowing spot
// gives a direction and a distance from the centre. Angles on the messages are degrees counted
// counter-clockwise; the stored angle is the screen angle in radians (clockwise, y down).

#include "platform/widgets/CWnd.h"

#include <QImage>

inline constexpr UINT ACM_SETANGLE = WM_USER + 10;
inline constexpr UINT ACM_GETANGLE = WM_USER + 11;
inline constexpr UINT ACM_SETANGLEF = WM_USER + 13;
inline constexpr UINT ACM_GETANGLEF = WM_USER + 14;
inline constexpr UINT ACM_SETFRACTIONAL = WM_USER + 15;
inline constexpr UINT ACM_SETSTYLE = WM_USER + 17;
inline constexpr UINT ACM_ENABLEMOUSE = WM_USER + 18;
inline constexpr UINT ACM_SETPOSITION = WM_USER + 19;
/// To the parent: the angle changed (wParam the control's handle).
inline constexpr UINT ACN_ANGLE = WM_USER + 12;
/// To the parent from the light pad: pointer to the float distance from the centre.
inline constexpr UINT ACN_DISTANCE = WM_USER + 16;

/// Process-wide: non-zero makes the dial report a pointer to a double instead of an integer.
extern int AngleFractionalReports;

/// Registers "AngleControl" (once); answers the class atom.
ATOM RegisterAngleControlClass(HINSTANCE instance);

class AngleControl : public CWnd {
public:
    explicit AngleControl(QWidget* parent = nullptr);
    ~AngleControl() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    /// Paints the whole client area as a paint would (reports included).
    QImage Render();

    POINT HandlePosition() const { return m_handle; }
    double ScreenAngle() const { return m_angle; }
    bool IsDragging() const { return m_dragging != 0; }

protected:
    int OnCreate() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void StoreDegrees(double degrees);
    bool TakeAngleFrom(int centreX, int centreY);
    void ReportAngle(bool pointer);
    QImage RenderDial();
    QImage RenderLightPad();

    POINT m_handle{};
    std::uint32_t m_dragging = 0;
    double m_angle = 0.0;
    std::uint32_t m_style = 0;
    std::uint32_t m_positionSet = 1;
    std::uint32_t m_mouseEnabled = 1;
};
