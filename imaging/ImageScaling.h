#pragma once
// Scaled copies of pixel buffers: area averaging, kernel resampling, row sampling.

#include "imaging/CDIBPtr.h"
#include "imaging/Progress.h"
#include "platform/gdi/WinGdi.h"

enum ResizeMode : int {
    RESIZE_AREA_AVERAGE = 0,
    RESIZE_AREA_AVERAGE_SHARPEN = 1,
    RESIZE_RESAMPLE = 2,
    RESIZE_ROW_SAMPLING = 3,
};

/// A new buffer of the target size. Enlarging in either direction always resamples (mode 2).
CDIBPtr ResizeDIB(const CDIBPtr& source, SIZE targetSize, int mode, ImagingProgress progress, void* user,
                  int filterId = 5, int fastPathFlag = 1);
CDIBPtr ResampleDIB(const CDIBPtr& source, SIZE targetSize, int filterId);
CDIBPtr ResampleDIBToSize(const CDIBPtr& source, SIZE targetSize, int always24);
/// Resamples into rect (inclusive corners) of a new canvas filled with background.
CDIBPtr ResampleDIBOntoCanvas(const CDIBPtr& source, SIZE canvasSize, const RECT& rect, COLORREF background,
                              int filterId, ImagingProgress progress, void* user);
/// 0 success, 1 the buffer could not be had, 2 the scaling failed or is not supported.
int ResampleDIBWithFilter(const CDIBPtr& source, CDIBPtr& result, SIZE targetSize, int filterId,
                          ImagingProgress progress, void* user);
