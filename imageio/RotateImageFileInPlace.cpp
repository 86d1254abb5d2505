#include "imageio/RotateImageFileInPlace.h"
#include "imageio/EncodeRecord.h"

#include "imageio/COriginalsController.h"
#include "imageio/EncodeParams.h"
#include "imageio/FileBeside.h"
#include "imageio/FileMetadataWriter.h"
#include "imageio/Image.h"
#include "imageio/ImageEncoder.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/RotateDIB.h"
#include "imaging/filters/adjust/CFreeAngleRotate.h"
#include "metadata/CMetadataItem.h"
#include "metadata/CMetadataList.h"
#include "metadata/ExifMetadata.h"
#include "platform/base/FileAttributes.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"
#include "platform/kernel/Timing.h"
#include "platform/lang/LanguageBundle.h"
#include "plugins/IE_PlugIn.h"
#include "plugins/PlugInGuard.h"
#include "plugins/PlugInManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>

namespace {

constexpr std::uint16_t kOrientationTag = 274;
constexpr std::uint16_t kSoftwareTag = 305;
constexpr std::uint16_t kDateTimeTag = 306;
constexpr std::uint16_t kSubSecTimeTag = 37520;
constexpr std::uint16_t kPixelXDimensionTag = 40962;
constexpr std::uint16_t kPixelYDimensionTag = 40963;
constexpr UINT kSoftwareText = 1034;
constexpr int kReplaceAttempts = 20;
constexpr DWORD kReplacePauseMs = 100;

using JpegTransWide = std::int32_t (*)(const char16_t*, const char16_t*, std::int32_t, PlugInProgressCallback, void*,
                                       std::int32_t);
using JpegTransNarrow = std::int32_t (*)(const char*, const char*, std::int32_t, PlugInProgressCallback, void*,
                                         std::int32_t);

struct ChainRelease {
    void operator()(ExifMetadataItem* chain) const { FreeExifChain(chain); }
};
using Chain = std::unique_ptr<ExifMetadataItem, ChainRelease>;

/// Removes the new file unless it was put in place.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string path) : m_path(std::move(path)) {}
    ~TemporaryFile()
    {
        if (!m_kept && !m_path.empty())
            ::unlink(m_path.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const std::string& Path() const { return m_path; }
    std::u16string WidePath() const { return orquil::text::Utf8ToUtf16(m_path); }
    void Keep() { m_kept = true; }

private:
    std::string m_path;
    bool m_kept = false;
};

ExifMetadataItem* NewElement(std::uint16_t tag, std::uint16_t type, std::uint32_t count)
{
    auto* element = static_cast<ExifMetadataItem*>(std::calloc(1, sizeof(ExifMetadataItem)));
    if (element == nullptr)
        return nullptr;
    element->tag = tag;
    element->type = type;
    element->count = count;
    return element;
}

/// A pixel dimension element of the tag's own type (SHORT or LONG).
ExifMetadataItem* MakeDimension(std::uint16_t tag, std::uint16_t type, int value)
{
    ExifMetadataItem* element = NewElement(tag, type == 3 ? 3 : 4, 1);
    if (element == nullptr)
        return nullptr;
    if (element->type == 3) {
        const auto shortValue = static_cast<std::uint16_t>(value);
        std::memcpy(element->value.inlineBytes, &shortValue, sizeof shortValue);
    } else {
        const auto longValue = static_cast<std::uint32_t>(value);
        std::memcpy(element->value.inlineBytes, &longValue, sizeof longValue);
    }
    return element;
}

/// Prepends the element to the chain; false when it could not be made.
bool Push(Chain& chain, ExifMetadataItem* element)
{
    if (element == nullptr)
        return false;
    element->next = chain.release();
    chain.reset(element);
    return true;
}

/// The changes every turn makes: orientation 1 and the turned size, each where the page has the tag.
bool AddTurnChanges(Chain& changes, ExifMetadata* exif, int width, int height, RotateImageFileResult& result)
{
    if (exif == nullptr)
        return true;
    if (exif->FindItem(kOrientationTag) != nullptr) {
        if (!Push(changes, MakeExifShort(kOrientationTag, 1)))
            return false;
        result.orientationReset = true;
    }
    const ExifMetadataItem* x = exif->FindItem(kPixelXDimensionTag);
    const ExifMetadataItem* y = exif->FindItem(kPixelYDimensionTag);
    if (x != nullptr && y != nullptr && width >= 1 && height >= 1) {
        if (!Push(changes, MakeDimension(kPixelXDimensionTag, x->type, width)) ||
            !Push(changes, MakeDimension(kPixelYDimensionTag, y->type, height)))
            return false;
        result.dimensionsWritten = true;
        result.width = width;
        result.height = height;
    }
    return true;
}

/// Software, DateTime and SubSecTime of a lossless turn, which changed the file without an encoder
/// writing them.
bool AddStampChanges(Chain& changes, RotateImageFileResult& result)
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char dateTime[64];
    std::snprintf(dateTime, sizeof dateTime, "%04d:%02d:%02d %02d:%02d:%02d", now.wYear, now.wMonth, now.wDay,
                  now.wHour, now.wMinute, now.wSecond);
    const std::string subSecTime = std::to_string(now.wMilliseconds);
    result.software = orquil::lang::LoadString(kSoftwareText);
    result.dateTime = orquil::text::Utf8ToUtf16(dateTime);
    result.subSecTime = orquil::text::Utf8ToUtf16(subSecTime);
    if (!result.software.empty() && !Push(changes, MakeExifAscii(kSoftwareTag, orquil::text::Utf16ToUtf8(result.software))))
        return false;
    return Push(changes, MakeExifAscii(kDateTimeTag, dateTime)) && Push(changes, MakeExifAscii(kSubSecTimeTag, subSecTime));
}

/// Asks the encoder plug-ins, in their order, for the lossless transform; the first that answers
/// non-zero has written the whole file. Nullopt when none offers the transform.
std::optional<bool> TransformLosslessly(const std::u16string& source, const TemporaryFile& target, std::int32_t code,
                                        const RotateImageFileOptions& options)
{
    bool offered = false;
    for (IE_PlugIn* encoder : ThePlugInManager().GetEncoderPlugIns(false)) {
        if (encoder == nullptr || !encoder->IsEnabled())
            continue;
        if (!encoder->IsLoaded() && encoder->Load() != PLUGIN_LOAD_OK)
            continue;
        const auto wide = reinterpret_cast<JpegTransWide>(encoder->GetOptionalEntry("JPEGTransW"));
        const auto narrow = reinterpret_cast<JpegTransNarrow>(encoder->GetOptionalEntry("JPEGTrans"));
        if (wide == nullptr && narrow == nullptr)
            continue;
        offered = true;
        std::int32_t answer = 0;
        const std::u16string destination = target.WidePath();
        const std::string narrowSource = orquil::text::Utf16ToUtf8(source);
        const auto outcome = RunGuarded([&] {
            answer = wide != nullptr ? wide(source.c_str(), destination.c_str(), code, options.progress,
                                            options.progressContext, 0)
                                     : narrow(narrowSource.c_str(), target.Path().c_str(), code, options.progress,
                                              options.progressContext, 0);
        });
        if (outcome != GuardOutcome::Completed) {
            encoder->MarkFaulty(nullptr);
            return false;
        }
        // No perfect transform (or a damaged file): the turn fails rather than losing edge blocks
        // or quality.
        return answer != 0;
    }
    if (offered)
        return false;
    return std::nullopt;
}

/// The coded size of a JPEG file from its frame header: the size of the stored pixels, whatever
/// its orientation tag says.
bool ReadJpegFrameSize(const std::string& path, int& width, int& height)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, std::fclose);
    if (std::fgetc(file) != 0xFF || std::fgetc(file) != 0xD8)
        return false;
    for (;;) {
        int marker = std::fgetc(file);
        if (marker != 0xFF)
            return false;
        while ((marker = std::fgetc(file)) == 0xFF) {
        }
        if (marker == EOF || marker == 0xD9 || marker == 0xDA)
            return false;
        const int high = std::fgetc(file);
        const int low = std::fgetc(file);
        if (high == EOF || low == EOF)
            return false;
        const int length = (high << 8) | low;
        if (length < 2)
            return false;
        // SOF0 to SOF15, without DHT (C4), JPG (C8) and DAC (CC).
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            std::uint8_t frame[5];
            if (length < 7 || std::fread(frame, 1, sizeof frame, file) != sizeof frame)
                return false;
            height = (frame[1] << 8) | frame[2];
            width = (frame[3] << 8) | frame[4];
            return width > 0 && height > 0;
        }
        if (std::fseek(file, length - 2, SEEK_CUR) != 0)
            return false;
    }
}

