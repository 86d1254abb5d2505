#include "shell/services/StandInShellFactories.h"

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

OrquilStatesFactory& GetOrquilStatesFactory()
{
    static OrquilStatesFactory factory;
    return factory;
}

ZELXMLDBFactory& GetZELXMLDBFactory()
{
    static ZELXMLDBFactory factory;
    return factory;
}
