#pragma once
// Copies of pixel buffers with their colours converted from one ICC profile to another, by
// either colour engine. Link imaging for this and for CColorManager::TransformDIB.

#include "imaging/CDIBPtr.h"
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

enum ProfileConversionResult {
    kProfileConverted = 0,
    kProfileFormatNotSupported = 1, // only 24-bit, 64-bit RGB and 8-bit palette buffers are
    kProfileNoResultBuffer = 2,
    kProfileBadInput = 3, // bad source or paths, or profiles or transform that cannot be made
};

/// Converts source from sourceProfile to targetProfile with the rendering intent (0-3) into a new
/// buffer in target; engine 1 is the system engine, any other value Little CMS. With
/// asScreenBitmap the copy is made through a DIB section of the source. A palette buffer keeps
/// its indices and gets a converted palette. On any failure target is null. context is unused.
int ConvertDIBBetweenProfiles(void* context, const CDIBPtr& source, const CString& sourceProfile,
                              const CString& targetProfile, int intent, CDIBPtr& target, int engine,
                              BOOL asScreenBitmap);
