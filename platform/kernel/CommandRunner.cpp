/*
 * Runs a child program through two pipes and gathers its output and exit status. RunCommand does
 * the work: it builds argv, starts the child with SpawnChild, pumps both pipes from one poll loop
 * until stdout ends, then reaps the child. Callers that go through GetCommandRunner reach the same
 * code by way of the system runner, unless SetCommandRunner has put another in its place. A failed
 * start comes back as an errno value in the result and leaves neither pipe open.
 */
#include "platform/kernel/CommandRunner.h"

#include "platform/kernel/Process.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace orquil {
namespace {

class SystemCommandRunner final : public CommandRunner {
public:
    CommandResult Run(const std::string& program, const std::vector<std::string>& arguments,
                      std::string_view input) override
    {
        return RunCommand(program, arguments, input);
    }
};

SystemCommandRunner& SystemRunner()
{
    static SystemCommandRunner runner;
    return runner;
}

std::atomic<CommandRunner*> g_installedRunner{nullptr};

// Marks each end -1 once closed, so a second call, or one on a pair that is already partly closed,
// closes nothing twice.
void ClosePipe(int (&ends)[2])
{
    for (int& end : ends) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
}

// A program that stops reading its stdin must not end ours with SIGPIPE.
ssize_t WriteWithoutSigpipe(int fd, const char* data, std::size_t size)
{
    sigset_t pipeSet, previous;
    ::sigemptyset(&pipeSet);
    ::sigaddset(&pipeSet, SIGPIPE);
    sigset_t pending;
    ::sigpending(&pending);
    // A SIGPIPE that was pending before the write must stay pending. Only one raised by this write
    // is taken off below, before the old mask comes back.
    bool wasPending = ::sigismember(&pending, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipeSet, &previous);
    ssize_t n = ::write(fd, data, size);
    int saved = errno;
    if (n < 0 && saved == EPIPE && !wasPending) {
        timespec zero{};
        ::sigtimedwait(&pipeSet, nullptr, &zero);
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    // RunCommand tells a full pipe (EAGAIN) from a broken one by errno, which the signal calls
    // above may have overwritten.
    errno = saved;
    return n;
}

} // namespace

CommandRunner& GetCommandRunner()
{
    CommandRunner* installed = g_installedRunner.load();
    return installed ? *installed : SystemRunner();
}

CommandRunner* SetCommandRunner(CommandRunner* runner)
{
    return g_installedRunner.exchange(runner);
}

CommandResult RunCommand(const std::string& program, const std::vector<std::string>& arguments,
                         std::string_view input)
{
    CommandResult result;
    if (program.empty()) {
        result.startError = EINVAL;
        return result;
    }
    // argv points into these strings, so the vector is complete before the first pointer is taken
    // and outlives the spawn. Program "ls" with the argument "-l" gives "ls", "-l", nullptr.
    std::vector<std::string> texts;
    texts.reserve(arguments.size() + 1);
    texts.push_back(program);
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    int toChild[2] = {-1, -1};
    int fromChild[2] = {-1, -1};
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) {
        result.startError = errno;
        ClosePipe(toChild);
        ClosePipe(fromChild);
        return result;
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    pid_t pid = 0;
    int spawned = SpawnChild(pid, program, argv.data(), &actions);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    // The parent's copy of the write end has to be closed, or the read loop below would never see
    // end of file.
    toChild[0] = fromChild[1] = -1;
    if (spawned != 0) {
        result.startError = spawned;
        ClosePipe(toChild);
        ClosePipe(fromChild);
        return result;
    }
    result.started = true;

    // Feed stdin and drain stdout together, so neither side blocks on a full pipe.
    std::size_t written = 0;
    // Closing at once gives the child end of file on stdin. Otherwise the pipe is made
    // non-blocking, since a write larger than the free space could block despite POLLOUT and stop
    // the draining of stdout.
    if (input.empty())
        ClosePipe(toChild);
    else
        ::fcntl(toChild[1], F_SETFL, O_NONBLOCK);
    char buffer[16384];
    while (fromChild[0] >= 0) {
        pollfd fds[2];
        nfds_t count = 0;
        fds[count++] = {fromChild[0], POLLIN, 0};
        if (toChild[1] >= 0)
            fds[count++] = {toChild[1], POLLOUT, 0};
        if (::poll(fds, count, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (count > 1 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t n = WriteWithoutSigpipe(toChild[1], input.data() + written, input.size() - written);
            if (n > 0)
                written += static_cast<std::size_t>(n);
            // Closing after the last byte tells the child its input is over. If the child closed
            // its stdin early, the rest of the input is dropped and its output is still read.
            if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()
                || (fds[1].revents & (POLLERR | POLLHUP))) {
                ::close(toChild[1]);
                toChild[1] = -1;
            }
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t n = ::read(fromChild[0], buffer, sizeof buffer);
            if (n > 0)
                result.output.append(buffer, static_cast<std::size_t>(n));
            else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                ::close(fromChild[0]);
                fromChild[0] = -1;
            }
        }
    }
    ClosePipe(toChild);
    ClosePipe(fromChild);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by SIGKILL (9) gives 137.
    if (WIFEXITED(status))
        result.exitStatus = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.exitStatus = 128 + WTERMSIG(status);
    return result;
}

} // namespace orquil
