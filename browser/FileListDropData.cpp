/*
 * Turns dragged MIME data into paths and catalogue values, and writes such values back for a drag.
 * Uri-list text is cut into lines, each line is parsed as a URL, and its decoded path must pass
 * the same check that IsCleanDroppedPath offers for a single path. The full parse leaves the
 * formats to DataObjectMedia and only decides which of its results count. Items that do not
 * qualify are dropped one by one, while too long a list is refused whole.
 */
#include "browser/FileListDropData.h"

#include "browser/DataObjectMedia.h"
#include "browser/categories/assign/CategoryDragFormats.h"
#include "platform/base/Text.h"

#include <QMimeData>
#include <QUrl>

#include <charconv>
#include <string_view>

namespace {

/// Absolute, no empty-name tricks: no "." or ".." step and no NUL.
bool IsCleanAbsolutePath(const std::string& path)
{
    if (path.empty() || path.front() != '/' || path.size() > 4095 || path.find('\0') != std::string::npos)
        return false;
    // Walks the steps between slashes: "/a/../b" yields "a" and then "..", which refuses it, while
    // "/a/..b" passes because only whole steps are compared. Empty steps from doubled or trailing
    // slashes are let through.
    std::size_t start = 1;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view step(path.data() + start, end - start);
        if (step == "." || step == "..")
            return false;
        start = end + 1;
    }
    return true;
}

std::vector<std::string_view> SplitDropLines(const QByteArray& bytes)
{
    // The views point into the caller's bytes, which must outlive them. "a\r\n\r\nb" gives "a", an
    // empty line and "b"; the last line needs no line end.
    std::vector<std::string_view> lines;
    const std::string_view all(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find('\n', start);
        if (end == std::string_view::npos)
            end = all.size();
        std::string_view line = all.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

} // namespace

bool IsCleanDroppedPath(const std::u16string& path)
{
    return IsCleanAbsolutePath(orquil::text::Utf16ToUtf8(path));
}

std::vector<std::u16string> ParseDroppedUriList(const QByteArray& uriList)
{
    std::vector<std::u16string> files;
    for (std::string_view line : SplitDropLines(uriList)) {
        if (line.empty() || line.front() == '#')
            continue;
        // Tested before the line is parsed, so once 10000 paths are held, one more line that is
        // neither blank nor a comment empties the result, even if that line would have been
        // skipped.
        if (files.size() >= kMaxFileListDropItems)
            return {};
        const QUrl url(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())), QUrl::StrictMode);
        if (!url.isValid() || url.scheme() != QLatin1String("file") || url.hasQuery() || url.hasFragment())
            continue;
        const QString host = url.host();
        if (!host.isEmpty() && host != QLatin1String("localhost"))
            continue;
        // The raw path, so that "%2e%2e" cannot hide a parent step.
        const std::string path = url.path(QUrl::FullyDecoded).toStdString();
        if (!IsCleanAbsolutePath(path) || url.path(QUrl::FullyEncoded).contains(QLatin1String("%00")))
            continue;
        files.push_back(orquil::text::Utf8ToUtf16(path));
    }
    return files;
}

bool ParseFileListDrop(const QMimeData& data, FileListDropData& out, bool acceptFilesToCategory)
{
    // Cleared first, so that a failed parse leaves no values from an earlier drop.
    out = FileListDropData{};
    DataObjectMedia media;
    media.Attach(&data);
    if (!media.ExtractItems(false, acceptFilesToCategory))
        return false;
    // Virtual files exist only once written at the drop; the list takes real files.
    if (!(media.GetFlags() & DataObjectMedia::MEDIA_VIRTUAL_FILES))
        out.files = media.GetPaths();
    // Identifiers start at 1 here; zero or less means that nothing of the kind was dragged.
    if (media.GetCategoryID() > 0)
        out.categories.push_back(media.GetCategoryID());
    if (media.GetKeywordID() > 0)
        out.keywords.push_back(media.GetKeywordID());
    out.rating = media.GetRating();
    out.label = media.GetLabel();
    // Zero is a real rating and a real label, so these two are compared with -1 in mind, unlike
    // the identifiers.
    return out.HasFiles() || !out.categories.empty() || !out.keywords.empty() || out.rating >= 0 || out.label >= 0;
}

void WriteFileListDropValues(QMimeData& data, const FileListDropData& values)
{
    CategoryDragValues drag;
    if (!values.categories.empty())
        drag.category = values.categories.front();
    if (!values.keywords.empty())
        drag.keyword = values.keywords.front();
    // A value outside 0-5, such as the -1 for none, leaves the field of drag as it was
    // constructed.
    if (values.rating >= 0 && values.rating <= 5)
        drag.rating = values.rating;
    if (values.label >= 0 && values.label <= 5)
        drag.label = values.label;
    WriteCategoryDrag(data, drag);
}
