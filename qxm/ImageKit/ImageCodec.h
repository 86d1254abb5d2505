#pragma once
// The internal shape of every decoder and encoder behind the plug-in entry points: a decoder is
// opened on the bytes of one file and answers page by page; an encoder writes one file of pages.

#include "qxm/ImageKit/DibBuffer.h"
#include "qxm/ImageKit/MetadataBlocks.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <sys/stat.h>

namespace orquil::qxm {

/// Results of the codecs. The small codes are shared by every plug-in; those below -999 are the
/// plug-ins' own and have texts (CodecErrorText).
enum CodecResult : std::int32_t {
    kCodecOk = 0,
    kCodecFailed = -1,
    kCodecNotWritable = -5, ///< the file cannot be opened for writing
    kCodecNoSuchPage = -9,
    kCodecCancelled = -11,
    kCodecCorrupt = -1000,     ///< damaged or truncated data
    kCodecUnsupported = -1001, ///< a variant of the format this plug-in does not read or write
    kCodecTooLarge = -1002,    ///< the picture is larger than the decoder accepts
    kCodecNoMemory = -1003,
    kCodecNotThisFormat = -1004,
    kCodecWriteFailed = -1005,
    kCodecReadFailed = -1006,
    kCodecBadArgument = -1007,
    kCodecMetadataTooLarge = -1008, ///< a metadata block does not fit where the format keeps it
    kCodecBadSensorLevels = -1009,  ///< the sensor data's black and white levels contradict each other
    kCodecUnknownMosaic = -1010,    ///< a colour-filter pattern no picture can be developed from
};

/// The text of one of the codes above (English; the plug-in's own texts), or null.
const char* CodecErrorText(std::int32_t code);

struct PageInfo {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bitsPerChannel = 8;
    std::int32_t samplesPerPixel = 3;
    bool grey = false;
    /// Decoded whole at any size: nothing to gain from a smaller request.
    bool wholeOnly = false;
    /// Resolution in pixels per metre (0 when the file gives none).
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
};

class ImageDecoder {
public:
    virtual ~ImageDecoder() = default;
    /// Reads the headers. The bytes stay the caller's and must outlive the decoder.
    virtual std::int32_t Open(std::span<const std::uint8_t> data) = 0;
    virtual std::int32_t PageCount() const = 0;
    virtual std::int32_t GetPageInfo(std::int32_t page, PageInfo& info) = 0;
    /// Decodes one page. A wanted side of 0 is the native size; a decoder that can decode smaller
    /// does so while the result still covers the wanted size, else it delivers the native size.
    virtual std::int32_t DecodePage(std::int32_t page, std::int32_t wantedWidth, std::int32_t wantedHeight,
                                    DibBuffer& out) = 0;
    /// The page's metadata blocks as stored (nothing parsed).
    virtual std::int32_t GetMetadata(std::int32_t page, MetadataBlocks& blocks) = 0;
    /// Decodes a smaller picture of the page that the file carries (an EXIF thumbnail) in place of
    /// the page, when it covers the wanted size and shows the whole page; kCodecUnsupported when
    /// there is none that qualifies (the caller then decodes the page).
    virtual std::int32_t DecodeEmbeddedThumbnail(std::int32_t page, std::int32_t wantedWidth, std::int32_t wantedHeight,
                                                 DibBuffer& out);
};

/// Whether a thumbnail of thumbnailWidth x thumbnailHeight shows a whole page of width x height (its
/// sides in the page's proportion within a pixel, so no bars or crop) and covers the wanted size.
bool ThumbnailStandsInForPage(std::int32_t thumbnailWidth, std::int32_t thumbnailHeight, std::int32_t width,
                              std::int32_t height, std::int32_t wantedWidth, std::int32_t wantedHeight);

/// One page to write: a packed-DIB header and its bottom-up rows (a negative height means
/// top-down rows), as the host hands them over.
struct EncodePage {
    const BITMAPINFOHEADER* header = nullptr;
    const RGBQUAD* colors = nullptr;
    const std::uint8_t* bits = nullptr;
    const MetadataBlocks* metadata = nullptr;
};

/// Options that the encoders understand (the parameter block's meaning).
struct EncodeOptions {
    std::int32_t quality = 90;    ///< JPEG and lossy WebP, 1 to 100
    std::int32_t compression = 1; ///< TIFF: 0 none, 1 LZW, 2 Deflate, 3 PackBits, 4 JPEG
    bool lossless = false;        ///< WebP
    bool progressive = false;     ///< JPEG
    std::int32_t pngLevel = 6;    ///< zlib level 0 to 9
};

class ImageEncoder {
public:
    virtual ~ImageEncoder() = default;
    /// Starts a file. Nothing appears at the path before Finish succeeds.
    virtual std::int32_t Start(const std::filesystem::path& path) = 0;
    virtual std::int32_t AddPage(const EncodePage& page, const EncodeOptions& options) = 0;
    virtual std::int32_t Finish() = 0;
    virtual bool MultiPage() const { return false; }
    /// The path Start gets is a temporary file the host made for this write and moves into place
    /// itself: the encoder then writes into it directly (SafeFileWriter::SetHostTemporary).
    void SetHostTemporary(bool hostTemporary) { m_hostTemporary = hostTemporary; }

protected:
    bool m_hostTemporary = false;
};

/// Rows of an encode page as top-down pointers, after checking the header.
class PageRows {
public:
    /// kCodecOk, or kCodecBadArgument for a header that describes no picture.
    std::int32_t Attach(const EncodePage& page);
    std::int32_t Width() const { return m_width; }
    std::int32_t Height() const { return m_height; }
    std::uint16_t BitCount() const { return m_bitCount; }
    std::uint32_t Compression() const { return m_compression; }
    std::uint32_t ColorCount() const { return m_colorCount; }
    const RGBQUAD* Colors() const { return m_colors; }
    const std::uint8_t* Row(std::int32_t y) const;
    /// Every colour-table entry has equal blue, green and red.
    bool IsGreyPalette() const;

private:
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    bool m_topDown = false;
    std::uint16_t m_bitCount = 0;
    std::uint32_t m_compression = 0;
    std::uint32_t m_colorCount = 0;
    const RGBQUAD* m_colors = nullptr;
    const std::uint8_t* m_bits = nullptr;
    std::size_t m_stride = 0;
};

/// Writes bytes to a temporary file beside the target and renames it over the target on Commit,
/// so a failed or abandoned write leaves any existing file whole.
class SafeFileWriter {
public:
    ~SafeFileWriter();
    bool Open(const std::filesystem::path& target);
    /// The open stream (null when not open).
    std::FILE* Stream() const { return m_file; }
    int Descriptor() const;
    bool Write(const void* bytes, std::size_t size);
    /// Gives the new file the permission bits (and, where allowed, the owner) of an existing one,
    /// so a file rewritten in place keeps them.
    bool KeepModeOf(const std::filesystem::path& existing);
    /// The same from the status of the existing file as already known.
    bool KeepModeOf(const struct stat& existing);
    /// Flushes, syncs and renames over the target.
    bool Commit();
    /// The target is a temporary file the host made for this write: the host syncs it, moves it
    /// to its real name and removes it on failure. It is then written in place; a second
    /// temporary, rename and sync would only double the wait. Set before Open.
    void SetHostTemporary(bool hostTemporary) { m_hostTemporary = hostTemporary; }
    /// Removes the temporary file.
    void Abandon();
    const std::filesystem::path& TempPath() const { return m_temp; }

private:
    void UseLargeBuffer();

    std::FILE* m_file = nullptr;
    /// The stream's buffer: the standard one passes each encoder block to the disk as its own
    /// small write, and the kernel's cost per write then outweighs the bytes.
    std::unique_ptr<char[]> m_buffer;
    std::filesystem::path m_target;
    std::filesystem::path m_temp;
    bool m_committed = false;
    bool m_hostTemporary = false;
    /// The owner and permission bits of the host's file as opened.
    struct Owner {
        uid_t uid;
        gid_t gid;
        mode_t mode;
    };
    std::optional<Owner> m_hostOwner;
};

} // namespace orquil::qxm
