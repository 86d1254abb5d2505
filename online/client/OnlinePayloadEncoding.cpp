// The session cipher and the text compressor of the HTTP client: raw deflate of the UTF-8 text,
// Blowfish-CBC with zero padding and the fixed IV "90817263", standard base64.

#define OPENSSL_SUPPRESS_DEPRECATED
#include "online/client/COnlineHTTPClient.h"

#include "online/client/Base64.h"

#include <openssl/blowfish.h>
#include <openssl/crypto.h>
#include <zlib.h>

#include <cstring>

namespace {

constexpr std::size_t kKeyLength = 16;
constexpr unsigned char kInitialVector[8] = {'9', '0', '8', '1', '7', '2', '6', '3'};
// Inflated replies larger than the largest reply the client accepts are refused.
constexpr std::size_t kInflateLimit = 64u << 20;

bool Deflate(const std::string& in, std::vector<std::uint8_t>& out)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    out.resize(deflateBound(&stream, static_cast<uLong>(in.size())));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    stream.avail_in = static_cast<uInt>(in.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return result == Z_STREAM_END;
}

bool Inflate(const std::vector<std::uint8_t>& in, std::string& out)
{
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK)
        return false;
    out.clear();
    stream.next_in = const_cast<Bytef*>(in.data());
    stream.avail_in = static_cast<uInt>(in.size());
    char buffer[16384];
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END)
            break;
        out.append(buffer, sizeof buffer - stream.avail_out);
        if (out.size() > kInflateLimit) {
            result = Z_MEM_ERROR;
            break;
        }
        if (result == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) {
            result = Z_DATA_ERROR; // the stream ends without its last block
            break;
        }
    }
    inflateEnd(&stream);
    if (result != Z_STREAM_END)
        out.clear();
    return result == Z_STREAM_END;
}

} // namespace

bool COnlineHTTPClient::Cipher(const std::uint8_t* bytes, std::size_t length, std::vector<std::uint8_t>& out,
                               bool encrypt) const
{
    out.clear();
    if (!bytes || length == 0 || length > SIZE_MAX - 8)
        return false;
    out.reserve((length + 7) / 8 * 8); // the padding needs no second copy
    out.assign(bytes, bytes + length);
    return CipherInPlace(out, encrypt);
}

bool COnlineHTTPClient::CipherInPlace(std::vector<std::uint8_t>& bytes, bool encrypt) const
{
    const std::size_t length = bytes.size();
    // A short secret would make a weak key; the exchange is refused instead.
    if (m_sessionSecret.GetLength() < static_cast<int>(kKeyLength) || length == 0 || (!encrypt && length % 8 != 0) ||
        length > (SIZE_MAX - 8)) {
        bytes.clear();
        return false;
    }
    unsigned char key[kKeyLength];
    for (std::size_t i = 0; i < kKeyLength; ++i)
        key[i] = static_cast<unsigned char>(m_sessionSecret[static_cast<int>(i)]);
    BF_KEY schedule;
    BF_set_key(&schedule, static_cast<int>(kKeyLength), key);
    OPENSSL_cleanse(key, sizeof key);
    const std::size_t padded = (length + 7) / 8 * 8;
    bytes.resize(padded, 0);
    unsigned char iv[8];
    std::memcpy(iv, kInitialVector, sizeof iv);
    // In place: the CBC routine reads each block before it writes it.
    BF_cbc_encrypt(bytes.data(), bytes.data(), static_cast<long>(padded), &schedule, iv,
                   encrypt ? BF_ENCRYPT : BF_DECRYPT);
    OPENSSL_cleanse(&schedule, sizeof schedule);
    return true;
}

bool COnlineHTTPClient::CompressText(CString& text)
{
    std::vector<std::uint8_t> deflated;
    if (!Deflate(text.ToUtf8(), deflated)) {
        text.Empty();
        return false;
    }
    text = CString(Base64EncodeToString(deflated.data(), deflated.size()).c_str());
    return true;
}

bool COnlineHTTPClient::DecompressText(CString& text)
{
    std::vector<std::uint8_t> deflated;
    std::string inflated;
    if (!Base64DecodeToBytes(text.ToUtf8(), deflated) || deflated.empty() || !Inflate(deflated, inflated)) {
        text.Empty();
        return false;
    }
    text = CString::FromUtf8(inflated);
    return true;
}

bool COnlineHTTPClient::EncryptText(CString& text) const
{
    if (!CompressText(text))
        return false;
    const std::string compressed = text.ToUtf8();
    std::vector<std::uint8_t> cipher;
    if (!Cipher(reinterpret_cast<const std::uint8_t*>(compressed.data()), compressed.size(), cipher, true)) {
        text.Empty();
        return false;
    }
    text = CString(Base64EncodeToString(cipher.data(), cipher.size()).c_str());
    return true;
}

bool COnlineHTTPClient::DecryptText(CString& text) const
{
    std::vector<std::uint8_t> cipher;
    std::vector<std::uint8_t> plain;
    if (!Base64DecodeToBytes(text.ToUtf8(), cipher) || !Cipher(cipher.data(), cipher.size(), plain, false)) {
        text.Empty();
        return false;
    }
    const void* zero = std::memchr(plain.data(), 0, plain.size());
    const std::size_t length = zero ? static_cast<const std::uint8_t*>(zero) - plain.data() : plain.size();
    text = CString::FromUtf8(std::string_view(reinterpret_cast<const char*>(plain.data()), length));
    return DecompressText(text);
}

std::size_t COnlineHTTPClient::EncryptBytes(const std::uint8_t* bytes, std::size_t length, std::uint8_t* out,
                                            std::size_t capacity) const
{
    std::vector<std::uint8_t> cipher;
    if (!out || !Cipher(bytes, length, cipher, true) || cipher.size() > capacity)
        return 0;
    std::memcpy(out, cipher.data(), cipher.size());
    return cipher.size();
}

bool COnlineHTTPClient::DecryptBytes(const std::uint8_t* bytes, std::size_t length,
                                     std::vector<std::uint8_t>& out) const
{
    return Cipher(bytes, length, out, false);
}