/// What the transform wrote, on the disk before it takes the original's name.
bool SyncToDisk(const std::string& path)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const bool synced = ::fsync(descriptor) == 0;
    ::close(descriptor);
    return synced;
}

/// Orientation, size and the stamps written into the losslessly turned file (with keepMetadata
/// off the orientation only).
bool UpdateTurnedFileMetadata(const TemporaryFile& file, bool keepMetadata, RotateImageFileResult& result)
{
    const std::u16string path = file.WidePath();
    Chain changes;
    std::unique_ptr<MD_MetadataList, orquil::imageio::MetadataListRelease> list;
    {
        Image turned(path.c_str(), 0);
        if (turned.ReadAllPageInfo() != 0)
            return false;
        list.reset(turned.GetPageMetadataList(0));
        // The decoder reports the size upright by the old orientation, which is no longer true.
        int width = 0;
        int height = 0;
        if (!ReadJpegFrameSize(file.Path(), width, height))
            return false;
        if (!keepMetadata)
            width = height = 0;
        if (!AddTurnChanges(changes, turned.GetPageExifMetadata(0), width, height, result) ||
            (keepMetadata && !AddStampChanges(changes, result)))
            return false;
        if (!keepMetadata && !changes)
            return SyncToDisk(file.Path());
        turned.Close();
    }
    std::unique_ptr<MD_MetadataList, orquil::imageio::MetadataListRelease> fileList(list ? list.release() : CMetadataList::Create());
    MD_MetadataList* built = nullptr;
    BuildEncoderMetadata(0, fileList.get(), changes.get(), nullptr, nullptr, path, &built, 0);
    if (built == nullptr)
        return false;
    const std::unique_ptr<MD_MetadataList, orquil::imageio::MetadataListRelease> newItems(built);
    return WriteFileMetadataMerged(path.c_str(), 0, newItems.get(), nullptr, nullptr, fileList.get()) == 0;
}

