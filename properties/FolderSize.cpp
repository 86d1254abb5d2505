/*
 * Sums the sizes of regular files with POSIX directory calls into one running total that
 * successive calls on the same object share. The walk keeps its own stack of paths instead of
 * recursing, and a set of (device, inode) pairs ends cycles among folders. After each listed item
 * it offers the total to the clocked report and then polls for a stop. StartClock sets the second
 * that reports are measured against, so it belongs before the walk.
 */
#include "properties/FolderSize.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

/// An open folder listing, closed with its descriptor.
class FolderListing {
public:
    explicit FolderListing(const std::string& path, bool followLink)
    {
        // With O_NOFOLLOW the open fails on a link, so a folder replaced by a link after it was
        // listed is not entered.
        const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
        const int fd = ::open(path.c_str(), flags);
        if (fd < 0)
            return;
        // On success the stream owns the descriptor and closedir releases both; only a failure
        // leaves it to be closed here.
        m_dir = ::fdopendir(fd);
        if (!m_dir)
            ::close(fd);
    }
    ~FolderListing()
    {
        if (m_dir)
            ::closedir(m_dir);
    }
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;

    bool IsOpen() const { return m_dir != nullptr; }
    int Descriptor() const { return ::dirfd(m_dir); }
    const dirent* Next() { return ::readdir(m_dir); }

private:
    DIR* m_dir = nullptr;
};

bool IsDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

} // namespace

void FolderSizeScan::StartClock()
{
    m_lastReport = nowSeconds ? nowSeconds() : 0;
}

void FolderSizeScan::ReportIfDue()
{
    if (!nowSeconds || !report)
        return;
    const std::int64_t now = nowSeconds();
    if (now == m_lastReport)
        return;
    report(m_total);
    m_lastReport = now;
}

bool FolderSizeScan::FirstVisit(std::uint64_t device, std::uint64_t inode)
{
    return m_seen.emplace(device, inode).second;
}

void FolderSizeScan::AddFileSize(const std::string& path)
{
    struct stat info {};
    // FirstVisit stands last so that only an existing regular file enters the set.
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && FirstVisit(info.st_dev, info.st_ino))
        m_total += static_cast<std::uint64_t>(info.st_size);
}

bool FolderSizeScan::AddFolderSize(const std::string& root)
{
    // Depth first in listing order; a folder is listed whole and closed before its subfolders
    // are, so only one descriptor is open at a time.
    std::vector<std::string> pending{root};
    bool first = true;
    while (!pending.empty()) {
        const std::string path = std::move(pending.back());
        pending.pop_back();
        // The selected folder itself may be reached through a link; nothing below it is.
        FolderListing listing(path, first);
        struct stat folder {};
        // FirstVisit is evaluated before the test of first, so the root is recorded too and a bind
        // mount leading back to it is skipped.
        if (!listing.IsOpen() || ::fstat(listing.Descriptor(), &folder) != 0 ||
            (!FirstVisit(folder.st_dev, folder.st_ino) && !first)) {
            first = false;
            continue;
        }
        first = false;
        std::vector<std::string> subfolders;
        while (const dirent* item = listing.Next()) {
            if (IsDotOrDotDot(item->d_name))
                continue;
            // The listing's type spares a status read for folders and links; a folder's
            // identity is read when it is opened.
            bool folderItem = item->d_type == DT_DIR;
            // Some file systems report DT_UNKNOWN, so the status read decides for those as well.
            if (item->d_type != DT_DIR && item->d_type != DT_LNK) {
                struct stat info {};
                if (::fstatat(listing.Descriptor(), item->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
                    folderItem = S_ISDIR(info.st_mode);
                    // Only files with several names need the set: of two links to a 5 MB file, the
                    // second adds nothing.
                    if (S_ISREG(info.st_mode) && (info.st_nlink <= 1 || FirstVisit(info.st_dev, info.st_ino)))
                        m_total += static_cast<std::uint64_t>(info.st_size);
                }
            }
            if (folderItem) {
                std::string child = path;
                if (child.empty() || child.back() != '/')
                    child += '/';
                child += item->d_name;
                subfolders.push_back(std::move(child));
            }
            ReportIfDue();
            if (Stop())
                return false;
        }
        // Paths are taken from the back, so they go in reversed: for a and b, b is pushed first
        // and a's whole subtree is walked before b.
        pending.insert(pending.end(), std::make_move_iterator(subfolders.rbegin()),
                       std::make_move_iterator(subfolders.rend()));
    }
    // Empty and unreadable folders never reach the poll above, so it is repeated here.
    return !Stop();
}
