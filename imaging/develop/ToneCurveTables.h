#pragma once
// The tone-curve lookup tables of the tuning stage: four user curves (master, red, green, blue)
// combined into one 16-bit table per channel.

#include <cstddef>
#include <cstdint>

/// Entries between the starts of two channel tables, whatever the depth.
inline constexpr std::size_t kToneCurveTableStride = 65536;
/// Bytes of a tone-curve buffer: red, green and blue tables of kToneCurveTableStride entries.
inline constexpr std::size_t kToneCurveBufferBytes = 3 * kToneCurveTableStride * sizeof(std::uint16_t);
static_assert(kToneCurveBufferBytes == 393216);

/// Samples one curve of count nodes (x and y in 0..1) into levels integers of about levels x the
/// curve's value; two nodes (0, 0) and (1, 1) give the identity. 0 for more than 256 nodes (or a
/// negative count), else 1.
int BuildCurveTable(int count, const double* x, const double* y, int* table, int levels);

/// Fills the three channel tables of a kToneCurveBufferBytes buffer: each channel's curve, then
/// the master curve, then the combined gamma. With masterOnly the channel curves and gammas are
/// left out. levels is 256 for 8-bit data and 65536 for 16-bit data. Returns 1, or 0 when a curve
/// has more than 256 nodes or levels is out of range (the buffer may then be partly filled).
int BuildToneCurveTables(std::uint16_t* buffer, int masterCount, const double* masterX, const double* masterY,
                         double masterGamma, int redCount, const double* redX, const double* redY, double redGamma,
                         int greenCount, const double* greenX, const double* greenY, double greenGamma,
                         int blueCount, const double* blueX, const double* blueY, double blueGamma, int levels,
                         int masterOnly);
