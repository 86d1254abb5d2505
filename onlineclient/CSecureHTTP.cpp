/*
 * Posts one XML request over a fresh TLS connection and returns the body of the reply. PostXml
 * goes through the whole exchange in order: split the address, connect, shake hands, send, then
 * read and check the answer, returning 0 on success and 1 on failure. The socket does not block,
 * so each TLS step goes through Connection::Drive, which waits whenever the stream asks for it.
 * The current connection and the setup error are shared under m_lock, which lets Abort reach a
 * post running on another thread.
 */
#include "onlineclient/CSecureHTTP.h"

#include "onlineclient/CTCPSocket.h"
#include "onlineclient/OnlineHosts.h"
#include "platform/crypto/Crypto.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace {

// Counts headers and body together, while kHeaderLimit applies as long as the end of the headers
// has not been found.
constexpr std::size_t kReplyLimit = 16u << 20;
constexpr std::size_t kHeaderLimit = 65536;

// Changes ASCII letters only, independent of the locale, so that header names can be matched in
// any case.
std::string LowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return text;
}

} // namespace

struct CSecureHTTP::Connection {
    using Stream = orquil::crypto::ITlsStream;

    CTCPSocket socket;
    // Ends before the socket it runs over.
    std::unique_ptr<Stream> tls;

    // Drives one TLS call through its wants, waiting on the clock.
    template <typename Call>
    int Drive(Call call, int waitSeconds)
    {
        for (;;) {
            const int result = call();
            if (result == Stream::kWantRead) {
                if (!socket.WaitReadable(waitSeconds))
                    return -1;
            } else if (result == Stream::kWantWrite) {
                if (!socket.WaitWritable(waitSeconds))
                    return -1;
            } else {
                return result > 0 ? result : (result == Stream::kClosed ? 0 : -1);
            }
        }
    }
};

void CSecureHTTP::SetExtraAuthority(const std::string& pemPath)
{
    orquil::crypto::SetExtraAuthority(pemPath);
}

std::string CSecureHTTP::GetExtraAuthority()
{
    return orquil::crypto::GetExtraAuthority();
}

CSecureHTTP::CSecureHTTP() = default;

CSecureHTTP::~CSecureHTTP()
{
    Reset();
}

int CSecureHTTP::Reset()
{
    std::shared_ptr<Connection> old;
    {
        std::lock_guard guard(m_lock);
        // Swapped out under the lock but released after it, so closing the connection does not
        // hold up Abort.
        old.swap(m_connection);
    }
    return 0;
}

void CSecureHTTP::Abort()
{
    std::lock_guard guard(m_lock);
    if (m_connection)
        m_connection->socket.Shutdown();
}

// Filled when the crypto module could not be opened; after other failures of PostXml it is empty.
std::u16string CSecureHTTP::GetSetupError()
{
    std::lock_guard guard(m_lock);
    return m_setupError;
}

