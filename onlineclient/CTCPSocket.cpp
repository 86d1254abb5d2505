/*
 * Runs one IPv4 stream socket for blocking-style exchanges with time limits, either plain or
 * through a TLS stream laid over the same descriptor. Create or Attach supplies the descriptor,
 * Connect or PollConnected marks it connected, and StartTls may then switch the traffic over.
 * SendAll, Receive and ReceiveAll loop over WriteSome and ReadSome, which choose between TLS and
 * plain calls and turn to WaitReady when the socket has to be waited for. Received bytes may pass
 * through a read-ahead buffer that is emptied before the socket is asked again. Failures are
 * recorded through KeepError, while m_handleLock keeps Close and a Shutdown from another thread
 * apart.
 */
#include "onlineclient/CTCPSocket.h"

#include "platform/base/LastError.h"
#include "platform/crypto/Crypto.h"
#include "platform/kernel/Timing.h"

#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The WinSock codes the senders may meet.
std::int32_t WinSockCode(int err)
{
    // Codes without an entry are offset by 10000, so errno 1 becomes 10001. EPIPE shares 10058
    // with ESHUTDOWN, because both mean that the sending side has ended.
    switch (err) {
    case EINTR: return 10004;
    case EBADF: return 10009;
    case EACCES: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE: return 10024;
    case EAGAIN: return 10035;
    case EINPROGRESS: return 10036;
    case EALREADY: return 10037;
    case ENOTSOCK: return 10038;
    case EMSGSIZE: return 10040;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ECONNABORTED: return 10053;
    case ECONNRESET: return 10054;
    case ENOBUFS: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case ESHUTDOWN: return 10058;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case EHOSTUNREACH: return 10065;
    case EPIPE: return 10058;
    default: return 10000 + err;
    }
}

constexpr std::int32_t kWsaTimedOut = 10060;
constexpr std::int32_t kWsaConnectionReset = 10054;
// The longest single poll. WaitReady reads the program's clock again after each one, so a clock
// that jumps ahead is noticed within about 50 ms of real time.
constexpr int kSliceMs = 50;

// Atomic because SendAll loads it without a lock; null means that nobody observes.
std::atomic<CTCPSocket::SliceObserver> g_sliceObserver{nullptr};

} // namespace

void CTCPSocket::SetSliceObserver(SliceObserver observer)
{
    g_sliceObserver = observer;
}

CTCPSocket::CTCPSocket()
{
    m_peer.sin_family = AF_INET;
}

CTCPSocket::~CTCPSocket()
{
    Close();
}

// Keeps the code twice: in the object for GetLastError, and in the calling thread's last error,
// which later calls may overwrite.
void CTCPSocket::KeepError(std::int32_t code)
{
    m_lastError = code;
    SetLastError(static_cast<DWORD>(code));
}

void CTCPSocket::KeepErrno(int err)
{
    KeepError(WinSockCode(err));
}

bool CTCPSocket::Create()
{
    // Gives up an earlier descriptor together with its TLS stream and buffered bytes. It has to
    // run before m_handleLock is taken below, since Close locks the same non-recursive mutex.
    Close();
    std::memset(&m_peer, 0, sizeof m_peer);
    m_peer.sin_family = AF_INET;
    m_connected = 0;
    m_lastError = 0;
    m_connectFailed = false;
    m_readAhead.clear();
    m_readPosition = 0;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        KeepErrno(errno);
        return false;
    }
    // With this option off, urgent data stays out of the normal byte stream and cannot turn up in
    // the middle of a reply.
    const int off = 0;
    if (::setsockopt(fd, SOL_SOCKET, SO_OOBINLINE, &off, sizeof off) != 0) {
        // errno is saved before the descriptor is closed, because close may change it.
        KeepErrno(errno);
        ::close(fd);
        return false;
    }
    // Header and body go in separate sends of at most 4096 bytes: without this the delayed
    // acknowledgement of each small send stalls every exchange.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // The descriptor is published only once it is set up; on the failure paths above, m_socket
    // stays -1.
    std::lock_guard guard(m_handleLock);
    m_socket = fd;
    return true;
}

bool CTCPSocket::Close()
{
    std::lock_guard guard(m_handleLock);
    m_readAhead.clear();
    m_readPosition = 0;
    // The stream works on the descriptor, so it is destroyed while that number still belongs to
    // this socket.
    m_tls.reset();
    // Swapping in -1 first makes a repeated Close find nothing to do and return true. It also
    // means the number is closed once, even when close itself reports an error.
    const int fd = m_socket.exchange(-1);
    if (fd < 0)
        return true;
    m_connected = 0;
    if (::close(fd) != 0) {
        KeepErrno(errno);
        return false;
    }
    return true;
}

