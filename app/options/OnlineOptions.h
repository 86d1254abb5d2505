#pragma once
// Skeleton: members, Load, Save and SetDefaults come with the group's values.

#include "app/options/COptionsTemplate.h"

#include <cstdint>
#include <string>

class COnlineOptions : public COptionsTemplate {
public:
    explicit COnlineOptions(std::u16string keyPath);
    ~COnlineOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override;
};
