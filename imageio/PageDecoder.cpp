/*
 * Decodes one page of an image through a plug-in, in one call or line by line, and leaves a
 * bitmap, a high-depth buffer or a metafile. Start chooses the way and builds the line pipeline;
 * repeated Step calls then fetch lines, which pass through PutLines, PutLine and StoreLine for
 * scaling, depth reduction and placement. A page the plug-in does not step through is decoded
 * whole and its rows are served as if they were steps. A palette made from the page itself needs
 * two passes, the second over a stored 24-bit copy. Reset ends a page and clears the shared state.
 */
#include "imageio/PageDecoder.h"

#include "imageio/ImageDescription.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "imaging/ImageScaling.h"
#include "imaging/ReduceDIBColors.h"
#include "imaging/filters/adjust/RowConverters.h"
#include "plugins/ID_PlugIn.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

/// Counts in hundredths of a percent, rounded to nearest; the old value when total is unknown.
int Hundredths(std::int32_t done, std::int32_t total, int previous)
{
    if (total <= 0)
        return previous;
    // The 64-bit product keeps large counts from overflowing, and half the total is added to
    // round: 2 of 3 gives (20000 + 1) / 3 = 6667. A count above the total stops at 10000, and a
    // negative one counts as 0.
    const std::int64_t value = (std::int64_t{std::max(done, 0)} * 10000 + total / 2) / total;
    return static_cast<int>(std::min<std::int64_t>(value, 10000));
}

// The info records can bring a list that the callers here have no use for, so it is freed at once.
// The handle is taken as a list only when the flag is set; without the flag it is just cleared.
void FreeKindList(std::uint32_t flags, std::uint32_t listFlag, HGLOBAL& kinds)
{
    if ((flags & listFlag) != 0 && kinds != nullptr)
        GlobalFree(kinds);
    kinds = nullptr;
}

/// Copies pixel `from` of a line into pixel `to` of another line, both of bits per pixel.
void CopyPixel(const BYTE* source, int from, BYTE* target, int to, int bits)
{
    if (bits >= 8) {
        const std::size_t bytes = static_cast<std::size_t>(bits / 8);
        std::memcpy(target + bytes * static_cast<std::size_t>(to), source + bytes * static_cast<std::size_t>(from),
                    bytes);
        return;
    }
    // Below 8 bits the leftmost pixel sits in the highest bits of a byte, so the shift falls as
    // the index rises. At 4 bits, pixel 1 is the low half of byte 0; written to pixel 2 it goes to
    // the high half of byte 1, and the mask leaves the neighbour there untouched.
    const int perByte = 8 / bits;
    const int mask = (1 << bits) - 1;
    const int value = (source[from / perByte] >> ((perByte - 1 - from % perByte) * bits)) & mask;
    const int shift = (perByte - 1 - to % perByte) * bits;
    BYTE& byte = target[to / perByte];
    byte = static_cast<BYTE>((byte & ~(mask << shift)) | (value << shift));
}

// Entry i is grey level i, so an 8-bit grey value is its own palette index.
std::vector<RGBQUAD> GreyRamp()
{
    std::vector<RGBQUAD> ramp(256);
    for (int i = 0; i < 256; ++i)
        ramp[static_cast<std::size_t>(i)] =
            RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    return ramp;
}

} // namespace

PageDecoder::PageDecoder(ID_PlugIn* plugIn, PlugInHandle handle) : m_plugIn(plugIn), m_handle(handle) {}

// Reset calls the plug-in when a stepwise decode is still open, so the plug-in and its handle must
// outlive this object.
PageDecoder::~PageDecoder()
{
    Reset();
}

// Reads m_params and m_inputSettings, so both must be set before the call. The record points into
// m_inputSettings; changing that string while the plug-in still uses the record would leave the
// pointer dangling.
PageDecodeInput PageDecoder::BuildInput(bool whole) const
{
    PageDecodeInput input{};
    if (m_params.keepDecodedBuffer)
        input.flags |= 0x2;
    if (m_params.flags & DECODE_PLUGIN_OPTION)
        input.flags |= 0x4;
    if (whole && m_params.pluginOption2)
        input.flags |= 0x8;
    input.pageIndex = m_params.page;
    // The alternate size counts only when both sides are positive: 800 by 0 falls back to the
    // normal width and height together.
    const bool alternate = m_params.alternateWidth > 0 && m_params.alternateHeight > 0;
    input.width = alternate ? m_params.alternateWidth : m_params.width;
    input.height = alternate ? m_params.alternateHeight : m_params.height;
    input.mode = m_params.mode;
    input.progress = m_params.progress;
    input.progressContext = m_params.progressContext;
    input.developSettings = m_inputSettings.empty() ? nullptr : m_inputSettings.c_str();
    return input;
}

// Can be called with nothing held, since an empty record frees nothing. Code that hands the packed
// bitmap on clears the field first, so that it is not freed a second time here.
void PageDecoder::FreeOutput()
{
    if (m_output.packedDib != nullptr)
        GlobalFree(m_output.packedDib);
    // A metafile cannot be played or freed here; the handle is only forgotten.
    m_output = PageDecodeOutput{};
}

// Reads the plug-in's block by byte offset: flags at 0, a text pointer at 8, sixteen bytes of
// multipliers at 16. A part whose flag bit is not set leaves m_params as it was. This must run
// while m_output still holds the block.
void PageDecoder::CopyRawInfo()
{
    const auto* info = static_cast<const BYTE*>(m_output.rawDecodeInfo);
    std::uint32_t flags;
    std::memcpy(&flags, info, 4);
    if (flags & 0x1) {
        const char16_t* text;
        std::memcpy(&text, info + 8, sizeof text);
        if (text != nullptr && *text != 0)
            m_params.rawText = text;
    }
    if (flags & 0x2) {
        std::memcpy(m_params.rawMultipliers.data(), info + 16, 16);
        m_params.rawMultipliersPresent = 1;
    }
}

