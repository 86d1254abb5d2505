#pragma once
// Two separable blurs on raw pixel rows (rows DWORD aligned, bottom-up): the weighted average with
// squared triangular weights, and a Gaussian whose sums run over runs of equal samples.

#include "imaging/Progress.h"
#include "platform/gdi/WinGdi.h"

#include <cstdint>
#include <vector>

/// Dispatches on the bit count: 8 and 24 to BlurBits8, 16 and 64 to BlurBits16; 0 for others.
/// progressFrom and progressTo are the fractions of the caller's whole task this blur covers.
int BlurBits(const BITMAPINFOHEADER* header, const BYTE* sourceBits, BYTE* destinationBits, int radius,
             ImagingProgress progress, void* user, double progressFrom, double progressTo);
/// Weights (radius + 1 - |j|)^2 for j = -radius..radius, cut at the borders; radius 1..248. 1 done;
/// 0 refused (radius, bit count, a work buffer that cannot be had: the destination untouched) or
/// cancelled. 64-bit results have 0 in the fourth channel.
int BlurBits8(const BITMAPINFOHEADER* header, const BYTE* sourceBits, BYTE* destinationBits, int radius,
              ImagingProgress progress, void* user, double progressFrom, double progressTo);
int BlurBits16(const BITMAPINFOHEADER* header, const BYTE* sourceBits, BYTE* destinationBits, int radius,
               ImagingProgress progress, void* user, double progressFrom, double progressTo);

/// A Gaussian kernel scaled to 255 at its centre: 2 x halfSize + 1 entries, the centre at index halfSize.
std::vector<std::int32_t> BuildGaussianKernel(double sigma, int* halfSize);
/// Gaussian blur whose kernel half size is the radius: 8, 24 and 32-bit pixels channel by channel, or
/// the four 16-bit channels of 64-bit pixels. Radius 0 copies. 1 done; 0 for another
/// depth, a radius beyond 2^22, memory that cannot be had or a cancel.
int GaussianBlurBits8(const BITMAPINFOHEADER* header, const BYTE* sourceBits, BYTE* destinationBits, double radius,
                      ImagingProgress progress, void* user);
int GaussianBlurBits64(const BITMAPINFOHEADER* header, const BYTE* sourceBits, BYTE* destinationBits, double radius,
                       ImagingProgress progress, void* user);

/// One run entry per sample position: how many samples from it to the end of its run of equal values.
struct SampleRun {
    std::int32_t length = 0;
    std::int32_t value = 0;
};
/// Encodes count samples taken every step samples.
void EncodeRuns8(const BYTE* samples, SampleRun* runs, int count, int step);
void EncodeRuns16(const WORD* samples, SampleRun* runs, int count, int step);
