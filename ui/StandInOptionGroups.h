#pragma once
// Stand-in for the option groups until the options subsystem lands: only the fields the shell and
// the colour schemes read, with their defaults. Replace with the real groups; keep the names.

#include "platform/base/WinTypes.h"

struct CGlobalOptions {
    DWORD ShowTrayIcon = 0;
    DWORD RunInTray = 0;
    DWORD VerifyFileAssocs = 1;
    DWORD ShowStartupWizard = 1;
};

struct CBrowserOptions {
    DWORD StartInLastDir = 0;
    const void* DefaultFolderPIDL = nullptr;
};

struct CGenericOptions {
    /// 0 light, 1 medium, 2 dark: the value handed to SetColorScheme.
    DWORD ColorScheme = 2;
};

struct CDisplayOptions {
    DWORD ShowBackupReminder = 1;
    DWORD BackupTimeInterval = 3;
};