// Decodes in a single plug-in call, without the line pipeline, so the page is complete on return.
// The requested size is only the box that FinishWholeBuffer may refit the page to; the size the
// plug-in is asked for comes from params.
int PageDecoder::DecodeWhole(const PageDecodeParams& params, std::int32_t requestedWidth, std::int32_t requestedHeight)
{
    // Each page starts from nothing: what an earlier page left and nobody took goes.
    if (m_ownsPalette && m_palette != nullptr)
        DeletePalette(m_palette);
    m_palette = nullptr;
    m_ownsPalette = 0;
    m_metafile = nullptr;
    m_ownsMetafile = 0;
    m_display = CDIBPtr();
    m_highDepth = CDIBPtr();
    m_hasHighDepth = 0;
    m_params = params;
    // The settings are copied by length, so the caller's text need not end in NUL. A negative
    // length counts as 0, and an empty string reaches the plug-in as a null pointer through
    // BuildInput.
    m_inputSettings.assign(
        params.developSettings != nullptr ? params.developSettings : u"",
        params.developSettings != nullptr ? static_cast<std::size_t>(std::max(params.developSettingsLength, 0)) : 0);
    const PageDecodeInput input = BuildInput(true);
    FreeOutput();
    const std::int32_t result = m_plugIn->PageDecode(m_handle, &input, &m_output);
    // A zero result with neither bitmap nor metafile is a failure too. Cancelling keeps its own
    // code so that the caller can tell it from an error; other codes become the general failure.
    if (result != 0 || (m_output.packedDib == nullptr && m_output.metafile == nullptr)) {
        FreeOutput();
        return result == PAGE_DECODE_CANCELLED ? PAGE_DECODE_CANCELLED : PAGE_DECODE_FAILED;
    }
    if (m_output.metafile != nullptr) {
        m_metafile = m_output.metafile;
        m_ownsMetafile = 1;
        m_output.metafile = nullptr;
    }
    if ((m_output.flags & PAGE_DECODE_RAW_INFO) && m_output.rawDecodeInfo != nullptr)
        CopyRawInfo();
    // A metafile alone is a complete result; m_display stays empty then.
    if (m_output.packedDib == nullptr)
        return PAGE_DECODE_OK;
    CDIBPtr buffer = DIBFromPackedDIB(m_output.packedDib);
    m_output.packedDib = nullptr;
    return FinishWholeBuffer(std::move(buffer), requestedWidth, requestedHeight);
}

// Brings the decoded buffer to the size and depth asked for and stores it. Scaling runs before the
// colour reduction so that it averages the decoded pixels and not the already reduced ones.
int PageDecoder::FinishWholeBuffer(CDIBPtr buffer, std::int32_t requestedWidth, std::int32_t requestedHeight)
{
    if (!buffer.IsValid())
        return PAGE_DECODE_FAILED;
    // 64-bit pixels are brought down first, so the scaling and colour reduction below get 24 bits.
    // A kept buffer stays as decoded, as it skips those steps anyway.
    if (buffer->GetBitCount() == 64 && !m_params.keepDecodedBuffer) {
        buffer = ConvertDIBPixelFormat(buffer, PF_RGB24, nullptr, nullptr, nullptr, 0);
        if (!buffer.IsValid())
            return PAGE_DECODE_FAILED;
    }
    // The page's own size is needed below, where the scaling method depends on the ratio of that
    // size, not of the buffer's, to the target.
    PageInfoRecord info{};
    if (const std::int32_t result = m_plugIn->GetPageInfo(m_handle, static_cast<std::uint32_t>(m_params.page), &info);
        result != 0)
        return result;
    FreeKindList(info.flags, PAGE_INFO_KIND_LIST, info.kinds);

    // When one of these holds, scaling, colour reduction and gamma are all skipped. The wish to
    // keep the RAW size gives way once the render settings contain a reduction.
    const bool keepSize = m_params.keepDecodedBuffer || m_params.rawResult ||
                          (m_params.keepRawSize && !m_params.renderSettings.HasReduction());
    if (!keepSize) {
        const int bufferWidth = buffer->GetWidth();
        const int bufferHeight = buffer->GetHeight();
        int wantedWidth = m_params.width > 0 ? m_params.width : bufferWidth;
        int wantedHeight = m_params.height > 0 ? m_params.height : bufferHeight;
        if (bufferWidth > wantedWidth || bufferHeight > wantedHeight) {
            // A refit needs a box on both sides: a side of 0 (native, or a pixel budget) gives none.
            if (!m_params.noRefit && (m_params.mode == 0 || m_params.mode == 3) && requestedWidth > 0 &&
                requestedHeight > 0) {
                // The smaller ratio keeps the proportions: 3000 by 2000 into 600 by 600 gives
                // min(0.2, 0.3) = 0.2 and so 600 by 400. A factor above 1 is ignored, and a side
                // that would round to 0 becomes 1.
                const float factor = std::min(static_cast<float>(requestedWidth) / static_cast<float>(bufferWidth),
                                              static_cast<float>(requestedHeight) / static_cast<float>(bufferHeight));
                if (factor <= 1.0f) {
                    wantedWidth = std::max(1, static_cast<int>(std::lround(bufferWidth * factor)));
                    wantedHeight = std::max(1, static_cast<int>(std::lround(bufferHeight * factor)));
                }
            }
            // This is integer division, so sharpening starts at a ratio of 4: 4000 to 1000 is
            // sharpened, 3999 to 1000 is not. One side over the limit is enough.
            int method = (info.width / std::max(wantedWidth, 1) > 3 || info.height / std::max(wantedHeight, 1) > 3)
                             ? RESIZE_AREA_AVERAGE_SHARPEN
                             : RESIZE_AREA_AVERAGE;
            // Pages with a colour palette, and those below 8 bits, keep the averaging method even
            // when the alternative scaling is asked for.
            if ((m_params.flags & DECODE_ALTERNATIVE_SCALING) &&
                (buffer->GetBitCount() > 8 || (buffer->GetBitCount() == 8 && buffer->IsGreyscale())))
                method = RESIZE_ROW_SAMPLING;
            buffer = ShrinkDecodedPage(buffer, SIZE{wantedWidth, wantedHeight}, method);
            if (!buffer.IsValid())
                return PAGE_DECODE_FAILED;
        }
        // A page that fits is reduced as a shrunk one is: 16-bit grey stays only where the caller
        // keeps the decoded buffer (or the RAW result, a sensor mosaic).
        if (buffer->GetPixelFormat() == PF_GREY16) {
            buffer = ConvertDIBPixelFormat(buffer, PF_GREY8, nullptr, nullptr, nullptr, 0);
            if (!buffer.IsValid())
                return PAGE_DECODE_FAILED;
        }
        const bool grey = (m_params.flags & DECODE_GREY) != 0;
        if (grey && m_params.paletteMode == 3)
            m_params.paletteMode = 2;
        if (m_params.bitsPerPixel < buffer->GetBitCount() || grey) {
            buffer = ConvertDIBToBitCount(buffer, m_params.paletteMode, m_params.bitsPerPixel,
                                          m_params.paletteMode == 3 ? 236 : 240, grey);
            if (!buffer.IsValid())
                return PAGE_DECODE_FAILED;
        }
        if (m_params.gamma != 1.0)
            ApplyGammaToDIB(buffer, m_params.gamma);
    }

    // A page with 16 bits per channel goes to m_highDepth only. m_display stays empty, so a reader
    // has to look at both, as Start does for the valid rectangle.
    if (buffer->Is16BitPerChannel()) {
        m_highDepth = buffer;
        m_hasHighDepth = 1;
        return PAGE_DECODE_OK;
    }
    m_display = CopyDIBForProcessing(buffer);
    if (!m_display.IsValid())
        return PAGE_DECODE_FAILED;
    if (m_display->GetBitCount() <= 8) {
        m_palette = CreatePaletteFromColorTable(m_display->GetHeader(), m_display->GetNumColors());
        // A palette that cannot be made is no failure here, whereas SetUpPipeline gives up without
        // one.
        m_ownsPalette = m_palette != nullptr ? 1 : 0;
    }
    return PAGE_DECODE_OK;
}

