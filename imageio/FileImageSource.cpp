#include "imageio/FileImageSource.h"

#include "core/ReplaceFileSafely.h"
#include "core/Shortcut.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool HasShortcutExtension(std::u16string_view path)
{
    constexpr std::u16string_view kExtension = u".lnk";
    const std::size_t slash = path.find_last_of(u'/');
    const std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
    return name.size() > kExtension.size() &&
           orquil::text::EqualsNoCase(name.substr(name.size() - kExtension.size()), kExtension);
}

std::array<std::int64_t, 7> Identity(const struct stat& status)
{
    return {static_cast<std::int64_t>(status.st_dev),         static_cast<std::int64_t>(status.st_ino),
            static_cast<std::int64_t>(status.st_size),        static_cast<std::int64_t>(status.st_mtim.tv_sec),
            static_cast<std::int64_t>(status.st_mtim.tv_nsec), static_cast<std::int64_t>(status.st_ctim.tv_sec),
            static_cast<std::int64_t>(status.st_ctim.tv_nsec)};
}

std::uint64_t PageSize()
{
    static const std::uint64_t size = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    return size;
}

} // namespace

FileImageSource::FileImageSource(const char16_t* path, std::uint64_t offset, std::uint64_t length)
    : m_path(path != nullptr ? path : u""), m_offset(offset), m_requestedLength(length)
{
    // The requested length stands in the total size until Open settles it.
    m_totalSize = length;
}

FileImageSource::FileImageSource(const char16_t* path, Descriptor file)
    : m_path(path != nullptr ? path : u""), m_borrowed(file.fd), m_kept(file.fd >= 0 ? file.kept : nullptr)
{
    if (file.status != nullptr)
        m_knownSize = S_ISREG(file.status->st_mode) ? static_cast<std::int64_t>(file.status->st_size) : 0;
}

FileImageSource::~FileImageSource()
{
    Close();
}

void FileImageSource::FollowShortcut()
{
    if (!HasShortcutExtension(m_path))
        return;
    std::u16string target;
    // The stored path as it stands: no search for a moved target.
    const HRESULT result = ResolveShortcut(nullptr, m_path, target, 0, false, false, nullptr);
    if (result >= 0 && !target.empty())
        m_path = target;
}

bool FileImageSource::MapView(std::uint64_t length)
{
    // mmap wants a page-aligned file offset: map from the page start and step over the slack.
    const std::uint64_t alignedOffset = m_offset - m_offset % PageSize();
    const std::uint64_t slack = m_offset - alignedOffset;
    if (length == 0 || length > SIZE_MAX - slack)
        return false;
    void* view = mmap(nullptr, static_cast<std::size_t>(length + slack), PROT_READ, MAP_SHARED, m_file,
                      static_cast<off_t>(alignedOffset));
    if (view == MAP_FAILED)
        return false;
    m_mapping = view;
    m_mappingLength = static_cast<std::size_t>(length + slack);
    m_viewLength = length;
    m_data = static_cast<const std::uint8_t*>(view) + slack;
    return true;
}

