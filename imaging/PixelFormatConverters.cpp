/*
 * Converts whole buffers between pixel formats through one shared row loop, with each public
 * converter supplying a small per-row function. The loop checks the source, gets an output buffer
 * of equal size, converts row by row with progress reports, and copies the flags at the end. A
 * stop or a missing row drops the unfinished output, so callers never receive a partly converted
 * picture.
 */
#include "imaging/PixelFormatConverters.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/FormatConversion.h"
#include "imaging/ImagingMath.h"

namespace {

using orquil::imaging::LoadWord;
using orquil::imaging::StoreWord;

enum class Kind { RGB64, Grey16, Grey8 };

CDIBPtr NewBuffer(const CDIB& source, Kind kind)
{
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory)
        return {};
    switch (kind) {
    case Kind::RGB64: return factory->GetDIB(source.GetWidth(), source.GetHeight(), 64);
    case Kind::Grey16: return factory->GetDIB(source.GetWidth(), source.GetHeight(), 16, 0, nullptr, nullptr, true);
    default: return factory->GetGreyDIB(source.GetWidth(), source.GetHeight());
    }
}

// Row by row in memory order, reporting (user, row, height) after each; a zero answer gives null.
template <typename RowFn>
CDIBPtr Convert(const CDIBPtr& source, int requiredFormat, Kind kind, ImagingProgress progress, void* user,
                RowFn&& convertRow)
{
    // A requiredFormat of 0 skips the format test, for callers that have made their own check.
    if (!source.IsValid() || (requiredFormat && source->GetPixelFormat() != requiredFormat))
        return {};
    const CDIB& src = *source.Get();
    CDIBPtr out = NewBuffer(src, kind);
    if (!out)
        return {};
    for (int row = 0; row < src.GetHeight(); ++row) {
        const BYTE* in = src.GetScanLine(row);
        BYTE* o = out->GetScanLine(row);
        if (!in || !o)
            return {};
        convertRow(in, o, src.GetWidth());
        // The answer counts after the last row too: a zero there still discards the finished
        // buffer.
        if (progress && progress(user, row + 1, src.GetHeight()) == 0)
            return {};
    }
    out->AddFlags(src.GetFlags());
    return out;
}

} // namespace

CDIBPtr Convert24To48(const CDIBPtr& source, ImagingProgress progress, void* user)
{
    return Convert(source, PF_RGB24, Kind::RGB64, progress, user, [](const BYTE* in, BYTE* o, int width) {
        for (int x = 0; x < width; ++x) {
            // The 24-bit source stores blue, green, red, so the offsets run backwards to give red,
            // green, blue words. A channel of 255 becomes 65280, not 65535.
            StoreWord(o + 8 * x, in[3 * x + 2] * 256u);
            StoreWord(o + 8 * x + 2, in[3 * x + 1] * 256u);
            StoreWord(o + 8 * x + 4, in[3 * x] * 256u);
            StoreWord(o + 8 * x + 6, 0);
        }
    });
}

CDIBPtr Convert24ToGrey16(const CDIBPtr& source, ImagingProgress progress, void* user)
{
    return Convert(source, PF_RGB24, Kind::Grey16, progress, user, [](const BYTE* in, BYTE* o, int width) {
        for (int x = 0; x < width; ++x) {
            // StoreWord gets a truncated value: pure green 255 gives 38665.65 and is stored as
            // 38665.
            const double grey = ((0.59 * in[3 * x + 1] + 0.11 * in[3 * x]) + 0.3 * in[3 * x + 2]) * (1.0 / 255) * 65535;
            StoreWord(o + 2 * x, static_cast<unsigned>(grey));
        }
    });
}

CDIBPtr ConvertGrey16To48(const CDIBPtr& source, ImagingProgress progress, void* user)
{
    return Convert(source, PF_GREY16, Kind::RGB64, progress, user, [](const BYTE* in, BYTE* o, int width) {
        for (int x = 0; x < width; ++x) {
            const unsigned v = LoadWord(in + 2 * x);
            StoreWord(o + 8 * x, v);
            StoreWord(o + 8 * x + 2, v);
            StoreWord(o + 8 * x + 4, v);
            // The fourth word is full here, while Convert24To48 writes 0 there.
            StoreWord(o + 8 * x + 6, 65535);
        }
    });
}

CDIBPtr Convert48ToGrey16(const CDIBPtr& source, ImagingProgress progress, void* user)
{
    return Convert(source, PF_RGB64, Kind::Grey16, progress, user, [](const BYTE* in, BYTE* o, int width) {
        for (int x = 0; x < width; ++x) {
            const double grey =
                0.59 * LoadWord(in + 8 * x + 2) + 0.3 * LoadWord(in + 8 * x) + 0.11 * LoadWord(in + 8 * x + 4);
            // Truncated as well: green 1000, red 501 and blue 0 give 740.3, stored as 740.
            StoreWord(o + 2 * x, static_cast<unsigned>(grey));
        }
    });
}

CDIBPtr ConvertGrey8ToGrey16(const CDIBPtr& source, ImagingProgress progress, void* user)
{
    // Depth is tested instead of the format, so any 8-bit buffer passes whatever its palette
    // holds. The null test must come first because GetBitCount is called on the source.
    if (!source.IsValid() || source->GetBitCount() != 8)
        return {};
    return Convert(source, 0, Kind::Grey16, progress, user, [](const BYTE* in, BYTE* o, int width) {
        for (int x = 0; x < width; ++x)
            StoreWord(o + 2 * x, in[x] * 256u);
    });
}

CDIBPtr ConvertGrey16ToGrey8(const CDIBPtr& source, ImagingProgress progress, void* user)
{
    return Convert(source, PF_GREY16, Kind::Grey8, progress, user, [](const BYTE* in, BYTE* o, int width) {
        for (int x = 0; x < width; ++x)
            o[x] = in[2 * x + 1];
    });
}

int ReduceTo8BitsPerChannel(CDIBPtr& dib, ImagingProgress progress, void* user)
{
    if (!dib.IsValid())
        return 0;
    const int format = dib->GetPixelFormat();
    if (format != PF_RGB64 && format != PF_GREY16)
        return 1;
    // The result is held apart from dib, so a failure or a stop leaves the caller's picture in
    // place.
    CDIBPtr reduced = format == PF_RGB64 ? Convert48To24(dib, progress, user) : ConvertGrey16ToGrey8(dib, progress, user);
    if (!reduced.IsValid())
        return 0;
    // The flags must be taken before the assignment below, while dib still refers to the old
    // picture.
    reduced->AddFlags(dib->GetFlags());
    dib = reduced;
    return 1;
}
