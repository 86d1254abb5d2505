/*
 * Two option groups that hand their key path to the base and call Load while being constructed.
 */
#include "app/options/ThumbnailOptions.h"

#include <utility>

CThumbnailOptions::CThumbnailOptions(std::u16string keyPath)
    : COptionsTemplate(std::move(keyPath))
{
    Load();
}

CThumbnailOptions::~CThumbnailOptions() = default;

void CThumbnailOptions::Load() {}

void CThumbnailOptions::Save() {}

void CThumbnailOptions::SetDefaults() {}

// Only the address of thumbnails is kept, so that object has to outlive this one.
COnlineThumbnailOptions::COnlineThumbnailOptions(std::u16string keyPath, CThumbnailOptions& thumbnails)
    : COptionsTemplate(std::move(keyPath)), m_thumbnails(&thumbnails)
{
    Load();
}

COnlineThumbnailOptions::~COnlineThumbnailOptions() = default;

void COnlineThumbnailOptions::Load() {}

void COnlineThumbnailOptions::Save() {}

void COnlineThumbnailOptions::SetDefaults() {}
