/*
 * Turns a selection mask into run-length text and back. MaskToRleText walks the buffer once and
 * appends a length and a value digit for each run; RleTextToMask takes the size from the header,
 * gets a zeroed mask and fills in the runs until the buffer is full or an item cannot be read.
 * Both go over GetImageSize() bytes, row padding included, so a text fits a buffer with the same
 * row layout.
 */
#include "edit/SelectionMaskText.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"

#include <algorithm>
#include <cstring>

namespace {

void AppendNumber(std::u16string& text, unsigned long long value)
{
    // A 64-bit value has at most 20 digits, so 24 places are enough. The digits come out lowest
    // first and are pushed in reverse; the do loop lets 0 give one digit.
    char16_t digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0)
        text.push_back(digits[--count]);
}

void AppendAscii(std::u16string& text, const char* ascii)
{
    for (; *ascii; ++ascii)
        text.push_back(static_cast<char16_t>(*ascii));
}

// Leading decimal digits of the field, C locale; 0 when it does not start with one, -1 when it
// overflows what any mask could hold. A sign is read so that a negative header is refused.
long long ReadDecimal(std::u16string_view field)
{
    bool negative = false;
    std::size_t at = 0;
    if (at < field.size() && (field[at] == u'-' || field[at] == u'+')) {
        negative = field[at] == u'-';
        ++at;
    }
    long long value = 0;
    for (; at < field.size() && field[at] >= u'0' && field[at] <= u'9'; ++at) {
        // The bound is tested after each digit, so value is at most 2^40 before the multiplication
        // and cannot overflow.
        value = value * 10 + (field[at] - u'0');
        if (value > (1LL << 40))
            return -1;
    }
    return negative ? -value : value;
}

} // namespace

bool MaskToRleText(const CDIBPtr& mask, std::u16string& text)
{
    if (!mask.IsValid() || mask->GetBits() == nullptr || mask->GetWidth() <= 0 || mask->GetHeight() <= 0 ||
        mask->GetBitCount() != 8)
        return false;
    const BYTE* bytes = mask->GetBits();
    const std::size_t size = mask->GetImageSize();
    std::u16string out;
    out.reserve(64);
    AppendAscii(out, "Width=");
    AppendNumber(out, static_cast<unsigned long long>(mask->GetWidth()));
    AppendAscii(out, ",Height=");
    AppendNumber(out, static_cast<unsigned long long>(mask->GetHeight()));
    out.push_back(u',');
    std::size_t at = 0;
    while (at < size) {
        const bool selected = bytes[at] >= 128;
        std::size_t end = at + 1;
        while (end < size && (bytes[end] >= 128) == selected)
            ++end;
        // The value digit follows the length without a separator: 12 selected bytes give "121,", 3
        // unselected ones "30,".
        AppendNumber(out, end - at);
        out.push_back(selected ? u'1' : u'0');
        out.push_back(u',');
        at = end;
    }
    text = std::move(out);
    return true;
}

CDIBPtr RleTextToMask(std::u16string_view text)
{
    const std::size_t widthEq = text.find(u'=');
    if (widthEq == std::u16string_view::npos)
        return {};
    const std::size_t widthEnd = text.find(u',', widthEq);
    if (widthEnd == std::u16string_view::npos)
        return {};
    // The height's key is searched from the character before the width's comma, as the writer
    // of the first texts did.
    const std::size_t heightEq = text.find(u'=', widthEnd - 1);
    if (heightEq == std::u16string_view::npos)
        return {};
    const std::size_t heightEnd = text.find(u',', heightEq);
    if (heightEnd == std::u16string_view::npos)
        return {};
    const long long width = ReadDecimal(text.substr(widthEq + 1, widthEnd - widthEq - 1));
    const long long height = ReadDecimal(text.substr(heightEq + 1, heightEnd - heightEq - 1));
    // A field that is empty or does not start with a number reads as 0 and is refused here.
    if (width < 1 || height < 1 || width > kMaxRleMaskSide || height > kMaxRleMaskSide ||
        width * height > kMaxRleMaskPixels)
        return {};

    auto factory = CDIBFactory::Acquire();
    if (!factory)
        return {};
    CDIBPtr mask = factory->GetGreyDIB(static_cast<int>(width), static_cast<int>(height));
    if (!mask.IsValid() || mask->GetBits() == nullptr)
        return {};
    BYTE* bytes = mask->GetBits();
    const std::size_t size = mask->GetImageSize();
    std::memset(bytes, 0, size);

    std::size_t written = 0;
    std::size_t runStart = heightEnd + 1;
    while (written < size) {
        const std::size_t comma = text.find(u',', runStart);
        if (comma == std::u16string_view::npos || comma <= runStart)
            break;
        // The character before the comma is the value and the rest is the length, so "121," sets
        // 12 bytes to 255. An item of one character leaves no length, reads as 0 and ends the
        // loop.
        const char16_t value = text[comma - 1];
        const long long length = ReadDecimal(text.substr(runStart, comma - 1 - runStart));
        if (length < 1)
            break;
        const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(length), size - written);
        std::memset(bytes + written, value == u'1' ? 255 : 0, count);
        written += count;
        runStart = comma + 1;
    }
    return mask;
}
