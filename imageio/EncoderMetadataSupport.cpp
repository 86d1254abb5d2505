#include "imageio/EncoderMetadataSupport.h"

#include "plugins/PlugInManager.h"
#include "platform/qxm/MD_MetadataList.h"

#include "platform/base/Text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr std::uint32_t kCR2FormatId = MakeFormatId("CR2");

bool ListHolds(const GUID* list, std::int32_t count, const GUID& kind)
{
    for (std::int32_t i = 0; i < count; ++i) {
        if (std::memcmp(&list[i], &kind, sizeof(GUID)) == 0)
            return true;
    }
    return false;
}

} // namespace

namespace {

// A descriptor that answers whether the file could be written, for the trial that keeps none. A
// regular file the user may write is opened for reading: closing a descriptor opened for writing
// tells every watcher of its folder that the file was written, and the program's own folder
// watcher listed the folder again and remade every thumbnail of it, each time a picture's
// properties were shown. Anything else is opened for writing alone, as before.
int OpenToAskWritable(const std::string& native, int flags)
{
    struct stat status {};
    const int lookup = (flags & O_NOFOLLOW) != 0 ? AT_SYMLINK_NOFOLLOW : 0;
    if (::fstatat(AT_FDCWD, native.c_str(), &status, lookup) == 0 && S_ISREG(status.st_mode)) {
        if (::faccessat(AT_FDCWD, native.c_str(), W_OK, AT_EACCESS) != 0)
            return -1;
        if (const int fd = ::open(native.c_str(), O_RDONLY | flags); fd >= 0)
            return fd;
        if (errno != EACCES)
            return -1;
    }
    return ::open(native.c_str(), O_WRONLY | flags);
}

// The trial open; with `keep`, for reading too and the descriptor kept in `kept` (its status in
// `status` when given), and a file that can only be written tried as before, for writing alone.
bool TryOpenForWriting(const char16_t* path, int attempts, bool keep, int& kept, struct stat* status, bool followLinks)
{
    kept = -1;
    if (path == nullptr)
        return false;
    const std::string native = orquil::text::Utf16ToUtf8(path);
    // Non-blocking: a FIFO without a reader, or a device, given as a picture never hangs the
    // trial (a FIFO opened for writing alone is then refused).
    const int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (followLinks ? 0 : O_NOFOLLOW);
    for (int attempt = 1;; ++attempt) {
        bool violation = false;
        int fd = keep ? ::open(native.c_str(), O_RDWR | flags) : OpenToAskWritable(native, flags);
        if (fd < 0 && keep && errno == EACCES) {
            keep = false;
            fd = ::open(native.c_str(), O_WRONLY | flags);
        }
        if (fd >= 0) {
            // A lock of another open stands for a program that holds the file without sharing.
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            violation = ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
            if (!violation && keep && (status == nullptr || ::fstat(fd, status) == 0)) {
                kept = fd;
                return true;
            }
            ::close(fd);
            if (!violation)
                return true;
        } else {
            violation = errno == ETXTBSY || errno == EBUSY;
        }
        if (!violation || attempt >= attempts)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

} // namespace

bool CanOpenFileForWriting(const char16_t* path, int attempts)
{
    int unused = -1;
    return TryOpenForWriting(path, attempts, false, unused, nullptr, true);
}

bool CanOpenFileForWriting(const char16_t* path, int attempts, int& kept, struct stat* status, bool followLinks)
{
    return TryOpenForWriting(path, attempts, true, kept, status, followLinks);
}

void ResolveTiffEncoder(const char16_t* path, int& formatIndex, IE_PlugIn*& encoder)
{
    PlugInManager& manager = ThePlugInManager();
    ID_PlugIn* decoder = manager.FindDecoderByFormatId(kCR2FormatId);
    if (decoder == nullptr)
        return;
    ImageOpenRecord record{};
    record.name = path;
    PlugInHandle handle = nullptr;
    if (decoder->OpenImage(record, &handle) != 0)
        return;
    decoder->CloseImage(handle);
    int cr2Index = -1;
    encoder = manager.FindEncoderForExtension(u"cr2", &cr2Index);
    formatIndex = cr2Index;
}

IE_PlugIn* FindEncoderForFile(const char16_t* path, std::uint32_t* formatId)
{
    if (path == nullptr)
        return nullptr;
    const std::u16string_view full(path);
    const std::size_t dot = full.rfind(u'.');
    const std::size_t slash = full.rfind(u'/');
    if (dot == std::u16string_view::npos || (slash != std::u16string_view::npos && dot < slash))
        return nullptr;
    const std::u16string extension(full.substr(dot + 1));
    int formatIndex = -1;
    IE_PlugIn* encoder = ThePlugInManager().FindEncoderForExtension(extension, &formatIndex);
    if (orquil::text::ToLower(extension).find(u"tif") != std::u16string::npos)
        ResolveTiffEncoder(path, formatIndex, encoder);
    if (encoder == nullptr || encoder->GetInfo() == nullptr || formatIndex < 0 ||
        static_cast<std::size_t>(formatIndex) >= encoder->GetInfo()->Count())
        return nullptr;
    if (formatId != nullptr)
        *formatId = encoder->GetInfo()->At(static_cast<std::size_t>(formatIndex)).formatId;
    return encoder;
}

bool EncoderSupportsMetadataKind(IE_PlugIn* encoder, std::uint32_t formatId, const GUID& kind)
{
    std::int32_t count = 0;
    const GUID* kinds = nullptr;
    if (encoder == nullptr || encoder->GetSupportedMetadata(formatId, &count, &kinds) != 0 || count <= 0 ||
        kinds == nullptr)
        return false;
    return ListHolds(kinds, count, kind);
}

int QueryEncoderMetadataSupport(const char16_t* path, const GUID* kinds, int count, std::int32_t* flags, bool native,
                                bool writable, std::int32_t* rawWriter)
{
    if (rawWriter != nullptr)
        *rawWriter = 0;
    if (path == nullptr || kinds == nullptr || flags == nullptr)
        return 0;
    std::uint32_t formatId = 0;
    IE_PlugIn* encoder = FindEncoderForFile(path, &formatId);
    if (encoder == nullptr)
        return 0;
    if (rawWriter != nullptr && (IsDNGEncoderPlugIn(encoder) || IsRawDecoderPlugIn(encoder)))
        *rawWriter = 1;
    if (native) {
        std::int32_t listed = 0;
        const GUID* list = nullptr;
        if (encoder->GetNativelySupportedMetadata(formatId, &listed, &list) != 0 || listed <= 0 || list == nullptr)
            return 1;
        for (int i = 0; i < count; ++i)
            flags[i] = ListHolds(list, listed, kinds[i]) ? 1 : 0;
    } else {
        for (int i = 0; i < count; ++i)
            flags[i] = EncoderSupportsMetadataKind(encoder, formatId, kinds[i]) ? 1 : 0;
    }
    bool any = false;
    for (int i = 0; i < count; ++i)
        any = any || flags[i] != 0;
    if (!any || !writable)
        return 1;
    return CanOpenFileForWriting(path, 3) ? 1 : 0;
}

int QueryMetadataKindsSupport(const char16_t* path, bool native, std::int32_t* exif, std::int32_t* iptc,
                              std::int32_t* xmp, std::int32_t* rawWriter, bool writable)
{
    const GUID kinds[] = {MetadataKind::Exif, MetadataKind::Iptc, MetadataKind::XmpPacket};
    std::int32_t flags[3] = {0, 0, 0};
    const int result = QueryEncoderMetadataSupport(path, kinds, 3, flags, native, writable, rawWriter);
    if (exif != nullptr)
        *exif = flags[0];
    if (iptc != nullptr)
        *iptc = flags[1];
    if (xmp != nullptr)
        *xmp = flags[2];
    return result;
}

bool IsMetadataUnsupportedNatively(const char16_t* path, std::int32_t* rawWriter)
{
    std::int32_t exif = 0;
    std::int32_t iptc = 0;
    if (QueryMetadataKindsSupport(path, true, &exif, &iptc, nullptr, rawWriter, false) == 0)
        return true;
    return exif == 0 && iptc == 0;
}
