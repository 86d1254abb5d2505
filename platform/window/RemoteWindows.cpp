/*
 * Messages for a window in another process leave through a proxy, which packs each one into a
 * single packet and sends it over a socket whose file name derives from the window class. On the
 * other side a listener accepts the connection, checks who connected, validates each packet and
 * posts the message to its own window. Both sides find each other through the same path functions,
 * so the file naming must stay identical in sender and receiver. The lock file decides who may
 * listen, and it is taken before the socket appears and released after the socket is gone.
 */
#include "platform/window/RemoteWindows.h"

#include "platform/base/LastError.h"
#include "platform/base/StoreFolders.h"
#include "platform/base/Text.h"
#include "platform/base/WinError.h"
#include "platform/window/WindowFunctions.h"

#include <QSocketNotifier>

#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace orquil::window {
namespace {

// Put and Get copy host bytes and the name is copied as whole UTF-16 units; no step swaps bytes.
static_assert(std::endian::native == std::endian::little, "the packet layout is written as the host stores it");

// One byte of the address is kept for the terminating zero. With the 108-byte field of Linux this
// leaves 107 bytes of path.
constexpr std::size_t kMaxSocketPath = sizeof(sockaddr_un::sun_path) - 1;

// Class names compare without case, so the file name is made from the folded name.
std::string FileStem(std::u16string_view className)
{
    // The percent sign is itself escaped, so two different folded names cannot give the same stem,
    // and a slash becomes %2f, so a class name cannot lead out of the folder. For example "My Wnd"
    // becomes "wnd-my%20wnd".
    const std::string folded = text::Utf16ToUtf8(text::FoldCase(className));
    std::string stem = "wnd-";
    static const char* hex = "0123456789abcdef";
    // Unsigned, because a UTF-8 byte above 0x7f would otherwise be negative and the shift below
    // would index before the digit table.
    for (unsigned char c : folded) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.') {
            stem += static_cast<char>(c);
        } else {
            stem += '%';
            stem += hex[c >> 4];
            stem += hex[c & 15];
        }
    }
    return stem;
}

// A name too long for a socket address is replaced by its FNV-1a hash.
std::string HashedStem(std::u16string_view className)
{
    // Hashes the folded name, as FileStem does, so spellings that differ only in case still meet
    // at one file. The result is 21 characters whatever the length of the class name: "wnd-h" and
    // 16 hex digits.
    const std::string folded = text::Utf16ToUtf8(text::FoldCase(className));
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : folded) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "wnd-h%016llx", static_cast<unsigned long long>(hash));
    return buffer;
}

// The runtime folder, when it is ours and closed to others.
fs::path PrivateRuntimeFolder()
{
    const fs::path folder = store::RuntimeFolder();
    if (folder.empty() || !store::EnsureFolder(folder))
        return {};
    // lstat does not follow a symbolic link, so a link in place of the folder fails the directory
    // test even when its target would pass.
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return {};
    // Only group and other bits matter here: 0700 gives 0 and is left alone, while 0750 gives 050
    // and is tightened. If tightening fails, the folder is refused.
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        return {};
    return folder;
}

// Builds the path of any file belonging to a class; an empty path means that the class has no name
// or the folder cannot be used.
fs::path PathFor(std::u16string_view className, const char* suffix)
{
    if (className.empty())
        return {};
    const fs::path folder = PrivateRuntimeFolder();
    if (folder.empty())
        return {};
    // The length is judged with ".sock" whatever suffix was asked for, so the socket, lock and
    // bind files of a class all switch to the hashed stem together. The suffixes in use have five
    // characters each, so one check fits them all.
    fs::path path = folder / (FileStem(className) + ".sock");
    if (path.native().size() > kMaxSocketPath)
        return folder / (HashedStem(className) + suffix);
    return folder / (FileStem(className) + suffix);
}