/// The page turned clockwise: quarter turns exactly, any other angle by the free-angle filter with
/// bicubic sampling.
CDIBPtr TurnPixels(const CDIBPtr& pixels, std::uint32_t angle, const RotateImageFileOptions& options)
{
    if (angle == 0)
        return pixels;
    if (angle % 90 == 0)
        return RotateDIB90(pixels, static_cast<int>(angle), options.progress, options.progressContext, 0.0, 1.0);
    CFreeAngleRotateParams params;
    params.Angle = static_cast<double>(angle);
    params.Interpolation = 2;
    params.progress = options.progress;
    params.progressUser = options.progressContext;
    CFreeAngleRotate rotate;
    CDIBPtr output;
    return rotate.Apply(output, pixels, params);
}

/// Every page decoded, turned and encoded into the new file with its metadata brought up to date.
bool TransformByDecoding(Image& image, std::uint32_t angle, const TemporaryFile& target,
                         const RotateImageFileOptions& options, RotateImageFileResult& result)
{
    const int pages = std::max(image.GetPageCount(), 1);
    const std::uint32_t format = image.GetFormatCode();
    const std::unique_ptr<std::uint8_t[]> params(LoadDefaultEncodeParams(format));
    const std::u16string output = target.WidePath();
    ImageEncoder encoder;
    for (int page = 0; page < pages; ++page) {
        ImageDecodeRequest request = WholePageRequest(options.progress, options.progressContext);
        request.bitsPerPixel = 24;
        if (image.SetCurrentPage(page) != 0 || !image.Decode(request))
            return false;
        if (page == 0 && encoder.Start(format, output.c_str(), ImageEncoder::ExistingPages::Replace) != 0)
            return false;
        CDIBPtr pixels = image.GetPageAltDIB(page);
        if (!pixels.IsValid())
            pixels = CopyDIBForProcessing(image.GetPageDIB(page));
        if (!pixels.IsValid())
            return false;
        const bool turn = page == 0 || options.pages.allPages;
        const CDIBPtr turned = turn ? TurnPixels(pixels, angle, options) : pixels;
        if (!turned.IsValid())
            return false;
        std::unique_ptr<CMetadataList, orquil::imageio::MetadataListRelease> metadata(
            options.pages.keepMetadata ? image.GetPageMetadataList(page) : nullptr);
        Chain changes;
        if (turn && options.pages.keepMetadata &&
            !AddTurnChanges(changes, image.GetPageExifMetadata(page), turned->GetWidth(), turned->GetHeight(), result))
            return false;
        if (metadata && changes)
            MergeEncoderMetadata(0, metadata.get(), changes.get(), nullptr, nullptr, output, 0);
        EncodeImageRecord record = EncodeRecordOf(*turned, metadata.get());
        if (encoder.EncodePage(page, 1, &record, params.get(), options.progress, options.progressContext) != 0)
            return false;
    }
    return encoder.Finish(options.progress, options.progressContext, 0, nullptr, 0, 0, 0, nullptr) == 0;
}

