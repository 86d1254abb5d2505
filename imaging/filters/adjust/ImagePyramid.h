#pragma once
// Gaussian and Laplacian pyramids of 8-bit and 16-bit grey pictures for the noise reduction, with
// the five-tap (1, 5, 8, 5, 1) halving and doubling steps. Levels are held as wide signed samples:
// a Laplacian level keeps its bias (127 or 32767) but is never clamped, so an untouched pyramid
// collapses back to exactly the picture it was built from; only the collapsed picture is clamped.
// Level 0 stands for the picture the pyramid was built from, which a collapse writes back into.

#include "imaging/CDIBPtr.h"
#include "imaging/Progress.h"
#include "platform/gdi/WinGdi.h"

#include <cstdint>
#include <vector>

struct PyramidLevel {
    int width = 0;
    int height = 0;
    std::vector<std::int32_t> samples; // row-major, storage order
    std::int32_t& At(int x, int y) { return samples[static_cast<std::size_t>(y) * width + x]; }
    std::int32_t At(int x, int y) const { return samples[static_cast<std::size_t>(y) * width + x]; }
};

/// The halving step: ((w + 1) / 2) x ((h + 1) / 2); false for a level under 2 pixels a side or a stop.
bool PyramidReduce(const PyramidLevel& level, PyramidLevel& result, ImagingProgress progress, void* user, double start,
                   double end);
/// The doubling step of the coarse level combined into the fine one (add, or subtract), biased by
/// the bias of the sample width; false when stopped.
bool PyramidExpandCombine(const PyramidLevel& coarse, PyramidLevel& fine, bool add, int bias, ImagingProgress progress,
                          void* user, double start, double end);

class ImagePyramid {
public:
    void Init();
    void Clear();
    int GetCount() const { return static_cast<int>(m_levels.size()); }
    int GetBitCount() const { return m_bits; }

    /// n levels from a contiguous 8-bit or 16-bit grey picture; 1 on success.
    int BuildGaussian(const BITMAPINFO* header, const BYTE* pixels, int n, ImagingProgress progress, void* user,
                      double start, double end);
    int BuildLaplacian(const BITMAPINFO* header, const BYTE* pixels, int n, ImagingProgress progress, void* user,
                       double start, double end);
    /// The same from a picture, whose pixels the collapse writes back into.
    int BuildGaussian(const CDIBPtr& picture, int n, ImagingProgress progress, void* user, double start, double end);
    int BuildLaplacian(const CDIBPtr& picture, int n, ImagingProgress progress, void* user, double start, double end);
    int GaussianToLaplacian(ImagingProgress progress, void* user, double start, double end);
    /// Adds the coarsest level into the next and drops it; the new coarsest level, or null.
    CDIBPtr CollapseStep(ImagingProgress progress, void* user, double start, double end);
    /// Down to one level; level 0 (the picture built from, clamped into its range), or null.
    CDIBPtr Collapse(ImagingProgress progress, void* user, double start, double end);
    CDIBPtr PushCoarserLevel(ImagingProgress progress, void* user, double start, double end);

    /// Level i as a grey picture of the pyramid's bit count (clamped into its range); null out of range.
    CDIBPtr GetLevel(int i) const;
    CDIBPtr CopyLevel(int i) const { return GetLevel(i); }
    int SetLevel(int i, const CDIBPtr& level);
    /// The wide samples of level i, for the steps that work on them in place; null out of range.
    PyramidLevel* Level(int i) { return i >= 0 && i < GetCount() ? &m_levels[i] : nullptr; }
    int Bias() const { return m_bits == 16 ? 32767 : 127; }
    int Top() const { return m_bits == 16 ? 65535 : 255; }

private:
    void WriteBackLevel0();

    int m_bits = 0;
    std::vector<PyramidLevel> m_levels;
    CDIBPtr m_picture; // the picture level 0 stands for, when built from one
};
