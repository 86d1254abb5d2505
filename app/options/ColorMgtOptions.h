#pragma once
// Skeleton: members, Load, Save and SetDefaults come with the group's values.

#include "app/options/COptionsTemplate.h"

#include <cstdint>
#include <string>

class CColorMgtOptions : public COptionsTemplate {
public:
    explicit CColorMgtOptions(std::u16string keyPath);
    ~CColorMgtOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override;
};
