#pragma once
// Integer helpers with the rounding the program's drawing and layout code expects.

#include <cstdint>
#include <limits>

/// number * numerator / denominator with a 64-bit intermediate, rounded half away
/// from zero. -1 when denominator is 0 or the result does not fit in 32 bits.
constexpr int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    const std::int64_t product = static_cast<std::int64_t>(number) * numerator;
    const bool negative = (product < 0) != (denominator < 0);
    // Magnitudes as unsigned: |INT_MIN * INT_MIN| is 2^62 and |INT_MIN| does not fit an int.
    const std::uint64_t dividend =
        product < 0 ? 0 - static_cast<std::uint64_t>(product) : static_cast<std::uint64_t>(product);
    const std::uint64_t divisor = denominator < 0
                                      ? 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(denominator))
                                      : static_cast<std::uint64_t>(denominator);
    const std::uint64_t magnitude = (dividend + divisor / 2) / divisor;
    constexpr std::uint64_t kMaxPositive = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
    if (magnitude > kMaxPositive + (negative ? 1 : 0))
        return -1;
    return negative ? static_cast<int>(0 - static_cast<std::int64_t>(magnitude)) : static_cast<int>(magnitude);
}
