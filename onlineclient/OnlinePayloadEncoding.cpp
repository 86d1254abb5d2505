// The session cipher and the text compressor of the HTTP client: raw deflate of the UTF-8 text,
// Blowfish-CBC with zero padding and the fixed IV "90817263", standard base64.

#include "onlineclient/COnlineHTTPClient.h"

#include "onlineclient/Base64.h"
#include "platform/base/Text.h"
#include "platform/crypto/Crypto.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kKeyLength = 16;
constexpr unsigned char kInitialVector[8] = {'9', '0', '8', '1', '7', '2', '6', '3'};
// Inflated replies larger than the largest reply the client accepts are refused.
constexpr std::size_t kInflateLimit = 64u << 20;
// Room a thread keeps between texts: a block's texts and more; what a large reply grew is given back.
constexpr std::size_t kKeptRoom = 512u << 10;

// The buffers of one text's encoding or decoding. Each thread keeps its own from one text to the
// next, so the steady run of a transfer's blocks allocates none of them: they grow to the largest
// text seen and keep that room (up to kKeptRoom), their lengths carried beside them.
struct Scratch {
    std::string utf8;
    std::vector<std::uint8_t> deflated;
    std::vector<std::uint8_t> cipher;
    std::string inflated;
    std::u16string wide;
    // The encrypted body of the thread's last binary request, never larger than a request may be.
    std::vector<std::uint8_t> request;
};

Scratch& ThreadScratch()
{
    thread_local Scratch scratch;
    return scratch;
}

template <class Buffer>
void GiveBackLargeRoom(Buffer& buffer)
{
    if (buffer.capacity() * sizeof(typename Buffer::value_type) > kKeptRoom)
        Buffer().swap(buffer);
}

// The calling thread's buffers for the length of one call.
class ScratchUse {
public:
    ScratchUse() : m_scratch(ThreadScratch()) {}
    ~ScratchUse()
    {
        GiveBackLargeRoom(m_scratch.utf8);
        GiveBackLargeRoom(m_scratch.deflated);
        GiveBackLargeRoom(m_scratch.cipher);
        GiveBackLargeRoom(m_scratch.inflated);
        GiveBackLargeRoom(m_scratch.wide);
    }
    ScratchUse(const ScratchUse&) = delete;
    ScratchUse& operator=(const ScratchUse&) = delete;
    Scratch& operator*() const { return m_scratch; }
    Scratch* operator->() const { return &m_scratch; }

private:
    Scratch& m_scratch;
};

void EnsureLength(std::vector<std::uint8_t>& buffer, std::size_t length)
{
    if (buffer.size() < length)
        buffer.resize(length);
}

// The raw deflate of the text's UTF-8 into s.deflated; its length, or 0 when deflate fails.
std::size_t Deflate(const CString& text, Scratch& s)
{
    orquil::text::Utf16ToUtf8(text.View(), s.utf8);
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return 0;
    const uLong bound = deflateBound(&stream, static_cast<uLong>(s.utf8.size()));
    EnsureLength(s.deflated, bound);
    stream.next_in = reinterpret_cast<Bytef*>(s.utf8.data());
    stream.avail_in = static_cast<uInt>(s.utf8.size());
    stream.next_out = s.deflated.data();
    stream.avail_out = static_cast<uInt>(bound);
    const int result = deflate(&stream, Z_FINISH);
    const std::size_t length = stream.total_out;
    deflateEnd(&stream);
    return result == Z_STREAM_END ? length : 0;
}

// Inflates length bytes of s.deflated into s.inflated.
bool Inflate(Scratch& s, std::size_t length)
{
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK)
        return false;
    std::string& out = s.inflated;
    out.clear();
    stream.next_in = s.deflated.data();
    stream.avail_in = static_cast<uInt>(length);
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

// Decodes base64 text into out; its length, or 0 for a text that is empty or does not decode.
std::size_t DecodeBase64(std::string_view text, std::vector<std::uint8_t>& out)
{
    if (text.empty())
        return 0;
    EnsureLength(out, (text.size() + 3) / 4 * 3);
    std::size_t length = 0;
    if (Base64Decode(out.data(), &length, text.data(), text.size()) < 0)
        return 0;
    return length;
}

// The text becomes the base64 form of the bytes, written into its own room.
void SetBase64Text(CString& text, const std::uint8_t* bytes, std::size_t length)
{
    const std::size_t units = (length + 2) / 3 * 4;
    Base64Encode(text.GetBufferSetLength(static_cast<int>(units)), bytes, length);
}

void SetUtf8Text(CString& text, std::string_view utf8, Scratch& s)
{
    orquil::text::Utf8ToUtf16(utf8, s.wide);
    std::copy(s.wide.begin(), s.wide.end(), text.GetBufferSetLength(static_cast<int>(s.wide.size())));
}

