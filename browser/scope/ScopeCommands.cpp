/*
 * Works out scope modes by plain bit tests; neither function keeps any state, so the caller
 * supplies the current and saved modes, the shown panes and the folder count.
 */
#include "browser/scope/ScopeCommands.h"

namespace orquil::scope {

DWORD NextSelectiveMode(DWORD mode, DWORD savedMode, const ShownPanes& panes)
{
    if (!(mode & kModeSelective))
        return savedMode | kModeSelective;
    if (panes.folders)
        return kModeFolders;
    if (panes.categories)
        return kModeOrganize;
    if (panes.calendar)
        return kModeCalendar;
    return kModeFolders;
}

bool CanStoreFolderSort(DWORD mode, int folderCount)
{
    return (mode & kModeFolders) && !(mode & (kModeOrganize | kModeCalendar)) && folderCount == 1;
}

} // namespace orquil::scope
