#pragma once
// The online client's own HTTP/1.1 POST over plain TCP: one osap text or transfer payload out,
// one back, each body encoded with the session cipher. The exchange blocks its thread; a sender
// interrupts it by signalling the cancel semaphore during the connect or by shutting the socket down.

#include "platform/base/CString.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CTCPSocket;
class Semaphore;

class COnlineHTTPClient {
public:
    enum Result : int { kOk = 0, kNothingToSend = 1, kNoConnection = 2, kSendFailed = 3, kReplyFailed = 4 };
    static constexpr std::size_t kBodyLimit = 102400;
    static constexpr std::size_t kHeaderLineLimit = 4096;
    static constexpr std::size_t kChunkLineLimit = 1022;
    /// No reply of the service comes near this; a larger one is refused before anything is allocated.
    static constexpr std::uint64_t kReplyLimit = 64ull << 20;

    COnlineHTTPClient(const CString& host, int port, const CString& target, const CString& sessionSecret);

    /// The service's storage, transfer and sign-off requests go over TLS (the peer checked as the
    /// sign-in checks it), unless the program key's "OnlinePlainHTTP" (REG_DWORD) is not 0: plain
    /// HTTP only by that explicit setting.
    static bool UsesPlainHttp();
    /// The port of a host named without one: 443, or 80 under the plain setting.
    static int DefaultPort();

    int PostText(CTCPSocket& socket, Semaphore* cancel, std::uint32_t timeoutMs, CString& request, CString& reply,
                 bool connectFirst);
    /// The decrypted reply (padding included) in reply, whose room is used again; a reply that came
    /// and failed leaves it empty.
    int PostBinary(CTCPSocket& socket, Semaphore* cancel, std::uint32_t timeoutMs, const std::uint8_t* request,
                   std::size_t length, std::vector<std::uint8_t>& reply, bool connectFirst);
    /// Connects, then starts TLS unless UsesPlainHttp(); kNoConnection when either fails.
    int Connect(CTCPSocket& socket, Semaphore* cancel, std::uint32_t timeoutMs);

    // The session cipher (Blowfish-CBC, zero padding, the fixed IV) and the text compressor.
    bool EncryptText(CString& text) const;
    bool DecryptText(CString& text) const;
    /// Encrypted bytes written to out (0 on failure or when they would not fit capacity).
    std::size_t EncryptBytes(const std::uint8_t* bytes, std::size_t length, std::uint8_t* out,
                             std::size_t capacity) const;
    /// The decrypted bytes, padding included; false on failure.
    bool DecryptBytes(const std::uint8_t* bytes, std::size_t length, std::vector<std::uint8_t>& out) const;
    static bool CompressText(CString& text);
    static bool DecompressText(CString& text);

    std::string BuildRequestHeader(std::size_t contentLength) const;
    /// Reads one reply (status, header lines, body) from the socket; kOk or kReplyFailed.
    int ReceiveReply(CTCPSocket& socket, std::uint32_t timeoutMs, std::vector<std::uint8_t>& body) const;

    /// The process-wide User-Agent value ("OrquilTavrelClient" at start).
    static void SetUserAgent(const CString& agent);
    static CString GetUserAgent();

private:
    /// The TCP connection alone.
    int Open(CTCPSocket& socket, Semaphore* cancel, std::uint32_t timeoutMs);
    enum class Body { None, Length, Chunked, Failed };
    struct ResponseHeader {
        Body body = Body::None;
        std::uint64_t contentLength = 0;
    };
    int Exchange(CTCPSocket& socket, Semaphore* cancel, std::uint32_t timeoutMs, const std::uint8_t* body,
                 std::size_t length, std::vector<std::uint8_t>& reply, bool connectFirst);
    ResponseHeader ReadResponseHeader(CTCPSocket& socket, int waitSeconds) const;
    bool ReadBody(CTCPSocket& socket, std::uint64_t length, std::vector<std::uint8_t>& out) const;
    bool ReadChunkedBody(CTCPSocket& socket, std::vector<std::uint8_t>& out) const;
    /// One line up to its LF (included); false when a read fails or limit bytes came without one.
    static bool ReadLine(CTCPSocket& socket, std::string& line, std::size_t limit, int waitSeconds);
    bool Cipher(const std::uint8_t* bytes, std::size_t length, std::vector<std::uint8_t>& out, bool encrypt) const;
    /// The bytes padded and encrypted or decrypted where they are; emptied on failure.
    bool CipherInPlace(std::vector<std::uint8_t>& bytes, bool encrypt) const;
    /// A binary request padded and encrypted into the calling thread's own room, where it stays until
    /// the thread's next request; empty when it cannot be encrypted or would pass kBodyLimit.
    std::span<const std::uint8_t> EncryptRequest(const std::uint8_t* bytes, std::size_t length) const;
    /// The encrypted text's base64 form decrypted and inflated into text (emptied on failure).
    bool DecryptBase64(std::string_view base64, CString& text) const;
    /// Whole 8-byte blocks, padding included, encrypted or decrypted where they are.
    bool CipherBlocks(std::uint8_t* bytes, std::size_t length, bool encrypt) const;

    CString m_host;
    int m_port;
    CString m_target;
    CString m_sessionSecret;
};
