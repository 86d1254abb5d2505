#pragma once
// Skeleton: members, Load, Save and SetDefaults come with the group's values.

#include "app/options/COptionsTemplate.h"

#include <cstdint>
#include <string>

class CFileListOptions : public COptionsTemplate {
public:
    explicit CFileListOptions(std::u16string keyPath);
    ~CFileListOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override;

    DWORD AlwaysExcludeRemovableDrives = 0;
    DWORD AlwaysExcludeCDDrives = 0;
    DWORD ShowXmpFiles = 0;
    DWORD GenerateHighQualityThumb = 1;
    DWORD UseSmartCompare = 1;
    DWORD EmbedPendingForTagged = 0;

    /// The rating filter of the list (10 filters by category), -1 for none.
    std::int32_t ViewByRating = -1;
    std::uint32_t ViewByCategoryID = 0xFFFFFFFFu;
};
