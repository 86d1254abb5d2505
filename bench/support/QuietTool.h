#pragma once
// An outside command line for a reference benchmark, run with its standard output thrown away.

#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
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

} // namespace orquil::bench
