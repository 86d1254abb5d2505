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
    const std::size_t slash = m_path.find_last_of(u'/');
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

bool COnlineEntry::GetFileSize(std::uint64_t& size, int)
{
    const std::optional<OnlineEntryFigures> known = GetKnownFigures();
    if (!known)
        return false;
    size = known->fileSize;
    return true;
}

bool COnlineEntry::GetWidth(std::int32_t& width, int)
{
    const std::optional<OnlineEntryFigures> known = GetKnownFigures();
    if (!known)
        return false;
    width = known->width;
    return true;
}

bool COnlineEntry::GetHeight(std::int32_t& height, int)
{
    const std::optional<OnlineEntryFigures> known = GetKnownFigures();
    if (!known)
        return false;
    height = known->height;
    return true;
}

void COnlineEntry::GetImageSize(std::int32_t& width, std::int32_t& height, int& swapped)
{
    const std::optional<OnlineEntryFigures> known = GetKnownFigures();
    width = known ? known->width : 0;
    height = known ? known->height : 0;
    swapped = 0;
}

void COnlineEntry::SetKnownFigures(const OnlineEntryFigures& figures)
{
    std::lock_guard guard(m_figuresLock);
    m_figures = figures;
}

std::optional<OnlineEntryFigures> COnlineEntry::GetKnownFigures() const
{
    std::lock_guard guard(m_figuresLock);
    return m_figures;
}

DirEntryRefCountPtr COnlineEntry::Make(const std::u16string& path, bool folder)
{
    return DirEntryRefCountPtr(new COnlineEntry(path, folder));
}
