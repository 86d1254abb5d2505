/*
 * Decodes JPEG data into a DIB through libjpeg and encodes pages and small EXIF thumbnails back to
 * JPEG. Library calls that can fail run behind a setjmp target: ErrorExit jumps there, and the
 * owning function turns the failure into a codec result or an empty one. Open reads the header and
 * keeps page facts, metadata and a view of the bytes; DecodePage later parses those bytes again
 * with a fresh decompressor. FillInput and NoteWarning leave flags in ErrorManager that DecodePage
 * checks after the last row. On the writing side the order is Start, one AddPage, then Finish,
 * which commits only a completed page.
 */
#include "qxm/IDE_ZELStd/JpegCodec.h"

#include "qxm/ImageKit/MetadataChains.h"
#include "qxm/ImageKit/PixelRows.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace orquil::qxm {
namespace {

// Progressive files with thousands of tiny scans are a known way to make a decoder spin.
constexpr int kMaxScans = 1000;
// Working memory of the library beyond the output rows (coefficient buffers of progressive files).
constexpr long kMaxLibraryMemory = 1L << 31;

// The library's error manager extended with our own state. pub has to stay the first member,
// because the callbacks get only cinfo->err and cast that pointer back to ErrorManager.
struct ErrorManager {
    jpeg_error_mgr pub;
    // Where ErrorExit lands. It must be set with setjmp before the first library call, and the
    // function that set it must still be running when an error is raised.
    std::jmp_buf jump;
    /// The file ended before its end marker (the library goes on with a made-up one).
    bool fileEnded = false;
    /// A scan's data ran out before its last block (the library fills the rest with grey).
    bool scanShort = false;
};

// An arithmetic-coded scan may end with zero bytes left out (the decoder supplies them); a file
// that needs more than this many to finish its scan was cut inside it.
constexpr std::size_t kArithmeticTailAllowance = 16;
constexpr JOCTET kZeroTail[kArithmeticTailAllowance] = {};
constexpr JOCTET kEndMarker[2] = {0xFF, JPEG_EOI};

// The file's bytes as the library's source. Past the end it answers an end marker as the
// library's memory source does; inside an arithmetic-coded scan it first answers the zero bytes a
// whole scan may lack. The Huffman decoder reports a short scan itself.
struct SpanSource {
    // First member for the same reason as in ErrorManager: FillInput casts cinfo->src back to
    // SpanSource.
    jpeg_source_mgr pub{};
    // Set once the zero tail has been handed out, so it is given a single time per decompressor,
    // not once per scan.
    bool tailGiven = false;
};

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

// Called by the library when the span is used up, so the call itself is the proof that the file
// ended early. Inside an arithmetic-coded scan the first call supplies 16 zero bytes; if the scan
// asks again it is marked short and gets the end marker. Returning TRUE means there are bytes to
// read, so the library never suspends and the callers need no retry loop.
boolean FillInput(j_decompress_ptr cinfo)
{
    auto* source = reinterpret_cast<SpanSource*>(cinfo->src);
    auto* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
    errors->fileEnded = true;
    // input_iMCU_row counts the block rows already consumed in the current scan; while it is below
    // the total, the scan still needs data.
    const bool inScan = cinfo->arith_code && cinfo->input_iMCU_row < cinfo->total_iMCU_rows;
    if (inScan && !source->tailGiven) {
        source->tailGiven = true;
        source->pub.next_input_byte = kZeroTail;
        source->pub.bytes_in_buffer = sizeof kZeroTail;
        return TRUE;
    }
    if (inScan)
        errors->scanShort = true;
    source->pub.next_input_byte = kEndMarker;
    source->pub.bytes_in_buffer = sizeof kEndMarker;
    return TRUE;
}

// Skips forward, for instance over a marker the library does not want. A skip longer than the
// remaining bytes drains the buffer and refills through FillInput, which also records that the
// file ended. The loop finishes because each refill brings at least the two bytes of the end
// marker.
void SkipInput(j_decompress_ptr cinfo, long count)
{
    jpeg_source_mgr* source = cinfo->src;
    if (count <= 0)
        return;
    while (count > static_cast<long>(source->bytes_in_buffer)) {
        count -= static_cast<long>(source->bytes_in_buffer);
        FillInput(cinfo);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= static_cast<std::size_t>(count);
}

// Replaces the library's default handler, which would end the process. The library requires that
// this function does not return, so it jumps to the setjmp of the calling method; msg_code stays
// in the error manager for FailureCode to read.
[[noreturn]] void ErrorExit(j_common_ptr cinfo)
{
    auto* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(errors->jump, 1);
}

void SilentMessage(j_common_ptr) {}

// A warning is how the Huffman decoder reports a scan cut short.
void NoteWarning(j_common_ptr cinfo, int level)
{
    // Warnings come with level -1; zero and above are trace messages and say nothing about damage.
    if (level >= 0)
        return;
    auto* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (cinfo->err->msg_code == JWRN_HIT_MARKER)
        errors->scanShort = true;
}

// A failure of the library as one of our codes: precisions and processes it was not built for
// are variants it cannot read, everything else is damage.
std::int32_t FailureCode(const ErrorManager& errors)
{
    switch (errors.pub.msg_code) {
    case JERR_BAD_PRECISION:
    case JERR_NOT_COMPILED:
    case JERR_ARITH_NOTIMPL: return kCodecUnsupported;
    default: return kCodecCorrupt;
    }
}

// Runs as the library's progress monitor while it works through the data. Scan 1001 ends the
// decode, and FailureCode then reports kCodecCorrupt because no unsupported-variant code was
// raised.
void CountScans(j_common_ptr cinfo)
{
    if (cinfo->is_decompressor) {
        auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
        if (d->input_scan_number > kMaxScans)
            ErrorExit(cinfo);
    }
}

void InstallErrors(jpeg_error_mgr& err)
{
    // Fills the whole structure with defaults, so it has to come before the three overrides.
    jpeg_std_error(&err);
    err.error_exit = ErrorExit;
    err.output_message = SilentMessage;
    err.emit_message = NoteWarning;
}

// A decompressor over a byte span with its error handling; destroyed with its owner.
struct Decompressor {
    jpeg_decompress_struct cinfo{};
    ErrorManager errors{};
    jpeg_progress_mgr progress{};
    SpanSource source{};
    // Stays false until jpeg_create_decompress has returned; the destructor must not hand the
    // library a structure it never set up.
    bool created = false;

    ~Decompressor()
    {
        if (created)
            jpeg_destroy_decompress(&cinfo);
    }
};

// The saved markers as header segments.
std::vector<JpegSegment> SavedSegments(j_decompress_ptr cinfo)
{
    std::vector<JpegSegment> segments;
    // The segments are views of memory owned by the decompressor and die with it, so the caller
    // has to copy what it needs while cinfo still exists.
    for (jpeg_saved_marker_ptr m = cinfo->marker_list; m != nullptr; m = m->next)
        segments.push_back({static_cast<std::uint8_t>(m->marker), {m->data, m->data_length}});
    return segments;
}

bool IsFrameMarker(std::uint8_t marker)
{
    // SOF0 to SOF15, without DHT, JPG and DAC, which share the range.
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Reads the header into d; false when the data is no readable JPEG.
bool ReadHeader(Decompressor& d, std::span<const std::uint8_t> data, bool keepMarkers)
{
    // The error manager goes in before the create call, which can itself raise an error. Create
    // clears the rest of the structure, so the memory limit, progress monitor and source are set
    // after it. The caller must already have armed errors.jump.
    d.cinfo.err = &d.errors.pub;
    InstallErrors(d.errors.pub);
    jpeg_create_decompress(&d.cinfo);
    d.created = true;
    d.cinfo.mem->max_memory_to_use = kMaxLibraryMemory;
    d.progress.progress_monitor = CountScans;
    d.cinfo.progress = &d.progress;
    d.source.pub.init_source = InitSource;
    d.source.pub.fill_input_buffer = FillInput;
    d.source.pub.skip_input_data = SkipInput;
    d.source.pub.resync_to_restart = jpeg_resync_to_restart;
    d.source.pub.term_source = TermSource;
    d.source.pub.next_input_byte = data.data();
    d.source.pub.bytes_in_buffer = data.size();
    d.cinfo.src = &d.source.pub;
    // Asks the library to keep comments and APP1 to APP15 at full length for SavedSegments. A
    // decode passes false, as Open has already collected the metadata.
    if (keepMarkers) {
        jpeg_save_markers(&d.cinfo, JPEG_COM, 0xFFFF);
        for (int app = 1; app <= 15; ++app)
            jpeg_save_markers(&d.cinfo, JPEG_APP0 + app, 0xFFFF);
    }
    // TRUE demands an image: a stream holding only tables raises an error and leaves through
    // ErrorExit.
    return jpeg_read_header(&d.cinfo, TRUE) == JPEG_HEADER_OK;
}

// The product of two values on a 0 to 255 scale, rounded back to that scale. 200 and 100 give
// (20000 + 127) / 255 = 78, and 255 leaves the other factor unchanged.
std::uint8_t Mul255(unsigned a, unsigned b)
{
    return static_cast<std::uint8_t>((a * b + 127) / 255);
}

} // namespace

bool IsJpeg(std::span<const std::uint8_t> data)
{
    // The start marker followed by the 0xFF that opens the next marker. The size test comes first,
    // so empty or tiny input is simply not a JPEG.
    return data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

// Picks the strongest reduction that still covers the wanted size in both directions, so a later
// resize only has to shrink. A 4000x3000 picture wanted at 400x300 gives 8 (500x375); wanted at
// 600x450, 8 is too small and 4 gives 1000x750. A wanted size of zero or less means full size.
int JpegDecoder::ScaleDenominatorFor(std::int32_t width, std::int32_t height, std::int32_t wantedWidth,
                                     std::int32_t wantedHeight)
{
    if (wantedWidth <= 0 || wantedHeight <= 0)
        return 1;
    for (int denominator : {8, 4, 2}) {
        // Rounds up as the library does for its output size: 4001 / 8 becomes 501. The 64-bit sum
        // cannot overflow for large widths.
        const std::int64_t scaledWidth = (static_cast<std::int64_t>(width) + denominator - 1) / denominator;
        const std::int64_t scaledHeight = (static_cast<std::int64_t>(height) + denominator - 1) / denominator;
        if (scaledWidth >= wantedWidth && scaledHeight >= wantedHeight)
            return denominator;
    }
    return 1;
}

std::int32_t JpegDecoder::Open(std::span<const std::uint8_t> data)
{
    if (!IsJpeg(data))
        return kCodecNotThisFormat;
    // Only a view is kept. The caller's bytes must stay alive and unchanged until the last
    // DecodePage.
    m_data = data;
    Decompressor d;
    // Library errors raised further down arrive here. An unsupported variant is reported as such,
    // while a damaged header still gets a chance to open for its metadata.
    if (setjmp(d.errors.jump))
        return FailureCode(d.errors) == kCodecUnsupported ? kCodecUnsupported : OpenForMetadataOnly(data);
    if (!ReadHeader(d, data, true))
        return OpenForMetadataOnly(data);
    if (!IsAcceptableSize(d.cinfo.image_width, d.cinfo.image_height))
        return kCodecTooLarge;
    m_info.width = static_cast<std::int32_t>(d.cinfo.image_width);
    m_info.height = static_cast<std::int32_t>(d.cinfo.image_height);
    m_info.bitsPerChannel = 8;
    m_info.grey = d.cinfo.jpeg_color_space == JCS_GRAYSCALE;
    // Four components mark CMYK or YCCK data, which DecodeEmbeddedThumbnail relies on.
    m_info.samplesPerPixel = d.cinfo.num_components;
    if (d.cinfo.saw_JFIF_marker && d.cinfo.X_density != 0 && d.cinfo.Y_density != 0) {
        // Units 1: dots per inch, 2: dots per centimetre; 0 is an aspect ratio only.
        if (d.cinfo.density_unit == 1) {
            // An inch is 0.0254 m, hence 10000 / 254. 300 dpi becomes 11811 and 72 dpi becomes
            // 2834, the fraction being dropped; AddPage rounds when converting back, so both
            // values return as 300 and 72.
            m_info.xPelsPerMeter = static_cast<std::int32_t>(d.cinfo.X_density * 10000 / 254);
            m_info.yPelsPerMeter = static_cast<std::int32_t>(d.cinfo.Y_density * 10000 / 254);
        } else if (d.cinfo.density_unit == 2) {
            m_info.xPelsPerMeter = d.cinfo.X_density * 100;
            m_info.yPelsPerMeter = d.cinfo.Y_density * 100;
        }
    }
    // Has to happen while d is alive, since the segments point into its memory.
    m_metadata = MetadataOfSegments(SavedSegments(&d.cinfo));
    return kCodecOk;
}

// Uses the segment walk of JpegHeaderSegments instead of the library, so it gets as far as the
// segments are well formed. Without any metadata the file is corrupt. With some it opens, and the
// size stays at the PageInfo defaults if no usable frame header is found.
std::int32_t JpegDecoder::OpenForMetadataOnly(std::span<const std::uint8_t> data)
{
    const std::vector<JpegSegment> segments = JpegHeaderSegments(data);
    m_metadata = MetadataOfSegments(segments);
    if (m_metadata.Empty())
        return kCodecCorrupt;
    // The frame's size when its header still reads; the pixel decode reports the damage.
    m_info = PageInfo{};
    for (const JpegSegment& s : segments) {
        if (!IsFrameMarker(s.marker) || s.payload.size() < 6)
            continue;
        // A frame header holds precision, height, width and component count, with the sizes high
        // byte first. The payload 08 0B B8 0F A0 03 reads as height 3000, width 4000 and 3
        // components.
        const std::int32_t height = s.payload[1] << 8 | s.payload[2];
        const std::int32_t width = s.payload[3] << 8 | s.payload[4];
        const int components = s.payload[5];
        if (IsAcceptableSize(width, height) && (components == 1 || components == 3 || components == 4)) {
            m_info.width = width;
            m_info.height = height;
            m_info.samplesPerPixel = components;
            m_info.grey = components == 1;
        }
        // The first frame header decides, even when its values were refused.
        break;
    }
    return kCodecOk;
}

std::int32_t JpegDecoder::GetPageInfo(std::int32_t page, PageInfo& info)
{
    if (page != 0)
        return kCodecNoSuchPage;
    info = m_info;
    return kCodecOk;
}

std::int32_t JpegDecoder::GetMetadata(std::int32_t page, MetadataBlocks& blocks)
{
    if (page != 0)
        return kCodecNoSuchPage;
    blocks = m_metadata;
    return kCodecOk;
}

// Decodes the JPEG inside the EXIF block with a second JpegDecoder. When no thumbnail is present,
// or it does not fit the page or fails to decode, the answer is kCodecUnsupported and the page
// itself is left to be decoded by the caller.
std::int32_t JpegDecoder::DecodeEmbeddedThumbnail(std::int32_t page, std::int32_t wantedWidth,
                                                  std::int32_t wantedHeight, DibBuffer& out)
{
    if (page != 0)
        return kCodecNoSuchPage;
    // CMYK pages are converted here; a thumbnail would not show them the same way.
    if (m_info.samplesPerPixel > 3)
        return kCodecUnsupported;
    const std::span<const std::uint8_t> thumbnail = ExifJpegThumbnail(m_metadata.exif);
    JpegDecoder decoder;
    PageInfo info;
    // Open refuses an empty span, so a missing thumbnail ends here as well. A thumbnail in colour
    // for a grey page, or the reverse, is turned down because it would give a different kind of
    // DIB.
    if (decoder.Open(thumbnail) != kCodecOk || decoder.GetPageInfo(0, info) != kCodecOk || info.grey != m_info.grey ||
        !ThumbnailStandsInForPage(info.width, info.height, m_info.width, m_info.height, wantedWidth, wantedHeight))
        return kCodecUnsupported;
    if (decoder.DecodePage(0, wantedWidth, wantedHeight, out) != kCodecOk) {
        out.Reset();
        return kCodecUnsupported;
    }
    // Replaces the resolution taken from the thumbnail's own header with that of the page.
    out.SetResolution(m_info.xPelsPerMeter, m_info.yPelsPerMeter);
    return kCodecOk;
}

// Decodes from the start of the stored bytes on each call, so it can be repeated at different
// sizes. Failures leave out empty, apart from its state after a failed Create.
std::int32_t JpegDecoder::DecodePage(std::int32_t page, std::int32_t wantedWidth, std::int32_t wantedHeight,
                                     DibBuffer& out)
{
    if (page != 0)
        return kCodecNoSuchPage;
    if (m_data.empty())
        return kCodecFailed;
    out.Reset();
    // d and cmykRow are declared ahead of setjmp so that they are destroyed normally when the
    // function returns after a jump.
    Decompressor d;
    std::vector<std::uint8_t> cmykRow;
    if (setjmp(d.errors.jump)) {
        out.Reset();
        return FailureCode(d.errors);
    }
    if (!ReadHeader(d, m_data, false))
        return kCodecCorrupt;
    if (!IsAcceptableSize(d.cinfo.image_width, d.cinfo.image_height))
        return kCodecTooLarge;
    const int denominator =
        ScaleDenominatorFor(static_cast<std::int32_t>(d.cinfo.image_width),
                            static_cast<std::int32_t>(d.cinfo.image_height), wantedWidth, wantedHeight);
    d.cinfo.scale_num = 1;
    d.cinfo.scale_denom = static_cast<unsigned>(denominator);
    bool cmyk = false;
    // Grey stays one byte per pixel with a palette. The library does not turn CMYK into RGB, so
    // CMYK and YCCK are both read as CMYK and converted below; the remaining colour spaces come
    // out in the blue, green, red order of a DIB.
    switch (d.cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE: d.cinfo.out_color_space = JCS_GRAYSCALE; break;
    case JCS_CMYK:
    case JCS_YCCK:
        d.cinfo.out_color_space = JCS_CMYK;
        cmyk = true;
        break;
    default: d.cinfo.out_color_space = JCS_EXT_BGR; break;
    }
    // Works out the output size from the scale set above, which Create needs before the decode has
    // started.
    jpeg_calc_output_dimensions(&d.cinfo);
    const bool grey = d.cinfo.out_color_space == JCS_GRAYSCALE;
    if (!out.Create(static_cast<std::int32_t>(d.cinfo.output_width), static_cast<std::int32_t>(d.cinfo.output_height),
                    grey ? 8 : 24, BI_RGB, grey ? 256 : 0))
        return kCodecNoMemory;
    if (grey)
        out.SetGreyPalette();
    out.SetResolution(m_info.xPelsPerMeter, m_info.yPelsPerMeter);
    jpeg_start_decompress(&d.cinfo);
    if (cmyk)
        cmykRow.resize(static_cast<std::size_t>(d.cinfo.output_width) * 4);
    // Adobe writes CMYK inverted (255 = no ink); without its marker the values are ink amounts.
    const bool inverted = d.cinfo.saw_Adobe_marker;
    // Reading a row advances output_scanline, which is what ends the loop. Rows without CMYK go
    // straight into the DIB.
    while (d.cinfo.output_scanline < d.cinfo.output_height) {
        const auto y = static_cast<std::int32_t>(d.cinfo.output_scanline);
        if (!cmyk) {
            JSAMPROW row = out.Row(y);
            jpeg_read_scanlines(&d.cinfo, &row, 1);
            continue;
        }
        JSAMPROW row = cmykRow.data();
        jpeg_read_scanlines(&d.cinfo, &row, 1);
        std::uint8_t* target = out.Row(y);
        for (JDIMENSION x = 0; x < d.cinfo.output_width; ++x) {
            unsigned c = cmykRow[4 * x], m = cmykRow[4 * x + 1], yel = cmykRow[4 * x + 2], k = cmykRow[4 * x + 3];
            // From here on 255 means no ink for all four values, whichever way the file stored
            // them.
            if (!inverted) {
                c = 255 - c;
                m = 255 - m;
                yel = 255 - yel;
                k = 255 - k;
            }
            // Light left after colour ink and black ink, written as blue, green, red. With c 255,
            // m 128, yel 0 and k 200 the pixel becomes blue 0, green 100, red 200.
            target[3 * x] = Mul255(yel, k);
            target[3 * x + 1] = Mul255(m, k);
            target[3 * x + 2] = Mul255(c, k);
        }
    }
    // A file cut inside its picture data is damaged, not a picture: a scan that ran short, or later
    // scans of a progressive file missing. Only the end marker missing after whole data is fine.
    if (d.errors.fileEnded && (d.errors.scanShort || jpeg_has_multiple_scans(&d.cinfo))) {
        out.Reset();
        return kCodecCorrupt;
    }
    jpeg_finish_decompress(&d.cinfo);
    return kCodecOk;
}

namespace {

// The writing counterpart of Decompressor, with the same rules: declared before setjmp, not moved
// once in use, and destroyed through the library only if it was created.
struct Compressor {
    jpeg_compress_struct cinfo{};
    ErrorManager errors{};
    bool created = false;
    ~Compressor()
    {
        if (created)
            jpeg_destroy_compress(&cinfo);
    }
};

// Must run after jpeg_start_compress and before the first scanline, the only time the library
// accepts extra markers. A block too large for one segment is left out and the picture is still
// written.
void WriteMetadata(j_compress_ptr cinfo, const MetadataBlocks& blocks)
{
    constexpr std::size_t kMaxMarker = 65533;
    // Six bytes go to the identifier, so the largest EXIF block that fits has 65527 bytes.
    if (!blocks.exif.empty() && blocks.exif.size() + 6 <= kMaxMarker) {
        std::vector<std::uint8_t> data = {'E', 'x', 'i', 'f', 0, 0};
        data.insert(data.end(), blocks.exif.begin(), blocks.exif.end());
        jpeg_write_marker(cinfo, JPEG_APP0 + 1, data.data(), static_cast<unsigned>(data.size()));
    }
    static const char kXmp[] = "http://ns.adobe.com/xap/1.0/";
    // sizeof counts the terminating zero, which is part of the identifier in the file.
    if (!blocks.xmp.empty() && blocks.xmp.size() + sizeof kXmp <= kMaxMarker) {
        std::vector<std::uint8_t> data(kXmp, kXmp + sizeof kXmp);
        data.insert(data.end(), blocks.xmp.begin(), blocks.xmp.end());
        jpeg_write_marker(cinfo, JPEG_APP0 + 1, data.data(), static_cast<unsigned>(data.size()));
    }
    // Needs no size test, because the library spreads a long profile over several APP2 segments.
    if (!blocks.icc.empty())
        jpeg_write_icc_profile(cinfo, blocks.icc.data(), static_cast<unsigned>(blocks.icc.size()));
    // IPTC has no segment of its own in a JPEG; it travels as one of the Photoshop resources, so
    // both blocks are merged into a single APP13 segment.
    if (!blocks.iptc.empty() || !blocks.photoshop.empty()) {
        static const char kPhotoshop[] = "Photoshop 3.0";
        std::vector<std::uint8_t> data(kPhotoshop, kPhotoshop + sizeof kPhotoshop);
        const std::vector<std::uint8_t> resources = ReplaceIptcInPhotoshopResources(blocks.photoshop, blocks.iptc);
        data.insert(data.end(), resources.begin(), resources.end());
        if (!resources.empty() && data.size() <= kMaxMarker)
            jpeg_write_marker(cinfo, JPEG_APP0 + 13, data.data(), static_cast<unsigned>(data.size()));
    }
    if (!blocks.comment.empty() && blocks.comment.size() <= kMaxMarker)
        jpeg_write_marker(cinfo, JPEG_COM, reinterpret_cast<const JOCTET*>(blocks.comment.data()),
                          static_cast<unsigned>(blocks.comment.size()));
}

} // namespace

std::vector<std::uint8_t> EncodeExifThumbnail(const EncodePage& page, std::int32_t longSide)
{
    PageRows rows;
    if (rows.Attach(page) != kCodecOk || longSide < 1)
        return {};
    const std::int64_t width = rows.Width(), height = rows.Height();
    const std::int64_t longest = std::max(width, height);
    // Never larger than the picture itself.
    const std::int64_t target = std::min<std::int64_t>(longSide, longest);
    // Scales a side with rounding and never below one pixel. For 4000x3000 and a long side of 160
    // this gives 160 and (480000 + 2000) / 4000 = 120; a 5000x10 strip gets height 1 instead of 0.
    const auto scaled = [&](std::int64_t side) { return std::max<std::int64_t>(1, (side * target + longest / 2) / longest); };
    const std::int64_t thumbWidth = scaled(width), thumbHeight = scaled(height);
    // Each thumbnail pixel is the rounded mean of the source pixels its box covers.
    std::vector<std::uint8_t> source(static_cast<std::size_t>(width) * 3);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(thumbWidth * thumbHeight) * 3);
    std::vector<std::uint64_t> sums(static_cast<std::size_t>(thumbWidth) * 3);
    for (std::int64_t ty = 0; ty < thumbHeight; ++ty) {
        // The end of one box is the start of the next, so the boxes cover the source without gaps
        // or overlap. Ten rows reduced to four give 0-2, 2-5, 5-7 and 7-10.
        const std::int64_t y0 = ty * height / thumbHeight, y1 = std::max(y0 + 1, (ty + 1) * height / thumbHeight);
        std::fill(sums.begin(), sums.end(), 0);
        for (std::int64_t y = y0; y < y1; ++y) {
            RowToRgb8(rows, static_cast<std::int32_t>(y), source.data(), true);
            for (std::int64_t tx = 0; tx < thumbWidth; ++tx) {
                const std::int64_t x0 = tx * width / thumbWidth, x1 = std::max(x0 + 1, (tx + 1) * width / thumbWidth);
                for (std::int64_t x = x0; x < x1; ++x)
                    for (int c = 0; c < 3; ++c)
                        sums[static_cast<std::size_t>(tx * 3 + c)] += source[static_cast<std::size_t>(x * 3 + c)];
            }
        }
        for (std::int64_t tx = 0; tx < thumbWidth; ++tx) {
            const std::int64_t x0 = tx * width / thumbWidth, x1 = std::max(x0 + 1, (tx + 1) * width / thumbWidth);
            // Adding half the area before dividing rounds the mean: a sum of 10 over 4 pixels
            // gives 3.
            const auto area = static_cast<std::uint64_t>((x1 - x0) * (y1 - y0));
            for (int c = 0; c < 3; ++c)
                pixels[static_cast<std::size_t>((ty * thumbWidth + tx) * 3 + c)] =
                    static_cast<std::uint8_t>((sums[static_cast<std::size_t>(tx * 3 + c)] + area / 2) / area);
        }
    }
    Compressor c;
    c.cinfo.err = &c.errors.pub;
    InstallErrors(c.errors.pub);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest allocates the output with malloc and leaves freeing it to the caller. The
    // guard refers to the pointer variable itself, not to its first value, since the library sets
    // it later; freeing null does nothing.
    struct BufferGuard {
        unsigned char*& bytes;
        ~BufferGuard() { std::free(bytes); }
    } guard{buffer};
    if (setjmp(c.errors.jump))
        return {};
    jpeg_create_compress(&c.cinfo);
    c.created = true;
    jpeg_mem_dest(&c.cinfo, &buffer, &size);
    c.cinfo.image_width = static_cast<JDIMENSION>(thumbWidth);
    c.cinfo.image_height = static_cast<JDIMENSION>(thumbHeight);
    c.cinfo.input_components = 3;
    c.cinfo.in_color_space = JCS_EXT_BGR;
    // Baseline, 4:2:0, as readers of EXIF thumbnails expect.
    jpeg_set_defaults(&c.cinfo);
    // Has to follow jpeg_set_defaults, which would otherwise put the default quality back.
    jpeg_set_quality(&c.cinfo, 80, TRUE);
    c.cinfo.write_JFIF_header = FALSE;
    jpeg_start_compress(&c.cinfo, TRUE);
    while (c.cinfo.next_scanline < c.cinfo.image_height) {
        JSAMPROW row = &pixels[static_cast<std::size_t>(c.cinfo.next_scanline * thumbWidth * 3)];
        jpeg_write_scanlines(&c.cinfo, &row, 1);
    }
    jpeg_finish_compress(&c.cinfo);
    // The bytes are copied into the result before the guard frees the buffer. They are complete
    // only after jpeg_finish_compress.
    return std::vector<std::uint8_t>(buffer, buffer + size);
}

std::int32_t JpegEncoder::Start(const std::filesystem::path& path)
{
    m_written = false;
    m_writer.SetHostTemporary(m_hostTemporary);
    return m_writer.Open(path) ? kCodecOk : kCodecWriteFailed;
}

// Writes the single page a JPEG can hold. It needs an opened writer, and a second page is refused
// with kCodecBadArgument. m_written becomes true only at the very end, so after a failure Finish
// abandons the file.
std::int32_t JpegEncoder::AddPage(const EncodePage& page, const EncodeOptions& options)
{
    if (m_writer.Stream() == nullptr || m_written)
        return kCodecBadArgument;
    PageRows rows;
    if (const std::int32_t result = rows.Attach(page); result != kCodecOk)
        return result;
    if (rows.Width() > JPEG_MAX_DIMENSION || rows.Height() > JPEG_MAX_DIMENSION)
        return kCodecTooLarge;
    const PageKind kind = KindOfPage(rows);
    const bool grey = kind == PageKind::Grey8 || kind == PageKind::Grey16;
    // Three bytes per pixel are enough for either row format; grey uses a third of it.
    std::vector<std::uint8_t> line(static_cast<std::size_t>(rows.Width()) * 3);
    Compressor c;
    c.cinfo.err = &c.errors.pub;
    InstallErrors(c.errors.pub);
    if (setjmp(c.errors.jump))
        return kCodecWriteFailed;
    jpeg_create_compress(&c.cinfo);
    c.created = true;
    jpeg_stdio_dest(&c.cinfo, m_writer.Stream());
    c.cinfo.image_width = static_cast<JDIMENSION>(rows.Width());
    c.cinfo.image_height = static_cast<JDIMENSION>(rows.Height());
    c.cinfo.input_components = grey ? 1 : 3;
    c.cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
    jpeg_set_defaults(&c.cinfo);
    // Out-of-range qualities are clamped: 0 becomes 1 and 150 becomes 100.
    const int quality = options.quality < 1 ? 1 : (options.quality > 100 ? 100 : options.quality);
    jpeg_set_quality(&c.cinfo, quality, TRUE);
    // The defaults halve the chroma in both directions. The factors can only be changed after
    // jpeg_set_defaults, which fills comp_info.
    if (!grey && quality >= 90) {
        // Full-resolution chroma at high quality: fine colour edges survive.
        for (int i = 0; i < 3; ++i)
            c.cinfo.comp_info[i].h_samp_factor = c.cinfo.comp_info[i].v_samp_factor = 1;
    }
    if (options.progressive)
        jpeg_simple_progression(&c.cinfo);
    // Computes Huffman tables for this picture in an extra pass: a smaller file, at the price of
    // holding the coefficients in memory until the end.
    c.cinfo.optimize_coding = TRUE;
    if (page.header->biXPelsPerMeter > 0 && page.header->biYPelsPerMeter > 0) {
        c.cinfo.density_unit = 1;
        // Pixels per metre to dots per inch, rounded: 11811 * 254 + 5000 is 3004994, and divided
        // by 10000 that is 300.
        c.cinfo.X_density = static_cast<UINT16>((page.header->biXPelsPerMeter * 254 + 5000) / 10000);
        c.cinfo.Y_density = static_cast<UINT16>((page.header->biYPelsPerMeter * 254 + 5000) / 10000);
    }
    jpeg_start_compress(&c.cinfo, TRUE);
    if (page.metadata != nullptr)
        WriteMetadata(&c.cinfo, *page.metadata);
    while (c.cinfo.next_scanline < c.cinfo.image_height) {
        const auto y = static_cast<std::int32_t>(c.cinfo.next_scanline);
        if (grey)
            RowToGrey8(rows, y, line.data());
        else
            RowToRgb8(rows, y, line.data(), true);
        JSAMPROW row = line.data();
        jpeg_write_scanlines(&c.cinfo, &row, 1);
    }
    jpeg_finish_compress(&c.cinfo);
    // Catches write errors the stream has recorded before the page counts as written.
    if (std::ferror(m_writer.Stream()))
        return kCodecWriteFailed;
    m_written = true;
    return kCodecOk;
}

// Commits the file if AddPage succeeded; otherwise the writer is told to abandon it, so a failed
// or missing page does not end up as the result.
std::int32_t JpegEncoder::Finish()
{
    if (!m_written) {
        m_writer.Abandon();
        return kCodecBadArgument;
    }
    return m_writer.Commit() ? kCodecOk : kCodecWriteFailed;
}

} // namespace orquil::qxm