// Clearing the whole address first supplies the terminating zero, since only the path's own bytes
// are copied. A hashed path can still be too long when the folder itself is deep, and then this
// answers false.
bool FillAddress(const fs::path& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.native().size() > kMaxSocketPath)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.native().size());
    return true;
}

// The kernel records these credentials when the connection is made, so they do not depend on
// anything the peer sends. A failed query counts as a different user.
bool PeerIsSameUser(int fd)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials)
        return false;
    return credentials.uid == ::geteuid();
}

// The calls name T explicitly, so the field width follows the packet layout and not the argument's
// type. The caller must have sized the buffer to hold offset plus the value.
template <class T> void Put(std::vector<std::uint8_t>& out, std::size_t offset, T value)
{
    std::memcpy(out.data() + offset, &value, sizeof value);
}

// Copying instead of casting the pointer avoids alignment trouble in a byte buffer. There is no
// bounds check: ReadPackets tests the header size before it reads a field.
template <class T> T Get(const std::uint8_t* in, std::size_t offset)
{
    T value;
    std::memcpy(&value, in + offset, sizeof value);
    return value;
}

} // namespace

fs::path RemoteSocketPath(std::u16string_view className)
{
    return PathFor(className, ".sock");
}

fs::path RemoteLockPath(std::u16string_view className)
{
    return PathFor(className, ".lock");
}

bool IsRemoteClassListening(std::u16string_view className)
{
    const fs::path lockPath = RemoteLockPath(className);
    if (lockPath.empty())
        return false;
    // Opened without O_CREAT, so asking about a class leaves no file behind. The lock tried next
    // is shared, so two processes asking at once do not take each other for a listener.
    const int fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    // The listener holds the lock; if we can take it, nobody listens. Its socket is there only
    // once it listens.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    // Start takes the lock some steps before its socket gets the public name; without this test a
    // sender could be told to connect in between.
    struct stat info {};
    return held && ::lstat(RemoteSocketPath(className).c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// ---- Listener --------------------------------------------------------------------------

CRemoteListener* CRemoteListener::Start(std::u16string_view className, HWND target, QObject* parent)
{
    const fs::path socketPath = RemoteSocketPath(className);
    const fs::path lockPath = RemoteLockPath(className);
    sockaddr_un address{};
    if (socketPath.empty() || lockPath.empty() || !FillAddress(socketPath, address))
        return nullptr;

    // The lock belongs to this open descriptor and ends when it closes, even after a crash. The
    // file itself stays on disk: removing it could let two processes each lock a different file of
    // the same name.
    const int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd < 0)
        return nullptr;
    if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        ::close(lockFd); // another process listens for this class
        return nullptr;
    }
    // The socket listens under a name of its own first and only then takes the one senders use:
    // a sender that sees the lock held and the socket there can connect at once. We hold the
    // lock, so files left there are stale.
    const fs::path bindPath = PathFor(className, ".bind");
    sockaddr_un bindAddress{};
    if (bindPath.empty() || !FillAddress(bindPath, bindAddress)) {
        ::close(lockFd);
        return nullptr;
    }
    ::unlink(bindPath.c_str());
    ::unlink(socketPath.c_str());
    // SOCK_SEQPACKET keeps message boundaries, so one recv gives one message. It is non-blocking
    // because AcceptAll accepts until nothing is waiting.
    const int listenFd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd < 0) {
        ::close(lockFd);
        return nullptr;
    }
    // The order matters: permissions are narrowed and listening begins before the rename makes the
    // socket visible to senders. The rename keeps the bound socket, so connecting through the new
    // name reaches it.
    if (::bind(listenFd, reinterpret_cast<const sockaddr*>(&bindAddress), sizeof bindAddress) != 0 ||
        ::chmod(bindPath.c_str(), 0600) != 0 || ::listen(listenFd, 16) != 0 ||
        ::rename(bindPath.c_str(), socketPath.c_str()) != 0) {
        ::close(listenFd);
        ::unlink(bindPath.c_str());
        ::close(lockFd);
        return nullptr;
    }
    // From here the listener owns both descriptors and the socket file, and its destructor
    // releases them.
    return new CRemoteListener(target, lockFd, listenFd, socketPath, parent);
}

