#include "core/CMappedBlockStore.h"
#include "platform/base/PositionedIo.h"

#include <algorithm>
#include <cstring>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

using namespace orquil::blockstore;

namespace {

constexpr std::uint64_t kMappedOffsetLimit = 0xFFFFFFFFull;
// Growth beyond the grow size goes by an eighth of the file, up to this much at a time: growing
// the file and its mapping costs two calls, which at one per block took a quarter of a write.
constexpr std::uint64_t kLargestGrowth = 64ull << 20;

} // namespace

void CMappedBlockStore::Advise()
{
    // Records are reached by number, not in file order, and new space is mostly holes: the
    // system's read-ahead on each fault only costs time here.
    ::madvise(m_view, m_size, MADV_RANDOM);
}

int CMappedBlockStore::Map(std::uint64_t size)
{
    const int protection = IsReadOnly() ? PROT_READ : PROT_READ | PROT_WRITE;
    void* view = ::mmap(nullptr, size, protection, MAP_SHARED, m_fd, 0);
    if (view == MAP_FAILED)
        return kIoError;
    m_view = static_cast<std::byte*>(view);
    m_size = size;
    m_grownFrom = size;
    Advise();
    return 0;
}

int CMappedBlockStore::Create(const char* path, std::uint32_t userHeaderSize)
{
    Close();
    m_path = path ? path : "";
    const std::uint64_t initial = std::uint64_t(userHeaderSize) + IndexBlockBytes(m_indexBlockSize) + kHeaderSize;
    if (initial > kMappedOffsetLimit)
        return kCannotOpen;
    m_fd = OpenStoreFile(path, true, true);
    if (m_fd < 0)
        return kCannotOpen;
    // Cutting to nothing first leaves the new store all zeros, whatever the file held before.
    if (!CutStoreFile(m_fd) || ::ftruncate(m_fd, off_t(initial)) != 0 || Map(initial) != 0) {
        Close();
        return kCannotOpen;
    }
    BuildHeader(m_view, m_magic, userHeaderSize, std::uint32_t(initial));
    BuildIndexHead(m_view + kHeaderSize + userHeaderSize, m_indexBlockSize, 0);
    return 0;
}

int CMappedBlockStore::Open(const char* path, std::uint32_t mode)
{
    Close();
    m_mode = mode;
    m_path = path ? path : "";
    m_fd = OpenStoreFile(path, !IsReadOnly(), false);
    if (m_fd < 0)
        return kIoError;
    struct stat st {};
    // A file too short for its header is not a store; everything past the header is checked where it is used.
    if (::fstat(m_fd, &st) != 0 || std::uint64_t(st.st_size) < kHeaderSize || Map(std::uint64_t(st.st_size)) != 0) {
        Close();
        return kIoError;
    }
    if ((mode & kModeVerifyMagic) && Get64(m_view, kFieldMagic) != m_magic) {
        Close();
        return kIoError;
    }
    return 0;
}

int CMappedBlockStore::Close()
{
    if (m_view && m_size > m_grownFrom) {
        // What this store added past its data is cut off; the file as it came is kept whatever its
        // header says, so a damaged end offset loses nothing.
        const std::uint64_t keep = std::max<std::uint64_t>(m_grownFrom, Get32(m_view, kFieldEndOffset));
        if (keep < m_size && ::ftruncate(m_fd, off_t(keep)) != 0) {
            // Refused: the file keeps a tail of zeros past its data, which readers pass over.
        }
    }
    if (m_view)
        ::munmap(m_view, m_size);
    if (m_fd >= 0)
        ::close(m_fd);
    m_view = nullptr;
    m_size = 0;
    m_grownFrom = 0;
    m_fd = -1;
    m_indexHint = 0;
    return 0;
}

void CMappedBlockStore::SetMagic(std::uint64_t magic)
{
    m_magic = magic;
    if (IsOpen() && (m_mode == 0 || m_mode == 4))
        Put64(m_view, kFieldMagic, magic);
}

