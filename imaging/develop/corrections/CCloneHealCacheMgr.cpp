#include "imaging/develop/corrections/CCloneHealCacheMgr.h"

CCloneHealCacheMgr::~CCloneHealCacheMgr() = default;

std::u16string CCloneHealCacheMgr::GetStroke(int index) const
{
    if (index < 0 || index >= GetStrokeCount())
        return {};
    return m_strokes[static_cast<std::size_t>(index)];
}

void CCloneHealCacheMgr::Clear()
{
    m_image = CDIBPtr();
    m_strokes.clear();
}

void CCloneHealCacheMgr::Revalidate(const std::vector<std::u16string>* current)
{
    if (!current)
        return;
    if (current->size() < m_strokes.size()) {
        Clear();
        return;
    }
    for (std::size_t i = 0; i < m_strokes.size(); ++i) {
        if (m_strokes[i] != (*current)[i]) {
            Clear();
            return;
        }
    }
}
