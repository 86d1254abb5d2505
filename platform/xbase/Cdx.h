#pragma once
// The compound index file (CDX): a master B-tree of tag names and one B-tree per tag,
// 512-byte nodes, interior nodes with full keys, exterior (leaf) nodes with duplicate-
// and trailing-byte compression. Internal to the engine; Data4 drives it.

#include "platform/xbase/Format.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orquil::xbase::detail {

struct CdxTag {
    std::string name;       // upper case, at most 10 characters
    std::string expression; // key expression
    std::string filter;     // FOR expression, empty for none
    std::uint32_t headerOffset = 0;
    std::uint32_t root = 0;
    std::uint16_t keyLength = 0;
    std::uint8_t options = 0;
    bool descending = false;
    std::uint8_t pad = ' '; // byte removed by trailing compression: blank for character keys, NUL for others
    // Inserts into a tag filled from empty, held in memory until its next read or flush, then
    // sorted and packed into full leaves at once (see CdxFile::DeferInserts).
    bool deferring = false;
    std::string heldKeys; // keyLength bytes each
    std::vector<std::uint32_t> heldRecnos;
    // Unique tags: the held entries by key hash (open addressing, at most half full), so that a
    // key's first holder is found without a copy of each key.
    struct HeldSlot {
        std::uint32_t position = 0; // among the held entries, plus one; 0 for a free slot
        std::uint32_t hash = 0;
    };
    std::vector<HeldSlot> heldSlots;
    std::size_t heldNoted = 0;
    /// The position among the held entries of the first one with this key, or SIZE_MAX.
    std::size_t HeldPosition(std::string_view key) const;
    /// Notes the held entry at position unless an earlier one holds its key.
    void NoteHeld(std::size_t position);
    std::size_t edge = SIZE_MAX; // the file's note of this tag's right edge (see CdxFile::RightEdge)
    bool holds() const { return !heldRecnos.empty(); }
    bool unique() const { return options & (format::kCdxOptUnique | format::kCdxOptCandidate); }
};

/// A position in a tag: the leaf node and the entry within it, plus the entry itself so
/// that it can be found again after another writer changed the tree.
struct CdxCursor {
    std::uint32_t leaf = 0;
    int index = -1;
    std::uint64_t generation = 0;
    std::string key;
    std::uint32_t recno = 0;
    bool valid() const { return index >= 0; }
};

/// One tag's contents for building a file image (entries already in tag order).
struct CdxBuildTag {
    CdxTag tag;
    std::vector<std::pair<std::string, std::uint32_t>> entries;
};

class CdxFile {
public:
    CdxFile() = default;
    ~CdxFile();
    CdxFile(const CdxFile&) = delete;
    CdxFile& operator=(const CdxFile&) = delete;

    /// Opens an existing file and reads its tag list. Returns 0 or an e4 code.
    int Open(const std::string& path, bool readOnly);
    /// Replaces the whole content of the open file (or of a new file) with a freshly built image.
    /// prepare, when given, is called with each tag's place in tags on the thread that then builds
    /// its tree (to put the entries in order there).
    static std::vector<std::uint8_t> BuildImage(std::vector<CdxBuildTag>& tags, std::uint32_t coveredRecords,
                                                std::uint32_t counter,
                                                const std::function<void(std::size_t)>& prepare = {});
    int WriteImage(const std::vector<std::uint8_t>& image);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    const std::string& Path() const { return m_path; }

    std::vector<std::unique_ptr<CdxTag>>& Tags() { return m_tags; }
    /// Bumped whenever cached nodes were dropped or the tree changed in memory; cursors compare it.
    std::uint64_t Generation() const { return m_generation; }

    // Master header state (shared between processes).
    std::uint32_t Counter() const { return m_counter; }
    std::uint32_t Covered() const { return m_covered; }
    bool Updating() const { return m_updating; }
    /// True while the clean-close mark says a writer changed the index and has not closed cleanly
    /// since: a table and index torn by a power cut or copied while written may disagree.
    bool Unclean() const { return m_unclean; }
    /// Clears the mark (the last writer closing, under the update lock).
    int MarkClean();
    /// Re-reads counter, update flag and covered count; when the counter moved, drops every cached
    /// node and re-reads the tag roots. Returns 1 when something changed, 0 when not, or an e4 code.
    int Refresh();
    /// True when Refresh found the counter moved while this handle held changes not yet written
    /// (another program changed the index without the table lock): those changes were dropped with
    /// the stale pages, so the index must be rebuilt from the records. Cleared by WriteImage.
    bool LostChanges() const { return m_lostChanges; }
    /// Sets the update flag and the clean-close mark on disk (before a change) or clears the flag,
    /// bumping the counter (after).
    int BeginUpdate();
    int EndUpdate(std::uint32_t coveredRecords);

