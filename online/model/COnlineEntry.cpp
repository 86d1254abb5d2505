#include "online/model/COnlineEntry.h"

COnlineEntry::COnlineEntry(std::u16string path, bool folder)
    : CDirEntry(nullptr, nullptr, DirEntryRefCountPtr(), nullptr, nullptr), m_path(std::move(path)), m_folder(folder)
{
}

std::u16string COnlineEntry::GetPath(bool)
{
    return m_path;
}

std::u16string COnlineEntry::GetName(bool)
{
    const std::size_t slash = m_path.find_last_of(u'\\');
    return slash == std::u16string::npos ? m_path : m_path.substr(slash + 1);
}

bool COnlineEntry::IsFolder(int, bool, bool)
{
    return m_folder;
}

bool COnlineEntry::IsFile(bool)
{
    return !m_folder;
}

DirEntryRefCountPtr COnlineEntry::Make(const std::u16string& path, bool folder)
{
    return DirEntryRefCountPtr(new COnlineEntry(path, folder));
}
