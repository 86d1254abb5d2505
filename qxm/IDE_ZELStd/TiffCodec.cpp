/*
 * Decodes TIFF pages into DIBs and encodes DIB pages as TIFF, with libtiff doing its input and
 * output through callbacks: over a span in memory when decoding, a stdio stream when encoding, and
 * a growable buffer for strips coded on threads. The decoder walks the directory chain once at
 * opening; after that each request first makes its page the current directory, reads the layout
 * and picks a path: samples read in bands as stored, or libtiff's RGBA reader. The encoder expects
 * Start, then AddPage for each page, then Finish. A write that fails in AddPage marks the whole
 * file as failed, and Finish then abandons it.
 */
#include "qxm/IDE_ZELStd/TiffCodec.h"

#include "qxm/ImageKit/MetadataChains.h"
#include "qxm/ImageKit/PixelRows.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include <lcms2.h>
#include <tiffio.h>

namespace orquil::qxm {
namespace {

// Page directories beyond this are not looked at (a hostile chain could be endless).
constexpr std::int32_t kMaxPages = 4096;

// Returning non-zero tells libtiff that the message has been dealt with, so it does not go on to
// the process-wide handler, which prints to stderr by default.
int SilentHandler(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

tmsize_t ReadMemory(thandle_t handle, void* buffer, tmsize_t size)
{
    auto* source = static_cast<TiffDecoder::Source*>(handle);
    // A seek may leave the position past the end, so this is tested before the subtraction below,
    // which would wrap around. Near the end the count is cut to what is left: with 10 bytes
    // remaining, a request for 64 copies 10 and returns 10, which libtiff takes as a short read.
    if (size < 0 || source->position > source->data.size())
        return 0;
    const std::uint64_t available = source->data.size() - source->position;
    const auto count = static_cast<std::uint64_t>(size) < available ? static_cast<std::uint64_t>(size) : available;
    std::memcpy(buffer, source->data.data() + source->position, count);
    source->position += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t WriteNothing(thandle_t, void*, tmsize_t)
{
    return 0;
}

toff_t SeekMemory(thandle_t handle, toff_t offset, int whence)
{
    auto* source = static_cast<TiffDecoder::Source*>(handle);
    std::uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = source->position;
    else if (whence == SEEK_END)
        base = source->data.size();
    // Offsets are unsigned, so a step back arrives as a huge number and works through wrap-around:
    // position 100 plus the 64-bit form of -4 gives 96. No end is checked here; ReadMemory returns
    // 0 for a position beyond the data.
    source->position = base + offset;
    return source->position;
}

// TIFFClose calls this for the decoder, the encoder and the strip coders alike. What lies behind
// the handle belongs to someone else; the encoder's stream in particular is still needed after
// TIFFClose, for the commit or the abandoning in Finish.
int CloseNothing(thandle_t)
{
    return 0;
}
toff_t SizeOfMemory(thandle_t handle)
{
    return static_cast<TiffDecoder::Source*>(handle)->data.size();
}
// Zero means that no mapping is available, so libtiff fetches everything through the read and seek
// callbacks.
int MapNothing(thandle_t, void**, toff_t*)
{
    return 0;
}
void UnmapNothing(thandle_t, void*, toff_t) {}

// The caller frees the options right after opening, since libtiff copies the settings into the
// handle. The cap of 2 GiB on a single allocation keeps a damaged count in a directory from asking
// for an absurd block.
TIFFOpenOptions* QuietOptions()
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, SilentHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, SilentHandler, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t{1} << 31);
    return options;
}

// The fields of one directory that choose the way of reading. extraTypes points into memory of the
// TIFF handle, so a layout is good only while its page stays the current directory. ColourSamples
// leaves out the extra samples: RGB with one alpha sample has 4 - 1 = 3.
struct PageLayout {
    std::uint32_t width = 0, height = 0;
    std::uint16_t bitsPerSample = 1, samplesPerPixel = 1, photometric = PHOTOMETRIC_MINISBLACK;
    std::uint16_t planar = PLANARCONFIG_CONTIG, compression = COMPRESSION_NONE, sampleFormat = SAMPLEFORMAT_UINT;
    std::uint16_t inkSet = INKSET_CMYK;
    std::uint16_t extraCount = 0;
    std::uint16_t* extraTypes = nullptr;

    int ColourSamples() const { return samplesPerPixel - extraCount; }
    bool Grey() const { return photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE; }
    bool Alpha() const { return extraCount > 0; }
    bool AssociatedAlpha() const { return Alpha() && extraTypes != nullptr && extraTypes[0] == EXTRASAMPLE_ASSOCALPHA; }
};

bool ReadLayout(TIFF* tif, PageLayout& layout)
{
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &layout.width) ||
        !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &layout.height))
        return false;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &layout.bitsPerSample);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &layout.samplesPerPixel);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &layout.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &layout.compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &layout.sampleFormat);
    TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &layout.inkSet);
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &layout.extraCount, &layout.extraTypes);
    // More extra samples than samples is nonsense, and would make ColourSamples zero or negative.
    // Treating them as none lets the sample count alone decide, and Alpha() is then false even
    // though extraTypes may be set.
    if (layout.extraCount >= layout.samplesPerPixel)
        layout.extraCount = 0;
    // The photometric tag has no default in libtiff, so a file without it is judged by its
    // samples: three or more are taken as RGB, fewer as grey with black at zero.
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &layout.photometric))
        layout.photometric = layout.samplesPerPixel >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    return true;
}

// Layouts read here as stored, whatever their compression, sample planes or tiles; the rest
// (YCbCr, old-style JPEG, LogLuv ...) goes through the library's RGBA reader.
enum class Direct { None, Grey, GreyPacked, GreyPackedAlpha, Palette, PaletteAlpha, Rgb, Cmyk, Lab };

// Chooses the reading path from the layout alone. Extra samples do not rule out the 8- and 16-bit
// kinds: an RGB page with two of them is still Rgb, and WriteRows takes the first as alpha and
// steps over the other. A depth such as 12 bits ends in None and so in the RGBA reader.
Direct DirectKind(const PageLayout& l)
{
    if (l.sampleFormat != SAMPLEFORMAT_UINT || l.compression == COMPRESSION_OJPEG)
        return Direct::None;
    const bool wide = l.bitsPerSample == 8 || l.bitsPerSample == 16;
    // ReadBands interleaves separate planes by whole bytes, which packed samples do not fill. That
    // is why the kinds with packed samples and alpha are accepted only with contiguous planes,
    // while an 8-bit index may have its alpha in a plane of its own.
    const bool packed = l.bitsPerSample == 1 || l.bitsPerSample == 2 || l.bitsPerSample == 4;
    const int colour = l.ColourSamples();
    switch (l.photometric) {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE:
        if (colour != 1)
            return Direct::None;
        if (packed && l.samplesPerPixel == 1)
            return Direct::GreyPacked;
        // Packed grey with an alpha sample, as a palette index with one is read.
        if (packed && l.samplesPerPixel == 2 && l.planar == PLANARCONFIG_CONTIG)
            return Direct::GreyPackedAlpha;
        return wide ? Direct::Grey : Direct::None;
    case PHOTOMETRIC_PALETTE:
        if (colour != 1 || !(packed || l.bitsPerSample == 8))
            return Direct::None;
        if (l.samplesPerPixel == 1)
            return Direct::Palette;
        // An index with an alpha sample: the library's RGBA reader would drop the alpha.
        return l.samplesPerPixel == 2 && (l.bitsPerSample == 8 || l.planar == PLANARCONFIG_CONTIG)
                   ? Direct::PaletteAlpha
                   : Direct::None;
    case PHOTOMETRIC_RGB: return wide && colour == 3 ? Direct::Rgb : Direct::None;
    case PHOTOMETRIC_SEPARATED: return wide && colour == 4 && l.inkSet == INKSET_CMYK ? Direct::Cmyk : Direct::None;
    case PHOTOMETRIC_CIELAB: return wide && colour == 3 ? Direct::Lab : Direct::None;
    default: return Direct::None;
    }
}

// How far one byte of the compression can expand at most (0: no known limit). A row of a fax
// code costs at least one bit, whatever its width.
std::uint64_t ExpansionLimit(const PageLayout& l)
{
    switch (l.compression) {
    case COMPRESSION_NONE: return 1;
    // A run takes two bytes and yields at most 128, hence 64 for one.
    case COMPRESSION_PACKBITS: return 64;
    case COMPRESSION_ADOBE_DEFLATE:
    // The longest match gives 258 bytes and can cost as little as two bits, so one byte yields at
    // most 4 * 258 = 1032.
    case COMPRESSION_DEFLATE: return 1032;
    case COMPRESSION_LZW: return 3641; // a 9-bit code yields at most 4096 bytes
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    // One byte holds at most eight one-bit rows, each of (bits + 7) / 8 bytes, which together come
    // to no more than bits + 7. A fax row of 1728 pixels gives a limit of 1735, and eight rows of
    // 216 bytes are 1728.
    case COMPRESSION_CCITTFAX4: return std::uint64_t{l.width} * l.samplesPerPixel + 7;
    default: return 0;
    }
}

