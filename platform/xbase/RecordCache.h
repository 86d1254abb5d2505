#pragma once
// Blocks of data-file records held in memory. The table uses them only while no other process
// can change its records (open exclusively or locked whole), or while a read hold keeps the
// writers out and the index's change counter shows that nobody wrote since they were read: reads
// in record or index order come from memory, and buffered writes collect here until the next
// flush writes them in long runs. Rows read one at a time, scattered over the table, are kept
// alone beside the blocks.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace orquil::xbase::detail {

class RecordCache {
public:
    /// Forgets every block and takes the file's layout.
    void Reset(int fd, std::uint64_t headerLength, std::uint32_t recordLength);

    /// Copies record recno (1-based) into out; its block is read from the file when needed, never
    /// past record count. False when the record is past count or cannot be read.
    bool Read(std::uint32_t recno, std::uint32_t count, char* out);
    /// Copies record recno into out when a buffered write holds it (whatever the ownership).
    bool ReadDirty(std::uint32_t recno, char* out) const;
    /// True when record recno is in a block held, read or buffered.
    bool Holds(std::uint32_t recno) const;
    /// Copies record recno into out when it is kept as a row read alone.
    bool ReadRow(std::uint32_t recno, char* out) const;
    /// Keeps a row read alone from the file, while the rows and blocks held stay within the cap.
    void PutRow(std::uint32_t recno, const char* bytes);
    /// Keeps a record that is to be written by Flush. Records before it in its block are read
    /// from the file first. False on a read error.
    bool PutDirty(std::uint32_t recno, const char* bytes);
    /// Updates the held copy of a record just written to the file.
    void PutWritten(std::uint32_t recno, const char* bytes);

    /// Writes the buffered records; false on a write error (errno set), the rest stays buffered.
    bool Flush();
    bool HasDirty() const { return !m_dirtyList.empty(); }
    /// True when nothing is held: no block and no row.
    bool Empty() const { return m_blocks.empty() && m_rowAt.empty(); }
    /// Drops every block without buffered records, and every row (when another process may
    /// change the file).
    void DropClean();
    void Clear();

private:
    struct Block {
        std::string bytes;                      // records first .. first + valid - 1 of the block
        std::uint32_t valid = 0;                // records held, from the block's first
        std::uint32_t dirtyLo = 0, dirtyHi = 0; // buffered records [dirtyLo, dirtyHi) within the block
        bool dirty() const { return dirtyHi > dirtyLo; }
    };

    std::uint32_t BlockOf(std::uint32_t recno) const { return (recno - 1) / m_perBlock; }
    std::uint32_t FirstOf(std::uint32_t block) const { return block * m_perBlock + 1; }
    /// Reads records from the block's end up to record last (inclusive) from the file.
    bool Load(std::uint32_t block, Block& b, std::uint32_t last);
    void MakeRoom();
    /// The block, made empty (after making room) when not held yet.
    std::unordered_map<std::uint32_t, Block>::iterator Hold(std::uint32_t block);

    int m_fd = -1;
    std::uint64_t m_headerLength = 0;
    std::uint32_t m_recordLength = 1;
    std::uint32_t m_perBlock = 1;
    std::size_t m_bytes = 0; // held by all blocks
    // The blocks holding buffered records, so that a flush after every row does not walk every
    // block held: a table filled one row at a time holds up to the cap's worth of clean ones.
    std::vector<std::uint32_t> m_dirtyList;
    std::unordered_map<std::uint32_t, Block> m_blocks;
    // Rows read alone: where each lies in m_rowBytes. Never buffered, so always clean.
    std::unordered_map<std::uint32_t, std::size_t> m_rowAt;
    std::string m_rowBytes;
    /// Writes bytes over the kept row recno, when there is one.
    void UpdateRow(std::uint32_t recno, const char* bytes);
    void DropCleanBlocks();
};

} // namespace orquil::xbase::detail
