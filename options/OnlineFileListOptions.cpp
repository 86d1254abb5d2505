#include "options/OnlineFileListOptions.h"

#include "options/OptionValueTable.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <numeric>
#include <utility>

namespace {

const std::array<OnlineColumnInfo, 4> kDefaultOnlineColumns{{{4, 1, 100}, {9, 1, 100}, {10, 1, 100}, {47, 3, 100}}};

/// "OflColumn07_Width", "OflColumnOrder_03".
std::u16string OnlineColumnValueName(const char* pattern, int index)
{
    char name[64];
    std::snprintf(name, sizeof name, pattern, index);
    std::u16string text;
    for (const char* p = name; *p; ++p)
        text += char16_t(*p);
    return text;
}

bool HasOnlineColumnValue(CRegistrySettings& settings, const std::u16string& name)
{
    DWORD size = 0;
    return settings.ReadValue(name.c_str(), nullptr, &size) == ERROR_SUCCESS;
}

} // namespace

COnlineFileListOptions::COnlineFileListOptions(std::u16string keyPath, LockedSharedRef<CFileListOptions> fileList)
    : COptionsTemplate(std::move(keyPath)), m_fileList(std::move(fileList))
{
    Load();
}

COnlineFileListOptions::~COnlineFileListOptions()
{
    Save();
}

void COnlineFileListOptions::Load()
{
    CRegistrySettings settings;
    settings.Open(GetRootKey(), GetKeyPath().c_str());
    OflSortField = DWORD(settings.ReadInt(u"OflSortField", 4));
    OflSortOrder = settings.ReadInt(u"OflSortOrder", 1) != 0;
    OflViewMode = DWORD(settings.ReadInt(u"OflViewMode", 0));
    OflShowDataTransferWarning = settings.ReadInt(u"OflShowDataTransferWarning", 1) != 0;
    OflImageHighlighting = DWORD(settings.ReadInt(u"OflImageHighlighting", 0));

    m_columns.clear();
    m_columnOrder.clear();
    const std::int32_t count = std::min(settings.ReadInt(u"OflColumnCount", 0), orquil::options::kMaxStoredListItems);
    for (int n = 0; n < count; ++n) {
        const std::u16string tagName = OnlineColumnValueName("OflColumn%02d_Tag", n);
        if (!HasOnlineColumnValue(settings, tagName))
            break;
        OnlineColumnInfo column;
        column.tag = settings.ReadInt(tagName.c_str(), -1);
        column.group = settings.ReadInt(OnlineColumnValueName("OflColumn%02d_Group", n).c_str(), -1);
        column.width = settings.ReadInt(OnlineColumnValueName("OflColumn%02d_Width", n).c_str(), 0);
        m_columns.push_back(column);
    }
    for (std::size_t n = 0; n < m_columns.size(); ++n)
        m_columnOrder.push_back(settings.ReadInt(OnlineColumnValueName("OflColumnOrder_%02d", int(n)).c_str(), 0));
    // An order with repeats or strays from a hand edit becomes the plain order.
    if (!orquil::options::IsPermutation(m_columnOrder))
        std::iota(m_columnOrder.begin(), m_columnOrder.end(), 0);

    if (m_columns.empty()) {
        m_columns.assign(kDefaultOnlineColumns.begin(), kDefaultOnlineColumns.end());
        m_columnOrder = {0, 1, 2, 3};
    }
}

void COnlineFileListOptions::Save()
{
    CRegistrySettings settings;
    settings.Open(GetRootKey(), GetKeyPath().c_str());
    settings.SkipUnchangedWrites();
    settings.WriteInt(u"OflSortField", std::int32_t(OflSortField));
    settings.WriteInt(u"OflSortOrder", OflSortOrder ? 1 : 0);
    settings.WriteInt(u"OflViewMode", std::int32_t(OflViewMode));
    settings.WriteInt(u"OflShowDataTransferWarning", OflShowDataTransferWarning ? 1 : 0);
    settings.WriteInt(u"OflImageHighlighting", std::int32_t(OflImageHighlighting));
    settings.WriteInt(u"OflColumnCount", std::int32_t(m_columns.size()));
    for (std::size_t n = 0; n < m_columns.size(); ++n) {
        settings.WriteInt(OnlineColumnValueName("OflColumn%02d_Tag", int(n)).c_str(), m_columns[n].tag);
        settings.WriteInt(OnlineColumnValueName("OflColumn%02d_Group", int(n)).c_str(), m_columns[n].group);
        settings.WriteInt(OnlineColumnValueName("OflColumn%02d_Width", int(n)).c_str(), m_columns[n].width);
    }
    for (std::size_t n = 0; n < m_columnOrder.size(); ++n)
        settings.WriteInt(OnlineColumnValueName("OflColumnOrder_%02d", int(n)).c_str(), m_columnOrder[n]);
}

void COnlineFileListOptions::SetDefaults()
{
    OflSortField = 4;
    OflSortOrder = true;
    OflViewMode = 0;
    OflShowDataTransferWarning = true;
    OflImageHighlighting = 0;
}

std::optional<OnlineColumnInfo> COnlineFileListOptions::GetColumn(int index) const
{
    if (index < 0 || std::size_t(index) >= m_columns.size())
        return std::nullopt;
    return m_columns[std::size_t(index)];
}

void COnlineFileListOptions::SetColumnWidth(int index, std::int32_t width)
{
    if (index >= 0 && std::size_t(index) < m_columns.size())
        m_columns[std::size_t(index)].width = width;
}

bool COnlineFileListOptions::SetColumnOrder(const std::vector<std::int32_t>& order)
{
    if (order.size() != m_columns.size())
        return false;
    m_columnOrder = order;
    return true;
}

template <class Read> DWORD COnlineFileListOptions::ReadFileList(Read read) const
{
    auto guard = m_fileList.GetGuard();
    const CFileListOptions* fileList = guard.Lock();
    return fileList ? read(*fileList) : 0;
}

DWORD COnlineFileListOptions::GetShowGrid() const
{
    return ReadFileList([](const CFileListOptions& f) { return f.ShowGrid; });
}

DWORD COnlineFileListOptions::GetHighlightSortColumn() const
{
    return ReadFileList([](const CFileListOptions& f) { return f.HighlightSortColumn; });
}

DWORD COnlineFileListOptions::GetFullRowSelect() const
{
    return ReadFileList([](const CFileListOptions& f) { return f.FullRowSelect; });
}
