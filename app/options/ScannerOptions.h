#pragma once
// Skeleton: members, Load, Save and SetDefaults come with the group's values.

#include "app/options/COptionsTemplate.h"

#include <cstdint>
#include <string>

class CScannerOptions : public COptionsTemplate {
public:
    explicit CScannerOptions(std::u16string keyPath);
    ~CScannerOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override;
};
