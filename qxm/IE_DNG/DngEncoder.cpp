/*
 * Writes one page as an uncompressed 16-bit DNG through libtiff, into a stream that m_writer owns.
 * Start opens the stream, AddPage writes the single page, and Finish commits the result or
 * abandons it if no page succeeded. A 16-bit grey page with a colour filter layout is stored as
 * raw sensor values; other pages are converted from the sRGB curve to linear light and stored as
 * linear raw. The m_written flag ties the calls together: Start clears it, AddPage refuses a
 * second page once it is set, and Finish depends on it.
 */
#include "qxm/IE_DNG/DngEncoder.h"

#include "qxm/ImageKit/PixelRows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include <tiffio.h>

namespace orquil::qxm {
namespace {

// Used for pages without a filter mosaic; sensor pages take PHOTOMETRIC_CFA instead.
constexpr std::uint16_t kPhotometricLinearRaw = 34892;
constexpr std::uint16_t kIlluminantD65 = 21;

// XYZ (D65) to linear sRGB: the colour matrix of a camera whose space is linear sRGB.
constexpr std::array<float, 9> kXyzToLinearSrgb = {3.2404542f, -1.5371385f, -0.4985314f, -0.9692660f, 1.8760108f,
                                                   0.0415560f, 0.0556434f,  -0.2040259f, 1.0572252f};

tmsize_t WriteToFile(thandle_t handle, void* buffer, tmsize_t size)
{
    // With an item size of 1, fwrite returns bytes, the unit libtiff compares with its request to
    // notice a short write.
    return static_cast<tmsize_t>(
        std::fwrite(buffer, 1, static_cast<std::size_t>(size), static_cast<std::FILE*>(handle)));
}
tmsize_t ReadFromFile(thandle_t handle, void* buffer, tmsize_t size)
{
    return static_cast<tmsize_t>(
        std::fread(buffer, 1, static_cast<std::size_t>(size), static_cast<std::FILE*>(handle)));
}
toff_t SeekFile(thandle_t handle, toff_t offset, int whence)
{
    auto* file = static_cast<std::FILE*>(handle);
    if (std::fseek(file, static_cast<long>(offset), whence) != 0)
        return static_cast<toff_t>(-1);
    // libtiff expects the new absolute position back, which fseek itself does not return.
    return static_cast<toff_t>(std::ftell(file));
}
int CloseNothing(thandle_t)
{
    // The stream belongs to m_writer, which still has to commit or abandon it after TIFFClose, so
    // closing it here would break Finish.
    return 0;
}
toff_t SizeOfFile(thandle_t handle)
{
    auto* file = static_cast<std::FILE*>(handle);
    const long here = std::ftell(file);
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    // The position is put back because libtiff does not expect a size query to move it.
    std::fseek(file, here, SEEK_SET);
    return static_cast<toff_t>(size);
}
int MapNothing(thandle_t, void**, toff_t*)
{
    // Zero tells libtiff that no memory mapping is available, so it uses the read and seek
    // callbacks.
    return 0;
}
void UnmapNothing(thandle_t, void*, toff_t) {}

// Array tags are passed with or without their count, as libtiff's field table says.
template <class T> bool SetArray(TIFF* tiff, ttag_t tag, int count, const T* values)
{
    // A tag unknown to libtiff gives false, which fails the page. Passing a count where none is
    // expected, or leaving it out, would make the variadic call misread its arguments.
    const TIFFField* field = TIFFFieldWithTag(tiff, tag);
    if (field == nullptr)
        return false;
    return TIFFFieldPassCount(field) ? TIFFSetField(tiff, tag, count, values) == 1
                                     : TIFFSetField(tiff, tag, values) == 1;
}

// Undoes the sRGB curve and widens to 16 bits. Values up to 10 fall on the straight part: 10 / 255
// / 12.92 * 65535 rounds to 199; 255 gives 65535.
std::uint16_t SrgbToLinear16(std::uint8_t value)
{
    const double v = value / 255.0;
    const double linear = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    return static_cast<std::uint16_t>(std::lround(linear * 65535.0));
}

// Same curve at 16-bit input, where the straight part reaches up to 2650, which becomes 205.
std::uint16_t SrgbToLinear16(std::uint16_t value)
{
    const double v = value / 65535.0;
    const double linear = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    return static_cast<std::uint16_t>(std::lround(linear * 65535.0));
}

std::array<std::uint8_t, 4> PatternOf(CfaLayout layout)
{
    // 0 red, 1 green, 2 blue, row by row.
    switch (layout) {
    case CfaLayout::Bggr: return {2, 1, 1, 0};
    case CfaLayout::Grbg: return {1, 0, 2, 1};
    case CfaLayout::Gbrg: return {1, 2, 0, 1};
    // Covers red-first rows and also None, whose pattern is computed but not written.
    default: return {0, 1, 1, 2};
    }
}

bool WriteMetadata(TIFF* tiff, const MetadataBlocks* metadata)
{
    if (metadata == nullptr)
        return true;
    // A failed field does not stop the later ones from being set, but one failure is enough to
    // make the result false.
    bool ok = true;
    if (!metadata->xmp.empty())
        ok &= TIFFSetField(tiff, TIFFTAG_XMLPACKET, static_cast<std::uint32_t>(metadata->xmp.size()),
                           metadata->xmp.data()) == 1;
    if (!metadata->iptc.empty()) {
        // The IPTC tag is counted in 32-bit words; the block is padded to a whole word.
        std::vector<std::uint8_t> iptc = metadata->iptc;
        // Ten bytes become (10 + 3) / 4 * 4 = 12, counted as 3 words. The local copy may go away
        // afterwards, as libtiff keeps its own.
        iptc.resize((iptc.size() + 3) / 4 * 4, 0);
        ok &= TIFFSetField(tiff, TIFFTAG_RICHTIFFIPTC, static_cast<std::uint32_t>(iptc.size() / 4), iptc.data()) == 1;
    }
    if (!metadata->comment.empty())
        ok &= TIFFSetField(tiff, TIFFTAG_IMAGEDESCRIPTION, metadata->comment.c_str()) == 1;
    return ok;
}

} // namespace

DngEncodeParams DefaultDngParams()
{
    // The first member carries the structure's size. AddPage reads a white level of zero as 65535.
    return DngEncodeParams{sizeof(DngEncodeParams), 0, 0, 0};
}

std::int32_t DngEncoder::Start(const std::filesystem::path& path)
{
    // Cleared before opening, so a page from an earlier file cannot let Finish commit this one.
    m_written = false;
    return m_writer.Open(path) ? kCodecOk : kCodecWriteFailed;
}

std::int32_t DngEncoder::AddPage(const EncodePage& page, const EncodeOptions&)
{
    // Needs a successful Start, and accepts no further page after one has been written.
    if (m_writer.Stream() == nullptr || m_written)
        return kCodecBadArgument;
    PageRows rows;
    if (const std::int32_t result = rows.Attach(page); result != kCodecOk)
        return result;
    const PageKind kind = KindOfPage(rows);
    const auto layout = static_cast<CfaLayout>(m_params.cfaLayout);
    if (m_params.cfaLayout < 0 || m_params.cfaLayout > 4)
        return kCodecBadArgument;
    // A layout given with any other kind of page is not an error; the page is then written as
    // linear raw.
    const bool mosaic = layout != CfaLayout::None && kind == PageKind::Grey16;
    const bool grey = kind == PageKind::Grey8 || kind == PageKind::Grey16;
    // A white level of zero or less means full range, and a negative black level counts as 0. Both
    // are only recorded as tags, not applied to the samples. Black must stay below white: 256 with
    // 4095 passes, 4095 with 4095 is refused.
    const std::uint32_t white = m_params.whiteLevel > 0 ? static_cast<std::uint32_t>(m_params.whiteLevel) : 65535u;
    const auto black = static_cast<float>(std::max(m_params.blackLevel, 0));
    if (black >= static_cast<float>(white))
        return kCodecBadArgument;
    const std::uint16_t samples = grey ? 1 : 3;

    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    // Returning 1 marks the message as handled, so libtiff does not pass it on to its global
    // handlers; failures are seen through return values alone.
    TIFFOpenOptionsSetErrorHandlerExtR(
        options, [](TIFF*, void*, const char*, const char*, va_list) { return 1; }, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(
        options, [](TIFF*, void*, const char*, const char*, va_list) { return 1; }, nullptr);
    TIFF* tiff = TIFFClientOpenExt("dng", "w", m_writer.Stream(), ReadFromFile, WriteToFile, SeekFile, CloseNothing,
                                   SizeOfFile, MapNothing, UnmapNothing, options);
    // The options are needed only during the open call, so they are freed before its result is
    // checked.
    TIFFOpenOptionsFree(options);
    if (tiff == nullptr)
        return kCodecWriteFailed;
    const auto width = static_cast<std::uint32_t>(rows.Width());
    const auto height = static_cast<std::uint32_t>(rows.Height());
    static const std::uint8_t kVersion[4] = {1, 4, 0, 0};
    static const std::uint8_t kBackward[4] = {1, 1, 0, 0};
    // Equal values mean that the samples need no white balance, which fits a camera space defined
    // as linear sRGB.
    const float neutral[3] = {1.0f, 1.0f, 1.0f};
    const std::uint16_t repeat[2] = {2, 2};
    const std::array<std::uint8_t, 4> pattern = PatternOf(layout);
    // The chain stops at the first field that fails. Strips aim at about 1 MiB: 4000 pixels of 3
    // samples take 24000 bytes a row, so 1048576 / 24000 gives 43 rows; a wider row than that
    // limit still gets one.
    bool ok =
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, 0) == 1 && TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width) == 1 &&
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height) == 1 && TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16) == 1 &&
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples) == 1 &&
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE) == 1 &&
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == 1 &&
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, mosaic ? PHOTOMETRIC_CFA : kPhotometricLinearRaw) == 1 &&
        TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) == 1 &&
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, std::max<std::uint32_t>(1, (1u << 20) / (width * 2 * samples))) == 1 &&
        SetArray(tiff, TIFFTAG_DNGVERSION, 4, kVersion) && SetArray(tiff, TIFFTAG_DNGBACKWARDVERSION, 4, kBackward) &&
        TIFFSetField(tiff, TIFFTAG_UNIQUECAMERAMODEL, mosaic ? "Bayer sensor" : "Linear RGB") == 1 &&
        SetArray(tiff, TIFFTAG_BLACKLEVEL, 1, &black) && SetArray(tiff, TIFFTAG_WHITELEVEL, 1, &white);
    // Plain grey pages have a single channel and get no colour matrix or neutral.
    if (ok && !grey) {
        ok = SetArray(tiff, TIFFTAG_COLORMATRIX1, 9, kXyzToLinearSrgb.data()) &&
             TIFFSetField(tiff, TIFFTAG_CALIBRATIONILLUMINANT1, kIlluminantD65) == 1 &&
             SetArray(tiff, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
    }
    // Mosaic pages also count as grey and skipped the block above, so their colour tags are set
    // here beside the filter pattern.
    if (ok && mosaic) {
        ok = SetArray(tiff, TIFFTAG_CFAREPEATPATTERNDIM, 2, repeat) &&
             SetArray(tiff, TIFFTAG_CFAPATTERN, 4, pattern.data()) &&
             SetArray(tiff, TIFFTAG_COLORMATRIX1, 9, kXyzToLinearSrgb.data()) &&
             TIFFSetField(tiff, TIFFTAG_CALIBRATIONILLUMINANT1, kIlluminantD65) == 1 &&
             SetArray(tiff, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
    }
    ok = ok && WriteMetadata(tiff, page.metadata);
    // Holds one output row, 16 bits per sample even for 8-bit pages; the two RGB buffers serve
    // colour pages only.
    std::vector<std::uint16_t> line(static_cast<std::size_t>(width) * samples);
    std::vector<std::uint8_t> rgb8(static_cast<std::size_t>(width) * 3);
    std::vector<std::uint16_t> rgb16(static_cast<std::size_t>(width) * 3);
    for (std::uint32_t y = 0; ok && y < height; ++y) {
        const auto row = static_cast<std::int32_t>(y);
        if (mosaic) {
            // Sensor values as they are.
            RowToGrey16(rows, row, line.data());
        } else if (grey) {
            RowToGrey16(rows, row, line.data());
            // Converted in place, with an 8-bit grey page already widened to 16 bits by
            // RowToGrey16.
            for (std::uint16_t& v : line)
                v = SrgbToLinear16(v);
        } else if (kind == PageKind::Colour16) {
            RowToRgb16(rows, row, rgb16.data());
            // Both buffers hold width * 3 values here, since a page that is not grey has three
            // samples.
            for (std::size_t i = 0; i < line.size(); ++i)
                line[i] = SrgbToLinear16(rgb16[i]);
        } else {
            RowToRgb8(rows, row, rgb8.data());
            for (std::size_t i = 0; i < line.size(); ++i)
                line[i] = SrgbToLinear16(rgb8[i]);
        }
        ok = TIFFWriteScanline(tiff, line.data(), y, 0) == 1;
    }
    ok = ok && TIFFWriteDirectory(tiff) == 1;
    // Runs after a failure too, to release the libtiff handle; the stream stays open for Finish.
    TIFFClose(tiff);
    if (!ok)
        return kCodecWriteFailed;
    // Set only after the directory is written, so a page that failed midway leaves Finish to
    // abandon the output.
    m_written = true;
    return kCodecOk;
}

std::int32_t DngEncoder::Finish()
{
    // Without a finished page the output is dropped and the caller gets an error, even if Start
    // itself succeeded.
    if (!m_written) {
        m_writer.Abandon();
        return kCodecBadArgument;
    }
    return m_writer.Commit() ? kCodecOk : kCodecWriteFailed;
}

} // namespace orquil::qxm
