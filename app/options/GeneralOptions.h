#pragma once
// Skeleton: members, Load, Save and SetDefaults come with the group's values.

#include "app/options/COptionsTemplate.h"

#include <cstdint>
#include <string>

class CGenericOptions : public COptionsTemplate {
public:
    explicit CGenericOptions(std::u16string keyPath);
    ~CGenericOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override;

    /// 0 light, 1 medium, 2 dark: the value handed to SetColorScheme.
    DWORD ColorScheme = 2;
};

class CPropertiesOptions : public COptionsTemplate {
public:
    explicit CPropertiesOptions(std::u16string keyPath);
    ~CPropertiesOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override;
};
