#pragma once
// The one reader of whatever is dropped on or pasted into the program's windows: a drag of this
// program, of a file manager or of another program, or the clipboard. It fetches a fixed set of
// formats and turns them into one of: file paths, a category, a keyword, a rating, a colour label,
// online items, or a custom-sort context.
//
// Everything here is outside input: every block is checked against its bytes before it is used,
// and paths are taken only when they are absolute and free of "." and ".." steps.

#include "platform/base/WinTypes.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QMimeData;

/// The MIME types of the exchanged formats.
namespace dataobject {
inline constexpr char kHDropMimeType[] = "application/x-orquil-hdrop";
inline constexpr char kFilesToCategoryMimeType[] = "application/x-orquil-filestocategory-format";
inline constexpr char kDragDropMimeType[] = "application/x-orquil-dragdropformat";
inline constexpr char kCustomSortMimeType[] = "application/x-orquil-categorycustomsort-format";
inline constexpr char kCategoryDropMimeType[] = "application/x-orquil-categorydrop";
inline constexpr char kKeywordDropMimeType[] = "application/x-orquil-keyworddrop";
inline constexpr char kRatingDropMimeType[] = "application/x-orquil-ratingdrop";
inline constexpr char kLabelDropMimeType[] = "application/x-orquil-labeldrop";
inline constexpr char kOnlineFilesMimeType[] = "application/x-orquil-onlinefilesformat";
inline constexpr char kPreferredDropEffectMimeType[] = "application/x-orquil-preferred-dropeffect";
inline constexpr char kInShellDragLoopMimeType[] = "application/x-orquil-inshelldragloop";
/// A count and one 592-byte descriptor per file that only exists as data (FILEGROUPDESCRIPTORW).
inline constexpr char kFileGroupDescriptorMimeType[] = "application/x-orquil-filegroupdescriptorw";
/// The bytes of virtual file N: this prefix and the decimal index.
inline constexpr char kFileContentsMimePrefix[] = "application/x-orquil-filecontents-";

inline constexpr std::size_t kFileDescriptorSize = 592;
inline constexpr std::size_t kFileDescriptorNameOffset = 72;
inline constexpr std::size_t kFileDescriptorNameLength = 260;
/// More virtual files than this refuse the descriptor.
inline constexpr std::size_t kMaxVirtualFiles = 10000;

/// A descriptor block for the names (the other fields zero): what programs feeding virtual files
/// send, and what the tests feed.
QByteArray BuildFileGroupDescriptor(const std::vector<std::u16string>& names);
/// The names of a descriptor block; false when the count is past the bytes or too large.
bool ParseFileGroupDescriptor(const QByteArray& block, std::vector<std::u16string>& names);
/// A virtual file's name made safe to join to a folder: its last step, without "." and "..",
/// separators and NUL; empty when nothing usable is left.
std::u16string SafeVirtualFileName(const std::u16string& name);
} // namespace dataobject

class DataObjectMedia {
public:
    enum : DWORD {
        MEDIA_HAS_FOLDERS = 1,
        MEDIA_NO_COPY = 2,
        MEDIA_NO_MOVE = 4,
        MEDIA_VIRTUAL_FILES = 8,
        MEDIA_TEMP_FILES = 16,
    };

    /// The fetched formats, one slot each, in the order they are kept.
    enum Slot {
        kSlotHDrop,
        kSlotShellIdList,
        kSlotDragDrop,
        kSlotFileGroupDescriptor,
        kSlotPreferredDropEffect,
        kSlotFilesToCategory,
        kSlotCategory,
        kSlotKeyword,
        kSlotRating,
        kSlotLabel,
        kSlotCustomSort,
        kSlotOnlineFiles,
        kSlotCount
    };

    DataObjectMedia();
    ~DataObjectMedia();
    DataObjectMedia(const DataObjectMedia&) = delete;
    DataObjectMedia& operator=(const DataObjectMedia&) = delete;

    /// Clears, keeps the data (not owned) and fetches every format it offers into its slot.
    void Attach(const QMimeData* data);
    /// Whether any slot but the preferred drop effect holds something.
    bool HasAnyMedium() const;
    /// Fills the results from the fetched formats. Virtual files are written into a temporary
    /// folder only when writeVirtualFiles is set (at the drop); before that only their would-be
    /// paths are listed.
    bool ExtractItems(bool writeVirtualFiles, bool acceptFilesToCategory);
    /// Deletes written virtual files with their temporary folder, releases the media, forgets the data.
    void Clear();
    bool GetPreferredDropEffect(DWORD& effect) const;
    /// The online items' block; false when no online items were found.
    bool GetOnlineItems(QByteArray* items) const;

    const std::vector<std::u16string>& GetPaths() const { return m_paths; }
    int GetPathCount() const { return static_cast<int>(m_paths.size()); }
    DWORD GetFlags() const { return m_flags; }
    std::int64_t GetCategoryID() const { return m_categoryId; }
    std::int64_t GetKeywordID() const { return m_keywordId; }
    int GetRating() const { return m_rating; }
    int GetLabel() const { return m_label; }
    std::uint64_t GetCustomSortContext() const { return m_customSort; }
    const std::u16string& GetTempFolder() const { return m_tempFolder; }
    bool HasMedium(Slot slot) const { return m_present[slot]; }

private:
    bool TakeDropFiles(Slot slot);
    bool TakeShellItems();
    bool TakeVirtualFiles(bool writeVirtualFiles);
    bool MakeTempFolder();
    void AddCleanPath(const std::u16string& path);

    DWORD m_flags = 0;
    std::u16string m_tempFolder;
    std::vector<std::u16string> m_paths;
    std::int64_t m_categoryId = 0;
    std::int64_t m_keywordId = 0;
    int m_rating = -1;
    int m_label = -1;
    bool m_onlineItems = false;
    std::uint64_t m_customSort = 0;
    const QMimeData* m_data = nullptr;
    std::array<QByteArray, kSlotCount> m_media;
    std::array<bool, kSlotCount> m_present{};
};

/// Whether the clipboard holds anything a Paste can take; images count unless excluded.
bool ClipboardHasPasteableItems(bool excludeImages);
/// The same test over given data (the clipboard's, or a test's).
bool DataHasPasteableItems(const QMimeData* data, bool excludeImages);
