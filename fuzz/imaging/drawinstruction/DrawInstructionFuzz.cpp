// Feeds arbitrary bytes, as UTF-16 units, to the text reader of every kind of drawing instruction:
// a text that reads writes a text that reads back to the same text.

#include "imaging/filters/effects/DrawingInstructions.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::u16string text(size / 2, u'\0');
    std::memcpy(text.data(), data, text.size() * 2);
    std::unique_ptr<DrawingInstruction> kinds[] = {
        std::make_unique<CLineInstructions>(), std::make_unique<CEllipseInstructions>(),
        std::make_unique<CRectangleInstructions>(), std::make_unique<CGradientInstructions>(false),
        std::make_unique<CGradientInstructions>(true), std::make_unique<CPolygonInstructions>(),
        std::make_unique<CBezierInstructions>()};
    for (auto& kind : kinds) {
        if (!kind->FromText(text))
            continue;
        const std::u16string written = kind->ToText();
        if (!kind->FromText(written) || kind->ToText() != written)
            std::abort();
    }
    return 0;
}
