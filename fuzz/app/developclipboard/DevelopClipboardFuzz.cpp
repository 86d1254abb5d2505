// A develop settings block pasted from the clipboard may come from any program, of any size: the
// reader must never read outside it, and whatever it accepts must travel back unchanged.

#include "core/vocabulary/DevelopSettingsClipboard.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto text = ReadDevelopSettingsBlock(data, size);
    if (!text)
        return 0;
    const std::vector<BYTE> again = MakeDevelopSettingsBlock(*text);
    if (again.size() != 2 * (text->size() + 1) || ReadDevelopSettingsBlock(again.data(), again.size()) != text)
        std::abort();
    return 0;
}
