/*
 * Converts raw DIB rows between pixel formats and hands the caller two freshly allocated blocks.
 * ConvertDIBToFormat checks the arguments, Converter::Run picks a method by target and source
 * format, and that method allocates the Output and fills it row by row. Rows pass through one of
 * two intermediate shapes: 24-bit colour from Expanded, or one index a byte from Indices. The
 * blocks stay owned by Output until the whole run has succeeded, so a failure or a cancel frees
 * them and leaves the caller's pointers alone.
 */
#include "imaging/ConvertDIBToFormat.h"

#include "imaging/CColorCubeQuantizer.h"
#include "imaging/CMedianCutQuantizer.h"
#include "imaging/filters/adjust/RowConverters.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// Pictures from this many pixels up turn grey on every core.
constexpr std::size_t kParallelGreyPixels = std::size_t{1} << 16;

const RGBQUAD* ColorTable(const BITMAPINFOHEADER* header)
{
    // The table begins after biSize bytes, not after sizeof(BITMAPINFOHEADER), so longer header
    // versions work too.
    return reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(header) + header->biSize);
}

int TableEntries(const BITMAPINFOHEADER* header)
{
    // The cap of 256 keeps copies into the 256-entry tables within bounds. A count of 0 means the
    // full table for the depth, for example 16 entries at 4 bits, and no table above 8 bits.
    if (header->biClrUsed != 0)
        return header->biClrUsed > 256 ? 256 : static_cast<int>(header->biClrUsed);
    return header->biBitCount <= 8 ? 1 << header->biBitCount : 0;
}

int BitsOfFormat(int format)
{
    switch (format) {
    case 37: return 16;
    case 40: return 24;
    case 48: return 64;
    case 65:
    case 129: return 1;
    case 68:
    case 132: return 4;
    case 72:
    case 136: return 8;
    // Zero marks an unknown format; ConvertDIBToFormat relies on it to refuse a target.
    default: return 0;
    }
}

bool IsSourceFormat(int format)
{
    // Format 48 is missing because it can only be a target here.
    return format == 37 || format == 40 || format == 65 || format == 68 || format == 72 || format == 129 ||
           format == 132 || format == 136;
}

// The new header block and pixel block of one conversion; released unless handed over.
struct Output {
    std::unique_ptr<BYTE[]> header;
    std::unique_ptr<BYTE[]> bits;
    std::size_t stride = 0;

    bool Allocate(int width, int height, int bitCount, int colors)
    {
        // Both blocks are zero-filled by the trailing parentheses. Row padding, unset header
        // fields and the bytes that ToRGB skips at 64 bits depend on this. A failed allocation
        // gives null instead of throwing, and the method then returns false.
        stride = DibStride(width, bitCount);
        header.reset(new (std::nothrow) BYTE[sizeof(BITMAPINFOHEADER) + 4 * static_cast<std::size_t>(colors)]());
        bits.reset(new (std::nothrow) BYTE[stride * static_cast<std::size_t>(height)]());
        if (!header || !bits)
            return false;
        auto* h = Header();
        h->biSize = sizeof(BITMAPINFOHEADER);
        h->biWidth = width;
        h->biHeight = height;
        h->biPlanes = 1;
        h->biBitCount = static_cast<WORD>(bitCount);
        h->biCompression = bitCount == 64 ? BI_RGB16 : BI_RGB;
        h->biClrUsed = static_cast<DWORD>(colors);
        h->biClrImportant = static_cast<DWORD>(colors);
        return true;
    }
    BITMAPINFOHEADER* Header() { return reinterpret_cast<BITMAPINFOHEADER*>(header.get()); }
    // Matches ColorTable because Allocate sets biSize to exactly this header size.
    RGBQUAD* Table() { return reinterpret_cast<RGBQUAD*>(header.get() + sizeof(BITMAPINFOHEADER)); }
    BYTE* Row(int row) { return bits.get() + stride * static_cast<std::size_t>(row); }
};

// Holds one conversion's source and its row buffers. The row buffers are shared by all rows, so
// Expanded and Indices must not be called from several threads at once on one object.
class Converter {
public:
    Converter(int sourceFormat, const BITMAPINFOHEADER* header, const BYTE* bits, ImagingProgress progress, void* user)
        : m_format(sourceFormat), m_header(header), m_bits(bits), m_width(std::abs(header->biWidth)),
          m_height(std::abs(header->biHeight)), m_stride(DibStride(header->biWidth, header->biBitCount)),
          m_progress(progress), m_user(user), m_row(static_cast<std::size_t>(m_width) * 3),
          m_indices(static_cast<std::size_t>(m_width))
    {
        // Indexes past the colour table read as black rather than past the table.
        if (header->biBitCount <= 8)
            std::memcpy(m_table, ColorTable(header), 4 * static_cast<std::size_t>(TableEntries(header)));
    }

