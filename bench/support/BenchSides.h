#pragma once
// What a benchmark checks once, outside its timed loop, before its ratio can count: that both sides
// did the same work. Each comparison answers an empty string when the sides agree, else the reason
// they differ; SidesAgree stops the benchmark with that reason, so the shared main prints no ratio
// for it (a benchmark whose sides do different work is a check that cannot fail).

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace orquil::bench {

/// "the sides differ: <what> <ours> against <reference>" unless the counts are equal.
std::string CompareCounts(std::string_view what, long long ours, long long reference);

/// The same bytes on both sides (files written, rows answered as text): their lengths and an FNV-1a
/// checksum are compared, and the first differing offset is named.
std::string CompareBytes(std::string_view what, const void* ours, std::size_t oursLength, const void* reference,
                         std::size_t referenceLength);

/// Two files written or unpacked by the sides hold the same bytes; a file that cannot be read differs.
std::string CompareFiles(std::string_view what, const std::filesystem::path& ours,
                         const std::filesystem::path& reference);

/// Two means (a picture's brightness, where two sides take their own tone steps) no further apart
/// than the share of the reference (0.08: 8 %).
std::string CompareMeans(std::string_view what, double ours, double reference, double share);

/// How far two pictures of the same layout lie apart, sample by sample.
struct PixelDistance {
    int largest = 0;   ///< the largest difference of one sample
    double psnr = 0;   ///< peak signal to noise in dB for samples of 0..peak (infinite when equal)
};
PixelDistance MeasurePixels(const std::uint8_t* ours, const std::uint8_t* reference, std::size_t samples);
PixelDistance MeasurePixels(const std::uint16_t* ours, const std::uint16_t* reference, std::size_t samples);

/// Pictures within a stated tolerance: no sample further apart than largest, and a PSNR of at least
/// psnr dB. Pictures of other sizes differ outright.
std::string ComparePictures(std::string_view what, const PixelDistance& distance, int largest, double psnr);
std::string CompareSizes(std::string_view what, long long oursWidth, long long oursHeight, long long referenceWidth,
                         long long referenceHeight);

/// Stops the benchmark with the reason when there is one; true when the sides agree.
bool SidesAgree(benchmark::State& state, const std::string& difference);

} // namespace orquil::bench
