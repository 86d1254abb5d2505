#pragma once
// The up-down control of the filter and develop pages, painted flat in colours derived from the
// dialog's own: a white face, blended grey outlines and chevrons, the half under the mouse in black.

#include "ui/edits/CUpDownCtrl.h"

#include <QImage>

#include <optional>

class CZELSpinButtonCtrl : public CUpDownCtrl {
public:
    explicit CZELSpinButtonCtrl(QWidget* parent = nullptr, int id = 0, DWORD style = UDS_SETBUDDYINT | UDS_ARROWKEYS);
    ~CZELSpinButtonCtrl() override;

    void SetOwnPainting(BOOL own);
    BOOL GetOwnPainting() const { return m_ownPainting; }
    /// Side by side (left, right) instead of stacked (up, down).
    void SetHorizontal(BOOL horizontal) { m_horizontal = horizontal; }

    /// The two halves for the client area as the painting lays them out.
    RECT FirstHalf() const;
    RECT SecondHalf() const;
    /// Paints the client area with the mouse at that client point (none when outside); records
    /// the hot half as a paint does.
    QImage Render(std::optional<QPoint> mouse);

    /// How many repaints the hover handling has asked for (a test hook).
    int HoverRepaints() const { return m_hoverRepaints; }
    RECT HotArea() const { return m_hotArea; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void OnMouseMove(QPoint point);
    void OnMouseLeave();

    BOOL m_horizontal = FALSE;
    BOOL m_tracking = FALSE;
    RECT m_hotArea{};
    BOOL m_ownPainting = TRUE;
    std::optional<QPoint> m_mouse;
    int m_hoverRepaints = 0;
};