    bool Run(int target, const RGBQUAD* palette, int colorCount, Output& out);

private:
    const BYTE* SourceRow(int row) const { return m_bits + m_stride * static_cast<std::size_t>(row); }
    /// One source row as blue, green, red bytes.
    const BYTE* Expanded(int row)
    {
        // The returned pointer is to m_row, which the next call overwrites; use one row before
        // asking for another.
        const BYTE* in = SourceRow(row);
        BYTE* out = m_row.data();
        switch (m_header->biBitCount) {
        case 24: std::memcpy(out, in, static_cast<std::size_t>(m_width) * 3); break;
        case 16: ConvertRow555To24(in, out, m_width); break;
        case 8: ExpandRow8To24(in, out, m_width, m_table); break;
        case 4: ExpandRow4To24(in, out, m_width, m_table); break;
        default: ExpandRow1To24(in, out, m_width, m_table); break;
        }
        return out;
    }
    /// The palette indexes of one source row of 8 bits or fewer, one byte each.
    const BYTE* Indices(int row)
    {
        const BYTE* in = SourceRow(row);
        // At 8 bits the source row itself is returned without a copy, so callers may only read it.
        // Lower depths are unpacked into m_indices, which the next call overwrites.
        if (m_header->biBitCount == 8)
            return in;
        if (m_header->biBitCount == 4)
            ExpandRow4To8(in, m_indices.data(), m_width);
        else
            ExpandRow1To8(in, m_indices.data(), m_width, 0, 1);
        return m_indices.data();
    }
    /// Packs one byte an index into a row of the target's depth.
    void PackIndices(const BYTE* indices, BYTE* out, int targetBits) const
    {
        if (targetBits == 8)
            std::memcpy(out, indices, static_cast<std::size_t>(m_width));
        else if (targetBits == 4)
            PackRow8To4(indices, out, m_width);
        else
            PackRow8To1(indices, out, m_width);
    }
    // A missing callback counts as consent to go on; a zero from the callback cancels.
    bool Report(int done, int total) const { return !m_progress || m_progress(m_user, done, total) != 0; }
    bool CopyAll(Output& out, int colors);
    bool WidenIndices(Output& out, int targetBits);
    bool ToGrey8(Output& out);
    bool ToRGB(Output& out, int bitCount);
    bool To555(Output& out);
    bool Quantize(Output& out, int targetBits, const RGBQUAD* fixedPalette, int colors, bool twoPass);

    int m_format;
    const BITMAPINFOHEADER* m_header;
    const BYTE* m_bits;
    // Must stay declared before m_row and m_indices: members are initialised in declaration order,
    // and both vectors take their size from the width.
    int m_width;
    int m_height;
    std::size_t m_stride;
    ImagingProgress m_progress;
    void* m_user;
    std::vector<BYTE> m_row;
    std::vector<BYTE> m_indices;
    RGBQUAD m_table[256] = {};
};

bool Converter::CopyAll(Output& out, int colors)
{
    if (!out.Allocate(m_width, m_height, m_header->biBitCount, colors))
        return false;
    std::memcpy(out.Table(), ColorTable(m_header), 4 * static_cast<std::size_t>(colors));
    for (int row = 0; row < m_height; ++row) {
        // Whole strides are copied, padding included, which works because the output has the same
        // width and depth as the source.
        std::memcpy(out.Row(row), SourceRow(row), m_stride);
        if (!Report(row + 1, m_height))
            return false;
    }
    return true;
}

bool Converter::WidenIndices(Output& out, int targetBits)
{
    const int colors = TableEntries(m_header);
    if (!out.Allocate(m_width, m_height, targetBits, colors))
        return false;
    std::memcpy(out.Table(), ColorTable(m_header), 4 * static_cast<std::size_t>(colors));
    for (int row = 0; row < m_height; ++row) {
        // Index values and colour table are kept and only the storage grows: index 1 of a 1-bit
        // row becomes the value 1 in a 4-bit or 8-bit cell. This needs a target deeper than the
        // source, so that every index fits.
        PackIndices(Indices(row), out.Row(row), targetBits);
        if (!Report(row + 1, m_height))
            return false;
    }
    return true;
}

