#pragma once
// Disc indexes: what a disc reader learnt of a catalogued disc, kept in index files that the
// offline disc folder takes over. The main file holds an 11,228-byte header and one 388-byte
// record with its texts per image; a generic disc adds a folder file (".DFT"), and thumbnails live
// in a block store (".DTF"). Every count, length and offset is checked against the bytes present;
// names longer than 255 characters and parent paths longer than 4095 are refused. Also here: the
// small rules by which a disc is recognised as a catalogued one (disc IDs, identification mode,
// unique names, the values of a Picture CD's information file).

#include "imaging/CDIBPtr.h"
#include "platform/base/WinTypes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t kDiscIndexHeaderSize = 11228;
inline constexpr std::size_t kDiscIndexItemSize = 388;
inline constexpr std::uint64_t kDiscIndexMagic = 0xD0ACCDDAACCDDAACull;
inline constexpr std::uint64_t kDiscFolderMagic = 0xD2ACCDDAACCDDAACull;
/// The longest folder name and parent path a folder file may hold (the system's limits).
inline constexpr std::size_t kDiscFolderNameMax = 255;
inline constexpr std::size_t kDiscFolderPathMax = 4095;

class CMappedBlockStore;

enum DiscKind : std::int32_t { kDiscPhotoCD = 1, kDiscPictureCD = 2, kDiscGeneric = 3 };

/// The index header, byte for byte; fields not named are carried unchanged.
struct DiscIndexHeader {
    std::array<std::uint8_t, kDiscIndexHeaderSize> bytes{};

    bool HasMagic() const;
    std::uint32_t Flags() const;
    std::int32_t DiscKind() const;
    std::uint32_t Serial() const;
    std::u16string VolumeLabel() const;
    std::u16string DiscID() const;
    std::uint32_t ItemCount() const;
    std::uint64_t DiscDate() const;
    std::u16string RootPath() const;
};

/// One image of the index: its 388-byte record and four texts (the first is its path).
struct PictItem {
    std::array<std::uint8_t, kDiscIndexItemSize> record{};
    std::array<std::u16string, 4> texts;

    std::uint32_t Flags() const;
    std::int32_t ItemNumber() const;
    std::int32_t FirstThumbnail() const;
    std::int32_t SecondThumbnail() const;
    std::uint64_t FileTime() const;
    std::uint16_t Width() const;
    std::uint16_t Height() const;
    std::uint64_t FileSize() const;
    std::uint32_t FormatCode() const;
    std::uint16_t BitsPerPixel() const;
    std::uint16_t PageCount() const;
    std::uint32_t InfoFlags() const;

    /// A new item of the path: record size, thumbnails none (-1) and the two creation marks set.
    static PictItem Make(std::u16string path, std::int32_t number);
    void SetFlags(std::uint32_t flags);
    void SetFileTime(std::uint64_t time);
    void SetImageInfo(std::uint16_t width, std::uint16_t height, std::uint16_t bitsPerPixel, std::uint16_t pages,
                      std::uint32_t infoFlags, std::uint32_t formatCode);
    void SetFileSize(std::uint64_t size);
};

/// One folder of a generic disc.
struct ImageFolder {
    std::u16string name;
    std::int32_t selected = 0;
    std::int32_t parentIndex = -1;
    std::u16string parentPath;
    std::int32_t depth = 0;
    std::int32_t hasImages = 0;
    /// Not stored: the catalogue already has a folder row for this folder (found on an update).
    std::int32_t present = 0;
};

class CDiscIndex {
public:
    /// Bits of LoadIndex.
    static constexpr int kLoadHeader = 1;
    static constexpr int kLoadItems = 2;
    /// Kinds of the thumbnail store's blocks.
    static constexpr std::uint32_t kThumbnailPackedDib = 1;
    static constexpr std::uint32_t kThumbnailJpeg = 2;

    CDiscIndex();
    ~CDiscIndex();
    CDiscIndex(const CDiscIndex&) = delete;
    CDiscIndex& operator=(const CDiscIndex&) = delete;