int CSecureHTTP::PostXml(const CString& url, const CString& request, CString& reply, std::uint32_t timeoutMs)
{
    reply.Empty();
    Reset();
    {
        std::lock_guard guard(m_lock);
        m_setupError.clear();
    }
    const CString prefix = u"https://";
    if (url.Left(prefix.GetLength()).CompareNoCase(prefix) != 0)
        return 1;
    const CString rest = url.Mid(prefix.GetLength());
    const int slash = rest.Find(u'/');
    const CString authority = slash < 0 ? rest : rest.Left(slash);
    // The target keeps its leading slash: "h/a" gives authority "h" and target "/a", while "h"
    // alone gives "/".
    const std::string target = slash < 0 ? std::string("/") : rest.Mid(slash).ToUtf8();
    CString hostText;
    int port = 443;
    SplitHostPort(authority, 443, hostText, port);
    const std::string host = hostText.ToUtf8();
    if (host.empty())
        return 1;
    // Whole seconds, rounded down: 2500 gives 2, 999 gives 0, and a timeout of 0 gives -1.
    const int wait = timeoutMs < 1000 ? (timeoutMs == 0 ? -1 : 0) : static_cast<int>(timeoutMs / 1000);

    std::u16string moduleError;
    orquil::crypto::ICryptoModule* crypto = orquil::crypto::OpenCryptoModule(moduleError);
    if (!crypto) {
        std::lock_guard guard(m_lock);
        m_setupError = std::move(moduleError);
        return 1;
    }
    const std::string extraAuthority = GetExtraAuthority();

    auto connection = std::make_shared<Connection>();
    {
        std::lock_guard guard(m_lock);
        // Published before connecting, so Abort can already interrupt the connect and the
        // handshake. The local reference keeps the connection alive if Reset drops the member
        // meanwhile.
        m_connection = connection;
    }

    CTCPSocket& socket = connection->socket;
    if (!socket.Create() || !socket.SetNonBlocking(true))
        return 1;
    if (!socket.Connect(host.c_str(), static_cast<std::uint16_t>(port))) {
        // A connect still in progress is not a failure. Becoming writable only means that the
        // attempt has ended, so PollConnected has to tell whether it succeeded.
        if (socket.GetLastError() != CTCPSocket::kErrorConnecting || !socket.WaitWritable(wait) ||
            !socket.PollConnected())
            return 1;
    }
    // The peer must chain to the system's authorities (or the extra one) and name the host.
    connection->tls.reset(crypto->NewTlsClient(socket.GetHandle(), host.c_str(), extraAuthority.c_str()));
    orquil::crypto::ITlsStream* tls = connection->tls.get();
    if (!tls)
        return 1;
    if (connection->Drive([&] { return tls->Handshake(); }, wait) <= 0)
        return 1;

    std::string body = request.ToUtf8();
    // The length counts UTF-8 bytes, as body is already converted. Asking the server to close lets
    // the end of the stream mark the end of a reply that states no length.
    std::string message = "POST " + target + " HTTP/1.1\r\nHost: " + host + ":" + std::to_string(port) +
                          "\r\nAccept: application/xml\r\nContent-Type: application/octet-stream\r\n"
                          "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    // The body holds the password: wiped once sent.
    orquil::crypto::Wipe(body.data(), body.size());
    std::size_t sent = 0;
    bool sendFailed = false;
    while (sent < message.size() && !sendFailed) {
        const int n = connection->Drive(
            [&] { return tls->Write(message.data() + sent, static_cast<int>(message.size() - sent)); }, wait);
        if (n <= 0)
            sendFailed = true;
        else
            sent += static_cast<std::size_t>(n);
    }
    // Wiped before sendFailed is looked at, so the copy in message is cleared after a failed send
    // too.
    orquil::crypto::Wipe(message.data(), message.size());
    if (sendFailed)
        return 1;

    std::string received;
    std::size_t headerEnd = std::string::npos;
    std::size_t contentLength = SIZE_MAX;
    char buffer[16384];
    for (;;) {
        // Checked before reading, so a complete reply does not wait for the server to close. With
        // 200 header bytes and a stated length of 500, reading stops at 700.
        if (headerEnd != std::string::npos && contentLength != SIZE_MAX &&
            received.size() - headerEnd >= contentLength)
            break;
        const int n = connection->Drive([&] { return tls->Read(buffer, sizeof buffer); }, wait);
        if (n == 0)
            break; // closed: the body ends here
        if (n < 0)
            return 1;
        received.append(buffer, static_cast<std::size_t>(n));
        if (received.size() > kReplyLimit)
            return 1;
        if (headerEnd == std::string::npos) {
            // Searches everything received so far, so a blank line split between two reads is
            // still found.
            const std::size_t end = received.find("\r\n\r\n");
            if (end == std::string::npos) {
                if (received.size() > kHeaderLimit)
                    return 1;
                continue;
            }
            headerEnd = end + 4;
            const std::string head = LowerAscii(received.substr(0, end));
            const std::size_t space = head.find(' ');
            // In "http/1.1 200 ok" the space is at 8 and the digit tested at 9. Any status
            // starting with 2 passes, and the size test makes sure three characters follow the
            // space.
            if (space == std::string::npos || head.size() < space + 4 || head[space + 1] != '2')
                return 1;
            // The leading line break ties the match to the start of a header line, so a longer
            // name ending in the same words does not match. With it, the searched text is 17
            // characters long, which is the offset used below.
            const std::size_t field = head.find("\r\ncontent-length:");
            if (field != std::string::npos) {
                contentLength = std::strtoull(head.c_str() + field + 17, nullptr, 10);
                // This also keeps a stated length from being mistaken for SIZE_MAX, which stands
                // for no length given.
                if (contentLength > kReplyLimit)
                    return 1;
            }
            if (head.find("\r\ntransfer-encoding:") != std::string::npos)
                return 1; // the sign-in reply is never chunked
        }
    }
    if (headerEnd == std::string::npos)
        return 1;
    std::string replyBody = received.substr(headerEnd);
    if (contentLength != SIZE_MAX) {
        if (replyBody.size() < contentLength)
            return 1; // cut short
        // Bytes beyond the stated length are dropped.
        replyBody.resize(contentLength);
    }
    // An empty body counts as a failure, even with a good status.
    if (replyBody.empty())
        return 1;
    reply = CString::FromUtf8(replyBody);
    orquil::crypto::Wipe(replyBody.data(), replyBody.size());
    orquil::crypto::Wipe(received.data(), received.size());
    return 0;
}
