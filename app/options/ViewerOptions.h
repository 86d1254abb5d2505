#pragma once
// Skeleton: members, Load, Save and SetDefaults come with the group's values.

#include "app/options/COptionsTemplate.h"

#include <cstdint>
#include <string>

class CViewerOptions : public COptionsTemplate {
public:
    explicit CViewerOptions(std::u16string keyPath);
    ~CViewerOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override;

    DWORD ViewerFullScreenMode = 0;
    DWORD ViewerSSAuto = 0;
    DWORD ViewerSSSequenceMode = 0;
    DWORD ViewerViewAll = 1;
    DWORD ViewerStartupMode = 1;
};