    void SetIndexPath(std::u16string path) { m_path = std::move(path); }
    const std::u16string& GetIndexPath() const { return m_path; }
    /// Reads the index file (and a generic disc's folder file): 0, or -1 when a file cannot be
    /// read, is short or damaged. The flags tell how far it came.
    int LoadIndex(int flags);
    /// The same reading over bytes in memory (folderFile only for generic discs).
    int LoadFromBytes(int flags, std::string_view mainFile, std::optional<std::string_view> folderFile);

    bool IsHeaderValid() const { return m_headerValid; }
    bool AreItemsRead() const { return m_itemsRead; }
    const DiscIndexHeader& Header() const { return m_header; }
    const std::vector<PictItem>& Items() const { return m_items; }
    const std::vector<ImageFolder>& Folders() const { return m_folders; }

    /// The path of a sibling file with another extension ("DFT", "DTF").
    std::u16string SiblingPath(const std::u16string& extension) const;

    /// Opens the thumbnail store (".DTF"), made empty when there is none; 0 or the store's
    /// (negative) error, and then there is no store.
    int OpenThumbnailStore();
    /// The item's first (which 0) or second (1) thumbnail, fitted into size; null when it has
    /// none or its block is unreadable, and then the item no longer names that block and the
    /// index counts as changed.
    CDIBPtr GetThumbnailImage(std::size_t item, int which, SIZE size);
    bool IsChanged() const { return m_changed; }

    // What a reader fills while it reads a disc.
    DiscIndexHeader& MutableHeader() { return m_header; }
    /// Marks the header as read (a reader filled it from the disc).
    void SetHeaderValid() { m_headerValid = true; }
    void SetItemCount(std::uint32_t count);
    void AddItem(PictItem item);
    /// Whether an item has this path, without regard to case.
    bool HasItemPath(const std::u16string& path) const;
    std::vector<PictItem>& MutableItems() { return m_items; }
    std::vector<ImageFolder>& MutableFolders() { return m_folders; }
    /// The name the disc gets as a Vaultrine (the naming buffer holds 79 characters).
    const std::u16string& GetVaultrineName() const { return m_name; }
    void SetVaultrineName(std::u16string name);

private:
    bool ReadFolders(std::string_view bytes);

    std::u16string m_path;
    DiscIndexHeader m_header;
    bool m_headerValid = false;
    bool m_itemsRead = false;
    std::vector<PictItem> m_items;
    std::vector<ImageFolder> m_folders;
    std::unique_ptr<CMappedBlockStore> m_thumbnails;
    bool m_changed = false;
    std::u16string m_name;
};

/// Where an item's file is now: its stored path below the root of the reader that holds the
/// disc (never some other drive's). A stored absolute path is taken relative to the root the
/// disc had when it was read (recordedRoot), or to its drive letter for an index from Windows.
std::u16string ResolveDiscItemPath(const std::u16string& readerRoot, const std::u16string& storedPath,
                                   const std::u16string& recordedRoot);

// Recognising catalogued discs.

/// The serial as "%08X" with "-" after the fourth digit.
std::u16string FormatVaultrineDiscID(std::uint32_t serial);
/// Repairs an ID of another length to the nine-character form ("AB-12CD" gives "00AB-12CD").
void NormalizeVaultrineDiscID(std::u16string& id);
/// 0 by label, 1 by disc ID (the default), 2 both.
void SetVaultrineIdMode(std::int32_t mode);
std::int32_t GetVaultrineIdMode();
/// Whether a catalogued disc (its ID and label) matches the one asked for under the mode; a
/// null side is not asked about.
bool VaultrineKeysMatch(const std::u16string& rootDiscId, const std::u16string& rootLabel, const std::u16string* discId,
                        const std::u16string* label);
/// The name with "_2" appended until no existing name equals it (without regard to case).
std::u16string MakeUniqueVaultrineName(const std::u16string& name, const std::vector<std::u16string>& existing);

/// Writes a little-endian value into a record or header.
void PutDiscIndexValue(std::uint8_t* at, std::uint64_t value, int bytes);

/// A value of a Picture CD's information file ("key = value" lines); none when missing.
std::optional<std::u16string> ReadInfoValue(std::string_view file, std::u16string_view key);
/// A Picture CD's "Date" value as a FILETIME (no time-zone conversion); none when shorter than
/// 19 characters or not a date.
std::optional<std::uint64_t> ParsePictureCDDate(const std::u16string& value);
