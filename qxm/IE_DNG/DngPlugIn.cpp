// The entry points of IE_DNG.qxm: the image encoder kind (IEP_) writing DNG files.

#include "qxm/IE_DNG/DngEncoder.h"

#include "qxm/ImageKit/MetadataChains.h"
#include "qxm/ImageKit/PlugInSupport.h"
#include "platform/qxm/FileVersionNote.h"
#include "platform/qxm/ImagePlugInRecords.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

QXM_FILE_VERSION(7, 0, 0, 0)

using namespace orquil::qxm;

namespace {

// The host is handed a pointer to g_info, whose items points on to g_format, so both need static
// storage. Every IEP_GetPlugInInfo call rewrites them in place.
PlugInInfo g_info{};
IEP_FormatInfo g_format{};

// 16-bit grey (a sensor mosaic with a CFA layout), 16-bit colour, 24 and 32 bits.
const std::uint32_t kPixelFormats[] = {80, 48, 40, 296};
const GUID kKinds[] = {MetadataKind::XmpPacket, MetadataKind::Iptc, MetadataKind::PageText};
// Leaves out PageText, which kKinds lists, so the two metadata queries answer differently for that
// kind.
const GUID kNativeKinds[] = {MetadataKind::XmpPacket, MetadataKind::Iptc};

// The size field decides whether the host's block is taken: one that does not say 16 is dropped
// whole and the defaults stand, with no error reported. The level and layout values pass through
// unchecked here.
DngEncodeParams ParamsFrom(const void* block)
{
    DngEncodeParams params = DefaultDngParams();
    if (block != nullptr) {
        DngEncodeParams given;
        // Copied because an untyped block need not be aligned for the struct. All 16 bytes are
        // read before size is tested, so a non-null block must be at least that long.
        std::memcpy(&given, block, sizeof given);
        if (given.size == sizeof given)
            params = given;
    }
    return params;
}

} // namespace

QXM_EXPORT std::int32_t IEP_Init(PlugInHostRecord*)
{
    return 0;
}

QXM_EXPORT std::int32_t IEP_Free()
{
    return 0;
}

QXM_EXPORT std::int32_t IEP_GetPlugInInfo(void** info)
{
    if (info == nullptr)
        return kCodecBadArgument;
    // The zeroing also ends the strings: strncpy stops one byte short of each array, and that last
    // byte stays null.
    std::memset(&g_format, 0, sizeof g_format);
    g_format.formatId = kDngFormatId;
    std::strncpy(g_format.description, "Digital Negative", sizeof g_format.description - 1);
    std::strncpy(g_format.shortName, "DNG", sizeof g_format.shortName - 1);
    std::strncpy(g_format.extension, "dng", sizeof g_format.extension - 1);
    std::memset(&g_info, 0, sizeof g_info);
    std::strncpy(g_info.name, "Digital Negative", sizeof g_info.name - 1);
    g_info.itemCount = 1;
    g_info.items = &g_format;
    *info = &g_info;
    return 0;
}

QXM_EXPORT std::int32_t IEP_GetError(std::uint32_t code, char* buffer, std::uint32_t size)
{
    return CopyCodecErrorText(code, buffer, size);
}

// Meant for two calls: a null buffer yields the needed size, 16, and the second call fills the
// buffer. A *size of 12 is then refused; 20 is accepted, still gets 16 bytes written and is left
// at 20.
QXM_EXPORT std::int32_t IEP_GetDefaultEncodeParams(std::uint32_t formatId, std::int32_t* size, void* buffer)
{
    if (size == nullptr || formatId != kDngFormatId)
        return kCodecBadArgument;
    if (buffer == nullptr) {
        *size = sizeof(DngEncodeParams);
        return 0;
    }
    if (*size < static_cast<std::int32_t>(sizeof(DngEncodeParams)))
        return kCodecBadArgument;
    const DngEncodeParams defaults = DefaultDngParams();
    std::memcpy(buffer, &defaults, sizeof defaults);
    return 0;
}

// On entry *count is the room in formats, on return the number written. Room for 2 gives 80 and
// 48, room for 10 gives all four, and a negative count is treated as 0.
QXM_EXPORT std::int32_t IEP_GetValidPixelFormats(std::uint32_t formatId, const void*, std::int32_t* count,
                                                 std::uint32_t* formats)
{
    if (count == nullptr || formats == nullptr || formatId != kDngFormatId)
        return kCodecBadArgument;
    const auto n = std::min<std::size_t>(std::size(kPixelFormats), static_cast<std::size_t>(std::max(*count, 0)));
    std::copy_n(kPixelFormats, n, formats);
    *count = static_cast<std::int32_t>(n);
    return 0;
}

QXM_EXPORT std::int32_t IEP_ImageEncodeW(const EncodeStartRecord* start, const void* params, const EncodeInformation*,
                                         const EncodeImageRecord* image, const ProgressPair* progress)
{
    if (start == nullptr || start->fileName == nullptr || image == nullptr || image->header == nullptr ||
        image->bits == nullptr)
        return kCodecBadArgument;
    // A foreign format id is answered with kCodecUnsupported here, while the other queries return
    // kCodecBadArgument for it.
    if (start->formatId != kDngFormatId)
        return kCodecUnsupported;
    return Guarded([&] {
        MetadataBlocks metadata;
        // Both the flag and the pointer must be present. Otherwise the set stays empty, and the
        // page still points to a valid, empty set.
        if ((image->flags & ENCODE_IMAGE_HAS_METADATA) && image->metadata != nullptr)
            metadata = BlocksFromList(image->metadata);
        DngEncoder encoder(ParamsFrom(params));
        if (const std::int32_t result = encoder.Start(PathFromWide(start->fileName)); result != kCodecOk)
            return result;
        EncodePage page;
        page.header = image->header;
        page.bits = static_cast<const std::uint8_t*>(image->bits);
        page.metadata = &metadata;
        if (const std::int32_t result = encoder.AddPage(page, EncodeOptions{}); result != kCodecOk)
            return result; // the temporary file goes with the encoder; the target stays as it was
        // The callback runs once, after the page is added but before Finish, so a return of 0 can
        // still cancel with nothing at the target path. The cast keeps the lambda's return type
        // the same in every branch, which type deduction requires.
        if (progress != nullptr && progress->callback != nullptr && progress->callback(progress->context, 1, 1) == 0)
            return static_cast<std::int32_t>(kCodecCancelled);
        return encoder.Finish();
    });
}

QXM_EXPORT std::int32_t IEP_GetSupportedMetadata(std::uint32_t formatId, std::int32_t* count, const GUID** kinds)
{
    return formatId == kDngFormatId ? AnswerKinds(kKinds, count, kinds) : kCodecBadArgument;
}

QXM_EXPORT std::int32_t IEP_GetNativelySupportedMetadata(std::uint32_t formatId, std::int32_t* count,
                                                         const GUID** kinds)
{
    return formatId == kDngFormatId ? AnswerKinds(kNativeKinds, count, kinds) : kCodecBadArgument;
}
