/*
 * Reads and writes memo entries by block number in three layouts, with FPT the one that gets the
 * caching. Write appends or overwrites an entry and hands back its block; owned deferred writes
 * pile up in m_held, with m_knownNext ahead of the header, until WriteHeld and FlushNext put them
 * in the file. Read and Bounds call WriteHeld first, so they see one consistent file. While reads
 * are kept, FPT reads go through m_window, which the writing paths drop before touching the file.
 * Offsets are block times m_blockSize, so ReadHeader has to succeed before anything else is used.
 */
#include "platform/xbase/MemoFile.h"

#include "platform/xbase/Codes.h"
#include "platform/xbase/FileIo.h"
#include "platform/xbase/Format.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orquil::xbase::detail {

using namespace format;

namespace {

constexpr std::uint8_t kDbt4Marker[4] = {0xFF, 0xFF, 0x08, 0x00};
constexpr std::size_t kDbtHeaderSize = 512;
constexpr std::size_t kMaxHeld = 1 << 20; // entries held before they are written anyway
constexpr std::size_t kReadWindow = 64 << 10; // bytes read ahead at a time while reads are kept

} // namespace

MemoFile::~MemoFile()
{
    Close();
}

void MemoFile::Close()
{
    // Flushing comes before the descriptor is closed, since held entries and the deferred next
    // block exist only in memory.
    FlushNext();
    DropWindow();
    m_keepReads = false;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_known = false;
}

