/*
 * Maps element names to new exchange objects and colour labels to their user names and back. The
 * factories keep no state, while the label mapper answers from the names last given to LoadNames.
 */
#include "app/StandInShellFactories.h"

#include "platform/base/Text.h"

std::unique_ptr<CXMLElement> OrquilStatesFactory::CreateElement(std::u16string_view) const
{
    return nullptr;
}

std::unique_ptr<CXMLElement> ZELXMLDBFactory::CreateElement(std::u16string_view name) const
{
    if (name == u"Keyword" || name == u"Category")
        return std::make_unique<CXMLElement>();
    if (name == u"FolderRoot")
        return std::make_unique<CXMLFolderRoot>();
    if (name == u"Asset")
        return std::make_unique<CXMLAsset>();
    return nullptr;
}

void CColorLabelMapper::LoadNames(const std::array<std::u16string, 5>& names)
{
    m_names = names;
    m_loaded = true;
}

int CColorLabelMapper::GetLabelIndex(std::u16string_view name) const
{
    if (name.empty())
        return 0;
    // Before loading, the loop does not run and a non-empty name gives -1. Unnamed labels are
    // skipped; a match at i = 2 is label 3, and of two equal names the lower label wins.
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

OrquilStatesFactory& GetOrquilStatesFactory()
{
    // Built at the first call and shared by every later one.
    static OrquilStatesFactory factory;
    return factory;
}

ZELXMLDBFactory& GetZELXMLDBFactory()
{
    static ZELXMLDBFactory factory;
    return factory;
}

CColorLabelMapper& GetColorLabelMapper()
{
    static CColorLabelMapper mapper;
    return mapper;
}