int CMappedBlockStore::GetUserHeader(void** address, std::uint32_t* size)
{
    UserHeaderOutputs(nullptr, 0, address, size);
    if (!IsOpen())
        return kNotOpen;
    const std::uint32_t userSize = Get32(m_view, kFieldUserHeaderSize);
    if (kHeaderSize + std::uint64_t(userSize) > m_size)
        return kIoError;
    UserHeaderOutputs(m_view, userSize, address, size);
    return 0;
}

int CMappedBlockStore::RecordOf(int number, std::byte** record, std::uint32_t* length)
{
    const std::byte* entry = EntryOf(number);
    if (!entry)
        return kBadBlock;
    const std::uint32_t offset = Get32(entry, kEntryOffset);
    const std::uint64_t payload = Get32(entry, kEntryLength);
    if (payload + kRecordHeadSize > Get32(entry, kEntryAllocated) ||
        !RecordInsideFile(offset, payload + kRecordHeadSize))
        return kIoError;
    *record = m_view + offset;
    *length = std::uint32_t(payload);
    return 0;
}

int CMappedBlockStore::GetBlock(int number, void** payload, std::uint32_t* value, std::uint32_t* length)
{
    BlockOutputs(nullptr, 0, payload, value, length);
    if (!IsOpen())
        return kNotOpen;
    std::byte* record = nullptr;
    std::uint32_t size = 0;
    if (const int rc = RecordOf(number, &record, &size); rc < 0)
        return rc;
    if (!IsReadOnly())
        StampRecord(record);
    BlockOutputs(record, size, payload, value, length);
    return 0;
}

int CMappedBlockStore::WriteBlock(const void* payload, std::uint32_t value, std::uint32_t length)
{
    if (const int rc = ChangeAllowed(); rc < 0)
        return rc;
    if (!payload && length)
        return kIoError;
    // Growing remaps the file, so a payload taken from the mapping is copied first.
    std::vector<std::byte> copy;
    const auto* bytes = static_cast<const std::byte*>(payload);
    if (length && bytes >= m_view && bytes < m_view + m_size) {
        copy.assign(bytes, bytes + std::min<std::uint64_t>(length, m_view + m_size - bytes));
        copy.resize(length);
        bytes = copy.data();
    }
    // The record is written before the block is entered, so an end in the middle leaves no block.
    return Allocate(NewBlock{value, bytes, length});
}

// Written through the file, not the mapping: storing into new file space through the mapping
// costs two faults per page. The mapping shares the file's pages, so it sees the bytes at once.
bool CMappedBlockStore::PlaceRecord(std::uint32_t offset, bool fresh, const NewBlock& block)
{
    // New space is all zeros but the value in its head: one write takes head and payload. A reused
    // record keeps the rest of its head.
    std::byte head[kRecordHeadSize] = {};
    Put32(head, 0, block.value);
    if (!fresh)
        return WriteAt(offset, head, 4) && WriteAt(offset + kRecordHeadSize, block.payload, block.length);
    iovec parts[2] = {{head, kRecordHeadSize}, {const_cast<std::byte*>(block.payload), block.length}};
    return orquil::io::WriteAll(m_fd, offset, parts, 2);
}

bool CMappedBlockStore::WriteAt(std::uint64_t offset, const void* data, std::uint64_t bytes)
{
    return orquil::io::WriteAll(m_fd, offset, data, std::size_t(bytes));
}

int CMappedBlockStore::FreeBlock(int number)
{
    if (const int rc = ChangeAllowed(); rc < 0)
        return rc;
    return Free(number);
}

int CMappedBlockStore::CopyBlock(int number)
{
    if (!IsOpen())
        return kNotOpen;
    std::byte* record = nullptr;
    std::uint32_t length = 0;
    if (const int rc = RecordOf(number, &record, &length); rc < 0)
        return rc;
    if (!IsReadOnly())
        StampRecord(record);
    const std::vector<std::byte> payload(record + kRecordHeadSize, record + kRecordHeadSize + length);
    return WriteBlock(payload.data(), Get32(record, 0), length);
}

std::int64_t CMappedBlockStore::GetFileSize() const
{
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return kNotOpen;
    return st.st_size;
}

