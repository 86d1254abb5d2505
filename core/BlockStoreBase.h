#pragma once
// What the two block-store classes share: the file format's fields, the index chain walk,
// block allocation, freeing and usage. The classes differ in how they reach the bytes (a
// mapping of the whole file, or a header buffer and one index block read through the file)
// and supply that through the hooks below.
//
// Every offset and length read from the file is checked against the bytes present before it is
// used: a damaged store answers -1 or -5, never a read or write outside the file.

#include <cstddef>
#include <cstdint>
#include <string>

namespace orquil::blockstore {

inline constexpr std::uint64_t kDefaultMagic = 0x5B1E7A93C40F2D68ull;
inline constexpr std::uint32_t kHeaderSize = 260;
inline constexpr std::uint32_t kIndexHeadSize = 16;
inline constexpr std::uint32_t kEntrySize = 20;
inline constexpr std::uint32_t kRecordHeadSize = 32;
inline constexpr std::int32_t kDefaultIndexBlockSize = 200;
inline constexpr std::uint32_t kDefaultGrowSize = 1024;

// Result codes.
inline constexpr int kIoError = -1;
inline constexpr int kNotOpen = -2;
inline constexpr int kCannotOpen = -3;
inline constexpr int kWrongMagic = -4;
inline constexpr int kBadBlock = -5;
inline constexpr int kReadOnly = -6;

// Mode bits of Open.
inline constexpr std::uint32_t kModeReadOnly = 1;
inline constexpr std::uint32_t kModeVerifyMagic = 2;

// Header fields.
inline constexpr std::uint32_t kFieldMagic = 0;
inline constexpr std::uint32_t kFieldCount = 8;
inline constexpr std::uint32_t kFieldFirstIndex = 12;
inline constexpr std::uint32_t kFieldFreeHead = 16;
inline constexpr std::uint32_t kFieldFreeTail = 20;
inline constexpr std::uint32_t kFieldEndOffset = 24;
inline constexpr std::uint32_t kFieldUserHeaderSize = 28;
inline constexpr std::uint32_t kFieldHeaderSize = 32;

// Index block head fields, then entry fields.
inline constexpr std::uint32_t kIndexCapacity = 0;
inline constexpr std::uint32_t kIndexFirst = 4;
inline constexpr std::uint32_t kIndexLast = 8;
inline constexpr std::uint32_t kIndexNext = 12;
inline constexpr std::uint32_t kEntryOffset = 0;
inline constexpr std::uint32_t kEntryAllocated = 4;
inline constexpr std::uint32_t kEntryLength = 8;
inline constexpr std::uint32_t kEntryNext = 12;
inline constexpr std::uint32_t kEntryPrevious = 16;

inline std::uint32_t Get32(const std::byte* p, std::uint32_t at)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p + at);
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
}
inline std::int32_t GetInt(const std::byte* p, std::uint32_t at)
{
    return std::int32_t(Get32(p, at));
}
inline void Put32(std::byte* p, std::uint32_t at, std::uint32_t v)
{
    auto* b = reinterpret_cast<unsigned char*>(p + at);
    b[0] = static_cast<unsigned char>(v);
    b[1] = static_cast<unsigned char>(v >> 8);
    b[2] = static_cast<unsigned char>(v >> 16);
    b[3] = static_cast<unsigned char>(v >> 24);
}
inline std::uint64_t Get64(const std::byte* p, std::uint32_t at)
{
    return std::uint64_t(Get32(p, at)) | std::uint64_t(Get32(p, at + 4)) << 32;
}
inline void Put64(std::byte* p, std::uint32_t at, std::uint64_t v)
{
    Put32(p, at, std::uint32_t(v));
    Put32(p, at + 4, std::uint32_t(v >> 32));
}

/// Bytes of an index block of the given capacity.
constexpr std::uint64_t IndexBlockBytes(std::int64_t capacity)
{
    return kIndexHeadSize + kEntrySize * std::uint64_t(capacity);
}

/// Fills a new store's header (260 bytes): magic, no blocks, empty free list.
void BuildHeader(std::byte* header, std::uint64_t magic, std::uint32_t userHeaderSize, std::uint32_t endOffset);
/// Fills the head of an index block describing no numbers yet, starting at first.
void BuildIndexHead(std::byte* block, std::int32_t capacity, std::int32_t first);
/// Writes the current system time as a FILETIME into a record head.
void StampRecord(std::byte* record);

/// Opens a store file under the system's path limits (4095 bytes, names of 255). Writable opens
/// hold a whole-file OFD write lock, read-only ones a read lock, so no second writer comes in,
/// from this process or another. -1 when refused.
int OpenStoreFile(const char* path, bool writable, bool create);
/// Cuts a store file to nothing; false when refused. An empty file is left as it is: cutting one
/// has the file system write all of it out at its close, as it does for a file rewritten in place,
/// which a new store does not need and its owner would wait for.
bool CutStoreFile(int fd);

