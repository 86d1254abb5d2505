#include "qxm/IDE_ZELStd/JpegTransform.h"

#include "qxm/IDE_ZELStd/JpegCodec.h"
#include "qxm/ImageKit/ImageCodec.h"
#include "qxm/ImageKit/MetadataChains.h"
#include "qxm/ImageKit/PlugInSupport.h"

#include <fcntl.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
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

std::int32_t TransformPicture(void* handle, std::span<const std::uint8_t> jpeg, std::int32_t code,
                              std::vector<std::uint8_t>& out);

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
            const std::span<const std::uint8_t> block(&file[at + 4 + sizeof kExifHeader],
                                                      length - 2 - sizeof kExifHeader);
            const std::span<const std::uint8_t> thumbnail = ExifJpegThumbnail(block);
            std::vector<std::uint8_t> turned;
            if (thumbnail.empty() || TransformPicture(handle, thumbnail, code, turned) != kCodecOk)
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

// The IJG quality (1 to 100) whose luminance table comes closest to the file's first table, so
// that a picture encoded again keeps the file's quality; 90 when the file has no table.
int EstimateQuality(std::span<const JpegSegment> segments)
{
    static constexpr int kLuminance[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                           14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                           18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                           49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    long fileSum = -1;
    for (const JpegSegment& segment : segments) {
        if (segment.marker != 0xDB)
            continue;
        const std::span<const std::uint8_t> tables = segment.payload;
        for (std::size_t at = 0; at < tables.size();) {
            const bool wide = (tables[at] >> 4) != 0;
            const int id = tables[at] & 0x0F;
            const std::size_t size = wide ? 128 : 64;
            if (at + 1 + size > tables.size())
                break;
            if (id == 0 && fileSum < 0) {
                fileSum = 0;
                for (std::size_t i = 0; i < 64; ++i)
                    fileSum += wide ? (tables[at + 1 + 2 * i] << 8) | tables[at + 2 + 2 * i] : tables[at + 1 + i];
            }
            at += 1 + size;
        }
    }
    if (fileSum < 0)
        return 90;
    // The table's sum grows steadily as the quality falls: the nearest sum is the quality.
    int best = 90;
    long bestDistance = std::numeric_limits<long>::max();
    for (int quality = 100; quality >= 1; --quality) {
        const long scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
        long sum = 0;
        for (const int value : kLuminance)
            sum += std::clamp((value * scale + 50) / 100, 1L, 255L);
        const long distance = std::labs(sum - fileSum);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = quality;
        }
    }
    return best;
}

// Where the pixel at (x, y) of the transformed picture comes from in a width by height source.
void SourceOf(std::int32_t code, int width, int height, int x, int y, int& sx, int& sy)
{
    switch (code) {
    case 1: sx = width - 1 - x, sy = y; break;
    case 2: sx = x, sy = height - 1 - y; break;
    case 3: sx = y, sy = x; break;
    case 4: sx = width - 1 - y, sy = height - 1 - x; break;
    case 5: sx = y, sy = height - 1 - x; break;
    case 6: sx = width - 1 - x, sy = height - 1 - y; break;
    case 7: sx = width - 1 - y, sy = x; break;
    default: sx = x, sy = y; break;
    }
}