// The block size must not be zero, as it divides. The first free block is the header rounded up to
// whole blocks: size 64 gives (512 + 63) / 64 = 8, size 1024 gives 1, whose offset 1024 lies past
// the header.
std::string MemoFile::EmptyImage(std::uint32_t blockSize)
{
    std::string image(kFptHeaderSize, '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(image.data());
    std::uint32_t first = std::uint32_t((kFptHeaderSize + blockSize - 1) / blockSize);
    PutBE32(p, first);
    PutBE16(p + 6, std::uint16_t(blockSize));
    return image;
}

int MemoFile::Open(const std::string& path, bool readOnly, Kind kind)
{
    // Whatever is still pending for a file already open is written through its own descriptor
    // before that is replaced.
    Close();
    m_readOnly = readOnly;
    m_kind = kind;
    m_fd = OpenStoreFile(path, readOnly);
    if (m_fd < 0)
        return e4open;
    int rc = ReadHeader();
    // A header that cannot be read leaves the object closed, with m_fd at -1, so later calls fail
    // instead of working with a wrong block size.
    if (rc < 0)
        Close();
    return rc;
}

int MemoFile::ReadHeader()
{
    // 22 bytes just reach the dBASE IV block size at bytes 20-21; a file shorter than that counts
    // as corrupt in both DBT kinds.
    std::uint8_t head[22];
    if (m_kind != Kind::Fpt) {
        if (!ReadAll(m_fd, 0, head, sizeof head))
            return e4memoCorrupt;
        m_blockSize = m_kind == Kind::Dbt4 ? GetLE16(head + 20) : 512;
        if (m_blockSize < 64)
            m_blockSize = 512;
        return 0;
    }
    if (!ReadAll(m_fd, 0, head, 8))
        return e4memoCorrupt;
    m_blockSize = GetBE16(head + 6);
    if (m_blockSize == 0)
        m_blockSize = 512; // some writers leave it zero for the default size
    return 0;
}

int MemoFile::Read(std::uint32_t block, std::string& out) const
{
    out.clear();
    if (block == 0)
        return 0;
    // The entry asked for may still be in m_held, beyond the file's present end, and would
    // otherwise fail the size check below.
    if (int rc = WriteHeld(); rc < 0)
        return rc;
    std::uint64_t at = std::uint64_t(block) * m_blockSize;
    if (m_keepReads && m_kind == Kind::Fpt)
        return ReadKept(at, out);
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return e4read;
    std::uint64_t size = std::uint64_t(st.st_size);
    if (m_kind != Kind::Fpt)
        return ReadDbt(at, size, out);
    if (at < kFptHeaderSize || at + kMemoEntryHeader > size)
        return e4memoCorrupt;
    // The entry's head and, for most entries, all of its text in one read.
    std::uint8_t first[512];
    const std::size_t firstBytes = std::size_t(std::min<std::uint64_t>(sizeof first, size - at));
    if (!ReadAll(m_fd, at, first, firstBytes))
        return e4read;
    std::uint64_t length = GetBE32(first + 4);
    // Compared by subtraction, which cannot wrap because the check above left at least the
    // eight-byte head. It also keeps a damaged length from sizing the buffer beyond what the file
    // holds.
    if (length > size - at - kMemoEntryHeader)
        return e4memoCorrupt;
    // A 700-byte entry with enough file behind it: the first read brings 512 bytes, 504 of them
    // text, and the second read fetches the other 196.
    const std::size_t inFirst = std::size_t(std::min<std::uint64_t>(length, firstBytes - kMemoEntryHeader));
    out.assign(reinterpret_cast<const char*>(first) + kMemoEntryHeader, inFirst);
    if (length > inFirst) {
        out.resize(std::size_t(length));
        if (!ReadAll(m_fd, at + kMemoEntryHeader + inFirst, out.data() + inFirst, out.size() - inFirst))
            return e4read;
    }
    return 0;
}

void MemoFile::KeepReads(bool on)
{
    m_keepReads = on;
    DropWindow();
}

// Read answers the same entries and the same errors; only the bytes come from the window when
// the entry lies inside it.
int MemoFile::ReadKept(std::uint64_t at, std::string& out) const
{
    // The whole eight-byte head must lie in the window. With a 65536-byte window at 1024, an entry
    // at 66496 qualifies (65472 + 8), one at 66560 does not. The order of the tests keeps the
    // subtraction from wrapping.
    const bool inWindow = !m_window.empty() && at >= m_windowAt && at - m_windowAt + kMemoEntryHeader <= m_window.size();
    if (!inWindow) {
        DropWindow();
        struct stat st {};
        if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
            return e4read;
        m_windowFileSize = std::uint64_t(st.st_size);
        if (at < kFptHeaderSize || at + kMemoEntryHeader > m_windowFileSize)
            return e4memoCorrupt;
        // The window begins at the entry itself, so a walk in rising block order gets the
        // following entries from it; near the end of the file it is shorter.
        m_window.resize(std::size_t(std::min<std::uint64_t>(kReadWindow, m_windowFileSize - at)));
        if (!ReadAll(m_fd, at, m_window.data(), m_window.size())) {
            DropWindow();
            return e4read;
        }
        m_windowAt = at;
    }
    const std::uint64_t size = m_windowFileSize;
    if (at < kFptHeaderSize || at + kMemoEntryHeader > size)
        return e4memoCorrupt;
    const char* head = m_window.data() + (at - m_windowAt);
    const std::uint64_t length = GetBE32(reinterpret_cast<const std::uint8_t*>(head) + 4);
    if (length > size - at - kMemoEntryHeader)
        return e4memoCorrupt;
    // Text bytes the window has after this entry's head. The entry may be valid in the file and
    // still run past the window, which is left in place for the entries after it.
    const std::uint64_t held = m_window.size() - (at - m_windowAt) - kMemoEntryHeader;
    if (length <= held) {
        out.assign(head + kMemoEntryHeader, std::size_t(length));
        return 0;
    }
    // Longer than what the window holds of it: read whole, past the window.
    out.resize(std::size_t(length));
    if (!ReadAll(m_fd, at + kMemoEntryHeader, out.data(), out.size()))
        return e4read;
    return 0;
}

bool MemoFile::InHeader(std::uint32_t block) const
{
    const std::uint64_t header = m_kind == Kind::Fpt ? kFptHeaderSize : kDbtHeaderSize;
    return block != 0 && std::uint64_t(block) * m_blockSize < header;
}

int MemoFile::Bounds(std::uint64_t& size, std::uint32_t& next) const
{
    size = 0;
    next = 0;
    if (int rc = WriteHeld(); rc < 0)
        return rc;
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return e4read;
    size = std::uint64_t(st.st_size);
    std::uint8_t head[4];
    if (!ReadAll(m_fd, 0, head, sizeof head))
        return e4memoCorrupt;
    // While the header's write is deferred the file's copy lags, so the remembered value is
    // answered; only FPT stores it big-endian.
    next = m_nextDirty ? m_knownNext : m_kind == Kind::Fpt ? GetBE32(head) : GetLE32(head);
    return 0;
}

// Looks only at the file, not at entries still held; taking size from Bounds first gets those
// written out.
bool MemoFile::EntryWithin(std::uint32_t block, std::uint64_t size) const
{
    if (block == 0)
        return true;
    const std::uint64_t at = std::uint64_t(block) * m_blockSize;
    const std::uint64_t header = m_kind == Kind::Fpt ? kFptHeaderSize : kDbtHeaderSize;
    if (at < header || at >= size)
        return false;
    if (m_kind != Kind::Fpt)
        return true; // dBASE III text runs to its end mark: any start inside the file reads
    std::uint8_t head[kMemoEntryHeader];
    if (at + kMemoEntryHeader > size || !ReadAll(m_fd, at, head, sizeof head))
        return false;
    return GetBE32(head + 4) <= size - at - kMemoEntryHeader;
}

int MemoFile::RaiseNext(std::uint32_t next)
{
    std::uint64_t size = 0;
    std::uint32_t current = 0;
    if (int rc = Bounds(size, current); rc < 0)
        return rc;
    // Other layouts, read-only files and values not above the current one are left untouched and
    // still count as success.
    if (m_readOnly || m_kind != Kind::Fpt || next <= current)
        return 0;
    DropWindow();
    std::uint8_t header[4];
    PutBE32(header, next);
    if (!WriteAll(m_fd, 0, header, sizeof header))
        return e4write;
    m_knownNext = next;
    // The value just written is higher than any deferred one, as Bounds answered that one, so
    // nothing is left to flush. Clearing m_known makes the next owned write read size and header
    // afresh.
    m_nextDirty = false;
    m_known = false;
    return 0;
}

int MemoFile::ReadDbt(std::uint64_t at, std::uint64_t size, std::string& out) const
{
    if (at < kDbtHeaderSize || at >= size)
        return e4memoCorrupt;
    std::uint8_t head[8];
    if (m_kind == Kind::Dbt4 && at + sizeof head <= size && ReadAll(m_fd, at, head, sizeof head) &&
        std::equal(head, head + 4, kDbt4Marker)) {
        std::uint64_t length = GetLE32(head + 4);
        // The stored length counts its own eight bytes, so 18 means 10 bytes of text and 8 an
        // empty entry. Testing for less than 8 first keeps the subtraction from wrapping.
        if (length < sizeof head || length - sizeof head > size - at - sizeof head)
            return e4memoCorrupt;
        out.resize(std::size_t(length - sizeof head));
        if (!out.empty() && !ReadAll(m_fd, at + sizeof head, out.data(), out.size()))
            return e4read;
        return 0;
    }
    // Text up to the end mark (dBASE III, and entries dBASE IV kept in that form).
    char buf[4096];
    // Without an end mark the text runs to the end of the file, as measured by the caller.
    while (at < size) {
        long n = ReadSome(m_fd, at, buf, std::size_t(std::min<std::uint64_t>(sizeof buf, size - at)));
        if (n <= 0)
            return e4read;
        const char* end = static_cast<const char*>(std::memchr(buf, kEndOfFile, std::size_t(n)));
        out.append(buf, end ? std::size_t(end - buf) : std::size_t(n));
        if (end)
            break;
        at += std::uint64_t(n);
    }
    return 0;
}

int MemoFile::WriteDbt(std::uint32_t& block, std::string_view data)
{
    DropWindow();
    // Entries go to the end; the old one's blocks are left, as dBASE does.
    std::uint8_t header[4];
    struct stat st {};
    if (::fstat(m_fd, &st) != 0 || !ReadAll(m_fd, 0, header, sizeof header))
        return e4memoCorrupt;
    std::uint64_t byEnd = (std::uint64_t(st.st_size) + m_blockSize - 1) / m_blockSize;
    std::uint64_t first = (kDbtHeaderSize + m_blockSize - 1) / m_blockSize;
    // The highest of the three wins, so a header pointer lagging behind the file, or pointing into
    // the header, cannot place an entry over existing bytes.
    std::uint64_t target = std::max<std::uint64_t>({GetLE32(header), byEnd, first});
    std::string entry;
    if (m_kind == Kind::Dbt4) {
        entry.assign(reinterpret_cast<const char*>(kDbt4Marker), 4);
        entry.resize(8);
        PutLE32(reinterpret_cast<std::uint8_t*>(entry.data() + 4), std::uint32_t(data.size() + 8));
        entry.append(data);
    } else {
        // ReadDbt stops at the first end mark, so text containing one would come back cut short.
        if (data.find(char(kEndOfFile)) != std::string_view::npos)
            return e4memoCorrupt; // the end mark cannot be stored in this layout
        entry.assign(data);
        entry.append(2, char(kEndOfFile));
    }
    std::uint64_t need = (entry.size() + m_blockSize - 1) / m_blockSize;
    if (target + need > 0xFFFFFFFFULL)
        return e4memoCorrupt;
    entry.resize(std::size_t(need * m_blockSize), '\0');
    if (!WriteAll(m_fd, target * m_blockSize, entry.data(), entry.size()))
        return e4write;
    // The pointer moves only after the entry is written. If this fails, block keeps its old value
    // and the next write steps past the orphaned entry by the file's end.
    PutLE32(header, std::uint32_t(target + need));
    if (!WriteAll(m_fd, 0, header, sizeof header))
        return e4write;
    block = std::uint32_t(target);
    return 0;
}

int MemoFile::WriteHeld() const
{
    if (m_held.empty())
        return 0;
    DropWindow();
    // On failure m_held and m_heldAt stay as they were, so a later call writes the same bytes at
    // the same place again.
    if (m_fd < 0 || !WriteAll(m_fd, m_heldAt, m_held.data(), m_held.size()))
        return e4write;
    m_held.clear();
    return 0;
}

int MemoFile::FlushNext()
{
    // Entries go out before the pointer that covers them, so the header does not claim blocks
    // whose entries failed to be written.
    if (int rc = WriteHeld(); rc < 0)
        return rc;
    if (!m_nextDirty)
        return 0;
    DropWindow();
    std::uint8_t header[4];
    PutBE32(header, m_knownNext);
    if (m_fd < 0 || !WriteAll(m_fd, 0, header, sizeof header))
        return e4write;
    m_nextDirty = false;
    return 0;
}

int MemoFile::Write(std::uint32_t& block, std::string_view data, bool binary, bool owned, bool deferNext)
{
    DropWindow();
    if (m_readOnly || m_fd < 0)
        return e4write;
    // An unowned or undeferred write works from the header in the file, so anything deferred
    // earlier has to be there first.
    if (!owned || !deferNext) {
        if (int rc = FlushNext(); rc < 0)
            return rc;
    }
    // Emptying a memo only changes the caller's block number; the old entry's blocks stay as they
    // are.
    if (data.empty()) {
        block = 0;
        return 0;
    }
    if (data.size() > 0x7FFFFFF0)
        return e4memoCorrupt;
    if (m_kind != Kind::Fpt)
        return WriteDbt(block, data);
    const bool known = owned && m_known;
    // A write in place may land on a held entry; an unowned one reads the file.
    if (!known || block != 0 || !deferNext) {
        if (int rc = WriteHeld(); rc < 0)
            return rc;
    }
    // Any early return below leaves this false, so the next write learns size and next block from
    // the file again.
    m_known = false; // until this write has gone through
    // Head and text rounded up to whole blocks: 100 bytes with 64-byte blocks need (8 + 100 + 63)
    // / 64 = 2.
    std::uint64_t need = (kMemoEntryHeader + data.size() + m_blockSize - 1) / m_blockSize;
    // When known, this size already counts the entries still held, so the next append lands right
    // behind them.
    std::uint64_t fileSize = m_knownSize;
    if (!known) {
        struct stat st {};
        if (::fstat(m_fd, &st) != 0)
            return e4read;
        fileSize = std::uint64_t(st.st_size);
    }
    std::uint32_t target = 0;
    if (block != 0) {
        std::uint64_t at = std::uint64_t(block) * m_blockSize;
        std::uint8_t head[8];
        if (at >= kFptHeaderSize && at + kMemoEntryHeader <= fileSize && ReadAll(m_fd, at, head, sizeof head)) {
            // Room is judged by the length stored now, so an entry once shortened is moved to the
            // end if it grows beyond its present blocks.
            std::uint64_t oldBlocks = (kMemoEntryHeader + GetBE32(head + 4) + m_blockSize - 1) / m_blockSize;
            if (oldBlocks >= need)
                target = block;
        }
    }
    std::uint8_t header[8];
    std::uint32_t next = m_knownNext;
    if (!known) {
        if (!ReadAll(m_fd, 0, header, sizeof header))
            return e4memoCorrupt;
        next = GetBE32(header);
    }
    std::uint64_t firstFree = (kFptHeaderSize + m_blockSize - 1) / m_blockSize;
    // The free pointer may lag behind the file after a crash: never hand out used blocks.
    std::uint64_t byEnd = (fileSize + m_blockSize - 1) / m_blockSize;
    // With 64-byte blocks, a header saying 8 and a 1000-byte file, the end rounds up to block 16,
    // and 16 is used.
    std::uint64_t freeBlock = std::max<std::uint64_t>({next, firstFree, byEnd});
    if (target == 0) {
        if (freeBlock + need > 0xFFFFFFFFULL)
            return e4memoCorrupt;
        target = std::uint32_t(freeBlock);
    }
    const std::uint64_t at = std::uint64_t(target) * m_blockSize;
    const std::size_t entryBytes = std::size_t(need * m_blockSize);
    // Appended under a deferred header: held while they run on from the last one held.
    const bool hold = owned && deferNext && target == freeBlock && at >= fileSize &&
                      (m_held.empty() || at == m_heldAt + m_held.size());
    std::string own;
    // A held entry is built directly at the tail of m_held, any other in its own buffer; the zero
    // fill pads the last block.
    std::string& into = hold ? m_held : own;
    if (hold && m_held.empty())
        m_heldAt = at;
    const std::size_t start = into.size();
    into.resize(start + entryBytes, '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(into.data() + start);
    PutBE32(p, binary ? kMemoTypePicture : kMemoTypeText);
    PutBE32(p + 4, std::uint32_t(data.size()));
    std::copy(data.begin(), data.end(), into.begin() + std::ptrdiff_t(start + kMemoEntryHeader));
    if (!hold && !WriteAll(m_fd, at, own.data(), own.size()))
        return e4write;
    if (hold && m_held.size() >= kMaxHeld)
        WriteHeld(); // what fails stays held, and the flush reports it
    // True only for an append, since an entry rewritten in place starts before the file's end and
    // so below the free block.
    if (target == freeBlock) {
        next = std::uint32_t(freeBlock + need);
        if (owned && deferNext) {
            m_nextDirty = true;
        } else {
            PutBE32(header, next);
            // Only the first four bytes go out, so the block size behind them is untouched; header
            // may not even have been read when the values were known.
            if (!WriteAll(m_fd, 0, header, 4))
                return e4write;
        }
    }
    m_knownSize = std::max<std::uint64_t>(fileSize, at + entryBytes);
    m_knownNext = next;
    // After an unowned write others may change the file, so what was learnt here is not relied on
    // next time.
    m_known = owned;
    block = target;
    return 0;
}

} // namespace orquil::xbase::detail
