#include "platform/xbase/Cdx.h"

#include "platform/xbase/Codes.h"
#include "platform/xbase/FileIo.h"
#include "platform/xbase/TagWork.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <numeric>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace orquil::xbase::detail {

using namespace format;

static_assert(std::endian::native == std::endian::little, "the stored layouts are little-endian");

namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFF;
constexpr int kMaxDepth = 64;

// The descent's bit for each of levels interior levels.
std::uint64_t AllLevels(std::size_t levels)
{
    return levels >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << levels) - 1;
}

int BitsFor(std::uint64_t value)
{
    return std::max(int(std::bit_width(value)), 1);
}

// Leaf layout of a set of entries: bytes per packed entry and the bit split.
struct LeafLayout {
    int bytes = 0, recBits = 0, countBits = 0;
};

LeafLayout LayoutFor(std::uint32_t maxRecno, std::uint16_t keyLength)
{
    LeafLayout l;
    l.countBits = BitsFor(keyLength);
    int need = BitsFor(maxRecno) + 2 * l.countBits;
    l.bytes = (need + 7) / 8;
    l.recBits = l.bytes * 8 - 2 * l.countBits;
    return l;
}

// Both counts run once per entry of every leaf written, over keys mostly made of padding: they
// compare a machine word at a time.
std::uint64_t LoadWord(const char* bytes)
{
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// The first 8 or 4 bytes (or none) as a number ordered as the bytes are.
std::uint64_t HeadWord(const char* bytes, std::size_t size)
{
    if (size == 8)
        return __builtin_bswap64(LoadWord(bytes));
    if (size == 4) {
        std::uint32_t word;
        std::memcpy(&word, bytes, 4);
        return __builtin_bswap32(word);
    }
    return 0;
}

[[gnu::always_inline]] inline std::size_t TrailCount(std::string_view key, std::uint8_t pad)
{
    const std::uint64_t pads = 0x0101010101010101ull * pad;
    std::size_t n = 0;
    while (key.size() - n >= 8) {
        const std::uint64_t differ = LoadWord(key.data() + key.size() - n - 8) ^ pads;
        if (differ != 0)
            return n + std::size_t(std::countl_zero(differ)) / 8;
        n += 8;
    }
    while (n < key.size() && std::uint8_t(key[key.size() - 1 - n]) == pad)
        ++n;
    return n;
}

[[gnu::always_inline]] inline std::size_t DupCount(std::string_view prev, std::string_view key, std::size_t limit)
{
    std::size_t n = 0;
    while (limit - n >= 8) {
        const std::uint64_t differ = LoadWord(prev.data() + n) ^ LoadWord(key.data() + n);
        if (differ != 0)
            return n + std::size_t(std::countr_zero(differ)) / 8;
        n += 8;
    }
    while (n < limit && prev[n] == key[n])
        ++n;
    return n;
}

} // namespace

void WriteNumericKey(double value, char* out)
{
    if (value == 0)
        value = 0; // one key for +0 and -0
    std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    bits = (bits >> 63) ? ~bits : (bits | (1ULL << 63));
    bits = __builtin_bswap64(bits); // big-endian, so that the bytes sort as the numbers do
    std::memcpy(out, &bits, 8);
}

void AppendNumericKey(double value, std::string& key)
{
    char bytes[8];
    WriteNumericKey(value, bytes);
    key.append(bytes, 8);
}

std::string EncodeNumericKey(double value)
{
    std::string key;
    AppendNumericKey(value, key);
    return key;
}

double DecodeNumericKey(std::string_view key)
{
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < 8 && i < key.size(); ++i)
        bits = (bits << 8) | std::uint8_t(key[i]);
    bits = (bits >> 63) ? (bits & ~(1ULL << 63)) : ~bits;
    return std::bit_cast<double>(bits);
}

CdxFile::~CdxFile()
{
    Close();
}

void CdxFile::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    ForgetTree();
}

// Drops every node, unwritten change and tag held for the file.
void CdxFile::ForgetTree()
{
    CacheClear();
    m_dirty.clear();
    m_dirtyRoots.clear();
    m_freedPages.clear();
    m_freeListDirty = false;
    m_lostChanges = false;
    m_edges.clear();
    m_tags.clear();
}

int CdxFile::Open(const std::string& path, bool readOnly)
{
    Close();
    m_path = path;
    m_readOnly = readOnly;
    m_fd = OpenStoreFile(path, readOnly);
    if (m_fd < 0)
        return e4open;
    int rc = Refresh();
    if (rc < 0)
        return rc;
    rc = ReadTags();
    if (rc < 0) {
        Close();
        return rc;
    }
    return 0;
}

int CdxFile::Refresh()
{
    std::uint8_t head[1024];
    if (!ReadAll(m_fd, 0, head, sizeof head))
        return e4index;
    std::uint32_t counter = GetLE32(head + 8);
    bool first = m_master.keyLength == 0;
    std::memcpy(m_state, head + 8, sizeof m_state);
    // An unmoved counter means the tree, and so the size we know, is as we left it: the look that
    // precedes every read costs one read of the header, not a stat as well.
    if (!first && counter == m_counter) {
        m_updating = head[16] != 0;
        m_unclean = head[kCleanCloseMark] != 0;
        m_covered = GetLE32(head + 20);
        return 0; // our own buffered pages may lie beyond the end of the file: keep them
    }
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        return e4read;
    if (std::uint64_t(st.st_size) < kCdxHeaderSize + kCdxPage)
        return e4index;
    m_updating = head[16] != 0;
    m_unclean = head[kCleanCloseMark] != 0;
    m_covered = GetLE32(head + 20);
    std::memcpy(&m_master, head, sizeof m_master);
    if (m_master.keyLength == 0 || m_master.keyLength > kCdxMaxKey)
        return e4index;
    m_counter = counter;
    m_fileSize = std::uint64_t(st.st_size);
    m_freeList = m_master.freeList == kNone ? 0 : m_master.freeList;
    // Our unwritten pages, freed pages and roots belong to the old tree: writing them now would
    // corrupt the new one, and dropping them unnoticed would lose their entries.
    if (HasDirty() || !m_freedPages.empty() || !m_dirtyRoots.empty() || m_freeListDirty)
        m_lostChanges = true;
    CacheClear();
    m_dirty.clear();
    m_freedPages.clear();
    m_dirtyRoots.clear();
    m_freeListDirty = false;
    ++m_generation;
    if (first)
        return 1;
    int rc = ReadTags();
    return rc < 0 ? rc : 1;
}

int CdxFile::ReadTags()
{
    CdxTag master;
    master.name = "";
    master.root = m_master.rootNode;
    master.keyLength = m_master.keyLength;
    master.pad = ' ';
    std::vector<std::pair<std::string, std::uint32_t>> entries;
    int rc = Walk(master, &entries);
    if (rc < 0)
        return rc;
    CacheClear(); // master nodes share the cache keyed by offset only
    for (auto& [name, offset] : entries) {
        if (offset % kCdxPage != 0 || offset < kCdxHeaderSize || offset + kCdxHeaderSize > m_fileSize)
            return e4index;
        CdxHeader h{};
        if (!ReadAll(m_fd, offset, &h, sizeof h))
            return e4index;
        if (h.keyLength == 0 || h.keyLength > kCdxMaxKey || h.keyExprLength == 0 ||
            std::size_t(h.keyExprLength) + h.forExprLength > sizeof h.exprPool)
            return e4index;
        std::string trimmed = name;
        while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\0'))
            trimmed.pop_back();
        CdxTag* tag = nullptr;
        for (auto& t : m_tags)
            if (t->name == trimmed)
                tag = t.get();
        if (!tag) {
            m_tags.push_back(std::make_unique<CdxTag>());
            tag = m_tags.back().get();
        }
        tag->name = trimmed;
        tag->headerOffset = offset;
        tag->root = h.rootNode;
        tag->keyLength = h.keyLength;
        tag->options = h.options;
        tag->descending = h.descending != 0;
        tag->expression.assign(h.exprPool, strnlen(h.exprPool, h.keyExprLength));
        tag->filter.clear();
        if (h.forExprLength > 1)
            tag->filter.assign(h.exprPool + h.keyExprLength, strnlen(h.exprPool + h.keyExprLength, h.forExprLength));
    }
    return 0;
}

int CdxFile::Compare(const CdxTag& tag, std::string_view a, std::string_view b) const
{
    std::size_t n = std::min(a.size(), b.size());
    int c = std::memcmp(a.data(), b.data(), n);
    if (c == 0)
        c = a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
    return tag.descending ? -c : c;
}

// Entry A against target B; B's key may be a shorter prefix, and then only the prefix counts.
int CdxFile::EntryCompare(const CdxTag& tag, std::string_view keyA, std::uint32_t recA, std::string_view keyB,
                          std::uint32_t recB) const
{
    int c = Compare(tag, keyA.substr(0, std::min(keyA.size(), keyB.size())), keyB);
    if (c != 0)
        return c;
    return recA < recB ? -1 : (recA > recB ? 1 : 0);
}

// ---- node coding ----