bool CMappedBlockStore::ReadIndexHead(std::uint32_t offset, std::byte* head)
{
    if (offset < kHeaderSize || std::uint64_t(offset) + kIndexHeadSize > m_size)
        return false;
    std::memcpy(head, m_view + offset, kIndexHeadSize);
    return true;
}

std::byte* CMappedBlockStore::IndexAt(std::uint32_t offset)
{
    if (offset < kHeaderSize || std::uint64_t(offset) + kIndexHeadSize > m_size)
        return nullptr;
    const std::int32_t capacity = GetInt(m_view + offset, kIndexCapacity);
    if (capacity < 0 || offset + IndexBlockBytes(capacity) > m_size)
        return nullptr;
    return m_view + offset;
}

std::byte* CMappedBlockStore::StartIndexBlock(std::uint32_t offset, std::int32_t capacity, std::int32_t first)
{
    if (offset < kHeaderSize || offset + IndexBlockBytes(capacity) > m_size)
        return nullptr;
    BuildIndexHead(m_view + offset, capacity, first);
    return m_view + offset;
}

int CMappedBlockStore::Reserve(std::uint64_t end)
{
    if (const int rc = ChangeAllowed(); rc < 0)
        return rc;
    if (end <= m_size)
        return 0;
    // At least the grow size at a time, so a run of small appends does not remap each time; the
    // space past the data is given back at Close.
    const std::uint64_t step =
        std::max<std::uint64_t>({end - m_size, m_growSize, std::min(m_size / 8, kLargestGrowth)});
    std::uint64_t size = std::max(end, std::min(m_size + step, kMappedOffsetLimit));
    bool grown = ::ftruncate(m_fd, off_t(size)) == 0;
    if (!grown && size > end) {
        // A file system that cannot leave holes may have room for the data but not the growth ahead.
        size = end;
        grown = ::ftruncate(m_fd, off_t(size)) == 0;
    }
    void* view = MAP_FAILED;
    if (grown)
        view = ::mremap(m_view, m_size, size, MREMAP_MAYMOVE);
    if (view == MAP_FAILED) {
        Close();
        return kIoError;
    }
    m_view = static_cast<std::byte*>(view);
    m_size = size;
    Advise();
    return 0;
}

bool CMappedBlockStore::IsValid()
{
    if (!IsOpen())
        return false;
    const std::uint32_t userSize = Get32(m_view, kFieldUserHeaderSize);
    if (Get32(m_view, kFieldHeaderSize) != kHeaderSize ||
        Get32(m_view, kFieldFirstIndex) != std::uint64_t(kHeaderSize) + userSize)
        return false;
    std::uint32_t offset = Get32(m_view, kFieldFirstIndex);
    std::int64_t expected = 0;
    for (;;) {
        const std::byte* block = IndexAt(offset);
        if (!block)
            return false;
        const std::int64_t capacity = GetInt(block, kIndexCapacity);
        const std::int64_t first = GetInt(block, kIndexFirst);
        const std::int64_t last = GetInt(block, kIndexLast);
        if (first != expected || (last < first && !(first == 0 && last == -1)))
            return false;
        const std::int64_t used = last - first + 1;
        if (used > capacity)
            return false;
        for (std::int64_t i = 0; i < capacity; ++i) {
            const std::uint64_t at = offset + kIndexHeadSize + kEntrySize * std::uint64_t(i);
            const std::byte* entry = m_view + at;
            const std::uint64_t data = Get32(entry, kEntryOffset);
            const std::uint64_t allocated = Get32(entry, kEntryAllocated);
            if (i < used) {
                if (data == 0 || data < at || allocated < Get32(entry, kEntryLength) + std::uint64_t(kRecordHeadSize) ||
                    data + allocated > m_size)
                    return false;
            } else if (data != 0 || allocated != 0) {
                return false;
            }
        }
        const std::uint32_t next = Get32(block, kIndexNext);
        if (next == 0)
            return GetInt(m_view, kFieldCount) == last + 1;
        if (used != capacity || next <= offset)
            return false;
        expected = last + 1;
        offset = next;
    }
}
