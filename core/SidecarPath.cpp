#include "core/SidecarPath.h"

#include "platform/base/Text.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unordered_map>
#include <vector>

namespace {

namespace fs = std::filesystem;

/// The ".wav" names of the folders looked in lately, by their folded names: a folder of thousands
/// of pictures is read once for all of them, not once per picture. A folder whose time of change
/// moved since is read again, and so is one changed less than a tick of the file system's clock
/// before it was read: it may have changed again in the same tick, its time unchanged. A share's
/// folder is read each time: its times come from another clock.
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
        std::unique_lock guard(m_lock);
        auto it = FindCurrent(folder, info);
        if (it == m_folders.end()) {
            // Read without the lock: a slow share's listing keeps no other folder's look-up waiting.
            guard.unlock();
            Folder listing;
            if (!Read(folder, folderPath, info, listing))
                return false;
            guard.lock();
            auto old =
                std::find_if(m_folders.begin(), m_folders.end(), [&](const Folder& f) { return f.path == folder; });
            if (old != m_folders.end())
                m_folders.erase(old);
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

    std::vector<Folder>::iterator FindCurrent(const std::u16string& folder, const struct stat& info)
    {
        auto it = std::find_if(m_folders.begin(), m_folders.end(), [&](const Folder& f) { return f.path == folder; });
        if (it == m_folders.end() || !SameTime(it->changed, info.st_mtim) || it->device != info.st_dev ||
            it->inode != info.st_ino || !it->settled)
            return m_folders.end();
        return it;
    }

    static bool SameTime(const timespec& a, const timespec& b)
    {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    }

    static bool IsRemote(const std::string& folderPath)
    {
        struct statfs about {};
        if (::statfs(folderPath.c_str(), &about) != 0)
            return true;
        switch (static_cast<std::uint32_t>(about.f_type)) {
        case 0x6969:     // NFS
        case 0x517B:     // SMB
        case 0xFF534D42: // CIFS
        case 0xFE534D42: // SMB2
        case 0x65735546: // FUSE
        case 0x01021997: // 9P
        case 0x00C36400: // Ceph
        case 0x5346414F: // AFS
        case 0x73757245: // Coda
        case 0x564C:     // NCP
            return true;
        default: return false;
        }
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
        // A share's times come from its server's clock, which may run behind ours: a change there
        // is never taken as settled.
        listing.settled = age > tick && !IsRemote(folderPath);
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