int CdxFile::DecodeLeaf(const std::uint8_t* page, std::uint16_t keyLength, std::uint8_t pad, Node& node)
{
    std::size_t count = GetLE16(page + 2);
    int recBits = page[20], dupBits = page[21], trailBits = page[22], bytes = page[23];
    if (bytes < 1 || bytes > 8 || recBits < 1 || recBits > 32 || dupBits > 16 || trailBits > 16 ||
        recBits + dupBits + trailBits > bytes * 8 || count * std::size_t(bytes) > kCdxPage - kCdxLeafHeader)
        return e4index;
    std::uint64_t recMask = (1ULL << recBits) - 1, dupMask = (1ULL << dupBits) - 1, trailMask = (1ULL << trailBits) - 1;
    const auto [keys, recnos, children] = node.Refill(count, false);
    std::size_t dataEnd = kCdxPage;
    std::size_t infoEnd = kCdxLeafHeader + count * std::size_t(bytes);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint64_t v = 0;
        const std::uint8_t* p = page + kCdxLeafHeader + i * std::size_t(bytes);
        for (int b = bytes - 1; b >= 0; --b)
            v = (v << 8) | p[b];
        std::size_t dup = std::size_t((v >> recBits) & dupMask);
        std::size_t trail = std::size_t((v >> (recBits + dupBits)) & trailMask);
        if (dup > keyLength || trail > keyLength - dup || (i == 0 && dup > 0))
            return e4index;
        std::size_t len = keyLength - dup - trail;
        if (dataEnd < infoEnd + len)
            return e4index;
        dataEnd -= len;
        char* key = keys + i * keyLength;
        if (dup)
            std::memcpy(key, key - keyLength, dup);
        std::memcpy(key + dup, page + dataEnd, len);
        std::memset(key + dup + len, pad, trail);
        recnos[i] = std::uint32_t(v & recMask);
    }
    node.pad = pad;
    RecountLeaf(node);
    return 0;
}

bool CdxFile::EncodeLeaf(const Node& node, std::uint8_t pad, std::uint8_t* page)
{
    std::uint16_t kl = node.keyLength;
    std::uint32_t maxRec = 0;
    for (auto r : node.recnos())
        maxRec = std::max(maxRec, r);
    LeafLayout l = LayoutFor(maxRec, kl);
    std::memset(page, 0, kCdxPage);
    PutLE32(page + 14, l.recBits >= 32 ? 0xFFFFFFFF : std::uint32_t((1ULL << l.recBits) - 1));
    page[18] = std::uint8_t((1U << l.countBits) - 1);
    page[19] = std::uint8_t((1U << l.countBits) - 1);
    page[20] = std::uint8_t(l.recBits);
    page[21] = std::uint8_t(l.countBits);
    page[22] = std::uint8_t(l.countBits);
    page[23] = std::uint8_t(l.bytes);
    std::size_t dataEnd = kCdxPage;
    return EncodeLeafEntries(node, pad, page, 0, dataEnd);
}

// Packs entries from on into a page whose layout bytes (14-23) are set and whose earlier entries
// are packed already, their key bytes starting at dataEnd; the node header and the free space
// are written anew, and what lies between the entries and the key bytes is zero.
bool CdxFile::EncodeLeafEntries(const Node& node, std::uint8_t pad, std::uint8_t* page, std::size_t from,
                                std::size_t& dataEnd)
{
    const std::uint16_t kl = node.keyLength;
    const int recBits = page[20], countBits = page[21], bytes = page[23];
    PutLE16(page, node.attr);
    PutLE16(page + 2, std::uint16_t(node.size()));
    PutLE32(page + 4, node.left);
    PutLE32(page + 8, node.right);
    std::size_t infoEnd = kCdxLeafHeader + node.size() * std::size_t(bytes);
    if (infoEnd > kCdxPage || dataEnd < infoEnd)
        return false;
    // The leaf's kept counts are for its own trailing byte.
    const Node::Counts* counts = pad == node.pad ? node.counts() : nullptr;
    for (std::size_t i = from; i < node.size(); ++i) {
        std::string_view key = node.key(i);
        std::size_t trail, dup;
        if (counts) {
            trail = counts[i].trail;
            dup = counts[i].dup;
        } else {
            trail = TrailCount(key, pad);
            dup = i == 0 ? 0 : DupCount(node.key(i - 1), key, kl - trail);
        }
        std::size_t len = kl - dup - trail;
        if (dataEnd < infoEnd + len)
            return false;
        dataEnd -= len;
        std::memcpy(page + dataEnd, key.data() + dup, len);
        std::uint64_t v =
            node.recno(i) | (std::uint64_t(dup) << recBits) | (std::uint64_t(trail) << (recBits + countBits));
        std::uint8_t* p = page + kCdxLeafHeader + i * std::size_t(bytes);
        // A whole word where later entries (written next) cover what lies past this one.
        if (p + 8 <= page + infoEnd)
            std::memcpy(p, &v, 8);
        else
            for (int b = 0; b < bytes; ++b)
                p[b] = std::uint8_t(v >> (8 * b));
    }
    std::memset(page + infoEnd, 0, dataEnd - infoEnd);
    PutLE16(page + 12, std::uint16_t(dataEnd - infoEnd));
    return true;
}

// A node's page for writing, from the page kept at its last write where the node changed only
// past its head (appends, a cut, a new last separator) and a leaf's entries keep their width:
// the unchanged entries are not packed again. The bytes are those EncodeLeaf or EncodeInterior give.
bool CdxFile::PackNode(Node& node, std::uint8_t pad, std::uint8_t* out)
{
    Node::Kept* kept = node.kept();
    if (!kept && !node.written) {
        // A node is kept from its second write on: a batch written once keeps nothing.
        node.written = true;
        return node.leaf() ? EncodeLeaf(node, pad, out) : EncodeInterior(node, out);
    }
    const std::size_t from = kept && kept->leaf == node.leaf() ? node.keptValid() : 0;
    bool ok = false;
    if (node.leaf()) {
        const LeafLayout l = LayoutFor(node.maxRecno, node.keyLength);
        if (from > 0 && kept->page[23] == l.bytes && kept->page[20] == l.recBits) {
            // Where the key bytes of the unchanged entries begin: those cut off give theirs back.
            std::size_t dataEnd = kept->dataEnd;
            const std::uint64_t countMask = (1ULL << l.countBits) - 1;
            for (std::size_t i = from; i < kept->entries; ++i) {
                const std::uint8_t* p = kept->page.data() + kCdxLeafHeader + i * std::size_t(l.bytes);
                std::uint64_t v = 0;
                for (int b = l.bytes - 1; b >= 0; --b)
                    v = (v << 8) | p[b];
                const std::size_t dup = std::size_t((v >> l.recBits) & countMask);
                const std::size_t trail = std::size_t((v >> (l.recBits + l.countBits)) & countMask);
                dataEnd += node.keyLength - dup - trail;
            }
            ok = EncodeLeafEntries(node, pad, kept->page.data(), from, dataEnd);
            kept->dataEnd = dataEnd;
        } else {
            kept = &KeepPage(node);
            ok = EncodeLeaf(node, pad, kept->page.data());
            kept->dataEnd = kCdxLeafHeader + node.size() * std::size_t(kept->page[23]) + GetLE16(kept->page.data() + 12);
        }
    } else if (from > 0) {
        ok = EncodeInteriorEntries(node, kept->page.data(), from);
    } else {
        kept = &KeepPage(node);
        ok = EncodeInterior(node, kept->page.data());
    }
    if (!ok) {
        node.DropKept();
        return false;
    }
    kept->leaf = node.leaf();
    kept->entries = node.size();
    node.KeptAll();
    std::memcpy(out, kept->page.data(), kCdxPage);
    return true;
}

// Only the last few nodes written keep their page.
CdxFile::Node::Kept& CdxFile::KeepPage(Node& node)
{
    if (!node.kept()) {
        std::uint32_t& slot = m_keptPages[m_keptNext];
        m_keptNext = (m_keptNext + 1) % kKeptPages;
        if (slot != 0 && slot != node.offset)
            if (auto it = m_cache.find(slot); it != m_cache.end())
                it->second->DropKept();
        slot = node.offset;
    }
    return node.Keep();
}

// Stored bytes of entry i as EncodeLeaf packs it: it depends on the entry and the one before.
std::size_t CdxFile::PackedLength(const Node& node, std::size_t i)
{
    if (const Node::Counts* counts = node.counts())
        return node.keyLength - counts[i].dup - counts[i].trail;
    std::string_view key = node.key(i);
    std::size_t trail = TrailCount(key, node.pad);
    std::size_t dup = i == 0 ? 0 : DupCount(node.key(i - 1), key, node.keyLength - trail);
    return node.keyLength - dup - trail;
}

void CdxFile::RecountLeaf(Node& node)
{
    node.packedBytes = 0;
    node.maxRecno = 0;
    Node::Counts* counts = node.ResetCounts();
    const std::size_t kl = node.keyLength;
    for (std::size_t i = 0; i < node.size(); ++i) {
        const std::string_view key = node.key(i);
        const std::size_t trail = TrailCount(key, node.pad);
        const std::size_t dup = i == 0 ? 0 : DupCount(node.key(i - 1), key, kl - trail);
        counts[i] = {std::uint16_t(dup), std::uint16_t(trail)};
        node.packedBytes += kl - dup - trail;
        node.maxRecno = std::max(node.maxRecno, node.recno(i));
    }
}

// Every insert asks: only the width of a packed entry is worked out, as LayoutFor gives it.
inline bool CdxFile::LeafFits(const Node& node)
{
    const std::size_t bytes = (std::size_t(BitsFor(node.maxRecno)) + 2 * std::size_t(BitsFor(node.keyLength)) + 7) / 8;
    return kCdxLeafHeader + node.size() * bytes + node.packedBytes <= kCdxPage;
}

