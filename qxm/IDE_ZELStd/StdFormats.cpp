/*
 * Describes the plug-in's six image formats to the host and supplies the codec for each. One table
 * feeds both the decoder and the encoder listing, and the records built from it live in static
 * arrays that the host's info block points into. Reading starts from the bytes, whose signature
 * yields a decoder and a format id; encoding, metadata rewriting and the capability queries then
 * go by that id. A new format therefore needs an entry in the table, the signature chain, the
 * switches and the kind lists alike.
 */
#include "qxm/IDE_ZELStd/StdFormats.h"

#include "qxm/IDE_ZELStd/BmpCodec.h"
#include "qxm/IDE_ZELStd/GifCodec.h"
#include "qxm/IDE_ZELStd/JpegCodec.h"
#include "qxm/IDE_ZELStd/PngCodec.h"
#include "qxm/IDE_ZELStd/TiffCodec.h"
#include "qxm/IDE_ZELStd/WebpCodec.h"
#include "platform/qxm/ImagePlugInRecords.h"
#include "platform/qxm/MD_MetadataList.h"

#include <cstring>

namespace orquil::qxm {
namespace {

struct FormatEntry {
    std::uint32_t id;
    const char* description;
    const char* shortName;
    const char* extensions; // zero-separated, ending in an empty string
    const char* extension;  // the encoder's
};

// The zero written at the end of each list and the literal's own terminator together form the
// closing empty string: "png\0" is stored as p, n, g, 0, 0. Without the written zero, a reader of
// the list would run past the literal.
const FormatEntry kFormats[] = {
    {kJpegFormat, "JPEG File Interchange Format", "JPEG", "jpg\0jpeg\0jpe\0jfif\0", "jpg"},
    {kPngFormat, "Portable Network Graphics", "PNG", "png\0", "png"},
    {kTiffFormat, "Tagged Image File Format", "TIFF", "tif\0tiff\0", "tif"},
    {kBmpFormat, "Windows Bitmap", "BMP", "bmp\0dib\0", "bmp"},
    {kGifFormat, "Graphics Interchange Format", "GIF", "gif\0", "gif"},
    {kWebpFormat, "WebP Image", "WEBP", "webp\0", "webp"},
};
constexpr int kFormatCount = sizeof kFormats / sizeof kFormats[0];

// Static because PlugInInfo::items keeps pointing here after the fill function returns. A later
// call rewrites the same records in place.
IDP_FormatInfo g_decoderFormats[kFormatCount];
IEP_FormatInfo g_encoderFormats[kFormatCount];

// Cuts text that is too long and always leaves a final zero: with size 4, "JPEG" becomes "JPE".
// The size must be at least 1, since size - 1 would wrap at 0.
void CopyText(char* target, std::size_t size, const char* text)
{
    std::memset(target, 0, size);
    std::strncpy(target, text, size - 1);
}

const GUID kRichKinds[] = {MetadataKind::Exif, MetadataKind::Iptc, MetadataKind::XmpPacket, MetadataKind::ColourProfile,
                           MetadataKind::PageText};
// Each native list is a subset of the same format's supported list; colour profiles and page text
// appear in none of them.
const GUID kNativeKinds[] = {MetadataKind::Exif, MetadataKind::Iptc, MetadataKind::XmpPacket};
const GUID kBmpKinds[] = {MetadataKind::ColourProfile};
const GUID kGifKinds[] = {MetadataKind::XmpPacket, MetadataKind::ColourProfile, MetadataKind::PageText};
const GUID kGifNativeKinds[] = {MetadataKind::XmpPacket};
const GUID kWebpKinds[] = {MetadataKind::Exif, MetadataKind::XmpPacket, MetadataKind::ColourProfile};
const GUID kWebpNativeKinds[] = {MetadataKind::Exif, MetadataKind::XmpPacket};

// Pixel-format ids: grey palettes 65/68/72, colour palettes 129/132/136, 5-5-5 37, 24-bit 40,
// 32-bit 296, 16-bit grey 80, 16-bit channels 48.
const std::uint32_t kJpegPixelFormats[] = {72, 40};
// Shared by PNG and TIFF, the two formats here that take the 16-bit layouts 80 and 48.
const std::uint32_t kLosslessPixelFormats[] = {65, 68, 72, 129, 132, 136, 37, 40, 296, 80, 48};
const std::uint32_t kBmpPixelFormats[] = {65, 68, 72, 129, 132, 136, 37, 40, 296};
const std::uint32_t kGifPixelFormats[] = {65, 68, 72, 129, 132, 136, 40, 296};
const std::uint32_t kWebpPixelFormats[] = {72, 136, 40, 296};

} // namespace

ZelStdEncodeParams DefaultEncodeParams()
{
    // The values are positional and must follow the struct's field order: quality 90, LZW for
    // TIFF, progressive and lossless off, zlib level 6.
    return ZelStdEncodeParams{sizeof(ZelStdEncodeParams), 90, 1, 0, 0, 6};
}

void FillDecoderInfo(PlugInInfo& info)
{
    for (int i = 0; i < kFormatCount; ++i) {
        IDP_FormatInfo& f = g_decoderFormats[i];
        std::memset(&f, 0, sizeof f);
        f.formatId = kFormats[i].id;
        CopyText(f.description, sizeof f.description, kFormats[i].description);
        CopyText(f.shortName, sizeof f.shortName, kFormats[i].shortName);
        // The pointer is stored, not the text; the literals last as long as the module, so the
        // record stays valid.
        f.extensions = kFormats[i].extensions;
        f.color = 0xFFFFFFFF;
    }
    // Wipes whatever the caller had in the block, so fields not set below read as zero.
    std::memset(&info, 0, sizeof info);
    CopyText(info.name, sizeof info.name, "Standard image formats");
    info.itemCount = kFormatCount;
    info.items = g_decoderFormats;
}

void FillEncoderInfo(PlugInInfo& info)
{
    for (int i = 0; i < kFormatCount; ++i) {
        IEP_FormatInfo& f = g_encoderFormats[i];
        std::memset(&f, 0, sizeof f);
        f.formatId = kFormats[i].id;
        // The other formats keep the zero flags left by the memset.
        if (f.formatId == kTiffFormat)
            f.flags = IEP_FORMAT_HOLDS_PAGES;
        CopyText(f.description, sizeof f.description, kFormats[i].description);
        CopyText(f.shortName, sizeof f.shortName, kFormats[i].shortName);
        CopyText(f.extension, sizeof f.extension, kFormats[i].extension);
    }
    std::memset(&info, 0, sizeof info);
    CopyText(info.name, sizeof info.name, "Standard image formats");
    info.itemCount = kFormatCount;
    info.items = g_encoderFormats;
}

// The first matching signature wins. The decoder has not been given the bytes yet, so the caller
// still has to pass them to Open.
std::unique_ptr<ImageDecoder> CreateDecoderFor(std::span<const std::uint8_t> bytes, std::uint32_t* formatId)
{
    std::unique_ptr<ImageDecoder> decoder;
    std::uint32_t id = kNoFormatId;
    if (IsJpeg(bytes)) {
        decoder = std::make_unique<JpegDecoder>();
        id = kJpegFormat;
    } else if (IsPng(bytes)) {
        decoder = std::make_unique<PngDecoder>();
        id = kPngFormat;
    } else if (IsTiff(bytes)) {
        decoder = std::make_unique<TiffDecoder>();
        id = kTiffFormat;
    } else if (IsBmp(bytes)) {
        decoder = std::make_unique<BmpDecoder>();
        id = kBmpFormat;
    } else if (IsGif(bytes)) {
        decoder = std::make_unique<GifDecoder>();
        id = kGifFormat;
    } else if (IsWebp(bytes)) {
        decoder = std::make_unique<WebpDecoder>();
        id = kWebpFormat;
    }
    // Written even when nothing matched, so the caller gets kNoFormatId and not a stale id.
    if (formatId != nullptr)
        *formatId = id;
    return decoder;
}

std::unique_ptr<ImageEncoder> CreateEncoderFor(std::uint32_t formatId)
{
    switch (formatId) {
    case kJpegFormat: return std::make_unique<JpegEncoder>();
    case kPngFormat: return std::make_unique<PngEncoder>();
    case kTiffFormat: return std::make_unique<TiffEncoder>();
    case kBmpFormat: return std::make_unique<BmpEncoder>();
    case kGifFormat: return std::make_unique<GifEncoder>();
    case kWebpFormat: return std::make_unique<WebpEncoder>();
    default: return nullptr;
    }
}

std::int32_t RewriteMetadataFor(std::uint32_t formatId, std::span<const std::uint8_t> file,
                                const MetadataBlocks& blocks, std::vector<std::uint8_t>& out)
{
    switch (formatId) {
    case kJpegFormat: return RewriteJpegMetadata(file, blocks, out);
    case kPngFormat: return RewritePngMetadata(file, blocks, out);
    case kGifFormat: return RewriteGifMetadata(file, blocks, out);
    case kWebpFormat: return RewriteWebpMetadata(file, blocks, out);
    case kTiffFormat: return RewriteTiffMetadata(file, blocks, out);
    // BMP ends here too, although it can be decoded and encoded; out is then left untouched.
    default: return kCodecUnsupported;
    }
}

bool IsEncoderFormat(std::uint32_t formatId)
{
    // A non-empty pixel format list is what marks an encoder format, so the ids in
    // ValidPixelFormats must match those in CreateEncoderFor.
    return !ValidPixelFormats(formatId).empty();
}

std::span<const GUID> SupportedKinds(std::uint32_t formatId)
{
    if (formatId == kBmpFormat)
        return kBmpKinds;
    if (formatId == kJpegFormat || formatId == kPngFormat || formatId == kTiffFormat)
        return kRichKinds;
    if (formatId == kGifFormat)
        return kGifKinds;
    if (formatId == kWebpFormat)
        return kWebpKinds;
    return {};
}

std::span<const GUID> NativeKinds(std::uint32_t formatId)
{
    if (formatId == kJpegFormat || formatId == kPngFormat || formatId == kTiffFormat)
        return kNativeKinds;
    if (formatId == kGifFormat)
        return kGifNativeKinds;
    if (formatId == kWebpFormat)
        return kWebpNativeKinds;
    // BMP gets an empty list here, although SupportedKinds gives it the colour profile.
    return {};
}

// The span views a static array, so callers may keep it; an unknown id gives an empty one.
std::span<const std::uint32_t> ValidPixelFormats(std::uint32_t formatId)
{
    switch (formatId) {
    case kJpegFormat: return kJpegPixelFormats;
    case kPngFormat:
    case kTiffFormat: return kLosslessPixelFormats;
    case kBmpFormat: return kBmpPixelFormats;
    case kGifFormat: return kGifPixelFormats;
    case kWebpFormat: return kWebpPixelFormats;
    default: return {};
    }
}

} // namespace orquil::qxm
