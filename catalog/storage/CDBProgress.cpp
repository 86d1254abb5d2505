/*
 * Fetches the catalogue's display texts by number, with the caller's own text as fallback, and
 * puts an argument into them.
 */
#include "catalog/storage/CDBProgress.h"

#include "platform/lang/LanguageBundle.h"

std::u16string CatalogText(unsigned id, const char16_t* fallback)
{
    std::u16string text = orquil::lang::LoadString(id);
    return text.empty() ? std::u16string(fallback) : text;
}

std::u16string FormatCatalogText(unsigned id, const char16_t* fallback, const std::u16string& argument)
{
    std::u16string text = CatalogText(id, fallback);
    // Were %1 tried before %1!s!, the text would keep a stray !s!.
    for (std::u16string_view marker : {u"%s", u"%1!s!", u"%1"}) {
        const auto at = text.find(marker);
        if (at != std::u16string::npos)
            return text.replace(at, marker.size(), argument);
    }
    return text;
}
