#include "catalog/storage/DBText.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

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
    // Digits written backwards into a buffer, then the whole text placed at once: the join tables
    // make three of these for every key.
    char digits[20];
    char* first = digits + sizeof digits;
    // The magnitude as unsigned, so the smallest value has one too.
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    do {
        *--first = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    const std::size_t n = static_cast<std::size_t>(digits + sizeof digits - first);
    const std::size_t sign = value < 0 ? 1 : 0;
    const std::size_t length = std::max<std::size_t>(n + sign, width > 0 ? static_cast<std::size_t>(width) : 0);
    const std::size_t at = out.size();
    out.resize(at + length, '0');
    if (sign)
        out[at] = '-';
    std::memcpy(out.data() + at + length - n, first, n);
}
