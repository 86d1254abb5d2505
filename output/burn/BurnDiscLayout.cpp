/*
 * Walks the basket, then on request a temporary folder, and feeds the engine one directory or file
 * at a time. The engine keeps a current directory that AddFile fills and AddDirectory moves, so a
 * basket folder's files go in before its subfolders. A stop at any depth returns false all the way
 * up, with the reason in the shared result.
 */
#include "output/burn/BurnDiscLayout.h"

#include "filemodel/CDirEntry.h"
#include "output/burn/BurnEngine.h"
#include "output/burn/BurnModel.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <vector>

using orquil::text::Utf16ToUtf8;
using orquil::text::Utf8ToUtf16;

namespace {

constexpr std::int64_t kFileTimeTicksPerSecond = 10'000'000;
// Seconds from 1601, where FILETIME starts, to 1970, where time_t starts.
constexpr std::int64_t kFileTimeToUnixSeconds = 11'644'473'600LL;

/// The file's own time, in UTC as every date on the disc; now when the entry has none.
std::time_t FileDate(CDirEntry& entry)
{
    FILETIME time{};
    // A zero time counts as no date; converted, it would land in 1601.
    if (!entry.GetModifiedTime(time, 3) || (time.dwHighDateTime == 0 && time.dwLowDateTime == 0))
        return std::time(nullptr);
    const std::int64_t ticks = (static_cast<std::int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    // The division drops fractions of a second. For example, 116444736010000000 ticks are
    // 11644473601 seconds, which gives 1.
    return static_cast<std::time_t>(ticks / kFileTimeTicksPerSecond - kFileTimeToUnixSeconds);
}

// Always returns false, so a caller can record the reason and leave in one statement.
bool Stop(BurnLayoutResult& result, int message, std::u16string argument)
{
    result.messageId = message;
    result.argument = std::move(argument);
    return false;
}

bool AddBasketFolder(CBurnEngine& engine, int level, const CBurnFolder& folder, const std::u16string& path,
                     BurnLayoutResult& result)
{
    if (engine.IsCancelled())
        return false;
    for (const auto& file : folder.GetFiles()) {
        std::u16string name = file->GetName();
        // One leading backslash is dropped, so "\a.jpg" goes on the disc as "a.jpg".
        if (!name.empty() && name.front() == u'\\')
            name.erase(0, 1);
        if (file->GetName().size() > kMaxDiscName)
            return Stop(result, kMessageNameTooLong, file->GetName());
        DirEntryRefCountPtr entry = file->GetEntry();
        const std::u16string source = entry->GetPath();
        std::error_code error;
        const std::filesystem::path native(Utf16ToUtf8(source));
        // A failed query also gives false here, so an unreadable path is reported as missing.
        if (!std::filesystem::is_regular_file(native, error))
            return Stop(result, kMessageFileMissing, file->GetName());
        const std::uintmax_t size = std::filesystem::file_size(native, error);
        // The error is tested first because file_size returns the largest value on failure. A file
        // of exactly 3,999,999,999 bytes still passes.
        if (error || size > kMaxDiscFileBytes)
            return Stop(result, kMessageFileTooLarge, file->GetName());
        if (!engine.AddFile(source, name, FileDate(entry.GetEntry())))
            return false;
    }
    // AddDirectory stores the parent here for the first child, and later siblings use it to climb
    // back from wherever the recursion ended.
    int saved = -1;
    bool first = true;
    int childLevel = level;
    for (const CBurnFolder* child = folder.GetFirstSubfolder(); child; child = child->GetNextFolder()) {
        if (engine.IsCancelled())
            return false;
        if (child->GetName().size() > kMaxDiscName)
            return Stop(result, kMessageNameTooLong, path + child->GetName());
        if (!engine.AddDirectory(child->GetName(), first, childLevel, saved, false))
            return false;
        if (first)
            ++childLevel;
        first = false;
        // The path grows only to name the folder in messages; the engine never sees it.
        if (!AddBasketFolder(engine, childLevel, *child, path + child->GetName() + u"\\", result))
            return false;
    }
    return true;
}

bool AddDiskFolder(CBurnEngine& engine, const std::filesystem::path& folder, const std::u16string& relative, int level,
                   BurnLayoutResult& result)
{
    if (!engine.HasTree())
        engine.NewTree();
    std::error_code error;
    std::vector<std::filesystem::directory_entry> items;
    // The listing is finished before anything is added, so an error in it leaves none of this
    // folder's items in the tree, and no iterator stays open during the recursion.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        items.push_back(*it);
    if (error)
        return Stop(result, kMessageFileMissing, relative);
    int saved = -1;
    bool first = true;
    int childLevel = level;
    for (const auto& item : items) {
        if (engine.IsCancelled())
            return false;
        const std::u16string name = Utf8ToUtf16(item.path().filename().string());
        const std::u16string discPath = relative + name;
        std::error_code kindError;
        // If the kind cannot be read this is false, and the item then fails the regular file test
        // below.
        if (item.is_directory(kindError)) {
            if (name.size() > kMaxDiscName)
                return Stop(result, kMessageNameTooLong, discPath);
            engine.AddDirectory(name, first, childLevel, saved, true);
            if (first)
                ++childLevel;
            first = false;
            if (!AddDiskFolder(engine, item.path(), discPath + u"\\", childLevel, result))
                return false;
            continue;
        }
        // discPath starts with the root's backslash, which counts towards the limit.
        if (name.size() > kMaxDiscName || discPath.size() > kMaxDiscPath)
            return Stop(result, kMessageNameTooLong, discPath);
        if (!item.is_regular_file(kindError))
            return Stop(result, kMessageFileMissing, discPath);
        if (!engine.AddFile(Utf8ToUtf16(item.path().string()), name, std::time(nullptr)))
            return false;
    }
    return true;
}

} // namespace

bool BuildDiscTree(CBurnEngine& engine, const CBurnModel& model, bool includeCatalog, const std::u16string& tempFolder,
                   BurnLayoutResult& result)
{
    result = BurnLayoutResult();
    if (!model.GetRoot())
        return false;
    engine.NewTree();
    if (!AddBasketFolder(engine, 0, *model.GetRoot(), u"\\", result))
        return false;
    // A missing temporary folder is no error: the disc then holds the basket alone.
    if (!includeCatalog || tempFolder.empty())
        return true;
    std::error_code error;
    const std::filesystem::path temp(Utf16ToUtf8(tempFolder));
    if (!std::filesystem::is_directory(temp, error))
        return true;
    return AddDiskFolder(engine, temp, u"\\", 0, result);
}
