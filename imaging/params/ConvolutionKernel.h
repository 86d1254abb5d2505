#pragma once
// The named convolution kernels: a fixed library of 33 square kernels that the convolution filter
// runs and that the edge effects carry inside their parameter blocks.

#include <array>
#include <cstdint>

/// One kernel as a plain record (copied by value, no pointers); only the first Size x Size
/// coefficients are used.
struct ConvolutionKernel {
    std::array<char16_t, 260> Name{};
    std::array<std::int32_t, 49> Coefficients{};
    std::int32_t Size = 3;
    std::int32_t Divisor = 1;
    std::int32_t Bias = 0;
    /// The kernel's number when ApplyNamedKernel filled the record; the edge map's cache key.
    std::int32_t Number = 0;

    bool operator==(const ConvolutionKernel&) const = default;
};
static_assert(sizeof(ConvolutionKernel) == 732);

/// Fills the whole record with kernel number 0 to 32 and answers 1; any other number answers 0 and
/// leaves the record as it was.
int ApplyNamedKernel(ConvolutionKernel& record, int number);
/// A record holding kernel number (which must be one of the 33).
ConvolutionKernel NamedKernel(int number);