    // Tree operations on one tag. Keys are exactly keyLength bytes unless said otherwise.
    int Insert(CdxTag& tag, const std::string& key, std::uint32_t recno);
    /// Returns 0, r4entry when the tag holds no such entry (the index disagrees with the record,
    /// unless a unique tag kept another record's equal key), or an e4 code.
    int Remove(CdxTag& tag, const std::string& key, std::uint32_t recno);
    /// Positions on the first entry not below (key prefix, recno). Returns 0 and sets at-end
    /// (cursor invalid) or an e4 code.
    int LowerBound(CdxTag& tag, std::string_view key, std::uint32_t recno, CdxCursor& cursor);
    int First(CdxTag& tag, CdxCursor& cursor);
    int Last(CdxTag& tag, CdxCursor& cursor);
    int Next(CdxTag& tag, CdxCursor& cursor);
    int Prev(CdxTag& tag, CdxCursor& cursor);
    /// True in found when an entry with this key exists for a record other than recno.
    int HasOtherKey(CdxTag& tag, const std::string& key, std::uint32_t recno, bool& found);
    /// Re-establishes a cursor whose tree changed under it (its key and recno are kept).
    int Revalidate(CdxTag& tag, CdxCursor& cursor);
    /// Walks every entry of a tag in order, checking the links (for verification and fuzzing).
    int Walk(CdxTag& tag, std::vector<std::pair<std::string, std::uint32_t>>* out);

    /// With buffering on, changed nodes stay in memory until Flush.
    void SetBuffered(bool on) { m_buffered = on; }
    int Flush();
    /// Drops clean cached nodes when the cache grew large; only between operations.
    void TrimCache();
    bool HasDirty() const;
    /// While on, a tag without entries keeps what is inserted into it in memory; its next read or
    /// the next flush sorts the entries and writes them as packed leaves under one tree, instead of
    /// growing the tree an entry at a time. Turning it off places what is held.
    int DeferInserts(bool on);

    int Compare(const CdxTag& tag, std::string_view a, std::string_view b) const;

private:
    int Edge(CdxTag& tag, CdxCursor& cursor, bool last);
    int PlaceHeld(CdxTag& tag, std::vector<std::uint32_t>* ordered = nullptr);
    int PlaceAllHeld();
    static std::vector<std::uint32_t> HeldOrder(const CdxTag& tag);
    void ForgetTree();
    // A node's entries change only through its own calls, each of which tells the page kept from
    // its last write how much of it still holds: a flush after appends packs the new entries alone.
    class Node {
    public:
        std::uint32_t offset = 0;
        std::uint16_t attr = 0;
        std::uint32_t left = 0xFFFFFFFF, right = 0xFFFFFFFF;
        std::uint16_t keyLength = 0;
        std::uint8_t pad = 0; // leaves: the tag's trailing byte
        // Leaves: what the packed page needs, kept up to date by every change so that an insert
        // learns whether the node still fits without encoding it.
        std::size_t packedBytes = 0; // key bytes left after duplicate and trailing compression
        std::uint32_t maxRecno = 0;  // sets the width of the packed entries
        bool dirty = false;          // listed among the changed nodes to write
        bool written = false;        // packed for writing before (then kept, see PackNode)

        bool leaf() const { return attr & format::kNodeLeaf; }
        std::size_t size() const { return m_recnos.size(); }
        [[gnu::always_inline]] std::string_view key(std::size_t i) const
        {
            return std::string_view(m_keys.data() + i * keyLength, keyLength);
        }
        const char* keyBytes() const { return m_keys.data(); }
        std::uint32_t recno(std::size_t i) const { return m_recnos[i]; }
        std::uint32_t lastRecno() const { return m_recnos.back(); }
        const std::vector<std::uint32_t>& recnos() const { return m_recnos; }
        /// Interior nodes: the page below entry i.
        std::uint32_t child(std::size_t i) const { return m_children[i]; }

