#pragma once
// Stand-in for the option groups until the options subsystem lands: only the fields read so far
// (the shell, the colour schemes, the metadata templates), with their defaults. One definition for
// every library; replace with the real groups and keep the names.

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

struct StandInGlobalOptions {
    DWORD ShowTrayIcon = 0;
    DWORD RunInTray = 0;
    DWORD VerifyFileAssocs = 1;
    DWORD ShowStartupWizard = 1;
    // Start-up and the command line.
    DWORD UseExceptionFilter = 1;
    DWORD EnableOpenCL = 1;
    std::u16string DBFile;
    std::vector<std::u16string> DBFileHistory;
};

struct StandInBrowserOptions {
    DWORD StartInLastDir = 0;
    const void* DefaultFolderPIDL = nullptr;
    // The Manage-mode formats a set-metadata pattern reads.
    std::int32_t OutputCustomFormatSelected = 1;
    std::u16string OutputCustomDateFormat;
    std::u16string OutputCustomTimeFormat;
};

struct StandInGenericOptions {
    /// 0 light, 1 medium, 2 dark: the value handed to SetColorScheme.
    DWORD ColorScheme = 2;
};

struct StandInDisplayOptions {
    DWORD ShowBackupReminder = 1;
    DWORD BackupTimeInterval = 3;
    DWORD UseRAWEmbeddedPreview = 0;
};

/// The burn basket group (its own sub-key "BurnBasket" of the program key); only the offline-disc
/// identification mode so far: 0 by volume label, 1 by serial number, 2 both.
struct StandInBurnBasketOptions {
    static constexpr const char16_t* kKeyPath = u"Software\\ZEL Systems\\Orquil Vantor\\70\\BurnBasket";
    DWORD VaultrineIdMode = 1;
};