// Prepares a page so that Step can run. After a failure the object may hold a half-built page,
// perhaps with the plug-in's decode still open; the next Start or the destructor clears that
// through Reset.
int PageDecoder::Start(const PageDecodeParams& params, std::int32_t requestedWidth, std::int32_t requestedHeight)
{
    Reset();
    m_params = params;
    m_inputSettings.assign(
        params.developSettings != nullptr ? params.developSettings : u"",
        params.developSettings != nullptr ? static_cast<std::size_t>(std::max(params.developSettingsLength, 0)) : 0);
    ImageInfoRecord image{};
    if (const std::int32_t result = m_plugIn->GetImageInfo(m_handle, &image); result != 0)
        return result;
    FreeKindList(image.flags, IMAGE_INFO_KIND_LIST, image.kinds);
    // At least 1, because ServeRow reports overall progress against this count, and Hundredths
    // treats a total of 0 as unknown.
    m_pageCount = std::max(image.pageCount, 1);
    m_pageIndex = params.page;

    PageInfoRecord page{};
    if (const std::int32_t result = m_plugIn->GetPageInfo(m_handle, static_cast<std::uint32_t>(params.page), &page);
        result != 0)
        return result;
    FreeKindList(page.flags, PAGE_INFO_KIND_LIST, page.kinds);
    // Such a page is finished when Start returns, so progress goes straight to the end and Step
    // has nothing left to do. A metafile has no bitmap to measure, so the valid rectangle stays
    // empty for it.
    if (page.flags & PAGE_INFO_WHOLE_ONLY) {
        const int result = DecodeWhole(params, requestedWidth, requestedHeight);
        if (result == PAGE_DECODE_OK) {
            m_progress1 = 10000;
            m_progress2 = 10000;
            const CDIBPtr shown = m_display.IsValid() ? m_display : m_highDepth;
            if (shown.IsValid())
                m_validRect = RECT{0, 0, shown->GetWidth(), shown->GetHeight()};
        }
        return result;
    }

    // Develop settings force a decode of the whole page unless the raw result is wanted, and so
    // does a plug-in that refuses to start. m_pluginSteps is set only after a successful start,
    // since Reset uses it to decide whether PageDecodeStop is due.
    const bool developPending = !m_params.rawResult && !m_inputSettings.empty();
    const PageDecodeInput input = BuildInput(false);
    if (!developPending && m_plugIn->PageDecodeStart(m_handle, &input, &m_start) == 0) {
        m_pluginSteps = 1;
    } else {
        // A refused start may have left values in the record, which must not mix with those
        // DecodeForSteps fills in.
        m_start = StepwiseStartRecord{};
        if (const int result = DecodeForSteps(); result != PAGE_DECODE_OK)
            return result;
    }
    m_greyLines = (page.flags & PAGE_INFO_GREYSCALE) != 0;
    return SetUpPipeline();
}

// Stands in for the plug-in's stepwise mode: keeps the whole page in m_whole and fills m_start as
// though a bottom-up decode had begun. The pipeline then works the same way for both, and only the
// source of the lines differs.
int PageDecoder::DecodeForSteps()
{
    const PageDecodeInput input = BuildInput(false);
    FreeOutput();
    if (const std::int32_t result = m_plugIn->PageDecode(m_handle, &input, &m_output); result != 0) {
        FreeOutput();
        return result;
    }
    // Steps need pixels, so a metafile alone is a failure on this path, unlike in DecodeWhole.
    if (m_output.packedDib == nullptr) {
        FreeOutput();
        return PAGE_DECODE_FAILED;
    }
    if ((m_output.flags & PAGE_DECODE_RAW_INFO) && m_output.rawDecodeInfo != nullptr)
        CopyRawInfo();
    m_whole = DIBFromPackedDIB(m_output.packedDib);
    m_output.packedDib = nullptr;
    if (!m_whole.IsValid())
        return PAGE_DECODE_FAILED;
    // Served lines are at most 24 bits: 16-bit channels are reduced once, here.
    if (m_whole->Is16BitPerChannel() && !m_params.keepDecodedBuffer) {
        m_whole = ConvertDIBPixelFormat(m_whole, PF_RGB24, nullptr, nullptr, nullptr, 0);
        if (!m_whole.IsValid())
            return PAGE_DECODE_FAILED;
    }
    m_whole = CopyDIBForProcessing(m_whole);
    if (!m_whole.IsValid())
        return PAGE_DECODE_FAILED;
    m_start = StepwiseStartRecord{};
    // Bottom-up matches the order of the scan lines in memory, so ServeRow can hand them out from
    // index 0 upwards.
    m_start.flags = STEPWISE_ROWS_BOTTOM_UP;
    if (m_output.flags & 0x2)
        m_start.flags |= 0x200;
    if (m_output.flags & 0x4)
        m_start.flags |= 0x400;
    if (m_output.flags & 0x8)
        m_start.flags |= 0x800;
    m_start.width = m_whole->GetWidth();
    m_start.height = m_whole->GetHeight();
    m_start.bitsPerPixel = m_whole->GetBitCount();
    if (m_start.bitsPerPixel <= 8) {
        m_start.colorCount = m_whole->GetNumColors();
        std::memcpy(m_start.colorTable, m_whole->GetPalette(), 4 * static_cast<std::size_t>(m_start.colorCount));
    }
    m_rowsServed = 0;
    return PAGE_DECODE_OK;
}