// An insert changes the packed length of the new entry and of the one after it only.
// The entry that moves up keeps its trailing count: only what it shares with its new neighbour changes.
void CdxFile::InsertLeafEntry(Node& node, std::size_t i, std::string_view key, std::uint32_t recno)
{
    const std::size_t kl = node.keyLength;
    const bool hasNext = i < node.size();
    const Node::Counts* counts = node.counts();
    const bool counted = counts != nullptr;
    std::size_t nextTrail = 0, before = 0;
    if (hasNext) {
        nextTrail = counted ? counts[i].trail : TrailCount(node.key(i), node.pad);
        const std::size_t nextDup =
            counted ? counts[i].dup : (i == 0 ? 0 : DupCount(node.key(i - 1), node.key(i), kl - nextTrail));
        before = kl - nextTrail - nextDup;
    }
    node.InsertEntry(i, key, recno);
    const std::size_t trail = TrailCount(key, node.pad);
    const std::size_t dup = i == 0 ? 0 : DupCount(node.key(i - 1), key, kl - trail);
    std::size_t after = kl - trail - dup;
    std::size_t nextDup = 0;
    if (hasNext) {
        nextDup = DupCount(key, node.key(i + 1), kl - nextTrail);
        after += kl - nextTrail - nextDup;
    }
    if (counted)
        node.InsertCounts(i, {std::uint16_t(dup), std::uint16_t(trail)}, std::uint16_t(nextDup));
    node.packedBytes = node.packedBytes - before + after;
    node.maxRecno = std::max(node.maxRecno, recno);
}

void CdxFile::EraseLeafEntry(Node& node, std::size_t i)
{
    std::size_t before = PackedLength(node, i) + (i + 1 < node.size() ? PackedLength(node, i + 1) : 0);
    std::uint32_t recno = node.recno(i);
    const bool counted = node.counts() != nullptr;
    const std::size_t nextTrail = counted && i + 1 < node.size() ? node.counts()[i + 1].trail : 0;
    node.EraseEntry(i);
    std::size_t after = 0;
    if (i < node.size()) {
        if (counted) {
            const std::size_t kl = node.keyLength;
            const std::size_t dup = i == 0 ? 0 : DupCount(node.key(i - 1), node.key(i), kl - nextTrail);
            node.EraseCounts(i, std::uint16_t(dup));
            after = kl - nextTrail - dup;
        } else {
            after = PackedLength(node, i);
        }
    } else if (counted) {
        node.EraseCounts(i, 0);
    }
    node.packedBytes = node.packedBytes - before + after;
    if (recno == node.maxRecno)
        node.maxRecno = node.size() == 0 ? 0 : *std::max_element(node.recnos().begin(), node.recnos().end());
}

int CdxFile::DecodeInterior(const std::uint8_t* page, std::uint16_t keyLength, Node& node)
{
    std::size_t count = GetLE16(page + 2);
    std::size_t entry = std::size_t(keyLength) + 8;
    if (count * entry > kCdxPage - kCdxNodeHeader)
        return e4index;
    const auto [keys, recnos, children] = node.Refill(count, true);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = page + kCdxNodeHeader + i * entry;
        std::memcpy(keys + i * keyLength, p, keyLength);
        recnos[i] = GetBE32(p + keyLength);
        children[i] = GetBE32(p + keyLength + 4);
    }
    return 0;
}

bool CdxFile::EncodeInterior(const Node& node, std::uint8_t* page)
{
    std::memset(page, 0, kCdxPage);
    return EncodeInteriorEntries(node, page, 0);
}

// Writes the node header and the entries from on; those before are in the page already, and what
// lies past the last entry is zero.
bool CdxFile::EncodeInteriorEntries(const Node& node, std::uint8_t* page, std::size_t from)
{
    std::size_t entry = std::size_t(node.keyLength) + 8;
    if (node.size() * entry > kCdxPage - kCdxNodeHeader)
        return false;
    PutLE16(page, node.attr);
    PutLE16(page + 2, std::uint16_t(node.size()));
    PutLE32(page + 4, node.left);
    PutLE32(page + 8, node.right);
    for (std::size_t i = from; i < node.size(); ++i) {
        std::uint8_t* p = page + kCdxNodeHeader + i * entry;
        std::memcpy(p, node.keyBytes() + i * node.keyLength, node.keyLength);
        PutBE32(p + node.keyLength, node.recno(i));
        PutBE32(p + node.keyLength + 4, node.child(i));
    }
    const std::size_t end = kCdxNodeHeader + node.size() * entry;
    std::memset(page + end, 0, kCdxPage - end);
    return true;
}

// ---- node entries ----

void CdxFile::Node::InsertEntry(std::size_t i, std::string_view key, std::uint32_t recno, std::uint32_t child)
{
    InsertEntry(i, key, recno);
    m_children.insert(m_children.begin() + long(i), child);
}

void CdxFile::Node::AssignTail(const Node& other, std::size_t first)
{
    Changed(0);
    m_keys.reserve(other.m_keys.capacity()); // it will grow as its neighbour did
    m_keys.assign(other.m_keys, first * keyLength);
    m_recnos.reserve(other.m_recnos.capacity());
    m_recnos.assign(other.m_recnos.begin() + long(first), other.m_recnos.end());
    if (first < other.m_children.size())
        m_children.assign(other.m_children.begin() + long(first), other.m_children.end());
    else
        m_children.clear();
    // The first entry now has no neighbour before it to share bytes with.
    m_countsValid = other.m_countsValid && first < other.size();
    if (m_countsValid) {
        m_counts.reserve(other.m_counts.capacity());
        m_counts.assign(other.m_counts.begin() + long(first), other.m_counts.end());
        m_counts[0].dup = 0;
    }
}

CdxFile::Node::Slots CdxFile::Node::Refill(std::size_t count, bool interior)
{
    DropKept();
    m_countsValid = false;
    m_keys.assign(count * keyLength, '\0');
    m_recnos.resize(count);
    m_children.resize(interior ? count : 0);
    return {m_keys.data(), m_recnos.data(), m_children.data()};
}

CdxFile::Node::Kept& CdxFile::Node::Keep()
{
    if (!m_kept) {
        m_kept.reset(new Kept); // its bytes are written before they are read
        m_keptValid = 0;
    }
    return *m_kept;
}

// ---- node cache ----

void CdxFile::CachePut(std::uint32_t offset, std::unique_ptr<Node> node)
{
    ForgetRecent(offset);
    std::unique_ptr<Node>& slot = m_cache[offset];
    if (slot) {
        SettleEdges();
        ++m_cacheEpoch;
    }
    slot = std::move(node);
}

void CdxFile::CacheErase(std::uint32_t offset)
{
    ForgetRecent(offset);
    if (m_cache.contains(offset)) {
        SettleEdges();
        m_cache.erase(offset);
        ++m_cacheEpoch;
    }
}

void CdxFile::CacheClear()
{
    SettleEdges();
    m_cache.clear();
    ++m_cacheEpoch;
    std::fill(m_recent.begin(), m_recent.end(), RecentNode{});
    m_keptPages.fill(0);
}

void CdxFile::FitRecent(std::uint32_t offset)
{
    // Up to kRecentNodes pages each have a slot of their own, as a full table gives them; the
    // slots are only a shortcut to the cache, so a new table starts empty.
    const std::size_t page = offset / kCdxPage;
    if (page < m_recent.size() || m_recent.size() >= kRecentNodes)
        return;
    m_recent.assign(std::min(kRecentNodes, std::bit_ceil(std::max<std::size_t>(page + 1, 8))), RecentNode{});
    m_recentMask = m_recent.size() - 1;
}

void CdxFile::ForgetRecent(std::uint32_t offset)
{
    RecentNode& slot = m_recent[RecentSlot(offset)];
    if (slot.offset == offset)
        slot = {};
}

int CdxFile::Load(const CdxTag& tag, std::uint32_t offset, Node*& node)
{
    const RecentNode& slot = m_recent[RecentSlot(offset)];
    if (slot.node && slot.offset == offset && slot.node->keyLength == tag.keyLength) {
        node = slot.node;
        return 0;
    }
    return LoadUncached(tag, offset, node);
}

int CdxFile::LoadUncached(const CdxTag& tag, std::uint32_t offset, Node*& node)
{
    FitRecent(offset);
    RecentNode& slot = m_recent[RecentSlot(offset)];
    auto it = m_cache.find(offset);
    if (it != m_cache.end() && it->second->keyLength == tag.keyLength) {
        node = it->second.get();
        slot = {offset, node};
        return 0;
    }
    if (offset % kCdxPage != 0 || offset < kCdxHeaderSize || std::uint64_t(offset) + kCdxPage > m_fileSize)
        return e4index;
    std::uint8_t page[kCdxPage];
    if (!ReadAll(m_fd, offset, page, sizeof page))
        return e4read;
    auto n = std::make_unique<Node>();
    n->offset = offset;
    n->attr = GetLE16(page);
    n->left = GetLE32(page + 4);
    n->right = GetLE32(page + 8);
    n->keyLength = tag.keyLength;
    // Only the root and leaf bits count; other writers set further bits (0x04), kept as they are.
    int rc = n->leaf() ? DecodeLeaf(page, tag.keyLength, tag.pad, *n) : DecodeInterior(page, tag.keyLength, *n);
    if (rc < 0)
        return rc;
    node = n.get();
    CachePut(offset, std::move(n));
    m_recent[RecentSlot(offset)] = {offset, node};
    return 0;
}

void CdxFile::TrimCache()
{
    if (m_cache.size() > 200000 && m_dirty.empty() && m_freedPages.empty()) {
        CacheClear();
        ++m_generation;
    }
}

inline int CdxFile::Store(const CdxTag& tag, Node& node)
{
    if (!node.dirty) {
        m_dirty[node.offset] = &tag;
        node.dirty = true;
    }
    ++m_generation;
    return 0;
}

