#include "manage/AutoRotateEntry.h"

#include "filemodel/CDirEntry.h"

namespace orquil::browser {

std::optional<int> GetAutoRotateAngle(int orientation, bool exifRotate, bool force)
{
    if (!force && !exifRotate) {
        switch (orientation) {
        case 3: return 180;
        case 6: return 90;
        case 8: return 270;
        case 2:
        case 4:
        case 7: return 0;
        default: return std::nullopt;
        }
    }
    switch (orientation) {
    case 0:
    case 1:
    case 5:
    case 9: return std::nullopt;
    default: return 0;
    }
}

bool AutoRotateEntry(IAutoRotateHost& host, DirEntryRefCountPtr entry, bool confirm, bool force)
{
    if (entry.IsNull())
        return false;
    DirEntryRefCountPtr file = entry;
    if (entry->IsShortcut()) {
        file = entry->GetShortcutTarget();
        if (file.IsNull())
            return false;
    }
    int orientation = 0;
    const bool haveOrientation = host.ReadOrientation(entry, orientation);
    if (host.IsHeldBack(entry)) {
        host.ShowError(kAutoRotateHeldBackText);
        return false;
    }
    if (!haveOrientation)
        return false;
    const std::optional<int> angle = GetAutoRotateAngle(orientation, host.IsExifRotateOn(), force);
    if (!angle)
        return false;
    if (confirm && !host.ConfirmRotate())
        return false;
    if (!host.Transform(file, *angle)) {
        host.ShowError(kAutoRotateFailedText);
        return false;
    }
    host.OnRotated(entry);
    return true;
}

} // namespace orquil::browser
