#pragma once
// Skeleton: members, Load, Save and SetDefaults come with the group's values.

#include "app/options/COptionsTemplate.h"
#include "core/LockedSharedRef.h"

#include <cstdint>
#include <string>

class CFileListOptions;

class COnlineFileListOptions : public COptionsTemplate {
public:
    COnlineFileListOptions(std::u16string keyPath, LockedSharedRef<CFileListOptions> fileList);
    ~COnlineFileListOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override;

private:
    LockedSharedRef<CFileListOptions> m_fileList;
};