// The bytes of the page's strips or tiles that lie inside the file.
std::uint64_t StoredBytes(TIFF* tif, std::uint64_t fileSize)
{
    const std::uint32_t count = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t offset = TIFFGetStrileOffset(tif, i);
        const std::uint64_t size = TIFFGetStrileByteCount(tif, i);
        // A strip that starts past the end adds nothing, and one that runs over it counts only up
        // to it: in a file of 1000 bytes, offset 900 with size 500 adds 100.
        if (offset < fileSize)
            total += std::min(size, fileSize - offset);
    }
    return total;
}

// DecodePage asks this before any page memory is taken, so a tiny file that claims a huge picture
// is turned away early. A row is rounded up to whole bytes: 1001 one-bit pixels make 126 bytes.
// Compressions without a known limit pass.
bool PlausibleForStoredData(TIFF* tif, const PageLayout& l, std::uint64_t fileSize)
{
    const std::uint64_t limit = ExpansionLimit(l);
    if (limit == 0)
        return true;
    const std::uint64_t rowBits = std::uint64_t{l.width} * l.samplesPerPixel * l.bitsPerSample;
    return IsPlausibleForData((rowBits + 7) / 8 * l.height, StoredBytes(tif, fileSize), limit);
}

// Strips up to this size are read whole; taller ones in bands of about kRowBandBytes.
constexpr std::uint64_t kWholeStripBytes = std::uint64_t{8} << 20;
constexpr std::uint64_t kRowBandBytes = std::uint64_t{1} << 20;
constexpr std::uint64_t kLargestTileBytes = std::uint64_t{16} << 20;

// The page's samples a band of rows at a time (a strip, or a row of tiles), the planes of separate
// samples interleaved, rows top-down (native byte order after libtiff's swab): only a band is held
// beside the decoded page. onBand(samples, firstRow, rows) takes rows of the whole width.
template <typename OnBand> bool ReadBands(TIFF* tif, const PageLayout& l, OnBand&& onBand)
{
    // Works out the geometry first, then lets readAll run over the page. The checks before the
    // first read tie libtiff's sizes to the buffers made here, so the copying loops need no checks
    // of their own. False means that the layout does not fit or the data is damaged; bands may
    // already have been delivered by then.
    const std::size_t spp = l.samplesPerPixel;
    // With a single sample both planar settings store the same thing, so such a page takes the
    // simpler contiguous path without the plane buffer.
    const bool separate = l.planar != PLANARCONFIG_CONTIG && spp > 1;
    const std::size_t planes = separate ? spp : 1;
    // Zero for packed depths. It is used only when planes are separate, and DirectKind lets those
    // through only with 8 or 16 bits.
    const std::size_t sampleBytes = l.bitsPerSample / 8;
    const std::uint64_t pixelBits = std::uint64_t{l.bitsPerSample} * (l.planar == PLANARCONFIG_CONTIG ? spp : 1);
    const std::size_t planeRow = separate ? static_cast<std::size_t>(l.width) * sampleBytes
                                          : (static_cast<std::size_t>(l.width) * spp * l.bitsPerSample + 7) / 8;
    // The scanline reader writes as many bytes as libtiff computes, and the buffers are cut to
    // planeRow. If the two disagree about a row, the page is refused rather than read into rows of
    // another length.
    if (static_cast<std::uint64_t>(TIFFScanlineSize64(tif)) != planeRow)
        return false;
    const bool tiled = TIFFIsTiled(tif);
    std::uint32_t bandHeight = 0, tileWidth = 0, stripsPerPlane = 0;
    std::size_t tileRowBytes = 0;
    std::vector<std::uint8_t> tiles; // one per plane: what a damaged tile leaves unwritten is as before
    tmsize_t tileSize = 0;
    bool rowByRow = false;
    std::uint32_t stripRows = 0;
    if (tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &bandHeight);
        tileSize = TIFFTileSize(tif);
        // Bytes of one row within a tile. The test below also demands that a decoded tile holds
        // bandHeight such rows, because the copying loop steps through the tile buffer by this
        // amount.
        tileRowBytes = (tileWidth * pixelBits + 7) / 8;
        // Every tile must start on a whole byte of the row (tile widths are multiples of 16).
        if (tileWidth == 0 || bandHeight == 0 || tileWidth * pixelBits % 8 != 0 || tileSize <= 0 ||
            static_cast<std::uint64_t>(tileSize) < std::uint64_t{bandHeight} * tileRowBytes)
            return false;
        // Tiles that together outgrow a few megabytes, the whole page and what the file's tile data
        // can decode to are a damaged directory's: their buffers alone could pass what memory (or a
        // size) can hold. Tiles larger than a small page, stored whole, are not.
        const std::uint64_t pageBytes = std::uint64_t{planeRow} * l.height * planes;
        const auto tileBytes = static_cast<std::uint64_t>(tileSize);
        // The limit is divided among the planes because one tile buffer is kept for each: with
        // three planes and a small page, a tile above 16 MiB / 3, about 5.6 million bytes, has to
        // prove itself against the stored data.
        if (tileBytes > std::max(kLargestTileBytes, pageBytes) / planes) {
            const std::uint64_t limit = ExpansionLimit(l);
            const std::uint64_t fileSize = TIFFGetSizeProc(tif)(TIFFClientdata(tif));
            // Without a known expansion limit the stored data proves nothing, so an oversized tile
            // of such a compression is refused. The division comes before the product is formed,
            // which could otherwise wrap around and look small.
            if (limit == 0 || tileBytes > UINT64_MAX / planes ||
                !IsPlausibleForData(tileBytes * planes, StoredBytes(tif, fileSize), limit))
                return false;
        }
        try {
            tiles.resize(static_cast<std::size_t>(tileSize) * planes, 0);
        } catch (const std::bad_alloc&) {
            return false; // what the data allows may still pass what this machine has
        }
    } else {
        bandHeight = l.height;
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &bandHeight);
        // A file without the tag gets libtiff's default, the largest 32-bit number, meaning one
        // strip for the page. Cutting it to the height also keeps the rounding-up sum below from
        // overflowing.
        if (bandHeight == 0 || bandHeight > l.height)
            bandHeight = l.height;
        stripRows = bandHeight;
        // Rounded up, so the last strip may be short: 1000 rows at 64 a strip give 16 strips, the
        // last with 40 rows. Separate planes store their strips one plane after the other, hence
        // the product in the test below.
        stripsPerPlane = (l.height + bandHeight - 1) / bandHeight;
        if (std::uint64_t{stripsPerPlane} * planes > TIFFNumberOfStrips(tif))
            return false;
        // A tall strip (one for the whole page, as some writers make) is read a band of rows at a
        // time through the library's row reader. A damaged one is read again whole, which gives
        // what can be read of it.
        const bool streamCode = l.compression == COMPRESSION_NONE || l.compression == COMPRESSION_LZW;
        // Only contiguous samples qualify, and only when a strip is over 8 MiB: 300 rows of 30000
        // bytes are 9000000 bytes and go by rows. stripRows keeps the real strip height for the
        // second attempt.
        if (!separate && streamCode && std::uint64_t{bandHeight} * planeRow > kWholeStripBytes) {
            rowByRow = true;
            // 1 MiB over a row of 30000 bytes gives bands of 34 rows. A row longer than 1 MiB
            // would give 0 and an endless loop, hence the minimum of 1.
            bandHeight = static_cast<std::uint32_t>(std::max<std::uint64_t>(1, kRowBandBytes / planeRow));
        }
    }
    // RowFailed is the only outcome that leads to a second attempt; Damaged is final.
    enum class Outcome { Read, Damaged, RowFailed };
    std::vector<std::uint8_t> band, plane;
    const auto readAll = [&]() {
        // A tile taller than the page needs only the page's rows: tiles of 256 rows on a page of
        // 100 make a band of 100. The zeros matter on the second attempt too, when the buffer
        // still holds rows of the first.
        band.assign(std::size_t{std::min(bandHeight, l.height)} * planeRow * planes, 0);
        plane.assign(separate ? std::size_t{std::min(bandHeight, l.height)} * planeRow : 0, 0);
        for (std::uint32_t firstRow = 0; firstRow < l.height; firstRow += bandHeight) {
            const std::uint32_t rows = std::min(bandHeight, l.height - firstRow);
            for (std::size_t p = 0; p < planes; ++p) {
                std::uint8_t* target = separate ? plane.data() : band.data();
                if (tiled) {
                    std::uint8_t* tile = &tiles[p * static_cast<std::size_t>(tileSize)];
                    for (std::uint32_t tx = 0; tx < l.width; tx += tileWidth) {
                        if (TIFFReadTile(tif, tile, tx, firstRow, 0, static_cast<std::uint16_t>(p)) < 0)
                            return Outcome::Damaged;
                        const std::size_t start = tx * pixelBits / 8;
                        // The last tile of a row reaches past the page and is cut. With 1000 RGB
                        // pixels of 8 bits and tiles 256 wide, the tile at pixel 768 starts at
                        // byte 2304 and gives 3000 - 2304 = 696 of its 768 bytes. The rows below
                        // the page are left out through rows.
                        const std::size_t bytes = std::min(tileRowBytes, planeRow - start);
                        for (std::uint32_t r = 0; r < rows; ++r)
                            std::memcpy(&target[r * planeRow + start], &tile[r * tileRowBytes], bytes);
                    }
                } else if (rowByRow) {
                    // Rows are asked for in rising order across the bands, so a stream code can go
                    // on decoding where the previous row ended.
                    for (std::uint32_t r = 0; r < rows; ++r)
                        if (TIFFReadScanline(tif, &target[r * planeRow], firstRow + r, 0) < 0)
                            return Outcome::RowFailed;
                } else {
                    const auto wanted = static_cast<tmsize_t>(std::uint64_t{rows} * planeRow);
                    // Strips are numbered through all planes: with 16 strips a plane and 64 rows a
                    // strip, plane 2 at row 128 is strip 2 * 16 + 2 = 34. This holds only while
                    // bandHeight is the file's own strip height.
                    const auto strip = static_cast<std::uint32_t>(p * stripsPerPlane + firstRow / bandHeight);
                    // Rows a damaged strip leaves unwritten stay blank, not the band before.
                    if (firstRow != 0 || p != 0)
                        std::memset(target, 0, static_cast<std::size_t>(wanted));
                    // A strip that decodes to fewer bytes than its rows is cut off: the page is damaged.
                    if (TIFFReadEncodedStrip(tif, strip, target, wanted) != wanted)
                        return Outcome::Damaged;
                }
                // Plane rows have no padding, so the whole band can be treated as one run of
                // pixels. Sample p of pixel i goes to place i * spp + p: with three 8-bit planes,
                // pixel 10 of plane 2 lands at byte 32.
                if (separate)
                    for (std::size_t i = 0, pixels = std::size_t{l.width} * rows; i < pixels; ++i)
                        std::memcpy(&band[(i * spp + p) * sampleBytes], &plane[i * sampleBytes], sampleBytes);
            }
            onBand(static_cast<const std::uint8_t*>(band.data()), firstRow, rows);
        }
        return Outcome::Read;
    };
    Outcome outcome = readAll();
    // The second attempt begins at row 0 and hands out bands that were delivered before, so onBand
    // must bear being called again for the same rows; the callers here write each row by its
    // number. The strip height has to be restored first, since the strip number is computed from
    // bandHeight.
    if (outcome == Outcome::RowFailed) {
        rowByRow = false;
        bandHeight = stripRows;
        outcome = readAll();
    }
    return outcome == Outcome::Read;
}

