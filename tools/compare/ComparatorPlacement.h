#pragma once
// Where the comparison window opens: the stored rectangle when it lies wholly on the screens,
// else a 700 by 525 window centred on the browser's screen that opens maximised.

#include "platform/base/WinTypes.h"

namespace orquil::compare {

struct Placement {
    RECT rect{};
    bool maximized = false;
};

/// stored: the rectangle of the options; screens: the virtual screen; monitor: the browser's.
Placement ChoosePlacement(const RECT& stored, bool storedMaximized, const RECT& screens, const RECT& monitor);

} // namespace orquil::compare
