/*
 * Runs sox as a child process, waits for it, and turns a failed spawn, a failed wait or a nonzero
 * exit into false.
 */
#include "AudioTestFiles.h"

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace orquil::test {

bool RunSox(const std::vector<std::string>& arguments)
{
    std::vector<std::string> all{"/usr/bin/sox", "-q"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of all, so that vector must stay unchanged until the
    // spawn.
    for (std::string& argument : all)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace orquil::test