/// A block on its way into the store: its writer's value and payload.
struct NewBlock {
    std::uint32_t value;
    const std::byte* payload;
    std::uint32_t length;
};

class BlockStoreBase {
public:
    BlockStoreBase() = default;
    BlockStoreBase(const BlockStoreBase&) = delete;
    BlockStoreBase& operator=(const BlockStoreBase&) = delete;
    virtual ~BlockStoreBase() = default;

    virtual bool IsOpen() const = 0;

    /// Magic of the open store's header; 0 or -2.
    int GetMagic(std::uint64_t* magic);
    /// 0 or -5 (also when closed); either output may be null.
    int GetBlockInfo(int number, std::uint32_t* allocated, std::uint32_t* length);
    bool IsBlockUsed(int number);
    int GetBlockCount();
    /// Payload bytes over allocated bytes in percent, -1 without blocks, -2 when closed.
    int GetUsagePercent();
    /// Entries per index block made from now on (at least 1).
    void SetIndexBlockSize(int entries);
    void SetGrowSize(std::uint32_t bytes) { m_growSize = bytes; }

protected:
    /// The 260-byte header followed by the user header; null when closed.
    virtual std::byte* Header() = 0;
    /// Bytes the file holds now; records and index blocks must lie inside.
    virtual std::uint64_t FileBytes() const = 0;
    /// Copies the 16-byte head of the index block at offset; false when outside the file.
    virtual bool ReadIndexHead(std::uint32_t offset, std::byte* head) = 0;
    /// The whole index block at offset, ready to change; null when it cannot be reached.
    virtual std::byte* IndexAt(std::uint32_t offset) = 0;
    /// Starts a new index block at offset (the file already holds it, or will); its address.
    virtual std::byte* StartIndexBlock(std::uint32_t offset, std::int32_t capacity, std::int32_t first) = 0;
    /// Makes the file at least end bytes long where the class needs it; 0 or a code.
    virtual int Reserve(std::uint64_t end) = 0;
    /// Whether the stored end of the data can be true; a damaged one would have appends grow the file to it.
    virtual bool DataEndFits(std::uint32_t /*end*/) const { return true; }
    /// Notes a change of the header or of the current index block.
    virtual void Changed(bool header, bool index) = 0;
    /// Writes the record of block, being allocated at offset (fresh: in new file space, else a free
    /// block's record) before the block is entered, so a program ended between the two leaves no
    /// half-written block in the store; false when the system refuses it, which enters nothing.
    /// A class that writes the record after Allocate has nothing to do here.
    virtual bool PlaceRecord(std::uint32_t /*offset*/, bool /*fresh*/, const NewBlock& /*block*/) { return true; }

    /// Sets GetBlock's outputs (each may be null) from a record of length payload bytes, or clears them.
    static void BlockOutputs(std::byte* record, std::uint32_t length, void** payload, std::uint32_t* value,
                             std::uint32_t* outLength);
    /// Sets GetUserHeader's outputs: the user header behind the 260-byte header, null when empty.
    static void UserHeaderOutputs(std::byte* header, std::uint32_t userSize, void** address, std::uint32_t* size);

    bool IsReadOnly() const { return (m_mode & kModeReadOnly) != 0; }
    /// 0 when the store is open for changes, else -2 or -6.
    int ChangeAllowed() const { return !IsOpen() ? kNotOpen : IsReadOnly() ? kReadOnly : 0; }
    std::int32_t Count() { return GetInt(Header(), kFieldCount); }
    bool RecordInsideFile(std::uint32_t offset, std::uint64_t bytes) const
    {
        return offset >= kHeaderSize && offset + bytes <= FileBytes();
    }

    /// Offset of the index block describing number, or a negative code.
    std::int64_t IndexOffsetFor(std::int32_t number);
    /// The entry of number (0 <= number < count); null when unfound. block receives its index block.
    std::byte* EntryOf(std::int32_t number, std::byte** block = nullptr);
    /// A block for block's payload: reused from the free list or appended, its record placed
    /// first (PlaceRecord). Its number or a code.
    int Allocate(const NewBlock& block);
    /// Marks number free (the shared steps of FreeBlock); 0 or -5.
    int Free(std::int32_t number);

    /// Offset of the index block found last, tried before the walk from the first; 0 for none.
    /// Cleared whenever the store is closed.
    std::uint32_t m_indexHint = 0;
    std::string m_path;
    std::uint64_t m_magic = kDefaultMagic;
    std::uint32_t m_mode = 0;
    std::int32_t m_indexBlockSize = kDefaultIndexBlockSize;
    std::uint32_t m_growSize = kDefaultGrowSize;

private:
    int Append(const NewBlock& block);
    std::int64_t AddIndexBlock();
};

} // namespace orquil::blockstore
