#pragma once
// Base of the image filters and their parameter blocks: a caller fills a block and runs the filter
// through Apply, which hands the filter an input in a pixel format it accepts.

#include "imaging/CDIBPtr.h"
#include "imaging/FilterCaches.h"
#include "imaging/Progress.h"
#include "platform/base/WinTypes.h"

#include <memory>
#include <vector>

/// Base of every parameter block: the progress callback with its user value and sub-range.
class CFilterParams {
public:
    virtual ~CFilterParams() = default;
    /// A copy of the whole block, of the same class (each strip thread runs with its own).
    virtual std::unique_ptr<CFilterParams> Clone() const = 0;

    ImagingProgress progress = nullptr;
    void* progressUser = nullptr;
    double progressStart = 0.0;
    double progressEnd = 1.0;
    int multiThread = 1;  ///< 0 runs the filter unsplit
    int formatSwitch = 1; ///< 0 hands the input over unconverted
    /// Memory row of the whole image at which the input starts: set for each strip of a strip run,
    /// so that filters drawing per-row random sequences give the same pixels however it is split.
    int firstRow = 0;
};

class CResampleParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CResampleParams>(*this); }

    SIZE targetSize{};
    int filterId = 5;
    float sharpness = 0.5f; ///< read by method 7 only
    int option = 0;         ///< read by method 7 only
    int fastPathFlag = 1;   ///< non-zero allows the single-precision path for 64-bit sources
};

class CGaussianBlurParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CGaussianBlurParams>(*this); }

    float Radius = 30.0f;     ///< pixels; a negative radius gives a null result
    int IntegerKernel = 0;    ///< non-zero: the integer tent, else the fractional tent
    int RenormalizeEdges = 1; ///< non-zero: kernel weight outside the image leaves sum and divisor
};

class CImageFilter {
public:
    CImageFilter();
    virtual ~CImageFilter();

    /// Non-zero keeps the caches between runs; zero frees them.
    virtual void SetKeepCache(int keep);
    /// Empties the blur, grey-map and pixel HSL caches.
    void FreeCaches();
    /// The filter body: the result, or a null handle on failure or cancel.
    virtual CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) = 0;
    /// The OpenCL variant; the base has none and gives a null handle.
    virtual CDIBPtr RunOpenCL(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params, int* fallBack);
    /// The number under which strip threads make their own object of the filter's class.
    virtual int GetFilterType() const { return 0; }
    /// Non-zero lets Apply run the filter on horizontal strips on several threads.
    virtual int SupportsStrips() const { return 0; }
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

private:
    /// Runs the filter on overlapping strips of a contiguous input and stitches their results; null
    /// when any strip fails.
    CDIBPtr RunInStrips(const CDIBPtr& working, CFilterParams& params, int strips, int overlap);

protected:
    /// The input converted to an accepted format; null when none can be reached.
    CDIBPtr ConvertToSupportedFormat(const CDIBPtr& input) const;

    CDIBPtr m_currentSource;
    int m_keepCache = 0;
    // Results kept between runs on the same input; the filter clears them when its input changes.
    CachedBlur m_cachedBlur;
    CachedGreyMap m_cachedGreyMap;
    PixelHSLTable m_pixelHSL;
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
/// Progress callback of strip threads: answers the process-wide strip-continue flag, which a
/// failing calling-thread strip clears.
int StripWorkerProgress(void* user, int done, int total);