// Associated (premultiplied) colour back to straight colour, as every page is delivered.
template <typename Sample>
Sample Unpremultiply(std::uint32_t value, std::uint32_t alpha, std::uint32_t maximum)
{
    // Alpha 0 would divide by zero and full alpha changes nothing, so both return the value as it
    // is. Otherwise 64 at alpha 128 becomes (64 * 255 + 64) / 128 = 128. A colour above its alpha
    // is held at the maximum. With 16-bit samples the largest sum, 65535 * 65535 + 32767, still
    // fits in 32 bits.
    if (alpha == 0 || alpha == maximum)
        return static_cast<Sample>(value);
    return static_cast<Sample>(std::min<std::uint32_t>(maximum, (value * maximum + alpha / 2) / alpha));
}

// CIE L*a*b* samples (a* and b* signed) to sRGB through the colour engine.
class LabToSrgb {
public:
    // Errors are not thrown: if a profile or the transform cannot be made, m_transform stays null
    // and IsValid says so. That must be asked before Convert, as DecodeDirect does.
    explicit LabToSrgb(bool wide)
    {
        cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        if (lab != nullptr && srgb != nullptr)
            m_transform = cmsCreateTransform(lab, wide ? TYPE_Lab_16 : TYPE_Lab_8, srgb,
                                             wide ? TYPE_RGB_16 : TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC,
                                             cmsFLAGS_NOOPTIMIZE); // the optimised 8-bit path is levels off
        // The transform does not need its profiles once it exists, so both are closed here,
        // including the case where only one of them could be made.
        if (lab != nullptr)
            cmsCloseProfile(lab);
        if (srgb != nullptr)
            cmsCloseProfile(srgb);
    }
    ~LabToSrgb()
    {
        if (m_transform != nullptr)
            cmsDeleteTransform(m_transform);
    }
    // The object owns its transform; a copy would delete it a second time.
    LabToSrgb(const LabToSrgb&) = delete;
    LabToSrgb& operator=(const LabToSrgb&) = delete;
    bool IsValid() const { return m_transform != nullptr; }
    void Convert(const void* lab, void* rgb, std::uint32_t pixels) const { cmsDoTransform(m_transform, lab, rgb, pixels); }

private:
    cmsHTRANSFORM m_transform = nullptr;
};

// One pixel's colour samples to R, G, B at the sample depth (maximum 255 or 65535).
template <typename Sample>
void ColourOf(const PageLayout& l, Direct kind, const Sample* s, std::uint32_t maximum, std::uint32_t rgb[3])
{
    // Handles one pixel without regard to alpha. Lab pixels do not come here, as WriteRows takes
    // them from the converted row.
    switch (kind) {
    case Direct::Grey:
        rgb[0] = rgb[1] = rgb[2] = l.photometric == PHOTOMETRIC_MINISWHITE ? maximum - s[0] : s[0];
        break;
    case Direct::Cmyk: {
        // Ink amounts: the naive complement, as readers without a profile show CMYK.
        const std::uint32_t white = maximum - s[3];
        // Each ink and black darken in turn: with 8 bits, cyan 51 and black 51 give (204 * 204 +
        // 127) / 255 = 163 for red. Adding half the maximum rounds to the nearest, and the 16-bit
        // product still fits in 32 bits.
        for (int c = 0; c < 3; ++c)
            rgb[c] = ((maximum - s[c]) * white + maximum / 2) / maximum;
        break;
    }
    default:
        rgb[0] = s[0];
        rgb[1] = s[1];
        rgb[2] = s[2];
        break;
    }
}

// Rows of 8- or 16-bit samples into the page: grey as it is, colour as blue, green, red (and
// alpha) bytes, or red, green, blue and alpha words.
template <typename Sample>
void WriteRows(const std::uint8_t* samples, std::uint32_t firstRow, std::uint32_t rows, const PageLayout& l,
               Direct kind, const LabToSrgb* lab, bool greyOnly, DibBuffer& out)
{
    constexpr bool kWide = sizeof(Sample) == 2;
    constexpr std::uint32_t kMaximum = kWide ? 65535 : 255;
    const std::size_t width = l.width;
    const std::size_t spp = l.samplesPerPixel;
    const bool alpha = l.Alpha();
    const bool associated = l.AssociatedAlpha();
    // Counted in samples, not bytes. 16-bit colour has four words a pixel even without alpha, to
    // match the 64-bit rows DecodeDirect creates; 8-bit colour has a fourth byte only when there
    // is alpha.
    const std::size_t step = kWide || alpha ? 4 : 3;
    std::vector<Sample> labRow(lab ? width * 3 : 0), converted(lab ? width * 3 : 0);
    for (std::uint32_t y = firstRow; y < firstRow + rows; ++y) {
        // The band's rows follow each other without padding and count from firstRow, while the
        // output is addressed by the page's own row number.
        const auto* s = reinterpret_cast<const Sample*>(&samples[(y - firstRow) * width * spp * sizeof(Sample)]);
        auto* d = reinterpret_cast<Sample*>(out.Row(static_cast<std::int32_t>(y)));
        if (lab) {
            // The file's a* and b* are signed; the engine counts them from the middle of the range.
            constexpr Sample kMiddle = kWide ? 0x8000 : 0x80;
            for (std::size_t x = 0; x < width; ++x) {
                labRow[3 * x] = s[x * spp];
                // Flipping the top bit turns a signed number into one counted from the middle.
                // With 8 bits, 0 becomes 128, and -1, stored as 255, becomes 127.
                labRow[3 * x + 1] = static_cast<Sample>(s[x * spp + 1] ^ kMiddle);
                labRow[3 * x + 2] = static_cast<Sample>(s[x * spp + 2] ^ kMiddle);
            }
            lab->Convert(labRow.data(), converted.data(), l.width);
        }
        if constexpr (!kWide) {
            // Plain 8-bit colour, the scanners' and cameras' kind, goes straight to blue, green, red.
            if (!lab && !greyOnly && !alpha && kind == Direct::Rgb) {
                auto* bytes = reinterpret_cast<std::uint8_t*>(d);
                for (std::size_t x = 0; x < width; ++x, s += spp, bytes += 3) {
                    bytes[0] = s[2];
                    bytes[1] = s[1];
                    bytes[2] = s[0];
                }
                continue;
            }
        }
        for (std::size_t x = 0; x < width; ++x, s += spp) {
            std::uint32_t rgb[3];
            if (lab)
                std::copy_n(&converted[3 * x], 3, rgb);
            else
                ColourOf(l, kind, s, kMaximum, rgb);
            if (greyOnly) {
                d[x] = static_cast<Sample>(rgb[0]);
                continue;
            }
            // The first extra sample follows the colour: s[3] for RGB, s[1] for grey. Without
            // alpha the value is the maximum, so the fourth word of a 64-bit pixel reads as
            // opaque.
            const std::uint32_t a = alpha ? s[l.ColourSamples()] : kMaximum;
            Sample* p = d + x * step;
            // Bytes go out as blue, green, red, so red (c = 0) lands at index 2; words keep the
            // order red, green, blue.
            for (int c = 0; c < 3; ++c)
                p[kWide ? c : 2 - c] =
                    associated ? Unpremultiply<Sample>(rgb[c], a, kMaximum) : static_cast<Sample>(rgb[c]);
            if (step == 4)
                p[3] = static_cast<Sample>(a);
        }
    }
}

