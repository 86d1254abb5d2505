#pragma once
// The payload of the Manage frame's folder-changed message (WM_APP + 4) from the frame's own file
// operations and from the panes that change files behind the folder watch; the frame owns it.

#include <string>

struct FolderChangeRecord {
    std::u16string path;
    bool delayed = true;
};
