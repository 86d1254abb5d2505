#pragma once
// Base of the image filters and their parameter blocks: a caller fills a block and runs the filter
// through Apply, which hands the filter an input in a pixel format it accepts.

#include "imaging/CDIBPtr.h"
#include "imaging/FilterCaches.h"
#include "imaging/Progress.h"
#include "imaging/filters/blur/ScanLineSetCache.h"
#include "platform/base/WinTypes.h"

#include <memory>
#include <span>

#include <vector>

/// Base of every parameter block: the progress callback with its user value and sub-range.
/// Blocks are values: a copy (and Clone) holds its own counted references to the buffers it names.
class CFilterParams {
public:
    CFilterParams() = default;
    CFilterParams(const CFilterParams&) = default;
    CFilterParams& operator=(const CFilterParams&) = default;
    virtual ~CFilterParams() = default;
    /// A copy of the whole block, of the same class (each strip thread runs with its own).
    virtual std::unique_ptr<CFilterParams> Clone() const = 0;
    /// True for blocks of one class whose base members are equal (the output buffer by handle, not
    /// by content); the settings of a subclass are compared by the code that owns them.
    bool IsEqual(const CFilterParams& other) const;

    ImagingProgress progress = nullptr;
    void* progressUser = nullptr;
    double progressStart = 0.0;
    double progressEnd = 1.0;
    int multiThread = 1;  ///< 0 runs the filter unsplit
    int formatSwitch = 1; ///< 0 hands the input over unconverted
    /// Shared-output strips: the one output buffer, and the rows [firstRow, endRow) a Run writes
    /// into it (memory order). Empty when the filter makes its own output.
    CDIBPtr outputDIB;
    int firstRow = 0;
    int endRow = 0;
    /// Memory row of the whole image at which the input starts: set for each separate-output strip,
    /// so that filters drawing per-row random sequences give the same pixels however it is split.
    int rowOrigin = 0;
    int reservedA = 0;
    /// Non-zero lets a filter that can write its result into its input return the input itself.
    int inPlace = 0;
    /// Factor for size-like settings when the filter runs on a scaled copy of the picture.
    float sizeScale = 1.0f;
    int reservedC = 0;
};

class CResampleParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CResampleParams>(*this); }

    SIZE targetSize{};
    int filterId = 5;
    float sharpness = 0.5f; ///< read by method 7 only
    int option = 0;         ///< read by method 7 only
    int fastPathFlag = 1;   ///< non-zero allows the single-precision path for 64-bit sources
    /// Told each finished target row (memory index and bits), the picture's top row first, from the
    /// resampling threads; then once with row -1 and no bits, while the rows still exist.
    void (*rowDone)(void* user, int row, const BYTE* bits) = nullptr;
    void* rowUser = nullptr;
};

class CGaussianBlurParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CGaussianBlurParams>(*this); }

    float Radius = 30.0f;     ///< pixels; a negative radius gives a null result
    int IntegerKernel = 0;    ///< non-zero: the integer tent, else the fractional tent
    int RenormalizeEdges = 1; ///< non-zero: kernel weight outside the image leaves sum and divisor
};

struct ConvolutionKernel;
class CCloudParams;
class CRadialWavesParams;
class CRadialBlurParams;
class CZoomBlurParams;
class COldParams;
class CGlowingEdgesParams;
class CDauberParams;
class CPixelateParams;
class CRippleParams;

class CImageFilter {
public:
    CImageFilter();
    virtual ~CImageFilter();

    /// Non-zero keeps the caches between runs; zero frees them.
    virtual void SetKeepCache(int keep);
    /// Empties the blur, grey-map and pixel HSL caches and every result cache.
    void FreeCaches();
    /// The filter body: the result, or a null handle on failure or cancel.
    virtual CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) = 0;
    /// The OpenCL variant; the base has none and gives a null handle.
    virtual CDIBPtr RunOpenCL(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params, int* fallBack);
    /// The number under which strip threads make their own object of the filter's class.
    virtual int GetFilterType() const { return 0; }
    /// Non-zero lets Apply run the filter on horizontal strips on several threads.
    virtual int SupportsStrips() const { return 0; }
    /// Non-zero: every strip gets the whole input and writes its rows into one shared output
    /// (outputDIB, firstRow, endRow of the block); zero: each strip filters a view of its own rows.
    virtual int WritesSharedOutput() const { return 0; }
    virtual SIZE GetOutputSize(const CDIBPtr& input, const CFilterParams& params) const;
    virtual int GetNameResourceID() const { return 8134; }
    virtual void ClearCachedDIB() { m_currentSource = CDIBPtr(); }
    virtual int UsesOpenCL() const { return 0; }
    /// Rows of context a strip needs above and below the rows it produces.
    virtual int GetStripOverlap(int height, const CFilterParams& params) const;
    virtual int GetMaxThreads() const { return GetThreadCount(); }

    /// Runs the filter on the input and returns the output slot holding the result (null on failure).
    CDIBPtr Apply(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params);
    int GetThreadCount() const;
    /// The blur of image (or, when it is null, of the source DIB) with this radius, from the blur
    /// cache when it holds one of that radius; progress runs over rangeStart .. rangeEnd.
    CDIBPtr GetBlurredImage(float radius, int integerKernel, ImagingProgress progress, void* user,
                            const CDIBPtr& image, double rangeStart, double rangeEnd);

    // Results of other filters on the current input, kept in the result caches (see FilterCaches.h).
    // Each sets result and returns it; null when the filter fails or is cancelled.
    /// The kernel's convolution as 8-bit grey, keyed by the kernel's Number.
    CDIBPtr GetCachedConvolution(CDIBPtr& result, const ConvolutionKernel& kernel, ImagingProgress progress,
                                 void* user);
    CDIBPtr GetCachedHSL(CDIBPtr& result, int hue, int saturation, int lightness, ImagingProgress progress,
                         void* user);
    CDIBPtr GetCachedSobel(CDIBPtr& result, ImagingProgress progress, void* user);
    /// The scan lines of the current input at the angle, from the scan-line set cache when it holds
    /// that angle; null when no set can be had (a partly built set has null lines).
    AngledLineSet* GetScanLines(int angle, ImagingProgress progress, void* user);
    const ScanLineSetCache& GetScanLineCache() const { return m_scanLineCache; }
    CDIBPtr GetCachedClouds(CDIBPtr& result, CCloudParams& block);
    CDIBPtr GetCachedRadialWaves(CDIBPtr& result, CRadialWavesParams& block);
    CDIBPtr GetCachedRadialBlur(CDIBPtr& result, CRadialBlurParams& block);
    CDIBPtr GetCachedZoomBlur(CDIBPtr& result, CZoomBlurParams& block);
    CDIBPtr GetCachedCrayonDrawing(CDIBPtr& result, ImagingProgress progress, void* user);
    CDIBPtr GetCachedOld(CDIBPtr& result, COldParams& block);
    CDIBPtr GetCachedGlowingEdges(CDIBPtr& result, CGlowingEdgesParams& block);
    CDIBPtr GetCachedDauber(CDIBPtr& result, CDauberParams& block);
    CDIBPtr GetCachedPixelate(CDIBPtr& result, CPixelateParams& block);
    CDIBPtr GetCachedRipple(CDIBPtr& result, CRippleParams& block);
    /// Hue, saturation and lightness of every pixel of the current input (rows in memory order),
    /// built on first use and kept until the caches are freed; null when it cannot be built.
    PixelHSL* GetHSLTable(ImagingProgress progress, void* user);

