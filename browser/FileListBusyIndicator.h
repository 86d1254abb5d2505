#pragma once
// The busy indicator both file lists show while a browse or a search runs: a snake bar 100 x 10
// pixels, centred, 30 pixels below the top of the list (below its header when one shows).

#include "platform/base/WinTypes.h"

class CEZSnakeCtrl;
class QWidget;

namespace orquil::browser {

inline constexpr int kBusyIndicatorWidth = 100;
inline constexpr int kBusyIndicatorHeight = 10;
inline constexpr int kBusyIndicatorTop = 30;
/// The step interval of timer 690.
inline constexpr int kBusyIndicatorStepMs = 25;

/// Where the indicator lies in a list of the width whose header (0 without) is that high.
RECT BusyIndicatorRect(int listWidth, int headerHeight);

/// Creates the indicator the first time (button-face background, a gradient from the highlight
/// lightened halfway to white to the highlight), else moves it; then shows it from its start.
CEZSnakeCtrl* ShowBusyIndicatorAt(CEZSnakeCtrl* indicator, QWidget* parent, const RECT& place, int id);

} // namespace orquil::browser
