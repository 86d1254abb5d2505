/*
 * Converts stored metadata bytes and resource strings to the program's UTF-8 and UTF-16 text, and
 * writes text into fixed buffers. Text of uncertain encoding goes through IsValidUtf8 first, and
 * ExifTextToUtf8 falls back to a code page table only when that check fails. The buffer functions
 * refuse a null or zero-sized buffer and otherwise leave a terminated string, even on failure. The
 * functions keep no state between calls.
 */
#include "metadata/MetadataText.h"

#include "platform/base/Text.h"
#include "platform/base/TextFormat.h"
#include "platform/lang/LanguageBundle.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iconv.h>

namespace orquil::metadata {

int LoadResourceText(HINSTANCE module, UINT id, char16_t* buffer, int room)
{
    if (buffer == nullptr || room <= 0)
        return 0;
    const int copied = LoadStringW(module, id, buffer, room);
    // A missing string leaves the buffer empty rather than holding its former content, so callers
    // may use it without testing the result.
    if (copied <= 0)
        buffer[0] = 0;
    return std::max(copied, 0);
}

std::u16string AnsiToWide(std::string_view text)
{
    return orquil::text::Utf8ToUtf16(text);
}

std::string WideToAnsi(std::u16string_view text)
{
    return orquil::text::Utf16ToUtf8(text);
}

bool IsValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Builds the code point while checking the bytes: E2 82 AC starts with 2, then becomes
        // 0x82 and finally 0x20AC.
        std::size_t length = 0;
        std::uint32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
        } else {
            return false;
        }
        // A character cut off by the end of the text makes the whole text invalid, and this test
        // also keeps the loop below within the view.
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // No overlong forms, no surrogates, nothing past U+10FFFF.
        if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

std::string ExifTextToUtf8(std::string_view text)
{
    // Plain ASCII passes here too. A lone byte E9 fails, since its two continuation bytes are
    // absent, and becomes U+00E9 below.
    if (IsValidUtf8(text))
        return std::string(text);
    // Windows-1252; its five unassigned bytes come out as U+FFFD.
    static constexpr char16_t kHigh[32] = {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    std::u16string wide;
    wide.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Only 0x80 to 0x9F need the table; the other byte values equal their Unicode code points.
        wide += byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : static_cast<char16_t>(byte);
    }
    return orquil::text::Utf16ToUtf8(wide);
}

std::u16string ExifTextToWide(std::string_view text)
{
    return orquil::text::Utf8ToUtf16(ExifTextToUtf8(text));
}

std::u16string ShiftJisToWide(std::string_view text)
{
    iconv_t converter = iconv_open("UTF-16LE", "CP932");
    if (converter == reinterpret_cast<iconv_t>(-1))
        return {};
    std::string input(text);
    // A CP932 character takes one or two bytes and gives one UTF-16 unit, so one unit per input
    // byte is enough. The extra unit keeps the buffer non-empty for empty input.
    std::u16string output(text.size() + 1, u'\0');
    char* in = input.data();
    std::size_t inLeft = input.size();
    char* out = reinterpret_cast<char*>(output.data());
    std::size_t outLeft = output.size() * sizeof(char16_t);
    const std::size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
    // Closed before the result is tested, so the failure path releases the converter as well.
    iconv_close(converter);
    if (result == static_cast<std::size_t>(-1))
        return {};
    // outLeft counts bytes. Two double-byte characters are 4 input bytes and a 5-unit buffer; 6 of
    // its 10 bytes stay unused, so 5 - 3 = 2 units remain.
    output.resize(output.size() - outLeft / sizeof(char16_t));
    // iconv writes UTF-16LE bytes; the program's text is little-endian already.
    return output;
}

std::size_t Utf8PrefixLength(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit)
        return text.size();
    // text[limit] exists because the text is longer than limit. For bytes 61 C3 A9 and limit 2, A9
    // is a continuation byte, so the length steps back to 1 and C3 is dropped as well.
    std::size_t length = limit;
    // Step back over continuation bytes to the lead byte of the cut character, then drop it.
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    return length;
}

std::string_view BoundedText(const void* bytes, std::size_t count)
{
    if (bytes == nullptr)
        return {};
    const char* text = static_cast<const char*>(bytes);
    // The view points into the caller's bytes, which must outlive it.
    return std::string_view(text, strnlen(text, count));
}

void CopyTextWithin(char16_t* buffer, int room, std::u16string_view text)
{
    if (buffer == nullptr || room <= 0)
        return;
    const std::size_t length = std::min(text.size(), static_cast<std::size_t>(room - 1));
    std::copy_n(text.data(), length, buffer);
    buffer[length] = 0;
}

int FormatBounded(char16_t* buffer, std::size_t capacity, const char16_t* format, ...)
{
    if (buffer == nullptr || capacity == 0)
        return -1;
    std::u16string text;
    va_list args;
    va_start(args, format);
    const bool formatted = orquil::text::FormatV(text, format, args);
    va_end(args);
    // A text exactly as long as the capacity is refused too, as the terminator would not fit.
    // Formatting into a string first means no partial text reaches the buffer.
    if (!formatted || text.size() >= capacity) {
        buffer[0] = 0;
        return -1;
    }
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = 0;
    return static_cast<int>(text.size());
}

int FormatBoundedNarrow(char* buffer, std::size_t capacity, const char* format, ...)
{
    if (buffer == nullptr || capacity == 0)
        return -1;
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, capacity, format, args);
    va_end(args);
    // vsnprintf answers the length it wanted to write, so a result of capacity or more means the
    // text was cut.
    if (written < 0 || static_cast<std::size_t>(written) >= capacity) {
        buffer[0] = 0;
        return -1;
    }
    return written;
}

} // namespace orquil::metadata
