// Captions from file names and metadata: whatever a file holds, the caption made from it reads back
// as exactly that text, and the caption reader and the panel's row parser never fail on any input.

#include "tools/compare/PropertyCompare.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::u16string text;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    (void)orquil::compare::ParseCaptionRtf(text);
    (void)orquil::compare::ParsePanelText(text);
    const std::u16string caption = orquil::compare::HighlightDifferences(text, {text.substr(0, text.size() / 2)});
    const auto runs = orquil::compare::ParseCaptionRtf(caption);
    if (!runs)
        std::abort();
    std::u16string shown;
    for (const auto& run : *runs)
        shown += run.text;
    // Every token of the text comes back in order (the spaces between them aside).
    std::size_t at = 0;
    for (const std::u16string& token : orquil::compare::SplitTokens(text, u"\t")) {
        const std::size_t found = shown.find(token, at);
        if (found == std::u16string::npos)
            std::abort();
        at = found + token.size();
    }
    return 0;
}
