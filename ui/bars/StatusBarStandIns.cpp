#include "ui/bars/StatusBarStandIns.h"

#include <QString>

namespace {

std::array<std::u16string, 5>& LabelNames()
{
    static std::array<std::u16string, 5> names;
    return names;
}

} // namespace

void CThumbnailInfoTips::Show(const std::u16string& text, const DirEntryRefCountPtr& entry, QPoint screenPoint)
{
    m_text = text;
    m_entry = entry;
    m_point = screenPoint;
    m_visible = true;
    ++m_shows;
}

void CThumbnailInfoTips::Hide()
{
    m_visible = false;
}

int CColorLabelMapper::GetLabelIndex(const std::u16string& name)
{
    if (name.empty())
        return 0;
    const QString wanted = QString::fromStdU16String(name);
    const std::array<std::u16string, 5>& names = LabelNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!names[i].empty() && QString::fromStdU16String(names[i]).compare(wanted, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i) + 1;
    }
    return -1;
}

void CColorLabelMapper::SetLabelNames(const std::array<std::u16string, 5>& names)
{
    LabelNames() = names;
}