int CdxFile::Allocate(std::uint32_t& offset)
{
    if (m_freeList != 0 && m_freeList % kCdxPage == 0 && m_freeList >= kCdxHeaderSize &&
        std::uint64_t(m_freeList) + kCdxPage <= m_fileSize) {
        offset = m_freeList;
        std::uint8_t next[4];
        auto pending = std::find(m_freedPages.begin(), m_freedPages.end(), offset);
        if (pending != m_freedPages.end()) {
            m_freedPages.erase(pending);
            auto cached = m_cache.find(offset);
            m_freeList = cached != m_cache.end() ? cached->second->left : 0;
        } else if (ReadAll(m_fd, offset, next, 4)) {
            m_freeList = GetLE32(next);
        } else {
            m_freeList = 0;
        }
        m_freeListDirty = true;
        CacheErase(offset);
        return 0;
    }
    m_freeList = 0;
    std::uint64_t end = (m_fileSize + kCdxPage - 1) / kCdxPage * kCdxPage;
    if (end + kCdxPage > 0xFFFFFE00ULL)
        return e4index;
    offset = std::uint32_t(end);
    m_fileSize = end + kCdxPage;
    return 0;
}

int CdxFile::FreePage(std::uint32_t offset)
{
    // The freed page keeps the old head of the list; cached as a pseudo-node until written.
    auto n = std::make_unique<Node>();
    n->offset = offset;
    n->left = m_freeList;
    CachePut(offset, std::move(n));
    m_dirty.erase(offset);
    m_freedPages.push_back(offset);
    m_freeList = offset;
    m_freeListDirty = true;
    return 0;
}

void CdxFile::WriteTagRoot(CdxTag& tag)
{
    if (std::find(m_dirtyRoots.begin(), m_dirtyRoots.end(), &tag) == m_dirtyRoots.end())
        m_dirtyRoots.push_back(&tag);
}

int CdxFile::WritePage(std::uint32_t offset, const std::uint8_t* bytes, std::size_t size)
{
    return WriteAll(m_fd, offset, bytes, size) ? 0 : e4write;
}

// Changed nodes in file order, neighbouring pages joined into one write.
int CdxFile::WriteDirtyPages()
{
    SettleEdges();
    constexpr std::size_t kMaxRun = 128 * kCdxPage;
    struct Dirty {
        std::uint32_t offset;
        Node* node;
        const CdxTag* tag;
        bool operator<(const Dirty& other) const { return offset < other.offset; }
    };
    std::vector<Dirty> nodes;
    nodes.reserve(m_dirty.size());
    for (auto& [offset, tag] : m_dirty) {
        auto it = m_cache.find(offset);
        if (it != m_cache.end())
            nodes.push_back({offset, it->second.get(), tag});
    }
    std::sort(nodes.begin(), nodes.end());
    // Every page of a run is packed in full before it is written.
    const std::size_t capacity = std::min(kMaxRun, nodes.size() * kCdxPage);
    const auto run = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
    std::size_t runSize = 0;
    std::uint32_t runStart = 0;
    for (const Dirty& d : nodes) {
        if (runSize > 0 && (d.offset != runStart + runSize || runSize >= kMaxRun)) {
            if (WritePage(runStart, run.get(), runSize) < 0)
                return e4write;
            runSize = 0;
        }
        if (runSize == 0)
            runStart = d.offset;
        std::uint8_t* page = run.get() + runSize;
        runSize += kCdxPage;
        if (!PackNode(*d.node, d.tag->pad, page))
            return e4index;
    }
    if (runSize > 0 && WritePage(runStart, run.get(), runSize) < 0)
        return e4write;
    for (const Dirty& d : nodes)
        d.node->dirty = false;
    m_dirty.clear();
    return 0;
}

bool CdxFile::HasDirty() const
{
    return !m_dirty.empty() || std::any_of(m_tags.begin(), m_tags.end(), [](const auto& t) { return t->holds(); });
}

namespace {

std::uint32_t HeldKeyHash(std::string_view key)
{
    const std::size_t h = std::hash<std::string_view>{}(key);
    return std::uint32_t(h ^ (h >> 32));
}

} // namespace

std::size_t CdxTag::HeldPosition(std::string_view key) const
{
    if (heldSlots.empty())
        return SIZE_MAX;
    const std::size_t kl = keyLength;
    const std::uint32_t hash = HeldKeyHash(key);
    const std::size_t mask = heldSlots.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const HeldSlot& slot = heldSlots[at];
        if (slot.position == 0)
            return SIZE_MAX;
        const std::size_t position = slot.position - 1;
        if (slot.hash == hash && std::string_view(heldKeys.data() + position * kl, kl) == key)
            return position;
    }
}

void CdxTag::NoteHeld(std::size_t position)
{
    if ((heldNoted + 1) * 2 > heldSlots.size()) {
        std::vector<HeldSlot> old = std::move(heldSlots);
        heldSlots.assign(std::max<std::size_t>(64, old.size() * 2), HeldSlot{});
        const std::size_t mask = heldSlots.size() - 1;
        for (const HeldSlot& slot : old) {
            if (slot.position == 0)
                continue;
            std::size_t at = slot.hash & mask;
            while (heldSlots[at].position != 0)
                at = (at + 1) & mask;
            heldSlots[at] = slot;
        }
    }
    const std::size_t kl = keyLength;
    const std::string_view key(heldKeys.data() + position * kl, kl);
    const std::uint32_t hash = HeldKeyHash(key);
    const std::size_t mask = heldSlots.size() - 1;
    std::size_t at = hash & mask;
    for (; heldSlots[at].position != 0; at = (at + 1) & mask) {
        const std::size_t other = heldSlots[at].position - 1;
        if (heldSlots[at].hash == hash && std::string_view(heldKeys.data() + other * kl, kl) == key)
            return;
    }
    heldSlots[at] = HeldSlot{std::uint32_t(position + 1), hash};
    ++heldNoted;
}

int CdxFile::DeferInserts(bool on)
{
    if (!on) {
        for (auto& tag : m_tags)
            tag->deferring = false;
        return PlaceAllHeld();
    }
    for (auto& tag : m_tags) {
        if (tag->deferring)
            continue;
        Node* root = nullptr;
        if (int rc = Load(*tag, tag->root, root); rc < 0)
            return rc;
        tag->deferring = root->leaf() && root->size() == 0;
    }
    return 0;
}

// Every tag's held entries placed; their orders are found side by side, each tag's by one thread.
int CdxFile::PlaceAllHeld()
{
    std::vector<std::vector<std::uint32_t>> orders(m_tags.size());
    std::size_t held = 0;
    for (const auto& tag : m_tags)
        held += tag->heldRecnos.size();
    ForEachTag(m_tags.size(), held, [this, &orders](std::size_t i) {
        if (m_tags[i]->holds())
            orders[i] = HeldOrder(*m_tags[i]);
    });
    for (std::size_t i = 0; i < m_tags.size(); ++i)
        if (int rc = PlaceHeld(*m_tags[i], &orders[i]); rc < 0)
            return rc;
    return 0;
}

// Tag order (the key, reversed for descending tags, then the record) over the positions of the
// held entries, so the keys stay where they are; many tags are filled in order already.
std::vector<std::uint32_t> CdxFile::HeldOrder(const CdxTag& tag)
{
    const std::string& keys = tag.heldKeys;
    const std::vector<std::uint32_t>& recnos = tag.heldRecnos;
    const std::size_t kl = tag.keyLength;
    std::vector<std::uint32_t> order(recnos.size());
    std::iota(order.begin(), order.end(), 0U);
    // The first bytes of each key as a number ordered as they are: most comparisons end there.
    const std::size_t headBytes = std::min<std::size_t>(kl, 8);
    std::vector<std::uint64_t> heads(recnos.size());
    for (std::size_t i = 0; i < heads.size(); ++i) {
        std::uint64_t word = 0;
        std::memcpy(&word, keys.data() + i * kl, headBytes);
        heads[i] = __builtin_bswap64(word);
    }
    auto before = [&keys, &recnos, &heads, &tag, kl, headBytes](std::uint32_t a, std::uint32_t b) {
        int c = heads[a] < heads[b] ? -1 : (heads[a] > heads[b] ? 1 : 0);
        if (c == 0 && kl > headBytes)
            c = std::memcmp(keys.data() + a * kl + headBytes, keys.data() + b * kl + headBytes, kl - headBytes);
        if (c != 0)
            return tag.descending ? c > 0 : c < 0;
        return recnos[a] < recnos[b];
    };
    if (!std::is_sorted(order.begin(), order.end(), before))
        std::sort(order.begin(), order.end(), before);
    return order;
}

// The held entries become the tag's tree: full leaves in key order, written to new pages, the
// levels above them up to the root, which keeps the page of the empty root it replaces. ordered,
// when given, is their HeldOrder.
int CdxFile::PlaceHeld(CdxTag& tag, std::vector<std::uint32_t>* ordered)
{
    if (!tag.holds())
        return 0;
    const std::vector<std::uint32_t> order = ordered ? std::move(*ordered) : HeldOrder(tag);
    DropEdge(tag);
    tag.deferring = false;
    const std::string keys = std::move(tag.heldKeys);
    const std::vector<std::uint32_t> recnos = std::move(tag.heldRecnos);
    tag.heldKeys.clear();
    tag.heldRecnos.clear();
    tag.heldSlots.clear();
    tag.heldNoted = 0;
    const std::size_t kl = tag.keyLength;
    auto key = [&keys, kl](std::size_t i) { return std::string_view(keys.data() + i * kl, kl); };
    Node* root = nullptr;
    if (int rc = Load(tag, tag.root, root); rc < 0)
        return rc;
    ++m_generation;
    if (!root->leaf() || root->size() != 0) {
        // Entries came in another way meanwhile: these join the tree one at a time.
        for (std::uint32_t i : order)
            if (int rc = Insert(tag, std::string(key(i)), recnos[i]); rc < 0)
                return rc;
        return 0;
    }
    const std::uint32_t rootAt = tag.root;
    std::uint32_t placedRoot = 0;
    return PackTree(
        tag, order.size(), [&](std::size_t i) { return std::pair(key(order[i]), recnos[order[i]]); },
        [this, rootAt](bool top, std::uint32_t& offset) {
            if (top) {
                offset = rootAt;
                return 0;
            }
            return Allocate(offset);
        },
        [this, &tag](Node& n) {
            auto node = std::make_unique<Node>(std::move(n));
            Node& placed = *node;
            CachePut(placed.offset, std::move(node));
            Store(tag, placed);
        },
        placedRoot);
}

