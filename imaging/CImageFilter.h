#pragma once
// Base of the image filters and their parameter blocks: a caller fills a block and runs the filter
// through Apply, which hands the filter an input in a pixel format it accepts.

#include "imaging/CDIBPtr.h"
#include "imaging/Progress.h"
#include "platform/base/WinTypes.h"

#include <vector>

/// Base of every parameter block: the progress callback with its user value and sub-range.
class CFilterParams {
public:
    virtual ~CFilterParams() = default;

    ImagingProgress progress = nullptr;
    void* progressUser = nullptr;
    double progressStart = 0.0;
    double progressEnd = 1.0;
    int multiThread = 1;  ///< 0 runs the filter unsplit
    int formatSwitch = 1; ///< 0 hands the input over unconverted
};

class CResampleParams : public CFilterParams {
public:
    SIZE targetSize{};
    int filterId = 5;
    float sharpness = 0.5f; ///< read by method 7 only
    int option = 0;         ///< read by method 7 only
    int fastPathFlag = 1;   ///< non-zero allows the single-precision path for 64-bit sources
};

class CGaussianBlurParams : public CFilterParams {
public:
    double radius = 0.0;
};

class CImageFilter {
public:
    CImageFilter();
    virtual ~CImageFilter();

    virtual void SetKeepCache(int keep);
    /// The filter body: the result, or a null handle on failure or cancel.
    virtual CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) = 0;
    /// The OpenCL variant; the base has none and gives a null handle.
    virtual CDIBPtr RunOpenCL(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params, int* fallBack);
    virtual int GetFilterType() const { return 0; }
    virtual int SupportsStrips() const { return 0; }
    virtual SIZE GetOutputSize(const CDIBPtr& input, const CFilterParams& params) const;
    virtual int GetNameResourceID() const { return 8134; }
    virtual void ClearCachedDIB() { m_currentSource = CDIBPtr(); }
    virtual int UsesOpenCL() const { return 0; }
    virtual int GetMaxThreads() const { return GetThreadCount(); }

    /// Runs the filter on the input and returns the output slot holding the result (null on failure).
    CDIBPtr Apply(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params);
    int GetThreadCount() const;

protected:
    /// The input converted to an accepted format; null when none can be reached.
    CDIBPtr ConvertToSupportedFormat(const CDIBPtr& input) const;

    CDIBPtr m_currentSource;
    int m_keepCache = 0;
    std::vector<int> m_acceptedFormats;
    int m_threadCap = -1;
};
