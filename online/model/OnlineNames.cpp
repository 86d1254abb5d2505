/*
 * Checks and shortens names for the online storage, fits picture sizes and swaps a path's root for
 * its displayed form. The checks build on one another: an item name goes to the folder or the file
 * check, both pass through CheckOnlineName, and the first rule broken decides the id. Lengths are
 * counted in UTF-16 units. The path helpers change their argument in place, and nothing is
 * remembered between calls.
 */
#include "online/model/OnlineNames.h"

#include "online/model/COnlineDataTree.h"

#include <algorithm>
#include <iterator>

namespace {

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

std::u16string Trim(const std::u16string& text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

// The extension with its period, when something follows the period.
std::u16string ExtensionOf(const std::u16string& name)
{
    const std::size_t dot = name.find_last_of(u'.');
    if (dot == std::u16string::npos || dot + 1 == name.size())
        return {};
    return name.substr(dot);
}

// Answers "/a" for "/a/b", "/" for "/a" and an empty text when there is no slash.
std::u16string ParentOf(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u'/');
    if (slash == std::u16string::npos)
        return {};
    if (slash == 0)
        return u"/";
    return path.substr(0, slash);
}

// Swaps a leading prefix (whole components only) for another, turning the separators after it
// from one kind into the other.
bool ReplacePrefix(std::u16string& path, const std::u16string& from, char16_t fromSeparator, const std::u16string& to,
                   char16_t toSeparator)
{
    // The character after the prefix must be a separator, so the root "/r" does not match "/rx/a".
    // A path equal to the prefix matches too and becomes just the replacement. On false the path
    // is untouched.
    if (from.empty() || !path.starts_with(from) || (path.size() > from.size() && path[from.size()] != fromSeparator))
        return false;
    std::u16string rest = path.substr(from.size());
    std::replace(rest.begin(), rest.end(), fromSeparator, toSeparator);
    path = to + rest;
    return true;
}

} // namespace

int CheckOnlineName(const std::u16string& name)
{
    const std::u16string trimmed = Trim(name);
    if (trimmed.empty())
        return 22261;
    if (name.find_first_of(u"\\/:*?\"<>|") != std::u16string::npos)
        return 22262;
    // The trimmed text is compared, so ".." with blanks around it is refused as well.
    if (trimmed == u"." || trimmed == u"..")
        return 22263;
    return 0;
}

int CheckOnlineFolderName(const std::u16string& name)
{
    // Comes first so that ".." answers 22263; the period test below would otherwise claim it with
    // 21987.
    if (const int refused = CheckOnlineName(name))
        return refused;
    return !name.empty() && name.front() == u'.' ? 21987 : 0;
}

int CheckOnlineFileRename(const std::u16string& newName, const std::u16string& oldName)
{
    const std::u16string extension = ExtensionOf(newName);
    if (extension.empty())
        return 21988;
    // The base name is checked without its extension: ".jpg" alone has an empty base and answers
    // 22261.
    if (const int refused = CheckOnlineName(newName.substr(0, newName.size() - extension.size())))
        return refused;
    const std::u16string oldExtension = ExtensionOf(oldName);
    // An old name without an extension puts no limit on the new one.
    if (!oldExtension.empty() && OnlineLower(oldExtension) != OnlineLower(extension))
        return 21990;
    return 0;
}

int CheckOnlineItemName(const std::u16string& newName, const std::u16string& oldName, bool isFolder)
{
    return isFolder ? CheckOnlineFolderName(newName) : CheckOnlineFileRename(newName, oldName);
}

int MaxChildNameLength(const std::u16string& parentPath)
{
    const int parent = static_cast<int>(std::min<std::size_t>(parentPath.size(), kOnlinePathLimit));
    if (parent >= kOnlinePathLimit)
        return 0;
    // A parent path of 1000 units leaves 1047, cut to the cap of 100; one of 2000 units leaves 47.
    return std::min(kOnlinePathLimit - 1 - parent, 100);
}

