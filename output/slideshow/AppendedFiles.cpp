#include "output/slideshow/AppendedFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orquil::slideshow {

namespace {

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint32_t GetU32(const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

/// Moves exactly size bytes at the position through pread or pwrite, again after an interrupt or a
/// part; false when the call fails or moves nothing.
template <class Byte, class Call> bool MoveExact(Call call, int fd, Byte* bytes, std::size_t size, std::int64_t at)
{
    while (size > 0) {
        const ssize_t moved = call(fd, bytes, size, static_cast<off_t>(at));
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved <= 0)
            return false;
        bytes += moved;
        size -= static_cast<std::size_t>(moved);
        at += moved;
    }
    return true;
}

/// Reads exactly size bytes at the position; false on a short read or an error.
bool ReadExact(int fd, void* buffer, std::size_t size, std::int64_t at)
{
    return MoveExact(pread, fd, static_cast<std::uint8_t*>(buffer), size, at);
}

std::int64_t FileSize(int fd)
{
    struct stat info {};
    if (fstat(fd, &info) != 0)
        return -1;
    return static_cast<std::int64_t>(info.st_size);
}

std::string NativePath(const std::u16string& path)
{
    return std::filesystem::path(path).string();
}

std::size_t DirectorySize(const std::vector<OffsetEntry>& entries)
{
    std::size_t size = 4 + 12;
    for (const OffsetEntry& entry : entries)
        size += 12 + entry.name.size();
    return size;
}

} // namespace

CAppendedFiles::CAppendedFiles()
    : m_buffer(static_cast<std::uint8_t*>(::operator new(kCopyBlock + kCopyPage, std::align_val_t(kCopyPage))))
{
}

CAppendedFiles::~CAppendedFiles()
{
    Close();
}

int CAppendedFiles::Close()
{
    if (m_fd >= 0) {
        flock(m_fd, LOCK_UN);
        ::close(m_fd);
    }
    m_fd = -1;
    ClearDirectory();
    m_error = 0;
    m_writable = 0;
    return 1;
}

void CAppendedFiles::ClearDirectory()
{
    m_entries.clear();
    m_dataStart = 0;
    m_directory = 0;
}

int CAppendedFiles::GetError()
{
    const int error = m_error;
    if (error == kAppendedOpenFailed || error == kAppendedReadOnly || error == kAppendedBadArgument)
        m_error = 0;
    return error;
}

bool CAppendedFiles::Ready()
{
    if (m_error != 0)
        return false;
    if (m_fd < 0) {
        m_error = kAppendedNotOpen;
        return false;
    }
    return true;
}

bool CAppendedFiles::CheckIndex(int index)
{
    if (index < 0 || index >= static_cast<int>(m_entries.size())) {
        m_error = kAppendedIndex;
        return false;
    }
    return true;
}

