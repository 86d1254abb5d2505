/*
 * Works out the zoom that fits a picture into a view, and opens or closes the navigator popup with
 * the view's zoom and scroll position.
 */
#include "edit/ViewTabShared.h"

#include "edit/CEditDIBView.h"
#include "imaging/CDIB.h"
#include "imageview/SurveyWindow.h"

#include <algorithm>

double FitZoomFactor(int viewWidth, int viewHeight, int imageWidth, int imageHeight, int mode)
{
    if (imageWidth <= 0 || imageHeight <= 0 || viewWidth <= 0 || viewHeight <= 0)
        return 1.0;
    if (viewWidth > 5)
        viewWidth -= 5;
    if (viewHeight > 5)
        viewHeight -= 5;
    const double fx = static_cast<double>(viewWidth) / imageWidth;
    const double fy = static_cast<double>(viewHeight) / imageHeight;
    // A view of 805 x 605 and a picture of 1600 x 1000 give fx = 800 / 1600 = 0.5 and fy = 600 /
    // 1000 = 0.6; mode 3 takes 0.5 so that both sides fit.
    return mode == 1 ? fx : mode == 2 ? fy : std::min(fx, fy);
}

SurveyWindow* OpenViewNavigator(QWidget* owner, CEditDIBView* view)
{
    if (!view)
        return nullptr;
    int n = 1, d = 1;
    view->GetZoom(n, d);
    const double zoom = d > 0 ? static_cast<double>(n) / d : 1.0;
    POINT minimum{}, maximum{};
    view->GetScrollLimits(&minimum, &maximum);
    return OpenSurveyPopup(owner, view->GetImage(), view->GetSafeHwnd(), zoom, view->GetScrollPosition(), maximum);
}

void CloseViewNavigator(SurveyWindow*& shown, QWidget* owner, QAbstractButton* button)
{
    CloseSurveyPopup(shown, owner, button);
}
