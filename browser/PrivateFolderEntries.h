#pragma once
// Whether an entry lies inside the private folder: the private-folder root or anything under it.

#include "filemodel/CDirEntry.h"

inline bool IsUnderPrivateFolders(const DirEntryRefCountPtr& entry)
{
    for (DirEntryRefCountPtr at = entry; !at.IsNull(); at = at->GetParent())
        if (at->IsPrivateFolderRoot())
            return true;
    return false;
}
