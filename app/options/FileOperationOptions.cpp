/*
 * Four independent option groups built the same way: each moves its key path into the base and
 * then calls its own Load. They share no state in this code, so they can be created in any order.
 */
#include "app/options/FileOperationOptions.h"

#include <utility>

CFileOperationOptions::CFileOperationOptions(std::u16string keyPath)
    : COptionsTemplate(std::move(keyPath))
{
    Load();
}

CFileOperationOptions::~CFileOperationOptions() = default;

void CFileOperationOptions::Load() {}

void CFileOperationOptions::Save() {}

void CFileOperationOptions::SetDefaults() {}

CMoveCopyOptions::CMoveCopyOptions(std::u16string keyPath)
    : COptionsTemplate(std::move(keyPath))
{
    // During construction this reaches CMoveCopyOptions::Load even for a derived object, so a
    // class derived from it would have to load its own values.
    Load();
}

CMoveCopyOptions::~CMoveCopyOptions() = default;

void CMoveCopyOptions::Load() {}

void CMoveCopyOptions::Save() {}

void CMoveCopyOptions::SetDefaults() {}

CFolderTreeOptions::CFolderTreeOptions(std::u16string keyPath)
    : COptionsTemplate(std::move(keyPath))
{
    Load();
}

CFolderTreeOptions::~CFolderTreeOptions() = default;

void CFolderTreeOptions::Load() {}

void CFolderTreeOptions::Save() {}

void CFolderTreeOptions::SetDefaults() {}

CSearchOptions::CSearchOptions(std::u16string keyPath)
    : COptionsTemplate(std::move(keyPath))
{
    Load();
}

CSearchOptions::~CSearchOptions() = default;

void CSearchOptions::Load() {}

void CSearchOptions::Save() {}

void CSearchOptions::SetDefaults() {}