// Settles geometry, scaling, line depth, output depth and palette, in that order, since each
// choice builds on the ones before it. Needs m_start and m_greyLines to be set, and writes the
// final display size back to m_params.
int PageDecoder::SetUpPipeline()
{
    const int sourceWidth = m_start.width;
    const int sourceHeight = m_start.height;
    const int bits = m_start.bitsPerPixel;
    const bool knownDepth = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32 || bits == 64;
    // A colour count outside 0 to 256 would not fit the 256-entry table of line colours, so it is
    // refused before use.
    if (sourceWidth <= 0 || sourceHeight <= 0 || !knownDepth || m_start.colorCount < 0 || m_start.colorCount > 256)
        return PAGE_DECODE_FAILED;

    m_rotated = (m_start.flags & (STEPWISE_COLUMNS_90 | STEPWISE_COLUMNS_270)) != 0;
    int wantedWidth = m_params.width > 0 ? m_params.width : (m_rotated ? sourceHeight : sourceWidth);
    int wantedHeight = m_params.height > 0 ? m_params.height : (m_rotated ? sourceWidth : sourceHeight);
    // From here on a line is whatever the decoder delivers, a row or a column. A 400 by 300 page
    // sent as columns has 400 source lines of 300 pixels each.
    m_sourceLength = m_rotated ? sourceHeight : sourceWidth;
    m_sourceLines = m_rotated ? sourceWidth : sourceHeight;
    int targetLength = m_rotated ? wantedHeight : wantedWidth;
    int targetLines = m_rotated ? wantedWidth : wantedHeight;
    const bool larger = m_sourceLength > targetLength || m_sourceLines > targetLines;
    if (!larger && (m_sourceLength != targetLength || m_sourceLines != targetLines)) {
        // The decoder delivers a smaller raster than asked for: show it as delivered.
        targetLength = m_sourceLength;
        targetLines = m_sourceLines;
        wantedWidth = m_rotated ? targetLines : targetLength;
        wantedHeight = m_rotated ? targetLength : targetLines;
    }
    m_targetLength = targetLength;
    m_targetLines = targetLines;
    m_params.width = wantedWidth;
    m_params.height = wantedHeight;

    // Held at 256 entries whatever the depth, so that any 8-bit index finds a colour.
    m_lineColors.assign(256, RGBQUAD{});
    std::memcpy(m_lineColors.data(), m_start.colorTable, sizeof m_start.colorTable);
    const bool greyPalette = bits <= 8 && m_greyLines;
    m_lineBits = bits;
    if (larger) {
        m_scaling = 1;
        if ((m_params.flags & DECODE_ALTERNATIVE_SCALING) && bits > 8) {
            m_simpleScaling = 1;
        } else {
            m_resampler = std::make_unique<CAreaScaler>();
            const bool strong =
                m_sourceLength / std::max(targetLength, 1) > 3 || m_sourceLines / std::max(targetLines, 1) > 3;
            if (m_resampler->Init(SIZE{m_sourceLength, m_sourceLines}, SIZE{targetLength, targetLines}, bits,
                                  greyPalette, m_lineColors.data(), strong)) {
                // The scaler was given the page's own colours above, and only now may they be
                // replaced: its grey output consists of levels, not of indices into the old table.
                // Other pages come out of it in 24 bits, even those that had a palette.
                m_lineBits = greyPalette ? 8 : 24;
                if (greyPalette)
                    m_lineColors = GreyRamp();
            } else {
                // Without a working scaler the page is still shown, with nearest-line sampling in
                // its place.
                m_resampler.reset();
                m_simpleScaling = 1;
            }
        }
    }
    if (m_lineBits == 32 || m_lineBits == 64)
        m_lineBits = 24; // converted line by line

    const bool grey = (m_params.flags & DECODE_GREY) != 0;
    // Grey output has a fixed ramp, so a second pass to find the page's own colours would serve
    // nothing.
    if (grey && m_params.paletteMode == 3)
        m_params.paletteMode = 2;
    // For 16-bit output mode 2 is refused below, so this change lets such pages through. For 8-bit
    // output both modes take the same path here.
    if ((m_start.flags & STEPWISE_ROWS_CARRY_Y) && m_params.paletteMode == 2)
        m_params.paletteMode = 1;

    std::vector<RGBQUAD> resultColors;
    m_reduceTo = 0;
    m_resultBits = m_lineBits;
    // Only 16 and 8 bits can be reduced to, so a request for 4 bits from a 24-bit page fails. Grey
    // enters this branch even when no depth is lost, because the pixels still have to go through
    // the grey formula in StoreLine.
    if (m_params.bitsPerPixel < m_lineBits || grey) {
        if (m_params.bitsPerPixel == 16) {
            if (m_params.paletteMode != 0 && m_params.paletteMode != 1)
                return PAGE_DECODE_PALETTE_MODE;
            m_reduceTo = 16;
        } else if (m_params.bitsPerPixel == 8) {
            if (m_params.paletteMode < 0 || m_params.paletteMode > 3)
                return PAGE_DECODE_PALETTE_MODE;
            m_reduceTo = 8;
            if (grey) {
                resultColors = GreyRamp();
            } else if (m_params.paletteMode == 3) {
                m_passes = 2;
                // Blank entries reserve room in the display's colour table; FinishPalettePass
                // overwrites them once the page's colours are known.
                resultColors.assign(256, RGBQUAD{});
            } else {
                for (const HalftonePaletteEntry& entry : CreateHalftonePalette(1.0))
                    resultColors.push_back(RGBQUAD{entry.blue, entry.green, entry.red, 0});
                // StoreLine searches this list for the nearest colour, and takes an empty list as
                // the sign of grey output.
                m_halftone = resultColors;
            }
        } else {
            return PAGE_DECODE_FAILED;
        }
        m_resultBits = m_reduceTo;
    } else if (m_resultBits <= 8) {
        // An unreduced palette page keeps its own colours, cut to the number in use: 8 bits with
        // 16 colours gets 16 entries. Resampled lines are exempt, since their grey levels can take
        // all 256 values.
        resultColors.assign(m_lineColors.begin(), m_lineColors.begin() + (1 << m_resultBits));
        if (m_start.colorCount > 0 && m_start.colorCount < (1 << m_resultBits) && !m_resampler)
            resultColors.resize(static_cast<std::size_t>(m_start.colorCount));
    }

    if (m_params.gamma != 1.0) {
        m_gamma = std::make_unique<GammaCurve>();
        m_gamma->SetGamma(m_params.gamma);
        if (!resultColors.empty() && m_passes == 1)
            m_gamma->MapTable(resultColors.data(), static_cast<int>(resultColors.size()));
    }

    CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory)
        return PAGE_DECODE_FAILED;
    // The first pass collects the page here in 24 bits, as the palette can be chosen only when all
    // lines are in.
    if (m_passes == 2) {
        m_companion = factory->GetDIB(wantedWidth, wantedHeight, 24);
        if (!m_companion.IsValid())
            return PAGE_DECODE_FAILED;
    }
    // A page decoded whole whose rows go out unchanged is shown from its own buffer: a second page
    // of the same pixels would only cost a clear and a copy of every row. The painter keeps to the
    // valid rectangle, so the rows still to come stay unseen all the same.
    const bool servedAsIs = m_whole.IsValid() && !m_pluginSteps && !m_scaling && !m_rotated && m_passes == 1 &&
                            m_reduceTo == 0 && !m_gamma && bits == 24 && m_lineBits == 24 && m_resultBits == 24 &&
                            m_whole->GetWidth() == wantedWidth && m_whole->GetHeight() == wantedHeight &&
                            m_whole->IsContiguous();
    m_display =
        servedAsIs
            ? m_whole
            : factory->GetDIB(wantedWidth, wantedHeight, m_resultBits, static_cast<int>(resultColors.size()),
                              resultColors.empty() ? nullptr : resultColors.data(), nullptr, m_reduceTo == 8 && grey);
    if (!m_display.IsValid())
        return PAGE_DECODE_FAILED;
    if (!m_display->IsContiguous())
        return PAGE_DECODE_NO_BITMAP;
    if (m_resultBits <= 8) {
        m_palette = CreatePaletteFromEntries(m_display->GetPalette(), m_display->GetNumColors());
        if (m_palette == nullptr)
            return PAGE_DECODE_NO_PALETTE;
        m_ownsPalette = 1;
    }

    // Eight bytes per pixel cover the deepest line, 64 bits, and taking the longer of source and
    // target lets one size serve both buffers: 1000 pixels shrunk to 500 gives 8016 bytes. Step
    // also takes a non-empty m_line1 as the sign that the pipeline is ready.
    const std::size_t room = 8 * static_cast<std::size_t>(std::max(m_sourceLength, m_targetLength)) + 16;
    m_line1.assign(room, 0);
    m_line2.assign(room, 0);
    m_linesWritten = 0;
    m_linesDelivered = 0;
    m_progress1 = 0;
    m_progress2 = 0;
    m_pass = 1;
    return PAGE_DECODE_OK;
}

