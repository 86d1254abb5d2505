// The entry points of ID_DCRaw.qxm: the image decoder kind (IDP_) over LibRaw, and the writer
// of RAW metadata (IEP_), which never touches the RAW file: a list goes into the file's XMP
// sidecar under its base name. A full decode hands the host the RAW information record with the
// developed pixels.

#include "qxm/ID_DCRaw/RawDecoder.h"
#include "qxm/ID_DCRaw/RawFormats.h"

#include "qxm/ImageKit/MetadataChains.h"
#include "qxm/ImageKit/PlugInSupport.h"
#include "platform/qxm/FileVersionNote.h"

#include "metadata/XmpNamespaces.h"
#include "metadata/XmpWriter.h"
#include "platform/base/Text.h"
#include "platform/dng/dng_xmp_sdk.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

// Bridges a host's flat, handle-based calls to one heap object per open picture. IDP_OpenImageW
// reads the source and opens the decoder on its bytes, then hands out the object's pointer as the
// handle; the page, metadata and profile calls cast it back, and IDP_CloseImage ends its life.
// Results go out through caller-supplied records, whose flag word is both a request on entry and
// an answer on return. The IEP_ half keeps no handle: a call brings a path and a list, and both
// path variants meet in WriteSidecar.
QXM_FILE_VERSION(7, 0, 0, 0)

using namespace orquil::qxm;

namespace {

// The host receives this object's address, so it needs static storage. A later query refills the
// same record, which earlier pointers then see too.
PlugInInfo g_info{};

// The decoder keeps a view of the source's bytes, not a copy. Members are destroyed in reverse
// order, so source must stay declared before decoder for the bytes to outlive their reader.
struct OpenRaw {
    SourceBytes source;
    RawDecoder decoder;
    std::uint32_t formatId = kRawFormat;
};

OpenRaw* ImageOf(PlugInHandle handle)
{
    return static_cast<OpenRaw*>(handle);
}

const GUID kKinds[] = {MetadataKind::Exif, MetadataKind::Iptc, MetadataKind::XmpPacket, MetadataKind::ColourProfile};
// What the sidecar takes; none of it is kept in the RAW file itself.
const GUID kWriterKinds[] = {MetadataKind::Exif, MetadataKind::Iptc, MetadataKind::ProgramFields};

// Kept apart from g_info so that the decoder's and the writer's descriptions can be held by the
// host at the same time.
PlugInInfo g_writerInfo{};

std::int32_t WriteSidecar(std::u16string_view path, MD_MetadataList* list)
{
    if (path.empty() || list == nullptr)
        return kCodecBadArgument;
    return Guarded([&] {
        try {
            // Runs before the writer, which puts properties under these namespaces. A failure here
            // is answered as kCodecFailed, distinct from the kCodecNotWritable of a sidecar that
            // cannot be written.
            RegisterXmpNamespaces();
        } catch (const dng_exception&) {
            return static_cast<std::int32_t>(kCodecFailed);
        }
        // 0 from the writer: the sidecar cannot be written or holds something else, kept as it is.
        return WriteXmpSidecar(path, list, true) == 1 ? static_cast<std::int32_t>(kCodecOk)
                                                      : static_cast<std::int32_t>(kCodecNotWritable);
    });
}

} // namespace

QXM_EXPORT std::int32_t IDP_Init(PlugInHostRecord*)
{
    return 0;
}

QXM_EXPORT std::int32_t IDP_Free()
{
    return 0;
}

QXM_EXPORT std::int32_t IDP_GetPlugInInfo(void** info)
{
    if (info == nullptr)
        return kCodecBadArgument;
    FillRawDecoderInfo(g_info);
    *info = &g_info;
    return 0;
}

QXM_EXPORT std::int32_t IDP_GetError(std::uint32_t code, char* buffer, std::uint32_t size)
{
    return CopyCodecErrorText(code, buffer, size);
}

// The format id is ignored: this is the list for RAW files in general. What one file really holds
// is answered by IDP_GetImageInfo or IDP_GetPageInfo.
QXM_EXPORT std::int32_t IDP_GetSupportedMetadata(std::uint32_t, std::int32_t* count, const GUID** kinds)
{
    return AnswerKinds(kKinds, count, kinds);
}

QXM_EXPORT std::int32_t IDP_OpenImageW(const ImageOpenRecord* record, PlugInHandle* handle)
{
    if (record == nullptr || handle == nullptr)
        return kCodecBadArgument;
    *handle = nullptr;
    return Guarded([&] {
        // Owned here until the last step releases it into the handle, so an early return frees the
        // half-opened picture and leaves the host's handle null.
        auto image = std::make_unique<OpenRaw>();
        if (const std::int32_t result = image->source.Open(*record); result != kCodecOk)
            return result;
        // Success does not promise pixels. A damaged RAW container with readable metadata also
        // opens, with width and height 0; decoding it then answers kCodecCorrupt while its
        // metadata can still be listed.
        if (const std::int32_t result = image->decoder.Open(image->source.Bytes()); result != kCodecOk)
            return result;
        const std::u16string name = record->name != nullptr ? std::u16string(record->name) : std::u16string();
        image->formatId = RawFormatIdFor(name, image->decoder.IsDng());
        *handle = image.release();
        return static_cast<std::int32_t>(kCodecOk);
    });
}