/// The rename that puts the new file in place; a busy target is tried again a while.
bool RenameIntoPlace(const TemporaryFile& file, const std::string& original, const RotateImageFileOptions& options)
{
    const auto rename = options.rename != nullptr ? options.rename : ::rename;
    for (int attempt = 1;; ++attempt) {
        if (rename(file.Path().c_str(), original.c_str()) == 0)
            return true;
        if ((errno != EBUSY && errno != ETXTBSY) || attempt == kReplaceAttempts)
            return false;
        Sleep(kReplacePauseMs);
    }
}

} // namespace

std::int32_t LosslessTransformCode(std::uint32_t angle)
{
    if (angle % 90 != 0)
        return -1;
    switch (angle % 360) {
    case 90: return 5;
    case 180: return 6;
    case 270: return 7;
    default: return 0;
    }
}

namespace {

/// The turn of either road: a JPEG by the transform code, any other file (or a JPEG no plug-in
/// transforms) by decoding and turning each page clockwise by decodeAngle; without one, only the
/// lossless road is open.
RotateImageFileResult TurnFile(const std::u16string& path, std::int32_t losslessCode,
                               std::optional<std::uint32_t> decodeAngle, const RotateImageFileOptions& options)
{
    RotateImageFileResult result;
    const std::string original = orquil::text::Utf16ToUtf8(path);
    struct stat info {};
    if (::stat(original.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return result;
    // Only a name: each road makes the file there itself and fails where the folder takes none.
    TemporaryFile target(orquil::imageio::UnusedNameBeside(original));
    if (target.Path().empty())
        return result;
    {
        Image image(path.c_str(), 0);
        if (image.ReadAllPageInfo() != 0)
            return result;
        std::optional<bool> lossless;
        if (image.GetFormatCode() == MakeFormatId("JPG") && losslessCode >= 0)
            lossless = TransformLosslessly(path, target, losslessCode, options);
        if (lossless.has_value()) {
            if (!*lossless)
                return result;
            image.Close();
            // The transform writes the new name plainly; this rewrite replaces it through a synced
            // file, so what takes the original's name below is on the disk.
            if (!UpdateTurnedFileMetadata(target, options.pages.keepMetadata, result))
                return result;
            result.road = RotateRoad::Lossless;
        } else {
            if (!decodeAngle || !TransformByDecoding(image, *decodeAngle, target, options, result))
                return result;
            result.road = RotateRoad::Decoded;
        }
        image.Close();
    }
    const std::optional<FILETIME> created = GetFileCreationTime(path);
    if (options.originals != nullptr && options.originals->KeepOriginal(path, nullptr, 0) == 0)
        return result;
    // The new file carries the original's permission bits before it takes the name, so a
    // read-only file is never writable, not even for a moment.
    if (::chmod(target.Path().c_str(), info.st_mode & 07777) != 0 || !RenameIntoPlace(target, original, options))
        return result;
    target.Keep();
    if (created)
        SetFileCreationTime(path, *created);
    result.done = true;
    return result;
}

} // namespace

RotateImageFileResult RotateImageFileInPlace(const std::u16string& path, std::uint32_t angle,
                                             const RotateImageFileOptions& options)
{
    // A free angle has no lossless road: even a JPEG is decoded and turned.
    return TurnFile(path, LosslessTransformCode(angle), angle % 360, options);
}

std::int32_t UprightTransformCode(int orientation)
{
    static constexpr std::int32_t kCodes[9] = {-1, 0, 1, 6, 2, 3, 5, 4, 7};
    return orientation >= 1 && orientation <= 8 ? kCodes[orientation] : -1;
}

RotateImageFileResult TurnJpegUprightInPlace(const std::u16string& path, int orientation,
                                             const RotateImageFileOptions& options)
{
    const std::int32_t code = UprightTransformCode(orientation);
    if (code < 0)
        return {};
    {
        Image probe(path.c_str(), 0);
        if (probe.ReadAllPageInfo() != 0 || probe.GetFormatCode() != MakeFormatId("JPG"))
            return {};
    }
    return TurnFile(path, code, std::nullopt, options);
}
