// The entry points of IDE_ZELStd.qxm: the image decoder (IDP_) and image encoder (IEP_) kinds
// over the codecs of this folder.

#include "qxm/IDE_ZELStd/StdFormats.h"

#include "qxm/ImageKit/MetadataChains.h"
#include "qxm/ImageKit/PlugInSupport.h"
#include "qxm/common/FileVersionNote.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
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
};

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
    if ((image->flags & ENCODE_IMAGE_HAS_METADATA) && image->metadata != nullptr)
        metadata = BlocksFromList(image->metadata);
    const std::int32_t result = job.encoder->AddPage(PageFrom(*image, &metadata), OptionsFrom(params));
    if (result == kCodecOk && progress != nullptr && progress->callback != nullptr &&
        progress->callback(progress->context, 1, 1) == 0)
        return kCodecCancelled;
    return result;
}

// Replaces the metadata of an existing file; the new file takes the old one's place only once it
// is whole, so a failure or a cancel leaves the file as it was.
std::int32_t RewriteFileMetadata(const std::filesystem::path& path, MD_MetadataList* list, const ProgressPair* progress)
{
    if (::access(path.c_str(), F_OK) != 0)
        return kCodecReadFailed;
    // In place means the file's own permission counts, not only the folder's.
    if (::access(path.c_str(), W_OK) != 0)
        return kCodecNotWritable;
    // The file is read through the same mapping the decoders use.
    const std::u16string name = path.u16string();
    ImageOpenRecord record{};
    record.name = name.c_str();
    SourceBytes source;
    if (source.Open(record) != kCodecOk)
        return kCodecReadFailed;
    const std::span<const std::uint8_t> file = source.Bytes();
    std::uint32_t formatId = kNoFormatId;
    if (CreateDecoderFor(file, &formatId) == nullptr)
        return kCodecNotThisFormat;
    std::vector<std::uint8_t> rewritten;
    if (const std::int32_t result = RewriteMetadataFor(formatId, file, BlocksFromList(list), rewritten);
        result != kCodecOk)
        return result;
    if (progress != nullptr && progress->callback != nullptr && progress->callback(progress->context, 1, 1) == 0)
        return kCodecCancelled;
    if (std::ranges::equal(rewritten, file))
        return kCodecOk;
    SafeFileWriter writer;
    if (!writer.Open(path) || !writer.KeepModeOf(path))
        return kCodecNotWritable;
    if (!writer.Write(rewritten.data(), rewritten.size()) || !writer.Commit())
        return kCodecWriteFailed;
    return kCodecOk;
}

} // namespace

// Decoder entries.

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
        info->width = page.width;
        info->height = page.height;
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
        if (input->flags & PAGE_DECODE_INPUT_OPTION)
            result = image->decoder->DecodeEmbeddedThumbnail(input->pageIndex, input->width, input->height, dib);
        if (result != kCodecOk)
            result = image->decoder->DecodePage(input->pageIndex, input->width, input->height, dib);
        if (result != kCodecOk)
            return result;
        output->packedDib = DetachGlobalDib(dib);
        return static_cast<std::int32_t>(kCodecOk);
    });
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
    return Guarded([&] {
        MetadataBlocks blocks;
        if (const std::int32_t result = image->decoder->GetMetadata(0, blocks); result != kCodecOk)
            return result;
        if (blocks.icc.empty())
            return static_cast<std::int32_t>(kCodecFailed);
        SafeFileWriter writer;
        if (!writer.Open(PathFromWide(request->fileName)) || !writer.Write(blocks.icc.data(), blocks.icc.size()) ||
            !writer.Commit())
            return static_cast<std::int32_t>(kCodecWriteFailed);
        return static_cast<std::int32_t>(kCodecOk);
    });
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
        // Dropping the job abandons the temporary file: an existing file stays as it was.
        delete static_cast<EncodeJob*>(job);
        return result;
    }
    return IEP_ImageEncodeFinish(job, progress);
}

QXM_EXPORT std::int32_t IEP_SetMetadataListW(const char16_t* path, std::uint32_t, MD_MetadataList* list,
                                             const ProgressPair* progress)
{
    if (path == nullptr || path[0] == 0 || list == nullptr)
        return kCodecBadArgument;
    return Guarded([&] { return RewriteFileMetadata(PathFromWide(path), list, progress); });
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
