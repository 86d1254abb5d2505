// Reads any text as a selection mask, the way recipes and undo entries hand it over: the reader may
// give null or a mask, never write past it; a mask it gives writes back and reads back the same.

#include "edit/SelectionMaskText.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool started = [] {
        CDIBFactory::CreateInstance();
        return true;
    }();
    (void)started;
    std::u16string text;
    text.reserve(size);
    for (std::size_t i = 0; i < size; ++i)
        text.push_back(static_cast<char16_t>(data[i]));
    const CDIBPtr mask = RleTextToMask(text);
    if (!mask.IsValid())
        return 0;
    std::u16string written;
    if (!MaskToRleText(mask, written))
        std::abort();
    const CDIBPtr again = RleTextToMask(written);
    if (!again.IsValid() || again->GetImageSize() != mask->GetImageSize() ||
        std::memcmp(again->GetBits(), mask->GetBits(), mask->GetImageSize()) != 0)
        std::abort();
    return 0;
}
