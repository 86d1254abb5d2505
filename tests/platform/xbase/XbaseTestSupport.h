#pragma once
// Small helpers shared by the engine's tests.

#include "platform/xbase/Data4.h"

#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace orquil::xbase::xbtest {

/// A table with one field of most types; memo block size 64.
inline std::vector<Field4Info> MixedFields()
{
    return {
        {"NAME", 'C', 40}, {"AMOUNT", 'N', 10, 2}, {"ID", 'B', 8, 0, true}, {"COUNT", 'I', 4},
        {"FLAG", 'L', 1},  {"BORN", 'D', 8},       {"WHEN", 'T', 8},        {"TS", '7', 8, 0, false, true},
        {"NOTES", 'M', 4}, {"BLOB", 'X', 4},       {"WIDE", 'W', 20},
    };
}

// Runs a program with arguments (no shell) and returns its standard output; status in status.
inline std::string RunProgram(const std::vector<std::string>& argv, int& status)
{
    int out[2];
    if (::pipe(out) != 0)
        return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        std::vector<char*> args;
        for (auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(out[0], buf, sizeof buf)) > 0)
        text.append(buf, std::size_t(n));
    ::close(out[0]);
    int st = 0;
    ::waitpid(pid, &st, 0);
    status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return text;
}

inline bool PythonHas(const char* module)
{
    int status = 0;
    RunProgram({"/usr/bin/python3", "-c", std::string("import ") + module}, status);
    return status == 0;
}

} // namespace orquil::xbase::xbtest
