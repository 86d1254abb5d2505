/*
 * Finds the cropped and rotated size in develop settings by a plain text search for two int
 * elements, without an XML parser.
 */
#include "imageio/RAWRenderSettings.h"

#include <charconv>
#include <string>

namespace {

/// The value of <int id="name">value</int>; 0 when absent or not a number.
std::int32_t ReadIntElement(std::u16string_view text, std::u16string_view name)
{
    const std::u16string needle = u"id=\"" + std::u16string(name) + u"\"";
    std::size_t position = 0;
    while ((position = text.find(needle, position)) != std::u16string_view::npos) {
        const std::size_t open = text.rfind(u'<', position);
        const std::size_t close = text.find(u'>', position);
        // Moves past this match before any continue, so the loop always advances.
        position += needle.size();
        if (open == std::u16string_view::npos || close == std::u16string_view::npos ||
            text.substr(open + 1, 3) != u"int")
            continue;
        std::string digits;
        // Blanks are dropped, and another character gives 0. For example, "> 4000 <" collects
        // "4000" and returns 4000, while "40.5" returns 0.
        for (std::size_t i = close + 1; i < text.size() && text[i] != u'<'; ++i) {
            const char16_t c = text[i];
            if ((c >= u'0' && c <= u'9') || c == u'-')
                digits.push_back(static_cast<char>(c));
            else if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')
                return 0;
        }
        std::int32_t value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // The whole text must be consumed: "12-3" stops at the minus and gives 0, as do an empty
        // element and an overflow.
        return error == std::errc() && end == digits.data() + digits.size() ? value : 0;
    }
    return 0;
}

} // namespace

// Both outputs are overwritten even when the result is false.
bool ReadCroppedRotatedSize(std::u16string_view developSettings, std::int32_t& width, std::int32_t& height)
{
    width = ReadIntElement(developSettings, u"CroppedRotatedWidth");
    height = ReadIntElement(developSettings, u"CroppedRotatedHeight");
    return width != 0 && height != 0;
}