QXM_EXPORT std::int32_t IDP_CloseImage(PlugInHandle handle)
{
    // Also ends the RAW information record that IDP_PageDecode handed out, as it lives inside the
    // decoder. Deleting a null handle does nothing.
    delete ImageOf(handle);
    return 0;
}

// A sensor mosaic is the exception: it is delivered unturned, with the degrees still to turn in
// its RAW information record.
QXM_EXPORT std::int32_t IDP_IsAutoRotated(PlugInHandle)
{
    // Both the developed picture and the preview are turned upright here.
    return 0;
}

QXM_EXPORT std::int32_t IDP_GetImageInfo(PlugInHandle handle, ImageInfoRecord* info)
{
    OpenRaw* image = ImageOf(handle);
    if (image == nullptr || info == nullptr)
        return kCodecBadArgument;
    return Guarded([&] {
        // The request bit shares the flag word with the answer, so it must be read before the
        // record is cleared below.
        const bool wantsKinds = (info->flags & IMAGE_INFO_KIND_LIST) != 0;
        PageInfo page;
        if (const std::int32_t result = image->decoder.GetPageInfo(0, page); result != kCodecOk)
            return result;
        std::memset(info, 0, sizeof *info);
        info->formatId = image->formatId;
        info->width = page.width;
        info->height = page.height;
        info->bitsPerChannel = page.bitsPerChannel;
        info->samplesPerPixel = page.samplesPerPixel;
        info->pageCount = 1;
        MetadataBlocks blocks;
        // Looked up only on request, since it may have to unpack the embedded preview. A failure
        // here does not fail the call; the picture is just reported without kinds.
        if (wantsKinds && image->decoder.GetMetadata(0, blocks) == kCodecOk) {
            const std::vector<GUID> kinds = KindsOfBlocks(blocks);
            info->kinds = GlobalKindList(kinds);
            // Count and flag are set only with a list in place, so the host never sees a count
            // beside a null pointer.
            if (info->kinds != nullptr) {
                info->kindCount = static_cast<std::int32_t>(kinds.size());
                info->flags |= IMAGE_INFO_KIND_LIST;
            }
        }
        return static_cast<std::int32_t>(kCodecOk);
    });
}

QXM_EXPORT std::int32_t IDP_GetPageInfo(PlugInHandle handle, std::uint32_t pageIndex, PageInfoRecord* record)
{
    OpenRaw* image = ImageOf(handle);
    if (image == nullptr || record == nullptr)
        return kCodecBadArgument;
    return Guarded([&] {
        if (pageIndex != 0)
            return static_cast<std::int32_t>(kCodecNoSuchPage);
        PageInfo page;
        if (const std::int32_t result = image->decoder.GetPageInfo(0, page); result != kCodecOk)
            return result;
        const bool wantsKinds = (record->flags & PAGE_INFO_KIND_LIST) != 0;
        std::memset(record, 0, sizeof *record);
        record->width = page.width;
        record->height = page.height;
        record->bitsPerChannel = page.bitsPerChannel;
        record->samplesPerPixel = page.samplesPerPixel;
        // A plain assignment, so it has to come before the kind-list bit is added further down.
        record->flags = (page.grey ? PAGE_INFO_GREYSCALE : 0) | (page.wholeOnly ? PAGE_INFO_WHOLE_ONLY : 0);
        MetadataBlocks blocks;
        if (wantsKinds && image->decoder.GetMetadata(0, blocks) == kCodecOk) {
            const std::vector<GUID> kinds = KindsOfBlocks(blocks);
            record->kinds = GlobalKindList(kinds);
            if (record->kinds != nullptr) {
                record->kindCount = static_cast<std::int32_t>(kinds.size());
                record->flags |= PAGE_INFO_KIND_LIST;
            }
        }
        return static_cast<std::int32_t>(kCodecOk);
    });
}

