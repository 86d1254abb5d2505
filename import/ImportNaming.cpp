#include "import/ImportNaming.h"

#include "core/LocaleFormat.h"
#include "import/ImportTypes.h"

#include <QString>

#include <filesystem>

namespace orquil::import {

namespace {

bool PathExists(const std::u16string& path)
{
    std::error_code error;
    return std::filesystem::symlink_status(std::filesystem::path(path), error).type() !=
               std::filesystem::file_type::not_found &&
           !error;
}

bool IsDcfNameChar(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

} // namespace

std::u16string FileNameOf(std::u16string_view path)
{
    const std::size_t slash = path.rfind(u'/');
    return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

std::u16string WithoutExtension(std::u16string_view path)
{
    const std::size_t slash = path.rfind(u'/');
    const std::size_t dot = path.rfind(u'.');
    if (dot == std::u16string_view::npos || (slash != std::u16string_view::npos && dot <= slash + 1) ||
        (slash == std::u16string_view::npos && dot == 0))
        return std::u16string(path);
    return std::u16string(path.substr(0, dot));
}

std::u16string ExtensionOf(std::u16string_view name)
{
    const std::u16string file = FileNameOf(name);
    const std::size_t dot = file.rfind(u'.');
    return dot == std::u16string::npos || dot == 0 ? std::u16string() : file.substr(dot);
}

std::u16string LowerAscii(std::u16string_view text)
{
    std::u16string out(text);
    for (char16_t& c : out)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + 32);
    return out;
}

bool AppendPathChecked(std::u16string& path, std::u16string_view part, bool isFile)
{
    const std::size_t limit = isFile ? kMaxFilePath : kMaxFolderPath;
    if (path.size() >= kMaxFilePath)
        return false;
    while (path.size() > 1 && path.back() == u'/')
        path.pop_back();
    if (part.empty())
        return path.size() < limit;
    while (!part.empty() && part.front() == u'/')
        part.remove_prefix(1);
    if (path.size() + part.size() + 1 >= limit)
        return false;
    if (path.empty() || path.back() != u'/')
        path += u'/';
    path += part;
    return true;
}

bool MakeUniqueName(std::u16string& target, const std::function<bool(const std::u16string&)>& exists)
{
    const auto taken = [&exists](const std::u16string& path) { return exists ? exists(path) : PathExists(path); };
    if (!taken(target))
        return true;
    const std::size_t slash = target.rfind(u'/');
    const std::size_t dot = target.rfind(u'.');
    const bool hasExtension = dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash + 1);
    const std::u16string stem = hasExtension ? target.substr(0, dot) : target;
    const std::u16string extension = hasExtension ? target.substr(dot) : std::u16string();
    for (int n = 2;; ++n) {
        std::u16string candidate =
            FormatImportMessage(IDS_IMPORT_NUMBERED_NAME, {stem, QString::number(n).toStdU16String(), extension});
        std::u16string trimmed = candidate;
        if (!trimmed.empty() && trimmed.back() == u'/')
            trimmed.pop_back();
        if (trimmed.size() >= kMaxFilePath || candidate == target)
            return false;
        if (!taken(candidate)) {
            target = std::move(candidate);
            return true;
        }
    }
}

bool IsInvalidNameChar(char16_t c)
{
    if (c < 32)
        return true;
    switch (c) {
    case u'\\':
    case u'/':
    case u':':
    case u'*':
    case u'?':
    case u'"':
    case u'<':
    case u'>':
    case u'|':
        return true;
    default:
        return false;
    }
}

bool IsSafeNameComponent(std::u16string_view name)
{
    if (name.empty() || name == u"." || name == u"..")
        return false;
    for (char16_t c : name)
        if (IsInvalidNameChar(c))
            return false;
    return true;
}

std::u16string ExpandRenameTemplate(std::u16string_view templateText, std::u16string_view fileName, int sequence,
                                    const TemplateTokenFormatter& tokens)
{
    std::u16string result = tokens ? tokens(templateText) : std::u16string(templateText);
    std::u16string_view stem = fileName;
    const std::size_t dot = stem.rfind(u'.');
    if (dot != std::u16string_view::npos && dot > 0)
        stem = stem.substr(0, dot);
    std::u16string named;
    named.reserve(result.size());
    for (char16_t c : result) {
        if (c == u'*')
            named += stem;
        else
            named += c;
    }
    for (char16_t& c : named)
        if (IsInvalidNameChar(c))
            c = u'-';
    if (named.size() > 259)
        named.resize(259);
    std::u16string out;
    for (std::size_t i = 0; i < named.size();) {
        if (named[i] != u'#') {
            out += named[i++];
            continue;
        }
        std::size_t run = 0;
        while (i < named.size() && named[i] == u'#') {
            ++run;
            ++i;
        }
        QString number = QString::number(sequence < 0 ? -static_cast<long long>(sequence) : sequence);
        if (static_cast<std::size_t>(number.size()) < run)
            number = QString(static_cast<qsizetype>(run) - number.size(), u'0') + number;
        if (sequence < 0)
            out += u'-';
        out += number.toStdU16String();
    }
    return out;
}

std::u16string ToDatePicture(std::u16string_view text)
{
    std::u16string picture(text);
    bool quoted = false;
    for (char16_t& c : picture) {
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (c == u'm')
            c = u'M';
        else if (c == u'Y')
            c = u'y';
        else if (c == u'D')
            c = u'd';
    }
    return picture;
}

std::u16string FormatDateFolder(std::u16string_view text, const SYSTEMTIME& localTime)
{
    const auto locale = orquil::locale::UserLocale();
    std::u16string folder = orquil::locale::FormatDatePicture(*locale, ToDatePicture(text), localTime);
    if (folder.size() > 260)
        folder.resize(260);
    return folder;
}

std::u16string SourceSubfolder(std::u16string_view sourcePath, std::u16string_view sourceRoot)
{
    std::u16string_view folder = sourcePath;
    const std::size_t slash = folder.rfind(u'/');
    folder = slash == std::u16string_view::npos ? std::u16string_view() : folder.substr(0, slash);
    std::u16string_view root = sourceRoot;
    while (!root.empty() && root.back() == u'/')
        root.remove_suffix(1);
    if (!root.empty() && folder.substr(0, root.size()) == root &&
        (folder.size() == root.size() || folder[root.size()] == u'/'))
        folder.remove_prefix(root.size());
    // Only the names of the source's own folders are taken: never a way up or out.
    std::u16string out;
    std::size_t start = 0;
    while (start <= folder.size()) {
        const std::size_t end = std::min(folder.find(u'/', start), folder.size());
        const std::u16string_view part = folder.substr(start, end - start);
        if (IsSafeNameComponent(part)) {
            out += u'/';
            out += part;
        }
        start = end + 1;
    }
    return out;
}

std::optional<int> ImportRotation(int orientation, bool exifRotateOn, bool isImage)
{
    if (!isImage || orientation < 2 || orientation > 8)
        return std::nullopt;
    if (exifRotateOn)
        return 0;
    switch (orientation) {
    case 3:
        return 180;
    case 6:
        return 90;
    case 8:
        return 270;
    default:
        return std::nullopt;
    }
}

bool IsDcfImagePath(std::u16string_view path)
{
    // DCIM/ddd?????/????dddd.???  with the folder number 100-999 and the file number not 0000.
    constexpr std::size_t kTail = 5 + 8 + 1 + 12; // "DCIM/", folder, "/", name
    if (path.size() < kTail)
        return false;
    const std::u16string_view tail = path.substr(path.size() - kTail);
    if (path.size() > kTail && path[path.size() - kTail - 1] != u'/')
        return false;
    if (Upper(tail[0]) != u'D' || Upper(tail[1]) != u'C' || Upper(tail[2]) != u'I' || Upper(tail[3]) != u'M' ||
        tail[4] != u'/')
        return false;
    const std::u16string_view folder = tail.substr(5, 8);
    if (!(folder[0] >= u'1' && folder[0] <= u'9') || !IsDigit(folder[1]) || !IsDigit(folder[2]))
        return false;
    for (std::size_t i = 3; i < 8; ++i)
        if (!IsDcfNameChar(folder[i]))
            return false;
    if (tail[13] != u'/')
        return false;
    const std::u16string_view name = tail.substr(14);
    for (std::size_t i = 0; i < 4; ++i)
        if (!IsDcfNameChar(name[i]))
            return false;
    bool allZero = true;
    for (std::size_t i = 4; i < 8; ++i) {
        if (!IsDigit(name[i]))
            return false;
        allZero = allZero && name[i] == u'0';
    }
    if (allZero || name[8] != u'.')
        return false;
    for (std::size_t i = 9; i < 12; ++i)
        if (!IsDcfNameChar(name[i]))
            return false;
    return true;
}

} // namespace orquil::import
