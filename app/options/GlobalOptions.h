#pragma once
// Skeleton: members, Load, Save and SetDefaults come with the group's values.

#include "app/options/COptionsTemplate.h"

#include <cstdint>
#include <string>
#include <vector>

class CGlobalOptions : public COptionsTemplate {
public:
    explicit CGlobalOptions(std::u16string keyPath);
    ~CGlobalOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override;

    DWORD ShowTrayIcon = 0;
    DWORD RunInTray = 0;
    DWORD VerifyFileAssocs = 1;
    DWORD ShowStartupWizard = 1;
    DWORD UseExceptionFilter = 1;
    DWORD EnableOpenCL = 1;
    std::u16string DBFile;
    std::vector<std::u16string> DBFileHistory;

    /// Makes the path (trimmed) the current catalogue and the newest entry of the history.
    void SetCurrentDBFile(const std::u16string& path);
};