QXM_EXPORT std::int32_t IDP_PageDecode(PlugInHandle handle, const PageDecodeInput* input, PageDecodeOutput* output)
{
    OpenRaw* image = ImageOf(handle);
    if (image == nullptr || input == nullptr || output == nullptr)
        return kCodecBadArgument;
    // Cleared before anything can fail, so a refused page or failed decode leaves no stale pointer
    // or flag for the host to use.
    std::memset(output, 0, sizeof *output);
    return Guarded([&] {
        if (input->pageIndex != 0)
            return static_cast<std::int32_t>(kCodecNoSuchPage);
        image->decoder.SetProgress(input->progress, input->progressContext);
        // The pixels leave with the host through DetachGlobalDib, so they must come from the
        // global allocator from the start.
        DibBuffer dib(GlobalDibAllocator());
        // Starting from "unsupported" lets a request without the camera-data flag take the same
        // path as a sensor whose mosaic cannot be delivered.
        std::int32_t result = kCodecUnsupported;
        if (input->flags & PAGE_DECODE_INPUT_CAMERA_DATA)
            result = image->decoder.DecodeMosaic(dib);
        // Only "unsupported" falls back to a developed picture; contradictory levels or a cut file
        // are reported. For a 6000 x 4000 picture wanted at 1500 x 1000, a 1620 x 1080 preview is
        // large enough and is used. With a 160 x 120 preview the sensor data is developed at half
        // size, as 3000 <= 6000 and 2000 <= 4000.
        if (result == kCodecUnsupported)
            result = image->decoder.DecodePage(0, input->width, input->height, dib);
        // The decoder outlives this call but the host's progress context may not, so both are
        // dropped before the result is looked at.
        image->decoder.SetProgress(nullptr, nullptr);
        if (result != kCodecOk)
            return result;
        output->packedDib = DetachGlobalDib(dib);
        // Developing the sensor data or delivering its mosaic fills this record; a picture taken
        // from the preview invalidates it. The decoder keeps ownership, and the next decode on
        // this handle overwrites it.
        if (const RawDecodeInfo* raw = image->decoder.LastRawInfo(); raw != nullptr) {
            output->flags |= PAGE_DECODE_RAW_INFO;
            output->rawDecodeInfo = raw;
        }
        return static_cast<std::int32_t>(kCodecOk);
    });
}

QXM_EXPORT std::int32_t IDP_GetMetadataList(PlugInHandle handle, std::uint32_t page, std::uint32_t, std::uint64_t,
                                            MD_MetadataList* list)
{
    OpenRaw* image = ImageOf(handle);
    if (image == nullptr || list == nullptr)
        return kCodecBadArgument;
    return Guarded([&] {
        if (page != 0)
            return static_cast<std::int32_t>(kCodecNoSuchPage);
        MetadataBlocks blocks;
        if (const std::int32_t result = image->decoder.GetMetadata(0, blocks); result != kCodecOk)
            return result;
        // The file's bytes go along because a TIFF-structured RAW is its own EXIF block: the
        // blocks then carry only a mark saying so. The list is not touched when reading the blocks
        // failed.
        AddBlocksToList(blocks, image->source.Bytes(), list);
        return static_cast<std::int32_t>(kCodecOk);
    });
}

QXM_EXPORT std::int32_t IDP_GetColorProfileW(PlugInHandle handle, const ColorProfileRequest* request)
{
    OpenRaw* image = ImageOf(handle);
    if (image == nullptr || request == nullptr || request->fileName == nullptr)
        return kCodecBadArgument;
    return Guarded([&] { return WriteEmbeddedColorProfile(image->decoder, request->fileName); });
}

// The writer of RAW metadata.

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
    FillRawWriterInfo(g_writerInfo);
    *info = &g_writerInfo;
    return 0;
}

QXM_EXPORT std::int32_t IEP_GetError(std::uint32_t code, char* buffer, std::uint32_t size)
{
    return CopyCodecErrorText(code, buffer, size);
}

/// No pixel format: RAW files are never encoded.
QXM_EXPORT std::int32_t IEP_GetValidPixelFormats(std::uint32_t, const void*, std::int32_t* count, std::uint32_t*)
{
    // Zeroed despite the refusal, so a host that looks only at the count finds no formats.
    if (count != nullptr)
        *count = 0;
    return kCodecUnsupported;
}

QXM_EXPORT std::int32_t IEP_ImageEncodeW(const EncodeStartRecord*, const void*, const EncodeInformation*,
                                         const EncodeImageRecord*, const ProgressPair*)
{
    return kCodecUnsupported;
}

QXM_EXPORT std::int32_t IEP_SetMetadataListW(const char16_t* path, std::uint32_t, MD_MetadataList* list,
                                             const ProgressPair*)
{
    // Must come before the call: building a string view from a null pointer is undefined. An empty
    // path is refused later, in WriteSidecar.
    if (path == nullptr)
        return kCodecBadArgument;
    return WriteSidecar(path, list);
}

QXM_EXPORT std::int32_t IEP_SetMetadataList(const char* path, std::uint32_t, MD_MetadataList* list, const ProgressPair*)
{
    if (path == nullptr)
        return kCodecBadArgument;
    // The narrow path is read as UTF-8. The converted string is a temporary that lives until the
    // call returns, long enough for the view WriteSidecar takes.
    return WriteSidecar(orquil::text::Utf8ToUtf16(path), list);
}

QXM_EXPORT std::int32_t IEP_GetSupportedMetadata(std::uint32_t formatId, std::int32_t* count, const GUID** kinds)
{
    if (!IsRawWriterFormat(formatId))
        return kCodecUnsupported;
    return AnswerKinds(kWriterKinds, count, kinds);
}

/// Nothing is kept natively: the RAW file is not rewritten.
QXM_EXPORT std::int32_t IEP_GetNativelySupportedMetadata(std::uint32_t, std::int32_t* count, const GUID** kinds)
{
    // Unlike IEP_GetSupportedMetadata, this does not check the format id: an empty list is a
    // successful answer here, not a refusal.
    if (count == nullptr || kinds == nullptr)
        return kCodecBadArgument;
    *count = 0;
    *kinds = nullptr;
    return 0;
}
