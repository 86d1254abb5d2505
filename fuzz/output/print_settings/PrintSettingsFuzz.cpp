// Feeds arbitrary bytes to the stored print settings' readers: the printer's device mode block,
// the custom print sizes and the stored floats. A forged header size or driver-extra length must
// be refused, never read past; garbage sizes must be skipped.

#include "output/print/PrintFormats.h"
#include "output/print/PrintSettings.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace orquil::print;
    if (auto block = DevModeBlock::FromBytes(data, size)) {
        block->SetCopies(1);
        (void)block->DeviceName();
        (void)block->DriverOptions();
        (void)block->PaperSize();
        if (block->Bytes().size() != size || block->Copies() != 1)
            __builtin_trap();
    }
    std::u16string text;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    for (const FullPageFormat& format : ParseCustomFormats(text))
        if (!(format.Width > 0) || !(format.Height > 0))
            __builtin_trap();
    (void)ParseStoredFloat(text);
    const std::u16string narrow(data, data + size);
    (void)ParseCustomFormats(narrow);
    (void)FormatCustomFormats(ParseCustomFormats(narrow));
    return 0;
}
