// Feeds arbitrary UTF-16 text to the rich-text subset reader (unterminated groups, huge "\u"
// numbers, deep nesting) and the writer's text of the runs back to the reader: neither may crash,
// hang or read outside the text.

#include "platform/widgets/RichTextSubset.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::u16string text(size / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    const auto runs = orquil::widgets::ParseRichTextSubset(text);
    const std::u16string written = orquil::widgets::WriteRichTextSubset(runs);
    std::size_t total = 0;
    for (const auto& run : orquil::widgets::ParseRichTextSubset(written))
        total += run.text.size();
    volatile std::size_t keep = total;
    (void)keep;
    return 0;
}
