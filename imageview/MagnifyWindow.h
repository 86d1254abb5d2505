#pragma once
// The magnifier: an enlarged part of the page under the cursor of an image view. Docked in its
// pane it is a rectangle that takes the mouse; floating over the view it is an ellipse that lets
// the mouse through to the view below.

#include "platform/widgets/CWnd.h"

#include <QImage>

#include <functional>

class Image;

inline constexpr UINT WM_MAGNIFY_VIEW_ZOOM = WM_USER + 12;
inline constexpr UINT WM_MAGNIFY_CENTRE = WM_USER + 13;
inline constexpr UINT WM_MAGNIFY_SMOOTHING = WM_USER + 14;
inline constexpr UINT WM_MAGNIFY_ROUND = WM_USER + 16;
inline constexpr UINT WM_MAGNIFY_IMAGE = WM_USER + 17;
inline constexpr UINT WM_MAGNIFY_SIZE = WM_USER + 19;
inline constexpr UINT WM_MAGNIFY_POWER = WM_USER + 20;
inline constexpr UINT WM_MAGNIFY_DOCKED = WM_USER + 21;
inline constexpr UINT WM_MAGNIFY_RELATIVE = WM_USER + 22;
inline constexpr UINT WM_MAGNIFY_COLOURS = WM_USER + 23;
inline constexpr UINT WM_MAGNIFY_FRAME_COLOUR = WM_USER + 24;

/// The page area the magnifier shows for a window of the client size: the client divided by the
/// power, and again by the view's zoom when the power is relative to it; each side at least 1.
SIZE MagnifierSourceSize(SIZE client, double power, double viewZoom, bool relative);

class MagnifyWindow : public CWnd {
public:
    explicit MagnifyWindow(QWidget* parent);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    bool IsRound() const { return m_round; }
    bool IsDocked() const { return m_docked; }
    bool IsRelative() const { return m_relative; }
    double GetPower() const { return m_power; }
    POINT GetCentre() const { return m_centre; }
    /// Where the picture comes from at each paint, instead of the one last sent (WM_USER+17): a
    /// holder that outlives no picture of its view.
    void SetImageSource(std::function<Image*()> source) { m_imageSource = std::move(source); }
    /// The page rectangle shown now, kept inside the page.
    RECT SourceRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void ApplyRegion();

    POINT m_centre{0, 0};
    int m_width = 200;
    int m_height = 200;
    bool m_round = true;
    bool m_docked = false;
    double m_power = 1.0;
    double m_viewZoom = 1.0;
    bool m_relative = true;
    int m_smoothing = 1;
    Image* m_image = nullptr;
    std::function<Image*()> m_imageSource;
    QImage m_page;
    const void* m_pageSource = nullptr;
    COLORREF m_topColour;
    COLORREF m_bottomColour;
    COLORREF m_frameColour;
};

/// A magnifier window as a child of the parent, of size 0 by 0.
MagnifyWindow* CreateMagnifyWindow(HINSTANCE module, QWidget* parent);
