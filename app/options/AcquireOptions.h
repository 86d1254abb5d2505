#pragma once
// Skeleton: members, Load, Save and SetDefaults come with the group's values.

#include "app/options/COptionsTemplate.h"

#include <cstdint>
#include <string>

class CAcquireOptions : public COptionsTemplate {
public:
    explicit CAcquireOptions(std::u16string keyPath);
    ~CAcquireOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override;
};
