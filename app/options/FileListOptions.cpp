/*
 * The header's initial values are set before the constructor calls Load, including the -1 rating
 * filter for none.
 */
#include "app/options/FileListOptions.h"

#include <utility>

CFileListOptions::CFileListOptions(std::u16string keyPath)
    : COptionsTemplate(std::move(keyPath))
{
    Load();
}

CFileListOptions::~CFileListOptions() = default;

void CFileListOptions::Load() {}

void CFileListOptions::Save() {}

void CFileListOptions::SetDefaults() {}