// The file's header segments that describe the picture rather than its coding (APPn and COM),
// followed by the coding of the encoded file. The encoder's own Adobe segment stays, as it tells
// how its colours were coded; its JFIF segment gives way to the file's (or to none, as the file had).
std::vector<std::uint8_t> WithMarkersOf(std::span<const std::uint8_t> original, std::span<const std::uint8_t> encoded)
{
    const auto isApp = [](std::uint8_t marker) { return marker >= 0xE0 && marker <= 0xEF; };
    const auto isAdobe = [](const JpegSegment& s) {
        return s.marker == 0xEE && s.payload.size() >= 5 && std::memcmp(s.payload.data(), "Adobe", 5) == 0;
    };
    const auto append = [](std::vector<std::uint8_t>& out, const JpegSegment& s) {
        const std::size_t length = s.payload.size() + 2;
        out.insert(out.end(),
                   {0xFF, s.marker, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
        out.insert(out.end(), s.payload.begin(), s.payload.end());
    };
    const std::vector<JpegSegment> kept = JpegHeaderSegments(original);
    const std::vector<JpegSegment> coded = JpegHeaderSegments(encoded);
    std::vector<std::uint8_t> out = {0xFF, 0xD8};
    for (const JpegSegment& s : kept)
        if ((isApp(s.marker) || s.marker == 0xFE) && !isAdobe(s))
            append(out, s);
    const std::uint8_t* end = encoded.data() + 2;
    for (const JpegSegment& s : coded) {
        if (!(isApp(s.marker) && !isAdobe(s)) && s.marker != 0xFE)
            append(out, s);
        end = s.payload.data() + s.payload.size();
    }
    out.insert(out.end(), end, encoded.data() + encoded.size());
    return out;
}

// The picture decoded, transformed and encoded again at the file's quality and sampling (turned
// with it), for a transform whose partial edge blocks cannot be moved whole. Every pixel is kept;
// the cost is one encoding. False when the picture does not decode whole.
bool ReencodeTransformed(void* transformHandle, std::span<const std::uint8_t> jpeg, std::int32_t code, int width,
                         int height, int subsampling, int colorspace, std::vector<std::uint8_t>& out)
{
    const int format = colorspace == TJCS_GRAY                                ? TJPF_GRAY
                       : (colorspace == TJCS_CMYK || colorspace == TJCS_YCCK) ? TJPF_CMYK
                                                                              : TJPF_RGB;
    const std::size_t channels = static_cast<std::size_t>(tjPixelSize[format]);
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Two copies of the picture are held: a header claiming more than a gigapixel is not believed.
    if (width <= 0 || height <= 0 || pixels > (std::size_t{1} << 30))
        return false;
    // Left unfilled until the decoder writes it: a header that lies about its size costs no memory
    // before its data fails.
    const auto decoded = std::make_unique_for_overwrite<std::uint8_t[]>(pixels * channels);
    // The transform handle decompresses too; a warning means damage, never a picture with grey blocks.
    const int flags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS | TJFLAG_ACCURATEDCT;
    if (tjDecompress2(transformHandle, jpeg.data(), static_cast<unsigned long>(jpeg.size()), decoded.get(), width, 0,
                      height, format, flags) != 0)
        return false;
    const bool swapped = code == 3 || code == 4 || code == 5 || code == 7;
    const int newWidth = swapped ? height : width;
    const int newHeight = swapped ? width : height;
    const auto turned = std::make_unique_for_overwrite<std::uint8_t[]>(pixels * channels);
    for (int y = 0; y < newHeight; ++y)
        for (int x = 0; x < newWidth; ++x) {
            int sx = 0, sy = 0;
            SourceOf(code, width, height, x, y, sx, sy);
            std::memcpy(&turned[(static_cast<std::size_t>(y) * newWidth + x) * channels],
                        &decoded[(static_cast<std::size_t>(sy) * width + sx) * channels], channels);
        }
    int sampling = subsampling >= 0 && subsampling < TJ_NUMSAMP ? subsampling : TJSAMP_444;
    if (format == TJPF_GRAY)
        sampling = TJSAMP_GRAY;
    else if (swapped && sampling == TJSAMP_422)
        sampling = TJSAMP_440;
    else if (swapped && sampling == TJSAMP_440)
        sampling = TJSAMP_422;
    else if (swapped && sampling == TJSAMP_411)
        sampling = TJSAMP_444; // its turned form is no sampling the encoder offers
    const std::vector<JpegSegment> segments = JpegHeaderSegments(jpeg);
    bool progressive = false;
    for (const JpegSegment& s : segments)
        progressive = progressive || s.marker == 0xC2;
    const std::unique_ptr<void, TurboHandleRelease> compressor(tjInitCompress());
    if (!compressor)
        return false;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const int result =
        tjCompress2(compressor.get(), turned.get(), newWidth, 0, newHeight, format, &buffer, &size, sampling,
                    EstimateQuality(segments), TJFLAG_ACCURATEDCT | (progressive ? TJFLAG_PROGRESSIVE : 0));
    const std::unique_ptr<unsigned char, TurboBufferRelease> owned(buffer);
    if (result != 0 || buffer == nullptr || size == 0)
        return false;
    out = WithMarkersOf(jpeg, std::span<const std::uint8_t>(buffer, size));
    return true;
}

// The picture transformed: its blocks rearranged where they can be moved whole, else decoded,
// transformed and encoded again.
std::int32_t TransformPicture(void* handle, std::span<const std::uint8_t> jpeg, std::int32_t code,
                              std::vector<std::uint8_t>& out)
{
    // Know the picture before touching it: a header that does not parse is no JPEG at all.
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(handle, jpeg.data(), static_cast<unsigned long>(jpeg.size()), &width, &height, &subsampling,
                            &colorspace) != 0)
        return kCodecCorrupt;
    if (!RunTransform(handle, jpeg, code, TJXOPT_PERFECT, out)) {
        out.clear();
        // Only the size decides whether a perfect transform exists; anything else is damage.
        const int sampling = subsampling >= 0 && subsampling < TJ_NUMSAMP ? subsampling : 0;
        const bool raggedColumns = width % tjMCUWidth[sampling] != 0;
        const bool shortRows = height % tjMCUHeight[sampling] != 0;
        // Which edge each transform must move whole: 1 the right, 2 the bottom.
        static constexpr int kEdges[kJpegTransformLast + 1] = {0, 1, 2, 0, 3, 2, 3, 1};
        const bool edges = ((kEdges[code] & 1) != 0 && raggedColumns) || ((kEdges[code] & 2) != 0 && shortRows);
        if (!edges)
            return kCodecCorrupt;
        // Most camera pictures are no whole number of blocks on some side: rather than cut that
        // edge off, the picture is encoded again, whole.
        if (!ReencodeTransformed(handle, jpeg, code, width, height, subsampling, colorspace, out))
            return kCodecCorrupt;
    }
    return kCodecOk;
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
    if (const std::int32_t result = TransformPicture(handle.get(), jpeg, code, out); result != kCodecOk) {
        out.clear();
        return result;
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
