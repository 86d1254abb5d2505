/*
 * Posts one request over HTTPS and returns the reply body, using OpenSSL on top of a non-blocking
 * CTCPSocket. A small custom BIO joins the two, and Drive repeats each TLS call while it waits for
 * the socket. PostXml keeps its own reference to the connection and also publishes it in
 * m_connection, where Abort can shut the socket down from another thread. Each post opens a fresh
 * connection.
 */
#include "online/client/CSecureHTTP.h"

#include "online/client/CTCPSocket.h"
#include "online/client/OnlineHosts.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <cerrno>
#include <sys/socket.h>
#include <mutex>

namespace {

constexpr std::size_t kReplyLimit = 16u << 20;
constexpr std::size_t kHeaderLimit = 65536;

std::mutex g_authorityLock;
std::string g_extraAuthority;

std::string LowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return text;
}

// The socket under TLS: sends never raise SIGPIPE when the peer or a stop closed the connection.
int SocketWrite(BIO* bio, const char* data, int length)
{
    BIO_clear_retry_flags(bio);
    const ssize_t sent = ::send(static_cast<int>(reinterpret_cast<std::intptr_t>(BIO_get_data(bio))), data,
                                static_cast<std::size_t>(length), MSG_NOSIGNAL);
    // The retry flag is what makes SSL_get_error report a want instead of a fatal error, so that
    // Drive waits and calls again.
    if (sent < 0 && (errno == EAGAIN || errno == EINTR))
        BIO_set_retry_write(bio);
    return static_cast<int>(sent);
}

int SocketRead(BIO* bio, char* data, int length)
{
    BIO_clear_retry_flags(bio);
    const ssize_t got =
        ::recv(static_cast<int>(reinterpret_cast<std::intptr_t>(BIO_get_data(bio))), data, static_cast<std::size_t>(length), 0);
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        BIO_set_retry_read(bio);
    return static_cast<int>(got);
}

long SocketControl(BIO*, int command, long, void*)
{
    // OpenSSL flushes the BIO during the handshake and takes 0 as failure. Nothing is buffered
    // here, so a flush has nothing to do but report success.
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

int SocketCreate(BIO* bio)
{
    // OpenSSL refuses to read or write through a BIO that is not marked as initialised.
    BIO_set_init(bio, 1);
    return 1;
}

BIO_METHOD* SocketMethod()
{
    // Built once, on first use, and shared by all connections; it is never freed, because a live
    // BIO keeps pointing to its method.
    static BIO_METHOD* method = [] {
        BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "online socket");
        BIO_meth_set_write(made, &SocketWrite);
        BIO_meth_set_read(made, &SocketRead);
        BIO_meth_set_ctrl(made, &SocketControl);
        BIO_meth_set_create(made, &SocketCreate);
        return made;
    }();
    return method;
}

} // namespace

struct SslFree {
    void operator()(SSL* ssl) const { SSL_free(ssl); }
    void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
};

// Members are destroyed in reverse order, so the TLS session and its BIO go before the context and
// the socket they use.
struct CSecureHTTP::Connection {
    CTCPSocket socket;
    std::unique_ptr<SSL_CTX, SslFree> context;
    std::unique_ptr<SSL, SslFree> ssl;

    // Drives one TLS call through its wants, waiting on the clock.
    template <typename Call>
    int Drive(Call call, int waitSeconds)
    {
        // Gives the call's positive result, 0 when the peer ended the TLS session properly, and -1
        // on an error or a timeout. A connection that drops without the TLS closing message gives
        // -1, so a cut reply is not taken for a finished one. The wait starts afresh for each
        // want, so it bounds a silence and not the whole exchange.
        for (;;) {
            const int result = call();
            if (result > 0)
                return result;
            const int error = SSL_get_error(ssl.get(), result);
            if (error == SSL_ERROR_WANT_READ) {
                if (!socket.WaitReadable(waitSeconds))
                    return -1;
            } else if (error == SSL_ERROR_WANT_WRITE) {
                if (!socket.WaitWritable(waitSeconds))
                    return -1;
            } else {
                return error == SSL_ERROR_ZERO_RETURN ? 0 : -1;
            }
        }
    }
};

