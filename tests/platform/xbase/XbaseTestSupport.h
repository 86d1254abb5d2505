#pragma once
// Small helpers shared by the engine's tests.

#include "platform/xbase/Data4.h"
#include "tests/support/TestSupport.h"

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
    return orquil::test::RunProgram(argv, &status);
}

inline bool PythonHas(const char* module)
{
    int status = 0;
    RunProgram({"/usr/bin/python3", "-c", std::string("import ") + module}, status);
    return status == 0;
}

} // namespace orquil::xbase::xbtest
