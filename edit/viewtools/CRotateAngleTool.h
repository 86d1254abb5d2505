#pragma once
// The straightening line: while enabled the tool paints the view itself, the picture fitted into it,
// and the user draws a line across it; on release the line's angle in degrees goes to the page
// (code 6, a double), between -90 and 90, positive for a line falling to the right, 90 when the
// line is vertical.

#include "core/CMultiMonitorColorManager.h"
#include "edit/CEditViewTool.h"
#include "imaging/CDIBPtr.h"
#include "platform/base/WinTypes.h"

#include <QPointer>

#include <QPoint>

class CEditDIBView;
class QImage;

class CRotateAngleTool : public CEditViewTool {
public:
    static constexpr int kAngle = 6;

    ~CRotateAngleTool() override;

    void SetView(CEditDIBView* view) override;
    int OnLButtonDown(UINT flags, POINT point) override;
    int OnLButtonUp(UINT flags, POINT point) override;
    int OnMouseMove(UINT flags, POINT point) override;
    int OnPaint() override;
    int OnSetCursor(CWnd* window, UINT hitTest, UINT message) override;
    void SetEnabled(int enabled) override;

    /// The angle of the line from start to end, client pixels with y growing downwards.
    static double LineAngle(POINT start, POINT end);
    /// Where the picture is shown: fitted, never enlarged, centred; empty without a picture.
    RECT GetFitRect() const;
    /// Paints the part of the view whose top-left corner is origin into the buffer.
    void Render(QImage& buffer, QPoint origin = QPoint(0, 0));
    bool IsDragging() const { return m_dragging != 0; }
    /// How often the picture was converted for the screen (tests read it).
    int GetScreenConversionCount() const { return m_screenConversions; }

    /// 0 and 1 the tool's own cursors, 2 the cross, anything else the arrow; pages set it directly.
    int m_cursorKind = 3;

private:
    void InvalidateLine();
    /// The picture as the view's screen shows it: converted once, and again only when the picture,
    /// the screen's manager or its transform changed.
    CDIBPtr ScreenCopy();

    QPointer<CEditDIBView> m_view;
    int m_dragging = 0;
    POINT m_start{0, 0};
    POINT m_end{0, 0};
    int m_enabled = 0;
    CDIBPtr m_image;

    CDIBPtr m_screenCopy;
    CDIBPtr m_screenSource;
    ColorManagerPtr m_screenManager;
    int m_screenBuilds = -1;
    int m_screenConversions = 0;
};
