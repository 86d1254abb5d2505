#pragma once
// The crop frame of the edit view: a rectangle in image pixels with eight sizing handles and a move
// zone, an optional fixed height-to-width ratio, a darkened surround and a rule-of-thirds guide. The
// pointer scrolls the view near its edge. The tool paints the whole view while it is active and
// tells its page of every change of the rectangle (code 2, data the RECT) and of a double click
// inside it (code 3); it never crops.

#include "edit/CEditViewTool.h"
#include "imaging/CDIBPtr.h"
#include "platform/base/WinTypes.h"

#include <QPointer>
#include <QRect>
#include <Qt>

class QImage;
class CEditDIBView;

class CCropTool : public CEditViewTool {
public:
    // Notification codes.
    static constexpr int kRectChanged = 2;
    static constexpr int kApplyRequested = 3;

    // Handle numbers, shared with the geometry crop frame.
    enum Handle : int {
        None = 0,
        TopLeft = 1,
        TopRight = 2,
        BottomLeft = 3,
        BottomRight = 4,
        TopEdge = 5,
        LeftEdge = 6,
        RightEdge = 7,
        BottomEdge = 8,
        Inside = 9,
    };

    CCropTool();
    ~CCropTool() override;

    void SetView(CEditDIBView* view) override;
    int OnLButtonDown(UINT flags, POINT point) override;
    int OnLButtonUp(UINT flags, POINT point) override;
    int OnLButtonDblClk(UINT flags, POINT point) override;
    int OnMouseMove(UINT flags, POINT point) override;
    int OnPaint() override;
    int OnSetCursor(CWnd* window, UINT hitTest, UINT message) override;

    RECT GetCropRect() const { return m_cropRect; }
    POINT GetCropOrigin() const { return POINT{m_cropRect.left, m_cropRect.top}; }
    SIZE GetCropSize() const { return SIZE{m_cropRect.right - m_cropRect.left, m_cropRect.bottom - m_cropRect.top}; }
    /// Stores the rectangle clipped to the picture; no notification.
    void SetCropRect(const RECT& rect);
    /// Resizes about the centre; FALSE and no change when the size cannot be placed in the picture.
    BOOL SetCropSize(int width, int height);
    /// Height over width; 0 (or anything not above 0) leaves the frame free.
    void SetRatio(double ratio);
    double GetRatio() const { return m_ratio; }
    /// Reshapes the rectangle to the ratio (from the whole picture when asked); with keepRatio
    /// FALSE the ratio shapes it once only. out receives the resulting size.
    SIZE* ApplyRatio(SIZE* out, double ratio, BOOL fromWholePicture, BOOL keepRatio);
    /// -50 (black) to 0 (no surround).
    void SetShade(int value);
    int GetShade() const { return m_shade; }
    BOOL IsRectOutsideImage(const RECT& rect) const;

    /// The handle under a client point (0 outside the grown rectangle).
    int HitTest(POINT client) const;
    /// The handle of a frame r under a client point, the grown frame clipped to bounds first.
    static int HandleAt(const RECT& r, const RECT& bounds, POINT client);
    int GetHandle() const { return m_handle; }
    bool IsTracking() const { return m_tracking != 0; }
    static Qt::CursorShape CursorForHandle(int handle);
    /// Brings a rectangle to the ratio as if dragged by the handle (client or image pixels alike).
    static RECT FitToRatio(const RECT& rect, int handle, double ratio);
    /// The client rectangle the pointer is held in while the handle is dragged from the point.
    RECT ComputeDragBounds(POINT pointer, int handle) const;
    /// Paints the whole view into a buffer of the client size; update limits the background fill.
    void Render(QImage& buffer, const QRect& update);

private:
    RECT ImageClientRect() const;
    RECT CropClientRect() const;
    void SnapGrabbedEdges(POINT point);
    void InvalidateUnion(const RECT& oldClient);
    void SetHandleCursor(int handle);
    /// The rectangle after the pointer at image position p crossed the opposite edge with a ratio
    /// set, and the handle that keeps dragging; false when it did not cross.
    bool CrossWithRatio(POINT p, RECT& rect, int& handle) const;
    void CrossWithoutRatio(POINT p, int& dx, int& dy, int width, int height);

    QPointer<CEditDIBView> m_view; // null once the view is gone
    CDIBPtr m_source;
    CDIBPtr m_displayCache;
    RECT m_cropRect{300, 300, 600, 600};
    RECT m_dragBounds{0, 0, 0, 0};
    int m_handle = None;
    double m_ratio = 0.0;
    int m_shade = -30;
    POINT m_lastPoint{0, 0};
    int m_tracking = 0;
};
