#pragma once
// The online client's IPv4 TCP client socket: POSIX sockets with poll waits in whole seconds
// (-1 no limit, 0 a poll). Waits run on the program's clock in short slices, so a test clock
// ends them. Failures keep a WinSock code (or the socket's own 1, 2, 5) in the last-error field
// and in the thread's last error.

#include "platform/base/WinTypes.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <cstddef>
#include <cstdint>
#include <netinet/in.h>
#include <vector>

namespace orquil::crypto {
class ITlsStream;
}

class CTCPSocket {
public:
    static constexpr std::int32_t kErrorUnresolved = 1;
    static constexpr std::int32_t kErrorNotConnected = 2;
    static constexpr std::int32_t kErrorConnecting = 5;
    static constexpr std::int32_t kErrorTls = 6;
    static constexpr std::size_t kSendSlice = 4096;

    CTCPSocket();
    ~CTCPSocket();
    CTCPSocket(const CTCPSocket&) = delete;
    CTCPSocket& operator=(const CTCPSocket&) = delete;

    bool Create();
    bool Close();
    bool IsValid() const { return m_socket.load() >= 0; }
    std::int32_t IsConnected() const { return m_connected.load(); }
    std::int32_t GetLastError() const { return m_lastError; }
    bool SetNonBlocking(bool on);
    /// 1 when connected now or before; a zero-time writability poll otherwise.
    int PollConnected();
    /// True once a non-blocking connect was refused or failed: polling further is pointless.
    bool ConnectFailed() const { return m_connectFailed; }
    /// host: dotted IPv4 or a name (UTF-8); its first IPv4 address is used.
    bool Connect(const char* host, std::uint16_t port);
    /// Bytes received; 0 on failure, time-out or a closed connection.
    std::size_t Receive(void* buffer, std::size_t size, int waitSeconds);
    /// moreFollows: the caller sends again at once (a request's header before its body), so the
    /// last slice too may wait in the kernel to share a segment with what follows.
    bool SendAll(const void* bytes, std::size_t count, int waitSeconds, bool moreFollows = false);
    bool ReceiveAll(void* buffer, std::size_t count, int waitSeconds);
    /// Waits for the socket to become readable or writable (seconds; -1 no limit, 0 a poll).
    bool WaitReadable(int waitSeconds) { return WaitReady(Wait::Read, waitSeconds); }
    bool WaitWritable(int waitSeconds) { return WaitReady(Wait::Write, waitSeconds); }
    int GetHandle() const { return m_socket.load(); }
    /// Takes over a connected stream descriptor (a socket pair end in tests and fuzzing).
    void Attach(int fd);
    /// Makes the connected socket a TLS 1.2+ connection: the peer must chain to the system's
    /// authorities (or extraAuthority, a PEM file; empty for none) and name host. From then on
    /// every send and receive goes through it. False, with the socket closed, when it fails.
    bool StartTls(const char* host, const std::string& extraAuthority, int waitSeconds);
    bool IsTls() const { return m_tls != nullptr; }
    /// Ends every exchange on the socket at once, from any thread; the owner still closes it.
    void Shutdown();

    /// Each slice of a send, in order (tests read how a send was cut).
    using SliceObserver = void (*)(std::size_t bytes);
    static void SetSliceObserver(SliceObserver observer);

private:
    enum class Wait { Read, Write };
    /// True when ready; false on time-out or error (error kept).
    bool WaitReady(Wait what, int waitSeconds);
    void KeepError(std::int32_t code);
    void KeepErrno(int err);
    /// Some bytes in, over TLS when it runs: > 0 read, 0 closed, -1 failed or timed out. Plain
    /// reads wait first; TLS reads wait only when the stream asks to.
    long ReadSome(void* buffer, std::size_t size, int waitSeconds);
    /// Some bytes out: > 0 sent, -1 failed or timed out; -2 to try again (plain only).
    long WriteSome(const void* bytes, std::size_t size, int waitSeconds, int flags);

    std::mutex m_handleLock; // a Shutdown from another thread never meets a reused descriptor
    // The TLS connection over the descriptor, when there is one; ends before the descriptor.
    std::unique_ptr<orquil::crypto::ITlsStream> m_tls;
    std::atomic<int> m_socket{-1};
    sockaddr_in m_peer{};
    std::atomic<std::int32_t> m_connected{0};
    std::int32_t m_lastError = 0;
    bool m_connectFailed = false;
    // Bytes received ahead of the reader's requests: single-byte header reads come from here instead
    // of one system call each. The owner's thread alone uses it.
    std::vector<std::uint8_t> m_readAhead;
    std::size_t m_readPosition = 0;
    std::size_t TakeBuffered(void* buffer, std::size_t size);
};
