#pragma once
// printf-style formatting into a std::string, for the catalogue's fixed log and trace formats.

#include <string>

std::string DBPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