int MaxRenameLength(const std::u16string& itemPath, bool isFolder)
{
    const std::u16string parent = ParentOf(itemPath);
    if (isFolder)
        return MaxChildNameLength(parent);
    const std::size_t slash = itemPath.find_last_of(u'/');
    const std::u16string name = slash == std::u16string::npos ? itemPath : itemPath.substr(slash + 1);
    const int extension = static_cast<int>(ExtensionOf(name).size());
    // Signed arithmetic lets an overlong parent come out negative instead of wrapping. For
    // "/a/photo.jpg" the room is 2047 - 4 - 2 = 2041, so the cap of 4 + 100 = 104 decides.
    const long long room = static_cast<long long>(kOnlinePathLimit - 1) - extension - static_cast<long long>(parent.size());
    if (room < 0)
        return 0;
    return static_cast<int>(std::min<long long>(room, extension + 100));
}

void LimitFileNameLength(std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u"\\/");
    const std::u16string folder = slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
    const char16_t separator = slash == std::u16string::npos ? u'/' : path[slash];
    const std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
    // Searched in the name alone, so a period in a folder name is not taken for the start of an
    // extension.
    const std::size_t dot = name.find_last_of(u'.');
    if (dot == std::u16string::npos)
        return;
    const std::u16string base = name.substr(0, std::min<std::size_t>(dot, 100));
    const std::u16string extension = name.substr(dot + 1);
    path = folder.empty() ? std::u16string() : folder + separator;
    path += base + u"." + extension;
}

bool IsOnlineVideoName(const std::u16string& name)
{
    static const char16_t* const kVideos[] = {u".mp4", u".mov", u".avi", u".m4v", u".mpg", u".mpeg", u".wmv", u".mts"};
    const std::u16string extension = OnlineLower(ExtensionOf(name));
    return std::any_of(std::begin(kVideos), std::end(kVideos), [&](const char16_t* video) { return extension == video; });
}

std::u16string OnlineUploadName(const std::u16string& fileName, bool convertToJpeg)
{
    std::u16string name = fileName;
    // Shortening comes before the append, so ".jpg" is added on top of the limit: a base of 120
    // characters with ".tif" ends at 108 in all.
    LimitFileNameLength(name);
    if (convertToJpeg && !IsOnlineVideoName(name) && OnlineLower(ExtensionOf(name)) != u".jpg")
        name += u".jpg";
    return name;
}

OnlineSize FitSizeInBox(OnlineSize picture, OnlineSize box)
{
    // Without a usable picture size or box there is no aspect to keep, so the box itself is the
    // answer, raised to 1 where needed.
    if (picture.cx <= 0 || picture.cy <= 0 || box.cx <= 0 || box.cy <= 0)
        return {std::max(1, box.cx), std::max(1, box.cy)};
    const double px = picture.cx;
    const double py = picture.cy;
    OnlineSize fit;
    // The longer side is fitted first; if the other then overflows the box, that one decides
    // instead. A 400 x 300 picture in a 100 x 50 box first gives 100 x 75, then 66 x 50, fractions
    // being cut.
    if (picture.cx >= picture.cy) {
        fit.cx = box.cx;
        fit.cy = static_cast<int>(box.cx * py / px);
        if (fit.cy > box.cy) {
            fit.cy = box.cy;
            fit.cx = static_cast<int>(box.cy * px / py);
        }
    } else {
        fit.cy = box.cy;
        fit.cx = static_cast<int>(box.cy * px / py);
        if (fit.cx > box.cx) {
            fit.cx = box.cx;
            fit.cy = static_cast<int>(box.cx * py / px);
        }
    }
    // A 1000 x 1 picture in a 100 x 100 box computes a height of 0, which becomes 1 here.
    fit.cx = std::max(1, fit.cx);
    fit.cy = std::max(1, fit.cy);
    return fit;
}

bool ToDisplayPath(std::u16string& path, const std::u16string& rootPath, const std::u16string& displayName)
{
    return ReplacePrefix(path, rootPath, u'/', u"\\\\" + displayName, u'\\');
}

bool ToInternalPath(std::u16string& path, const std::u16string& rootPath, const std::u16string& displayName)
{
    return ReplacePrefix(path, u"\\\\" + displayName, u'\\', rootPath, u'/');
}
