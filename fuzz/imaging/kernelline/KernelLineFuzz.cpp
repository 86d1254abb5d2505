// Feeds arbitrary bytes, as UTF-16 units, to the convolution kernel line reader: a refused line
// leaves the record as it was; an accepted one holds a size of 0, 1, 3, 5 or 7 and a terminated name,
// and writes a line that reads back to the same record.

#include "imaging/filters/blur/KernelConvolution.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::u16string text(size / 2, u'\0');
    std::memcpy(text.data(), data, text.size() * 2);

    const ConvolutionKernel before = NamedKernel(17);
    ConvolutionKernel kernel = before;
    if (ParseConvolutionKernelText(text, kernel) == 0) {
        if (!(kernel == before))
            std::abort();
        return 0;
    }
    if (kernel.Size != 0 && kernel.Size != 1 && kernel.Size != 3 && kernel.Size != 5 && kernel.Size != 7)
        std::abort();
    if (kernel.Name.back() != u'\0' || kernel.Number != before.Number)
        std::abort();
    char16_t line[1024];
    if (FormatConvolutionKernelText(line, std::size(line), kernel) != 1)
        std::abort();
    ConvolutionKernel again = before;
    if (ParseConvolutionKernelText(line, again) != 1)
        std::abort();
    // The name read stops at a comma, so the whole record reads back, an empty name too.
    if (!(again == kernel))
        std::abort();
    return 0;
}
