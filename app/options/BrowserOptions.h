#pragma once
// Skeleton: members, Load, Save and SetDefaults come with the group's values.

#include "app/options/COptionsTemplate.h"

#include <cstdint>
#include <string>
#include <vector>

class CBrowserOptions : public COptionsTemplate {
public:
    explicit CBrowserOptions(std::u16string keyPath);
    ~CBrowserOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override;

    DWORD StartInLastDir = 0;
    /// The start folder as an item-ID list; empty for none.
    std::vector<BYTE> DefaultFolderPIDL;
    std::int32_t OutputCustomFormatSelected = 1;
    std::u16string OutputCustomDateFormat;
    std::u16string OutputCustomTimeFormat;
};
