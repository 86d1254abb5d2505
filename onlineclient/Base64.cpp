#include "onlineclient/Base64.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int DecodeChar(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

template <class Char>
HRESULT Encode(Char* out, const std::uint8_t* bytes, std::size_t count)
{
    if (!out || (!bytes && count > 0))
        return E_POINTER;
    std::size_t o = 0;
    std::size_t i = 0;
    for (; i + 3 <= count; i += 3) {
        const std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out[o++] = kAlphabet[(v >> 18) & 63];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = kAlphabet[(v >> 6) & 63];
        out[o++] = kAlphabet[v & 63];
    }
    const std::size_t rest = count - i;
    if (rest == 1) {
        const std::uint32_t v = bytes[i] << 16;
        out[o++] = kAlphabet[(v >> 18) & 63];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = '=';
        out[o++] = '=';
    } else if (rest == 2) {
        const std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8);
        out[o++] = kAlphabet[(v >> 18) & 63];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = kAlphabet[(v >> 6) & 63];
        out[o++] = '=';
    }
    return S_OK;
}

} // namespace

HRESULT Base64Encode(char* out, const std::uint8_t* bytes, std::size_t count)
{
    return Encode(out, bytes, count);
}

HRESULT Base64Encode(char16_t* out, const std::uint8_t* bytes, std::size_t count)
{
    return Encode(out, bytes, count);
}

HRESULT Base64Decode(std::uint8_t* out, std::size_t* outLength, const char* text, std::size_t length)
{
    if (!out || !outLength || !text || length == 0)
        return E_POINTER;
    *outLength = 0;
    for (std::size_t offset = 0; offset < length; offset += 4) {
        int values[4] = {};
        int read = 0;
        while (read < 4) {
            const std::size_t at = offset + read;
            // The caller's text ends at its length, where the original read its terminator.
            if (at >= length)
                return E_BASE64_MALFORMED;
            if (text[at] == '=')
                break;
            const int value = DecodeChar(text[at]);
            if (value < 0)
                return E_BASE64_MALFORMED;
            values[read++] = value;
        }
        if (read < 2)
            return E_BASE64_MALFORMED;
        const std::uint32_t v = (values[0] << 18) | (values[1] << 12) | (values[2] << 6) | values[3];
        out[(*outLength)++] = static_cast<std::uint8_t>(v >> 16);
        if (read >= 3)
            out[(*outLength)++] = static_cast<std::uint8_t>(v >> 8);
        if (read == 4)
            out[(*outLength)++] = static_cast<std::uint8_t>(v);
        if (read < 4)
            break;
    }
    return S_OK;
}

std::string Base64EncodeToString(const void* bytes, std::size_t count)
{
    std::string out((count + 2) / 3 * 4, '\0');
    if (count == 0)
        return out;
    Base64Encode(out.data(), static_cast<const std::uint8_t*>(bytes), count);
    return out;
}

bool Base64DecodeToBytes(std::string_view text, std::vector<std::uint8_t>& out)
{
    out.clear();
    if (text.empty())
        return true;
    out.resize((text.size() + 3) / 4 * 3);
    std::size_t length = 0;
    if (Base64Decode(out.data(), &length, text.data(), text.size()) < 0) {
        out.clear();
        return false;
    }
    out.resize(length);
    return true;
}
