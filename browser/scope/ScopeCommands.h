#pragma once
// The mode arithmetic behind the scope commands: switching selective browsing on and off, and
// whether the sort of the browsed folder may be remembered.

#include "browser/scope/ScopeTypes.h"

namespace orquil::scope {

/// Which of the frame's panes are shown when selective browsing is switched off.
struct ShownPanes {
    bool folders = false;
    bool categories = false;
    bool calendar = false;
};

/// The mode after the switch: on, the saved mode with the selective bit; off, the part of the
/// first shown pane among folders, categories and calendar (folders when none is).
DWORD NextSelectiveMode(DWORD mode, DWORD savedMode, const ShownPanes& panes);

/// A sort is kept by the folder only in a plain folder scope of exactly one folder.
bool CanStoreFolderSort(DWORD mode, int folderCount);

} // namespace orquil::scope
