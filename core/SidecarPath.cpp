#include "core/SidecarPath.h"

#include "platform/base/Text.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

namespace {

namespace fs = std::filesystem;

/// The ".wav" names of the folders looked in lately, by their folded names: a folder of thousands
/// of pictures is read once for all of them, not once per picture. A folder whose time of change
/// moved since is read again, and so is one changed less than a tick of the file system's clock
/// before it was read: it may have changed again in the same tick, its time unchanged.
class WaveNamesOfFolders {
public:
    /// The name of the folder's ".wav" that matches the name without case; false when none does.
    bool Find(const std::u16string& folder, const std::u16string& name, std::u16string& found)
    {
        const std::string folderPath = orquil::text::Utf16ToUtf8(folder);
        struct stat info {};
        if (::stat(folderPath.c_str(), &info) != 0)
            return false;
        const std::u16string key = orquil::text::FoldCase(name);
        std::lock_guard guard(m_lock);
        auto it = std::find_if(m_folders.begin(), m_folders.end(), [&](const Folder& f) { return f.path == folder; });
        if (it == m_folders.end() || !SameTime(it->changed, info.st_mtim) || it->device != info.st_dev ||
            it->inode != info.st_ino || !it->settled) {
            Folder listing;
            if (!Read(folder, folderPath, info, listing))
                return false;
            if (it != m_folders.end())
                m_folders.erase(it);
            if (m_folders.size() >= kFoldersKept)
                m_folders.pop_back();
            m_folders.insert(m_folders.begin(), std::move(listing));
            it = m_folders.begin();
        }
        const auto entry = it->names.find(key);
        if (entry == it->names.end())
            return false;
        found = entry->second;
        return true;
    }

private:
    static constexpr std::size_t kFoldersKept = 8;

    struct Folder {
        std::u16string path;
        dev_t device = 0;
        ino_t inode = 0;
        timespec changed{};
        bool settled = false;
        std::unordered_map<std::u16string, std::u16string> names; // folded -> as stored
    };

    static bool SameTime(const timespec& a, const timespec& b)
    {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    }

    static bool Read(const std::u16string& folder, const std::string& folderPath, const struct stat& info,
                     Folder& listing)
    {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        listing.path = folder;
        listing.device = info.st_dev;
        listing.inode = info.st_ino;
        listing.changed = info.st_mtim;
        // Times in whole seconds: the clock may be as coarse as FAT's two seconds; finer ones come
        // from the system's clock tick (at most 10 ms).
        const std::int64_t tick = info.st_mtim.tv_nsec == 0 ? 2'000'000'000 : 20'000'000;
        const std::int64_t age =
            (std::int64_t{now.tv_sec} - info.st_mtim.tv_sec) * 1'000'000'000 + (now.tv_nsec - info.st_mtim.tv_nsec);
        listing.settled = age > tick;
        std::error_code error;
        for (fs::directory_iterator it(fs::path(folderPath), error), end; !error && it != end; it.increment(error)) {
            std::u16string stored = orquil::text::Utf8ToUtf16Lossless(it->path().filename().string());
            std::u16string folded = orquil::text::FoldCase(stored);
            if (folded.size() >= 4 && std::u16string_view(folded).substr(folded.size() - 4) == u".wav")
                listing.names.emplace(std::move(folded), std::move(stored));
        }
        return !error;
    }

    std::mutex m_lock;
    std::vector<Folder> m_folders; // the latest first
};


/// The path without the extension of its last component; a leading dot names a hidden file,
/// not an extension.
std::u16string WithoutExtension(std::u16string_view path)
{
    std::u16string stem(path);
    const std::size_t slash = stem.find_last_of(u'/');
    const std::size_t dot = stem.find_last_of(u'.');
    const std::size_t nameStart = slash == std::u16string::npos ? 0 : slash + 1;
    if (dot != std::u16string::npos && dot > nameStart)
        stem.erase(dot);
    return stem;
}

} // namespace

std::u16string GetSidecarPath(std::u16string_view path, bool isRawFile)
{
    if (path.empty())
        return {};
    return (isRawFile ? WithoutExtension(path) : std::u16string(path)) + u".xmp";
}

std::u16string GetAudioSidecarPath(std::u16string_view imagePath)
{
    return WithoutExtension(imagePath) + u".wav";
}

bool FindAudioSidecar(std::u16string& path)
{
    struct stat info {};
    if (!path.empty() && ::lstat(orquil::text::Utf16ToUtf8(path).c_str(), &info) == 0)
        return true;
    static WaveNamesOfFolders folders;
    const std::size_t slash = path.find_last_of(u'/');
    const std::u16string folder = slash == std::u16string::npos ? u"." : path.substr(0, slash == 0 ? 1 : slash);
    const std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
    std::u16string found;
    if (!folders.Find(folder, name, found))
        return false;
    path = (slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1)) + found;
    return true;
}
