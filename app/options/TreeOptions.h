#pragma once
// Skeleton: members, Load, Save and SetDefaults come with the group's values.

#include "app/options/COptionsTemplate.h"

#include <cstdint>
#include <string>

class CBurnBasketOptions : public COptionsTemplate {
public:
    explicit CBurnBasketOptions(std::u16string keyPath);
    ~CBurnBasketOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override;

    /// Offline discs are recognised by 0 volume label, 1 serial number, 2 both.
    DWORD VaultrineIdMode = 1;
};

class CCalendarViewOptions : public COptionsTemplate {
public:
    explicit CCalendarViewOptions(std::u16string keyPath);
    ~CCalendarViewOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override;
};

class CCategoryTreeOptions : public COptionsTemplate {
public:
    explicit CCategoryTreeOptions(std::u16string keyPath);
    ~CCategoryTreeOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override;
};
