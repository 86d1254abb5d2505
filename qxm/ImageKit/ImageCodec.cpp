#include "qxm/ImageKit/ImageCodec.h"

#include "platform/base/FileAttributes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace orquil::qxm {

std::int32_t ImageDecoder::DecodeEmbeddedThumbnail(std::int32_t, std::int32_t, std::int32_t, DibBuffer&)
{
    return kCodecUnsupported;
}

bool ThumbnailStandsInForPage(std::int32_t thumbnailWidth, std::int32_t thumbnailHeight, std::int32_t width,
                              std::int32_t height, std::int32_t wantedWidth, std::int32_t wantedHeight)
{
    if (thumbnailWidth <= 0 || thumbnailHeight <= 0 || width <= 0 || height <= 0 || wantedWidth <= 0 ||
        wantedHeight <= 0 || thumbnailWidth < wantedWidth || thumbnailHeight < wantedHeight)
        return false;
    const std::int64_t skew = std::int64_t{thumbnailWidth} * height - std::int64_t{thumbnailHeight} * width;
    return std::abs(skew) <= std::max(width, height);
}

const char* CodecErrorText(std::int32_t code)
{
    switch (code) {
    case kCodecCorrupt: return "The file is damaged or incomplete.";
    case kCodecUnsupported: return "This variant of the format is not supported.";
    case kCodecTooLarge: return "The picture is too large.";
    case kCodecNoMemory: return "There is not enough memory.";
    case kCodecNotThisFormat: return "The file is not of a format this plug-in reads.";
    case kCodecWriteFailed: return "The file could not be written.";
    case kCodecReadFailed: return "The file could not be read.";
    case kCodecBadArgument: return "The request is not valid.";
    case kCodecMetadataTooLarge: return "The metadata is too large for this file format.";
    case kCodecBadSensorLevels: return "The camera data's black and white levels contradict each other.";
    case kCodecUnknownMosaic: return "The camera's colour filter pattern is not one a picture can be developed from.";
    default: return nullptr;
    }
}

std::int32_t PageRows::Attach(const EncodePage& page)
{
    const BITMAPINFOHEADER* header = page.header;
    if (header == nullptr || page.bits == nullptr || header->biWidth <= 0 || header->biHeight == 0 ||
        header->biHeight == INT32_MIN)
        return kCodecBadArgument;
    switch (header->biBitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
    case 48:
    case 64: break;
    default: return kCodecBadArgument;
    }
    if (header->biCompression != BI_RGB && header->biCompression != BI_GREY16 && header->biCompression != BI_RGB16)
        return kCodecUnsupported;
    m_width = header->biWidth;
    m_topDown = header->biHeight < 0;
    m_height = m_topDown ? -header->biHeight : header->biHeight;
    m_bitCount = header->biBitCount;
    m_compression = header->biCompression;
    m_colorCount = 0;
    if (m_bitCount <= 8) {
        m_colorCount = header->biClrUsed != 0 ? header->biClrUsed : (1u << m_bitCount);
        if (m_colorCount > (1u << m_bitCount))
            return kCodecBadArgument;
        m_colors =
            page.colors != nullptr
                ? page.colors
                : reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const std::uint8_t*>(header) + header->biSize);
    }
    m_bits = page.bits;
    m_stride = DibBuffer::StrideFor(m_width, m_bitCount);
    return kCodecOk;
}

const std::uint8_t* PageRows::Row(std::int32_t y) const
{
    const std::int32_t memoryRow = m_topDown ? y : m_height - 1 - y;
    return m_bits + static_cast<std::size_t>(memoryRow) * m_stride;
}

bool PageRows::IsGreyPalette() const
{
    for (std::uint32_t i = 0; i < m_colorCount; ++i)
        if (m_colors[i].rgbRed != m_colors[i].rgbGreen || m_colors[i].rgbGreen != m_colors[i].rgbBlue)
            return false;
    return true;
}

SafeFileWriter::~SafeFileWriter()
{
    if (!m_committed)
        Abandon();
}

