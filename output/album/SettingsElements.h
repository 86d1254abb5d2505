#pragma once
// Element contents the settings file, the style description and the page document share.

#include "output/album/CSettings.h"
#include "core/XmlDocument.h"

#include <optional>

namespace album {

/// "%02X%02X%02X" of red, green, blue.
std::u16string ColorText(COLORREF color);
/// Three two-digit hexadecimal fields; nothing when they are not there.
std::optional<COLORREF> ParseColor(const std::u16string& text);

/// "#id" for a description with an id, else its text.
std::u16string StoredDescription(const std::u16string& text, std::int32_t id);

void AppendColorContent(orquil::xml::Node* element, const CColorSetting& color);
void AppendFontContent(orquil::xml::Node* element, const CFontSetting& font);
/// Nothing when a required value is missing or malformed.
std::optional<CColorSetting> ReadColor(const orquil::xml::Node* element);
std::optional<CFontSetting> ReadFont(const orquil::xml::Node* element);

/// The header/footer block; dateText and imagePath replace the stored ones (the page document's
/// form) when given.
void AppendHeaderFooter(orquil::xml::Node* element, const CHeaderFooterSetting& block,
                        const std::u16string* dateText = nullptr, const std::u16string* imagePath = nullptr);

} // namespace album