// Plays the plug-in's part for a page held in m_whole, one row a call. Asking for a row after the
// last one is an error, not a quiet end.
int PageDecoder::ServeRow(DecodeStepRecord& step)
{
    const int height = m_whole->GetHeight();
    if (m_rowsServed >= height)
        return PAGE_DECODE_BAD_STEP;
    step.left = 0;
    step.top = height - m_rowsServed - 1;
    step.right = m_whole->GetWidth();
    step.bottom = height - m_rowsServed;
    step.data = m_whole->GetScanLine(m_rowsServed);
    ++m_rowsServed;
    step.done = m_rowsServed;
    step.total = height;
    // A page counts as 1000 units: halfway through page index 2 is 2500, which in a five-page
    // image is 5000 hundredths of a percent.
    step.done2 = m_pageIndex * 1000 + static_cast<std::int32_t>(std::int64_t{m_rowsServed} * 1000 / height);
    step.total2 = m_pageCount * 1000;
    return PAGE_DECODE_OK;
}

// Runs up to the given number of steps and stores what they deliver. The rectangle array, if there
// is one, needs room for that many entries and for at least one. In the step loop the count is
// written only at the end, so an error leaves it at 0 even when lines were stored before.
int PageDecoder::Step(int steps, int* count, RECT* rectangles)
{
    if (count != nullptr)
        *count = 0;
    if (m_metafile != nullptr)
        return PAGE_DECODE_OK;
    // Without line buffers there is no pipeline. A page decoded whole already stands at 10000 and
    // answers OK; otherwise Start has not succeeded.
    if (!m_display.IsValid() || m_line1.empty())
        return m_progress1 >= 10000 ? PAGE_DECODE_OK : PAGE_DECODE_BAD_STEP;
    // The change to the second pass waits for the call after the first pass reached 10000, and
    // that same call already maps the first row. In the second pass a call does one row, however
    // many steps were asked for.
    if (m_passes == 2) {
        if (m_pass == 1 && m_progress1 / 2 == 5000)
            FinishPalettePass();
        if (m_pass == 2)
            return MapPaletteRow(count, rectangles);
    }
    int filled = 0;
    for (int i = 0; i < steps && m_progress1 < 10000; ++i) {
        DecodeStepRecord step{};
        const int result = m_pluginSteps ? m_plugIn->PageDecodeStep(m_handle, &step) : ServeRow(step);
        if (result != 0)
            return result;
        m_progress1 = Hundredths(step.done, step.total, m_progress1);
        m_progress2 = Hundredths(step.done2, step.total2, m_progress2);
        m_overallReported = m_overallReported || step.total2 > 0;
        // A step with an empty rectangle only reports progress. The others are checked before
        // PutLines runs, because it turns their coordinates into offsets within the line buffers.
        if (step.right > step.left && step.bottom > step.top) {
            if (CheckDecodeStep(step, m_start.width, m_start.height) != 0)
                return PAGE_DECODE_BAD_STEP;
            if (const int put = PutLines(step, &filled, rectangles, std::max(steps, 1)); put != 0)
                return put;
        }
    }
    if (count != nullptr)
        *count = filled;
    return PAGE_DECODE_OK;
}

