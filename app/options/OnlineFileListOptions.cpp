#include "app/options/OnlineFileListOptions.h"

#include <utility>

COnlineFileListOptions::COnlineFileListOptions(std::u16string keyPath, CFileListOptions& fileList)
    : COptionsTemplate(std::move(keyPath)), m_fileList(&fileList)
{
    Load();
}

COnlineFileListOptions::~COnlineFileListOptions() = default;

void COnlineFileListOptions::Load() {}

void COnlineFileListOptions::Save() {}

void COnlineFileListOptions::SetDefaults() {}
