#pragma once
// Small helpers the geometry pages share: titles, factory presets and parameter texts.

#include "edit/pages/PageStrings.h"
#include "edit/pages/PageTypes.h"
#include "imaging/CEITCCXMLParser.h"

#include <algorithm>
#include <string>

namespace orquil::geometry {

inline void CopyTitle(PageInfo& info, const std::u16string& title)
{
    const std::size_t count = std::min<std::size_t>(title.size(), 255);
    std::copy_n(title.begin(), count, info.title);
    info.title[count] = 0;
}

inline std::u16string WriteParameters(CEITCCXMLParser& parser)
{
    std::u16string text;
    parser.Write(text);
    return text;
}

/// A factory preset: its name, its byte count with the terminating NUL, its text.
inline void HandPreset(IDefaultConfigListSet& list, int nameId, const std::u16string& text)
{
    list.AddDefaultConfig(orquil::pages::PageString(nameId), static_cast<int>((text.size() + 1) * 2), text);
}

inline int ReadIntOr(CEITCCXMLParser& parser, std::u16string_view id, int fallback)
{
    std::int32_t value = fallback;
    parser.ReadInt(id, value);
    return value;
}

} // namespace orquil::geometry
