#pragma once
// The catalogue scan wizard's option group: the folders to scan (shell item lists, so folders
// without a file-system path can be listed too) with their sub-folder and re-scan flags, and five
// switches for what a scan does.

#include "core/ShellItemList.h"
#include "options/COptionsTemplate.h"

#include <cstdint>
#include <string>
#include <vector>

class CScannerOptions : public COptionsTemplate {
public:
    struct ScannerFolder {
        UniquePidl item;
        DWORD includeSubfolders = 1;
        DWORD rescan = 0;
    };

    explicit CScannerOptions(std::u16string keyPath);
    ~CScannerOptions() override;

    void Load() override;
    /// Removes every stored folder value, then writes the list and the switches.
    void Save() override;
    /// Nothing has a reset value in this group.
    void SetDefaults() override;

    DWORD BuildThumb = 1;
    DWORD IncludeArchives = 0;
    DWORD ImagesOnly = 1;
    DWORD ImportOrgInfo = 1;
    DWORD CreateRip = 1;

    /// Appends an entry holding a copy of the list; a null list is not added.
    void AddFolder(LPCITEMIDLIST item, DWORD includeSubfolders, DWORD rescan);
    void ClearFolders() { m_folders.clear(); }
    int GetFolderCount() const { return static_cast<int>(m_folders.size()); }
    /// The entry, or null for an index outside the list.
    const ScannerFolder* GetFolder(int index) const;

private:
    std::vector<ScannerFolder> m_folders;
};