namespace {

/// Reads `length` bytes from `offset` into `into`; false (and `into` emptied) when the file
/// gives fewer.
bool ReadWhole(int fd, std::uint64_t offset, std::uint64_t length, std::vector<std::uint8_t>& into)
{
    into.resize(static_cast<std::size_t>(length));
    std::size_t done = 0;
    while (done < into.size()) {
        const ssize_t got = pread(fd, into.data() + done, into.size() - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    if (done == into.size())
        return true;
    std::vector<std::uint8_t>().swap(into);
    return false;
}

} // namespace

bool FileImageSource::ReadView(std::uint64_t length)
{
    if (length == 0 || length > kReadLimit)
        return false;
    // A file shrunk under us (or that cannot be read) is tried by the mapping instead.
    if (!ReadWhole(m_file, m_offset, length, m_buffer))
        return false;
    m_viewLength = length;
    m_data = m_buffer.data();
    return true;
}

bool FileImageSource::ReadKept(std::uint64_t length)
{
    if (m_kept == nullptr)
        return false;
    m_kept->clear();
    if (m_offset != 0 || length == 0 || length > kKeptReadLimit || !ReadWhole(m_file, 0, length, *m_kept))
        return false;
    m_viewLength = length;
    m_data = m_kept->data();
    return true;
}

bool FileImageSource::IsUnchanged()
{
    if (!CanTellUnchanged())
        return false;
    // A new version this thread's batch still holds back is what the file now is.
    SafeReplaceBatch::Settle(m_path);
    struct stat status {};
    return stat(orquil::text::Utf16ToUtf8(m_path).c_str(), &status) == 0 && Identity(status) == m_openedAs;
}

bool FileImageSource::Open()
{
    Close();
    struct stat status {};
    if (m_borrowed >= 0) {
        // The caller opened the file as it now is: nothing held back, no shortcut to follow.
        m_file = m_borrowed;
        if (m_knownSize >= 0) {
            status.st_mode = m_knownSize > 0 ? S_IFREG : 0;
            status.st_size = static_cast<off_t>(m_knownSize);
            m_knownSize = -1;
        } else if (fstat(m_file, &status) != 0) {
            Close();
            return false;
        }
    } else {
        FollowShortcut();
        // A new version this thread's batch still holds back is what the file now is: it goes in
        // place before the bytes are read, or a reader would see the old ones.
        SafeReplaceBatch::Settle(m_path);

        const std::string path = orquil::text::Utf16ToUtf8(m_path);
        // Non-blocking, so a FIFO or device given as an image cannot hang the open.
        m_file = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (m_file < 0 || fstat(m_file, &status) != 0) {
            Close();
            return false;
        }
    }
    if (!S_ISREG(status.st_mode) || status.st_size <= 0 || m_offset >= static_cast<std::uint64_t>(status.st_size)) {
        Close();
        return false;
    }
    const std::uint64_t fileSize = static_cast<std::uint64_t>(status.st_size);
    const std::uint64_t rest = fileSize - m_offset;
    m_openedAs = Identity(status);

    // A view that reaches past the end of the file is refused, as a view beyond the mapping
    // would be; only the shrinking retry below may then map what is there.
    const std::uint64_t wanted = m_requestedLength == 0 ? rest : m_requestedLength;
    bool mapped = wanted <= rest && ((wanted == fileSize && ReadKept(wanted)) || ReadView(wanted) || MapView(wanted));
    for (std::uint64_t window = rest; !mapped && window >= kViewStep; window -= kViewStep)
        mapped = MapView(window);
    if (!mapped) {
        Close();
        return false;
    }

    if (m_viewLength >= 2) {
        if (m_data[0] == 'I' && m_data[1] == 'I')
            m_littleEndian = 1;
        else if (m_data[0] == 'M' && m_data[1] == 'M')
            m_littleEndian = 0;
    }
    m_totalSize = std::min(wanted, m_viewLength);
    m_availableSize = m_totalSize;
    return true;
}

void FileImageSource::Close()
{
    if (m_file >= 0) {
        if (m_mapping != nullptr)
            munmap(m_mapping, m_mappingLength);
        if (m_file != m_borrowed)
            close(m_file);
        m_file = -1;
    }
    m_mapping = nullptr;
    m_mappingLength = 0;
    std::vector<std::uint8_t>().swap(m_buffer);
    m_viewLength = 0;
    m_data = nullptr;
    m_totalSize = 0;
    m_availableSize = 0;
}

const char16_t* FileImageSource::GetName(BOOL* notAFile)
{
    if (notAFile != nullptr)
        *notAFile = 0;
    return m_path.c_str();
}

void FileImageSource::SetName(const char16_t* name)
{
    m_path = name != nullptr ? name : u"";
}
