#pragma once
// Element contents the settings file, the style description and the page document share.

#include "output/album/CSettings.h"

#include <xercesc/dom/DOM.hpp>

#include <optional>

namespace album {

/// "%02X%02X%02X" of red, green, blue.
std::u16string ColorText(COLORREF color);
/// Three two-digit hexadecimal fields; nothing when they are not there.
std::optional<COLORREF> ParseColor(const std::u16string& text);

/// "#id" for a description with an id, else its text.
std::u16string StoredDescription(const std::u16string& text, std::int32_t id);

void AppendColorContent(XERCES_CPP_NAMESPACE::DOMElement* element, const CColorSetting& color);
void AppendFontContent(XERCES_CPP_NAMESPACE::DOMElement* element, const CFontSetting& font);
/// Nothing when a required value is missing or malformed.
std::optional<CColorSetting> ReadColor(const XERCES_CPP_NAMESPACE::DOMElement* element);
std::optional<CFontSetting> ReadFont(const XERCES_CPP_NAMESPACE::DOMElement* element);

/// The header/footer block; dateText and imagePath replace the stored ones (the page document's
/// form) when given.
void AppendHeaderFooter(XERCES_CPP_NAMESPACE::DOMElement* element, const CHeaderFooterSetting& block,
                        const std::u16string* dateText = nullptr, const std::u16string* imagePath = nullptr);

} // namespace album
