/*
 * Keeps numbered blocks in a file: the header leads to a chain of index blocks, whose entries say
 * where each record lies and how much of it is in use. Allocate takes the first free block that is
 * large enough, or else has Append add one at the end of the data, with a new index block when the
 * last is full. Free lists a block for reuse. Lookups go through EntryOf and IndexOffsetFor, which
 * share m_indexHint. A derived class may hold just one index block at a time, so each change is
 * reported through Changed before another block is asked for.
 */
#include "core/BlockStoreBase.h"

#include "platform/base/TimeConv.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orquil::blockstore {

namespace {

constexpr std::size_t kPathMax = 4095; // bytes, without the terminator
constexpr std::size_t kNameMax = 255;
constexpr std::uint64_t kOffsetLimit = 0xFFFFFFFFull; // offsets in the file are 32-bit

// Counts bytes, not characters, and starts the name count again at each slash. A name of 255 bytes
// passes and the 256th byte refuses the path; an empty path is refused too.
bool PathWithinLimits(const char* path)
{
    const std::size_t length = std::strlen(path);
    if (length == 0 || length > kPathMax)
        return false;
    std::size_t name = 0;
    for (const char* p = path; *p; ++p) {
        name = *p == '/' ? 0 : name + 1;
        if (name > kNameMax)
            return false;
    }
    return true;
}

} // namespace

// The first index block follows the user header, so 40 bytes of user header put it at offset 300.
// The -1 in head and tail stands for an empty free list.
void BuildHeader(std::byte* header, std::uint64_t magic, std::uint32_t userHeaderSize, std::uint32_t endOffset)
{
    std::memset(header, 0, kHeaderSize);
    Put64(header, kFieldMagic, magic);
    Put32(header, kFieldCount, 0);
    Put32(header, kFieldFirstIndex, kHeaderSize + userHeaderSize);
    Put32(header, kFieldFreeHead, std::uint32_t(-1));
    Put32(header, kFieldFreeTail, std::uint32_t(-1));
    Put32(header, kFieldEndOffset, endOffset);
    Put32(header, kFieldUserHeaderSize, userHeaderSize);
    Put32(header, kFieldHeaderSize, kHeaderSize);
}

// An empty block has its last number one below its first: starting at 200 it says 199, and
// starting at 0 it says -1, which GetInt reads back as signed. Next 0 ends the chain. The entries
// behind the head are not touched.
void BuildIndexHead(std::byte* block, std::int32_t capacity, std::int32_t first)
{
    Put32(block, kIndexCapacity, std::uint32_t(capacity));
    Put32(block, kIndexFirst, std::uint32_t(first));
    Put32(block, kIndexLast, std::uint32_t(first - 1));
    Put32(block, kIndexNext, 0);
}

// The stamp fills bytes 4 to 11 of the record head and leaves the writer's value at 0 alone.
void StampRecord(std::byte* record)
{
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    Put32(record, 4, now.dwLowDateTime);
    Put32(record, 8, now.dwHighDateTime);
}