int CdxFile::Flush()
{
    if (m_readOnly)
        return m_dirty.empty() ? 0 : e4write;
    if (int rc = PlaceAllHeld(); rc < 0)
        return rc;
    if (int rc = WriteDirtyPages(); rc < 0)
        return rc;
    std::uint8_t page[kCdxPage];
    for (std::uint32_t offset : m_freedPages) {
        std::memset(page, 0, sizeof page);
        auto it = m_cache.find(offset);
        PutLE32(page, it != m_cache.end() ? it->second->left : 0);
        CacheErase(offset);
        if (WritePage(offset, page, sizeof page) < 0)
            return e4write;
    }
    m_freedPages.clear();
    for (CdxTag* tag : m_dirtyRoots) {
        std::uint8_t root[4];
        PutLE32(root, tag->root);
        if (WritePage(tag->headerOffset, root, 4) < 0)
            return e4write;
    }
    m_dirtyRoots.clear();
    if (m_freeListDirty) {
        std::uint8_t fl[4];
        PutLE32(fl, m_freeList);
        if (WritePage(4, fl, 4) < 0)
            return e4write;
        m_freeListDirty = false;
    }
    return 0;
}

int CdxFile::BeginUpdate()
{
    if (m_readOnly)
        return e4write;
    const std::uint8_t flags[2] = {1, 1}; // update flag, clean-close mark
    if (WritePage(16, flags, 2) < 0)
        return e4write;
    std::memcpy(m_state + 8, flags, 2);
    m_updating = true;
    m_unclean = true;
    return 0;
}

int CdxFile::MarkClean()
{
    if (m_readOnly)
        return e4write;
    std::uint8_t zero = 0;
    if (WritePage(kCleanCloseMark, &zero, 1) < 0)
        return e4write;
    m_state[kCleanCloseMark - 8] = zero;
    m_unclean = false;
    return 0;
}

int CdxFile::EndUpdate(std::uint32_t coveredRecords)
{
    int rc = Flush();
    if (rc < 0)
        return rc;
    // Bytes 8-11 counter, 16 update flag, 20-23 covered in one write, the bytes between written back
    // as they are; it lies inside one sector, and until it lands the update flag stays set.
    std::uint8_t state[16];
    std::memcpy(state, m_state, sizeof state);
    PutLE32(state, m_counter + 1);
    state[8] = 0;
    PutLE32(state + 12, coveredRecords);
    if (WritePage(8, state, sizeof state) < 0)
        return e4write;
    std::memcpy(m_state, state, sizeof state);
    m_counter += 1;
    m_master.changeCounter = m_counter;
    m_updating = false;
    m_covered = coveredRecords;
    return 0;
}

// ---- tree walking ----

int CdxFile::Descend(CdxTag& tag, std::string_view key, std::uint32_t recno, NodePath& path, std::uint64_t* above)
{
    static_assert(kMaxDepth <= 64, "a bit of above for each level");
    path.clear();
    if (above)
        *above = 0;
    if (tag.holds())
        if (int rc = PlaceHeld(tag); rc < 0)
            return rc;
    SettleEdge(tag);
    std::uint32_t offset = tag.root;
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        Node* node = nullptr;
        int rc = Load(tag, offset, node);
        if (rc < 0)
            return rc;
        // EntryCompare written out for the binary search, which every change runs once per level:
        // the node's keys are all keyLength long, so only the target's length varies.
        // Keys differ mostly in their first bytes: a word of them is compared without a call.
        const std::size_t keyLength = tag.keyLength;
        const std::size_t compared = std::min(keyLength, key.size());
        const bool shorter = keyLength < key.size();
        const char* keys = node->keyBytes();
        const std::size_t head = compared >= 8 ? 8 : (compared >= 4 ? 4 : 0);
        const std::uint64_t target = HeadWord(key.data(), head);
        auto below = [&](std::size_t i) {
            const char* entry = keys + i * keyLength;
            const std::uint64_t word = HeadWord(entry, head);
            int c = word != target ? (word < target ? -1 : 1)
                                   : (compared > head ? std::memcmp(entry + head, key.data() + head, compared - head) : 0);
            if (c == 0 && shorter)
                c = -1;
            if (tag.descending)
                c = -c;
            if (c == 0)
                c = node->recno(i) < recno ? -1 : 0;
            return c < 0;
        };
        std::size_t lo = 0, hi = node->size();
        // Appends mostly go past the last entry (a new record number, keys often rising): one
        // look at it spares the search.
        if (hi > 0 && below(hi - 1))
            lo = hi;
        while (lo < hi) {
            std::size_t mid = (lo + hi) / 2;
            if (below(mid))
                lo = mid + 1;
            else
                hi = mid;
        }
        if (node->leaf()) {
            path.emplace_back(node, int(lo));
            return 0;
        }
        if (node->size() == 0)
            return e4index;
        if (lo == node->size()) {
            lo = node->size() - 1;
            if (above)
                *above |= std::uint64_t(1) << depth;
        }
        path.emplace_back(node, int(lo));
        offset = node->child(lo);
    }
    return e4index;
}

void CdxFile::FixSeparators(CdxTag& tag, NodePath& path, std::size_t level, std::uint64_t above)
{
    // The leaf at path[level] got the inserted entry as its new last one. A separator is below it
    // exactly where the descent found the key above every entry of that node (and so took its
    // last): those take the new entry, up to the first level where the descent was not above.
    for (std::size_t l = level; l > 0 && (above >> (l - 1) & 1); --l) {
        Node* child = path[l].first;
        Node* parent = path[l - 1].first;
        parent->SetEntry(std::size_t(path[l - 1].second), child->key(child->size() - 1), child->lastRecno());
        Store(tag, *parent);
    }
}

int CdxFile::SplitUp(CdxTag& tag, NodePath& path, std::size_t level, std::size_t insertedAt)
{
    Node* node = path[level].first;
    std::size_t n = node->size();
    bool fits = node->leaf() ? LeafFits(*node) : n * (std::size_t(tag.keyLength) + 8) <= kCdxPage - kCdxNodeHeader;
    if (fits)
        return 0;
    // Keys arriving in order land at the right edge: that node keeps what it had and the new
    // entry starts the next one, so appended indexes fill their pages instead of leaving them half empty.
    // (A page written by another program may pack tighter than we do: then the node splits in the middle.)
    std::uint32_t restMaxRecno = 0;
    std::size_t restBytes = 0;
    auto restFits = [&] {
        if (!node->leaf())
            return true;
        restMaxRecno = *std::max_element(node->recnos().begin(), node->recnos().end() - 1);
        restBytes = node->packedBytes - PackedLength(*node, n - 1);
        LeafLayout l = LayoutFor(restMaxRecno, node->keyLength);
        return kCdxLeafHeader + (n - 1) * std::size_t(l.bytes) + restBytes <= kCdxPage;
    };
    std::size_t mid = node->right == kNone && insertedAt + 1 == n && restFits() ? n - 1 : n / 2;
    // A cut inside the leaf is measured to see that both halves fit; the halves keep the figures.
    CutSizes cut;
    bool measured = false;
    if (node->leaf() && mid != n - 1) {
        measured = mid > 0 && mid < n;
        if (measured)
            cut = MeasureCut(*node, mid);
        if (!measured || !CutFits(*node, mid, cut)) {
            mid = FittingSplit(*node, mid);
            measured = mid > 0 && mid < n;
            if (measured)
                cut = MeasureCut(*node, mid);
        }
    }
    ++m_splits;
    DropEdge(tag);
    std::uint32_t offset = 0;
    int rc = Allocate(offset);
    if (rc < 0)
        return rc;
    auto right = std::make_unique<Node>();
    Node* r = right.get();
    r->offset = offset;
    r->keyLength = tag.keyLength;
    r->pad = node->pad;
    bool wasRoot = node->attr & kNodeRoot;
    node->attr &= std::uint16_t(~kNodeRoot);
    r->attr = node->attr;
    r->AssignTail(*node, mid);
    node->Truncate(mid);
    if (node->leaf()) {
        if (measured) {
            node->packedBytes = cut.leftBytes;
            node->maxRecno = cut.leftMax;
            r->packedBytes = cut.rightBytes;
            r->maxRecno = cut.rightMax;
        } else {
            if (mid == n - 1 && restBytes > 0) {
                // Cut before the new last entry: what the rest packs to is known already.
                node->packedBytes = restBytes;
                node->maxRecno = restMaxRecno;
            } else {
                RecountLeaf(*node);
            }
            RecountLeaf(*r);
        }
    }
    r->left = node->offset;
    r->right = node->right;
    if (node->right != kNone) {
        Node* rn = nullptr;
        rc = Load(tag, node->right, rn);
        if (rc < 0)
            return rc;
        rn->left = offset;
        Store(tag, *rn);
    }
    node->right = offset;
    CachePut(offset, std::move(right));
    Store(tag, *node);
    Store(tag, *r);
    if (level == 0 || wasRoot) {
        std::uint32_t rootOffset = 0;
        rc = Allocate(rootOffset);
        if (rc < 0)
            return rc;
        auto root = std::make_unique<Node>();
        root->offset = rootOffset;
        root->attr = kNodeRoot;
        root->keyLength = tag.keyLength;
        root->AppendEntry(node->key(node->size() - 1), node->lastRecno(), node->offset);
        root->AppendEntry(r->key(r->size() - 1), r->lastRecno(), r->offset);
        Store(tag, *root);
        CachePut(rootOffset, std::move(root));
        tag.root = rootOffset;
        WriteTagRoot(tag);
        return 0;
    }
    Node* parent = path[level - 1].first;
    std::size_t pi = std::size_t(path[level - 1].second);
    parent->SetEntry(pi, node->key(node->size() - 1), node->lastRecno());
    parent->InsertEntry(pi + 1, r->key(r->size() - 1), r->lastRecno(), offset);
    Store(tag, *parent);
    return SplitUp(tag, path, level - 1, pi + 1);
}