// The page's colour map as 8-bit entries; false when the file has none.
bool ReadColourMap(TIFF* tif, std::uint32_t levels, RGBQUAD* table)
{
    std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue) || red == nullptr)
        return false;
    // Old writers stored 8-bit maps in 16-bit entries.
    bool eightBit = true;
    // A single entry of 256 or more shows that the map uses the full 16 bits. Then 0xFF00 is
    // shifted to 255; in an old map 200 stays 200, where the shift would have made it 0. The
    // arrays belong to libtiff and have one entry for each of the levels.
    for (std::uint32_t i = 0; i < levels; ++i)
        eightBit = eightBit && red[i] < 256 && green[i] < 256 && blue[i] < 256;
    const int shift = eightBit ? 0 : 8;
    for (std::uint32_t i = 0; i < levels; ++i)
        table[i] = RGBQUAD{static_cast<BYTE>(blue[i] >> shift), static_cast<BYTE>(green[i] >> shift),
                           static_cast<BYTE>(red[i] >> shift), 0};
    return true;
}

// Palette indices or grey levels with an alpha sample (interleaved, packed to the sample depth)
// as 32-bit BGRA.
std::int32_t DecodeLevelsWithAlpha(TIFF* tif, const PageLayout& l, DibBuffer& out)
{
    const std::uint32_t bits = l.bitsPerSample;
    const std::uint32_t levels = 1u << bits;
    std::array<RGBQUAD, 256> table{};
    if (l.photometric == PHOTOMETRIC_PALETTE) {
        if (!ReadColourMap(tif, levels, table.data()))
            return kCodecCorrupt;
    } else {
        for (std::uint32_t v = 0; v < levels; ++v) {
            // Spreads the levels over the full range: with 4 bits, level 5 becomes 5 * 255 / 15 =
            // 85. For depths of 1, 2, 4 and 8 bits the division comes out even, so the last level
            // is exactly 255.
            const std::uint32_t level = v * 255 / (levels - 1);
            const auto grey = static_cast<std::uint8_t>(l.photometric == PHOTOMETRIC_MINISWHITE ? 255 - level : level);
            table[v] = RGBQUAD{grey, grey, grey, 0};
        }
    }
    const auto width = static_cast<std::int32_t>(l.width);
    const auto height = static_cast<std::int32_t>(l.height);
    if (!out.Create(width, height, 32, BI_RGB))
        return kCodecNoMemory;
    // Two samples a pixel, rounded up to whole bytes: 5 pixels of 2-bit samples take 20 bits, so 3
    // bytes. This must agree with the row length ReadBands uses.
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * 2 * bits + 7) / 8;
    const std::uint32_t mask = levels - 1;
    const bool associated = l.AssociatedAlpha();
    const bool read =
        ReadBands(tif, l,
                  [&out, &table, rowBytes, bits, mask, width, associated](const std::uint8_t* samples,
                                                                          std::uint32_t firstRow, std::uint32_t rows) {
                      for (std::uint32_t r = 0; r < rows; ++r) {
                          const std::uint8_t* s = &samples[static_cast<std::size_t>(r) * rowBytes];
                          const auto sample = [&](std::size_t index) {
                              const std::size_t bit = index * bits;
                              // Samples are packed from the high bit down. With 4 bits, sample 2
                              // starts at bit 8 and is the upper half of byte 1 (shift 4); sample
                              // 3 starts at bit 12 and is the lower half (shift 0).
                              return (s[bit / 8] >> (8 - bits - bit % 8)) & mask;
                          };
                          std::uint8_t* d = out.Row(static_cast<std::int32_t>(firstRow + r));
                          for (std::int32_t x = 0; x < width; ++x) {
                              const RGBQUAD& colour = table[sample(2 * static_cast<std::size_t>(x))];
                              // Alpha is scaled like the grey levels: a 2-bit alpha of 1 becomes
                              // 255 / 3 = 85.
                              const std::uint32_t a = sample(2 * static_cast<std::size_t>(x) + 1) * 255 / mask;
                              const std::uint8_t bgr[3] = {colour.rgbBlue, colour.rgbGreen, colour.rgbRed};
                              for (int c = 0; c < 3; ++c)
                                  d[4 * x + c] = associated ? Unpremultiply<std::uint8_t>(bgr[c], a, 255) : bgr[c];
                              d[4 * x + 3] = static_cast<std::uint8_t>(a);
                          }
                      }
                  });
    return read ? kCodecOk : kCodecCorrupt;
}

// Packed grey levels or palette indices of up to 8 bits as 8-bit indices into the page's table.
std::int32_t DecodeLevels(TIFF* tif, const PageLayout& l, Direct kind, DibBuffer& out)
{
    const auto width = static_cast<std::int32_t>(l.width);
    const auto height = static_cast<std::int32_t>(l.height);
    const int bits = l.bitsPerSample;
    const std::uint32_t levels = 1u << bits;
    // A palette page keeps its indices, so its table needs only the file's entries. Grey levels
    // are widened to 0 to 255 and use the full grey table.
    if (!out.Create(width, height, 8, BI_RGB, kind == Direct::Palette ? levels : 256))
        return kCodecNoMemory;
    RGBQUAD* table = out.Colors();
    // Sixteen entries are enough: grey comes here only with 1, 2 or 4 bits, as 8-bit grey is read
    // by WriteRows.
    std::array<std::uint8_t, 16> grey{};
    if (kind == Direct::Palette) {
        if (!ReadColourMap(tif, levels, table))
            return kCodecCorrupt;
    } else {
        out.SetGreyPalette();
        for (std::uint32_t v = 0; v < levels; ++v) {
            const std::uint32_t level = v * 255 / (levels - 1);
            grey[v] = static_cast<std::uint8_t>(l.photometric == PHOTOMETRIC_MINISWHITE ? 255 - level : level);
        }
    }
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * bits + 7) / 8;
    const int perByte = 8 / bits;
    const std::uint32_t mask = levels - 1;
    // Each stored byte spread once into its perByte output bytes: a fax page has millions.
    std::array<std::array<std::uint8_t, 8>, 256> spread{};
    for (std::uint32_t b = 0; b < 256; ++b)
        for (int i = 0; i < perByte; ++i) {
            // The first pixel is in the highest bits. With 2 bits, byte 0xB4 (10 11 01 00) spreads
            // to the indices 2, 3, 1, 0, or as grey with black at zero to 170, 255, 85, 0.
            const std::uint32_t v = (b >> ((perByte - 1 - i) * bits)) & mask;
            spread[b][i] = kind == Direct::Palette ? static_cast<std::uint8_t>(v) : grey[v];
        }
    const std::size_t wholeBytes = static_cast<std::size_t>(width) / perByte;
    // The sizes by value: the rows written could alias what is captured by reference.
    const bool read = ReadBands(tif, l,
                                [&out, &spread, rowBytes, bits, perByte, wholeBytes,
                                 width](const std::uint8_t* samples, std::uint32_t firstRow, std::uint32_t rows) {
                                    for (std::uint32_t r = 0; r < rows; ++r) {
                                        const std::uint8_t* s = &samples[static_cast<std::size_t>(r) * rowBytes];
                                        std::uint8_t* d = out.Row(static_cast<std::int32_t>(firstRow + r));
                                        if (bits == 8) {
                                            std::memcpy(d, s, static_cast<std::size_t>(width));
                                            continue;
                                        }
                                        if (perByte == 8) // bilevel, the fax pages: eight output bytes in one move
                                            for (std::size_t i = 0; i < wholeBytes; ++i, d += 8)
                                                std::memcpy(d, spread[s[i]].data(), 8);
                                        else
                                            for (std::size_t i = 0; i < wholeBytes; ++i, d += perByte)
                                                std::memcpy(d, spread[s[i]].data(), perByte);
                                        // The pixels of a last, partly filled byte; d already
                                        // stands behind the whole ones. A one-bit row of 10 pixels
                                        // has one whole byte and 2 left over. With nothing left
                                        // over the loop does not run, so the byte behind the row
                                        // is not read.
                                        for (std::int32_t x = 0, rest = width % perByte; x < rest; ++x)
                                            d[x] = spread[s[wholeBytes]][x];
                                    }
                                });
    return read ? kCodecOk : kCodecCorrupt;
}

