#pragma once
// Language-bundle texts that several print windows share.

#include "platform/base/WinTypes.h"
#include "platform/lang/LanguageBundle.h"

#include <QString>

namespace orquil::print {

inline constexpr UINT IDS_POSITION_FIRST = 13320; ///< the nine places, top left to bottom right
inline constexpr UINT IDS_PAGE_TOKEN = 13348;     ///< the page-number field of headers and footers
inline constexpr UINT IDS_PAGES_TOKEN = 13349;    ///< the page-count field

/// A bundle text, or the fallback when the bundle has none.
inline QString PrintText(UINT id, const char* fallback)
{
    const std::u16string text = orquil::lang::LoadString(id);
    return text.empty() ? QString::fromUtf8(fallback) : QString::fromStdU16String(text);
}

} // namespace orquil::print