// Whether a leaf cut before entry mid leaves two nodes that each fit their page: the first entry
// of the right one loses what it shared with its neighbour.
bool CdxFile::HalvesFit(const Node& node, std::size_t mid)
{
    if (mid == 0 || mid >= node.size())
        return false;
    return CutFits(node, mid, MeasureCut(node, mid));
}

// What the two leaves of a cut before entry mid pack to (0 < mid < size). The right one is the
// rest of the node's running size, where only its first entry changes: it loses what it shared
// with its neighbour.
CdxFile::CutSizes CdxFile::MeasureCut(const Node& node, std::size_t mid)
{
    CutSizes cut;
    for (std::size_t i = 0; i < mid; ++i) {
        cut.leftBytes += PackedLength(node, i);
        cut.leftMax = std::max(cut.leftMax, node.recno(i));
    }
    for (std::size_t i = mid; i < node.size(); ++i)
        cut.rightMax = std::max(cut.rightMax, node.recno(i));
    cut.rightBytes = node.packedBytes - cut.leftBytes - PackedLength(node, mid) +
                     (node.keyLength - TrailCount(node.key(mid), node.pad));
    return cut;
}

bool CdxFile::CutFits(const Node& node, std::size_t mid, const CutSizes& cut)
{
    const LeafLayout l = LayoutFor(cut.leftMax, node.keyLength), r = LayoutFor(cut.rightMax, node.keyLength);
    return kCdxLeafHeader + mid * std::size_t(l.bytes) + cut.leftBytes <= kCdxPage &&
           kCdxLeafHeader + (node.size() - mid) * std::size_t(r.bytes) + cut.rightBytes <= kCdxPage;
}

// Long keys among short ones can leave one half of an even cut too full: the cut nearest to the
// preferred one where both halves fit.
std::size_t CdxFile::FittingSplit(const Node& node, std::size_t preferred)
{
    for (std::size_t step = 1; step < node.size(); ++step) {
        if (preferred >= step && HalvesFit(node, preferred - step))
            return preferred - step;
        if (preferred + step < node.size() && HalvesFit(node, preferred + step))
            return preferred + step;
    }
    return preferred;
}

int CdxFile::Insert(CdxTag& tag, const std::string& key, std::uint32_t recno)
{
    if (key.size() != tag.keyLength)
        return e4index;
    if (tag.deferring) {
        tag.heldKeys.append(key);
        tag.heldRecnos.push_back(recno);
        if (tag.unique())
            tag.NoteHeld(tag.heldRecnos.size() - 1);
        ++m_generation;
        return 0;
    }
    NodePath& path = m_descent;
    std::uint64_t above = 0;
    if (RightEdge* edge = tag.holds() ? nullptr : EdgeOf(tag); edge && PastEdge(tag, *edge, key, recno)) {
        Node* leaf = edge->nodes.back();
        const std::size_t idx = leaf->size();
        InsertLeafEntry(*leaf, idx, key, recno);
        Store(tag, *leaf);
        if (LeafFits(*leaf)) {
            edge->held = edge->nodes.size() > 1; // the separators wait; the leaf needs no split
            return 0;
        }
        // The path a descent would have taken: the last entry of each interior node, past the
        // leaf's last; every separator on it takes the new entry before the split.
        path.clear();
        for (Node* node : edge->nodes)
            path.emplace_back(node, int(node->size()) - 1);
        FixSeparators(tag, path, path.size() - 1, AllLevels(path.size() - 1));
        edge->held = false;
        return SplitUp(tag, path, path.size() - 1, idx);
    }
    if (int rc = Descend(tag, key, recno, path, &above); rc < 0)
        return rc;
    Node* leaf = path.back().first;
    std::size_t idx = std::size_t(path.back().second);
    const bool onEdge = idx == leaf->size() && above == AllLevels(path.size() - 1);
    InsertLeafEntry(*leaf, idx, key, recno);
    Store(tag, *leaf);
    if (idx + 1 == leaf->size())
        FixSeparators(tag, path, path.size() - 1, above);
    const std::uint64_t splits = m_splits;
    const int rc = SplitUp(tag, path, path.size() - 1, idx);
    // Past the last entry the separators above now all hold it: the edge for the next such insert.
    if (rc >= 0 && onEdge && splits == m_splits)
        NoteEdge(tag, path);
    return rc;
}

void CdxFile::NoteEdge(CdxTag& tag, const NodePath& path)
{
    if (tag.edge >= m_edges.size() || m_edges[tag.edge].tag != &tag) {
        tag.edge = m_edges.size();
        m_edges.emplace_back().tag = &tag;
    }
    RightEdge& edge = m_edges[tag.edge];
    edge.nodes.clear();
    for (const auto& [node, index] : path)
        edge.nodes.push_back(node);
    edge.epoch = m_cacheEpoch;
    edge.valid = true;
    edge.held = false;
}

// Sets the separators held back: each level's last one to the leaf's last entry.
void CdxFile::SettleEdge(RightEdge& edge)
{
    edge.held = false;
    const Node& leaf = *edge.nodes.back();
    for (std::size_t level = 0; level + 1 < edge.nodes.size(); ++level) {
        Node& node = *edge.nodes[level];
        node.SetEntry(node.size() - 1, leaf.key(leaf.size() - 1), leaf.lastRecno());
        Store(*edge.tag, node);
    }
}

void CdxFile::SettleEdges()
{
    for (RightEdge& edge : m_edges)
        if (edge.valid && edge.held && edge.epoch == m_cacheEpoch)
            SettleEdge(edge);
}

// Whether the leaf's last entry sorts before (key, recno) as a descent compares them: on the
// target's length of key bytes (a target longer than the tag's keys is above an equal head), the
// order reversed for a descending tag, then on the record number.
inline bool CdxFile::PastEdge(const CdxTag& tag, const RightEdge& edge, std::string_view key, std::uint32_t recno) const
{
    const Node& leaf = *edge.nodes.back();
    if (leaf.size() == 0)
        return false;
    const std::size_t keyLength = tag.keyLength;
    const char* last = leaf.keyBytes() + (leaf.size() - 1) * keyLength;
    const std::size_t compared = std::min(keyLength, key.size());
    // As in Descend: keys mostly differ in their first word, compared without a call.
    const std::size_t head = compared >= 8 ? 8 : (compared >= 4 ? 4 : 0);
    const std::uint64_t a = HeadWord(last, head), b = HeadWord(key.data(), head);
    int c = a != b ? (a < b ? -1 : 1) : (compared > head ? std::memcmp(last + head, key.data() + head, compared - head) : 0);
    if (c == 0 && keyLength < key.size())
        c = -1;
    if (tag.descending)
        c = -c;
    if (c == 0)
        c = leaf.lastRecno() < recno ? -1 : 0;
    return c < 0;
}

int CdxFile::Remove(CdxTag& tag, const std::string& key, std::uint32_t recno)
{
    DropEdge(tag); // a removal may leave separators above their leaves' last entries
    NodePath& path = m_descent;
    int rc = Descend(tag, key, recno, path);
    if (rc < 0)
        return rc;
    Node* leaf = path.back().first;
    std::size_t idx = std::size_t(path.back().second);
    if (idx >= leaf->size()) {
        // A stale separator may have sent us one leaf too far left.
        if (leaf->right == kNone)
            return r4entry;
        Node* next = nullptr;
        rc = Load(tag, leaf->right, next);
        if (rc < 0)
            return rc;
        if (!next->leaf() || next->size() == 0 || next->recno(0) != recno || next->key(0) != key)
            return r4entry;
        // Fall back: remove directly from that leaf without touching parents.
        EraseLeafEntry(*next, 0);
        return Store(tag, *next);
    }
    if (leaf->recno(idx) != recno || leaf->key(idx) != key)
        return r4entry;
    EraseLeafEntry(*leaf, idx);
    Store(tag, *leaf);
    // Unlink empty nodes below the root.
    for (std::size_t level = path.size() - 1; level > 0; --level) {
        Node* node = path[level].first;
        if (node->size() != 0)
            break;
        if (node->left != kNone) {
            Node* ln = nullptr;
            if ((rc = Load(tag, node->left, ln)) < 0)
                return rc;
            ln->right = node->right;
            Store(tag, *ln);
        }
        if (node->right != kNone) {
            Node* rn = nullptr;
            if ((rc = Load(tag, node->right, rn)) < 0)
                return rc;
            rn->left = node->left;
            Store(tag, *rn);
        }
        Node* parent = path[level - 1].first;
        std::size_t pi = std::size_t(path[level - 1].second);
        parent->EraseEntry(pi);
        Store(tag, *parent);
        FreePage(node->offset);
    }
    Node* root = path.front().first;
    if (!root->leaf() && root->size() == 0) {
        root->attr = kNodeRoot | kNodeLeaf;
        root->left = root->right = kNone;
        root->pad = tag.pad;
        RecountLeaf(*root);
        Store(tag, *root);
    }
    return 0;
}

