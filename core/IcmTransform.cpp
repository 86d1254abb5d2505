/*
 * Converts bitmap colours with Little CMS behind an opaque handle. CreateMultiProfileTransform
 * checks its arguments, expands the profiles into a chain and makes one Little CMS transform per
 * pixel layout, because Little CMS fixes the layout at creation while callers name it only when
 * translating. TranslateBitmapBits picks the transform by layout, and DeleteColorTransform frees
 * the whole set. Failures found here are reported as ERROR_INVALID_PARAMETER.
 */
#include "core/IcmTransform.h"

#include "platform/base/LastError.h"
#include "platform/base/WinError.h"

#include <lcms2.h>

#include <array>
#include <memory>
#include <vector>

namespace {

// A position here is also the position in IcmTransform::transforms. A layout added here needs a
// case in LittleCmsFormat and in BytesPerPixel as well, since both answer 0 for one they do not
// know.
constexpr std::array<BMFORMAT, 3> kFormats = {BM_RGBTRIPLETS, BM_xRGBQUADS, BM_16b_RGB};

cmsUInt32Number LittleCmsFormat(BMFORMAT format)
{
    switch (format) {
    case BM_RGBTRIPLETS: return TYPE_BGR_8;
    case BM_xRGBQUADS: return TYPE_BGRA_8;
    case BM_16b_RGB: return TYPE_BGR_16;
    }
    return 0;
}

DWORD BytesPerPixel(BMFORMAT format)
{
    switch (format) {
    case BM_RGBTRIPLETS: return 3;
    case BM_xRGBQUADS: return 4;
    case BM_16b_RGB: return 6;
    }
    return 0;
}

/// One Little CMS transform per layout, all made at creation so translation needs no lock.
struct IcmTransform {
    std::array<cmsHTRANSFORM, kFormats.size()> transforms{};

    ~IcmTransform()
    {
        // Creation can stop partway, which leaves null entries from the failed one onwards.
        for (cmsHTRANSFORM transform : transforms) {
            if (transform)
                cmsDeleteTransform(transform);
        }
    }

    cmsHTRANSFORM For(BMFORMAT format) const
    {
        for (std::size_t i = 0; i < kFormats.size(); ++i) {
            if (kFormats[i] == format)
                return transforms[i];
        }
        return nullptr;
    }
};

} // namespace

HTRANSFORM CreateMultiProfileTransform(const HPROFILE* profiles, DWORD profileCount, const DWORD* intents,
                                       DWORD intentCount, DWORD mode, DWORD /*preferredEngine*/)
{
    if (!profiles || profileCount < 2 || !intents || (intentCount != 1 && intentCount != profileCount)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Every profile but the ends is left (as output) and entered again (as input).
    std::vector<cmsHPROFILE> chain;
    std::vector<cmsUInt32Number> chainIntents;
    for (DWORD i = 0; i < profileCount; ++i) {
        if (!profiles[i] || intents[intentCount == 1 ? 0 : i] > INTENT_ABSOLUTE_COLORIMETRIC) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        const cmsUInt32Number intent = intents[intentCount == 1 ? 0 : i];
        // Profiles A, B, C become the chain A, B, B, C. Both uses of B get the same intent, so
        // chain and chainIntents stay equally long.
        const int uses = (i == 0 || i + 1 == profileCount) ? 1 : 2;
        for (int use = 0; use < uses; ++use) {
            chain.push_back(profiles[i]);
            chainIntents.push_back(intent);
        }
    }
    std::vector<cmsBool> blackPoint(chain.size(), FALSE);
    // 1.0 means full adaptation to the white point; Little CMS consults it for the absolute
    // colorimetric intent.
    std::vector<cmsFloat64Number> adaptation(chain.size(), 1.0);
    const cmsUInt32Number flags = mode == BEST_MODE ? cmsFLAGS_HIGHRESPRECALC : 0;

    auto transform = std::make_unique<IcmTransform>();
    for (std::size_t i = 0; i < kFormats.size(); ++i) {
        const cmsUInt32Number format = LittleCmsFormat(kFormats[i]);
        // Input and output share one layout, which is why TranslateBitmapBits refuses differing
        // ones. The copy-alpha flag carries over the fourth byte of BM_xRGBQUADS, which Little CMS
        // would otherwise leave unwritten in the target.
        transform->transforms[i] =
            cmsCreateExtendedTransform(nullptr, static_cast<cmsUInt32Number>(chain.size()), chain.data(),
                                       blackPoint.data(), chainIntents.data(), adaptation.data(), nullptr, 0, format,
                                       format, flags | (kFormats[i] == BM_xRGBQUADS ? cmsFLAGS_COPY_ALPHA : 0));
        if (!transform->transforms[i]) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
    }
    return transform.release();
}

BOOL DeleteColorTransform(HTRANSFORM transform)
{
    if (!transform) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The cast restores the real type so that ~IcmTransform runs and frees the Little CMS
    // transforms.
    delete static_cast<IcmTransform*>(transform);
    return TRUE;
}

BOOL TranslateBitmapBits(HTRANSFORM transform, const void* source, BMFORMAT sourceFormat, DWORD width, DWORD height,
                         DWORD sourceStride, void* target, BMFORMAT targetFormat, DWORD targetStride)
{
    if (!transform || !source || !target || sourceFormat != targetFormat) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    cmsHTRANSFORM lcms = static_cast<const IcmTransform*>(transform)->For(sourceFormat);
    if (!lcms) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Rounds a row up to a multiple of 4 bytes: 5 pixels of BM_RGBTRIPLETS take 15 bytes, and (15
    // + 3) & ~3 gives 16.
    const DWORD packed = (width * BytesPerPixel(sourceFormat) + 3) & ~DWORD{3};
    cmsDoTransformLineStride(lcms, source, target, width, height, sourceStride ? sourceStride : packed,
                             targetStride ? targetStride : packed, 0, 0);
    return TRUE;
}
