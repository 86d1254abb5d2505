#include "shell/services/TextCodecs.h"

#include <optional>

namespace {

int HexDigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

/// The byte of the escape "=XY" at position; none when it is not one.
std::optional<unsigned> EscapedByteAt(std::u16string_view text, std::size_t position)
{
    if (position + 3 > text.size() || text[position] != u'=')
        return std::nullopt;
    const int high = HexDigitValue(text[position + 1]);
    const int low = HexDigitValue(text[position + 2]);
    if (high < 0 || low < 0)
        return std::nullopt;
    return static_cast<unsigned>(high * 16 + low);
}

void AppendEscapedByte(std::u16string& out, unsigned byte)
{
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    out += u'=';
    out += kDigits[(byte >> 4) & 0xF];
    out += kDigits[byte & 0xF];
}

} // namespace

std::u16string EncodeEqualsHex(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (const char16_t unit : text) {
        if (unit == u'=') {
            out += u"=3D";
        } else if (unit < 0x80) {
            out += unit;
        } else if (unit < 0x800) {
            AppendEscapedByte(out, 0xC0 | (unit >> 6));
            AppendEscapedByte(out, 0x80 | (unit & 0x3F));
        } else {
            AppendEscapedByte(out, 0xE0 | (unit >> 12));
            AppendEscapedByte(out, 0x80 | ((unit >> 6) & 0x3F));
            AppendEscapedByte(out, 0x80 | (unit & 0x3F));
        }
    }
    return out;
}

bool DecodeEqualsHex(std::u16string_view encoded, std::u16string& text)
{
    std::u16string out;
    out.reserve(encoded.size());
    std::size_t position = 0;
    while (position < encoded.size()) {
        if (encoded[position] != u'=') {
            out += encoded[position++];
            continue;
        }
        const auto lead = EscapedByteAt(encoded, position);
        if (!lead)
            return false;
        int continuations = 0;
        unsigned value = 0;
        if (*lead <= 0x7F) {
            value = *lead;
        } else if (*lead >= 0xC0 && *lead <= 0xDF) {
            continuations = 1;
            value = *lead - 0xC0;
        } else if (*lead >= 0xE0 && *lead <= 0xEF) {
            continuations = 2;
            value = *lead - 0xE0;
        } else if (*lead >= 0xF0 && *lead <= 0xF7) {
            continuations = 3;
            value = *lead - 0xF0;
        } else {
            // A stray continuation byte, or a five- or six-byte form that no UTF-16 text has.
            return false;
        }
        position += 3;
        for (int i = 0; i < continuations; ++i, position += 3) {
            const auto next = EscapedByteAt(encoded, position);
            if (!next || (*next & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (*next & 0x3F);
        }
        if (value > 0x10FFFF)
            return false;
        if (value >= 0x10000) {
            value -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (value >> 10));
            out += static_cast<char16_t>(0xDC00 + (value & 0x3FF));
        } else {
            out += static_cast<char16_t>(value);
        }
    }
    text = std::move(out);
    return true;
}

int Utf16ToUtf8(std::u16string_view text, std::string& out)
{
    std::string bytes;
    bytes.reserve(text.size() * 3 + 1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                return 0;
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return 0;
        }
        if (c < 0x80) {
            bytes += static_cast<char>(c);
        } else if (c < 0x800) {
            bytes += static_cast<char>(0xC0 | (c >> 6));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            bytes += static_cast<char>(0xE0 | (c >> 12));
            bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            bytes += static_cast<char>(0xF0 | (c >> 18));
            bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    out = std::move(bytes);
    return static_cast<int>(out.size()) + 1;
}

std::u16string StripRichTextCodes(std::u16string_view richText)
{
    std::u16string out;
    bool afterBackslash = false;
    bool inControlWord = false;
    for (const char16_t c : richText) {
        if (afterBackslash) {
            afterBackslash = false;
            if (c == u'\\' || c == u'{' || c == u'}') {
                out += c;
                continue;
            }
            inControlWord = true;
        }
        if (c == u'\\') {
            afterBackslash = true;
            inControlWord = false;
        } else if (c == u'{' || c == u'}') {
            inControlWord = false;
        } else if (inControlWord) {
            if (c == u' ')
                inControlWord = false;
        } else {
            out += c;
        }
    }
    return out;
}

int ParseListLineToken(std::u16string_view line, std::u16string& path, std::size_t capacity)
{
    std::u16string_view token;
    std::size_t consumed = 0;
    if (!line.empty() && line.front() == u'"') {
        const std::size_t close = line.find(u'"', 1);
        if (close == std::u16string_view::npos)
            return -1;
        token = line.substr(1, close - 1);
        consumed = close + 1;
    } else {
        const std::size_t end = line.find_first_of(u" \t");
        token = line.substr(0, end);
        consumed = token.size();
    }
    if (token.empty() || capacity == 0)
        return -1;
    path.assign(token.substr(0, capacity - 1));
    return static_cast<int>(consumed);
}