// The page decoded a band at a time straight into the output's rows, as its samples are stored.
std::int32_t DecodeDirect(TIFF* tif, const PageLayout& l, Direct kind, DibBuffer& out)
{
    if (kind == Direct::PaletteAlpha || kind == Direct::GreyPackedAlpha)
        return DecodeLevelsWithAlpha(tif, l, out);
    if (kind == Direct::GreyPacked || kind == Direct::Palette)
        return DecodeLevels(tif, l, kind, out);

    const auto width = static_cast<std::int32_t>(l.width);
    const auto height = static_cast<std::int32_t>(l.height);
    const bool alpha = l.Alpha();
    std::unique_ptr<LabToSrgb> lab;
    // The transform is built before the page memory, so a colour engine that fails costs no
    // allocation. It serves all bands of the page.
    if (kind == Direct::Lab) {
        lab = std::make_unique<LabToSrgb>(l.bitsPerSample == 16);
        if (!lab->IsValid())
            return kCodecUnsupported;
    }
    const bool wide = l.bitsPerSample == 16;
    const bool greyOnly = kind == Direct::Grey && !alpha;
    // Grey without alpha keeps one sample a pixel. Grey with alpha has no format of its own and
    // becomes colour with three equal samples: 32 bits for 8-bit samples, 64 bits for 16-bit ones.
    const bool created = wide ? out.Create(width, height, greyOnly ? 16 : 64, greyOnly ? BI_GREY16 : BI_RGB16)
                              : out.Create(width, height, greyOnly ? 8 : (alpha ? 32 : 24), BI_RGB, greyOnly ? 256 : 0);
    if (!created)
        return kCodecNoMemory;
    if (greyOnly && !wide)
        out.SetGreyPalette();
    const bool read = ReadBands(tif, l, [&](const std::uint8_t* samples, std::uint32_t firstRow, std::uint32_t rows) {
        if (wide)
            WriteRows<std::uint16_t>(samples, firstRow, rows, l, kind, lab.get(), greyOnly, out);
        else
            WriteRows<std::uint8_t>(samples, firstRow, rows, l, kind, lab.get(), greyOnly, out);
    });
    return read ? kCodecOk : kCodecCorrupt;
}

// The library's RGBA reader, for the layouts not read directly. Rows come as stored (the host
// turns pages by their orientation tag, as for every other page), and its premultiplied colour
// is turned back into straight colour.
std::int32_t DecodeThroughRgba(TIFF* tif, const PageLayout& l, DibBuffer& out)
{
    char message[1024] = {};
    if (!TIFFRGBAImageOK(tif, message))
        return kCodecUnsupported;
    const auto width = static_cast<std::int32_t>(l.width);
    const auto height = static_cast<std::int32_t>(l.height);
    std::vector<std::uint32_t> raster;
    try {
        raster.resize(static_cast<std::size_t>(width) * height);
    } catch (const std::bad_alloc&) {
        return kCodecNoMemory;
    }
    TIFFRGBAImage image{};
    if (!TIFFRGBAImageBegin(&image, tif, 1, message))
        return kCodecCorrupt;
    // Asking for the orientation the page already has makes the reader leave the rows and columns
    // unturned.
    image.req_orientation = image.orientation;
    const int read = TIFFRGBAImageGet(&image, raster.data(), l.width, l.height);
    // Has to follow every successful TIFFRGBAImageBegin, so it comes before the result is looked
    // at.
    TIFFRGBAImageEnd(&image);
    if (!read)
        return kCodecCorrupt;
    const bool grey = l.Grey() && !l.Alpha();
    const bool alpha = l.Alpha();
    const std::uint16_t bits = grey ? 8 : (alpha ? 32 : 24);
    if (!out.Create(width, height, bits, BI_RGB, grey ? 256 : 0))
        return kCodecNoMemory;
    if (grey)
        out.SetGreyPalette();
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint32_t* s = &raster[static_cast<std::size_t>(y) * width];
        std::uint8_t* d = out.Row(y);
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint32_t v = s[x];
            if (grey) {
                // The three channels of a grey page are equal here, so any one of them gives the
                // index into the grey table.
                d[x] = static_cast<std::uint8_t>(TIFFGetR(v));
                continue;
            }
            // Pages without alpha use 255, with which Unpremultiply returns the colour unchanged;
            // the same lines then serve both cases.
            const std::uint32_t a = alpha ? TIFFGetA(v) : 255;
            std::uint8_t* p = d + static_cast<std::size_t>(x) * (bits / 8);
            p[0] = Unpremultiply<std::uint8_t>(TIFFGetB(v), a, 255);
            p[1] = Unpremultiply<std::uint8_t>(TIFFGetG(v), a, 255);
            p[2] = Unpremultiply<std::uint8_t>(TIFFGetR(v), a, 255);
            if (alpha)
                p[3] = static_cast<std::uint8_t>(a);
        }
    }
    return kCodecOk;
}

// The number of bytes one count of the IPTC tag stands for in the libtiff in use. GetMetadata
// multiplies by it and AddPage divides by it: a block of 40 bytes is counted as 10 when the tag is
// a 32-bit one, and as 40 otherwise.
std::size_t IptcUnitSize(TIFF* tif)
{
    const TIFFField* field = TIFFFieldWithTag(tif, TIFFTAG_RICHTIFFIPTC);
    return field != nullptr && TIFFFieldDataType(field) == TIFF_LONG ? 4 : 1;
}

// The type a tag has in the file's directory at the offset (0 when not found): libtiff reads an
// IPTC block stored as 32-bit words as numbers, so a file in the other byte order comes back with
// every word turned around.
std::uint16_t StoredTypeOf(std::span<const std::uint8_t> data, std::uint64_t directory, std::uint16_t tag)
{
    if (data.size() < 8)
        return 0;
    const bool big = data[0] == 'M';
    // Does no bounds check; each use below comes after a test that the bytes it reads are inside
    // the data.
    auto read = [&](std::uint64_t at, int bytes) -> std::uint64_t {
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= std::uint64_t{data[at + i]} << (8 * (big ? bytes - 1 - i : i));
        return v;
    };
    // Version 43 is BigTIFF, with an 8-byte entry count and 20-byte entries; the classic form has
    // 2 and 12. In both an entry begins with two bytes of tag and two bytes of type, which is all
    // that is read here.
    const bool bigTiff = read(2, 2) == 43;
    const int countBytes = bigTiff ? 8 : 2;
    const std::uint64_t entrySize = bigTiff ? 20 : 12;
    if (directory > data.size() || data.size() - directory < static_cast<std::uint64_t>(countBytes))
        return 0;
    const std::uint64_t count = read(directory, countBytes);
    const std::uint64_t first = directory + countBytes;
    // Dividing the room that is left, instead of multiplying the count, cannot overflow on a
    // damaged 64-bit count. The loop after it can then read each entry without further tests.
    if (count > (data.size() - first) / entrySize)
        return 0;
    for (std::uint64_t i = 0; i < count; ++i)
        if (read(first + i * entrySize, 2) == tag)
            return static_cast<std::uint16_t>(read(first + i * entrySize + 2, 2));
    return 0;
}

} // namespace

// Looks at the byte-order mark and the version in that order: 42 for classic TIFF, 43 for BigTIFF.
// At least 8 bytes are demanded, the length of the classic header.
bool IsTiff(std::span<const std::uint8_t> data)
{
    return data.size() >= 8 &&
           ((data[0] == 'I' && data[1] == 'I' && (data[2] == 42 || data[2] == 43) && data[3] == 0) ||
            (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && (data[3] == 42 || data[3] == 43)));
}

TiffDecoder::~TiffDecoder()
{
    if (m_tiff != nullptr)
        TIFFClose(m_tiff);
}

std::int32_t TiffDecoder::Open(std::span<const std::uint8_t> data)
{
    if (!IsTiff(data))
        return kCodecNotThisFormat;
    if (m_tiff != nullptr)
        TIFFClose(m_tiff);
    // The handle keeps the address of m_source for its callbacks, so it is filled before the open,
    // which already reads the header, and the decoder must stay where it is while the file is
    // open.
    m_source = Source{data, 0};
    TIFFOpenOptions* options = QuietOptions();
    m_tiff = TIFFClientOpenExt("memory", "rm", &m_source, ReadMemory, WriteNothing, SeekMemory, CloseNothing,
                               SizeOfMemory, MapNothing, UnmapNothing, options);
    TIFFOpenOptionsFree(options);
    if (m_tiff == nullptr)
        return kCodecCorrupt;
    // Opening has already read the first directory, so counting starts at 1.
    m_pageCount = 1;
    m_directoryOffsets.assign(1, TIFFCurrentDirOffset(m_tiff));
    // Stops at the end of the chain, at a directory that cannot be read or at the limit; the pages
    // found until then stay usable. The offsets are kept because GetMetadata later looks up a
    // tag's stored type in the file's own bytes.
    while (m_pageCount < kMaxPages && TIFFReadDirectory(m_tiff)) {
        ++m_pageCount;
        m_directoryOffsets.push_back(TIFFCurrentDirOffset(m_tiff));
    }
    // The walk leaves the last directory current, so the first is selected again.
    return SelectPage(0);
}