void CTCPSocket::Attach(int fd)
{
    // Closes the old descriptor before locking, for the same reason as in Create. From here on the
    // object owns fd and Close ends it; a negative fd leaves the socket invalid and unconnected.
    Close();
    std::lock_guard guard(m_handleLock);
    m_socket = fd;
    m_connected = fd >= 0 ? 1 : 0;
}

void CTCPSocket::Shutdown()
{
    // Shuts the connection down but keeps the descriptor open, so its number cannot be handed out
    // again while the owner's thread is still polling or reading it. That thread's poll wakes up
    // and its next call sees the end of the stream.
    std::lock_guard guard(m_handleLock);
    const int fd = m_socket.load();
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
}

bool CTCPSocket::SetNonBlocking(bool on)
{
    const int fd = m_socket.load();
    if (fd < 0)
        return false;
    // The current flags are read first so that only O_NONBLOCK changes and the other status flags
    // survive.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) != 0) {
        KeepErrno(errno);
        return false;
    }
    return true;
}

// Returns 0 both for a connect still under way and for one that failed; ConnectFailed tells the
// two apart.
int CTCPSocket::PollConnected()
{
    const int fd = m_socket.load();
    if (fd < 0)
        return 0;
    if (m_connected)
        return 1;
    pollfd entry{fd, POLLOUT, 0};
    const int ready = ::poll(&entry, 1, 0);
    if (ready < 0) {
        KeepErrno(errno);
        return 0;
    }
    if (ready == 0)
        return 0;
    // Writability only says that the attempt has ended, and SO_ERROR says how. Reading it clears
    // the pending error, so the result is kept in m_lastError and m_connectFailed for later
    // callers.
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0 ||
        (entry.revents & (POLLERR | POLLHUP | POLLNVAL))) {
        // A refused non-blocking connect is writable too: it is not connected.
        KeepErrno(error ? error : ECONNREFUSED);
        m_connectFailed = true;
        return 0;
    }
    m_connected = 1;
    return 1;
}

bool CTCPSocket::Connect(const char* host, std::uint16_t port)
{
    // An existing socket is reused, so a caller can Create it and make it non-blocking before
    // connecting.
    if (!IsValid() && !Create())
        return false;
    if (!host)
        host = "";
    m_peer.sin_port = htons(port);
    in_addr address{};
    // A dotted address is taken directly and needs no resolver; anything else is looked up, and an
    // empty host counts as unresolved.
    if (::inet_pton(AF_INET, host, &address) != 1) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (!*host || ::getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) {
            KeepError(kErrorUnresolved);
            return false;
        }
        // The address is copied out because freeaddrinfo releases the whole list.
        address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
        ::freeaddrinfo(found);
    }
    m_peer.sin_addr = address;
    int result;
    do {
        result = ::connect(m_socket.load(), reinterpret_cast<const sockaddr*>(&m_peer), sizeof m_peer);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        m_connected = 1;
        return true;
    }
    // On a non-blocking socket the attempt goes on in the kernel. The result is still false, but
    // with kErrorConnecting, which tells the caller to follow up with PollConnected instead of
    // giving up.
    if (errno == EINPROGRESS || errno == EAGAIN)
        KeepError(kErrorConnecting);
    else
        KeepErrno(errno);
    return false;
}

bool CTCPSocket::WaitReady(Wait what, int waitSeconds)
{
    const int fd = m_socket.load();
    if (fd < 0)
        return false;
    const short events = what == Wait::Read ? POLLIN : POLLOUT;
    // An absolute deadline, so interrupted or empty polls do not lengthen the wait. With 2 seconds
    // at tick 10000 it is 12000: 50 ms polls repeat until the clock reads 12000, then one last
    // zero-time poll decides. The 0 stored for an unlimited wait is not consulted.
    const ULONGLONG deadline = waitSeconds < 0 ? 0 : GetTickCount64() + static_cast<ULONGLONG>(waitSeconds) * 1000;
    for (;;) {
        pollfd entry{fd, events, 0};
        const ULONGLONG now = GetTickCount64();
        int slice = kSliceMs;
        if (waitSeconds == 0 || (waitSeconds > 0 && now >= deadline))
            slice = 0;
        const int ready = ::poll(&entry, 1, slice);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0) {
            KeepErrno(errno);
            return false;
        }
        if (ready > 0) {
            if (entry.revents & POLLNVAL) {
                KeepErrno(EBADF);
                return false;
            }
            // Errors and hang-ups are ready too: the following call reports them.
            return true;
        }
        // A zero slice was the final look, either because the caller asked for a single poll or
        // because the deadline has passed.
        if (slice == 0) {
            KeepError(kWsaTimedOut);
            return false;
        }
    }
}

