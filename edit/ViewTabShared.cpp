#include "edit/ViewTabShared.h"

#include "edit/CEditDIBView.h"
#include "imaging/CDIB.h"
#include "imageview/SurveyWindow.h"

#include <QAbstractButton>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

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
    return mode == 1 ? fx : mode == 2 ? fy : std::min(fx, fy);
}

SurveyWindow* OpenViewNavigator(QWidget* owner, CEditDIBView* view)
{
    const CDIBPtr image = view ? view->GetImage() : CDIBPtr();
    if (!image.IsValid() || image->GetWidth() <= 0 || image->GetHeight() <= 0)
        return nullptr;
    SurveyWindow* survey = CreateSurveyWindow(nullptr, owner, false);
    if (!survey)
        return nullptr;
    // The overview keeps the picture's shape within 200 pixels.
    const double f = 200.0 / std::max(image->GetWidth(), image->GetHeight());
    const QSize size(std::max(16, static_cast<int>(image->GetWidth() * f)),
                     std::max(16, static_cast<int>(image->GetHeight() * f)));
    survey->resize(size);
    const HWND handle = survey->GetSafeHwnd();
    const SIZE imageSize{image->GetWidth(), image->GetHeight()};
    SendMessage(handle, WM_SURVEY_IMAGE_SIZE, 0, reinterpret_cast<LPARAM>(&imageSize));
    SendMessage(handle, WM_SURVEY_SOURCE, 0, reinterpret_cast<LPARAM>(&image));
    SendMessage(handle, WM_SURVEY_VIEW, 0, reinterpret_cast<LPARAM>(view->GetSafeHwnd()));
    int n = 1, d = 1;
    view->GetZoom(n, d);
    double zoom = d > 0 ? static_cast<double>(n) / d : 1.0;
    POINT minimum{}, maximum{};
    view->GetScrollLimits(&minimum, &maximum);
    const POINT scroll = view->GetScrollPosition();
    const POINT maxScroll{std::max<LONG>(0, maximum.x), std::max<LONG>(0, maximum.y)};
    SendMessage(handle, WM_SURVEY_ZOOM, 0, reinterpret_cast<LPARAM>(&zoom));
    SendMessage(handle, WM_SURVEY_SCROLL, 0, reinterpret_cast<LPARAM>(&scroll));
    SendMessage(handle, WM_SURVEY_MAX_SCROLL, 0, reinterpret_cast<LPARAM>(&maxScroll));
    // The frame of the shown part comes to lie under the mouse, the window kept on the screen.
    const QRect frame = survey->FrameRect();
    const QPoint cursor = QCursor::pos();
    QPoint topLeft = cursor - frame.center();
    if (const QScreen* screen = QGuiApplication::screenAt(cursor)) {
        const QRect area = screen->availableGeometry();
        topLeft.setX(std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() - size.width())));
        topLeft.setY(std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() - size.height())));
    }
    survey->move(topLeft);
    survey->show();
    survey->raise();
    // Holding the button drags the frame: the press starts the drag at the frame's centre.
    const QPoint start = survey->mapFromGlobal(cursor);
    SendMessage(handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(start.x(), start.y()));
    survey->installEventFilter(owner);
    return survey;
}

void CloseViewNavigator(SurveyWindow*& shown, QWidget* owner, QAbstractButton* button)
{
    if (!shown)
        return;
    SurveyWindow* survey = shown;
    shown = nullptr;
    survey->removeEventFilter(owner);
    SendMessage(survey->GetSafeHwnd(), WM_LBUTTONUP, 0, 0);
    survey->hide();
    survey->deleteLater();
    if (button && button->isDown())
        button->setDown(false);
}
