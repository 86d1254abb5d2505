#pragma once
// The image database of the oldest catalogues: one block-store file ("*.ddf") whose folder index
// (block type 1) holds a tree of the root, its groups, volumes and folders, and whose item lists
// (block type 2) hold each folder's items. The file is only ever read: root and group entries it
// lacks are made in memory. Every count, index and length read from the file is checked against
// the block that holds it, and the tree is walked with a visited set, so damaged files end in a
// failure and never in a hang or a read past a block.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class CCachedBlockStore;

namespace imagedb {

inline constexpr std::uint64_t kSignature = 0x06DF010000009B5Eull;
inline constexpr std::uint32_t kIndexBlockType = 1;
inline constexpr std::uint32_t kItemListBlockType = 2;
inline constexpr std::size_t kIndexHeaderSize = 12;
inline constexpr std::size_t kEntrySize = 120;
inline constexpr std::size_t kMinimumRecordSize = 76;
inline constexpr std::size_t kBuckets = 1013;

/// Node kinds of the folder index.
enum Kind : std::int32_t {
    kRoot = 1,
    kLocal = 10,
    kRemote = 11,
    kRemovable = 12,
    kLocalVolume = 20,
    kNetworkVolume = 21,
    kRemovableVolume = 22,
};

/// One entry of the folder index as read (strings up to their NUL, in the file's 8-bit text).
struct Entry {
    std::int32_t flags = 0;
    std::int32_t itemBlock = -1;
    std::int32_t firstChild = -1;
    std::int32_t nextSibling = -1;
    std::int32_t parent = -1;
    std::string name;     ///< folder name, or the node's name
    std::string rootPath; ///< nodes only
    std::string label;    ///< nodes only
    std::int32_t kind = 0;
    std::uint32_t serial = 0;

    bool InUse() const { return (flags & 1) != 0; }
    bool IsNode() const { return (flags & 2) != 0; }
};

/// One item of a folder's list.
struct Item {
    std::uint32_t flags = 0;
    std::int64_t size = 0;
    std::uint64_t fileTime = 0;
    std::int32_t imageType = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t bitsPerPixel = 0;
    std::uint8_t extra = 0;
    std::uint16_t pages = 0;
    std::int32_t dataBlock = -1;
    std::int32_t check = 0;
    std::uint64_t catalogDate = 0;
    std::string name, caption, notes, author, keywords;
    std::int32_t attributes = 0;
    std::int16_t sortValue = 0;
    std::int32_t dataWidth = 0;
    std::int32_t dataHeight = 0;
    std::int32_t further = 0;
    std::int32_t folderAttributes = 0;

    bool HasCatalogDate() const { return (flags & 1) != 0; }
};

/// Reads one item record from bytes (the record's own length first); the bytes it took, or 0
/// when the record cannot be read.
std::size_t ReadItemRecord(const std::uint8_t* bytes, std::size_t available, Item& out);
/// The bucket of a name: case-folded, as the file's writer hashed it.
std::size_t NameBucket(const std::string& name);

/// The items of one folder, in the order of their buckets.
class Folder {
public:
    std::int32_t Attributes() const { return m_attributes; }
    std::size_t Count() const { return m_count; }
    /// Every item: bucket 0 to the last, each bucket's chain from its head.
    template <typename Visit> void ForEach(Visit&& visit) const
    {
        for (const auto& bucket : m_buckets)
            for (auto it = bucket.rbegin(); it != bucket.rend(); ++it)
                visit(*it);
    }
    /// The item of that name (letter case ignored), or an empty item carrying the name.
    Item LookupItem(const std::string& name) const;

private:
    friend class ImageDB;
    bool Load(const std::uint8_t* bytes, std::size_t length);
    std::int32_t m_attributes = 0;
    std::size_t m_count = 0;
    std::array<std::vector<Item>, kBuckets> m_buckets; // each chain stored oldest first
};

class ImageDB {
public:
    ImageDB();
    ~ImageDB();
    ImageDB(const ImageDB&) = delete;
    ImageDB& operator=(const ImageDB&) = delete;

    /// Opens the database of the path (its extension becomes "ddf" unless it names a file of that
    /// extension in any letter case) read-only; 0, or a negative
    /// code: -1 no such file, -2 not an image database, -3 no readable folder index.
    int Open(const std::filesystem::path& path);
    int Close();
    bool IsOpen() const;

    /// The entries of the folder index (the made-up root and groups included).
    const std::vector<Entry>& Entries() const { return m_entries; }
    const Entry* EntryAt(std::int32_t index) const;
    /// The root (kind 1) or the group of that kind; -1 without a folder index.
    std::int32_t GetGroup(std::int32_t kind) const;
    /// The children of an entry in sibling order; a chain that loops or leaves the index ends.
    std::vector<std::int32_t> Children(std::int32_t index) const;
    /// The volume below the "Removable" group with that label (letter case ignored), or -1.
    std::int32_t FindDisc(const std::string& label) const;
    /// The names from below the root down to the entry, joined by backslashes.
    std::string GetEntryPath(std::int32_t index) const;
    /// The loaded items of the entry (loaded once); null when its list is missing or damaged.
    const Folder* GetFolder(std::int32_t index);

private:
    std::int32_t AddNode(std::int32_t kind, const char* name, std::int32_t parent);

    mutable std::recursive_mutex m_lock;
    std::unique_ptr<CCachedBlockStore> m_store;
    std::vector<Entry> m_entries;
    std::int32_t m_root = -1;
    std::map<std::int32_t, std::unique_ptr<Folder>> m_folders; // by entry index
    std::map<std::int32_t, bool> m_failed;
};

} // namespace imagedb
