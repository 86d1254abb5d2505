// The entry points of IDE_ZELStd.qxm: the image decoder (IDP_) and image encoder (IEP_) kinds
// over the codecs of this folder.

#include "qxm/IDE_ZELStd/JpegCodec.h"
#include "qxm/IDE_ZELStd/JpegTransform.h"
#include "qxm/IDE_ZELStd/StdFormats.h"

#include "qxm/ImageKit/MetadataChains.h"
#include "qxm/ImageKit/PlugInSupport.h"
#include "platform/qxm/FileVersionNote.h"
#include "platform/registry/Registry.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <optional>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

QXM_FILE_VERSION(7, 0, 0, 0)

using namespace orquil::qxm;

namespace {

PlugInInfo g_decoderInfo{};
PlugInInfo g_encoderInfo{};

struct OpenImage {
    SourceBytes source;
    std::unique_ptr<ImageDecoder> decoder;
    std::uint32_t formatId = kNoFormatId;
    /// The EXIF orientation (1 to 8) the pages are turned by; 1 when they are delivered as stored.
    int orientation = 1;
    /// The pages are delivered upright: the "ExifRotate" setting was on when the image was opened.
    bool autoRotated = false;
};

constexpr char16_t kSettingsKey[] = u"Software\\ZEL Systems\\PlugIns\\IDE_ZELStd";
// The payload of a JPEG segment (65533 bytes) holds "Exif\0\0" and the block.
constexpr std::size_t kMaxSegmentPayload = 65533;

// "ExifRotate" (default 1). The setting is read again at most once a second, so a change in
// the options reaches the next images opened without a registry read per image.
std::atomic<std::int64_t> g_exifRotateReadAt{-1};
std::atomic<bool> g_exifRotateValue{true};

bool IsExifRotateOn()
{
    auto& readAt = g_exifRotateReadAt;
    auto& value = g_exifRotateValue;
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    const std::int64_t last = readAt.load();
    if (last >= 0 && now - last < 1000)
        return value.load();
    // A one-shot read: this module has its own copy of the registry layer and is unloaded while
    // the program runs, so it keeps no connection or process state of it.
    const std::optional<DWORD> stored = orquil::registry::ReadUserDwordOnce(kSettingsKey, u"ExifRotate");
    const bool on = !stored || *stored != 0;
    value.store(on);
    readAt.store(now);
    return on;
}

std::uint32_t ReadExifWord(const std::uint8_t* p, bool little, int bytes)
{
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<std::uint32_t>(p[little ? i : bytes - 1 - i]) << (8 * i);
    return v;
}

// The orientation tag of the first directory of a TIFF-structured EXIF block; 1 when it has none.
int ExifOrientation(const std::vector<std::uint8_t>& exif)
{
    if (exif.size() < 8)
        return 1;
    const bool little = exif[0] == 'I' && exif[1] == 'I';
    if (!little && !(exif[0] == 'M' && exif[1] == 'M'))
        return 1;
    const std::uint32_t ifd = ReadExifWord(exif.data() + 4, little, 4);
    if (ifd > exif.size() || exif.size() - ifd < 2)
        return 1;
    const std::uint32_t count = ReadExifWord(exif.data() + ifd, little, 2);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = ifd + 2 + static_cast<std::size_t>(i) * 12;
        if (at + 12 > exif.size())
            break;
        if (ReadExifWord(exif.data() + at, little, 2) != 0x0112)
            continue;
        // SHORT, one value, kept in the entry itself.
        if (ReadExifWord(exif.data() + at + 2, little, 2) != 3 || ReadExifWord(exif.data() + at + 4, little, 4) != 1)
            return 1;
        const auto value = static_cast<int>(ReadExifWord(exif.data() + at + 8, little, 2));
        return value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}

bool SwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

// The picture turned and mirrored upright from how the file stores it.
bool TurnUpright(DibBuffer& dib, int orientation)
{
    if (orientation <= 1 || orientation > 8 || dib.BitCount() < 8 || dib.Compression() != BI_RGB)
        return orientation <= 1;
    const std::int32_t w = dib.Width();
    const std::int32_t h = dib.Height();
    const std::int32_t outW = SwapsSides(orientation) ? h : w;
    const std::int32_t outH = SwapsSides(orientation) ? w : h;
    DibBuffer turned(GlobalDibAllocator());
    if (!turned.Create(outW, outH, dib.BitCount(), BI_RGB, dib.ColorCount()))
        return false;
    if (dib.ColorCount() > 0)
        std::memcpy(turned.Colors(), dib.Colors(), dib.ColorCount() * sizeof(RGBQUAD));
    const std::size_t bytes = dib.BitCount() / 8;
    for (std::int32_t dy = 0; dy < outH; ++dy) {
        std::uint8_t* out = turned.Row(dy);
        for (std::int32_t dx = 0; dx < outW; ++dx) {
            std::int32_t sx = dx;
            std::int32_t sy = dy;
            switch (orientation) {
            case 2: sx = w - 1 - dx; break;
            case 3: sx = w - 1 - dx; sy = h - 1 - dy; break;
            case 4: sy = h - 1 - dy; break;
            case 5: sx = dy; sy = dx; break;
            case 6: sx = dy; sy = h - 1 - dx; break;
            case 7: sx = w - 1 - dy; sy = h - 1 - dx; break;
            case 8: sx = w - 1 - dy; sy = dx; break;
            default: break;
            }
            std::memcpy(out + dx * bytes, dib.Row(sy) + sx * bytes, bytes);
        }
    }
    dib = std::move(turned);
    return true;
}

struct EncodeJob {
    std::unique_ptr<ImageEncoder> encoder;
    std::uint32_t formatId = kNoFormatId;
    std::int32_t pages = 0;
};

OpenImage* ImageOf(PlugInHandle handle)
{
    return static_cast<OpenImage*>(handle);
}

void FillPageRecord(const PageInfo& page, const std::vector<GUID>& kinds, PageInfoRecord* record)
{
    const bool wantsKinds = (record->flags & PAGE_INFO_KIND_LIST) != 0;
    std::memset(record, 0, sizeof *record);
    record->width = page.width;
    record->height = page.height;
    record->bitsPerChannel = page.bitsPerChannel;
    record->samplesPerPixel = page.samplesPerPixel;
    if (page.grey)
        record->flags |= PAGE_INFO_GREYSCALE;
    if (wantsKinds && !kinds.empty()) {
        record->kinds = GlobalKindList(kinds);
        if (record->kinds != nullptr) {
            record->kindCount = static_cast<std::int32_t>(kinds.size());
            record->flags |= PAGE_INFO_KIND_LIST;
        }
    }
}

EncodeOptions OptionsFrom(const void* params)
{
    EncodeOptions options;
    if (params == nullptr)
        return options;
    // The block's own size word says how long it is: a caller's shorter block (another
    // encoder's options) must not be read past its end.
    std::uint32_t size = 0;
    std::memcpy(&size, params, sizeof size);
    if (size != sizeof(ZelStdEncodeParams))
        return options;
    ZelStdEncodeParams block;
    std::memcpy(&block, params, sizeof block);
    options.quality = block.quality;
    options.compression = block.tiffCompression;
    options.progressive = block.progressive != 0;
    options.lossless = block.lossless != 0;
    options.pngLevel = block.pngLevel;
    return options;
}

EncodePage PageFrom(const EncodeImageRecord& image, const MetadataBlocks* metadata)
{
    EncodePage page;
    page.header = image.header;
    page.bits = static_cast<const std::uint8_t*>(image.bits);
    page.metadata = metadata;
    return page;
}

std::int32_t WritePage(EncodeJob& job, const void* params, const EncodeImageRecord* image, const ProgressPair* progress)
{
    if (image == nullptr || image->header == nullptr || image->bits == nullptr)
        return kCodecBadArgument;
    MetadataBlocks metadata;
    if ((image->flags & ENCODE_IMAGE_HAS_METADATA) && image->metadata != nullptr) {
        metadata = BlocksFromList(image->metadata);
        const std::int64_t height = image->header->biHeight;
        SetExifPixelDimensions(metadata.exif, static_cast<std::uint32_t>(std::max<std::int32_t>(image->header->biWidth, 0)),
                               static_cast<std::uint32_t>(height < 0 ? -height : height));
        // The source's thumbnails showed its own pixels: the EXIF one written shows these, and
        // Photoshop's go.
        metadata.photoshop = PhotoshopResourcesForNewPixels(metadata.photoshop);
        if (!metadata.exifThumbnail.empty() && !metadata.exif.empty()) {
            std::vector<std::uint8_t> withThumbnail =
                ExifBlockWithNewJpegThumbnail(metadata.exif, EncodeExifThumbnail(PageFrom(*image, nullptr)));
            // A JPEG segment holds the whole EXIF block: without room the fields go alone.
            if (withThumbnail.size() + 6 <= kMaxSegmentPayload)
                metadata.exif = std::move(withThumbnail);
        }
    }
    const std::int32_t result = job.encoder->AddPage(PageFrom(*image, &metadata), OptionsFrom(params));
    if (result == kCodecOk && progress != nullptr && progress->callback != nullptr &&
        progress->callback(progress->context, 1, 1) == 0)
        return kCodecCancelled;
    return result;
}

// The file's bytes with the list as their metadata; kCodecOk with `rewritten` left empty when the
// file already holds it.
std::int32_t RewriteBytes(std::span<const std::uint8_t> file, MD_MetadataList* list, const ProgressPair* progress,
                          std::vector<std::uint8_t>& rewritten)
{
    std::uint32_t formatId = kNoFormatId;
    if (CreateDecoderFor(file, &formatId) == nullptr)
        return kCodecNotThisFormat;
    if (const std::int32_t result = RewriteMetadataFor(formatId, file, BlocksFromList(list), rewritten);
        result != kCodecOk)
        return result;
    if (progress != nullptr && progress->callback != nullptr && progress->callback(progress->context, 1, 1) == 0)
        return kCodecCancelled;
    if (std::ranges::equal(rewritten, file))
        rewritten.clear();
    return kCodecOk;
}

// Replaces the metadata of an existing file; the new file takes the old one's place only once it
// is whole, so a failure or a cancel leaves the file as it was. With a host file the new version
// goes there instead, and the host puts it in place.
std::int32_t RewriteFileMetadata(const std::filesystem::path& path, MD_MetadataList* list, const ProgressPair* progress,
                                 const std::filesystem::path& hostFile = {})
{
    // In place means the file's own permission counts, not only the folder's. Only a refusal asks
    // again whether the file is there at all.
    if (::access(path.c_str(), W_OK) != 0)
        return ::access(path.c_str(), F_OK) != 0 ? kCodecReadFailed : kCodecNotWritable;
    // The file is read through the same mapping the decoders use.
    const std::u16string name = WideFromPath(path);
    ImageOpenRecord record{};
    record.name = name.c_str();
    SourceBytes source;
    if (source.Open(record) != kCodecOk)
        return kCodecReadFailed;
    std::vector<std::uint8_t> rewritten;
    if (const std::int32_t result = RewriteBytes(source.Bytes(), list, progress, rewritten); result != kCodecOk)
        return result;
    if (rewritten.empty())
        return kCodecOk;
    SafeFileWriter writer;
    writer.SetHostTemporary(!hostFile.empty());
    // The mode comes from the file just read, not from another look at its name.
    const struct stat* readFrom = source.FileStatus();
    if (!writer.Open(hostFile.empty() ? path : hostFile) ||
        !(readFrom != nullptr ? writer.KeepModeOf(*readFrom) : writer.KeepModeOf(path)))
        return kCodecNotWritable;
    if (!writer.Write(rewritten.data(), rewritten.size()) || !writer.Commit())
        return kCodecWriteFailed;
    return kCodecOk;
}

// The same through the descriptors the host holds: no name is opened, and the host's file is
// written where it stands, left open and unflushed for the host.
std::int32_t RewriteOpenedFileMetadata(const SetMetadataOpenedRecord& opened, MD_MetadataList* list,
                                       const ProgressPair* progress)
{
    // A record of the first form ends before the flags, one of the second before the bytes.
    const std::uint32_t hostFlags = opened.size >= offsetof(SetMetadataOpenedRecord, sourceSize) ? opened.hostFlags : 0;
    const bool sized =
        (hostFlags & SET_METADATA_OPENED_SOURCE_SIZE) != 0 && opened.size >= SET_METADATA_OPENED_SECOND_SIZE;
    const bool handedBytes = sized && (hostFlags & SET_METADATA_OPENED_SOURCE_BYTES) != 0 &&
                             opened.size >= sizeof(SetMetadataOpenedRecord) && opened.sourceBytes != nullptr &&
                             opened.sourceSize > 0 && static_cast<std::uint64_t>(opened.sourceSize) <= SIZE_MAX;
    const bool newHostFile = (hostFlags & SET_METADATA_OPENED_NEW_HOST_FILE) != 0;
    SourceBytes source;
    std::span<const std::uint8_t> bytes;
    if (handedBytes) {
        // The host has just read the file and checked it is unchanged: no second read.
        bytes = {static_cast<const std::uint8_t*>(opened.sourceBytes), static_cast<std::size_t>(opened.sourceSize)};
    } else {
        if ((sized ? source.OpenDescriptor(opened.source, opened.sourceSize) : source.OpenDescriptor(opened.source)) !=
            kCodecOk)
            return kCodecReadFailed;
        bytes = source.Bytes();
    }
    std::vector<std::uint8_t> rewritten;
    if (const std::int32_t result = RewriteBytes(bytes, list, progress, rewritten); result != kCodecOk)
        return result;
    if (rewritten.empty())
        return kCodecOk;
    // A file the host has just made is empty, and the host keeps its owner and mode itself.
    if (!newHostFile) {
        struct stat own {};
        const struct stat* from = source.FileStatus();
        if (from == nullptr) {
            if (::fstat(opened.source, &own) != 0)
                return kCodecReadFailed;
            from = &own;
        }
        struct stat made {};
        // Anything already in the host's file is cut away, so no old tail outlives a shorter new file.
        if (::fstat(opened.hostFile, &made) != 0 || !S_ISREG(made.st_mode) ||
            (made.st_size != 0 && ::ftruncate(opened.hostFile, 0) != 0))
            return kCodecNotWritable;
        // The host usually gave its file the mode already; another owner is kept only where the
        // system lets us, the mode is what matters.
        if (made.st_uid != from->st_uid || made.st_gid != from->st_gid ||
            (made.st_mode & 07777) != (from->st_mode & 07777)) {
            [[maybe_unused]] const int ignored = ::fchown(opened.hostFile, from->st_uid, from->st_gid);
            if (::fchmod(opened.hostFile, from->st_mode & 07777) != 0)
                return kCodecNotWritable;
        }
    }
    std::size_t done = 0;
    while (done < rewritten.size()) {
        const ssize_t put = ::pwrite(opened.hostFile, rewritten.data() + done, rewritten.size() - done,
                                     static_cast<off_t>(done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return kCodecWriteFailed;
        done += static_cast<std::size_t>(put);
    }
    return kCodecOk;
}

} // namespace

// Decoder entries.

// The options changed: read "ExifRotate" again now instead of within the next second.
QXM_EXPORT void ReloadOptions()
{
    g_exifRotateReadAt.store(-1);
    IsExifRotateOn();
}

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
    FillDecoderInfo(g_decoderInfo);
    *info = &g_decoderInfo;
    return 0;
}

QXM_EXPORT std::int32_t IDP_GetError(std::uint32_t code, char* buffer, std::uint32_t size)
{
    return CopyCodecErrorText(code, buffer, size);
}

QXM_EXPORT std::int32_t IDP_GetSupportedMetadata(std::uint32_t formatId, std::int32_t* count, const GUID** kinds)
{
    return AnswerKinds(SupportedKinds(formatId), count, kinds);
}

QXM_EXPORT std::int32_t IDP_OpenImageW(const ImageOpenRecord* record, PlugInHandle* handle)
{
    if (record == nullptr || handle == nullptr)
        return kCodecBadArgument;
    *handle = nullptr;
    return Guarded([&] {
        auto image = std::make_unique<OpenImage>();
        if (const std::int32_t result = image->source.Open(*record); result != kCodecOk)
            return result;
        image->decoder = CreateDecoderFor(image->source.Bytes(), &image->formatId);
        if (image->decoder == nullptr)
            return static_cast<std::int32_t>(kCodecNotThisFormat);
        if (const std::int32_t result = image->decoder->Open(image->source.Bytes()); result != kCodecOk)
            return result;
        // JPEG pages are stored as the camera held them; with "ExifRotate" on they are delivered
        // upright (other formats are turned by the host).
        if (image->formatId == kJpegFormat && IsExifRotateOn()) {
            image->autoRotated = true;
            MetadataBlocks blocks;
            if (image->decoder->GetMetadata(0, blocks) == kCodecOk)
                image->orientation = ExifOrientation(blocks.exif);
        }
        *handle = image.release();
        return static_cast<std::int32_t>(kCodecOk);
    });
}

QXM_EXPORT std::int32_t IDP_CloseImage(PlugInHandle handle)
{
    delete ImageOf(handle);
    return 0;
}

QXM_EXPORT std::int32_t IDP_GetImageInfo(PlugInHandle handle, ImageInfoRecord* info)
{
    OpenImage* image = ImageOf(handle);
    if (image == nullptr || info == nullptr)
        return kCodecBadArgument;
    return Guarded([&] {
        const bool wantsKinds = (info->flags & IMAGE_INFO_KIND_LIST) != 0;
        PageInfo page;
        if (const std::int32_t result = image->decoder->GetPageInfo(0, page); result != kCodecOk)
            return result;
        std::memset(info, 0, sizeof *info);
        info->formatId = image->formatId;
        const bool swap = SwapsSides(image->orientation);
        info->width = swap ? page.height : page.width;
        info->height = swap ? page.width : page.height;
        info->bitsPerChannel = page.bitsPerChannel;
        info->samplesPerPixel = page.samplesPerPixel;
        info->pageCount = image->decoder->PageCount();
        // Bit 1: the pages are separate pictures, so "all pages" goes on past the first.
        if (info->pageCount > 1)
            info->flags |= 0x1;
        MetadataBlocks blocks;
        if (wantsKinds && image->decoder->GetMetadata(0, blocks) == kCodecOk) {
            const std::vector<GUID> kinds = KindsOfBlocks(blocks);
            info->kinds = GlobalKindList(kinds);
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
    OpenImage* image = ImageOf(handle);
    if (image == nullptr || record == nullptr)
        return kCodecBadArgument;
    return Guarded([&] {
        if (pageIndex >= static_cast<std::uint32_t>(image->decoder->PageCount()))
            return static_cast<std::int32_t>(kCodecNoSuchPage);
        const auto page = static_cast<std::int32_t>(pageIndex);
        PageInfo info;
        if (const std::int32_t result = image->decoder->GetPageInfo(page, info); result != kCodecOk)
            return result;
        std::vector<GUID> kinds;
        MetadataBlocks blocks;
        if ((record->flags & PAGE_INFO_KIND_LIST) && image->decoder->GetMetadata(page, blocks) == kCodecOk)
            kinds = KindsOfBlocks(blocks);
        if (SwapsSides(image->orientation))
            std::swap(info.width, info.height);
        FillPageRecord(info, kinds, record);
        return static_cast<std::int32_t>(kCodecOk);
    });
}

QXM_EXPORT std::int32_t IDP_PageDecode(PlugInHandle handle, const PageDecodeInput* input, PageDecodeOutput* output)
{
    OpenImage* image = ImageOf(handle);
    if (image == nullptr || input == nullptr || output == nullptr)
        return kCodecBadArgument;
    std::memset(output, 0, sizeof *output);
    return Guarded([&] {
        if (input->pageIndex < 0 || input->pageIndex >= image->decoder->PageCount())
            return static_cast<std::int32_t>(kCodecNoSuchPage);
        DibBuffer dib(GlobalDibAllocator());
        std::int32_t result = kCodecUnsupported;
        // The wanted size is the upright picture's; the stored one has its sides the other way.
        const bool swap = SwapsSides(image->orientation);
        const std::int32_t width = swap ? input->height : input->width;
        const std::int32_t height = swap ? input->width : input->height;
        if (input->flags & PAGE_DECODE_INPUT_OPTION)
            result = image->decoder->DecodeEmbeddedThumbnail(input->pageIndex, width, height, dib);
        if (result != kCodecOk)
            result = image->decoder->DecodePage(input->pageIndex, width, height, dib);
        if (result != kCodecOk)
            return result;
        if (image->orientation > 1) {
            if (!TurnUpright(dib, image->orientation))
                return static_cast<std::int32_t>(kCodecNoMemory);
            output->flags |= 0x8;
        }
        output->packedDib = DetachGlobalDib(dib);
        return static_cast<std::int32_t>(kCodecOk);
    });
}

// 0: the pages come upright (the host must not turn them again); 1: as the file stores them.
QXM_EXPORT std::int32_t IDP_IsAutoRotated(PlugInHandle handle)
{
    const OpenImage* image = ImageOf(handle);
    return image != nullptr && image->autoRotated ? 0 : 1;
}

QXM_EXPORT std::int32_t IDP_GetMetadataList(PlugInHandle handle, std::uint32_t page, std::uint32_t, std::uint64_t,
                                            MD_MetadataList* list)
{
    OpenImage* image = ImageOf(handle);
    if (image == nullptr || list == nullptr)
        return kCodecBadArgument;
    return Guarded([&] {
        if (page >= static_cast<std::uint32_t>(image->decoder->PageCount()))
            return static_cast<std::int32_t>(kCodecNoSuchPage);
        MetadataBlocks blocks;
        if (const std::int32_t result = image->decoder->GetMetadata(static_cast<std::int32_t>(page), blocks);
            result != kCodecOk)
            return result;
        AddBlocksToList(blocks, image->source.Bytes(), list);
        return static_cast<std::int32_t>(kCodecOk);
    });
}

QXM_EXPORT std::int32_t IDP_GetColorProfileW(PlugInHandle handle, const ColorProfileRequest* request)
{
    OpenImage* image = ImageOf(handle);
    if (image == nullptr || request == nullptr || request->fileName == nullptr)
        return kCodecBadArgument;
    return Guarded([&] { return WriteEmbeddedColorProfile(*image->decoder, request->fileName); });
}

// Encoder entries.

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
    FillEncoderInfo(g_encoderInfo);
    *info = &g_encoderInfo;
    return 0;
}

QXM_EXPORT std::int32_t IEP_GetError(std::uint32_t code, char* buffer, std::uint32_t size)
{
    return IDP_GetError(code, buffer, size);
}

QXM_EXPORT std::int32_t IEP_GetDefaultEncodeParams(std::uint32_t formatId, std::int32_t* size, void* buffer)
{
    if (size == nullptr || !IsEncoderFormat(formatId))
        return kCodecBadArgument;
    if (buffer == nullptr) {
        *size = sizeof(ZelStdEncodeParams);
        return 0;
    }
    if (*size < static_cast<std::int32_t>(sizeof(ZelStdEncodeParams)))
        return kCodecBadArgument;
    const ZelStdEncodeParams defaults = DefaultEncodeParams();
    std::memcpy(buffer, &defaults, sizeof defaults);
    return 0;
}

QXM_EXPORT std::int32_t IEP_GetValidPixelFormats(std::uint32_t formatId, const void*, std::int32_t* count,
                                                 std::uint32_t* formats)
{
    if (count == nullptr || formats == nullptr)
        return kCodecBadArgument;
    const std::span<const std::uint32_t> valid = ValidPixelFormats(formatId);
    if (valid.empty())
        return kCodecBadArgument;
    const auto n = std::min<std::size_t>(valid.size(), static_cast<std::size_t>(std::max(*count, 0)));
    std::copy_n(valid.begin(), n, formats);
    *count = static_cast<std::int32_t>(n);
    return 0;
}

QXM_EXPORT std::int32_t IEP_ImageEncodeStartW(std::int32_t, const EncodeStartRecord* start, const EncodeInformation*,
                                              PlugInHandle* job)
{
    if (start == nullptr || start->fileName == nullptr || job == nullptr)
        return kCodecBadArgument;
    *job = nullptr;
    return Guarded([&] {
        auto encodeJob = std::make_unique<EncodeJob>();
        encodeJob->encoder = CreateEncoderFor(start->formatId);
        encodeJob->formatId = start->formatId;
        if (encodeJob->encoder == nullptr)
            return static_cast<std::int32_t>(kCodecUnsupported);
        // The host names a temporary file of its own, which it syncs and moves into place.
        encodeJob->encoder->SetHostTemporary(true);
        if (const std::int32_t result = encodeJob->encoder->Start(PathFromWide(start->fileName)); result != kCodecOk)
            return result;
        *job = encodeJob.release();
        return static_cast<std::int32_t>(kCodecOk);
    });
}

QXM_EXPORT std::int32_t IEP_ImageEncodePageW(PlugInHandle handle, std::int32_t, const void* params,
                                             const EncodeImageRecord* image, const ProgressPair* progress)
{
    auto* job = static_cast<EncodeJob*>(handle);
    if (job == nullptr)
        return kCodecBadArgument;
    return Guarded([&] {
        if (job->pages > 0 && !job->encoder->MultiPage())
            return static_cast<std::int32_t>(kCodecUnsupported);
        const std::int32_t result = WritePage(*job, params, image, progress);
        if (result == kCodecOk)
            ++job->pages;
        return result;
    });
}

QXM_EXPORT std::int32_t IEP_ImageEncodeFinish(PlugInHandle handle, const ProgressPair*)
{
    std::unique_ptr<EncodeJob> job(static_cast<EncodeJob*>(handle));
    if (job == nullptr)
        return kCodecBadArgument;
    return Guarded([&] { return job->encoder->Finish(); });
}

QXM_EXPORT std::int32_t IEP_ImageEncodeW(const EncodeStartRecord* start, const void* params,
                                         const EncodeInformation* info, const EncodeImageRecord* image,
                                         const ProgressPair* progress)
{
    PlugInHandle job = nullptr;
    if (const std::int32_t result = IEP_ImageEncodeStartW(1, start, info, &job); result != kCodecOk)
        return result;
    const std::int32_t result = IEP_ImageEncodePageW(job, 0, params, image, progress);
    if (result != kCodecOk) {
        // Dropping the job leaves the host's temporary file to the host, which removes it.
        delete static_cast<EncodeJob*>(job);
        return result;
    }
    return IEP_ImageEncodeFinish(job, progress);
}

QXM_EXPORT std::int32_t IEP_SetMetadataListW(const char16_t* path, std::uint32_t flags, MD_MetadataList* list,
                                             const ProgressPair* progress)
{
    if (path == nullptr || path[0] == 0 || list == nullptr)
        return kCodecBadArgument;
    const std::u16string_view file(path);
    std::u16string_view hostFile;
    if ((flags & SET_METADATA_TO_HOST_FILE) != 0) {
        hostFile = std::u16string_view(path + file.size() + 1);
        if (hostFile.empty())
            return kCodecBadArgument;
    }
    return Guarded([&] {
        return RewriteFileMetadata(PathFromWide(path), list, progress,
                                   hostFile.empty() ? std::filesystem::path() : PathFromWide(hostFile.data()));
    });
}

QXM_EXPORT std::int32_t IEP_SetMetadataListOpened(const SetMetadataOpenedRecord* record, MD_MetadataList* list,
                                                  const ProgressPair* progress)
{
    if (record == nullptr || record->size < SET_METADATA_OPENED_FIRST_SIZE || record->source < 0 ||
        record->hostFile < 0 || list == nullptr)
        return kCodecBadArgument;
    return Guarded([&] { return RewriteOpenedFileMetadata(*record, list, progress); });
}

QXM_EXPORT std::int32_t IEP_SetMetadataList(const char* path, std::uint32_t, MD_MetadataList* list,
                                            const ProgressPair* progress)
{
    if (path == nullptr || path[0] == 0 || list == nullptr)
        return kCodecBadArgument;
    return Guarded([&] { return RewriteFileMetadata(std::filesystem::path(path), list, progress); });
}

QXM_EXPORT std::int32_t IEP_GetSupportedMetadata(std::uint32_t formatId, std::int32_t* count, const GUID** kinds)
{
    return IDP_GetSupportedMetadata(formatId, count, kinds);
}

QXM_EXPORT std::int32_t IEP_GetNativelySupportedMetadata(std::uint32_t formatId, std::int32_t* count,
                                                         const GUID** kinds)
{
    return AnswerKinds(NativeKinds(formatId), count, kinds);
}

// The lossless JPEG transform the host looks up by name: non-zero when a complete JPEG file stands
// at the destination, 0 when none was written (no perfect transform exists, or the source is
// damaged). The work is one call, so there is no progress to report.
QXM_EXPORT std::int32_t JPEGTransW(const char16_t* source, const char16_t* destination, std::int32_t code,
                                   PlugInProgressCallback, void*, std::int32_t)
{
    if (source == nullptr || destination == nullptr || source[0] == 0 || destination[0] == 0)
        return 0;
    return Guarded([&] { return TransformJpegFile(PathFromWide(source), PathFromWide(destination), code); }) ==
                   kCodecOk
               ? 1
               : 0;
}

QXM_EXPORT std::int32_t JPEGTrans(const char* source, const char* destination, std::int32_t code,
                                  PlugInProgressCallback, void*, std::int32_t)
{
    if (source == nullptr || destination == nullptr || source[0] == 0 || destination[0] == 0)
        return 0;
    return Guarded([&] { return TransformJpegFile(source, destination, code); }) == kCodecOk ? 1 : 0;
}
