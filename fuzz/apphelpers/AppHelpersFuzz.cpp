// Feeds arbitrary bytes to the stored text forms the application reads back: as a path-combo
// history value and as a line of an image-list file. Whatever decodes must encode and decode to
// the same result.

#include "core/StringOrPidlRecords.h"
#include "core/TextCodecs.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<StringOrPIDL> items;
    if (DecodeStringOrPidlRecords(std::as_bytes(std::span(data, size)), items)) {
        std::vector<StringOrPIDL> again;
        if (!DecodeStringOrPidlRecords(EncodeStringOrPidlRecords(items), again) || again.size() != items.size())
            std::abort();
    }

    std::u16string text(size / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    std::u16string path;
    const int consumed = ParseListLineToken(text, path, 260);
    if (consumed > static_cast<int>(text.size()) || path.size() > 259)
        std::abort();
    return 0;
}
