// The start-up pages' links come from HTML files anyone can edit: reading them must take any
// text, of any length, without reading outside it, and give a page only from digits.

#include "shell/startup/StartupLinks.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The text as UTF-16 code units, odd bytes and lone surrogates included.
    std::u16string text(size / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));

    if (const auto link = ParseStartupMenuLink(text)) {
        if (link->page < 0 || link->page > 9999 || link->panel < 0 || link->panel > 9999)
            std::abort();
    }
    ClassifyStartupPageLink(text);
    IsStartupLink(text);
    // The same text as a menu page and as the address that fills it.
    const std::u16string filled = FillStartupMenuMarkers(text, text);
    (void)filled;
    FillStartupMenuMarkers(u"{founddb}{pagenum}{viewer}", text);
    return 0;
}