// Hands out at most what is buffered and never touches the socket. With 10 bytes held and 4
// already read, a request for 8 gets the remaining 6, and the buffer is reset for the next fill.
std::size_t CTCPSocket::TakeBuffered(void* buffer, std::size_t size)
{
    const std::size_t available = m_readAhead.size() - m_readPosition;
    const std::size_t taken = available < size ? available : size;
    if (taken) {
        std::memcpy(buffer, m_readAhead.data() + m_readPosition, taken);
        m_readPosition += taken;
        if (m_readPosition == m_readAhead.size()) {
            m_readAhead.clear();
            m_readPosition = 0;
        }
    }
    return taken;
}

// Needs a connected socket. The time limit applies to each wait between handshake steps, not to
// the handshake as a whole, so a slow peer can take longer than waitSeconds in total.
bool CTCPSocket::StartTls(const char* host, const std::string& extraAuthority, int waitSeconds)
{
    std::u16string moduleError;
    orquil::crypto::ICryptoModule* crypto = orquil::crypto::OpenCryptoModule(moduleError);
    const int fd = m_socket.load();
    // The descriptor becomes non-blocking so that a handshake step returns with a wish to read or
    // write, which WaitReady can then limit in time. It stays non-blocking for the later TLS reads
    // and writes.
    if (!crypto || fd < 0 || !m_connected || !SetNonBlocking(true)) {
        KeepError(kErrorTls);
        Close();
        return false;
    }
    m_tls.reset(crypto->NewTlsClient(fd, host ? host : "", extraAuthority.c_str()));
    for (;;) {
        const int result = m_tls ? m_tls->Handshake() : orquil::crypto::ITlsStream::kFailed;
        if (result > 0)
            return true;
        const bool waited = result == orquil::crypto::ITlsStream::kWantRead    ? WaitReady(Wait::Read, waitSeconds)
                            : result == orquil::crypto::ITlsStream::kWantWrite ? WaitReady(Wait::Write, waitSeconds)
                                                                               : false;
        if (!waited) {
            // An untrusted, expired or wrong-host certificate, or no TLS at all: nothing is sent.
            KeepError(kErrorTls);
            Close();
            return false;
        }
    }
}

long CTCPSocket::ReadSome(void* buffer, std::size_t size, int waitSeconds)
{
    if (m_tls) {
        // The stream counts in int, so larger requests are cut to INT_MAX; the callers already
        // cope with short results.
        const int want = static_cast<int>(size < INT_MAX ? size : INT_MAX);
        for (;;) {
            // The stream is asked before any wait, because it may hold decrypted bytes while the
            // socket itself has nothing to read. A TLS read can also need to write, so the wait
            // follows what the stream asks for.
            const int result = m_tls->Read(buffer, want);
            if (result > 0)
                return result;
            if (result == orquil::crypto::ITlsStream::kClosed)
                return 0;
            const bool waited = result == orquil::crypto::ITlsStream::kWantRead    ? WaitReady(Wait::Read, waitSeconds)
                                : result == orquil::crypto::ITlsStream::kWantWrite ? WaitReady(Wait::Write, waitSeconds)
                                                                                   : (KeepError(kWsaConnectionReset), false);
            if (!waited)
                return -1;
        }
    }
    if (!WaitReady(Wait::Read, waitSeconds))
        return -1;
    ssize_t got;
    do {
        got = ::recv(m_socket.load(), buffer, size, 0);
    } while (got < 0 && errno == EINTR);
    // A non-blocking socket can be empty even after poll called it readable. The value -2 lets
    // ReceiveAll try again, while Receive reports it as an error.
    if (got < 0 && errno == EAGAIN)
        return -2;
    if (got < 0) {
        KeepErrno(errno);
        return -1;
    }
    return static_cast<long>(got);
}

// Returns after one successful write, which may be shorter than size; SendAll carries on with the
// rest. The flags matter only to plain sockets, as the TLS stream does not receive them.
long CTCPSocket::WriteSome(const void* bytes, std::size_t size, int waitSeconds, int flags)
{
    if (m_tls) {
        const int want = static_cast<int>(size < INT_MAX ? size : INT_MAX);
        for (;;) {
            const int result = m_tls->Write(bytes, want);
            if (result > 0)
                return result;
            const bool waited = result == orquil::crypto::ITlsStream::kWantRead    ? WaitReady(Wait::Read, waitSeconds)
                                : result == orquil::crypto::ITlsStream::kWantWrite ? WaitReady(Wait::Write, waitSeconds)
                                                                                   : (KeepError(kWsaConnectionReset), false);
            if (!waited)
                return -1;
        }
    }
    const int fd = m_socket.load();
    if (fd < 0)
        return -1;
    // A socket mostly takes a slice at once: the wait for room comes only when it cannot, not
    // before every slice.
    ssize_t sent = ::send(fd, bytes, size, flags | MSG_DONTWAIT);
    if (sent < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (!WaitReady(Wait::Write, waitSeconds))
            return -1;
        // The second attempt leaves out MSG_DONTWAIT, so it follows the socket's own blocking
        // mode.
        sent = ::send(m_socket.load(), bytes, size, flags);
    }
    if (sent < 0 && (errno == EINTR || errno == EAGAIN))
        return -2;
    if (sent <= 0) {
        // A send that takes nothing has no errno of its own and is recorded as a broken pipe, code
        // 10058.
        KeepErrno(sent < 0 ? errno : EPIPE);
        return -1;
    }
    return static_cast<long>(sent);
}

