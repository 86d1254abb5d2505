#pragma once
// The develop pipeline's demosaic: turns the RAW mosaic (one measured colour per site) into full
// three-colour pixels in place. The processor path runs the passes on the thread team; mosaics with
// repeated rows (or a second repeat) take the two-strip path; with OpenCL on, the passes run as
// kernels on the graphics processor first and fall back to the processor when the device cannot.

#include "imaging/CImageFilter.h"
#include "imaging/OpenCLLibrary.h"
#include "imaging/develop/raw/DemosaicPasses.h"
#include "imaging/params/DevelopFilterParams.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CDemosaik : public CImageFilter {
public:
    CDemosaik();
    ~CDemosaik() override;
    CDemosaik(const CDemosaik&) = delete;
    CDemosaik& operator=(const CDemosaik&) = delete;

    /// The input itself, demosaiced, or null: pattern 0, a layout flag, a colour count other than 3,
    /// a quality outside 0 to 2, no memory for a stripe's planes, an input that is not 64-bit, or a
    /// cancel.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    /// The same on the graphics processor; sets *fallBack when Run has to do it instead.
    CDIBPtr RunOpenCL(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params, int* fallBack) override;
    int GetFilterType() const override { return 25; }
    int SupportsStrips() const override { return 0; }
    int WritesSharedOutput() const override { return 0; }
    int GetNameResourceID() const override { return 8148; }
    int UsesOpenCL() const override { return 1; }
    int GetStripOverlap(int, const CFilterParams&) const override { return 0; }

    /// Whether the parameter block describes a mosaic the passes take: a known pattern, no special
    /// layout, three colours, quality 0 to 2.
    static bool IsSupportedMosaic(const CDemosaikParams& params);
    /// Whether the passes know the pattern descriptor: rows repeating every two, each two-by-two
    /// cell one red, one blue and two greens on a diagonal. Another pattern would demosaic to garbage.
    static bool IsKnownPattern(std::uint32_t pattern);

private:
    enum Kernel : int {
        kInterpolateGreen,
        kInterpolateRedAtBlueBlueAtRed,
        kInterpolateRedAndBlueAtGreen,
        kEnhanceGreen,
        kMedian,
        kColorBalance,
        kInterpolateBorder,
        kKernelCount
    };

    /// The two-strip path over the working image (which may become its contiguous copy).
    bool RunTwoStrips(CDIBPtr& working, const CDemosaikParams& params);
    bool DemosaicBuildKernels();
    /// Whether the median kernel's one work group reaches every column of an image this wide.
    bool MedianKernelCovers(const std::shared_ptr<class OpenCLContext>& context, int width) const;
    void ReleaseKernels();

    CDIBPtr m_working;
    int m_width = 0;
    int m_height = 0;
    std::uint32_t m_pattern = 0;
    CDemosaikParams m_params;
    demosaic::BalanceFactors m_balance;
    std::array<cl_kernel, kKernelCount> m_kernels{};
    int m_kernelsBuilt = 0;
};
