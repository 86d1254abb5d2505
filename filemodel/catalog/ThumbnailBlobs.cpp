/*
 * Turns stored thumbnail blobs into pixel buffers and back, and scales thumbnails to a box. The
 * format value picks the route: packed bitmaps pass through global memory blocks, while PNG and
 * JPEG use a decoder plug-in one way and an encoder writing to a scratch file the other way. Each
 * route checks its result before assigning the output, so a failed call leaves the caller's buffer
 * as it was.
 */
#include "filemodel/catalog/ThumbnailBlobs.h"

#include "filemodel/SharedRoutines.h"

#include "imageio/Image.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/ImageScaling.h"
#include "imageio/ImageEncoder.h"
#include "platform/base/Text.h"
#include "plugins/PlugInManager.h"
#include "platform/qxm/PlugInInterface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unistd.h>

namespace {

std::uint32_t BlobFormatId(int format)
{
    // Every value other than PNG maps to JPEG, so callers must deal with the packed bitmap format
    // first.
    return format == kThumbnailBlobPng ? MakeFormatId("PNG") : MakeFormatId("JPG");
}

/// The bytes a packed bitmap's header says it holds: header, colour table and rows; 0 when the
/// header cannot be read.
std::uint64_t PackedDibBytes(const std::uint8_t* bytes, std::size_t length)
{
    if (length < sizeof(BITMAPINFOHEADER))
        return 0;
    BITMAPINFOHEADER header;
    // The header is copied out because blob bytes need not be aligned for the structure.
    std::memcpy(&header, bytes, sizeof header);
    // A negative height is valid and means rows stored top down; only its magnitude counts for the
    // size.
    if (header.biSize < sizeof header || header.biWidth <= 0 || header.biHeight == 0 ||
        header.biHeight == INT32_MIN || header.biBitCount == 0 || header.biBitCount > 64)
        return 0;
    // Up to 8 bits per pixel, a count of 0 means a full table, such as 256 colours at 8 bits;
    // above that it means no table.
    const std::uint64_t colors =
        header.biBitCount <= 8
            ? (header.biClrUsed != 0 ? std::min<std::uint32_t>(header.biClrUsed, 256) : (1u << header.biBitCount))
            : std::min<std::uint32_t>(header.biClrUsed, 256);
    // Rows are padded to four bytes, and the arithmetic is 64-bit so large dimensions do not wrap.
    // With a 40-byte header, 100 x 50 pixels at 8 bits and a full table need 40 + 256 * 4 + 100 *
    // 50 = 6064 bytes.
    const std::uint64_t stride =
        ((static_cast<std::uint64_t>(header.biWidth) * header.biBitCount + 31) / 32) * 4;
    const std::uint64_t rows = static_cast<std::uint64_t>(std::llabs(header.biHeight));
    return header.biSize + colors * 4 + stride * rows;
}

bool DecodePackedDib(const std::uint8_t* bytes, std::size_t length, CDIBPtr& out)
{
    const std::uint64_t needed = PackedDibBytes(bytes, length);
    // Checked before anything is allocated, so a truncated blob never reaches the factory. Extra
    // bytes at the end are accepted.
    if (needed == 0 || needed > length)
        return false;
    CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory)
        return false;
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, length);
    if (block == nullptr)
        return false;
    void* target = GlobalLock(block);
    if (target == nullptr) {
        // Until the factory is called the block belongs to this function and must be freed on
        // failure; after that call it must not be freed here.
        GlobalFree(block);
        return false;
    }
    std::memcpy(target, bytes, length);
    GlobalUnlock(block);
    // The factory takes the block over, also when it makes nothing of it.
    CDIBPtr dib = factory->GetDIBFromPackedDIB(block);
    if (!dib.IsValid())
        return false;
    out = dib;
    return true;
}

bool DecodeCompressed(const std::uint8_t* bytes, std::size_t length, CDIBPtr& out, int format)
{
    const std::uint32_t formatId = BlobFormatId(format);
    ID_PlugIn* decoder = ThePlugInManager().FindDecoderByFormatId(formatId);
    // A decoder that is present but disabled counts as none.
    if (decoder == nullptr || !decoder->IsEnabled())
        return false;
    // The name only steers the decoder choice; the blob must turn out to be of that format.
    const char16_t* name = format == kThumbnailBlobPng ? u"thumbnail.png" : u"thumbnail.jpg";
    Image image(name, bytes, length);
    // Decode opens the bytes itself.
    if (!image.Decode(WholePageRequest()) || image.GetFormatCode() != formatId)
        return false;
    CDIBPtr dib = image.GetPageDIB();
    if (!dib.IsValid())
        return false;
    out = dib;
    return true;
}