bool Converter::ToGrey8(Output& out)
{
    if (!out.Allocate(m_width, m_height, 8, 256))
        return false;
    for (int i = 0; i < 256; ++i)
        out.Table()[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    // The weights add up to 1024, so the shift by 10 brings white back to exactly 255. Pure green
    // gives 601 * 255 >> 10 = 149, pure red 76 and pure blue 29.
    auto grey = [](int b, int g, int r) { return static_cast<BYTE>((601 * g + 306 * r + 117 * b) >> 10); };
    BYTE lookup[256] = {};
    const bool indexed = m_header->biBitCount <= 8;
    // The weighting is done once for each table entry instead of once for each pixel. Indexes past
    // the table find the initial 0 and turn black.
    if (indexed) {
        const RGBQUAD* table = ColorTable(m_header);
        const int entries = TableEntries(m_header);
        for (int i = 0; i < entries; ++i)
            lookup[i] = grey(table[i].rgbBlue, table[i].rgbGreen, table[i].rgbRed);
    }
    // Limited to 24-bit sources because their rows can be read in place, without the shared buffer
    // behind Expanded. A callback also rules it out, since the threads would finish rows in no
    // fixed order and a cancel could not leave the loop. A 256 by 256 picture is just large
    // enough.
    if (!indexed && m_header->biBitCount == 24 && !m_progress &&
        static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height) >= kParallelGreyPixels) {
        // No one hears of the rows: they turn grey straight from the source, on every core.
#pragma omp parallel for schedule(dynamic, 64)
        for (int row = 0; row < m_height; ++row) {
            const BYTE* p = SourceRow(row);
            BYTE* o = out.Row(row);
            for (int x = 0; x < m_width; ++x)
                o[x] = grey(p[3 * x], p[3 * x + 1], p[3 * x + 2]);
        }
        return true;
    }
    for (int row = 0; row < m_height; ++row) {
        BYTE* o = out.Row(row);
        if (indexed) {
            const BYTE* in = Indices(row);
            for (int x = 0; x < m_width; ++x)
                o[x] = lookup[in[x]];
        } else {
            const BYTE* p = Expanded(row);
            for (int x = 0; x < m_width; ++x)
                o[x] = grey(p[3 * x], p[3 * x + 1], p[3 * x + 2]);
        }
        if (!Report(row + 1, m_height))
            return false;
    }
    return true;
}

bool Converter::ToRGB(Output& out, int bitCount)
{
    if (!out.Allocate(m_width, m_height, bitCount, 0))
        return false;
    for (int row = 0; row < m_height; ++row) {
        const BYTE* p = Expanded(row);
        BYTE* o = out.Row(row);
        if (bitCount == 24) {
            std::memcpy(o, p, static_cast<std::size_t>(m_width) * 3);
        } else {
            // Only the high bytes of three words are written; the low bytes and the fourth word
            // keep the zeros from Allocate. A channel of 255 therefore becomes 65280, not 65535.
            for (int x = 0; x < m_width; ++x) {
                // Words red, green, blue, each v * 256 (little-endian: low byte 0, high byte v).
                o[8 * x + 1] = p[3 * x + 2];
                o[8 * x + 3] = p[3 * x + 1];
                o[8 * x + 5] = p[3 * x];
            }
        }
        if (!Report(row + 1, m_height))
            return false;
    }
    return true;
}

bool Converter::To555(Output& out)
{
    if (m_format == 37)
        return CopyAll(out, 0);
    if (!out.Allocate(m_width, m_height, 16, 0))
        return false;
    CColorCubeQuantizer quantizer;
    // The input depth is 24 whatever the source, because Expanded delivers every row in that form.
    if (!quantizer.Init(65536, CColorCubeQuantizer::Ordered555, m_width, 24, nullptr))
        return false;
    for (int row = 0; row < m_height; ++row) {
        quantizer.MapRow(Expanded(row), out.Row(row), row);
        if (!Report(row + 1, m_height))
            return false;
    }
    return true;
}