        // A leaf's packing of each entry: the bytes it shares with the one before and the trailing
        // bytes left out. Kept by the leaf's own changes (InsertLeafEntry, EraseLeafEntry, a cut,
        // RecountLeaf) so that a write packs without comparing the keys again; any other change
        // drops them, and the packing then counts from the keys.
        struct Counts {
            std::uint16_t dup = 0, trail = 0;
        };
        const Counts* counts() const { return m_countsValid ? m_counts.data() : nullptr; }
        /// Every entry's counts, to be filled in.
        Counts* ResetCounts()
        {
            m_counts.resize(size());
            m_countsValid = true;
            return m_counts.data();
        }
        /// After InsertEntry(i, ...) on a leaf whose counts were kept: the new entry's, and the next
        /// one's new dup.
        void InsertCounts(std::size_t i, Counts c, std::uint16_t nextDup)
        {
            if (i == m_counts.size()) {
                m_counts.push_back(c);
            } else {
                m_counts.insert(m_counts.begin() + long(i), c);
                m_counts[i + 1].dup = nextDup;
            }
            m_countsValid = true;
        }
        /// After EraseEntry(i) on a leaf whose counts were kept: the dup of the entry now at i.
        void EraseCounts(std::size_t i, std::uint16_t dup)
        {
            m_counts.erase(m_counts.begin() + long(i));
            if (i < m_counts.size())
                m_counts[i].dup = dup;
            m_countsValid = true;
        }

        // Inlined: every insert of every tag comes here.
        [[gnu::always_inline]] void InsertEntry(std::size_t i, std::string_view key, std::uint32_t recno)
        {
            Changed(i);
            m_countsValid = false;
            if (i < size()) {
                m_keys.insert(i * keyLength, key);
                m_recnos.insert(m_recnos.begin() + long(i), recno);
            } else { // past the last entry, as most appends are
                m_keys.append(key);
                m_recnos.push_back(recno);
            }
        }
        void InsertEntry(std::size_t i, std::string_view key, std::uint32_t recno, std::uint32_t child);
        void AppendEntry(std::string_view key, std::uint32_t recno) { InsertEntry(size(), key, recno); }
        void AppendEntry(std::string_view key, std::uint32_t recno, std::uint32_t child)
        {
            InsertEntry(size(), key, recno, child);
        }
        void EraseEntry(std::size_t i)
        {
            Changed(i);
            m_countsValid = false;
            m_keys.erase(i * keyLength, keyLength);
            m_recnos.erase(m_recnos.begin() + long(i));
            if (i < m_children.size())
                m_children.erase(m_children.begin() + long(i));
        }
        void SetEntry(std::size_t i, std::string_view key, std::uint32_t recno)
        {
            Changed(i);
            m_countsValid = false;
            std::memcpy(m_keys.data() + i * keyLength, key.data(), keyLength);
            m_recnos[i] = recno;
        }
        /// Keeps the first count entries.
        void Truncate(std::size_t count)
        {
            Changed(count);
            m_keys.resize(count * keyLength);
            m_recnos.resize(count);
            if (m_children.size() > count)
                m_children.resize(count);
            if (m_countsValid)
                m_counts.resize(count); // the first entries pack as they did
        }
        /// Takes the entries of other from entry first on (other keeps them).
        void AssignTail(const Node& other, std::size_t first);
        /// count entries to be filled in place (a decode): their key bytes, record numbers and,
        /// for an interior node, children.
        struct Slots {
            char* keys;
            std::uint32_t* recnos;
            std::uint32_t* children;
        };
        Slots Refill(std::size_t count, bool interior);

        // The page as last packed, valid for its first entries while they have not changed.
        struct Kept {
            std::array<std::uint8_t, format::kCdxPage> page;
            std::size_t entries = 0; // entries the page was packed with
            std::size_t dataEnd = 0; // a leaf's: where their key bytes begin
            bool leaf = false;
        };
        Kept* kept() const { return m_kept.get(); }
        /// Entries at the head of the kept page that are as they are now.
        std::size_t keptValid() const { return m_kept ? m_keptValid : 0; }
        Kept& Keep();
        void KeptAll() { m_keptValid = m_kept ? m_kept->entries : 0; }
        void DropKept()
        {
            m_kept.reset();
            m_keptValid = 0;
        }

