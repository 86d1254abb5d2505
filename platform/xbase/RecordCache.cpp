#include "platform/xbase/RecordCache.h"

#include "platform/xbase/FileIo.h"

#include <algorithm>
#include <cstring>
#include <sys/uio.h>
#include <vector>

namespace orquil::xbase::detail {

namespace {

constexpr std::size_t kBlockBytes = 16 * 1024; // a few pages: cheap to fetch for one record, long enough for runs
// Clean blocks beyond this are dropped; buffered ones stay until written.
constexpr std::size_t kMaxBytes = 16 * 1024 * 1024;

} // namespace

void RecordCache::Reset(int fd, std::uint64_t headerLength, std::uint32_t recordLength)
{
    Clear();
    m_fd = fd;
    m_headerLength = headerLength;
    m_recordLength = std::max<std::uint32_t>(recordLength, 1);
    m_perBlock = std::max<std::uint32_t>(std::uint32_t(kBlockBytes / m_recordLength), 1);
}

void RecordCache::Clear()
{
    m_blocks.clear();
    m_bytes = 0;
    m_dirtyList.clear();
    m_rowAt = {};
    m_rowBytes = std::string();
}

void RecordCache::DropClean()
{
    // The rows' memory goes too: a table keeps none of it while it holds no rows.
    m_bytes -= m_rowBytes.size();
    m_rowAt = {};
    m_rowBytes = std::string();
    DropCleanBlocks();
}

void RecordCache::DropCleanBlocks()
{
    for (auto it = m_blocks.begin(); it != m_blocks.end();) {
        if (it->second.dirty()) {
            ++it;
            continue;
        }
        m_bytes -= it->second.bytes.size();
        it = m_blocks.erase(it);
    }
}

void RecordCache::MakeRoom()
{
    // Only clean blocks can go: while every block held is buffered (a long run of appends under a
    // table lock), looking through them for clean ones on each new block would cost a pass per block.
    if (m_bytes + kBlockBytes > kMaxBytes && m_blocks.size() > m_dirtyList.size())
        DropClean();
}

bool RecordCache::Load(std::uint32_t block, Block& b, std::uint32_t last)
{
    std::uint32_t from = FirstOf(block) + b.valid;
    if (last < from)
        return true;
    std::size_t want = std::size_t(last - from + 1) * m_recordLength;
    std::size_t had = b.bytes.size();
    b.bytes.resize(had + want);
    long got = ReadSome(m_fd, m_headerLength + std::uint64_t(from - 1) * m_recordLength, b.bytes.data() + had, want);
    std::size_t whole = got < 0 ? 0 : std::size_t(got) / m_recordLength;
    b.bytes.resize(had + whole * m_recordLength);
    b.valid += std::uint32_t(whole);
    m_bytes += whole * m_recordLength;
    return got >= 0;
}

std::unordered_map<std::uint32_t, RecordCache::Block>::iterator RecordCache::Hold(std::uint32_t block)
{
    auto it = m_blocks.find(block);
    if (it == m_blocks.end()) {
        MakeRoom();
        it = m_blocks.emplace(block, Block{}).first;
        it->second.bytes.reserve(std::size_t(m_perBlock) * m_recordLength);
    }
    return it;
}

bool RecordCache::Read(std::uint32_t recno, std::uint32_t count, char* out)
{
    if (recno < 1 || recno > count)
        return false;
    std::uint32_t block = BlockOf(recno);
    std::uint32_t at = recno - FirstOf(block);
    auto it = Hold(block);
    Block& b = it->second;
    if (at >= b.valid) {
        std::uint32_t last = std::min(count, FirstOf(block) + m_perBlock - 1);
        Load(block, b, last);
        if (at >= b.valid) {
            if (b.valid == 0 && !b.dirty())
                m_blocks.erase(it);
            return false;
        }
    }
    std::memcpy(out, b.bytes.data() + std::size_t(at) * m_recordLength, m_recordLength);
    return true;
}

bool RecordCache::Holds(std::uint32_t recno) const
{
    if (recno < 1)
        return false;
    const auto it = m_blocks.find(BlockOf(recno));
    return it != m_blocks.end() && recno - FirstOf(it->first) < it->second.valid;
}

bool RecordCache::ReadRow(std::uint32_t recno, char* out) const
{
    const auto it = m_rowAt.find(recno);
    if (it == m_rowAt.end())
        return false;
    std::memcpy(out, m_rowBytes.data() + it->second, m_recordLength);
    return true;
}

void RecordCache::PutRow(std::uint32_t recno, const char* bytes)
{
    if (recno < 1)
        return;
    // Blocks read by earlier walks give way to the rows of this one; rows beyond the cap are not kept.
    if (m_bytes + m_recordLength > kMaxBytes && m_blocks.size() > m_dirtyList.size())
        DropCleanBlocks();
    if (m_bytes + m_recordLength > kMaxBytes)
        return;
    const auto [it, added] = m_rowAt.emplace(recno, m_rowBytes.size());
    if (!added) {
        std::memcpy(m_rowBytes.data() + it->second, bytes, m_recordLength);
        return;
    }
    m_rowBytes.append(bytes, m_recordLength);
    m_bytes += m_recordLength;
}

void RecordCache::UpdateRow(std::uint32_t recno, const char* bytes)
{
    if (const auto it = m_rowAt.find(recno); it != m_rowAt.end())
        std::memcpy(m_rowBytes.data() + it->second, bytes, m_recordLength);
}

bool RecordCache::ReadDirty(std::uint32_t recno, char* out) const
{
    if (m_dirtyList.empty() || recno < 1)
        return false;
    std::uint32_t block = BlockOf(recno);
    auto it = m_blocks.find(block);
    if (it == m_blocks.end())
        return false;
    const Block& b = it->second;
    std::uint32_t at = recno - FirstOf(block);
    if (at < b.dirtyLo || at >= b.dirtyHi)
        return false;
    std::memcpy(out, b.bytes.data() + std::size_t(at) * m_recordLength, m_recordLength);
    return true;
}

bool RecordCache::PutDirty(std::uint32_t recno, const char* bytes)
{
    if (recno < 1)
        return false;
    m_rowAt.erase(recno); // the block holds the buffered record from now on
    std::uint32_t block = BlockOf(recno);
    std::uint32_t at = recno - FirstOf(block);
    auto it = Hold(block);
    Block& b = it->second;
    if (at > b.valid && (!Load(block, b, recno - 1) || at > b.valid))
        return false;
    if (at == b.valid) {
        b.bytes.append(bytes, m_recordLength);
        ++b.valid;
        m_bytes += m_recordLength;
    } else {
        std::memcpy(b.bytes.data() + std::size_t(at) * m_recordLength, bytes, m_recordLength);
    }
    if (!b.dirty()) {
        b.dirtyLo = at;
        b.dirtyHi = at + 1;
        m_dirtyList.push_back(block);
    } else {
        b.dirtyLo = std::min(b.dirtyLo, at);
        b.dirtyHi = std::max(b.dirtyHi, at + 1);
    }
    return true;
}

void RecordCache::PutWritten(std::uint32_t recno, const char* bytes)
{
    if (recno < 1)
        return;
    UpdateRow(recno, bytes);
    std::uint32_t block = BlockOf(recno);
    auto it = m_blocks.find(block);
    if (it == m_blocks.end())
        return;
    Block& b = it->second;
    std::uint32_t at = recno - FirstOf(block);
    if (at < b.valid) {
        std::memcpy(b.bytes.data() + std::size_t(at) * m_recordLength, bytes, m_recordLength);
    } else if (at == b.valid) {
        b.bytes.append(bytes, m_recordLength);
        ++b.valid;
        m_bytes += m_recordLength;
    }
}

namespace {

// Buffered blocks that follow one another in the file go out in one call, up to this many.
constexpr std::size_t kMaxBlocksWritten = 512;

} // namespace

bool RecordCache::Flush()
{
    // Appends list their blocks in file order already; edits may not.
    if (!std::is_sorted(m_dirtyList.begin(), m_dirtyList.end()))
        std::sort(m_dirtyList.begin(), m_dirtyList.end());
    std::size_t done = 0;
    bool ok = true;
    std::vector<iovec> run;
    while (done < m_dirtyList.size()) {
        // A block whose buffered records reach its end runs on into the next one that starts with
        // its first (a long run of appends).
        run.clear();
        const Block* last = nullptr;
        std::size_t end = done;
        for (; end < m_dirtyList.size() && run.size() < kMaxBlocksWritten; ++end) {
            Block& b = m_blocks.at(m_dirtyList[end]);
            if (last && (m_dirtyList[end] != m_dirtyList[end - 1] + 1 || last->dirtyHi != m_perBlock || b.dirtyLo != 0))
                break;
            run.push_back({b.bytes.data() + std::size_t(b.dirtyLo) * m_recordLength,
                           std::size_t(b.dirtyHi - b.dirtyLo) * m_recordLength});
            last = &b;
        }
        const Block& head = m_blocks.at(m_dirtyList[done]);
        const std::uint64_t at =
            m_headerLength + std::uint64_t(FirstOf(m_dirtyList[done]) + head.dirtyLo - 1) * m_recordLength;
        if (!WriteAll(m_fd, at, run.data(), int(run.size()))) {
            ok = false;
            break;
        }
        for (; done < end; ++done) {
            Block& b = m_blocks.at(m_dirtyList[done]);
            b.dirtyLo = b.dirtyHi = 0;
        }
    }
    m_dirtyList.erase(m_dirtyList.begin(), m_dirtyList.begin() + long(done));
    return ok;
}

} // namespace orquil::xbase::detail