bool Converter::Quantize(Output& out, int targetBits, const RGBQUAD* fixedPalette, int colors, bool twoPass)
{
    CMedianCutQuantizer quantizer;
    if (!quantizer.Init(colors, true, m_width))
        return false;
    // Two passes share one progress scale: with 100 rows the counting pass reports 1 to 100 of 200
    // and the mapping pass 101 to 200.
    const int total = twoPass ? 2 * m_height : m_height;
    if (twoPass) {
        // The median cut needs the colours of the whole picture before it can choose a palette, so
        // every row is counted before the first one is mapped.
        for (int row = 0; row < m_height; ++row) {
            quantizer.CountRow(Expanded(row));
            if (!Report(row + 1, total))
                return false;
        }
        quantizer.FinishHistogram();
    } else {
        quantizer.SetPalette(fixedPalette);
    }
    // The table size is known only once the palette is settled, so allocation has to wait until
    // here.
    const int produced = quantizer.GetActualColorCount();
    if (!out.Allocate(m_width, m_height, targetBits, produced))
        return false;
    quantizer.GetPalette(out.Table());
    std::vector<BYTE> indices(static_cast<std::size_t>(m_width));
    for (int row = 0; row < m_height; ++row) {
        quantizer.MapRow(Expanded(row), indices.data(), m_width);
        PackIndices(indices.data(), out.Row(row), targetBits);
        if (!Report((twoPass ? m_height : 0) + row + 1, total))
            return false;
    }
    return true;
}

bool Converter::Run(int target, const RGBQUAD* palette, int colorCount, Output& out)
{
    switch (target) {
    case 40: return ToRGB(out, 24);
    case 48: return ToRGB(out, 64);
    case 37: return To555(out);
    case 72: return ToGrey8(out);
    case 65:
    case 129: {
        // Equal indexed formats arrive here only when a palette was passed, because
        // ConvertDIBToFormat returns the inputs otherwise. The 1-bit and grey targets do not use
        // that palette.
        if (m_format == 129 && target == 129)
            return CopyAll(out, TableEntries(m_header));
        const RGBQUAD blackWhite[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
        return Quantize(out, 1, blackWhite, 2, false);
    }
    case 68: {
        if (m_format == 65 || m_format == 129)
            return WidenIndices(out, 4);
        if (m_format == 68)
            return CopyAll(out, TableEntries(m_header));
        RGBQUAD greys[16];
        // Steps of 17 spread sixteen greys evenly from 0 to 15 * 17 = 255.
        for (int i = 0; i < 16; ++i)
            greys[i] = RGBQUAD{static_cast<BYTE>(17 * i), static_cast<BYTE>(17 * i), static_cast<BYTE>(17 * i), 0};
        return Quantize(out, 4, greys, 16, false);
    }
    case 132:
    case 136: {
        const int bits = target == 132 ? 4 : 8;
        // A count of 0 asks for the full table and a larger one is cut down: for an 8-bit target,
        // 300 becomes 256. When a palette is passed, this is also the number of entries it is
        // taken to have.
        const int colors = colorCount > 0 ? std::min(colorCount, 1 << bits) : 1 << bits;
        if (palette)
            return Quantize(out, bits, palette, colors, false);
        const int sourceBits = m_header->biBitCount;
        // Without a palette, only sources that may hold more colours than the target can index are
        // quantized. Shallower sources are widened and equal depths copied, both with their own
        // table, so colorCount has no effect on them.
        if (m_format == 37 || m_format == 40 || (target == 132 && (m_format == 72 || m_format == 136)))
            return Quantize(out, bits, nullptr, colors, true);
        if (sourceBits < bits)
            return WidenIndices(out, bits);
        return CopyAll(out, TableEntries(m_header));
    }
    default: return false;
    }
}

} // namespace

int ConvertDIBToFormat(int sourceFormat, const BITMAPINFOHEADER* header, const BYTE* bits, int targetFormat,
                       BITMAPINFOHEADER** outHeader, BYTE** outBits, ImagingProgress progress, void* user,
                       const RGBQUAD* palette, int colorCount)
{
    if (!header || !bits || !outHeader || !outBits)
        return 0;
    // These outputs alias the caller's input and are not new blocks, so a caller has to compare
    // the pointers before freeing or adopting them, as ConvertGeneric does.
    if (sourceFormat == targetFormat && (header->biBitCount > 8 || !palette)) {
        *outHeader = const_cast<BITMAPINFOHEADER*>(header);
        *outBits = const_cast<BYTE*>(bits);
        return 1;
    }
    // The depth must agree with the format number because Run decides by the format while the row
    // readers decide by biBitCount.
    if (!IsSourceFormat(sourceFormat) || BitsOfFormat(sourceFormat) != header->biBitCount ||
        BitsOfFormat(targetFormat) == 0 || colorCount < 0)
        return 0;
    Output out;
    Converter converter(sourceFormat, header, bits, progress, user);
    if (!converter.Run(targetFormat, palette, colorCount, out))
        return 0;
    *outHeader = reinterpret_cast<BITMAPINFOHEADER*>(out.header.release());
    *outBits = out.bits.release();
    return 1;
}