    private:
        void Changed(std::size_t from) { m_keptValid = std::min(m_keptValid, from); }
        std::string m_keys; // count * keyLength
        std::vector<std::uint32_t> m_recnos;
        std::vector<std::uint32_t> m_children; // interior nodes only
        std::unique_ptr<Kept> m_kept;
        std::size_t m_keptValid = 0;
        std::vector<Counts> m_counts;
        bool m_countsValid = false;
    };

    using NodePath = std::vector<std::pair<Node*, int>>;

    int Load(const CdxTag& tag, std::uint32_t offset, Node*& node);
    [[gnu::noinline]] int LoadUncached(const CdxTag& tag, std::uint32_t offset, Node*& node);
    // Every change of the node cache goes through these, so the recent slots never point at a
    // node that is gone.
    void CachePut(std::uint32_t offset, std::unique_ptr<Node> node);
    void CacheErase(std::uint32_t offset);
    void CacheClear();
    void ForgetRecent(std::uint32_t offset);
    std::size_t RecentSlot(std::uint32_t offset) const { return offset / format::kCdxPage & m_recentMask; }
    void FitRecent(std::uint32_t offset);
    int SettleRight(CdxTag& tag, Node*& node, std::size_t& idx, CdxCursor& cursor);
    // The right edge of a tag's tree, root first, as an insert past every entry last went down it;
    // that insert made each node's last separator the leaf's last entry, and only inserts past it
    // (which keep it so) have changed the tag since. An insert or seek past that entry then goes
    // down it as a descent would, without looking at each level. A split, a removal, a placing of
    // held keys or a node dropped from the cache ends it.
    // Inserts that leave the leaf fitting its page hold the separators back (held): they are set
    // once, before anything reads or writes the levels above (a descent, a split, a flush).
    struct RightEdge {
        const CdxTag* tag = nullptr;
        std::uint64_t epoch = 0; // m_cacheEpoch when noted
        bool valid = false;
        bool held = false;
        std::vector<Node*> nodes;
    };
    RightEdge* EdgeOf(const CdxTag& tag)
    {
        if (tag.edge >= m_edges.size())
            return nullptr;
        RightEdge& e = m_edges[tag.edge];
        return e.tag == &tag && e.valid && e.epoch == m_cacheEpoch ? &e : nullptr;
    }
    void NoteEdge(CdxTag& tag, const NodePath& path);
    void SettleEdge(RightEdge& edge);
    void SettleEdges();
    void SettleEdge(const CdxTag& tag)
    {
        if (RightEdge* edge = EdgeOf(tag); edge && edge->held)
            SettleEdge(*edge);
    }
    void DropEdge(const CdxTag& tag)
    {
        if (tag.edge < m_edges.size() && m_edges[tag.edge].tag == &tag) {
            SettleEdge(tag);
            m_edges[tag.edge].valid = false;
        }
    }
    // Inlined: every insert and seek past a right edge asks.
    [[gnu::always_inline]] bool PastEdge(const CdxTag& tag, const RightEdge& edge, std::string_view key,
                                         std::uint32_t recno) const;
    static void Place(CdxCursor& cursor, const Node& leaf, std::size_t idx);
    [[gnu::always_inline]] int Store(const CdxTag& tag, Node& node);
    int Allocate(std::uint32_t& offset);
    int FreePage(std::uint32_t offset);
    void WriteTagRoot(CdxTag& tag);
    /// above, where given, gets bit d set for each interior level d whose entries were all below the
    /// key (the descent took the last).
    int Descend(CdxTag& tag, std::string_view key, std::uint32_t recno, NodePath& path,
                std::uint64_t* above = nullptr);
    int SplitUp(CdxTag& tag, NodePath& path, std::size_t level, std::size_t insertedAt);
    void FixSeparators(CdxTag& tag, NodePath& path, std::size_t level, std::uint64_t above);
    int EntryCompare(const CdxTag& tag, std::string_view keyA, std::uint32_t recA, std::string_view keyB,
                     std::uint32_t recB) const;
    int ReadTags();
    int WritePage(std::uint32_t offset, const std::uint8_t* bytes, std::size_t size);

