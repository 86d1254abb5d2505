#pragma once
// Running another program to its end: argv passed as it stands (never through a shell), text
// on its stdin, its stdout collected, its exit status answered. Tests replace the runner.

#include <string>
#include <string_view>
#include <vector>

namespace orquil {

struct CommandResult {
    /// True when the program ran to its end; false when it could not be started.
    bool started = false;
    /// Exit status (128 + signal when a signal ended it).
    int exitStatus = -1;
    /// errno of a failed start.
    int startError = 0;
    std::string output;
};

class CommandRunner {
public:
    virtual ~CommandRunner() = default;
    /// program without a '/' is looked up in PATH. stderr stays the caller's.
    virtual CommandResult Run(const std::string& program, const std::vector<std::string>& arguments,
                              std::string_view input) = 0;
};

/// The runner in use: the system's, unless a test installed its own.
CommandRunner& GetCommandRunner();
/// Installs a runner (not owned); null restores the system's. Answers the previous one.
CommandRunner* SetCommandRunner(CommandRunner* runner);

/// The system runner, whatever is installed.
CommandResult RunCommand(const std::string& program, const std::vector<std::string>& arguments,
                         std::string_view input = {});

} // namespace orquil
