#pragma once
// File names that a command line joined and split again would break apart: quotes that close
// the quoting and open a switch, blanks, escapes, line breaks, leading dashes and slashes, bytes
// that are not UTF-8. Each is a real name a user's files may have (the first two are a folder and
// a file in it).

#include <string>
#include <vector>

namespace orquil::test {

inline std::vector<std::string> HostileFileNames()
{
    return {
        "x\" /p \"y.jpg",
        "say \"cheese\".jpg",
        "a b.jpg",
        " leading blank.jpg",
        "back\\\".jpg",
        "ends in backslash\\",
        "two\\\\\" /ss \"x.jpg",
        "tab\there.jpg",
        "new\nline.jpg",
        "-p.jpg",
        "--help",
        "\"",
        "caf\xE9.jpg",
        "\xFF\xFE quote\".jpg",
    };
}

} // namespace orquil::test