std::int32_t TiffDecoder::SelectPage(std::int32_t page)
{
    if (m_tiff == nullptr)
        return kCodecFailed;
    if (page < 0 || page >= m_pageCount)
        return kCodecNoSuchPage;
    // The current page is not set again, as that would read its directory anew. A real change
    // frees the values libtiff handed out for the old page, so pointers taken from it are void
    // afterwards.
    if (TIFFCurrentDirectory(m_tiff) != static_cast<tdir_t>(page) &&
        !TIFFSetDirectory(m_tiff, static_cast<tdir_t>(page)))
        return kCodecCorrupt;
    return kCodecOk;
}

std::int32_t TiffDecoder::GetPageInfo(std::int32_t page, PageInfo& info)
{
    if (const std::int32_t result = SelectPage(page); result != kCodecOk)
        return result;
    PageLayout l;
    if (!ReadLayout(m_tiff, l))
        return kCodecCorrupt;
    // Comes before the sizes are narrowed to signed 32-bit numbers below and before any caller
    // computes buffer sizes from them.
    if (!IsAcceptableSize(l.width, l.height))
        return kCodecTooLarge;
    info = PageInfo{};
    info.width = static_cast<std::int32_t>(l.width);
    info.height = static_cast<std::int32_t>(l.height);
    info.bitsPerChannel = l.bitsPerSample;
    info.samplesPerPixel = l.samplesPerPixel;
    info.grey = (l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_MINISWHITE) &&
                l.samplesPerPixel - l.extraCount == 1;
    float xRes = 0, yRes = 0;
    std::uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(m_tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    // The resolution counts only when both values are there, positive, below a million and in a
    // real unit; a NaN fails the comparisons too. Otherwise the fields keep the values PageInfo
    // starts with.
    if (TIFFGetField(m_tiff, TIFFTAG_XRESOLUTION, &xRes) && TIFFGetField(m_tiff, TIFFTAG_YRESOLUTION, &yRes) &&
        xRes > 0 && yRes > 0 && xRes < 1e6f && yRes < 1e6f && unit != RESUNIT_NONE) {
        // An inch is 0.0254 m, so the factor is 39.37: 300 dots an inch become 11811 a metre after
        // rounding.
        const float perMeter = unit == RESUNIT_CENTIMETER ? 100.0f : 10000.0f / 254.0f;
        info.xPelsPerMeter = static_cast<std::int32_t>(xRes * perMeter + 0.5f);
        info.yPelsPerMeter = static_cast<std::int32_t>(yRes * perMeter + 0.5f);
    }
    return kCodecOk;
}

// The wanted size is not used: the page comes in its full size. On failure the output is left
// empty, whatever the bands had already written to it.
std::int32_t TiffDecoder::DecodePage(std::int32_t page, std::int32_t, std::int32_t, DibBuffer& out)
{
    out.Reset();
    PageInfo info;
    if (const std::int32_t result = GetPageInfo(page, info); result != kCodecOk)
        return result;
    PageLayout l;
    // The result needs no check: GetPageInfo has just read the same fields from the same
    // directory.
    ReadLayout(m_tiff, l);
    if (!PlausibleForStoredData(m_tiff, l, m_source.data.size()))
        return kCodecCorrupt;
    const Direct kind = DirectKind(l);
    const std::int32_t result =
        kind != Direct::None ? DecodeDirect(m_tiff, l, kind, out) : DecodeThroughRgba(m_tiff, l, out);
    if (result != kCodecOk) {
        out.Reset();
        return result;
    }
    out.SetResolution(info.xPelsPerMeter, info.yPelsPerMeter);
    return kCodecOk;
}

std::int32_t TiffDecoder::GetMetadata(std::int32_t page, MetadataBlocks& blocks)
{
    if (const std::int32_t result = SelectPage(page); result != kCodecOk)
        return result;
    blocks = MetadataBlocks{};
    blocks.exifIsFileItself = page == 0;
    // The count and the data pointer are shared by the lookups below. The data belongs to libtiff
    // and goes with the directory, so each block is copied out at once.
    std::uint32_t count = 0;
    void* data = nullptr;
    if (TIFFGetField(m_tiff, TIFFTAG_ICCPROFILE, &count, &data) && data != nullptr)
        blocks.icc.assign(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + count);
    if (TIFFGetField(m_tiff, TIFFTAG_XMLPACKET, &count, &data) && data != nullptr)
        blocks.xmp.assign(static_cast<const char*>(data), count);
    // Depending on the libtiff version the IPTC tag is counted in bytes or in 32-bit words.
    if (TIFFGetField(m_tiff, TIFFTAG_RICHTIFFIPTC, &count, &data) && data != nullptr && count < (1u << 28)) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        blocks.iptc.assign(bytes, bytes + std::size_t{count} * IptcUnitSize(m_tiff));
        const std::uint16_t stored =
            StoredTypeOf(m_source.data, m_directoryOffsets[static_cast<std::size_t>(page)], TIFFTAG_RICHTIFFIPTC);
        // IPTC is a run of bytes, not numbers. If libtiff has turned the words to the machine's
        // order, the bytes 1C 02 05 00 come back as 00 05 02 1C, and reversing each group of four
        // restores them. A block stored as bytes was not turned and must be left alone.
        if (TIFFIsByteSwapped(m_tiff) && (stored == TIFF_LONG || stored == TIFF_SLONG))
            for (std::size_t at = 0; at + 4 <= blocks.iptc.size(); at += 4)
                std::reverse(blocks.iptc.begin() + static_cast<std::ptrdiff_t>(at),
                             blocks.iptc.begin() + static_cast<std::ptrdiff_t>(at + 4));
        // Blocks counted in words are filled up with zeros, as AddPage does itself; these are no
        // part of the records.
        while (!blocks.iptc.empty() && blocks.iptc.back() == 0)
            blocks.iptc.pop_back();
    }
    char* description = nullptr;
    if (TIFFGetField(m_tiff, TIFFTAG_IMAGEDESCRIPTION, &description) && description != nullptr)
        blocks.comment = description;
    return kCodecOk;
}

