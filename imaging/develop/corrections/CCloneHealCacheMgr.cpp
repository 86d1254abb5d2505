#include "imaging/develop/corrections/CCloneHealCacheMgr.h"

#include "imaging/CDevelopParams.h"

CCloneHealCacheMgr::~CCloneHealCacheMgr() = default;

std::u16string CCloneHealCacheMgr::GetStroke(int index) const
{
    return index < 0 ? std::u16string() : GetStroke(static_cast<std::size_t>(index));
}

std::u16string CCloneHealCacheMgr::GetStroke(std::size_t index) const
{
    return index < m_strokes.size() ? m_strokes[index] : std::u16string();
}

void CCloneHealCacheMgr::SetStroke(std::size_t index, std::u16string text)
{
    if (index >= m_strokes.size())
        m_strokes.resize(index + 1);
    m_strokes[index] = std::move(text);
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
        if (!m_strokes[i].empty() && m_strokes[i] != (*current)[i]) {
            Clear();
            return;
        }
    }
}

void CCloneHealCacheMgr::Update(const CDevelopParams& settings)
{
    Revalidate(&settings.CloneHeal.strokes);
}
