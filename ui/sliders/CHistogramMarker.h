#pragma once
// The strip of three draggable triangles under a levels histogram: black point (low), mid point
// (standing for a gamma value) and white point (high) on a 0..maximum scale.

#include "platform/widgets/CWnd.h"

#include <QImage>

inline constexpr unsigned kHistogramMarkerMoved = WM_USER + 256;       // 1280
inline constexpr unsigned kHistogramMarkerDoubleClick = WM_USER + 257; // 1281
inline constexpr unsigned kHistogramMarkerContextMenu = WM_USER + 258; // 1282

class CHistogramMarker : public CWnd {
public:
    enum Marker : int { None = 0, Low = 1, Mid = 2, High = 3 };

    explicit CHistogramMarker(QWidget* parent = nullptr);
    ~CHistogramMarker() override;

    /// Takes the placeholder's place in its parent (the placeholder is destroyed) with the id.
    BOOL ReplaceControl(QWidget* placeholder, int id);

    void SetLevels(int low, int high, double gamma);
    void SetGamma(double gamma);
    double GetGamma() const;
    void SetValue(int marker, int value);
    void SetLinked(BOOL linked) { m_linked = linked; }

    int GetLow() const { return m_low; }
    int GetMid() const { return m_mid; }
    int GetHigh() const { return m_high; }
    int GetMaximum() const { return m_maximum; }
    double GetMidRatio() const { return m_midRatio; }
    int GetDragged() const { return m_dragged; }

    /// x of a value in client pixels.
    int ValueToPixel(int value) const;
    /// The value under a client x, clamped to the scale.
    int PixelToValue(int x) const;
    /// The marker whose triangle holds the point (high before mid before low); None for none.
    int HitTest(QPoint point) const;
    /// The marker nearest in value to the pixel (ties: high, mid, low).
    int Nearest(int x) const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    QImage Render() const;

protected:
    int OnCreate() override;
    void OnPaint(CDC* dc) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    int ValueOf(int marker) const;
    void MoveMarker(int marker, int value);
    void SendNotification(UINT message, int marker, int value);
    void UpdateRatio();

    int m_origin = 0;
    int m_scaleWidth = 0;
    int m_halfWidth = 0;
    int m_markerWidth = 0;
    int m_maximum = 255;
    int m_low = 0;
    int m_mid = 128;
    int m_high = 255;
    int m_dragged = None;
    double m_midRatio = 128.0 / 255.0;
    BOOL m_linked = 1;
};
