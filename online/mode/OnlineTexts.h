#pragma once
// A text of the language bundle for the online windows; the English one when no bundle is loaded.

#include "platform/lang/LanguageBundle.h"

#include <QString>

inline QString OnlineText(unsigned id, const char* fallback)
{
    const std::u16string text = orquil::lang::LoadString(id);
    return text.empty() ? QString::fromLatin1(fallback) : QString::fromStdU16String(text);
}
