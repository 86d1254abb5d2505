#pragma once
// Processes a test starts: a private X server, and fresh copies of the test program that run one
// disabled test as a role (never a bare fork of a process that holds connections or threads).
#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace orquil::test {

/// A private Xvfb on a display of its own; name() (":N") is empty when none could be started.
class PrivateXServer {
public:
    /// keepRootProperties keeps the server from resetting, which would drop the root window's
    /// properties when the last client leaves; screen is Xvfb's "WIDTHxHEIGHTxDEPTH".
    explicit PrivateXServer(bool keepRootProperties = false, const std::string& screen = "64x64x24");
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    const std::string& name() const { return m_name; }

private:
    pid_t m_pid = 0;
    std::string m_name;
};

/// A copy of this test program that runs one role.
struct SelfRole {
    /// The disabled test the copy runs, "Suite.DISABLED_Name".
    std::string test;
    /// Variables of this process the copy does not get, by prefix ("NAME=" for exactly one).
    std::vector<std::string> dropVariables;
    /// "NAME=value" entries added to the copy's environment.
    std::vector<std::string> setVariables;
    /// Becomes the copy's descriptor 3 when not negative.
    int reportFd = -1;
};

/// Starts the copy with its standard output on /dev/null; -1 when it could not be started.
pid_t StartSelfRole(const SelfRole& role);

/// Waits at most timeout for the child to end, sleeping until it does; its exit code (128 + the
/// signal when a signal ended it), or -1 when it still ran: it is then killed and reaped.
int WaitForExit(pid_t pid, std::chrono::milliseconds timeout);

/// One line, without its '\n', from the descriptor; waits at most timeoutMs for each byte and
/// gives what came so far when that runs out or the other end closes.
std::string ReadLineFrom(int fd, int timeoutMs = 20000);

} // namespace orquil::test
