#include "qxm/IDE_ZELStd/JpegTransform.h"

#include "qxm/ImageKit/ImageCodec.h"
#include "qxm/ImageKit/MetadataChains.h"
#include "qxm/ImageKit/PlugInSupport.h"

#include <fcntl.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace orquil::qxm {

namespace {

struct TurboHandleRelease {
    void operator()(void* handle) const { tjDestroy(handle); }
};
struct TurboBufferRelease {
    void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

// One transform of the bytes by libjpeg-turbo; false when it cannot be made with these options.
bool RunTransform(void* handle, std::span<const std::uint8_t> jpeg, std::int32_t code, int options,
                  std::vector<std::uint8_t>& out)
{
    tjtransform transform{};
    transform.op = code;
    transform.options = options;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // A warning (cut or damaged data) stops the transform: it would otherwise fill the missing
    // blocks with grey and succeed.
    const int flags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;
    const int result =
        tjTransform(handle, jpeg.data(), static_cast<unsigned long>(jpeg.size()), 1, &buffer, &size, &transform, flags);
    const std::unique_ptr<unsigned char, TurboBufferRelease> owned(buffer);
    if (result != 0 || buffer == nullptr || size == 0)
        return false;
    out.assign(buffer, buffer + size);
    return true;
}

// The transformed file with the EXIF thumbnail turned the same way, so that it shows what the
// picture now shows. A thumbnail that cannot be turned is left as it was.
void TurnExifThumbnail(void* handle, std::int32_t code, std::vector<std::uint8_t>& file)
{
    static constexpr std::uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
    std::size_t at = 2;
    while (at + 4 <= file.size() && file[at] == 0xFF && file[at + 1] != 0xDA && file[at + 1] != 0xD9) {
        const std::size_t length = (std::size_t{file[at + 2]} << 8) | file[at + 3];
        if (length < 2 || at + 2 + length > file.size())
            return;
        if (file[at + 1] == 0xE1 && length >= 2 + sizeof kExifHeader &&
            std::memcmp(&file[at + 4], kExifHeader, sizeof kExifHeader) == 0) {
            const std::span<const std::uint8_t> block(&file[at + 4 + sizeof kExifHeader], length - 2 - sizeof kExifHeader);
            const std::span<const std::uint8_t> thumbnail = ExifJpegThumbnail(block);
            std::vector<std::uint8_t> turned;
            if (thumbnail.empty() || !(RunTransform(handle, thumbnail, code, TJXOPT_PERFECT, turned) ||
                                       RunTransform(handle, thumbnail, code, TJXOPT_TRIM, turned)))
                return;
            const std::vector<std::uint8_t> newBlock = ExifBlockWithJpegThumbnail(block, turned);
            const std::size_t newLength = 2 + sizeof kExifHeader + newBlock.size();
            if (newBlock.empty() || newLength > 0xFFFF)
                return;
            std::vector<std::uint8_t> segment = {0xFF, 0xE1, static_cast<std::uint8_t>(newLength >> 8),
                                                 static_cast<std::uint8_t>(newLength)};
            segment.insert(segment.end(), std::begin(kExifHeader), std::end(kExifHeader));
            segment.insert(segment.end(), newBlock.begin(), newBlock.end());
            file.erase(file.begin() + static_cast<std::ptrdiff_t>(at),
                       file.begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
            file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), segment.begin(), segment.end());
            return;
        }
        at += 2 + length;
    }
}

} // namespace

std::int32_t TransformJpeg(std::span<const std::uint8_t> jpeg, std::int32_t code, std::vector<std::uint8_t>& out)
{
    out.clear();
    if (code < 0 || code > kJpegTransformLast || jpeg.empty())
        return kCodecBadArgument;
    const std::unique_ptr<void, TurboHandleRelease> handle(tjInitTransform());
    if (!handle)
        return kCodecNoMemory;
    // Know the picture before touching it: a header that does not parse is no JPEG at all.
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(handle.get(), jpeg.data(), static_cast<unsigned long>(jpeg.size()), &width, &height,
                            &subsampling, &colorspace) != 0)
        return kCodecCorrupt;
    if (!RunTransform(handle.get(), jpeg, code, TJXOPT_PERFECT, out)) {
        out.clear();
        // Only the size decides whether a perfect transform exists; anything else is damage.
        const int sampling = subsampling >= 0 && subsampling < TJ_NUMSAMP ? subsampling : 0;
        const bool raggedColumns = width % tjMCUWidth[sampling] != 0;
        const bool shortRows = height % tjMCUHeight[sampling] != 0;
        // Which edge each transform must move whole: 1 the right, 2 the bottom.
        static constexpr int kEdges[kJpegTransformLast + 1] = {0, 1, 2, 0, 3, 2, 3, 1};
        const bool edges = ((kEdges[code] & 1) != 0 && raggedColumns) || ((kEdges[code] & 2) != 0 && shortRows);
        return edges ? kCodecUnsupported : kCodecCorrupt;
    }
    TurnExifThumbnail(handle.get(), code, out);
    return kCodecOk;
}

std::int32_t TransformJpegFile(const std::filesystem::path& source, const std::filesystem::path& destination,
                               std::int32_t code)
{
    if (source.empty() || destination.empty())
        return kCodecBadArgument;
    const std::u16string name = WideFromPath(source);
    ImageOpenRecord record{};
    record.name = name.c_str();
    SourceBytes bytes;
    if (bytes.Open(record) != kCodecOk)
        return kCodecReadFailed;
    std::vector<std::uint8_t> transformed;
    if (const std::int32_t result = TransformJpeg(bytes.Bytes(), code, transformed); result != kCodecOk)
        return result;
    // A fresh name (the host's temporary) holds nothing to protect: the file is written there
    // directly, and whoever moves it to its real name makes it durable. An existing file is
    // replaced whole through a temporary file beside it.
    const int fd = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST)
        return kCodecNotWritable;
    if (fd >= 0) {
        std::size_t written = 0;
        while (written < transformed.size()) {
            const ssize_t step = ::write(fd, transformed.data() + written, transformed.size() - written);
            if (step < 0 && errno == EINTR)
                continue;
            if (step <= 0)
                break;
            written += static_cast<std::size_t>(step);
        }
        const bool closed = ::close(fd) == 0;
        if (written == transformed.size() && closed)
            return kCodecOk;
        // A cut file never stands at the destination.
        ::unlink(destination.c_str());
        return kCodecWriteFailed;
    }
    SafeFileWriter writer;
    if (!writer.Open(destination))
        return kCodecNotWritable;
    if (!writer.Write(transformed.data(), transformed.size()) || !writer.Commit())
        return kCodecWriteFailed;
    return kCodecOk;
}

} // namespace orquil::qxm