    using EntryAt = std::function<std::pair<std::string_view, std::uint32_t>(std::size_t)>;
    static int PackTree(const CdxTag& tag, std::size_t count, const EntryAt& entry,
                        const std::function<int(bool top, std::uint32_t& offset)>& allocate,
                        const std::function<void(Node& node)>& emit, std::uint32_t& root);
    static std::size_t PackedLength(const Node& node, std::size_t i);
    static void RecountLeaf(Node& node);
    [[gnu::always_inline]] static bool LeafFits(const Node& node);
    struct CutSizes {
        std::size_t leftBytes = 0, rightBytes = 0;
        std::uint32_t leftMax = 0, rightMax = 0;
    };
    static CutSizes MeasureCut(const Node& node, std::size_t mid);
    static bool CutFits(const Node& node, std::size_t mid, const CutSizes& cut);
    static bool HalvesFit(const Node& node, std::size_t mid);
    static std::size_t FittingSplit(const Node& node, std::size_t preferred);
    static void InsertLeafEntry(Node& node, std::size_t i, std::string_view key, std::uint32_t recno);
    static void EraseLeafEntry(Node& node, std::size_t i);
    int WriteDirtyPages();

    static bool EncodeLeaf(const Node& node, std::uint8_t pad, std::uint8_t* page);
    static bool EncodeLeafEntries(const Node& node, std::uint8_t pad, std::uint8_t* page, std::size_t from,
                                  std::size_t& dataEnd);
    static int DecodeLeaf(const std::uint8_t* page, std::uint16_t keyLength, std::uint8_t pad, Node& node);
    static bool EncodeInterior(const Node& node, std::uint8_t* page);
    static bool EncodeInteriorEntries(const Node& node, std::uint8_t* page, std::size_t from);
    bool PackNode(Node& node, std::uint8_t pad, std::uint8_t* page);
    Node::Kept& KeepPage(Node& node);
    static int DecodeInterior(const std::uint8_t* page, std::uint16_t keyLength, Node& node);

    int m_fd = -1;
    bool m_readOnly = false;
    std::string m_path;
    std::vector<std::unique_ptr<CdxTag>> m_tags;
    std::uint64_t m_generation = 1;
    std::vector<std::uint32_t> m_freedPages; // written at Flush
    bool m_freeListDirty = false;
    format::CdxHeader m_master{};
    std::uint32_t m_counter = 0;
    std::uint32_t m_covered = 0;
    // Master header bytes 8-23 as last read or written: EndUpdate writes them back as one piece, so
    // the bytes it does not change (key length, options, signature, clean-close mark, reserved) stay.
    std::uint8_t m_state[16] = {};
    bool m_updating = false;
    bool m_unclean = false;
    bool m_lostChanges = false;
    std::uint64_t m_fileSize = 0;
    std::uint32_t m_freeList = 0;
    bool m_buffered = false;
    std::unordered_map<std::uint32_t, std::unique_ptr<Node>> m_cache;
    // The nodes last found, by page: a descent looks up every level, mostly the same pages as
    // the change before, without a search of the cache. A slot for each page up to kRecentNodes,
    // grown with the pages loaded: the catalogue opens many small indexes, some never read.
    struct RecentNode {
        std::uint32_t offset = 0;
        Node* node = nullptr;
    };
    static constexpr std::size_t kRecentNodes = 256;
    std::vector<RecentNode> m_recent = std::vector<RecentNode>(1); // a power of two long
    std::size_t m_recentMask = 0;
    std::unordered_map<std::uint32_t, const CdxTag*> m_dirty; // node offset -> its tag
    std::vector<CdxTag*> m_dirtyRoots;                        // tags whose root moved
    NodePath m_descent;                                       // scratch for tree descents
    std::vector<RightEdge> m_edges;
    std::uint64_t m_cacheEpoch = 0; // moved on whenever a cached node goes
    std::uint64_t m_splits = 0;
    // The leaves holding a kept page, oldest first, so that only the last few written keep one.
    static constexpr std::size_t kKeptPages = 64;
    std::array<std::uint32_t, kKeptPages> m_keptPages{};
    std::size_t m_keptNext = 0;
};

/// Key encodings shared by the index and the expression evaluator.
std::string EncodeNumericKey(double value);
void AppendNumericKey(double value, std::string& key);
/// The same 8 bytes written at out.
void WriteNumericKey(double value, char* out);
double DecodeNumericKey(std::string_view key);

} // namespace orquil::xbase::detail
