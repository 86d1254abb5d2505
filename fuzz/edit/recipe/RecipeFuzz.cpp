// Reads any bytes as a recipe file does (UTF-16LE characters), replays what loads on a small
// picture, and writes the steps back: nothing crashes or hangs, the picture handed in is never
// changed, and what a loaded list writes reads back as the same number of steps.

#include "edit/operations/Recipes.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const CDIBPtr picture = [] {
        CDIBFactory::CreateInstance();
        CDIBPtr image = CDIBFactory::Acquire()->GetDIB(6, 4, 24);
        std::memset(image->GetBits(), 90, image->GetImageSize());
        return image;
    }();
    std::u16string text(size / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    OperationList list;
    if (!ReadRecipeOperations(text, list))
        return 0;
    std::vector<CEditingOperation*> raw;
    for (const auto& op : list)
        raw.push_back(op.get());
    (void)RunEditingScript(picture, raw);
    for (std::size_t i = 0; i < picture->GetImageSize(); ++i) {
        if (picture->GetBits()[i] != 90)
            std::abort();
    }
    OperationList again;
    if (!ReadRecipeOperations(WriteRecipeText(raw), again) || again.size() != list.size())
        std::abort();
    return 0;
}
