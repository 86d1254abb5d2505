// Feeds arbitrary bytes to the ".rpp" check (size, UTF-8, settings parse) and, as a clipboard
// item, to the develop-settings clipboard reader; every text that comes through goes to the develop
// settings parser, whose refusal must leave the block whole and whose result must write the same
// text again after a second read.

#include "filemodel/DevelopSettingsExchange.h"
#include "imaging/DevelopSettingsText.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void CheckDevelopParser(std::u16string_view text)
{
    CDevelopParams params(0);
    std::u16string before;
    WriteAllDevelopSettings(params, before);
    DevelopGroupMask mask;
    mask.Crop = 1;
    if (ParseDevelopSettingsGroups(text, params, mask) == 0) {
        std::u16string after;
        WriteAllDevelopSettings(params, after);
        if (after != before || mask.ToBits() != (1ull << 21))
            std::abort();
        return;
    }
    if ((mask.ToBits() & ~DevelopGroupMask::kUsedBits) != 0)
        std::abort();
    std::u16string written;
    WriteDevelopSettings(params, mask, written);
    CDevelopParams again(0);
    DevelopGroupMask againMask;
    if (ParseDevelopSettingsGroups(written, again, againMask) != 1)
        std::abort();
    std::u16string rewritten;
    WriteDevelopSettings(again, mask, rewritten);
    if (rewritten != written)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::u16string text;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (orquil::develop::DecodeRppBytes(bytes, text) == orquil::develop::RppReadResult::Ok) {
        CDevelopParams geometry(0);
        DevelopGroupMask groups;
        if (text.empty() || !ParseDevelopSettingsGroups(text, geometry, groups))
            std::abort();
        CheckDevelopParser(text);
    }
    const std::u16string pasted = orquil::develop::DevelopSettingsFromClipboardBytes(data, size);
    if (pasted.size() * 2 >= size + 1 && size != 0)
        std::abort();
    CDevelopParams geometry(0);
    DevelopGroupMask groups;
    ParseDevelopSettingsGroups(pasted, geometry, groups);
    CheckDevelopParser(pasted);
    return 0;
}