namespace {

tmsize_t ReadFromFile(thandle_t handle, void* buffer, tmsize_t size)
{
    return static_cast<tmsize_t>(
        std::fread(buffer, 1, static_cast<std::size_t>(size), static_cast<std::FILE*>(handle)));
}

tmsize_t WriteToFile(thandle_t handle, void* buffer, tmsize_t size)
{
    return static_cast<tmsize_t>(
        std::fwrite(buffer, 1, static_cast<std::size_t>(size), static_cast<std::FILE*>(handle)));
}

toff_t SeekFile(thandle_t handle, toff_t offset, int whence)
{
    auto* file = static_cast<std::FILE*>(handle);
    if (fseeko(file, static_cast<off_t>(offset), whence) != 0)
        return static_cast<toff_t>(-1);
    return static_cast<toff_t>(ftello(file));
}

// The position is put back afterwards, since libtiff may ask for the size between two transfers
// and expects to go on where it was.
toff_t SizeOfFile(thandle_t handle)
{
    auto* file = static_cast<std::FILE*>(handle);
    const off_t here = ftello(file);
    fseeko(file, 0, SEEK_END);
    const off_t size = ftello(file);
    fseeko(file, here, SEEK_SET);
    return static_cast<toff_t>(size);
}

// The page's samples in the file's layout, one row at a time.
struct SampleLayout {
    // What AddPage decides for a page and the strip coders share. The starting values describe
    // plain 8-bit RGB; indexed means that the samples are palette numbers, packed at the page's
    // own depth.
    std::uint16_t bits = 8;
    std::uint16_t samples = 3;
    std::uint16_t photometric = PHOTOMETRIC_RGB;
    bool indexed = false;
    bool alpha = false;
    std::uint16_t compression = COMPRESSION_NONE;
};

// Turns one row of the DIB into the file's sample order. The converters may write more than
// lineBytes, so the caller must provide room behind the row.
void FillSampleRow(const PageRows& rows, const SampleLayout& layout, std::size_t lineBytes, std::int32_t y,
                   std::uint8_t* line)
{
    if (layout.indexed) {
        std::memcpy(line, rows.Row(y), lineBytes);
    } else if (layout.photometric == PHOTOMETRIC_MINISBLACK) {
        if (layout.bits == 16)
            RowToGrey16(rows, y, reinterpret_cast<std::uint16_t*>(line));
        else
            RowToGrey8(rows, y, line);
    } else if (!layout.alpha) {
        if (layout.bits == 16)
            RowToRgb16(rows, y, reinterpret_cast<std::uint16_t*>(line));
        else
            RowToRgb8(rows, y, line);
    } else if (layout.bits == 16) {
        // 64-bit rows already hold red, green, blue and alpha words in the file's order, so they
        // are copied as they stand; the 32-bit rows below have blue first and need red and blue
        // exchanged.
        std::memcpy(line, rows.Row(y), lineBytes);
    } else {
        const std::uint8_t* s = rows.Row(y);
        for (std::int32_t x = 0; x < rows.Width(); ++x) {
            line[4 * x] = s[4 * x + 2];
            line[4 * x + 1] = s[4 * x + 1];
            line[4 * x + 2] = s[4 * x];
            line[4 * x + 3] = s[4 * x + 3];
        }
    }
}

// The fields that decide how strips are coded; the file and the strip coders get the same.
void SetSampleFields(TIFF* tif, const PageRows& rows, const SampleLayout& layout, std::uint32_t rowsPerStrip)
{
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(rows.Width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(rows.Height()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, layout.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, layout.samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, layout.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    if (layout.alpha) {
        const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    // The compression has to be set before the predictor, a field libtiff knows only once the LZW
    // or Deflate codec is in place. Differences between neighbours help with levels of colour, not
    // with palette numbers, hence the exception for indexed pages.
    TIFFSetField(tif, TIFFTAG_COMPRESSION, layout.compression);
    if ((layout.compression == COMPRESSION_LZW || layout.compression == COMPRESSION_ADOBE_DEFLATE) && !layout.indexed &&
        layout.bits >= 8)
        TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    // Zero leaves the strip height open: AddPage first needs the other fields set to ask libtiff
    // for a fitting height. The strip coders pass the height already chosen, so that they cut
    // strips exactly as the file does.
    if (rowsPerStrip != 0)
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
}

// A file in memory for a strip coder: libtiff appends each coded strip at its end.
struct StripSink {
    // The bytes may be shorter than the position after a seek; the next write then grows the
    // buffer and zeros fill the gap.
    std::vector<std::uint8_t> bytes;
    std::uint64_t position = 0;
};

tmsize_t StripSinkRead(thandle_t, void*, tmsize_t)
{
    return 0;
}

tmsize_t StripSinkWrite(thandle_t handle, void* buffer, tmsize_t size)
{
    auto* sink = static_cast<StripSink*>(handle);
    if (size < 0)
        return 0;
    const auto count = static_cast<std::size_t>(size);
    try {
        // Grows only when the write passes the end, so libtiff can go back and overwrite what it
        // wrote earlier without cutting off the rest.
        if (sink->bytes.size() < sink->position + count)
            sink->bytes.resize(sink->position + count);
    } catch (const std::bad_alloc&) {
        return 0; // a failed write to libtiff; nothing may be thrown through it
    }
    std::memcpy(sink->bytes.data() + sink->position, buffer, count);
    sink->position += count;
    return size;
}

toff_t StripSinkSeek(thandle_t handle, toff_t offset, int whence)
{
    auto* sink = static_cast<StripSink*>(handle);
    const std::uint64_t base =
        whence == SEEK_CUR ? sink->position : (whence == SEEK_END ? sink->bytes.size() : std::uint64_t{0});
    sink->position = base + offset;
    return sink->position;
}

toff_t StripSinkSize(thandle_t handle)
{
    return static_cast<StripSink*>(handle)->bytes.size();
}

// A page of at least this many strips has them coded on several threads; fewer are not worth a
// thread's start.
constexpr std::uint32_t kStripsPerCoder = 64;

// LZW and Deflate code each strip on its own (JPEG strips share the file's tables), so strips
// are coded in parallel, each by a coder of its own with the file's fields, and written raw in
// order: the file's bytes are those of coding them one after the other.
bool WriteStripsInParallel(TIFF* tif, const PageRows& rows, const SampleLayout& layout, std::size_t lineBytes,
                           std::size_t rowRoom, std::uint32_t rowsPerStrip, std::uint32_t coders)
{
    const auto height = static_cast<std::uint32_t>(rows.Height());
    const std::uint32_t strips = (height + rowsPerStrip - 1) / rowsPerStrip;
    // One place for each strip. A strip number is handed out once by the counter below, so no two
    // threads touch the same place and no lock is needed. All coded strips are held until they are
    // written in order at the end.
    std::vector<std::vector<std::uint8_t>> coded(strips);
    std::atomic<std::uint32_t> next{0};
    std::atomic<bool> failed{false};
    // Runs on each helper and on the calling thread. A TIFF handle cannot be shared between
    // threads, so each run opens a coder over a sink of its own; the rows and the layout are only
    // read.
    const auto code = [&] {
        StripSink sink;
        TIFFOpenOptions* options = QuietOptions();
        TIFF* coder = TIFFClientOpenExt("strips", "w", &sink, StripSinkRead, StripSinkWrite, StripSinkSeek,
                                        CloseNothing, StripSinkSize, MapNothing, UnmapNothing, options);
        TIFFOpenOptionsFree(options);
        if (coder == nullptr) {
            failed = true;
            return;
        }
        SetSampleFields(coder, rows, layout, rowsPerStrip);
        std::vector<std::uint8_t> strip;
        try {
            // Rows overlap in what they may spill over, so only the last one needs the full
            // rowRoom; the others have the following row behind them.
            strip.resize(lineBytes * (rowsPerStrip - 1) + rowRoom);
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        // The failure flag is looked at before a number is taken, so after an error anywhere the
        // other threads stop once their present strip is done. A coder without its buffer gets
        // here too and goes straight on to closing its handle.
        for (std::uint32_t s; !failed && (s = next++) < strips;) {
            const std::uint32_t first = s * rowsPerStrip;
            const std::uint32_t count = std::min(rowsPerStrip, height - first);
            // In order: what a converter writes past its row is covered by the next row.
            for (std::uint32_t r = 0; r < count; ++r)
                FillSampleRow(rows, layout, lineBytes, static_cast<std::int32_t>(first + r), &strip[r * lineBytes]);
            // Only this strip's code is kept: the sink starts again empty for the next.
            sink.bytes.clear();
            // The buffer and the position have to be reset together; an old position would make
            // the next write start behind a gap of zeros.
            sink.position = 0;
            if (TIFFWriteEncodedStrip(coder, s, strip.data(), static_cast<tmsize_t>(count * lineBytes)) < 0) {
                failed = true;
                break;
            }
            const std::uint64_t offset = TIFFGetStrileOffset(coder, s);
            const std::uint64_t size = TIFFGetStrileByteCount(coder, s);
            // The coder's directory says where the strip's code lies in the sink. The range is
            // tested, by subtraction so that it cannot overflow, before the iterators are formed
            // from it.
            if (offset > sink.bytes.size() || size > sink.bytes.size() - offset) {
                failed = true;
                break;
            }
            try {
                coded[s].assign(sink.bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                                sink.bytes.begin() + static_cast<std::ptrdiff_t>(offset + size));
            } catch (const std::bad_alloc&) {
                failed = true;
            }
        }
        // Its directory goes to the sink, which is dropped.
        TIFFClose(coder);
    };
    std::vector<std::thread> helpers;
    try {
        for (std::uint32_t i = 1; i < coders; ++i)
            helpers.emplace_back(code);
    } catch (const std::system_error&) {
        // Fewer threads than asked for: the ones started and this one share the strips.
    }
    code();
    for (std::thread& helper : helpers)
        helper.join();
    // Looked at only after all threads have ended, so no strip is still being filled when the list
    // is written out. The file's own handle is used by this thread alone.
    if (failed)
        return false;
    for (std::uint32_t s = 0; s < strips; ++s)
        if (TIFFWriteRawStrip(tif, s, coded[s].data(), static_cast<tmsize_t>(coded[s].size())) < 0)
            return false;
    return true;
}

// Tells real alpha from a filler: pages whose fourth sample is zero everywhere would be wholly
// transparent and are written without it. Meant for 32 and 64 bits a pixel: with 64, the bytes
// tested are the seventh and eighth of each pixel. The search ends at the first value that is not
// zero.
bool FourthSampleUsed(const PageRows& rows)
{
    const int step = rows.BitCount() / 8;
    const int width = step == 8 ? 2 : 1;
    for (std::int32_t y = 0; y < rows.Height(); ++y) {
        const std::uint8_t* row = rows.Row(y);
        for (std::int32_t x = 0; x < rows.Width(); ++x)
            for (int b = 0; b < width; ++b)
                if (row[static_cast<std::size_t>(x) * step + (step - width) + b] != 0)
                    return true;
    }
    return false;
}

// The text fields of the EXIF block that belong in a TIFF file's own first directory.
void WriteMainDirectoryTexts(TIFF* tif, const MetadataBlocks& meta)
{
    if (meta.exif.empty())
        return;
    ExifMetadataItem* chain = ExifBlockToChain(meta.exif);
    for (const ExifMetadataItem* f = chain; f != nullptr; f = f->next) {
        // Type 2 is text. The tags below have the same numbers in the EXIF block and in a TIFF
        // directory, so they are carried over as they are.
        if (f->type != 2 || f->count == 0)
            continue;
        switch (f->tag) {
        case TIFFTAG_MAKE:
        case TIFFTAG_MODEL:
        case TIFFTAG_SOFTWARE:
        case TIFFTAG_DATETIME:
        case TIFFTAG_ARTIST:
        case TIFFTAG_COPYRIGHT: {
            // Values of up to four bytes sit in the item itself, longer ones behind the pointer.
            // The count need not include a closing zero, so the length is bounded by it and the
            // string adds the terminator TIFFSetField expects.
            const char* bytes = f->count > 4 ? reinterpret_cast<const char*>(f->value.bytes)
                                             : reinterpret_cast<const char*>(f->value.inlineBytes);
            const std::string text(bytes, strnlen(bytes, f->count));
            TIFFSetField(tif, f->tag, text.c_str());
            break;
        }
        default: break;
        }
    }
    FreeExifFields(chain);
}

} // namespace

// Reached with an open handle when a job is dropped without Finish. Closing still writes through
// the stream of m_writer, which exists here because members are destroyed only after this body.
TiffEncoder::~TiffEncoder()
{
    if (m_tiff != nullptr)
        TIFFClose(m_tiff);
}

std::int32_t TiffEncoder::Start(const std::filesystem::path& path)
{
    m_pages = 0;
    m_failed = false;
    m_writer.SetHostTemporary(m_hostTemporary);
    if (!m_writer.Open(path))
        return kCodecWriteFailed;
    TIFFOpenOptions* options = QuietOptions();
    // The path serves only as the name of the handle; all access goes through the writer's stream,
    // so the writer has to be open first.
    m_tiff = TIFFClientOpenExt(path.c_str(), "w", m_writer.Stream(), ReadFromFile, WriteToFile, SeekFile, CloseNothing,
                               SizeOfFile, MapNothing, UnmapNothing, options);
    TIFFOpenOptionsFree(options);
    if (m_tiff == nullptr) {
        m_writer.Abandon();
        return kCodecWriteFailed;
    }
    return kCodecOk;
}

std::int32_t TiffEncoder::AddPage(const EncodePage& page, const EncodeOptions& options)
{
    // After a failed write the file is incomplete, so further pages are refused; Finish still has
    // to be called to clear up.
    if (m_tiff == nullptr || m_failed)
        return kCodecBadArgument;
    PageRows rows;
    if (const std::int32_t result = rows.Attach(page); result != kCodecOk)
        return result;
    const PageKind kind = KindOfPage(rows);
    // Only pages with a colour palette are stored as indices. Grey ones are written as levels,
    // without a colour map.
    const bool indexed = rows.BitCount() <= 8 && kind == PageKind::Colour8;
    const bool alpha = (rows.BitCount() == 32 || rows.BitCount() == 64) && FourthSampleUsed(rows);
    SampleLayout layout;
    layout.indexed = indexed;
    layout.alpha = alpha;
    if (indexed) {
        layout.bits = rows.BitCount();
        layout.samples = 1;
        layout.photometric = PHOTOMETRIC_PALETTE;
    } else if (kind == PageKind::Grey8 || kind == PageKind::Grey16) {
        layout.bits = kind == PageKind::Grey16 ? 16 : 8;
        layout.samples = 1;
        layout.photometric = PHOTOMETRIC_MINISBLACK;
    } else {
        layout.bits = kind == PageKind::Colour16 ? 16 : 8;
        layout.samples = alpha ? 4 : 3;
    }
    const std::uint16_t bits = layout.bits;
    std::uint16_t compression = COMPRESSION_NONE;
    switch (options.compression) {
    case 1: compression = COMPRESSION_LZW; break;
    case 2: compression = COMPRESSION_ADOBE_DEFLATE; break;
    case 3: compression = COMPRESSION_PACKBITS; break;
    // JPEG takes only 8-bit grey or colour samples here. A palette, alpha or 16 bits fall back to
    // LZW, which loses nothing.
    case 4: compression = (bits == 8 && !indexed && !alpha) ? COMPRESSION_JPEG : COMPRESSION_LZW; break;
    default: break;
    }
    layout.compression = compression;
    TIFF* tif = m_tiff;
    SetSampleFields(tif, rows, layout, 0);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    // The quality is a field of the JPEG codec and exists only after SetSampleFields has chosen
    // that compression. Values below 1 become 90, values above 100 become 100.
    if (compression == COMPRESSION_JPEG)
        TIFFSetField(tif, TIFFTAG_JPEGQUALITY, options.quality < 1 ? 90 : std::min(options.quality, 100));
    // Asked for after the compression is set, because the codec has a say: JPEG needs strips in
    // whole blocks of rows.
    const std::uint32_t rowsPerStrip = TIFFDefaultStripSize(tif, 0);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    if (page.header->biXPelsPerMeter > 0 && page.header->biYPelsPerMeter > 0) {
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        // Dots a metre to dots an inch: 11811 * 0.0254 is about 300.
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(page.header->biXPelsPerMeter * 0.0254));
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(page.header->biYPelsPerMeter * 0.0254));
    }
    std::vector<std::uint16_t> colormap;
    if (indexed) {
        // The map is three runs of entries: all reds, then greens, then blues. Its length must be
        // the full 2 to the power of bits, so colours the page does not have stay black.
        const std::size_t entries = std::size_t{1} << bits;
        colormap.assign(entries * 3, 0);
        for (std::uint32_t i = 0; i < rows.ColorCount() && i < entries; ++i) {
            // Multiplying by 257 maps 255 to exactly 65535, and the upper byte is the original
            // value again: 200 becomes 51400, which ReadColourMap shifts back to 200.
            colormap[i] = static_cast<std::uint16_t>(rows.Colors()[i].rgbRed * 257);
            colormap[entries + i] = static_cast<std::uint16_t>(rows.Colors()[i].rgbGreen * 257);
            colormap[2 * entries + i] = static_cast<std::uint16_t>(rows.Colors()[i].rgbBlue * 257);
        }
        TIFFSetField(tif, TIFFTAG_COLORMAP, colormap.data(), colormap.data() + entries, colormap.data() + 2 * entries);
    }
    std::vector<std::uint8_t> iptcWords;
    if (const MetadataBlocks* meta = page.metadata) {
        if (!meta->icc.empty())
            TIFFSetField(tif, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(meta->icc.size()), meta->icc.data());
        if (!meta->xmp.empty())
            TIFFSetField(tif, TIFFTAG_XMLPACKET, static_cast<std::uint32_t>(meta->xmp.size()), meta->xmp.data());
        if (!meta->iptc.empty()) {
            iptcWords = meta->iptc;
            // Filled up to whole 32-bit words: 41 bytes become 44, counted as 11 or 44 depending
            // on the tag's unit.
            iptcWords.resize((iptcWords.size() + 3) & ~std::size_t{3}, 0);
            TIFFSetField(tif, TIFFTAG_RICHTIFFIPTC, static_cast<std::uint32_t>(iptcWords.size() / IptcUnitSize(tif)),
                         iptcWords.data());
        }
        if (!meta->comment.empty())
            TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, meta->comment.c_str());
        WriteMainDirectoryTexts(tif, *meta);
    }
    if (m_pages > 0) {
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        // Pages count from 0, so the second one gets number 1. The total is not known while pages
        // are still being added, and 0 says so.
        TIFFSetField(tif, TIFFTAG_PAGENUMBER, static_cast<std::uint16_t>(m_pages), static_cast<std::uint16_t>(0));
    }
    const std::size_t lineBytes = static_cast<std::size_t>(TIFFScanlineSize64(tif));
    // The row converters write up to 8 bytes a pixel, whatever the file's samples.
    const std::size_t rowRoom = std::max<std::size_t>(lineBytes, static_cast<std::size_t>(rows.Width()) * 8) + 8;
    const std::uint32_t strips = (static_cast<std::uint32_t>(rows.Height()) + rowsPerStrip - 1) / rowsPerStrip;
    // The number of cores may be reported as 0 and is then taken as 1. With 200 strips at most 200
    // / 64 = 3 coders run; below 128 strips the result is 0 or 1 and the page is written row by
    // row.
    const std::uint32_t coders = std::min(std::max(std::thread::hardware_concurrency(), 1u), strips / kStripsPerCoder);
    if ((compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE) && coders > 1) {
        if (!WriteStripsInParallel(tif, rows, layout, lineBytes, rowRoom, rowsPerStrip, coders)) {
            m_failed = true;
            return kCodecWriteFailed;
        }
    } else {
        // The extra room behind lineBytes takes what a converter writes past the row.
        std::vector<std::uint8_t> line(rowRoom);
        for (std::int32_t y = 0; y < rows.Height(); ++y) {
            FillSampleRow(rows, layout, lineBytes, y, line.data());
            if (TIFFWriteScanline(tif, line.data(), static_cast<std::uint32_t>(y), 0) < 0) {
                m_failed = true;
                return kCodecWriteFailed;
            }
        }
    }
    if (!TIFFWriteDirectory(tif)) {
        m_failed = true;
        return kCodecWriteFailed;
    }
    // Counted only once the directory is written, which completes the page and starts an empty
    // directory for the next.
    ++m_pages;
    return kCodecOk;
}

std::int32_t TiffEncoder::Finish()
{
    if (m_tiff == nullptr)
        return kCodecBadArgument;
    // Closing writes what libtiff still holds, so it must come before the commit. Clearing the
    // handle keeps the destructor from closing it again and makes a second Finish return
    // kCodecBadArgument.
    TIFFClose(m_tiff);
    m_tiff = nullptr;
    // A file without a page is no valid TIFF, so it is abandoned like a failed one; the result
    // tells the two cases apart.
    if (m_failed || m_pages == 0) {
        m_writer.Abandon();
        return m_failed ? kCodecWriteFailed : kCodecBadArgument;
    }
    return m_writer.Commit() ? kCodecOk : kCodecWriteFailed;
}

} // namespace orquil::qxm
