#pragma once
// Skeleton: members, Load, Save and SetDefaults come with the group's values.

#include "app/options/COptionsTemplate.h"

#include <cstdint>
#include <string>

class CThumbnailOptions : public COptionsTemplate {
public:
    explicit CThumbnailOptions(std::u16string keyPath);
    ~CThumbnailOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override;

    DWORD StoreMaxThumbSize = 256;

    std::int32_t ThumbWidth = 130;
    /// The box's height over its width; above 1 the box is portrait.
    float ThumbAspect = 0.75f;
};

class CThumbnailOptions;

class COnlineThumbnailOptions : public COptionsTemplate {
public:
    explicit COnlineThumbnailOptions(std::u16string keyPath, CThumbnailOptions& thumbnails);
    ~COnlineThumbnailOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override;

private:
    CThumbnailOptions* m_thumbnails;
};
