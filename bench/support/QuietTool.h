#pragma once
// An outside command line for a reference benchmark, run with its standard output thrown away; and
// ToolOutput, which keeps it, for the check outside the timed loop that the tool did the same work.

#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace orquil::bench {

class QuietTool {
public:
    struct Outcome {
        bool started = false;
        /// Waited for, ended of itself, exit code 0.
        bool succeeded = false;
    };

    explicit QuietTool(std::vector<std::string> args) : m_args(std::move(args))
    {
        posix_spawn_file_actions_init(&m_actions);
        posix_spawn_file_actions_addopen(&m_actions, 1, "/dev/null", O_WRONLY, 0);
        for (std::string& arg : m_args)
            m_argv.push_back(arg.data());
        m_argv.push_back(nullptr);
    }
    ~QuietTool() { posix_spawn_file_actions_destroy(&m_actions); }
    QuietTool(const QuietTool&) = delete;
    QuietTool& operator=(const QuietTool&) = delete;

    /// Starts the tool and waits for it to end.
    Outcome Run()
    {
        Outcome outcome;
        pid_t pid = 0;
        if (posix_spawn(&pid, m_argv[0], &m_actions, nullptr, m_argv.data(), environ) != 0)
            return outcome;
        outcome.started = true;
        int status = 0;
        outcome.succeeded = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        return outcome;
    }

private:
    std::vector<std::string> m_args;
    std::vector<char*> m_argv;
    posix_spawn_file_actions_t m_actions;
};

/// The standard output of a command line run without a shell; nothing when it cannot be started or,
/// unless anyExit, does not end with exit code 0 (a tool that reports on many files may end with 1 for
/// one it found nothing in).
inline std::optional<std::string> ToolOutput(std::vector<std::string> args, bool anyExit = false)
{
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const bool started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    std::string out;
    if (started) {
        char chunk[65536];
        for (ssize_t got; (got = ::read(ends[0], chunk, sizeof chunk)) != 0;) {
            if (got < 0)
                break;
            out.append(chunk, static_cast<std::size_t>(got));
        }
    }
    ::close(ends[0]);
    int status = 0;
    if (!started || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || (!anyExit && WEXITSTATUS(status) != 0))
        return std::nullopt;
    return out;
}

/// The lines of a tool's output that hold the text; -1 when the tool failed.
inline long long ToolLinesWith(std::vector<std::string> args, std::string_view text)
{
    const std::optional<std::string> out = ToolOutput(std::move(args));
    if (!out)
        return -1;
    long long lines = 0;
    for (std::size_t at = 0; at < out->size();) {
        std::size_t end = out->find('\n', at);
        if (end == std::string::npos)
            end = out->size();
        if (std::string_view(*out).substr(at, end - at).find(text) != std::string_view::npos)
            ++lines;
        at = end + 1;
    }
    return lines;
}

} // namespace orquil::bench