// Splits a delivered block into lines, stores them and reports the area of the display they fill.
// Once the room for rectangles is used up, further ones are dropped, but their pixels are stored
// all the same.
int PageDecoder::PutLines(const DecodeStepRecord& step, int* count, RECT* rectangles, int room)
{
    const std::uint32_t flags = m_start.flags;
    const int bits = m_start.bitsPerPixel;
    const std::int32_t before = m_linesWritten;
    const int displayWidth = m_display->GetWidth();
    const int wantedHeight = m_display->GetHeight();
    const auto addRectangle = [&](RECT rect) {
        if (rectangles != nullptr && *count < room)
            rectangles[(*count)++] = rect;
    };

    if (flags & STEPWISE_ROWS_CARRY_Y) {
        const std::size_t stride = DibStride(step.right - step.left, bits);
        for (std::int32_t row = step.top; row < step.bottom; ++row) {
            const BYTE* data = static_cast<const BYTE*>(step.data) + stride * static_cast<std::size_t>(row - step.top);
            std::fill(m_line1.begin(), m_line1.end(), 0);
            if (bits >= 8)
                std::memcpy(m_line1.data() + static_cast<std::size_t>(step.left) * (bits / 8), data,
                            static_cast<std::size_t>(step.right - step.left) * (bits / 8));
            else
                std::memcpy(m_line1.data(), data, stride);
            const std::int32_t target =
                static_cast<std::int32_t>(std::int64_t{row} * m_targetLines / std::max(m_sourceLines, 1));
            ScaleRowNearest(m_line1.data(), m_sourceLength, m_line2.data(), m_targetLength, bits);
            // StoreLine writes at m_linesWritten and then raises it, so setting it first chooses
            // the place.
            m_linesWritten = target;
            StoreLine(m_line2.data(), bits);
            addRectangle(RECT{0, target, displayWidth, target + 1});
        }
        // A row from higher up must not lower the count, or the valid rectangle would shrink
        // again.
        m_linesWritten = std::max(before, m_linesWritten);
        UpdateValidRect();
        return PAGE_DECODE_OK;
    }
    if (!(flags & (STEPWISE_ROWS_TOP_DOWN | STEPWISE_ROWS_BOTTOM_UP | STEPWISE_COLUMNS_90 | STEPWISE_COLUMNS_270)))
        return PAGE_DECODE_BAD_STEP;

    const bool rows = (flags & (STEPWISE_ROWS_TOP_DOWN | STEPWISE_ROWS_BOTTOM_UP)) != 0;
    const int lines = rows ? step.bottom - step.top : step.right - step.left;
    const int offset = rows ? step.left : step.top;
    const int length = rows ? step.right - step.left : step.bottom - step.top;
    const std::size_t stride = DibStride(length, bits);
    for (int k = 0; k < lines; ++k) {
        const BYTE* data = static_cast<const BYTE*>(step.data) + stride * static_cast<std::size_t>(k);
        const BYTE* line = data;
        // A block shorter than a full line is laid into a zeroed one, because scaling and storing
        // read m_sourceLength pixels.
        if (length != m_sourceLength) {
            std::fill(m_line1.begin(), m_line1.end(), 0);
            if (bits >= 8)
                std::memcpy(m_line1.data() + static_cast<std::size_t>(offset) * (bits / 8), data,
                            static_cast<std::size_t>(length) * (bits / 8));
            else
                std::memcpy(m_line1.data(), data, stride);
            line = m_line1.data();
        }
        // The number of lines received so far serves as the source index, so the decoder has to
        // deliver them in order.
        if (const int result = PutLine(line, m_linesDelivered); result != 0)
            return result;
        ++m_linesDelivered;
    }
    // The decoder has delivered its last line: flush what the resampler still holds.
    if (step.done == step.total && m_resampler) {
        // The guard ends the loop after at most m_targetLines + 1 pushes, even if the resampler
        // yields no more rows.
        for (int guard = 0; m_linesWritten < m_targetLines && guard <= m_targetLines; ++guard)
            PushScaled(m_line1.data());
    }

    const std::int32_t after = m_linesWritten;
    // Turns the range of lines just written into display coordinates. Bottom-up, with height 100
    // and the count going from 10 to 20, this gives rows 80 to 90. A block that completed no
    // target line reports nothing.
    if (after != before) {
        if (flags & STEPWISE_ROWS_TOP_DOWN)
            addRectangle(RECT{0, before, displayWidth, after});
        else if (flags & STEPWISE_ROWS_BOTTOM_UP)
            addRectangle(RECT{0, wantedHeight - after, displayWidth, wantedHeight - before});
        else if (flags & STEPWISE_COLUMNS_90)
            addRectangle(RECT{before, 0, after, wantedHeight});
        else
            addRectangle(RECT{displayWidth - after, 0, displayWidth - before, wantedHeight});
    }
    UpdateValidRect();
    return PAGE_DECODE_OK;
}

int PageDecoder::PutLine(const BYTE* line, std::int32_t sourceIndex)
{
    if (m_resampler) {
        PushScaled(line);
        return PAGE_DECODE_OK;
    }
    if (m_simpleScaling) {
        while (m_linesWritten < m_targetLines &&
               std::min<std::int64_t>(std::int64_t{m_linesWritten} * m_sourceLines / m_targetLines,
                                      m_sourceLines - 1) == sourceIndex) {
            ScaleRowNearest(line, m_sourceLength, m_line2.data(), m_targetLength, m_start.bitsPerPixel);
            StoreLine(m_line2.data(), m_start.bitsPerPixel);
        }
        return PAGE_DECODE_OK;
    }
    // Lines past the target are dropped, as StoreLine would work out a row outside the display for
    // them.
    if (m_linesWritten < m_targetLines)
        StoreLine(line, m_start.bitsPerPixel);
    return PAGE_DECODE_OK;
}

