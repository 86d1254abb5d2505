// Feeds arbitrary bytes to the clipboard picture import as another program's packed DIB and
// touches every pixel byte of the buffer it makes.

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/ClipboardImage.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CDIBFactory::CreateInstance();
    CDIBPtr dib = DIBFromClipboardBlock(data, size);
    if (dib) {
        unsigned sum = 0;
        const std::size_t rowBytes = (static_cast<std::size_t>(dib->GetWidth()) * dib->GetBitCount() + 7) / 8;
        for (int y = 0; y < dib->GetHeight(); ++y)
            for (std::size_t i = 0; i < rowBytes; ++i)
                sum += dib->GetScanLine(y)[i];
        volatile unsigned keep = sum;
        (void)keep;
    }
    return 0;
}
