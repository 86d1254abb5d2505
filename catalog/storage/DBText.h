#pragma once
// printf-style formatting into a std::string, for the catalogue's fixed log and trace formats.

#include <cstdint>
#include <string>

std::string DBPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// Appends value as "%0*lld" writes it with that width (the minus sign counts towards it), without
/// the cost of printf: the index keys of the join tables are built this way on every row.
void AppendZeroPadded(std::string& out, std::int64_t value, int width);
