#pragma once
// The memo file (FPT): a 512-byte header (next free block, block size, both big-endian)
// and entries of whole blocks, each starting with its type and length.

#include <cstdint>
#include <string>
#include <string_view>

namespace orquil::xbase::detail {

class MemoFile {
public:
    /// Fpt: the layout above. Dbt3: 512-byte blocks, text ended by 0x1A, next free block
    /// little-endian. Dbt4: entries of marker FF FF 08 00 and a little-endian length (header
    /// included), block size at header bytes 20-21.
    enum class Kind { Fpt, Dbt3, Dbt4 };
    ~MemoFile();
    int Open(const std::string& path, bool readOnly, Kind kind = Kind::Fpt);
    void Close();
    /// The FPT image of an empty memo file with this block size.
    static std::string EmptyImage(std::uint32_t blockSize);

    /// Reads the entry at block; block 0 is the empty memo. Checks the entry against the file.
    int Read(std::uint32_t block, std::string& out) const;
    /// While on, reads come from one window of the file read ahead at a time (one look at the
    /// file a window, not two system calls an entry): for a walk under a read hold, while the
    /// file cannot change. Off, or any write here, drops the window.
    void KeepReads(bool on);
    /// True when a non-zero block lies inside the file's header, where no entry can be.
    bool InHeader(std::uint32_t block) const;
    /// The file's size and the next free block of its header (entries held written out first).
    int Bounds(std::uint64_t& size, std::uint32_t& next) const;
    /// True when the entry at block lies whole within a file of size bytes (its head read for
    /// the length); block 0 is the empty memo, always within.
    bool EntryWithin(std::uint32_t block, std::uint64_t size) const;
    /// Moves the header's next free block up to next (never down): blocks below it are never handed out.
    int RaiseNext(std::uint32_t next);
    /// Stores data, in place when it fits the old entry's blocks, else at the end. Sets block
    /// (0 for empty data). Callers hold the table's update lock.
    /// owned: nobody else can write the file (table open exclusively or locked whole), so the file's
    /// end and next free block learnt by the last owned write still hold and are not read again.
    /// deferNext (owned writes only): the header's next free block is written by FlushNext, not by
    /// every write. A file left with it behind its end is read right (the end counts too). New
    /// entries at the end are then held too, and written together by FlushNext, a read or a
    /// write in place.
    int Write(std::uint32_t& block, std::string_view data, bool binary, bool owned = false, bool deferNext = false);
    /// Writes the entries held and a deferred next free block. Returns 0 or e4write; what could
    /// not be written stays held.
    int FlushNext();
    bool NextDirty() const { return m_nextDirty || !m_held.empty(); }
    /// Drops what the owned writes learnt: the table is no longer owned, or its files were rewritten.
    void Forget()
    {
        FlushNext();
        m_known = false;
    }
    std::uint32_t BlockSize() const { return m_blockSize; }
    Kind FileKind() const { return m_kind; }
    int Fd() const { return m_fd; }

private:
    int ReadHeader();
    int ReadDbt(std::uint64_t at, std::uint64_t size, std::string& out) const;
    int WriteDbt(std::uint32_t& block, std::string_view data);
    int WriteHeld() const;
    int ReadKept(std::uint64_t at, std::string& out) const;
    void DropWindow() const { m_window.clear(); }
    Kind m_kind = Kind::Fpt;
    int m_fd = -1;
    bool m_readOnly = false;
    std::uint32_t m_blockSize = 512;
    bool m_known = false;          // the two below are what the file holds
    std::uint64_t m_knownSize = 0; // bytes in the file
    std::uint32_t m_knownNext = 0; // next free block in the header
    bool m_nextDirty = false;      // m_knownNext is not in the file yet
    // Entries appended by deferred writes, not yet in the file: they end it, from m_heldAt on.
    // Mutable: a read writes them out first, so what it sees is the file.
    mutable std::string m_held;
    mutable std::uint64_t m_heldAt = 0;
    // Reads kept (KeepReads): the file's bytes from m_windowAt on, and its size when they were read.
    bool m_keepReads = false;
    mutable std::string m_window;
    mutable std::uint64_t m_windowAt = 0;
    mutable std::uint64_t m_windowFileSize = 0;
};

} // namespace orquil::xbase::detail
