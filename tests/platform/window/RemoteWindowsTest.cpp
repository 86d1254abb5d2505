// Messages between processes: a window in a re-executed copy of this test program, and a
// sender of another user that the receiver must refuse.
#include "platform/window/RemoteWindows.h"
#include "platform/base/LastError.h"
#include "platform/base/StoreFolders.h"
#include "platform/base/WinError.h"
#include "platform/window/WindowFunctions.h"
#include "tests/platform/window/WindowTestSupport.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace fs = std::filesystem;
using namespace orquil::test;

namespace {

constexpr char16_t kHostClass[] = u"OrquilTestRemoteHost";
constexpr char16_t kPingName[] = u"ORQUIL_TEST_REMOTE_PING";
// Both variables must be set for ChildHost to act as the host. In an ordinary run they are absent
// and that test skips itself.
constexpr const char* kHostEnv = "ORQUIL_TEST_REMOTE_HOME";
constexpr const char* kOutEnv = "ORQUIL_TEST_REMOTE_OUT";

// Starts this same executable again with a filter that runs only ChildHost, and hands it the home
// folder and the output file through the environment. Returns the process id, or -1 when the start
// failed. The caller has to wait for the process.
pid_t SpawnHost(const fs::path& home, const fs::path& out)
{
    const std::string self = SelfExecutable().string();
    const std::string filter = "--gtest_filter=RemoteWindows.ChildHost";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.push_back(std::string(kHostEnv) + "=" + home.string());
    env.push_back(std::string(kOutEnv) + "=" + out.string());
    // The pointers are collected only once env has its final size. Adding a string later could
    // move the others and leave the pointers dangling.
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    // posix_spawn finds the end of the list by this null.
    envp.push_back(nullptr);
    std::vector<char*> argv{const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's own test report would mix with this one, so its standard output is dropped.
    // Standard error stays connected.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // posix_spawn returns the error number itself, and pid is unspecified after a failure, so it
    // is set back to -1.
    if (posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Builds a bare header without a message name: magic at byte 0, version at 4, name length at 6
// (left 0), message at 8, wParam at 16 and lParam at 24. The numbers are copied in the machine's
// own byte order, as both ends run on one machine.
std::vector<std::uint8_t> Packet(UINT message, WPARAM wParam, LPARAM lParam)
{
    std::vector<std::uint8_t> packet(orquil::window::kRemoteHeaderSize, 0);
    const std::uint32_t magic = orquil::window::kRemoteMagic;
    const std::uint16_t version = orquil::window::kRemoteVersion;
    const auto w = static_cast<std::uint64_t>(wParam);
    const auto l = static_cast<std::int64_t>(lParam);
    std::memcpy(&packet[0], &magic, 4);
    std::memcpy(&packet[4], &version, 2);
    std::memcpy(&packet[8], &message, 4);
    std::memcpy(&packet[16], &w, 8);
    std::memcpy(&packet[24], &l, 8);
    return packet;
}

// Connects to the socket and sends one packet, as any client could; true when it went out.
bool SendRaw(const fs::path& socketPath, const std::vector<std::uint8_t>& packet)
{
    // A SEQPACKET socket keeps packet borders, so one send arrives as one packet and a short one
    // is not joined with the next.
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The structure starts zeroed and one byte is held back, so the path stays terminated. The
    // path has to fit in sun_path, or it is cut.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    // MSG_NOSIGNAL turns a closed peer into a failed send instead of a signal that ends the test
    // program. True means the packet was handed over, not that the receiver accepted it.
    const bool sent = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                      ::send(fd, packet.data(), packet.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(packet.size());
    if (fd >= 0)
        ::close(fd);
    return sent;
}

} // namespace

// Runs only inside the copy that CrossProcessPostReachesAWindowInAnotherProcess starts.
TEST(RemoteWindows, ChildHost)
{
    const char* home = std::getenv(kHostEnv);
    const char* out = std::getenv(kOutEnv);
    if (!home || !out)
        GTEST_SKIP() << "started by another test only";
    ::setenv("ORQUIL_HOME", home, 1);
    // ORQUIL_HOME is set before anything else, so this process and its parent look for window
    // sockets under the same folder.
    EnsureCoreApp();
    // Numbers of its own first, so the registered message gets another number than the sender's.
    RegisterWindowMessageW(u"ORQUIL_TEST_CHILD_ONLY_1");
    RegisterWindowMessageW(u"ORQUIL_TEST_CHILD_ONLY_2");
    const UINT ping = RegisterWindowMessageW(kPingName);

    // Declared before the window, whose destruction still calls the handler.
    bool closed = false;
    RecordingWindow window;
    // Answers 0 to everything and only remembers WM_CLOSE, which ends the wait below. The messages
    // themselves are collected in window.received.
    window.handler = [&](UINT message, WPARAM, LPARAM) -> LRESULT {
        closed = closed || message == WM_CLOSE;
        return 0;
    };
    ASSERT_NE(window.CreateHandle(kHostClass), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return closed; }, 60000));

    // Written only after WM_CLOSE has come, so the parent must wait for this process to end before
    // it reads the file.
    std::ofstream file(out);
    for (const ReceivedMessage& r : window.received) {
        // The number of the registered message differs between the two processes, so it is written
        // by name for the parent to compare.
        const std::string name = r.message == ping ? "ping" : std::to_string(r.message);
        file << name << ' ' << r.wParam << ' ' << r.lParam << '\n';
    }
}

TEST(RemoteWindows, CrossProcessPostReachesAWindowInAnotherProcess)
{
    EnsureCoreApp();
    const fs::path out = TestHome() / "received.txt";
    const pid_t host = SpawnHost(TestHome(), out);
    ASSERT_GT(host, 0);

    HWND proxy = nullptr;
    // The host needs time to start and create its window: up to 3000 tries 10 ms apart, about 30
    // seconds. The lower-case name also shows that classes are matched without case.
    for (int tries = 0; tries < 3000 && !proxy; ++tries) {
        proxy = FindWindowW(u"orquiltestremotehost", nullptr);
        if (!proxy)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(proxy, nullptr) << "the other process never listened";
    EXPECT_TRUE(IsWindow(proxy));
    EXPECT_EQ(FindWindowW(kHostClass, nullptr), proxy) << "one proxy per class";

    const UINT ping = RegisterWindowMessageW(kPingName);
    // WM_USER is 1024, so this arrives as 1128. The negative lParam checks that the sign survives
    // the crossing.
    EXPECT_TRUE(PostMessageW(proxy, WM_USER + 104, 42, -7));
    EXPECT_TRUE(PostMessageW(proxy, ping, 1, 2));
    EXPECT_TRUE(PostMessageW(proxy, WM_USER + 104, 43, 0));

    // Only plain numbers cross: an owned payload or a call that waits for an answer is refused.
    struct Big {
        int value = 0;
    };
    EXPECT_FALSE(orquil::window::PostOwnedMessage(proxy, WM_USER + 1, 0, std::make_unique<Big>()));
    // Cleared first, so the error read afterwards must come from SendMessageW. Its return value of
    // 0 alone could also be a real answer.
    SetLastError(0);
    EXPECT_EQ(SendMessageW(proxy, WM_USER + 1, 0, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    EXPECT_EQ(SetTimer(proxy, 1, 100), 0u);
    EXPECT_FALSE(PostMessageW(proxy, 0xFFFF, 0, 0)) << "a registered number that was never registered";

    // Posted last, so the host closes only after the three messages before it have been delivered.
    EXPECT_TRUE(PostMessageW(proxy, WM_CLOSE, 0, 0));
    // An exit code of 0 means the host's own assertions held, and by then its output file is
    // complete.
    EXPECT_EQ(orquil::test::WaitForExit(host, std::chrono::seconds(60)), 0);
    // The lines follow the order of posting. The refused calls left no trace, and the last line is
    // WM_CLOSE, number 16.
    EXPECT_EQ(ReadFile(out), "1128 42 -7\nping 1 2\n1128 43 0\n16 0 0\n");

    EXPECT_FALSE(IsWindow(proxy)) << "the process is gone";
    EXPECT_FALSE(PostMessageW(proxy, WM_USER, 0, 0));
    EXPECT_EQ(FindWindowW(kHostClass, nullptr), nullptr);
}

TEST(RemoteWindows, SenderOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    EnsureCoreApp();
    RecordingWindow window;
    ASSERT_NE(window.CreateHandle(u"OrquilTestGuarded"), nullptr);
    const fs::path socketPath = orquil::window::RemoteSocketPath(u"OrquilTestGuarded");
    ASSERT_TRUE(fs::exists(socketPath));

    // Open the way on purpose, so only the peer check stands between the other user and us.
    for (fs::path folder = socketPath.parent_path(); folder != TestHome().parent_path(); folder = folder.parent_path())
        ::chmod(folder.c_str(), 0711);
    ::chmod(socketPath.c_str(), 0777);

    // The child reports through its exit code: 77 when it could not become another user, 1 when
    // the packet did not go out, 0 when it did.
    const int foreign = RunInChild([&] {
        if (!DropPrivileges())
            return 77;
        return SendRaw(socketPath, Packet(WM_USER + 66, 1, 1)) ? 0 : 1;
    });
    if (foreign == 77)
        GTEST_SKIP() << "cannot drop privileges here";
    // Without a packet that really went out, its absence in the window would prove nothing.
    ASSERT_EQ(foreign, 0) << "the other user could not even connect";

    // Our own message, sent after the foreign one, shows the foreign one has been dealt with.
    ASSERT_TRUE(SendRaw(socketPath, Packet(WM_USER + 67, 2, 2)));
    ASSERT_TRUE(PumpUntil([&] { return window.CountOf(WM_USER + 67, 2) == 1; }));
    EXPECT_EQ(window.CountOf(WM_USER + 66, 1), 0u);
}

TEST(RemoteWindows, MalformedPacketsAreIgnored)
{
    EnsureCoreApp();
    RecordingWindow window;
    ASSERT_NE(window.CreateHandle(u"OrquilTestMalformed"), nullptr);
    const fs::path socketPath = orquil::window::RemoteSocketPath(u"OrquilTestMalformed");

    // Ten bytes end in the middle of the message number, which starts at byte 8, so the header is
    // incomplete.
    std::vector<std::uint8_t> shortPacket = Packet(WM_USER + 1, 0, 0);
    shortPacket.resize(10);
    std::vector<std::uint8_t> badMagic = Packet(WM_USER + 2, 0, 0);
    badMagic[0] ^= 0xFF;
    std::vector<std::uint8_t> nameTooLong = Packet(WM_USER + 3, 0, 0);
    nameTooLong[6] = 200; // claims 200 name units that are not there
    // 0xC123 lies in the range of registered messages. Such a number means something only in the
    // process that gave it, so a packet with no name cannot be translated.
    std::vector<std::uint8_t> unnamedRegistered = Packet(0xC123, 0, 0);
    for (const auto& packet : {shortPacket, badMagic, nameTooLong, unnamedRegistered})
        ASSERT_TRUE(SendRaw(socketPath, packet));
    // A good packet goes last as a marker. Once it has arrived, a count of one shows that the four
    // before it were dropped.
    ASSERT_TRUE(SendRaw(socketPath, Packet(WM_USER + 9, 9, 9)));
    ASSERT_TRUE(PumpUntil([&] { return window.CountOf(WM_USER + 9, 9) == 1; }));
    EXPECT_EQ(window.received.size(), 1u);
}

TEST(RemoteWindows, StaleSocketOfADeadProcessIsReplaced)
{
    EnsureCoreApp();
    const fs::path socketPath = orquil::window::RemoteSocketPath(u"OrquilTestStale");
    ASSERT_FALSE(socketPath.empty());
    // A crashed listener leaves its socket file; nobody holds the lock any more.
    WriteFile(socketPath, "left over");
    // A file at the socket's path is not enough to find a window; somebody has to be listening.
    EXPECT_EQ(FindWindowW(u"OrquilTestStale", nullptr), nullptr);

    RecordingWindow window;
    ASSERT_NE(window.CreateHandle(u"OrquilTestStale"), nullptr);
    // The leftover is an ordinary file and cannot be connected to, so a successful send shows that
    // a socket has taken its place.
    ASSERT_TRUE(SendRaw(socketPath, Packet(WM_USER + 5, 5, 5)));
    ASSERT_TRUE(PumpUntil([&] { return window.CountOf(WM_USER + 5, 5) == 1; }));
}
