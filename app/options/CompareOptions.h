#pragma once
// Skeleton: members, Load, Save and SetDefaults come with the group's values.

#include "app/options/COptionsTemplate.h"

#include <cstdint>
#include <string>

class CCompareOptions : public COptionsTemplate {
public:
    explicit CCompareOptions(std::u16string keyPath);
    ~CCompareOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override;
};
