#pragma once
// The editable tone curve ("CurveControl"): control points added by clicking, dragged, and removed
// by dragging them out; the owner samples the curve into a lookup table. Behind the curve: a hue
// gradient, a grid, an image histogram, a gamma curve, a reference curve and a position marker.

#include "core/CSplineCurve.h"
#include "platform/widgets/CWnd.h"
#include "imaging/HistogramSet.h"

#include <QImage>

#include <array>
#include <memory>
#include <optional>

inline constexpr UINT CCM_SAMPLE = WM_USER + 14;
inline constexpr UINT CCM_SETPOINTS = WM_USER + 15;
inline constexpr UINT CCM_GETPOINTS = WM_USER + 16;
inline constexpr UINT CCM_RESET = WM_USER + 17;
inline constexpr UINT CCM_SETHISTOGRAM = WM_USER + 18;
inline constexpr UINT CCM_SETHISTOGRAMCHANNEL = WM_USER + 19;
inline constexpr UINT CCM_SHOWHISTOGRAM = WM_USER + 20;
inline constexpr UINT CCM_SETGAMMA = WM_USER + 21;
inline constexpr UINT CCM_SHOWGAMMA = WM_USER + 22;
inline constexpr UINT CCM_SETOFFSET = WM_USER + 23;
inline constexpr UINT CCM_SETBACKGROUND = WM_USER + 24;
inline constexpr UINT CCM_SETREFERENCE = WM_USER + 25;
inline constexpr UINT CCM_SHOWMARKER = WM_USER + 26;
inline constexpr UINT CCM_SETMARKER = WM_USER + 27;
inline constexpr UINT CCM_SETINTERPOLATION = WM_USER + 28;
inline constexpr UINT CCM_STOREOFFSET = WM_USER + 29;
inline constexpr UINT CCM_SHOWREFERENCE = WM_USER + 30;
/// To the parent whenever the user changes the points and on CCM_SETOFFSET.
inline constexpr UINT CCN_CHANGED = WM_USER + 12;

/// Registers "CurveControl" (once); answers the class atom.
ATOM RegisterCurveControlClass(HINSTANCE instance);

class CurveControl : public CWnd {
public:
    explicit CurveControl(QWidget* parent = nullptr);
    ~CurveControl() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    /// The whole client area as painted now.
    QImage Render();

    const CurvePointList& Points() const { return m_points; }
    int BackgroundMode() const { return m_backgroundMode; }
    /// Whether the user is dragging a point.
    bool IsDragging() const { return m_dragging != 0; }
    /// The cursor shape the mouse shows now.
    Qt::CursorShape CurrentCursor() const { return cursor().shape(); }

protected:
    int OnCreate() override;
    void paintEvent(QPaintEvent* event) override;

private:
    RECT Client() const;
    void ResetPoints();
    void SetPoints(int count, const std::int32_t* pairs);
    void LoadSpline();
    void Sample(int count, std::int32_t* table);
    void Notify();
    bool AddPointAt(POINT position, bool startDrag);
    void OnButtonDown(POINT position);
    void OnMouseMove(POINT position);
    void OnButtonUp(POINT position);
    void DrawBackground(QImage& image);
    void DrawGrid(QImage& image) const;
    void DrawHistogram(QImage& image) const;

    int m_mouseX = 0;
    int m_mouseY = 0;
    std::uint32_t m_dragging = 0;
    int m_activePoint = -1;
    CurvePointList m_points;
    CSplineCurve m_spline;
    const HistogramSet* m_histogram = nullptr;
    int m_histogramChannel = 0;
    std::uint32_t m_histogramShown = 0;
    std::uint32_t m_gammaShown = 0;
    double m_gamma = 1.0;
    int m_offset = 0;
    int m_backgroundMode = 0;
    std::unique_ptr<std::array<std::int32_t, 256>> m_reference;
    std::uint32_t m_markerShown = 0;
    float m_markerPosition = 0.0f;
    std::optional<QImage> m_backgroundCache;
    std::uint32_t m_referenceShown = 0;
};