int CAppendedFiles::Open(const std::u16string& path, int forWriting)
{
    Close();
    m_writable = forWriting ? 1 : 0;
    const std::string native = NativePath(path);
    const int fd = ::open(native.c_str(), (forWriting ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    // Held without sharing while written, shared for reading otherwise.
    if (fd < 0 || flock(fd, (forWriting ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        if (fd >= 0)
            ::close(fd);
        m_writable = 0;
        m_error = kAppendedOpenFailed;
        return 0;
    }
    m_fd = fd;
    m_path = native;
    const std::int64_t size = FileSize(fd);
    if (size < 8 || size > kAppendedLimit || !ReadDirectory(size)) {
        ClearDirectory();
        m_error = kAppendedIo;
        return 0;
    }
    return 1;
}

bool CAppendedFiles::ReadDirectory(std::int64_t fileSize)
{
    std::uint8_t signature[8];
    if (!ReadExact(m_fd, signature, 8, fileSize - 8))
        return false;
    if (std::memcmp(signature, kAppendedSignature, 8) != 0) {
        // A bare base: the first entry goes at its end.
        m_dataStart = static_cast<std::uint32_t>(fileSize);
        m_directory = m_dataStart;
        return true;
    }
    // Everything the directory says is checked against the file: nothing is read outside it.
    const std::int64_t trailer = fileSize - 12;
    std::uint8_t word[4];
    if (trailer < 4 || !ReadExact(m_fd, word, 4, trailer))
        return false;
    const std::int64_t directory = GetU32(word);
    if (directory + 4 > trailer || !ReadExact(m_fd, word, 4, directory))
        return false;
    const std::int64_t count = GetU32(word);
    if (count * 12 > trailer - directory - 4)
        return false;
    std::int64_t at = directory + 4;
    std::vector<OffsetEntry> entries;
    entries.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        if (at + 4 > trailer || !ReadExact(m_fd, word, 4, at))
            return false;
        const std::int64_t length = GetU32(word);
        at += 4;
        if (length > trailer - at - 8)
            return false;
        OffsetEntry entry;
        entry.name.resize(static_cast<std::size_t>(length));
        if (length > 0 && !ReadExact(m_fd, entry.name.data(), entry.name.size(), at))
            return false;
        at += length;
        std::uint8_t tail[8];
        if (!ReadExact(m_fd, tail, 8, at))
            return false;
        at += 8;
        entry.offset = GetU32(tail);
        entry.size = GetU32(tail + 4);
        entries.push_back(std::move(entry));
    }
    if (at != trailer)
        return false;
    // The data lies back to back up to the directory: no gaps, no overlaps, nothing past it.
    std::int64_t end = entries.empty() ? directory : entries.front().offset;
    for (const OffsetEntry& entry : entries) {
        if (entry.offset != end)
            return false;
        end += entry.size;
        if (end > directory)
            return false;
    }
    if (end != directory)
        return false;
    m_entries = std::move(entries);
    m_directory = static_cast<std::uint32_t>(directory);
    m_dataStart = m_entries.empty() ? static_cast<std::uint32_t>(fileSize) : m_entries.front().offset;
    return true;
}

int CAppendedFiles::GetCount()
{
    if (!Ready())
        return 0;
    return static_cast<int>(m_entries.size());
}

int CAppendedFiles::ResolveIndex(int index) const
{
    return index >= 0 && index < static_cast<int>(m_entries.size()) ? index : static_cast<int>(m_entries.size());
}

void CAppendedFiles::Recompute()
{
    std::uint32_t offset = m_dataStart;
    for (OffsetEntry& entry : m_entries) {
        entry.offset = offset;
        offset += entry.size;
    }
    m_directory = offset;
}

std::int64_t CAppendedFiles::DataEnd() const
{
    return m_entries.empty() ? m_dataStart : static_cast<std::int64_t>(m_entries.back().offset) + m_entries.back().size;
}

bool CAppendedFiles::WriteAll(int fd, const void* data, std::size_t size, std::int64_t at)
{
    return MoveExact(pwrite, fd, static_cast<const std::uint8_t*>(data), size, at);
}

bool CAppendedFiles::Copy(int from, std::int64_t fromAt, int to, std::int64_t toAt, std::int64_t length)
{
    // Where both positions lie alike within their pages the kernel copies between the files (no
    // trip through user memory). Elsewhere its copy splits every page and runs at half the speed:
    // the bytes are read and written at their own page positions and shifted in memory between.
    constexpr std::int64_t page = kCopyPage;
    // A large copy reserves its blocks at once (the size stays until the bytes are written), which
    // spares the file system an allocation for every run of pages written.
    if (length >= static_cast<std::int64_t>(kCopyBlock))
        ::fallocate(to, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(toAt), static_cast<off_t>(length));
    const bool alike = (fromAt - toAt) % page == 0;
    while (alike && length > 0) {
        loff_t in = fromAt;
        loff_t out = toAt;
        const ssize_t moved = copy_file_range(from, &in, to, &out, static_cast<std::size_t>(length), 0);
        if (moved <= 0)
            break;
        fromAt += moved;
        toAt += moved;
        length -= moved;
    }
    while (length > 0) {
        const std::size_t block = static_cast<std::size_t>(std::min<std::int64_t>(length, kCopyBlock));
        std::uint8_t* const read = m_buffer.get() + fromAt % page;
        std::uint8_t* const write = m_buffer.get() + toAt % page;
        if (!ReadExact(from, read, block, fromAt))
            return false;
        if (read != write)
            std::memmove(write, read, block);
        if (!WriteAll(to, write, block, toAt))
            return false;
        fromAt += static_cast<std::int64_t>(block);
        toAt += static_cast<std::int64_t>(block);
        length -= static_cast<std::int64_t>(block);
    }
    return true;
}

bool CAppendedFiles::WriteDirectory()
{
    std::vector<std::uint8_t> out;
    out.reserve(DirectorySize(m_entries));
    PutU32(out, static_cast<std::uint32_t>(m_entries.size()));
    for (const OffsetEntry& entry : m_entries) {
        PutU32(out, static_cast<std::uint32_t>(entry.name.size()));
        out.insert(out.end(), entry.name.begin(), entry.name.end());
        PutU32(out, entry.offset);
        PutU32(out, entry.size);
    }
    PutU32(out, m_directory);
    out.insert(out.end(), std::begin(kAppendedSignature), std::end(kAppendedSignature));
    const std::int64_t end = static_cast<std::int64_t>(m_directory) + static_cast<std::int64_t>(out.size());
    return WriteAll(m_fd, out.data(), out.size(), m_directory) && ftruncate(m_fd, static_cast<off_t>(end)) == 0;
}

int CAppendedFiles::MakeTemp(const std::string& folder, const char* prefix, std::string& path)
{
    std::string pattern = (std::filesystem::path(folder) / (std::string(prefix) + "XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd >= 0)
        path = name.data();
    return fd;
}

int CAppendedFiles::RecordEntry(int at, const void* name, int nameLength, std::int64_t size)
{
    OffsetEntry entry;
    if (nameLength > 0)
        entry.name.assign(static_cast<const std::uint8_t*>(name), static_cast<const std::uint8_t*>(name) + nameLength);
    entry.size = static_cast<std::uint32_t>(size);
    m_entries.insert(m_entries.begin() + at, std::move(entry));
    Recompute();
    if (!WriteDirectory()) {
        m_error = kAppendedDirectoryWrite;
        return 0;
    }
    return 1;
}

int CAppendedFiles::InsertData(int index, const void* name, int nameLength, std::int64_t size, int sourceFd,
                               const void* memory)
{
    if (nameLength < 0 || size < 0 || (nameLength > 0 && !name) || (size > 0 && !memory && sourceFd < 0)) {
        m_error = kAppendedBadArgument;
        return 0;
    }
    // The whole container stays below 2 GiB.
    const std::int64_t grown = DataEnd() + size + static_cast<std::int64_t>(DirectorySize(m_entries)) + 12 + nameLength;
    if (grown > kAppendedLimit) {
        m_error = kAppendedBadArgument;
        return 0;
    }
    const int at = ResolveIndex(index);
    const std::int64_t position = at < static_cast<int>(m_entries.size()) ? m_entries[static_cast<std::size_t>(at)].offset
                                                                           : DataEnd();
    const std::int64_t tail = DataEnd() - position;
    std::string tempPath;
    int temp = -1;
    if (tail > 0) {
        std::error_code error;
        temp = MakeTemp(std::filesystem::temp_directory_path(error).string(), "exb", tempPath);
        if (temp < 0 || !Copy(m_fd, position, temp, 0, tail)) {
            if (temp >= 0) {
                ::close(temp);
                unlink(tempPath.c_str());
            }
            m_error = kAppendedIo;
            return 0;
        }
    }
    bool written = memory ? WriteAll(m_fd, memory, static_cast<std::size_t>(size), position)
                          : Copy(sourceFd, 0, m_fd, position, size);
    if (written && tail > 0)
        written = Copy(temp, 0, m_fd, position + size, tail);
    if (temp >= 0) {
        ::close(temp);
        unlink(tempPath.c_str());
    }
    if (!written) {
        m_error = kAppendedIo;
        return 0;
    }
    return RecordEntry(at, name, nameLength, size);
}

int CAppendedFiles::AddFromMemory(int index, const void* name, int nameLength, const void* data, int size)
{
    if (!Ready())
        return 0;
    if (!m_writable) {
        m_error = kAppendedReadOnly;
        return 0;
    }
    return InsertData(index, name, nameLength, size, -1, data ? data : "");
}

int CAppendedFiles::AddFromFile(int index, const void* name, int nameLength, const std::u16string& source)
{
    if (!Ready())
        return 0;
    if (!m_writable) {
        m_error = kAppendedReadOnly;
        return 0;
    }
    const int fd = ::open(NativePath(source).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        m_error = kAppendedOpenFailed;
        return 0;
    }
    const std::int64_t size = FileSize(fd);
    const int result = size < 0 ? (m_error = kAppendedIo, 0) : InsertData(index, name, nameLength, size, fd, nullptr);
    ::close(fd);
    return result;
}

PendingInsert* CAppendedFiles::BeginAdd(int index)
{
    if (!Ready())
        return nullptr;
    if (!m_writable) {
        m_error = kAppendedReadOnly;
        return nullptr;
    }
    auto pending = std::make_unique<PendingInsert>();
    pending->index = ResolveIndex(index);
    const std::int64_t position = pending->index < static_cast<int>(m_entries.size())
                                      ? m_entries[static_cast<std::size_t>(pending->index)].offset
                                      : DataEnd();
    const std::int64_t tail = DataEnd() - position;
    if (tail > 0) {
        std::error_code error;
        pending->tempFile = MakeTemp(std::filesystem::temp_directory_path(error).string(), "exb", pending->tempPath);
        if (pending->tempFile < 0 || !Copy(m_fd, position, pending->tempFile, 0, tail)) {
            if (pending->tempFile >= 0) {
                ::close(pending->tempFile);
                unlink(pending->tempPath.c_str());
            }
            m_error = kAppendedIo;
            return nullptr;
        }
        pending->tailLength = static_cast<std::uint32_t>(tail);
    }
    m_writeAt = position;
    return pending.release();
}

int CAppendedFiles::WriteData(const void* data, int size)
{
    if (!Ready())
        return 0;
    if (size < 0 || (size > 0 && !data) || m_writeAt + size > kAppendedLimit) {
        m_error = kAppendedBadArgument;
        return 0;
    }
    if (!WriteAll(m_fd, data, static_cast<std::size_t>(size), m_writeAt)) {
        m_error = kAppendedIo;
        return 0;
    }
    m_writeAt += size;
    return 1;
}

int CAppendedFiles::EndAdd(PendingInsert* pending, const void* name, int nameLength, int size)
{
    std::unique_ptr<PendingInsert> owned(pending);
    auto dropTemp = [&] {
        if (owned && owned->tempFile >= 0) {
            ::close(owned->tempFile);
            unlink(owned->tempPath.c_str());
            owned->tempFile = -1;
        }
    };
    if (!Ready()) {
        dropTemp();
        return 0;
    }
    if (!owned || size < 0 || nameLength < 0 || (nameLength > 0 && !name)) {
        dropTemp();
        m_error = kAppendedBadArgument;
        return 0;
    }
    const int at = std::min(owned->index, static_cast<int>(m_entries.size()));
    const std::int64_t position = at < static_cast<int>(m_entries.size()) ? m_entries[static_cast<std::size_t>(at)].offset
                                                                           : DataEnd();
    if (position + size + owned->tailLength + static_cast<std::int64_t>(DirectorySize(m_entries)) + 12 + nameLength >
        kAppendedLimit) {
        dropTemp();
        m_error = kAppendedBadArgument;
        return 0;
    }
    if (owned->tailLength > 0 && !Copy(owned->tempFile, 0, m_fd, position + size, owned->tailLength)) {
        dropTemp();
        m_error = kAppendedIo;
        return 0;
    }
    dropTemp();
    return RecordEntry(at, name, nameLength, size);
}

int CAppendedFiles::SetName(int index, const void* name, unsigned nameLength)
{
    if (!Ready())
        return 0;
    if (!m_writable) {
        m_error = kAppendedReadOnly;
        return 0;
    }
    if (!CheckIndex(index))
        return 0;
    if (nameLength > 0 && !name) {
        m_error = kAppendedBadArgument;
        return 0;
    }
    OffsetEntry& entry = m_entries[static_cast<std::size_t>(index)];
    std::vector<std::uint8_t> renamed;
    if (nameLength > 0)
        renamed.assign(static_cast<const std::uint8_t*>(name), static_cast<const std::uint8_t*>(name) + nameLength);
    if (DataEnd() + static_cast<std::int64_t>(DirectorySize(m_entries)) - static_cast<std::int64_t>(entry.name.size()) +
            nameLength >
        kAppendedLimit) {
        m_error = kAppendedBadArgument;
        return 0;
    }
    entry.name = std::move(renamed);
    if (!WriteDirectory()) {
        m_error = kAppendedDirectoryWrite;
        return 0;
    }
    return 1;
}

int CAppendedFiles::Remove(int count, int* indices, void* context, ContainerProgressProc progress)
{
    if (!Ready())
        return 0;
    if (!m_writable) {
        m_error = kAppendedReadOnly;
        return 0;
    }
    const int entries = static_cast<int>(m_entries.size());
    if (!indices || count <= 0) {
        m_error = kAppendedBadArgument;
        return 0;
    }
    for (int i = 0; i < count; ++i)
        if (indices[i] < 0 || indices[i] >= entries) {
            m_error = kAppendedBadArgument;
            return 0;
        }
    std::sort(indices, indices + count);
    // The new container is made whole beside the old one and then put in its place, so a failure
    // anywhere leaves the old container, directory and all, as it was.
    const std::string folder = std::filesystem::path(m_path).parent_path().string();
    std::string tempPath;
    const int temp = MakeTemp(folder.empty() ? std::string(".") : folder, ".eb", tempPath);
    if (temp < 0) {
        m_error = kAppendedDirectoryWrite;
        return 0;
    }
    auto abandon = [&] {
        ::close(temp);
        unlink(tempPath.c_str());
    };
    if (!Copy(m_fd, 0, temp, 0, m_dataStart)) {
        abandon();
        m_error = kAppendedDirectoryWrite;
        return 0;
    }
    std::vector<OffsetEntry> kept;
    std::int64_t at = m_dataStart;
    int next = 0;
    for (int i = 0; i < entries; ++i) {
        const OffsetEntry& entry = m_entries[static_cast<std::size_t>(i)];
        if (next < count && indices[next] == i) {
            while (next < count && indices[next] == i)
                ++next;
        } else {
            if (!Copy(m_fd, entry.offset, temp, at, entry.size)) {
                abandon();
                m_error = kAppendedDirectoryWrite;
                return 0;
            }
            OffsetEntry copy = entry;
            copy.offset = static_cast<std::uint32_t>(at);
            at += entry.size;
            kept.push_back(std::move(copy));
        }
        if (progress && progress(context, i + 1, entries, 1, 0) == 0) {
            abandon();
            return 0;
        }
    }
    // The replacement gets its directory before it takes the container's place.
    const int oldFd = m_fd;
    std::vector<OffsetEntry> old = std::move(m_entries);
    const std::uint32_t oldDirectory = m_directory;
    m_entries = std::move(kept);
    m_fd = temp;
    Recompute();
    const bool made = m_entries.empty() ? ftruncate(temp, static_cast<off_t>(m_dataStart)) == 0 : WriteDirectory();
    struct stat info {};
    const bool keepMode = fstat(oldFd, &info) == 0 && fchmod(temp, info.st_mode & 07777) == 0;
    if (!made || !keepMode || fsync(temp) != 0 || rename(tempPath.c_str(), m_path.c_str()) != 0) {
        m_entries = std::move(old);
        m_directory = oldDirectory;
        m_fd = oldFd;
        abandon();
        m_error = kAppendedDirectoryWrite;
        return 0;
    }
    flock(oldFd, LOCK_UN);
    ::close(oldFd);
    flock(temp, LOCK_EX | LOCK_NB);
    if (m_entries.empty())
        m_directory = m_dataStart;
    return 1;
}

unsigned CAppendedFiles::Read(int index, void* buffer, unsigned size)
{
    if (!Ready() || !CheckIndex(index))
        return 0;
    const OffsetEntry& entry = m_entries[static_cast<std::size_t>(index)];
    if (!buffer)
        return entry.size;
    if (size == 0)
        return 0;
    const unsigned wanted = std::min(size, entry.size);
    return ReadExact(m_fd, buffer, wanted, entry.offset) ? wanted : 0;
}

unsigned CAppendedFiles::ReadAt(int index, unsigned position, void* buffer, unsigned size)
{
    if (!Ready() || !CheckIndex(index))
        return 0;
    const OffsetEntry& entry = m_entries[static_cast<std::size_t>(index)];
    if (!buffer || size == 0 || position >= entry.size) {
        m_error = kAppendedBadArgument;
        return 0;
    }
    const unsigned wanted = std::min(size, entry.size - position);
    return ReadExact(m_fd, buffer, wanted, static_cast<std::int64_t>(entry.offset) + position) ? wanted : 0;
}

MappedEntry* CAppendedFiles::Map(int index, const void** data)
{
    if (!Ready() || !CheckIndex(index))
        return nullptr;
    if (!data) {
        m_error = kAppendedBadArgument;
        return nullptr;
    }
    const OffsetEntry& entry = m_entries[static_cast<std::size_t>(index)];
    const long page = sysconf(_SC_PAGESIZE);
    const std::int64_t granularity = page > 0 ? page : 4096;
    const std::int64_t start = entry.offset - entry.offset % granularity;
    const std::size_t length = static_cast<std::size_t>(entry.size + entry.offset % granularity);
    void* view = length == 0 ? MAP_FAILED : mmap(nullptr, length, PROT_READ, MAP_SHARED, m_fd, static_cast<off_t>(start));
    if (view == MAP_FAILED) {
        m_error = kAppendedIo;
        return nullptr;
    }
    auto* mapped = new MappedEntry{view, length};
    *data = static_cast<const std::uint8_t*>(view) + entry.offset % granularity;
    return mapped;
}

int CAppendedFiles::Unmap(MappedEntry* mapped)
{
    if (!mapped)
        return 0;
    const int result = mapped->view && munmap(mapped->view, mapped->length) == 0 ? 1 : 0;
    delete mapped;
    return result;
}

unsigned CAppendedFiles::GetName(int index, void* buffer, unsigned size)
{
    if (!Ready() || !CheckIndex(index))
        return 0;
    const OffsetEntry& entry = m_entries[static_cast<std::size_t>(index)];
    if (!buffer)
        return static_cast<unsigned>(entry.name.size());
    if (entry.name.empty())
        return 0;
    const unsigned copied = std::min(size, static_cast<unsigned>(entry.name.size()));
    std::memcpy(buffer, entry.name.data(), copied);
    return copied;
}

} // namespace orquil::slideshow
