#pragma once
// Picks image positions for a page as two fractions: x over the width and 1 - y over the height
// (the second counted from the bottom edge). Code 4 on a press, a drag and a final pick; 22 on
// hover (when the page asked for it) and a passing pick; 23 on release. Points off the picture
// are not reported.

#include "edit/CEditDIBView.h"
#include "edit/CEditViewTool.h"
#include "platform/base/WinTypes.h"

#include <QPointer>


class CPointSelectTool : public CEditViewTool {
public:
    static constexpr int kPicked = 4;
    static constexpr int kHover = 22;
    static constexpr int kReleased = 23;

    void SetView(CEditDIBView* view) override { m_view = view; }
    int OnLButtonDown(UINT flags, POINT point) override;
    int OnLButtonUp(UINT flags, POINT point) override;
    int OnMouseMove(UINT flags, POINT point) override;
    int OnSetCursor(CWnd* window, UINT hitTest, UINT message) override;
    void SetEnabled(int enabled) override { m_enabled = enabled; }

    /// Reports code 4 for the middle of the view; 0 without a view.
    int PickCentre();
    void PickAt(POINT point, BOOL final);
    BOOL PointToFraction(POINT point, double out[2]) const;

    /// Pages that want hover reports set this right after making the tool.
    int m_reportHover = 0;

private:
    void Report(int code, POINT point);

    QPointer<CEditDIBView> m_view;
    int m_enabled = 0;
};
