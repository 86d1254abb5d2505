#pragma once
// Small helpers shared by the engine's tests.

#include "platform/xbase/Data4.h"

#include <filesystem>
#include <string>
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

} // namespace orquil::xbase::xbtest
