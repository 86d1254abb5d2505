#pragma once
// What a drop on the file list carries, read from the dragged MIME data: local files from
// text/uri-list, and the program's own categories, keywords, rating and colour label. Drops come
// from other programs, so anything doubtful is left out rather than trusted.

#include <QByteArray>

#include <cstdint>
#include <string>
#include <vector>

class QMimeData;

/// The program's category, keyword, rating and label drags: lines "category=<id>" (the catalogue's
/// 64-bit identifier in decimal, so older 32-bit texts read the same), "keyword=<text>",
/// "rating=<0-5>", "label=<0-5>" in UTF-8.
inline constexpr char kFileListDropValuesMimeType[] = "application/x-orquil-drop-values";
/// The program's own entry drags: the unique IDs of the entries, one per line, after a first line
/// with the dragging process's id.
inline constexpr char kFileListEntriesMimeType[] = "application/x-orquil-entries";

/// More items than this in one drop refuse the whole list.
inline constexpr std::size_t kMaxFileListDropItems = 10000;

struct FileListDropData {
    std::vector<std::u16string> files;
    std::vector<std::int64_t> categories;
    std::vector<std::u16string> keywords;
    int rating = -1; // 0-5, -1 none
    int label = -1;  // 0-5, -1 none
    std::vector<std::int32_t> entryIds;
    std::int64_t sourceProcess = 0;

    bool HasFiles() const { return !files.empty(); }
};

/// Local absolute paths of the uri-list: file: URLs without a remote host, no "." or ".." step,
/// no NUL, at most 4095 bytes; other lines are skipped. Empty when the list is too long.
std::vector<std::u16string> ParseDroppedUriList(const QByteArray& uriList);
/// An absolute local path without "." or ".." steps, NUL or more than 4095 bytes.
bool IsCleanDroppedPath(const std::u16string& path);
/// Reads the MIME data; false when it carries nothing the list can take.
bool ParseFileListDrop(const QMimeData& data, FileListDropData& out);
/// The program's value drag as MIME bytes (the inverse of the parse).
QByteArray FormatFileListDropValues(const FileListDropData& values);