bool SafeFileWriter::Open(const std::filesystem::path& target)
{
    Abandon();
    m_hostOwner.reset();
    m_target = target;
    m_committed = false;
    if (m_hostTemporary) {
        // Never a link: the host has just made it. It is empty then, and left untruncated: a
        // truncate, even of nothing, makes the file system start writing the file out at its
        // close, a wait the host's own sync of the whole batch would pay once. Anything already
        // in it is cut away, so no old tail outlives a shorter new file.
        const int fd = ::open(m_target.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0)
            return false;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || (st.st_size != 0 && ::ftruncate(fd, 0) != 0)) {
            ::close(fd);
            return false;
        }
        m_hostOwner = {st.st_uid, st.st_gid, st.st_mode & 07777};
        m_file = ::fdopen(fd, "w+b");
        if (m_file == nullptr) {
            ::close(fd);
            return false;
        }
        UseLargeBuffer();
        return true;
    }
    // A file reached through a symbolic link is replaced where it lies; renaming over the link
    // would put a plain file in the link's place and leave the real file as it was.
    std::error_code linkError;
    if (std::filesystem::is_symlink(target, linkError)) {
        const std::filesystem::path resolved = std::filesystem::canonical(target, linkError);
        if (!linkError)
            m_target = resolved;
    }
    // Seeded once per thread: a random device costs processor feature probes on each start,
    // paid again for every picture of a run, and the exclusive create already refuses a clash.
    thread_local std::mt19937 random{std::random_device{}()};
    for (int attempt = 0; attempt < 16 && m_file == nullptr; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%08x.part", static_cast<unsigned>(random()));
        // Hidden, so that a folder listing does not show the half-written file.
        m_temp = m_target.parent_path() / ("." + m_target.filename().string() + suffix);
        const int fd = ::open(m_temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            m_temp.clear();
            return false;
        }
        m_file = ::fdopen(fd, "w+b");
        if (m_file == nullptr) {
            ::close(fd);
            std::error_code ignored;
            std::filesystem::remove(m_temp, ignored);
            m_temp.clear();
            return false;
        }
        UseLargeBuffer();
    }
    return m_file != nullptr;
}

void SafeFileWriter::UseLargeBuffer()
{
    constexpr std::size_t kBufferSize = 64 * 1024;
    if (!m_buffer)
        m_buffer = std::make_unique<char[]>(kBufferSize);
    // Kept on failure: the stream then works with its own buffer.
    std::setvbuf(m_file, m_buffer.get(), _IOFBF, kBufferSize);
}

int SafeFileWriter::Descriptor() const
{
    return m_file != nullptr ? ::fileno(m_file) : -1;
}

bool SafeFileWriter::Write(const void* bytes, std::size_t size)
{
    return m_file != nullptr && (size == 0 || std::fwrite(bytes, 1, size, m_file) == size);
}

bool SafeFileWriter::KeepModeOf(const std::filesystem::path& existing)
{
    struct stat st {};
    if (m_file == nullptr || ::stat(existing.c_str(), &st) != 0)
        return false;
    return KeepModeOf(st);
}

bool SafeFileWriter::KeepModeOf(const struct stat& st)
{
    if (m_file == nullptr)
        return false;
    // The host's file usually has them already (it gave it the mode): nothing to change then.
    if (m_hostOwner && m_hostOwner->uid == st.st_uid && m_hostOwner->gid == st.st_gid &&
        m_hostOwner->mode == (st.st_mode & 07777))
        return true;
    // Another owner is kept only where the system lets us; the mode is what matters.
    [[maybe_unused]] const int ignored = ::fchown(Descriptor(), st.st_uid, st.st_gid);
    return ::fchmod(Descriptor(), st.st_mode & 07777) == 0;
}

bool SafeFileWriter::Commit()
{
    if (m_file == nullptr)
        return false;
    // The rename puts a new file in the old one's place: it takes the old one's user attributes
    // with it, or the hidden mark and kept creation time would be lost.
    if (!m_hostTemporary)
        orquil::CopyUserAttributes(m_target.c_str(), ::fileno(m_file));
    bool ok = std::fflush(m_file) == 0 && (m_hostTemporary || ::fsync(::fileno(m_file)) == 0);
    ok = std::fclose(m_file) == 0 && ok;
    m_file = nullptr;
    if (ok && m_hostTemporary) {
        m_committed = true;
        return true;
    }
    if (ok && !m_hostTemporary && ::rename(m_temp.c_str(), m_target.c_str()) == 0) {
        m_committed = true;
        m_temp.clear();
        return true;
    }
    Abandon();
    return false;
}

void SafeFileWriter::Abandon()
{
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (!m_temp.empty()) {
        std::error_code ignored;
        std::filesystem::remove(m_temp, ignored);
        m_temp.clear();
    }
}

} // namespace orquil::qxm
