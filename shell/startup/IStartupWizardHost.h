#pragma once
// What the start-up panel asks of the program around it: the show-at-start-up switch of the
// global option group, the Manage window's catalogue commands, the colour-scheme change for every
// frame, and the folders of the start-folder panel.

#include "platform/base/WinTypes.h"

#include <string>
#include <vector>

class IStartupWizardHost {
public:
    virtual ~IStartupWizardHost() = default;

    /// FALSE when there is no global option group; else its ShowStartupWizard, read under its lock.
    virtual BOOL GetShowStartupWizard(DWORD& value) = 0;
    /// Writes ShowStartupWizard under the group's lock (nothing without a group).
    virtual void SetShowStartupWizard(DWORD value) = 0;

    /// Runs the Manage window's catalogue conversion (command 2059) on the parent.
    virtual void RunConvertDatabase(HWND parent) = 0;
    /// Whether the catalogue-files command (2053) may run now on the parent (feature and precondition).
    virtual BOOL CanRunCatalogFiles(HWND parent) = 0;
    /// Runs the catalogue-files action on the parent with no preselected entries.
    virtual void RunCatalogFiles(HWND parent) = 0;

    /// The scheme became current (0-2): rebuild the tables and tell the frames, from a View window
    /// through the viewer's family, else every frame and the first Manage window.
    virtual void ColorSchemeChanged(int scheme, BOOL fromViewer) = 0;

    /// The item-identifier list of My Pictures (else Documents); FALSE when there is none.
    virtual BOOL GetMyPicturesPidl(std::vector<BYTE>& pidl) = 0;
    /// The folder picker starting at the list; FALSE when cancelled.
    virtual BOOL BrowseForFolder(HWND owner, const std::u16string& title, const std::vector<BYTE>& start,
                                 std::vector<BYTE>& chosen) = 0;
    /// The list's file-system path, or its display name for a folder without one.
    virtual std::u16string GetFolderDisplayText(const std::vector<BYTE>& pidl) = 0;
};