int CdxFile::LowerBound(CdxTag& tag, std::string_view key, std::uint32_t recno, CdxCursor& cursor)
{
    if (const RightEdge* edge = tag.holds() ? nullptr : EdgeOf(tag);
        edge && edge->nodes.back()->right == kNone && PastEdge(tag, *edge, key, recno)) {
        cursor.index = -1; // past the last entry, where the descent would end
        return 0;
    }
    int rc = Descend(tag, key, recno, m_descent);
    if (rc < 0)
        return rc;
    Node* leaf = m_descent.back().first;
    std::size_t idx = std::size_t(m_descent.back().second);
    if ((rc = SettleRight(tag, leaf, idx, cursor)) <= 0)
        return rc;
    Place(cursor, *leaf, idx);
    cursor.generation = m_generation;
    return 0;
}

// From entry idx of node (which may be past its end) on to the first entry there is, crossing to
// the right siblings. Returns 1 there, 0 with the cursor cleared when none is left, or an e4 code.
int CdxFile::SettleRight(CdxTag& tag, Node*& node, std::size_t& idx, CdxCursor& cursor)
{
    int guard = 0;
    while (idx >= node->size()) {
        if (node->right == kNone || ++guard > kMaxDepth * 4) {
            cursor.index = -1;
            return 0;
        }
        if (int rc = Load(tag, node->right, node); rc < 0)
            return rc;
        idx = 0;
    }
    return 1;
}

void CdxFile::Place(CdxCursor& cursor, const Node& leaf, std::size_t idx)
{
    cursor.leaf = leaf.offset;
    cursor.index = int(idx);
    cursor.key.assign(leaf.key(idx));
    cursor.recno = leaf.recno(idx);
}

int CdxFile::First(CdxTag& tag, CdxCursor& cursor)
{
    return Edge(tag, cursor, false);
}

int CdxFile::Last(CdxTag& tag, CdxCursor& cursor)
{
    return Edge(tag, cursor, true);
}

// Down the first (or last) child of each level to the leaf; empty leaves are passed by.
int CdxFile::Edge(CdxTag& tag, CdxCursor& cursor, bool last)
{
    if (tag.holds())
        if (int rc = PlaceHeld(tag); rc < 0)
            return rc;
    SettleEdge(tag);
    std::uint32_t offset = tag.root;
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        Node* node = nullptr;
        int rc = Load(tag, offset, node);
        if (rc < 0)
            return rc;
        if (node->leaf()) {
            int guard = 0;
            while (node->size() == 0) {
                std::uint32_t next = last ? node->left : node->right;
                if (next == kNone || ++guard > kMaxDepth * 4) {
                    cursor.index = -1;
                    return 0;
                }
                if ((rc = Load(tag, next, node)) < 0)
                    return rc;
            }
            Place(cursor, *node, last ? node->size() - 1 : 0);
            cursor.generation = m_generation;
            return 0;
        }
        if (node->size() == 0)
            return e4index;
        offset = node->child(last ? node->size() - 1 : 0);
    }
    return e4index;
}

int CdxFile::Revalidate(CdxTag& tag, CdxCursor& cursor)
{
    if (cursor.generation == m_generation)
        return 0;
    std::string key = cursor.key;
    std::uint32_t recno = cursor.recno;
    int rc = LowerBound(tag, key, recno, cursor);
    if (rc < 0)
        return rc;
    if (!cursor.valid()) {
        // Past the end: remember where we were so that Prev still works.
        cursor.key = key;
        cursor.recno = recno;
        return 1;
    }
    return (cursor.recno == recno && cursor.key == key) ? 0 : 1;
}

int CdxFile::Next(CdxTag& tag, CdxCursor& cursor)
{
    int rc = Revalidate(tag, cursor);
    if (rc < 0)
        return rc;
    if (rc == 1) // already on the first entry after the old one
        return 0;
    Node* node = nullptr;
    if ((rc = Load(tag, cursor.leaf, node)) < 0)
        return rc;
    std::size_t idx = std::size_t(cursor.index) + 1;
    if ((rc = SettleRight(tag, node, idx, cursor)) <= 0)
        return rc;
    Place(cursor, *node, idx);
    return 0;
}

int CdxFile::Prev(CdxTag& tag, CdxCursor& cursor)
{
    int rc = Revalidate(tag, cursor);
    if (rc < 0)
        return rc;
    if (!cursor.valid()) {
        if (rc == 1) // the old entry was past every remaining one
            return Last(tag, cursor);
        return 0;
    }
    Node* node = nullptr;
    if ((rc = Load(tag, cursor.leaf, node)) < 0)
        return rc;
    long idx = long(cursor.index) - 1;
    int guard = 0;
    while (idx < 0) {
        if (node->left == kNone || ++guard > kMaxDepth * 4) {
            cursor.index = -1;
            return 0;
        }
        if ((rc = Load(tag, node->left, node)) < 0)
            return rc;
        idx = long(node->size()) - 1;
    }
    Place(cursor, *node, std::size_t(idx));
    return 0;
}

int CdxFile::HasOtherKey(CdxTag& tag, const std::string& key, std::uint32_t recno, bool& found)
{
    found = false;
    if (tag.unique() && tag.holds()) {
        // Held keys of a unique tag are distinct: one look answers, unless it finds this record.
        const std::size_t at = tag.HeldPosition(key);
        if (at == SIZE_MAX)
            return 0;
        if (tag.heldRecnos[at] != recno) {
            found = true;
            return 0;
        }
    }
    // A key past the last entry of the tag (a new number) has no equal: no cursor is set up.
    if (const RightEdge* edge = tag.holds() ? nullptr : EdgeOf(tag);
        edge && edge->nodes.back()->right == kNone && PastEdge(tag, *edge, key, 0))
        return 0;
    CdxCursor c;
    int rc = LowerBound(tag, key, 0, c);
    while (rc >= 0 && c.valid() && c.key == key) {
        if (c.recno != recno) {
            found = true;
            return 0;
        }
        rc = Next(tag, c);
    }
    return rc < 0 ? rc : 0;
}

int CdxFile::Walk(CdxTag& tag, std::vector<std::pair<std::string, std::uint32_t>>* out)
{
    CdxCursor c;
    int rc = First(tag, c);
    // A leaf holds as many entries as its own count says (about a hundred numeric keys, far more
    // than a page's share of some fixed figure): the walk ends unless the sibling chain comes back
    // to a leaf it has left, which only a damaged index does.
    std::set<std::uint32_t> leaves;
    std::string prevKey;
    std::uint32_t prevRec = 0;
    bool first = true;
    std::uint32_t leaf = 0;
    while (rc >= 0 && c.valid()) {
        if (c.leaf != leaf) {
            if (!leaves.insert(c.leaf).second)
                return e4index;
            // The running sizes that decide splits must match the node's entries.
            leaf = c.leaf;
            auto it = m_cache.find(leaf);
            if (it != m_cache.end() && it->second->leaf()) {
                Node& node = *it->second;
                std::size_t packed = node.packedBytes;
                std::uint32_t maxRecno = node.maxRecno;
                std::vector<Node::Counts> counts;
                if (node.counts())
                    counts.assign(node.counts(), node.counts() + node.size());
                RecountLeaf(node);
                if (node.packedBytes != packed || node.maxRecno != maxRecno)
                    return e4index;
                for (std::size_t i = 0; i < counts.size(); ++i)
                    if (counts[i].dup != node.counts()[i].dup || counts[i].trail != node.counts()[i].trail)
                        return e4index;
            }
        }
        if (!first && EntryCompare(tag, c.key, c.recno, prevKey, prevRec) < 0)
            return e4index;
        if (out)
            out->emplace_back(c.key, c.recno);
        prevKey = c.key;
        prevRec = c.recno;
        first = false;
        rc = Next(tag, c);
    }
    return rc < 0 ? rc : 0;
}

// ---- whole images ----

namespace {

struct ImageWriter {
    std::vector<std::uint8_t> image;
    std::uint32_t Allocate(std::size_t size)
    {
        std::uint32_t at = std::uint32_t(image.size());
        image.resize(image.size() + size, 0);
        return at;
    }
};

} // namespace