CRemoteListener::CRemoteListener(HWND target, int lockFd, int listenFd, fs::path socketPath, QObject* parent)
    : QObject(parent), m_target(target), m_lockFd(lockFd), m_listenFd(listenFd), m_socketPath(std::move(socketPath))
{
    m_listenNotifier = new QSocketNotifier(m_listenFd, QSocketNotifier::Read, this);
    // Passing this as context ends the connection with the listener, so the lambda cannot run on a
    // destroyed object.
    QObject::connect(m_listenNotifier, &QSocketNotifier::activated, this, [this] { AcceptAll(); });
}

CRemoteListener::~CRemoteListener()
{
    // Each notifier goes before its descriptor is closed, so Qt never watches a closed or reused
    // number. Left to the QObject parent, they would be deleted only after this body had closed
    // the descriptors.
    for (const auto& [fd, notifier] : m_connections) {
        delete notifier;
        ::close(fd);
    }
    delete m_listenNotifier;
    ::close(m_listenFd);
    // The socket goes before the lock, so no one sees the lock free with our socket in place.
    ::unlink(m_socketPath.c_str());
    ::close(m_lockFd);
}

void CRemoteListener::AcceptAll()
{
    // One notification can stand for several waiting connections, so the loop runs until accept
    // fails.
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return; // EAGAIN: nothing more waiting
        }
        if (!PeerIsSameUser(fd)) {
            ::close(fd);
            continue;
        }
        auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        // Entered in the map before the first read, because ReadPackets may find the peer already
        // gone and must then remove this entry.
        m_connections.emplace(fd, notifier);
        QObject::connect(notifier, &QSocketNotifier::activated, this, [this, fd] { ReadPackets(fd); });
        ReadPackets(fd); // the first packet is usually there already
    }
}

void CRemoteListener::ReadPackets(int fd)
{
    // Two bytes larger than the largest valid packet: 32 + 510 = 542, so the buffer holds 544. A
    // longer packet is cut to 544 and fails the exact size test below instead of passing as a
    // valid one.
    std::uint8_t packet[kRemoteHeaderSize + 2 * kRemoteMaxName + 2];
    for (;;) {
        const ssize_t got = ::recv(fd, packet, sizeof packet, MSG_DONTWAIT);
        // Nothing is lost on an interruption: the notifier fires again while data is waiting.
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        if (got <= 0) {
            // The sender closed (or failed): drop the connection. Its notifier may be the
            // caller, so it goes later.
            if (auto it = m_connections.find(fd); it != m_connections.end()) {
                // Disabled at once because the descriptor is closed below, before the delayed
                // deletion takes place.
                it->second->setEnabled(false);
                it->second->deleteLater();
                m_connections.erase(it);
            }
            ::close(fd);
            return;
        }
        const auto size = static_cast<std::size_t>(got);
        // The size test comes first, so the header fields are read only when they were received. A
        // bad packet is skipped and the connection stays open for the next.
        if (size < kRemoteHeaderSize || Get<std::uint32_t>(packet, 0) != kRemoteMagic ||
            Get<std::uint16_t>(packet, 4) != kRemoteVersion)
            continue;
        const std::uint16_t nameLength = Get<std::uint16_t>(packet, 6);
        // The size must match exactly: a name of 5 units needs 32 + 10 = 42 bytes.
        if (nameLength > kRemoteMaxName || size != kRemoteHeaderSize + 2u * nameLength)
            continue;
        UINT message = Get<std::uint32_t>(packet, 8);
        const auto wParam = static_cast<WPARAM>(Get<std::uint64_t>(packet, 16));
        const auto lParam = static_cast<LPARAM>(Get<std::int64_t>(packet, 24));
        if (nameLength > 0) {
            std::u16string name(nameLength, u'\0');
            std::memcpy(name.data(), packet + kRemoteHeaderSize, 2u * nameLength);
            // Registered numbers are handed out in order of registration, so the sender's 0xC003
            // may be 0xC000 here. The sender's number is dropped and the name decides; a name new
            // to this process is registered now.
            message = RegisterWindowMessageW(name.c_str());
            if (message == 0)
                continue;
        } else if (message >= REGISTERED_MESSAGE_FIRST) {
            continue; // a registered number without its name means nothing here
        }
        // Posting only queues the message, so its handler does not run inside this loop. The
        // result is ignored: if the window is gone, the message is dropped.
        PostMessageW(m_target, message, wParam, lParam);
    }
}

