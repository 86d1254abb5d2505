#pragma once
// What the application shell asks of a data manager: entries for paths and identifier lists.
// The data side's manager implements it; the shell holds it by this interface only.

#include "core/ShellItemList.h"
#include "filemodel/DirEntryRefCountPtr.h"

#include <string>

class IShellDataManager {
public:
    /// The entry of a path; null when none can be made.
    virtual DirEntryRefCountPtr GetEntryFromPath(const std::u16string& path) = 0;
    /// The entry of an identifier list; null when none can be made.
    virtual DirEntryRefCountPtr GetEntryFromPidl(LPCITEMIDLIST list) = 0;

protected:
    ~IShellDataManager() = default;
};
