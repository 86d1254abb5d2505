#pragma once
// The hand-drawn region of an effect page: a freehand outline (press, drag, release near the start)
// or a polygon (a click per corner, a double click near the start), filled white into a black mask
// of the picture's size and handed to the page (code 9, data the mask's CDIBPtr). Mode 3 is an
// eyedropper that reports the colour under a click (code 1, blue, green, red bytes).

#include "edit/CEditViewTool.h"
#include "imaging/CDIBPtr.h"
#include "platform/base/WinTypes.h"

#include <QPainterPath>
#include <QPointer>

#include <vector>

class CEditDIBView;
class QImage;

enum SelectionToolMode : int { SelectionFreehand = 0, SelectionPolygon = 1, SelectionPickColor = 3 };

class CSelectionTool : public CEditViewTool {
public:
    static constexpr int kColorPicked = 1;
    static constexpr int kOutlineClosed = 9;
    static constexpr int kModeOption = 0;
    /// How far (view pixels, each axis) from its start an outline may close.
    static constexpr int kCloseDistance = 54;

    ~CSelectionTool() override;

    void SetView(CEditDIBView* view) override;
    int OnLButtonDown(UINT flags, POINT point) override;
    int OnLButtonUp(UINT flags, POINT point) override;
    int OnLButtonDblClk(UINT flags, POINT point) override;
    int OnMouseMove(UINT flags, POINT point) override;
    int OnPaint() override;
    int OnSetCursor(CWnd* window, UINT hitTest, UINT message) override;
    void SetOption(int id, const void* value) override;

    bool IsPathOpen() const { return m_pathOpen != 0; }
    int GetSelectionMode() const { return m_mode; }
    const std::vector<POINT>& GetPoints() const { return m_points; }
    const CDIBPtr& GetMask() const { return m_mask; }
    /// Blue, green, red under a view point: the 3 x 3 mean below 2:1, the pixel from 2:1 on; black
    /// off the picture.
    void SampleColor(POINT point, BYTE bgr[3]) const;
    void Render(QImage& buffer);

private:
    void BeginPath(POINT point);
    void AddPoint(POINT point);
    void TryClose(POINT point);
    QPointF ViewToMask(POINT point) const;

    QPointer<CEditDIBView> m_view;
    POINT m_startPoint{0, 0};
    QPainterPath m_path; // in mask pixels
    CDIBPtr m_mask;
    int m_pathOpen = 0;
    std::vector<POINT> m_points;
    int m_mode = SelectionFreehand;
};