// The deflated text base64-decoded from s.deflated, inflated and set as the text; false when it is not.
bool InflateInto(CString& text, std::string_view base64, Scratch& s)
{
    const std::size_t length = DecodeBase64(base64, s.deflated);
    if (length == 0 || !Inflate(s, length))
        return false;
    SetUtf8Text(text, s.inflated, s);
    return true;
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
    if (length == 0 || (!encrypt && length % 8 != 0) || length > (SIZE_MAX - 8)) {
        bytes.clear();
        return false;
    }
    bytes.resize((length + 7) / 8 * 8, 0);
    if (!CipherBlocks(bytes.data(), bytes.size(), encrypt)) {
        bytes.clear();
        return false;
    }
    return true;
}

bool COnlineHTTPClient::CipherBlocks(std::uint8_t* bytes, std::size_t length, bool encrypt) const
{
    // A short secret would make a weak key; the exchange is refused instead.
    if (m_sessionSecret.GetLength() < static_cast<int>(kKeyLength) || length == 0 || length % 8 != 0)
        return false;
    // Without the crypto module the exchange is refused.
    std::u16string error;
    orquil::crypto::ICryptoModule* crypto = orquil::crypto::OpenCryptoModule(error);
    if (!crypto)
        return false;
    unsigned char key[kKeyLength];
    for (std::size_t i = 0; i < kKeyLength; ++i)
        key[i] = static_cast<unsigned char>(m_sessionSecret[static_cast<int>(i)]);
    const bool done = crypto->BlowfishCbc(key, sizeof key, kInitialVector, bytes, length, encrypt);
    orquil::crypto::Wipe(key, sizeof key);
    return done;
}

bool COnlineHTTPClient::CompressText(CString& text)
{
    ScratchUse s;
    const std::size_t length = Deflate(text, *s);
    if (length == 0) {
        text.Empty();
        return false;
    }
    SetBase64Text(text, s->deflated.data(), length);
    return true;
}

bool COnlineHTTPClient::DecompressText(CString& text)
{
    ScratchUse s;
    orquil::text::Utf16ToUtf8(text.View(), s->utf8);
    if (!InflateInto(text, s->utf8, *s)) {
        text.Empty();
        return false;
    }
    return true;
}

bool COnlineHTTPClient::EncryptText(CString& text) const
{
    ScratchUse s;
    const std::size_t deflated = Deflate(text, *s);
    // The cipher's plain text is the deflated text's base64, zero padded to whole blocks.
    const std::size_t encoded = (deflated + 2) / 3 * 4;
    const std::size_t padded = (encoded + 7) / 8 * 8;
    if (deflated != 0) {
        EnsureLength(s->cipher, padded);
        Base64Encode(reinterpret_cast<char*>(s->cipher.data()), s->deflated.data(), deflated);
        std::memset(s->cipher.data() + encoded, 0, padded - encoded);
    }
    if (deflated == 0 || !CipherBlocks(s->cipher.data(), padded, true)) {
        text.Empty();
        return false;
    }
    SetBase64Text(text, s->cipher.data(), padded);
    return true;
}

bool COnlineHTTPClient::DecryptText(CString& text) const
{
    // The decryption's own use of the thread's buffers gives back what this one grew.
    std::string& utf8 = ThreadScratch().utf8;
    orquil::text::Utf16ToUtf8(text.View(), utf8);
    return DecryptBase64(utf8, text);
}

bool COnlineHTTPClient::DecryptBase64(std::string_view base64, CString& text) const
{
    ScratchUse s;
    const std::size_t length = DecodeBase64(base64, s->cipher);
    if (length == 0 || !CipherBlocks(s->cipher.data(), length, false)) {
        text.Empty();
        return false;
    }
    // The plain text is base64, which only ASCII can be: it is decoded as it stands, up to its padding.
    const auto* plain = reinterpret_cast<const char*>(s->cipher.data());
    const void* zero = std::memchr(plain, 0, length);
    const std::size_t textLength = zero ? static_cast<const char*>(zero) - plain : length;
    if (!InflateInto(text, std::string_view(plain, textLength), *s)) {
        text.Empty();
        return false;
    }
    return true;
}

std::span<const std::uint8_t> COnlineHTTPClient::EncryptRequest(const std::uint8_t* bytes, std::size_t length) const
{
    if (!bytes || length == 0 || length > kBodyLimit)
        return {};
    const std::size_t padded = (length + 7) / 8 * 8;
    if (padded > kBodyLimit)
        return {};
    std::vector<std::uint8_t>& body = ThreadScratch().request;
    EnsureLength(body, padded);
    std::memcpy(body.data(), bytes, length);
    std::memset(body.data() + length, 0, padded - length);
    if (!CipherBlocks(body.data(), padded, true))
        return {};
    return {body.data(), padded};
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