void PageDecoder::PushScaled(const BYTE* line)
{
    // Several lines may go in before one comes out; a nonzero answer means that m_line2 holds a
    // finished row. Rows beyond the target are dropped.
    if (m_resampler->PushRow(line, m_line2.data()) != 0 && m_linesWritten < m_targetLines)
        StoreLine(m_line2.data(), m_lineBits);
}

// Last stage of a line: brings it to the output depth, writes it at position m_linesWritten and
// advances that count. There is no range check here, so callers must keep the count below
// m_targetLines.
void PageDecoder::StoreLine(const BYTE* line, int bits)
{
    const int length = m_targetLength;
    std::vector<BYTE> converted;
    const BYTE* pixels = line;
    // The reductions and the companion bitmap work on 24-bit pixels, and this pipeline has no
    // 32-bit or 64-bit display. Other lines keep their depth.
    const bool needs24 = bits == 32 || bits == 64 || m_passes == 2 || m_reduceTo != 0;
    if (needs24 && bits != 24) {
        converted.resize(3 * static_cast<std::size_t>(length) + 4);
        LineTo24(line, bits, length, m_lineColors.data(), converted.data());
        pixels = converted.data();
        bits = 24;
    }
    if (m_gamma && bits == 24 && (m_resultBits > 8 || m_passes == 2 || m_reduceTo == 8)) {
        // The line may lie in the decoder's memory or in m_whole, so the curve is applied to a
        // copy.
        if (converted.empty())
            converted.assign(line, line + 3 * static_cast<std::size_t>(length));
        m_gamma->Map8(converted.data(), 3 * static_cast<std::size_t>(length));
        pixels = converted.data();
    }

    const std::int32_t index = m_linesWritten++;
    const bool rows = !m_rotated;
    const bool reverse =
        rows ? (m_start.flags & STEPWISE_ROWS_BOTTOM_UP) != 0 : (m_start.flags & STEPWISE_COLUMNS_90) == 0;
    const std::int32_t destination = reverse ? m_targetLines - 1 - index : index;

    if (m_passes == 2) {
        BYTE* row = m_companion->GetScanLine(m_companion->GetHeight() - 1 - (rows ? destination : 0));
        if (rows) {
            std::memcpy(row, pixels, 3 * static_cast<std::size_t>(length));
        } else {
            // A column touches one pixel in each row, so it cannot be copied as a block.
            for (int y = 0; y < length; ++y)
                CopyPixel(pixels, y, m_companion->GetScanLine(m_companion->GetHeight() - 1 - y), destination, 24);
        }
        return;
    }

    std::vector<BYTE> reduced;
    if (m_reduceTo == 16) {
        reduced.resize(2 * static_cast<std::size_t>(length) + 4);
        for (int x = 0; x < length; ++x) {
            const BYTE* p = pixels + 3 * static_cast<std::size_t>(x);
            // Five bits a channel, red highest and blue lowest, stored low byte first: pure red
            // gives 31 << 10 = 0x7C00, so the bytes 00 and 7C.
            const unsigned value = ((p[2] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[0] >> 3);
            reduced[2 * static_cast<std::size_t>(x)] = static_cast<BYTE>(value & 0xFF);
            reduced[2 * static_cast<std::size_t>(x) + 1] = static_cast<BYTE>(value >> 8);
        }
        pixels = reduced.data();
    } else if (m_reduceTo == 8) {
        reduced.resize(static_cast<std::size_t>(length) + 4);
        for (int x = 0; x < length; ++x) {
            const BYTE* p = pixels + 3 * static_cast<std::size_t>(x);
            if (m_halftone.empty()) {
                // The weights add up to 256, so white stays 255, and the 128 rounds to nearest:
                // green 200 alone gives 30128 >> 8 = 117.
                reduced[static_cast<std::size_t>(x)] =
                    static_cast<BYTE>((p[2] * 77 + p[1] * 150 + p[0] * 29 + 128) >> 8);
                continue;
            }
            int best = 0;
            int bestDistance = INT32_MAX;
            // Finds the nearest colour by squared distance, going through the whole list for each
            // pixel. On a tie the earlier entry wins.
            for (std::size_t i = 0; i < m_halftone.size(); ++i) {
                const int dr = p[2] - m_halftone[i].rgbRed;
                const int dg = p[1] - m_halftone[i].rgbGreen;
                const int db = p[0] - m_halftone[i].rgbBlue;
                const int distance = dr * dr + dg * dg + db * db;
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = static_cast<int>(i);
                }
            }
            reduced[static_cast<std::size_t>(x)] = static_cast<BYTE>(best);
        }
        pixels = reduced.data();
    }

    const int height = m_display->GetHeight();
    if (rows) {
        // Only the line's own bytes: the delivered data ends there, and the padding stays zero. A
        // row served from the display's own buffer is already in place.
        BYTE* target = m_display->GetScanLine(height - 1 - destination);
        if (target != pixels)
            std::memcpy(target, pixels,
                        (static_cast<std::size_t>(length) * static_cast<std::size_t>(m_resultBits) + 7) / 8);
    } else {
        for (int y = 0; y < length; ++y)
            CopyPixel(pixels, y, m_display->GetScanLine(height - 1 - y), destination, m_resultBits);
    }
}

// Works out from the line count which part of the display may be painted. Once the rectangle
// covers the whole display it stays so until FinishPalettePass or Reset clears it.
void PageDecoder::UpdateValidRect()
{
    const int width = m_display->GetWidth();
    const int height = m_display->GetHeight();
    if (m_validRect.left == 0 && m_validRect.top == 0 && m_validRect.right == width && m_validRect.bottom == height)
        return;
    const std::uint32_t flags = m_start.flags;
    const std::int32_t written = m_linesWritten;
    if (flags & STEPWISE_ROWS_CARRY_Y)
        m_validRect = RECT{0, 0, width, std::min(written + 1, height)};
    else if (flags & STEPWISE_ROWS_TOP_DOWN)
        m_validRect = RECT{0, 0, width, written};
    else if (flags & STEPWISE_ROWS_BOTTOM_UP)
        m_validRect = RECT{0, std::max(height - written - 1, 0), width, height};
    else if (flags & STEPWISE_COLUMNS_90)
        m_validRect = RECT{0, 0, std::min(written + 1, width), height};
    else
        m_validRect = RECT{(flags & STEPWISE_COLUMNS_270) ? width - written : 0, 0, width, height};
    // The last line opens the full display, whatever the branch above arrived at.
    if (written >= m_targetLines)
        m_validRect = RECT{0, 0, width, height};
}