// Nothing is cut here even with create, because the lock is only held afterwards; emptying the
// file is left to CutStoreFile, so a store someone else has open keeps its content.
int OpenStoreFile(const char* path, bool writable, bool create)
{
    if (!path || !PathWithinLimits(path)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int flags = (writable ? O_RDWR : O_RDONLY) | (create ? O_CREAT : 0) | O_CLOEXEC;
    const int fd = ::open(path, flags, 0666);
    if (fd < 0)
        return -1;
    struct stat st {};
    struct flock lock {};
    lock.l_type = writable ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    // The zeroed start and length make the lock cover the whole file however far it grows.
    // F_OFD_SETLK does not wait: a conflicting lock fails the open at once.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool CutStoreFile(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    return st.st_size == 0 || ::ftruncate(fd, 0) == 0;
}

void BlockStoreBase::BlockOutputs(std::byte* record, std::uint32_t length, void** payload, std::uint32_t* value,
                                  std::uint32_t* outLength)
{
    if (payload)
        *payload = record ? record + kRecordHeadSize : nullptr;
    if (value)
        *value = record ? Get32(record, 0) : 0;
    if (outLength)
        *outLength = record ? length : 0;
}

void BlockStoreBase::UserHeaderOutputs(std::byte* header, std::uint32_t userSize, void** address, std::uint32_t* size)
{
    if (address)
        *address = header && userSize ? header + kHeaderSize : nullptr;
    if (size)
        *size = header ? userSize : 0;
}

int BlockStoreBase::GetMagic(std::uint64_t* magic)
{
    if (!IsOpen())
        return kNotOpen;
    if (magic)
        *magic = Get64(Header(), kFieldMagic);
    return 0;
}

// A freed number below the count still answers 0, with length 0 and the space it keeps; -5 means
// that no entry could be reached.
int BlockStoreBase::GetBlockInfo(int number, std::uint32_t* allocated, std::uint32_t* length)
{
    const std::byte* entry = EntryOf(number);
    if (!entry)
        return kBadBlock;
    if (allocated)
        *allocated = Get32(entry, kEntryAllocated);
    if (length)
        *length = Get32(entry, kEntryLength);
    return 0;
}

bool BlockStoreBase::IsBlockUsed(int number)
{
    const std::byte* entry = EntryOf(number);
    return entry && Get32(entry, kEntryLength) != 0;
}

int BlockStoreBase::GetBlockCount()
{
    return IsOpen() ? Count() : kNotOpen;
}

// Allocated bytes include the 32-byte record head, so a full block stays under 100 percent; freed
// blocks add space but no payload. Index blocks are not counted.
int BlockStoreBase::GetUsagePercent()
{
    if (!IsOpen())
        return kNotOpen;
    const std::int32_t count = Count();
    std::uint64_t used = 0;
    std::uint64_t allocated = 0;
    // One pass along the chain rather than a search per number, so a damaged count cannot make it slow.
    std::uint32_t offset = Get32(Header(), kFieldFirstIndex);
    while (const std::byte* block = IndexAt(offset)) {
        const std::int32_t capacity = GetInt(block, kIndexCapacity);
        const std::int64_t first = GetInt(block, kIndexFirst);
        const std::int64_t last = GetInt(block, kIndexLast);
        for (std::int64_t i = 0; i < capacity; ++i) {
            // Worked out in 64 bits, so a damaged first number near the 32-bit limit cannot
            // overflow.
            const std::int64_t number = first + i;
            if (number > last || number >= count)
                break;
            if (number < 0)
                continue;
            const std::byte* entry = block + kIndexHeadSize + kEntrySize * i;
            used += Get32(entry, kEntryLength);
            allocated += Get32(entry, kEntryAllocated);
        }
        const std::uint32_t next = Get32(block, kIndexNext);
        if (next <= offset) // 0 ends the chain; a link backwards would loop
            break;
        offset = next;
    }
    if (allocated == 0)
        return -1;
    // Half the divisor is added to round to nearest: 100 payload bytes in 132 allocated give 76,
    // where plain division would give 75.
    return int((used * 100 + allocated / 2) / allocated);
}

// A size out of range is ignored and the old one kept. Index blocks already in the file are
// unaffected, since each stores its own capacity.
void BlockStoreBase::SetIndexBlockSize(int entries)
{
    // The upper bound keeps an index block's size within a 32-bit offset.
    if (entries >= 1 && entries <= 100'000'000)
        m_indexBlockSize = entries;
}

// Finds the first block on the walk whose last number reaches the one asked for. It does not prove
// that the number lies inside that block, so EntryOf checks the first number and the capacity as
// well. The 64-bit result has room for any 32-bit offset beside the negative codes.
std::int64_t BlockStoreBase::IndexOffsetFor(std::int32_t number)
{
    std::byte head[kIndexHeadSize];
    std::uint32_t offset = Get32(Header(), kFieldFirstIndex);
    // Work in number order stays in one index block: no walk along the chain for each call. A
    // number past the block lies further along the chain, so the walk goes on from there instead
    // of from the first block.
    if (m_indexHint && ReadIndexHead(m_indexHint, head) && GetInt(head, kIndexFirst) <= number) {
        if (number <= GetInt(head, kIndexLast))
            return m_indexHint;
        offset = m_indexHint;
    }
    for (;;) {
        if (!ReadIndexHead(offset, head))
            return kIoError;
        if (GetInt(head, kIndexLast) >= number) {
            m_indexHint = offset;
            return offset;
        }
        const std::uint32_t next = Get32(head, kIndexNext);
        // Index blocks are only ever added at the end, so a link that does not go forward is damage.
        if (next <= offset)
            return kBadBlock;
        offset = next;
    }
}

// With a block starting at 200, number 250 is slot 50 and its entry lies 16 + 20 * 50 = 1016 bytes
// into the block. The pointer is good only until another index block is fetched.
std::byte* BlockStoreBase::EntryOf(std::int32_t number, std::byte** block)
{
    if (!IsOpen() || number < 0 || number >= Count())
        return nullptr;
    const std::int64_t offset = IndexOffsetFor(number);
    if (offset < 0)
        return nullptr;
    std::byte* index = IndexAt(std::uint32_t(offset));
    if (!index)
        return nullptr;
    const std::int64_t first = GetInt(index, kIndexFirst);
    const std::int64_t slot = number - first;
    if (slot < 0 || number > GetInt(index, kIndexLast) || slot >= GetInt(index, kIndexCapacity))
        return nullptr;
    if (block)
        *block = index;
    return index + kIndexHeadSize + kEntrySize * slot;
}

// The store must be open for changes, which callers settle first with ChangeAllowed. The free list
// is searched first fit, and a reused block keeps its full allocated size: one of 132 bytes takes
// any payload up to 100.
int BlockStoreBase::Allocate(const NewBlock& block)
{
    const std::uint32_t length = block.length;
    const std::uint64_t needed = std::uint64_t(length) + kRecordHeadSize;
    const std::int32_t count = Count();
    std::int32_t number = GetInt(Header(), kFieldFreeHead);
    // At most one step per entry the file can hold, so a free list that loops ends soon.
    const std::uint64_t most = std::min<std::uint64_t>(std::uint64_t(std::max(count, 0)), FileBytes() / kEntrySize);
    for (std::uint64_t steps = 0; number >= 0 && steps < most; ++steps) {
        std::byte* entry = EntryOf(number);
        if (!entry)
            break;
        // Both links are copied out now, because fetching a neighbour's entry below may replace
        // the index block that entry points into.
        const std::int32_t next = GetInt(entry, kEntryNext);
        const std::int32_t previous = GetInt(entry, kEntryPrevious);
        // A listed block that holds data, or whose space is not in the file, is damage: never hand it out.
        const std::uint32_t allocated = Get32(entry, kEntryAllocated);
        if (Get32(entry, kEntryLength) != 0 || allocated < needed ||
            !RecordInsideFile(Get32(entry, kEntryOffset), allocated)) {
            // The unsuitable block stays on the list; only the search moves past it.
            number = next;
            continue;
        }
        if (!PlaceRecord(Get32(entry, kEntryOffset), false, block))
            return kIoError;
        Put32(entry, kEntryLength, length);
        Changed(false, true);
        // Unlinks the block by joining its neighbours, with -1 for a missing one. The links in its
        // own entry stay as they are, since Free writes them anew when it lists the block again.
        if (std::byte* before = previous >= 0 ? EntryOf(previous) : nullptr) {
            Put32(before, kEntryNext, std::uint32_t(next));
            Changed(false, true);
        }
        if (std::byte* after = next >= 0 ? EntryOf(next) : nullptr) {
            Put32(after, kEntryPrevious, std::uint32_t(previous));
            Changed(false, true);
        }
        std::byte* header = Header();
        if (GetInt(header, kFieldFreeHead) == number)
            Put32(header, kFieldFreeHead, std::uint32_t(next));
        if (GetInt(header, kFieldFreeTail) == number)
            Put32(header, kFieldFreeTail, std::uint32_t(previous));
        Changed(true, false);
        return number;
    }
    return Append(block);
}

// The new number is the current count, so numbers stay without gaps. Nothing is entered until the
// space is reserved and the record placed; a failure before that leaves the count as it was.
int BlockStoreBase::Append(const NewBlock& block)
{
    const std::uint32_t length = block.length;
    const std::int32_t number = Count();
    if (number < 0 || number == INT32_MAX)
        return kIoError;
    const std::uint32_t firstIndex = Get32(Header(), kFieldFirstIndex);
    // Block 0 has no predecessor to look up, and an empty index block ends at -1, so the walk
    // would not find it.
    std::int64_t offset = number == 0 ? firstIndex : IndexOffsetFor(number - 1);
    if (offset < 0)
        offset = firstIndex;
    std::byte head[kIndexHeadSize];
    if (!ReadIndexHead(std::uint32_t(offset), head))
        return kIoError;
    // A block starting at 0 with capacity 200 describes up to 199, so number 200 needs a new index
    // block while 199 still fits.
    if (std::int64_t(GetInt(head, kIndexFirst)) + GetInt(head, kIndexCapacity) - 1 < number) {
        offset = AddIndexBlock();
        if (offset < 0)
            return int(offset);
    }
    // Read only now, because AddIndexBlock moves the end: from 5000, an index block of 200 entries
    // takes 4016 bytes and the record goes to 9016.
    const std::uint32_t end = Get32(Header(), kFieldEndOffset);
    const std::uint64_t newEnd = std::uint64_t(end) + length + kRecordHeadSize;
    // An end inside the header is damage and would have the record overwrite it.
    if (end < kHeaderSize || newEnd > kOffsetLimit || !DataEndFits(end))
        return kIoError;
    if (const int rc = Reserve(newEnd); rc < 0)
        return rc;
    std::byte* index = IndexAt(std::uint32_t(offset));
    if (!index)
        return kIoError;
    const std::int64_t slot = std::int64_t(number) - GetInt(index, kIndexFirst);
    if (slot < 0 || slot >= GetInt(index, kIndexCapacity) || !PlaceRecord(end, true, block))
        return kIoError;
    Put32(index, kIndexLast, std::uint32_t(number));
    std::byte* entry = index + kIndexHeadSize + kEntrySize * slot;
    Put32(entry, kEntryOffset, end);
    Put32(entry, kEntryAllocated, length + kRecordHeadSize);
    Put32(entry, kEntryLength, length);
    Put32(entry, kEntryNext, std::uint32_t(-1));
    Put32(entry, kEntryPrevious, std::uint32_t(-1));
    std::byte* header = Header();
    Put32(header, kFieldCount, std::uint32_t(number + 1));
    Put32(header, kFieldEndOffset, std::uint32_t(newEnd));
    Changed(true, true);
    return number;
}

// Called with at least one block in the store, since it links the new index block behind the one
// describing count - 1. Returns the new offset or a negative code.
std::int64_t BlockStoreBase::AddIndexBlock()
{
    const std::int32_t count = Count();
    const std::uint32_t at = Get32(Header(), kFieldEndOffset);
    const std::uint64_t newEnd = at + IndexBlockBytes(m_indexBlockSize);
    if (at < kHeaderSize || newEnd > kOffsetLimit || !DataEndFits(at))
        return kIoError;
    if (const int rc = Reserve(newEnd); rc < 0)
        return rc;
    // The space is claimed in the header before the chain points to it, so a later append cannot
    // be placed over the index block.
    Put32(Header(), kFieldEndOffset, std::uint32_t(newEnd));
    Changed(true, false);
    const std::int64_t previous = IndexOffsetFor(count - 1);
    std::byte* block = previous >= 0 ? IndexAt(std::uint32_t(previous)) : nullptr;
    if (!block)
        return kIoError;
    Put32(block, kIndexNext, at);
    Changed(false, true);
    if (!StartIndexBlock(at, m_indexBlockSize, count))
        return kIoError;
    return at;
}

// Length 0 is what marks a block free, so freeing the same number twice answers -5. Other blocks
// than the highest go to the head of the free list and are the first to be tried by the next
// Allocate.
int BlockStoreBase::Free(std::int32_t number)
{
    std::byte* block = nullptr;
    std::byte* entry = EntryOf(number, &block);
    if (!entry || Get32(entry, kEntryLength) == 0)
        return kBadBlock;
    Put32(entry, kEntryLength, 0);
    Changed(false, true);
    std::byte* header = Header();
    if (number == Count() - 1) {
        // The highest number is given up rather than listed; its record space is not reused.
        Put32(header, kFieldCount, std::uint32_t(number));
        Put32(block, kIndexLast, Get32(block, kIndexLast) - 1);
        Changed(true, true);
        return 0;
    }
    const std::int32_t oldHead = GetInt(header, kFieldFreeHead);
    Put32(header, kFieldFreeHead, std::uint32_t(number));
    Changed(true, false);
    if (std::byte* head = oldHead >= 0 ? EntryOf(oldHead) : nullptr) {
        Put32(head, kEntryPrevious, std::uint32_t(number));
        Changed(false, true);
    }
    // Fetched again because looking up the old head may have brought in a different index block,
    // leaving the earlier pointer on the wrong bytes.
    entry = EntryOf(number);
    if (!entry)
        return kIoError;
    Put32(entry, kEntryNext, std::uint32_t(oldHead));
    Put32(entry, kEntryPrevious, std::uint32_t(-1));
    Changed(false, true);
    return 0;
}

} // namespace orquil::blockstore
