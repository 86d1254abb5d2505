#include "edit/pages/PageStrings.h"

#include "platform/lang/LanguageBundle.h"

#include <string>

namespace orquil::pages {

std::u16string PageString(int id)
{
    std::u16string text = orquil::lang::LoadString(static_cast<UINT>(id));
    if (text.empty()) {
        // A missing text shows its number, so that it is found and added.
        for (char c : "#" + std::to_string(id))
            text.push_back(static_cast<char16_t>(c));
    }
    return text;
}

std::u16string FormatPageString(int id, const std::u16string& argument)
{
    std::u16string text = PageString(id);
    if (const std::size_t at = text.find(u"%s"); at != std::u16string::npos)
        text.replace(at, 2, argument);
    return text;
}

} // namespace orquil::pages
