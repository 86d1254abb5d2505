/*
 * The shared file-list reference is stored before the constructor body calls Load, so Load can
 * already rely on m_fileList.
 */
#include "app/options/OnlineFileListOptions.h"

#include <utility>

COnlineFileListOptions::COnlineFileListOptions(std::u16string keyPath, LockedSharedRef<CFileListOptions> fileList)
    : COptionsTemplate(std::move(keyPath)), m_fileList(std::move(fileList))
{
    Load();
}

COnlineFileListOptions::~COnlineFileListOptions() = default;

void COnlineFileListOptions::Load() {}

void COnlineFileListOptions::Save() {}

void COnlineFileListOptions::SetDefaults() {}
