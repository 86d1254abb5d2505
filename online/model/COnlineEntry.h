#pragma once
// The entry that stands for one item of the online storage: its name, its internal online path
// (beginning with the online root) and whether it is a folder. It has no file behind it.

#include "filemodel/CDirEntry.h"

#include <string>

class COnlineEntry final : public CDirEntry {
public:
    COnlineEntry(std::u16string path, bool folder);

    std::u16string GetPath(bool follow = false) override;
    std::u16string GetName(bool follow = false) override;
    bool IsFolder(int withArchives, bool follow = false, bool resolve = true) override;
    bool IsFile(bool follow = false) override;

    static DirEntryRefCountPtr Make(const std::u16string& path, bool folder);

private:
    std::u16string m_path;
    bool m_folder;
};