private:
    /// Runs the filter on overlapping strips of a contiguous input and stitches their results; null
    /// when any strip fails.
    CDIBPtr RunInStrips(const CDIBPtr& working, CFilterParams& params, int strips, int overlap);
    /// Runs the filter on strips that each get the whole input and write their own rows of one output.
    CDIBPtr RunSharedOutput(const CDIBPtr& working, CFilterParams& params, int strips);
    /// The OpenCL path when the filter has one and OpenCL is on, else Run.
    CDIBPtr RunUnsplit(CDIBPtr& output, const CDIBPtr& input, const CDIBPtr& working, CFilterParams& params);

protected:
    /// The input converted to an accepted format; null when none can be reached.
    CDIBPtr ConvertToSupportedFormat(const CDIBPtr& input) const;

    CDIBPtr m_currentSource;
    int m_keepCache = 0;
    // Results kept between runs on the same input; the filter clears them when its input changes.
    CachedBlur m_cachedBlur;
    CachedGreyMap m_cachedGreyMap;
    PixelHSLTable m_pixelHSL;
    // The result caches; the grey map above is the convolution's.
    NumericResultCache<3> m_hslCache;
    UnkeyedResultCache m_sobelCache;
    BlockResultCache m_cloudsCache;
    BlockResultCache m_radialWavesCache;
    BlockResultCache m_radialBlurCache;
    BlockResultCache m_zoomBlurCache;
    UnkeyedResultCache m_crayonDrawingCache;
    BlockResultCache m_dauberCache;
    BlockResultCache m_pixelateCache;
    BlockResultCache m_oldCache;
    BlockResultCache m_glowingEdgesCache;
    BlockResultCache m_rippleCache;
    ScanLineSetCache m_scanLineCache;
    std::vector<int> m_acceptedFormats;
    int m_threadCap = -1;
};

/// Makes a default-constructed filter of one class for a strip thread.
using StripFilterMaker = std::unique_ptr<CImageFilter> (*)();
/// Filter libraries register each strip-capable class under its filter type; false for a type
/// outside 1 to 43.
bool RegisterStripFilter(int filterType, StripFilterMaker maker);
/// A new filter of the registered class, or null for an unknown type.
std::unique_ptr<CImageFilter> MakeStripFilter(int filterType);

/// One strip of a strip run.
struct FilterStripJob {
    CDIBPtr input;
    CDIBPtr output;
    std::unique_ptr<CFilterParams> params;
    int filterType = -1;
};

/// Body of a strip thread: runs a fresh filter of the job's type on its input with its block; the
/// output stays null for a missing input or block or an unknown type.
void FilterThreadProc(FilterStripJob& job);
/// Progress callback of strip threads. Its user value is the strip-continue flag of one Apply call
/// (a std::atomic<int>), which that call's failing calling-thread strip clears; without one it
/// answers 1.
int StripWorkerProgress(void* user, int done, int total);

/// Cost of converting one pixel-format id to another, 0 to 9 (0 for the same format), or -1 when
/// the conversion is not offered (any id outside the known formats, and 32-bit to anything else).
int PixelFormatConversionCost(int from, int to);
/// The entry of formats that is cheapest to reach from format: scanned from the last entry, a
/// later one wins a tie; -1 when the list is empty or none can be reached.
int ChooseTargetPixelFormat(int format, std::span<const int> formats);
/// Makes GetThreadCount see this many processors (0: the machine's own), so that strip runs can be
/// tested with more threads than the machine has.
void SetFilterProcessorCountForTest(int count);