// Runs between the passes: reduces the collected page to its own palette, gives the display those
// colours and starts the line count afresh for MapPaletteRow. If the reduction fails, m_reduced
// stays invalid and MapPaletteRow reports the error.
void PageDecoder::FinishPalettePass()
{
    m_pass = 2;
    m_validRect = RECT{};
    m_reduced = ReduceDIBColors(m_companion, ReduceMedianCut, 8, 236, nullptr);
    if (m_reduced.IsValid()) {
        // The cap matches the 256 entries reserved in the display's table, which is overwritten in
        // place below.
        const int colors = std::min(m_reduced->GetNumColors(), 256);
        std::vector<RGBQUAD> table(m_reduced->GetPalette(), m_reduced->GetPalette() + colors);
        if (m_gamma)
            m_gamma->MapTable(table.data(), colors);
        std::memcpy(m_display->GetPalette(), table.data(), 4 * static_cast<std::size_t>(colors));
        m_display->GetHeader()->biClrUsed = static_cast<DWORD>(colors);
        // A handle that was only looked at through TakePalette is no longer valid after this and
        // has to be fetched again. One that was taken belongs to the caller and is left alone.
        if (m_ownsPalette)
            DeletePalette(m_palette);
        m_palette = CreatePaletteFromEntries(table.data(), colors);
        m_ownsPalette = m_palette != nullptr ? 1 : 0;
    }
    m_linesWritten = 0;
}

// Copies one row of the reduced page into the display, from the top down. A full stride is copied,
// so both bitmaps must agree in width and depth.
int PageDecoder::MapPaletteRow(int* count, RECT* rectangles)
{
    const int height = m_display->GetHeight();
    // A call after the last row is an error here, so the caller has to stop once GetProgress
    // reaches 10000.
    if (!m_reduced.IsValid() || m_linesWritten >= height)
        return PAGE_DECODE_BAD_STEP;
    const int memoryRow = height - 1 - m_linesWritten;
    std::memcpy(m_display->GetScanLine(memoryRow), m_reduced->GetScanLine(memoryRow), m_display->GetStride());
    ++m_linesWritten;
    m_validRect = RECT{0, 0, m_display->GetWidth(), m_linesWritten};
    // The rectangle is reported once, for the whole page, with the last row. Until then only
    // m_validRect shows how far the pass has come.
    if (m_linesWritten == height && rectangles != nullptr) {
        rectangles[0] = RECT{0, 0, m_display->GetWidth(), height};
        if (count != nullptr)
            *count = 1;
    }
    return PAGE_DECODE_OK;
}

int PageDecoder::GetProgress(bool overall) const
{
    if (m_metafile != nullptr)
        return 10000;
    if (m_passes == 1)
        return overall && m_overallReported ? m_progress2.load() : m_progress1.load();
    if (m_pass == 2) {
        const int height = m_display.IsValid() ? std::max(m_display->GetHeight(), 1) : 1;
        // The two passes share the scale, half each: 25 of 100 rows in the second pass gives 5000
        // + 1250 = 6250.
        return 5000 + static_cast<int>(std::int64_t{m_linesWritten} * 5000 / height);
    }
    return m_progress1.load() / 2;
}

// Without take this only shows the handle, and a later call can still take it.
HENHMETAFILE PageDecoder::TakeMetafile(bool take)
{
    HENHMETAFILE metafile = m_metafile;
    if (take) {
        // The caller owns it now; the next page of this decoder starts without one.
        m_ownsMetafile = 0;
        m_metafile = nullptr;
    }
    return metafile;
}

// Without take the handle is only lent, and it is deleted with the next page, by Reset or when the
// second pass changes the palette. After taking it, the caller has to delete it.
HPALETTE PageDecoder::TakePalette(bool take)
{
    HPALETTE palette = m_palette;
    if (take) {
        m_ownsPalette = 0;
        m_palette = nullptr;
    }
    return palette;
}

int PageDecoder::IsAutoRotated() const
{
    // Turns the plug-in's answer round: 0 from it gives 1, anything else gives 0.
    return m_plugIn->IsAutoRotated(m_handle) == 0 ? 1 : 0;
}

// Returns the object to the state before a page, and does nothing harmful when repeated. m_passes,
// m_scaling and m_simpleScaling must go back here because SetUpPipeline only ever raises them.
// m_params and m_inputSettings are kept, and Start replaces them right after.
void PageDecoder::Reset()
{
    // Clearing the flag after the stop keeps a second Reset from stopping the same decode again.
    if (m_pluginSteps)
        m_plugIn->PageDecodeStop(m_handle);
    m_pluginSteps = 0;
    m_gamma.reset();
    m_halftone.clear();
    m_line1.clear();
    m_line2.clear();
    if (m_ownsPalette && m_palette != nullptr)
        DeletePalette(m_palette);
    m_palette = nullptr;
    m_ownsPalette = 0;
    m_metafile = nullptr;
    m_ownsMetafile = 0;
    FreeOutput();
    m_start = StepwiseStartRecord{};
    m_rowsServed = 0;
    m_linesWritten = 0;
    m_linesDelivered = 0;
    m_pass = 1;
    m_passes = 1;
    m_progress1 = 0;
    m_progress2 = 0;
    m_overallReported = false;
    m_simpleScaling = 0;
    m_scaling = 0;
    m_hasHighDepth = 0;
    m_resampler.reset();
    m_display = CDIBPtr();
    m_companion = CDIBPtr();
    m_whole = CDIBPtr();
    m_reduced = CDIBPtr();
    m_highDepth = CDIBPtr();
    m_validRect = RECT{};
    m_reduceTo = 0;
}