// ---- Proxy -----------------------------------------------------------------------------

CRemoteProxy::CRemoteProxy(std::u16string className) : m_className(std::move(className)) {}

CRemoteProxy::~CRemoteProxy()
{
    Disconnect();
}

// Post calls this with the mutex held and no open descriptor. On failure m_fd is -1 again, so the
// next Post starts afresh.
bool CRemoteProxy::Connect()
{
    sockaddr_un address{};
    if (!FillAddress(RemoteSocketPath(m_className), address))
        return false;
    // Blocking, unlike the listener's sockets: when the receiver's queue is full, send waits for
    // room up to the timeout set below.
    m_fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return false;
    // A receiver that stops reading must not hang the sender for ever.
    const timeval timeout{5, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        Disconnect();
        return false;
    }
    return true;
}

void CRemoteProxy::Disconnect()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // The value -1 tells Post to connect again and makes a second call do nothing.
    m_fd = -1;
}

BOOL CRemoteProxy::Post(UINT message, WPARAM wParam, LPARAM lParam)
{
    std::u16string name;
    // A registered number means something only in this process, so without a name to send the
    // message is refused here; the receiver would discard it anyway.
    if (message >= REGISTERED_MESSAGE_FIRST && message <= REGISTERED_MESSAGE_LAST) {
        name = RegisteredMessageName(message);
        if (name.empty() || name.size() > kRemoteMaxName) {
            SetLastError(ERROR_NOT_SUPPORTED);
            return FALSE;
        }
    }
    std::vector<std::uint8_t> packet(kRemoteHeaderSize + 2 * name.size());
    Put<std::uint32_t>(packet, 0, kRemoteMagic);
    Put<std::uint16_t>(packet, 4, kRemoteVersion);
    Put<std::uint16_t>(packet, 6, static_cast<std::uint16_t>(name.size()));
    Put<std::uint32_t>(packet, 8, message);
    Put<std::uint32_t>(packet, 12, 0);
    Put<std::uint64_t>(packet, 16, static_cast<std::uint64_t>(wParam));
    Put<std::int64_t>(packet, 24, static_cast<std::int64_t>(lParam));
    if (!name.empty())
        std::memcpy(packet.data() + kRemoteHeaderSize, name.data(), 2 * name.size());

    // Held through connecting and sending, so threads sharing the proxy send one after another and
    // m_fd has one user at a time. A slow receiver therefore delays them all.
    std::lock_guard lock(m_mutex);
    // A connection made to an earlier instance of the receiver breaks; one new try then.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (m_fd < 0 && !Connect())
            break;
        // MSG_NOSIGNAL turns a broken connection into EPIPE; otherwise SIGPIPE could end the
        // process. TRUE means that the socket took the packet, not that the window handled it.
        if (::send(m_fd, packet.data(), packet.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(packet.size()))
            return TRUE;
        // Saved first, because the close in Disconnect may change errno.
        const int error = errno;
        Disconnect();
        // Only a broken connection earns the second try. A timeout ends the loop, so a stalled
        // receiver costs one wait and not two.
        if (error != EPIPE && error != ECONNRESET && error != ENOTCONN)
            break;
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
}

} // namespace orquil::window
