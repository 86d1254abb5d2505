/*
 * Starts child processes for tests, reads what they report and collects them when they end. The X
 * server sends its display number through a pipe, which the constructor reads with ReadLineFrom,
 * and the destructor stops the server. A role started by StartSelfRole is the same executable run
 * with a filtered environment; its pid goes to WaitForExit, which reaps it and turns its wait
 * status into one number.
 */
#include "tests/support/ChildProcesses.h"

#include "tests/support/TestSupport.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace orquil::test {

PrivateXServer::PrivateXServer(bool keepRootProperties, const std::string& screen)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return;
    const std::string fd = std::to_string(fds[1]);
    std::vector<const char*> argv{"/usr/bin/Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp"};
    if (keepRootProperties)
        argv.push_back("-noreset");
    for (const char* arg : {"-screen", "0", screen.c_str()})
        argv.push_back(arg);
    argv.push_back(nullptr);
    if (::posix_spawn(&m_pid, argv[0], nullptr, nullptr, const_cast<char**>(argv.data()), environ) != 0)
        m_pid = 0;
    ::close(fds[1]);
    // This program's write end is closed before the read, so a server that dies without reporting
    // ends the read early instead of using up the 20-second limit.
    const std::string number = m_pid != 0 ? ReadLineFrom(fds[0]) : std::string();
    ::close(fds[0]);
    if (!number.empty())
        m_name = ":" + number;
}

PrivateXServer::~PrivateXServer()
{
    // Pid 0 means nothing was started; passing it to kill would signal this program's whole
    // process group.
    if (m_pid != 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
}

pid_t StartSelfRole(const SelfRole& role)
{
    const std::string self = SelfExecutable().string();
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        bool dropped = false;
        // Matches by prefix: "HOME=" drops HOME=/x but keeps HOMEPAGE=y, while "QT_" drops every
        // name that begins with it.
        for (const std::string& prefix : role.dropVariables)
            dropped = dropped || std::strncmp(*e, prefix.c_str(), prefix.size()) == 0;
        if (!dropped)
            env.emplace_back(*e);
    }
    env.insert(env.end(), role.setVariables.begin(), role.setVariables.end());
    // These pointers aim into the strings of env, so env must not grow or change from here until
    // the spawn.
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    std::string arg0 = self;
    std::string filter = "--gtest_filter=" + role.test;
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {arg0.data(), filter.data(), disabled.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // A role reports on fd 3; without a report pipe that is /dev/null, never a descriptor this
    // program inherited (a caller's log file, say).
    if (role.reportFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, role.reportFd, 3);
    else if (devnull >= 0)
        posix_spawn_file_actions_adddup2(&actions, devnull, 3);
    if (devnull >= 0)
        posix_spawn_file_actions_adddup2(&actions, devnull, 1);
    pid_t pid = -1;
    if (::posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (devnull >= 0)
        ::close(devnull);
    return pid;
}

namespace {
int ExitCode(int status)
{
    // An exit code of 3 gives 3; an end by SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
} // namespace

int WaitForExit(pid_t pid, std::chrono::milliseconds timeout)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + timeout;
    int status = 0;
    // A process descriptor becomes readable when the child ends, so the wait sleeps throughout.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        pollfd ended{pidfd, POLLIN, 0};
        int ready = 0;
        do {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            // The time left is worked out again after an interrupting signal: 5000 ms interrupted
            // after 1200 leaves about 3800. It is held at 0 or above because poll takes a negative
            // timeout as no limit.
            ready = ::poll(&ended, 1, static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0)));
        } while (ready < 0 && errno == EINTR);
        ::close(pidfd);
    } else {
        // Kernels without process descriptors: look now and then.
        while (Clock::now() < deadline) {
            if (::waitpid(pid, &status, WNOHANG) == pid)
                return ExitCode(status);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Collects a child that has ended, even just as the time ran out; poll itself reaps nothing.
    if (::waitpid(pid, &status, WNOHANG) == pid)
        return ExitCode(status);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
}

std::string ReadLineFrom(int fd, int timeoutMs)
{
    std::string line;
    pollfd wait{fd, POLLIN, 0};
    char c = 0;
    // Reads byte by byte so that nothing after the newline is taken from the descriptor.
    while (::poll(&wait, 1, timeoutMs) == 1 && ::read(fd, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

} // namespace orquil::test
