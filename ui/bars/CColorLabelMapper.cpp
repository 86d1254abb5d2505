#include "ui/bars/CColorLabelMapper.h"

#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"

namespace {
// The names of colour labels 1 to 5.
constexpr std::array<UINT, 5> kLabelNameStrings{22324, 22325, 22326, 22327, 22328};
} // namespace

void CColorLabelMapper::LoadNames(const std::array<std::u16string, 5>& names)
{
    m_names = names;
    m_loaded = true;
}

bool CColorLabelMapper::LoadNamesFromBundle()
{
    std::array<std::u16string, 5> names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        names[i] = orquil::lang::LoadString(kLabelNameStrings[i]);
        if (names[i].empty())
            return false;
    }
    LoadNames(names);
    return true;
}

void CColorLabelMapper::Clear()
{
    m_names = {};
    m_loaded = false;
}

int CColorLabelMapper::GetLabelIndex(std::u16string_view name) const
{
    if (name.empty())
        return 0;
    for (std::size_t i = 0; m_loaded && i < m_names.size(); ++i) {
        if (!m_names[i].empty() && orquil::text::EqualsNoCase(name, m_names[i]))
            return static_cast<int>(i) + 1;
    }
    return -1;
}

std::u16string CColorLabelMapper::GetLabelName(int index) const
{
    if (!m_loaded || index < 1 || index > 5)
        return {};
    return m_names[static_cast<std::size_t>(index - 1)];
}

CColorLabelMapper& GetColorLabelMapper()
{
    static CColorLabelMapper mapper;
    return mapper;
}
