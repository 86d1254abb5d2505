#include "catalog/storage/DBText.h"

#include <cstdarg>
#include <cstdio>

std::string DBPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out(size > 0 ? std::size_t(size) : 0, '\0');
    if (size > 0)
        std::vsnprintf(out.data(), out.size() + 1, format, args);
    va_end(args);
    return out;
}

void AppendZeroPadded(std::string& out, std::int64_t value, int width)
{
    char digits[24];
    // The magnitude as unsigned, so the smallest value has one too.
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    const int sign = value < 0 ? 1 : 0;
    if (sign)
        out.push_back('-');
    if (n + sign < width)
        out.append(static_cast<std::size_t>(width - n - sign), '0');
    while (n > 0)
        out.push_back(digits[--n]);
}
