#pragma once
// Windows reached from other processes of the same user.
//
// A window whose class is named listens on a Unix domain socket in the per-user runtime
// folder: "wnd-<class>.sock", the class folded to lower case and escaped, beside
// "wnd-<class>.lock", which the listening process holds with flock for as long as it listens
// (so a socket left by a crashed process is known stale and replaced). The folder must belong
// to the user and be closed to others (0700); each connection's peer must be the same user
// (SO_PEERCRED), anything else is closed unread.
//
// Each message is one SOCK_SEQPACKET packet, little-endian:
//   offset 0  u32 magic 0x4D57514F ("OQWM")
//          4  u16 version 1
//          6  u16 name length in UTF-16 units (0-255; non-zero only for registered messages)
//          8  u32 message number (the sender's)
//         12  u32 reserved, 0
//         16  u64 wParam
//         24  i64 lParam
//         32  the registered message's name, UTF-16LE, no terminator
// The receiver posts the message to its window, with a registered message renumbered by name.
// Packets of one sender arrive in the order sent (one connection per sender and class).

#include "platform/base/WinTypes.h"

#include <QObject>

class QSocketNotifier;

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace orquil::window {

inline constexpr std::uint32_t kRemoteMagic = 0x4D57514F;
inline constexpr std::uint16_t kRemoteVersion = 1;
inline constexpr std::size_t kRemoteHeaderSize = 32;
inline constexpr std::size_t kRemoteMaxName = 255;

/// Socket and lock file of a window class (empty paths when the runtime folder is unusable).
std::filesystem::path RemoteSocketPath(std::u16string_view className);
std::filesystem::path RemoteLockPath(std::u16string_view className);

/// True while some process listens for the class.
bool IsRemoteClassListening(std::u16string_view className);

/// Listens for one window; lives on the window's thread as a child of its sink.
class CRemoteListener : public QObject {
public:
    /// Null when another process already listens for the class, or the runtime folder or the
    /// socket cannot be used.
    static CRemoteListener* Start(std::u16string_view className, HWND target, QObject* parent);
    ~CRemoteListener() override;

private:
    CRemoteListener(HWND target, int lockFd, int listenFd, std::filesystem::path socketPath, QObject* parent);
    void AcceptAll();
    void ReadPackets(int fd);

    HWND m_target;
    int m_lockFd;
    int m_listenFd;
    std::filesystem::path m_socketPath;
    QSocketNotifier* m_listenNotifier = nullptr;
    std::map<int, QSocketNotifier*> m_connections; // accepted sockets by descriptor
};

/// The sending side of a proxy handle: one connection, re-made when the peer restarted.
class CRemoteProxy {
public:
    explicit CRemoteProxy(std::u16string className);
    ~CRemoteProxy();
    CRemoteProxy(const CRemoteProxy&) = delete;
    CRemoteProxy& operator=(const CRemoteProxy&) = delete;

    /// Sends one message; FALSE with the last error set when it cannot be delivered.
    BOOL Post(UINT message, WPARAM wParam, LPARAM lParam);
    bool IsAlive() const { return IsRemoteClassListening(m_className); }

private:
    bool Connect();
    void Disconnect();

    std::u16string m_className;
    std::mutex m_mutex;
    int m_fd = -1;
};

} // namespace orquil::window