int CdxFile::PackTree(const CdxTag& tag, std::size_t count, const EntryAt& entry,
                      const std::function<int(bool top, std::uint32_t& offset)>& allocate,
                      const std::function<void(Node& node)>& emit, std::uint32_t& root)
{
    std::vector<Node> level;
    Node cur;
    cur.keyLength = tag.keyLength;
    cur.attr = kNodeLeaf;
    cur.pad = tag.pad;
    std::size_t dataBytes = 0;
    std::uint32_t maxRec = 0;
    std::string_view prev;
    // The packing of each entry of the leaf being filled, found here once: the leaf keeps it, so
    // writing the leaf does not compare its keys again.
    std::vector<Node::Counts> counts;
    auto finishLeaf = [&] {
        cur.packedBytes = dataBytes;
        cur.maxRecno = maxRec;
        std::copy(counts.begin(), counts.end(), cur.ResetCounts());
        counts.clear();
        level.push_back(std::move(cur));
    };
    for (std::size_t i = 0; i < count; ++i) {
        const auto [key, recno] = entry(i);
        std::size_t trail = TrailCount(key, tag.pad);
        std::size_t dup = cur.size() == 0 ? 0 : DupCount(prev, key, tag.keyLength - trail);
        std::size_t len = tag.keyLength - dup - trail;
        std::uint32_t newMax = std::max(maxRec, recno);
        LeafLayout l = LayoutFor(newMax, tag.keyLength);
        if (cur.size() > 0 && kCdxLeafHeader + (cur.size() + 1) * std::size_t(l.bytes) + dataBytes + len > kCdxPage) {
            finishLeaf();
            cur = Node();
            cur.keyLength = tag.keyLength;
            cur.attr = kNodeLeaf;
            cur.pad = tag.pad;
            dataBytes = 0;
            maxRec = 0;
            dup = 0;
            len = tag.keyLength - trail;
            newMax = recno;
        }
        cur.AppendEntry(key, recno);
        counts.push_back({std::uint16_t(dup), std::uint16_t(trail)});
        dataBytes += len;
        maxRec = newMax;
        prev = cur.key(cur.size() - 1);
    }
    finishLeaf();
    const std::size_t perInterior = (kCdxPage - kCdxNodeHeader) / (std::size_t(tag.keyLength) + 8);
    while (true) {
        const bool top = level.size() == 1;
        for (auto& n : level)
            if (int rc = allocate(top, n.offset); rc < 0)
                return rc;
        for (std::size_t i = 0; i < level.size(); ++i) {
            level[i].left = i == 0 ? kNone : level[i - 1].offset;
            level[i].right = i + 1 == level.size() ? kNone : level[i + 1].offset;
        }
        std::vector<Node> up;
        if (top) {
            level[0].attr |= kNodeRoot;
            root = level[0].offset;
        } else {
            for (std::size_t i = 0; i < level.size(); ++i) {
                if (i % perInterior == 0) {
                    up.emplace_back();
                    up.back().keyLength = tag.keyLength;
                    up.back().attr = kNodeIndex;
                }
                Node& p = up.back();
                p.AppendEntry(level[i].key(level[i].size() - 1), level[i].lastRecno(), level[i].offset);
            }
        }
        for (auto& n : level)
            emit(n);
        if (top)
            return 0;
        level = std::move(up);
    }
}

namespace {

/// Moves a tree built at offset 0 of its own buffer to base: the links between its pages (every
/// page but its header, which comes first) are offsets into the whole image.
void RelocatePages(std::uint8_t* region, std::size_t size, std::uint32_t base)
{
    auto shift = [base](std::uint8_t* at) {
        const std::uint32_t offset = GetLE32(at);
        if (offset != kNone)
            PutLE32(at, offset + base);
    };
    for (std::size_t at = kCdxHeaderSize; at + kCdxPage <= size; at += kCdxPage) {
        std::uint8_t* page = region + at;
        shift(page + 4);
        shift(page + 8);
        if (GetLE16(page) & kNodeLeaf)
            continue;
        const std::uint16_t keyLength = GetLE16(region + 12);
        const std::size_t entry = std::size_t(keyLength) + 8;
        for (std::size_t i = 0, count = GetLE16(page + 2); i < count; ++i) {
            std::uint8_t* child = page + kCdxNodeHeader + i * entry + keyLength + 4;
            PutBE32(child, GetBE32(child) + base);
        }
    }
}

} // namespace

std::vector<std::uint8_t> CdxFile::BuildImage(std::vector<CdxBuildTag>& tags, std::uint32_t coveredRecords,
                                              std::uint32_t counter, const std::function<void(std::size_t)>& prepare)
{
    // Builds one B-tree bottom-up after the header at the start of w and returns its root offset.
    auto buildTree = [](ImageWriter& w, const CdxTag& tag,
                        const std::vector<std::pair<std::string, std::uint32_t>>& entries) {
        std::uint32_t root = 0;
        PackTree(
            tag, entries.size(),
            [&entries](std::size_t i) {
                // Sorted entries reach their keys' bytes out of order: long keys are fetched ahead.
                if (entries[i].first.size() > 32 && i + 8 < entries.size()) {
                    const std::string& ahead = entries[i + 8].first;
                    for (std::size_t at = 0; at < ahead.size(); at += 64)
                        __builtin_prefetch(ahead.data() + at);
                }
                return std::pair<std::string_view, std::uint32_t>(entries[i]);
            },
            [&w](bool, std::uint32_t& offset) {
                offset = w.Allocate(kCdxPage);
                return 0;
            },
            [&w, &tag](Node& n) {
                if (n.leaf())
                    EncodeLeaf(n, tag.pad, w.image.data() + n.offset);
                else
                    EncodeInterior(n, w.image.data() + n.offset);
            },
            root);
        return root;
    };

    auto writeHeader = [](std::uint8_t* at, const CdxTag& tag, std::uint32_t root) {
        CdxHeader h{};
        h.rootNode = root;
        h.freeList = 0;
        h.keyLength = tag.keyLength;
        h.options = tag.options;
        h.signature = 1;
        h.descending = tag.descending ? 1 : 0;
        std::size_t keyLen = std::min(tag.expression.size(), std::size_t(255));
        std::size_t forLen = std::min(tag.filter.size(), sizeof h.exprPool - keyLen - 2);
        std::memcpy(h.exprPool, tag.expression.data(), keyLen);
        std::memcpy(h.exprPool + keyLen + 1, tag.filter.data(), forLen);
        h.keyExprLength = std::uint16_t(keyLen + 1);
        h.forExprLength = std::uint16_t(forLen + 1);
        h.totalExprLength = std::uint16_t(keyLen + 1 + (forLen ? forLen + 1 : 0));
        std::memcpy(at, &h, sizeof h);
    };
    // Key count and count of distinct keys, kept in tag header bytes 16-23.
    auto writeStatistics = [](std::uint8_t* at, const CdxBuildTag& bt) {
        std::uint32_t distinct = 0;
        for (std::size_t i = 0; i < bt.entries.size(); ++i)
            if (i == 0 || bt.entries[i].first != bt.entries[i - 1].first)
                ++distinct;
        PutLE32(at + 16, std::uint32_t(bt.entries.size()));
        PutLE32(at + 20, distinct);
    };

    // Each tag's header and tree are built apart, as if at the image's start, and then moved to
    // where they go: the same image as building them one after the other in place.
    std::vector<ImageWriter> parts(tags.size());
    std::vector<std::uint32_t> roots(tags.size());
    std::size_t entries = 0;
    for (const auto& bt : tags)
        entries += bt.entries.size();
    ForEachTag(tags.size(), entries, [&](std::size_t i) {
        if (prepare)
            prepare(i);
        ImageWriter& part = parts[i];
        part.Allocate(kCdxHeaderSize);
        roots[i] = buildTree(part, tags[i].tag, tags[i].entries);
        writeHeader(part.image.data(), tags[i].tag, roots[i]);
        writeStatistics(part.image.data(), tags[i]);
    });
    ImageWriter w;
    std::size_t size = kCdxHeaderSize;
    for (const ImageWriter& part : parts)
        size += part.image.size();
    w.image.reserve(size + 4 * kCdxPage); // with room for the tag list's tree
    w.Allocate(kCdxHeaderSize);
    std::vector<std::pair<std::string, std::uint32_t>> names;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        CdxBuildTag& bt = tags[i];
        const std::uint32_t headerAt = std::uint32_t(w.image.size());
        RelocatePages(parts[i].image.data(), parts[i].image.size(), headerAt);
        w.image.insert(w.image.end(), parts[i].image.begin(), parts[i].image.end());
        std::vector<std::uint8_t>().swap(parts[i].image);
        bt.tag.headerOffset = headerAt;
        bt.tag.root = roots[i] + headerAt;
        PutLE32(w.image.data() + headerAt, bt.tag.root);
        std::string name = bt.tag.name;
        name.resize(10, ' ');
        names.emplace_back(name, headerAt);
    }
    std::sort(names.begin(), names.end());
    CdxTag master;
    master.keyLength = 10;
    master.pad = ' ';
    master.options = kCdxOptCompact | kCdxOptCompound | 0x80;
    std::uint32_t masterRoot = buildTree(w, master, names);
    CdxHeader mh{};
    mh.rootNode = masterRoot;
    mh.freeList = 0;
    mh.changeCounter = counter;
    mh.keyLength = 10;
    mh.options = master.options;
    mh.signature = 1;
    mh.coveredRecords = coveredRecords;
    mh.keyExprLength = 1;
    mh.forExprLength = 1;
    mh.totalExprLength = 1;
    std::memcpy(w.image.data(), &mh, sizeof mh);
    return std::move(w.image);
}

int CdxFile::WriteImage(const std::vector<std::uint8_t>& image)
{
    if (m_fd < 0 || m_readOnly || image.size() < kCdxHeaderSize)
        return e4write;
    // Marked as updating until the whole image is in place, so a crash leaves a detectable index.
    std::uint8_t one = 1;
    if (WritePage(16, &one, 1) < 0 ||
        WritePage(kCdxHeaderSize, image.data() + kCdxHeaderSize, image.size() - kCdxHeaderSize) < 0 ||
        ::ftruncate(m_fd, off_t(image.size())) != 0)
        return e4write;
    std::vector<std::uint8_t> head(image.begin(), image.begin() + kCdxHeaderSize);
    head[16] = 1;
    head[kCleanCloseMark] = 1;
    if (WritePage(0, head.data(), head.size()) < 0)
        return e4write;
    head[16] = 0;
    if (WritePage(16, head.data() + 16, 1) < 0)
        return e4write;
    ForgetTree();
    m_master.keyLength = 0;
    ++m_generation;
    int rc = Refresh();
    if (rc < 0)
        return rc;
    return ReadTags();
}

} // namespace orquil::xbase::detail
