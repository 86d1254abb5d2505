#pragma once
// What a drop on the file list carries, read from the dragged MIME data: local files, or the
// program's own category, keyword, rating or colour label. Drops come
// from other programs, so anything doubtful is left out rather than trusted.

#include <QByteArray>

#include <cstdint>
#include <string>
#include <vector>

class QMimeData;

/// More items than this in one drop refuse the whole list.
inline constexpr std::size_t kMaxFileListDropItems = 10000;

struct FileListDropData {
    std::vector<std::u16string> files;
    /// The catalogue identifiers of the dragged category and keyword (the trees drag one).
    std::vector<std::int64_t> categories;
    std::vector<std::int64_t> keywords;
    int rating = -1; // 0-5, -1 none
    int label = -1;  // 0-5, -1 none

    bool HasFiles() const { return !files.empty(); }
};

/// Local absolute paths of the uri-list: file: URLs without a remote host, no "." or ".." step,
/// no NUL, at most 4095 bytes; other lines are skipped. Empty when the list is too long.
std::vector<std::u16string> ParseDroppedUriList(const QByteArray& uriList);
/// An absolute local path without "." or ".." steps, NUL or more than 4095 bytes.
bool IsCleanDroppedPath(const std::u16string& path);
/// Reads the MIME data through DataObjectMedia: the files, or else one of the category trees'
/// values (a block of the wrong size or out of range is ignored); false when it carries nothing
/// the list can take.
bool ParseFileListDrop(const QMimeData& data, FileListDropData& out, bool acceptFilesToCategory = false);
/// Writes the values in the category trees' formats (the inverse of the parse; the first category
/// and keyword only, as a tree drags one).
void WriteFileListDropValues(QMimeData& data, const FileListDropData& values);
