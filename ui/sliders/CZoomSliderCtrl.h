#pragma once
// The small horizontal slider inside the zoom slider: a thin framed track and a 9 by 16 alpha thumb,
// driven by drag, track click and wheel, reporting to its parent with WM_HSCROLL like a track bar.

#include "platform/widgets/CWnd.h"
#include "ui/CAlphaBitmap.h"

#include <QImage>

inline constexpr int TB_ENDTRACK = 8;

class CZoomSliderCtrl : public CWnd {
public:
    static constexpr int kThumbWidth = 9;

    explicit CZoomSliderCtrl(int thumbStyle = 0, QWidget* parent = nullptr);
    ~CZoomSliderCtrl() override;

    void SetRange(int minimum, int maximum);
    void SetPos(int position, BOOL notify);
    int GetPos() const { return m_position; }
    int GetRangeSize() const { return m_maximum - m_minimum; }
    int GetRangeMin() const { return m_minimum; }
    int GetRangeMax() const { return m_maximum; }
    void SetBackgroundColor(COLORREF color) { m_backgroundColor = color; }
    void SetInactiveCaptionColor(COLORREF color) { m_inactiveCaptionColor = color; }
    void SetActiveCaptionColor(COLORREF color) { m_activeCaptionColor = color; }
    void SetTrackFillColor(COLORREF color) { m_trackFillColor = color; }
    void SetTrackFrameColor(COLORREF color) { m_trackFrameColor = color; }
    void SetNormalThumbSet(int set) { m_normalThumbSet = set; }

    /// Geometry of the client area now.
    RECT TrackRect() const;
    RECT ThumbRect() const;
    /// The pixel of a position and back; a range or a width with no room for the thumb keeps the
    /// thumb at the left and a pixel at the current position.
    int PositionToPixel(int position) const;
    int PixelToPosition(int x) const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    QImage Render();

protected:
    int OnCreate() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void PostScroll(int code);

    int m_minimum = 0;
    int m_maximum = 0;
    int m_position = 0;
    POINT m_dragStart{};
    int m_dragging = 0;
    int m_movedByClick = 0;
    COLORREF m_backgroundColor;
    COLORREF m_inactiveCaptionColor;
    COLORREF m_activeCaptionColor;
    COLORREF m_trackFillColor;
    COLORREF m_trackFrameColor;
    int m_thumbHeight = 16;
    int m_trackHeight = 5;
    CAlphaBitmap m_icons;
    HBITMAP m_heldThumb = nullptr;
    HBITMAP m_normalThumb = nullptr;
    HBITMAP m_altHeldThumb = nullptr;
    HBITMAP m_altNormalThumb = nullptr;
    int m_thumbStyle;
    int m_normalThumbSet = 1;
    int m_dragOffset = 0;
};
