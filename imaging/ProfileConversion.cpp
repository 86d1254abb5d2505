/*
 * Checks the source and both profile paths, then hands the work to either Little CMS or the system
 * colour engine. Both engines first make a result buffer that already holds the source's pixels,
 * then overwrite its colours: row by row, through a packed buffer, or in the palette alone. Each
 * releases its profiles and transform itself, and a failure comes back as a result code with a
 * null target.
 */
#include "imaging/ProfileConversion.h"

#include "core/CColorManager.h"
#include "core/ColorManagementOptions.h"
#include "core/IcmTransform.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"

#include <lcms2.h>

#include <filesystem>
#include <new>
#include <vector>

namespace {

constexpr int kFormat24 = 40;
constexpr int kFormat64 = 48;
constexpr int kFormatPalette8 = 136;

// Lets both engines assume a non-empty picture and two existing files. The error_code overload
// makes a path that cannot be examined count as unusable instead of throwing.
bool IsInputUsable(const CDIBPtr& source, const CString& sourceProfile, const CString& targetProfile)
{
    if (source.IsNull() || source->GetWidth() <= 0 || source->GetHeight() <= 0)
        return false;
    for (const CString* path : {&sourceProfile, &targetProfile}) {
        std::error_code ec;
        if (path->IsEmpty() || !std::filesystem::is_regular_file(path->ToUtf8(), ec))
            return false;
    }
    return true;
}

CDIBPtr MakeResult(const CDIBPtr& source, BOOL asScreenBitmap)
{
    auto factory = CDIBFactory::Acquire();
    if (!factory)
        return {};
    if (!asScreenBitmap)
        return factory->CopyDIB(source);
    // The screen form goes through a bitmap handle made from the source. This function deletes
    // that handle only when the factory returns no buffer for it.
    HBITMAP section = source->CreateHBITMAP();
    if (!section)
        return {};
    CDIBPtr result = factory->GetDIBFromBitmap(section);
    if (result.IsNull())
        DeleteObject(section);
    return result;
}

// Owns one profile handle for the length of a scope, so every early return closes what was opened.
// The handle is null when the file could not be opened as a profile. A copy of this object would
// close the same handle twice.
struct LcmsProfile {
    explicit LcmsProfile(const CString& path) : handle(cmsOpenProfileFromFile(path.ToUtf8().c_str(), "r")) {}
    ~LcmsProfile()
    {
        if (handle)
            cmsCloseProfile(handle);
    }
    cmsHPROFILE handle;
};

int ConvertWithLittleCms(const CDIBPtr& source, const CString& sourceProfile, const CString& targetProfile, int intent,
                         CDIBPtr& target, BOOL asScreenBitmap)
{
    LcmsProfile from(sourceProfile);
    LcmsProfile to(targetProfile);
    if (!from.handle || !to.handle)
        return kProfileBadInput;
    const int format = source->GetPixelFormat();
    cmsUInt32Number lcmsFormat = 0;
    // The layouts follow the memory order of each format: bytes blue, green, red for 24-bit
    // pixels, words red, green, blue and a fourth for 64-bit ones, and four-byte RGBQUAD entries
    // for a palette.
    switch (format) {
    case kFormat24: lcmsFormat = TYPE_BGR_8; break;
    case kFormat64: lcmsFormat = TYPE_RGBA_16; break;
    case kFormatPalette8: lcmsFormat = TYPE_BGRA_8; break;
    default: return kProfileFormatNotSupported;
    }
    target = MakeResult(source, asScreenBitmap);
    if (target.IsNull())
        return kProfileNoResultBuffer;
    // A negative intent makes no transform and so ends as bad input.
    cmsHTRANSFORM transform = intent >= 0 ? cmsCreateTransform(from.handle, lcmsFormat, to.handle, lcmsFormat,
                                                               static_cast<cmsUInt32Number>(intent), 0)
                                          : nullptr;
    if (!transform) {
        // An unconverted copy must not pass for a converted one: failure is a null result.
        target = CDIBPtr();
        return kProfileBadInput;
    }
    // The pixels of a palette picture are indices and were copied by MakeResult, so converting the
    // palette recolours the whole picture. The entries are passed as one row of pixels, 256 of
    // them for a full palette.
    if (format == kFormatPalette8) {
        cmsDoTransform(transform, source->GetPalette(), target->GetPalette(),
                       static_cast<cmsUInt32Number>(target->GetNumColors()));
    } else {
        const auto width = static_cast<cmsUInt32Number>(source->GetWidth());
        for (int y = 0; y < source->GetHeight(); ++y)
            cmsDoTransform(transform, source->GetScanLine(y), target->GetScanLine(y), width);
    }
    cmsDeleteTransform(transform);
    return kProfileConverted;
}

/// 64-bit pixels through a packed buffer of blue, green, red words, fourth words untouched.
bool Translate64(HTRANSFORM transform, const CDIBPtr& source, const CDIBPtr& target, bool& allocated)
{
    const int width = source->GetWidth();
    // Rounds the row up to an even number of words so that each starts on a four-byte boundary:
    // width 3 needs 9 words and gets 10, a stride of 20 bytes.
    const std::size_t rowWords = (static_cast<std::size_t>(width) * 3 + 1) & ~std::size_t{1};
    std::vector<WORD> packed;
    // Tells the caller which failure happened: false means the packed buffer could not be had,
    // true with a false return means the translation failed.
    allocated = false;
    try {
        packed.resize(rowWords * static_cast<std::size_t>(source->GetHeight()));
    } catch (const std::bad_alloc&) {
        return false;
    }
    allocated = true;
    for (int y = 0; y < source->GetHeight(); ++y) {
        const auto* pixel = reinterpret_cast<const WORD*>(source->GetScanLine(y));
        WORD* out = packed.data() + rowWords * static_cast<std::size_t>(y);
        for (int x = 0; x < width; ++x, pixel += 4, out += 3) {
            // Red and blue change places because BM_16b_RGB pixels are packed with blue first; the
            // loop after the translation swaps them back.
            out[0] = pixel[2];
            out[1] = pixel[1];
            out[2] = pixel[0];
        }
    }
    const auto stride = static_cast<DWORD>(rowWords * sizeof(WORD));
    // The packed buffer is both input and output, so no second one is needed. The target is
    // written only after the call succeeds.
    if (!TranslateBitmapBits(transform, packed.data(), BM_16b_RGB, static_cast<DWORD>(width),
                             static_cast<DWORD>(source->GetHeight()), stride, packed.data(), BM_16b_RGB, stride))
        return false;
    for (int y = 0; y < target->GetHeight(); ++y) {
        auto* pixel = reinterpret_cast<WORD*>(target->GetScanLine(y));
        const WORD* in = packed.data() + rowWords * static_cast<std::size_t>(y);
        for (int x = 0; x < width; ++x, pixel += 4, in += 3) {
            pixel[0] = in[2];
            pixel[1] = in[1];
            pixel[2] = in[0];
        }
    }
    return true;
}

int ConvertWithSystemEngine(const CDIBPtr& source, const CString& sourceProfile, const CString& targetProfile,
                            int intent, CDIBPtr& target, BOOL asScreenBitmap)
{
    const int format = source->GetPixelFormat();
    // Tested before any profile is opened, so this return has nothing to close.
    if (format != kFormat24 && format != kFormat64 && format != kFormatPalette8) {
        target = CDIBPtr();
        return kProfileFormatNotSupported;
    }
    HPROFILE from = OpenValidColorProfile(sourceProfile);
    HPROFILE to = OpenValidColorProfile(targetProfile);
    HTRANSFORM transform = nullptr;
    if (from && to && intent >= 0) {
        const HPROFILE chain[] = {from, to};
        const DWORD intents[] = {static_cast<DWORD>(intent)};
        transform = CreateMultiProfileTransform(chain, 2, intents, 1, BEST_MODE, INDEX_DONT_CARE);
    }
    // Runs before the transform is checked, so the handles are closed on success and failure
    // alike, including when only one profile opened.
    for (HPROFILE profile : {from, to}) {
        if (profile)
            CloseColorProfile(profile);
    }
    if (!transform) {
        target = CDIBPtr();
        return kProfileBadInput;
    }
    target = MakeResult(source, asScreenBitmap);
    if (target.IsNull()) {
        DeleteColorTransform(transform);
        return kProfileNoResultBuffer;
    }
    bool translated = true;
    bool allocated = true;
    const auto width = static_cast<DWORD>(source->GetWidth());
    if (format == kFormat24) {
        // Each call translates a single row, so the order and spacing of rows in either buffer do
        // not matter. The first failed row ends the loop.
        for (int y = 0; y < source->GetHeight() && translated; ++y)
            translated = TranslateBitmapBits(transform, source->GetScanLine(y), BM_RGBTRIPLETS, width, 1, 0,
                                             target->GetScanLine(y), BM_RGBTRIPLETS, 0);
    } else if (format == kFormatPalette8) {
        translated = TranslateBitmapBits(transform, source->GetPalette(), BM_xRGBQUADS,
                                         static_cast<DWORD>(target->GetNumColors()), 1, 0, target->GetPalette(),
                                         BM_xRGBQUADS, 0);
    } else {
        translated = Translate64(transform, source, target, allocated);
    }
    DeleteColorTransform(transform);
    if (!translated) {
        // Some rows may already be converted at this point, so the buffer is dropped rather than
        // returned half done.
        target = CDIBPtr();
        return allocated ? kProfileBadInput : kProfileNoResultBuffer;
    }
    return kProfileConverted;
}

} // namespace

int ConvertDIBBetweenProfiles(void* /*context*/, const CDIBPtr& source, const CString& sourceProfile,
                              const CString& targetProfile, int intent, CDIBPtr& target, int engine,
                              BOOL asScreenBitmap)
{
    if (!IsInputUsable(source, sourceProfile, targetProfile)) {
        target = CDIBPtr();
        return kProfileBadInput;
    }
    if (engine == kColorEngineSystem)
        return ConvertWithSystemEngine(source, sourceProfile, targetProfile, intent, target, asScreenBitmap);
    const int result = ConvertWithLittleCms(source, sourceProfile, targetProfile, intent, target, asScreenBitmap);
    // ConvertWithLittleCms can return before it assigns target, which would leave the caller's
    // earlier buffer there; clearing it here keeps the rule that failure means null.
    if (result != kProfileConverted)
        target = CDIBPtr();
    return result;
}
