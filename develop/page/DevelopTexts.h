#pragma once
// Texts of the develop page's controls from the language bundle, with the English text for a
// bundle that lacks them.

#include "platform/base/WinTypes.h"
#include "platform/lang/LanguageBundle.h"

#include <QString>

#include <string>

inline std::u16string DevelopText(UINT id, const char16_t* fallback)
{
    std::u16string text = orquil::lang::LoadString(id);
    return text.empty() ? std::u16string(fallback) : text;
}

inline QString DevelopQText(UINT id, const char16_t* fallback)
{
    return QString::fromStdU16String(DevelopText(id, fallback));
}
