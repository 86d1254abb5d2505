/*
 * Centres a fixed-size bar in a list and starts it over at each showing, reusing one control as
 * long as the caller passes back the pointer it was given.
 */
#include "browser/FileListBusyIndicator.h"

#include "core/ui/BitmapFunctions.h"
#include "platform/gdi/GdiPaint.h"
#include "ui/taskpane/CEZSnakeCtrl.h"

namespace orquil::browser {

RECT BusyIndicatorRect(int listWidth, int headerHeight)
{
    // A list 500 wide with a header 24 high gives left 200, top 54, right 300, bottom 64. A list
    // narrower than the bar gets a negative left, so the bar overhangs both sides evenly.
    const int left = (listWidth - kBusyIndicatorWidth) / 2;
    const int top = headerHeight + kBusyIndicatorTop;
    return RECT{left, top, left + kBusyIndicatorWidth, top + kBusyIndicatorHeight};
}

CEZSnakeCtrl* ShowBusyIndicatorAt(CEZSnakeCtrl* indicator, QWidget* parent, const RECT& place, int id)
{
    if (!indicator) {
        indicator = new CEZSnakeCtrl(parent);
        indicator->Create({}, place, parent, id);
        indicator->SetBkColor(GetSysColor(COLOR_BTNFACE));
        const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
        indicator->SetGradientColors(LightenColor(highlight, 0.5), highlight);
    } else {
        indicator->setGeometry(place.left, place.top, place.right - place.left, place.bottom - place.top);
    }
    indicator->show();
    indicator->raise();
    indicator->Reset();
    return indicator;
}

} // namespace orquil::browser
