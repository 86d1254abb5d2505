#pragma once
// Skeleton: members, Load, Save and SetDefaults come with the group's values.

#include "app/options/COptionsTemplate.h"

#include <cstdint>
#include <string>

class CFileListOptions;

class COnlineFileListOptions : public COptionsTemplate {
public:
    explicit COnlineFileListOptions(std::u16string keyPath, CFileListOptions& fileList);
    ~COnlineFileListOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override;

private:
    CFileListOptions* m_fileList;
};