// Makes a single read, so fewer bytes than asked for are normal; ReceiveAll is the one that
// insists on the full count.
std::size_t CTCPSocket::Receive(void* buffer, std::size_t size, int waitSeconds)
{
    if (!m_connected) {
        KeepError(kErrorNotConnected);
        return 0;
    }
    // Bytes read ahead by an earlier ReceiveAll come first in the stream, so they must be
    // delivered before the socket is read again.
    if (const std::size_t buffered = TakeBuffered(buffer, size))
        return buffered;
    if (!IsValid())
        return 0;
    const long got = ReadSome(buffer, size, waitSeconds);
    if (got == -2)
        KeepErrno(EAGAIN);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

// Cuts the data into slices of at most kSendSlice: 10000 bytes go as 4096, 4096 and 1808. A count
// of 0 succeeds without touching the socket. After a failure part of the data may already have
// left, and the caller is not told how much.
bool CTCPSocket::SendAll(const void* bytes, std::size_t count, int waitSeconds, bool moreFollows)
{
    if (!bytes && count > 0)
        return false;
    const auto* next = static_cast<const std::uint8_t*>(bytes);
    std::size_t left = count;
    while (left > 0) {
        std::size_t slice = left < kSendSlice ? left : kSendSlice;
        // Called once per slice with its planned size, even when the slice then takes several
        // writes.
        if (SliceObserver observer = g_sliceObserver.load())
            observer(slice);
        while (slice > 0) {
            if (!m_connected) {
                KeepError(kErrorNotConnected);
                return false;
            }
            if (!IsValid())
                return false;
            // The slices of one send leave as full segments, not one small segment each: all but
            // the last are marked as followed by more (the last one too when the caller says so).
            const int more = left > slice || moreFollows ? MSG_MORE : 0;
            const long sent = WriteSome(next, slice, waitSeconds, MSG_NOSIGNAL | more);
            if (sent == -2)
                continue;
            if (sent <= 0)
                return false;
            // All three move together after a short write, so the comparison of left with slice
            // still tells whether this is the last slice.
            next += sent;
            slice -= static_cast<std::size_t>(sent);
            left -= static_cast<std::size_t>(sent);
        }
    }
    return true;
}

// Fills the whole buffer or returns false, in which case the front of it may already be
// overwritten. The time limit starts afresh for each wait.
bool CTCPSocket::ReceiveAll(void* buffer, std::size_t count, int waitSeconds)
{
    if (!buffer && count > 0)
        return false;
    auto* next = static_cast<std::uint8_t*>(buffer);
    std::size_t left = count;
    while (left > 0) {
        if (!m_connected) {
            KeepError(kErrorNotConnected);
            return false;
        }
        if (const std::size_t buffered = TakeBuffered(next, left)) {
            next += buffered;
            left -= buffered;
            continue;
        }
        if (!IsValid())
            return false;
        // Small reads (header bytes, line ends) fetch what is there into the read-ahead buffer.
        constexpr std::size_t kReadAhead = 16384;
        // TakeBuffered has just returned nothing, so the read-ahead buffer is empty and may be
        // refilled. For a 4-byte request that brings in 300 bytes, the vector shrinks to 300, the
        // next turn copies 4 and 296 stay for later calls.
        if (left < 512) {
            m_readAhead.resize(kReadAhead);
            const long got = ReadSome(m_readAhead.data(), kReadAhead, waitSeconds);
            m_readAhead.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
            m_readPosition = 0;
            if (got == -2)
                continue;
            if (got <= 0)
                return false;
            continue;
        }
        // Larger requests go straight into the caller's memory and never ask for more than is
        // left, so nothing beyond the request needs storing.
        const long got = ReadSome(next, left, waitSeconds);
        if (got == -2)
            continue;
        if (got <= 0)
            return false;
        next += got;
        left -= static_cast<std::size_t>(got);
    }
    return true;
}
