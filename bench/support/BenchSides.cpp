/*
 * Checks that two sides of a benchmark produced the same result, or one close enough, before their
 * times are compared. The Compare functions share one convention: an empty string means agreement,
 * anything else is a message describing the difference. SidesAgree turns such a message into a
 * failed run, which the ratio reporter leaves out of its samples. Pictures take two steps,
 * MeasurePixels for the distance and ComparePictures for the limits.
 */
#include "bench/support/BenchSides.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>

namespace orquil::bench {

namespace {

std::string Differ(std::string_view what, const std::string& detail)
{
    return "the sides differ: " + std::string(what) + " " + detail;
}

// 64-bit FNV-1a: the xor comes before the multiplication, and the product wraps modulo 2^64 as
// unsigned arithmetic does. No bytes at all give the starting value.
std::uint64_t Fnv1a(const void* data, std::size_t length)
{
    std::uint64_t hash = 14695981039346656037ull;
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < length; ++i) {
        hash ^= bytes[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

// An empty file gives an empty string, which is distinct from nullopt for one that cannot be
// opened or fails while being read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

// The peak is the largest value a sample can hold. If every 8-bit sample is off by 1, the mean
// square is 1 and the result is 10 * log10(255 * 255), about 48.1 dB.
template <typename Sample>
PixelDistance Measure(const Sample* ours, const Sample* reference, std::size_t samples, double peak)
{
    PixelDistance distance;
    double squares = 0;
    for (std::size_t i = 0; i < samples; ++i) {
        const int difference = std::abs(int(ours[i]) - int(reference[i]));
        if (difference > distance.largest)
            distance.largest = difference;
        // Multiplied as double, since a 16-bit difference of 65535 squared does not fit an int.
        squares += double(difference) * difference;
    }
    const double mean = samples ? squares / double(samples) : 0;
    // Equal pictures, and empty ones, have a mean of 0; infinity avoids the division and passes
    // any finite lower limit.
    distance.psnr = mean == 0 ? std::numeric_limits<double>::infinity() : 10 * std::log10(peak * peak / mean);
    return distance;
}

} // namespace

std::string CompareCounts(std::string_view what, long long ours, long long reference)
{
    if (ours == reference)
        return {};
    return Differ(what, std::to_string(ours) + " against " + std::to_string(reference));
}

std::string CompareBytes(std::string_view what, const void* ours, std::size_t oursLength, const void* reference,
                         std::size_t referenceLength)
{
    // Lengths must match before the scan below, which bounds both buffers by oursLength.
    if (oursLength != referenceLength)
        return Differ(what, std::to_string(oursLength) + " bytes against " + std::to_string(referenceLength));
    if (Fnv1a(ours, oursLength) == Fnv1a(reference, referenceLength))
        return {};
    const auto* a = static_cast<const unsigned char*>(ours);
    const auto* b = static_cast<const unsigned char*>(reference);
    std::size_t at = 0;
    // Reached only when the hashes differ, so a differing byte exists. The position counts from 0:
    // a first difference at the fourth of 10 bytes reads "from byte 3 of 10".
    while (at < oursLength && a[at] == b[at])
        ++at;
    return Differ(what, "from byte " + std::to_string(at) + " of " + std::to_string(oursLength));
}

std::string CompareFiles(std::string_view what, const std::filesystem::path& ours,
                         const std::filesystem::path& reference)
{
    const std::optional<std::string> mine = ReadWholeFile(ours);
    const std::optional<std::string> theirs = ReadWholeFile(reference);
    // When neither file can be read, the message names ours.
    if (!mine || !theirs)
        return Differ(what, (mine ? reference : ours).string() + " cannot be read");
    return CompareBytes(what, mine->data(), mine->size(), theirs->data(), theirs->size());
}

std::string CompareMeans(std::string_view what, double ours, double reference, double share)
{
    // The tolerance is a share of the reference, not of ours: with 0.05, 104 against 100 passes
    // and 106 does not. A reference of 0 accepts only 0.
    if (std::fabs(ours - reference) <= share * std::fabs(reference))
        return {};
    char detail[120];
    std::snprintf(detail, sizeof detail, "%.1f against %.1f (at most %.0f %% apart)", ours, reference, share * 100);
    return Differ(what, detail);
}

PixelDistance MeasurePixels(const std::uint8_t* ours, const std::uint8_t* reference, std::size_t samples)
{
    return Measure(ours, reference, samples, 255.0);
}

PixelDistance MeasurePixels(const std::uint16_t* ours, const std::uint16_t* reference, std::size_t samples)
{
    return Measure(ours, reference, samples, 65535.0);
}

std::string ComparePictures(std::string_view what, const PixelDistance& distance, int largest, double psnr)
{
    // Both limits must hold. The largest of -1 with 0 dB that DistanceToVips gives for a missing
    // picture passes the first test, so only a psnr limit above 0 turns it away.
    if (distance.largest <= largest && distance.psnr >= psnr)
        return {};
    char detail[160];
    std::snprintf(detail, sizeof detail, "by up to %d (at most %d allowed) at %.1f dB (at least %.1f wanted)",
                  distance.largest, largest, distance.psnr, psnr);
    return Differ(what, detail);
}

std::string CompareSizes(std::string_view what, long long oursWidth, long long oursHeight, long long referenceWidth,
                         long long referenceHeight)
{
    if (oursWidth == referenceWidth && oursHeight == referenceHeight)
        return {};
    return Differ(what, std::to_string(oursWidth) + " x " + std::to_string(oursHeight) + " against " +
                            std::to_string(referenceWidth) + " x " + std::to_string(referenceHeight));
}

// SkipWithError marks the run as failed but does not leave the benchmark function; the caller has
// to act on the false and return.
bool SidesAgree(benchmark::State& state, const std::string& difference)
{
    if (difference.empty())
        return true;
    state.SkipWithError(difference.c_str());
    return false;
}

} // namespace orquil::bench
