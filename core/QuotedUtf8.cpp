/*
 * Turns text into "=XX" escapes and back. Encoding works unit by unit through AppendByte; decoding
 * reads a lead byte with HexByte, asks SequenceLength how many escapes belong to it and joins them
 * into one unit.
 */
#include "core/QuotedUtf8.h"

#include <optional>

namespace {

void AppendByte(std::u16string& out, unsigned byte)
{
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    out.push_back(u'=');
    out.push_back(kDigits[(byte >> 4) & 0xF]);
    out.push_back(kDigits[byte & 0xF]);
}

std::optional<unsigned> HexDigit(char16_t ch)
{
    if (ch >= u'0' && ch <= u'9')
        return ch - u'0';
    if (ch >= u'a' && ch <= u'f')
        return ch - u'a' + 10;
    if (ch >= u'A' && ch <= u'F')
        return ch - u'A' + 10;
    return std::nullopt;
}

/// The byte of the two units at pos, when both are hexadecimal digits.
std::optional<unsigned> HexByte(std::u16string_view text, size_t pos)
{
    // Both digits must lie inside the text before either is read.
    if (pos + 2 > text.size())
        return std::nullopt;
    auto high = HexDigit(text[pos]);
    auto low = HexDigit(text[pos + 1]);
    if (!high || !low)
        return std::nullopt;
    return *high * 16 + *low;
}

/// Number of bytes of the sequence a lead byte starts; 0 for a byte that starts none.
size_t SequenceLength(unsigned lead)
{
    if (lead <= 0x7E)
        return 1;
    if (lead >= 0xC0 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF7)
        return 4;
    if (lead >= 0xF8 && lead <= 0xFB)
        return 5;
    if (lead >= 0xFC && lead <= 0xFD)
        return 6;
    return 0;
}

} // namespace

CString EncodeQuotedUtf8(const CString& text)
{
    std::u16string out;
    out.reserve(text.View().size());
    for (char16_t unit : text.View()) {
        if (unit == 0)
            break;
        // The escape sign must itself be escaped, or a literal "=41" would decode as "A".
        if (unit == u'=') {
            AppendByte(out, 0x3D);
        } else if (unit < 0x80) {
            out.push_back(unit);
        } else if (unit <= 0x7FF) {
            // U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, written as "=C3=A9".
            AppendByte(out, 0xC0 | (unit >> 6));
            AppendByte(out, 0x80 | (unit & 0x3F));
        } else {
            // U+20AC gives the bytes E2, 82 and AC.
            AppendByte(out, 0xE0 | (unit >> 12));
            AppendByte(out, 0x80 | ((unit >> 6) & 0x3F));
            AppendByte(out, 0x80 | (unit & 0x3F));
        }
    }
    return CString(std::move(out));
}

CString DecodeQuotedUtf8(const CString& text)
{
    const std::u16string_view in = text.View();
    std::u16string out;
    out.reserve(in.size());
    size_t pos = 0;
    while (pos < in.size()) {
        const char16_t unit = in[pos];
        if (unit != u'=') {
            out.push_back(unit);
            ++pos;
            continue;
        }
        if (pos + 3 > in.size())
            break; // "=" in one of the last two places: the rest is dropped
        const auto lead = HexByte(in, pos + 1);
        if (!lead) {
            out.push_back(unit);
            ++pos;
            continue;
        }
        const size_t length = SequenceLength(*lead);
        if (length == 0) {
            pos += 1; // the "=" goes, the two units after it are copied as text
            continue;
        }
        if (length == 1) {
            out.push_back(static_cast<char16_t>(*lead));
            pos += 3;
            continue;
        }
        // Each byte takes three units, so this one test covers every read in the loop below.
        if (pos + 3 * length > in.size())
            break; // cut short: decoding stops here
        // Six is the longest length SequenceLength answers.
        unsigned bytes[6] = {*lead};
        bool whole = true;
        for (size_t i = 1; i < length && whole; ++i) {
            const size_t at = pos + 3 * i;
            const auto next = in[at] == u'=' ? HexByte(in, at + 1) : std::nullopt;
            whole = next.has_value();
            if (whole)
                bytes[i] = *next;
        }
        if (!whole) {
            pos += 1; // not a sequence after all: treat the lead like a byte that starts none
            continue;
        }
        long value = 0;
        if (length == 2) {
            // C3 and A9 give 3 * 64 + 41 = 233, which is U+00E9 again.
            value = (static_cast<long>(bytes[0]) - 0xC0) * 64 + (static_cast<long>(bytes[1]) - 0x80);
        } else {
            // Only the last three bytes count, even in longer sequences. 0x2080 takes off the
            // marks of the two trailing bytes, 0x80 * 64 + 0x80. For E2, 82, AC the value is
            // 0xE20AC, and the mask below removes the lead's mark and leaves 0x20AC.
            const unsigned* last = bytes + length - 3;
            value = static_cast<long>(last[0]) * 4096 + static_cast<long>(last[1]) * 64 + last[2] - 0x2080;
        }
        out.push_back(static_cast<char16_t>(static_cast<unsigned long>(value) & 0xFFFF));
        pos += 3 * length;
    }
    return CString(std::move(out));
}
