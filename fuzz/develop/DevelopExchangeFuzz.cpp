// Feeds arbitrary bytes to the ".rpp" check (size, UTF-8, settings parse) and, as a clipboard
// item, to the develop-settings clipboard reader; a text that passes must parse again.

#include "filemodel/DevelopGeometryStandIn.h"
#include "filemodel/DevelopSettingsExchange.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::u16string text;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (orquil::develop::DecodeRppBytes(bytes, text) == orquil::develop::RppReadResult::Ok) {
        orquil::standin::DevelopGeometry geometry;
        if (text.empty() || !orquil::standin::ParseDevelopSettingsGroups(text, geometry))
            std::abort();
    }
    const std::u16string pasted = orquil::develop::DevelopSettingsFromClipboardBytes(data, size);
    if (pasted.size() * 2 >= size + 1 && size != 0)
        std::abort();
    orquil::standin::DevelopGeometry geometry;
    orquil::standin::ParseDevelopSettingsGroups(pasted, geometry);
    return 0;
}
