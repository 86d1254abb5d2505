// Feeds arbitrary UTF-16 text to the "=XX" decoder of profile texts: cut sequences, lone "=",
// lead bytes F0 to FD and bad hexadecimal digits must never read past the text. What the encoder
// writes must decode to the text it was given.

#include "core/QuotedUtf8.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::u16string units(size / 2, u'\0');
    if (!units.empty())
        std::memcpy(units.data(), data, units.size() * 2);
    const CString text(std::move(units));
    const CString decoded = DecodeQuotedUtf8(text);
    if (decoded.GetLength() > text.GetLength())
        std::abort();
    // The encoder stops at the first zero; the rest must come back whole.
    const CString upToZero(text.GetString());
    if (DecodeQuotedUtf8(EncodeQuotedUtf8(upToZero)) != upToZero)
        std::abort();
    return 0;
}