// The setting is shared by the whole process and read when a post builds its context, so a change
// affects later posts only.
void CSecureHTTP::SetExtraAuthority(const std::string& pemPath)
{
    std::lock_guard guard(g_authorityLock);
    g_extraAuthority = pemPath;
}

std::string CSecureHTTP::GetExtraAuthority()
{
    std::lock_guard guard(g_authorityLock);
    return g_extraAuthority;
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
        // Swapping under the lock and releasing after it keeps the teardown outside the lock. If a
        // post is still running, its own reference keeps the connection alive until it returns.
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

// Returns 0 with the body in reply, or 1 with reply empty for every kind of failure. Any status
// outside the 2xx range and an empty body count as failures too.
int CSecureHTTP::PostXml(const CString& url, const CString& request, CString& reply, std::uint32_t timeoutMs)
{
    reply.Empty();
    Reset();
    const CString prefix = u"https://";
    // Any other scheme is refused, so the request never leaves unencrypted.
    if (url.Left(prefix.GetLength()).CompareNoCase(prefix) != 0)
        return 1;
    const CString rest = url.Mid(prefix.GetLength());
    const int slash = rest.Find(u'/');
    const CString authority = slash < 0 ? rest : rest.Left(slash);
    const std::string target = slash < 0 ? std::string("/") : rest.Mid(slash).ToUtf8();
    CString hostText;
    int port = 443;
    SplitHostPort(authority, 443, hostText, port);
    const std::string host = hostText.ToUtf8();
    if (host.empty())
        return 1;
    // Whole seconds, rounded down: 2500 gives 2, 1 to 999 give 0, and 0 itself gives -1.
    const int wait = timeoutMs < 1000 ? (timeoutMs == 0 ? -1 : 0) : static_cast<int>(timeoutMs / 1000);

    auto connection = std::make_shared<Connection>();
    connection->context.reset(SSL_CTX_new(TLS_client_method()));
    SSL_CTX* context = connection->context.get();
    if (!context)
        return 1;
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_default_verify_paths(context);
    {
        std::lock_guard guard(g_authorityLock);
        // Adds to the system's authorities and does not replace them.
        if (!g_extraAuthority.empty())
            SSL_CTX_load_verify_locations(context, g_extraAuthority.c_str(), nullptr);
    }
    {
        std::lock_guard guard(m_lock);
        // Published before connecting, so that Abort can also break off the connect and the
        // handshake.
        m_connection = connection;
    }

    CTCPSocket& socket = connection->socket;
    if (!socket.Create() || !socket.SetNonBlocking(true))
        return 1;
    if (!socket.Connect(host.c_str(), static_cast<std::uint16_t>(port))) {
        // A non-blocking connect normally reports that it is still under way. The socket turns
        // writable on failure as well as on success, so PollConnected has to tell which it was.
        if (socket.GetLastError() != CTCPSocket::kErrorConnecting || !socket.WaitWritable(wait) ||
            !socket.PollConnected())
            return 1;
    }
    connection->ssl.reset(SSL_new(context));
    SSL* ssl = connection->ssl.get();
    BIO* bio = ssl ? BIO_new(SocketMethod()) : nullptr;
    if (!bio)
        return 1;
    BIO_set_data(bio, reinterpret_cast<void*>(static_cast<std::intptr_t>(socket.GetHandle())));
    // The session takes over the BIO, one reference serving both directions, and frees it along
    // with itself.
    SSL_set_bio(ssl, bio, bio);
    in_addr address{};
    const bool isAddress = inet_pton(AF_INET, host.c_str(), &address) == 1;
    // The certificate must name the host that was asked for; a valid chain alone would let a
    // certificate for some other host pass. An IPv4 address is matched against the certificate's
    // addresses and sent without a server name, since that TLS extension carries DNS names only.
    if (isAddress) {
        if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str()) != 1)
            return 1;
    } else {
        SSL_set_tlsext_host_name(ssl, host.c_str());
        if (SSL_set1_host(ssl, host.c_str()) != 1)
            return 1;
    }
    if (connection->Drive([&] { return SSL_connect(ssl); }, wait) <= 0 ||
        SSL_get_verify_result(ssl) != X509_V_OK) {
        // SSL_get_error also looks at the thread's error queue, so entries left here could spoil a
        // later TLS call on this thread.
        ERR_clear_error();
        return 1;
    }

    std::string body = request.ToUtf8();
    std::string message = "POST " + target + " HTTP/1.1\r\nHost: " + host + ":" + std::to_string(port) +
                          "\r\nAccept: application/xml\r\nContent-Type: application/octet-stream\r\n"
                          "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    // The body holds the password: wiped once sent.
    OPENSSL_cleanse(body.data(), body.size());
    std::size_t sent = 0;
    bool sendFailed = false;
    while (sent < message.size() && !sendFailed) {
        // OpenSSL expects a repeated SSL_write to get the same data again. That holds because sent
        // and message stay unchanged until Drive returns.
        const int n = connection->Drive(
            [&] { return SSL_write(ssl, message.data() + sent, static_cast<int>(message.size() - sent)); }, wait);
        if (n <= 0)
            sendFailed = true;
        else
            sent += static_cast<std::size_t>(n);
    }
    // Wiped before the result is looked at, so that a failed send does not leave the text behind.
    OPENSSL_cleanse(message.data(), message.size());
    if (sendFailed) {
        ERR_clear_error();
        return 1;
    }

    std::string received;
    std::size_t headerEnd = std::string::npos;
    std::size_t contentLength = SIZE_MAX;
    char buffer[16384];
    for (;;) {
        // With a known length the loop ends as soon as the body is complete, without waiting for
        // the peer to close.
        if (headerEnd != std::string::npos && contentLength != SIZE_MAX &&
            received.size() - headerEnd >= contentLength)
            break;
        const int n = connection->Drive([&] { return SSL_read(ssl, buffer, sizeof buffer); }, wait);
        if (n == 0)
            break; // closed: the body ends here
        if (n < 0) {
            ERR_clear_error();
            return 1;
        }
        received.append(buffer, static_cast<std::size_t>(n));
        if (received.size() > kReplyLimit)
            return 1;
        if (headerEnd == std::string::npos) {
            const std::size_t end = received.find("\r\n\r\n");
            if (end == std::string::npos) {
                if (received.size() > kHeaderLimit)
                    return 1;
                continue;
            }
            // Points just past the blank line, where the body starts.
            headerEnd = end + 4;
            const std::string head = LowerAscii(received.substr(0, end));
            const std::size_t space = head.find(' ');
            // In "http/1.1 200 ok" the space is at 8, so the character at 9 must be '2', and at
            // least three characters must follow the space.
            if (space == std::string::npos || head.size() < space + 4 || head[space + 1] != '2')
                return 1;
            const std::size_t field = head.find("\r\ncontent-length:");
            if (field != std::string::npos) {
                // 17 is the length of the searched text with its leading line break, which ties
                // the match to the start of a header line. A number too large to convert comes
                // back as the maximum and fails the limit below.
                contentLength = std::strtoull(head.c_str() + field + 17, nullptr, 10);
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
    // With a stated length of 100, 80 bytes received are a failure and 120 are trimmed to 100.
    // Without a stated length, everything up to the close is the body.
    if (contentLength != SIZE_MAX) {
        if (replyBody.size() < contentLength)
            return 1; // cut short
        replyBody.resize(contentLength);
    }
    if (replyBody.empty())
        return 1;
    reply = CString::FromUtf8(replyBody);
    OPENSSL_cleanse(replyBody.data(), replyBody.size());
    OPENSSL_cleanse(received.data(), received.size());
    return 0;
}