/// Removes the file when it goes out of scope.
struct TemporaryFile {
    // Stays empty until the file exists, so an early return has nothing to remove.
    std::string path;
    ~TemporaryFile()
    {
        if (!path.empty())
            ::unlink(path.c_str());
    }
};

} // namespace

bool DecodeThumbnailBlob(const std::uint8_t* bytes, std::size_t length, CDIBPtr& out, int format)
{
    if (bytes == nullptr || length == 0)
        return false;
    if (format == kThumbnailBlobPackedDib)
        return DecodePackedDib(bytes, length, out);
    return DecodeCompressed(bytes, length, out, format);
}

bool EncodeThumbnailBlob(const CDIBPtr& dib, std::vector<std::uint8_t>& out, int format)
{
    if (!dib.IsValid())
        return false;
    if (format == kThumbnailBlobPackedDib) {
        // The block belongs to this function: its bytes are copied into out, then it is unlocked
        // and freed whether or not the lock succeeded.
        HGLOBAL block = dib->CreatePackedDIB();
        if (block == nullptr)
            return false;
        const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(block));
        const std::size_t size = GlobalSize(block);
        if (bytes != nullptr)
            out.assign(bytes, bytes + size);
        GlobalUnlock(block);
        GlobalFree(block);
        return bytes != nullptr;
    }
    // The option blocks of the encoder interface: PNG takes none but its size, JPEG its quality.
    std::uint8_t options[36] = {};
    if (format == kThumbnailBlobPng) {
        // The first four bytes hold the block's size in little-endian order, so setting the lowest
        // byte is enough for 12.
        options[0] = 12;
    } else {
        const auto put32 = [&](std::size_t at, std::uint32_t value) {
            for (int i = 0; i < 4; ++i)
                options[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        };
        put32(0, 36);
        // For JPEG the format value itself is the quality.
        put32(8, static_cast<std::uint32_t>(format));
        put32(12, 2);
        put32(16, 1);
        put32(20, 85);
        put32(24, 2);
    }
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error)
        return false;
    TemporaryFile temporary;
    std::string pattern = (folder / "zelXXXXXX").string();
    // mkstemp replaces the X characters in pattern with a unique name and creates the file, which
    // reserves the name. The encoder takes a name, so the descriptor is closed straight away.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return false;
    ::close(fd);
    // From here on every return removes the file, including those after a failed encode or read.
    temporary.path = pattern;
    const std::u16string name = orquil::text::Utf8ToUtf16Lossless(pattern);
    // Read back at once and removed: nothing is gained by making it durable.
    if (EncodeDIBToScratchFile(dib, BlobFormatId(format), options, name.c_str()) != 0)
        return false;
    std::ifstream file(pattern, std::ios::binary);
    if (!file)
        return false;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // An empty file counts as a failed encode even when the encoder reported success.
    if (file.bad() || bytes.empty())
        return false;
    out = std::move(bytes);
    return true;
}

SIZE ThumbnailSizeInBox(int width, int height, int boxWidth, int boxHeight)
{
    // Sizes that are not positive come back unchanged, which also keeps the divisions below from
    // dividing by zero.
    if (width <= 0 || height <= 0)
        return SIZE{width, height};
    // The smaller ratio keeps both sides inside the box: 400 x 300 in 160 x 160 has ratios 0.4 and
    // 0.53, so 0.4 gives 160 x 120.
    const double scale = std::min(static_cast<double>(boxWidth) / width, static_cast<double>(boxHeight) / height);
    if (scale > 1.0)
        return SIZE{width, height};
    const auto side = [scale](int length) {
        // Adding 0.5 rounds to the nearest pixel, and the minimum keeps thin images visible: a
        // side of 2 at scale 0.1 would round to 0 and becomes 1.
        return std::max(1, static_cast<int>(length * scale + 0.5));
    };
    return SIZE{side(width), side(height)};
}

CDIBPtr FitThumbnailInBox(const CDIBPtr& thumbnail, int boxWidth, int boxHeight)
{
    if (!thumbnail.IsValid())
        return {};
    // One that fits already is shared, not copied.
    const SIZE size = ThumbnailSizeInBox(thumbnail->GetWidth(), thumbnail->GetHeight(), boxWidth, boxHeight);
    // The computed size only decides whether scaling is needed; FitDIBInBox is given the box, not
    // this size. A caller that changes the result may therefore be changing the thumbnail it
    // passed in.
    if (size.cx == thumbnail->GetWidth() && size.cy == thumbnail->GetHeight())
        return thumbnail;
    CDIBPtr scaled;
    return FitDIBInBox(thumbnail, boxWidth, boxHeight, 0, false, scaled) ? scaled : CDIBPtr();
}
