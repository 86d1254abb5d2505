#include "filemodel/folders/CFileFolder.h"

#include "core/ShellItemList.h"
#include "core/Volumes.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "imageio/CFileOperation.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <future>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kDriveRemovable = 2;
constexpr int kDriveFixed = 3;
constexpr int kDriveRemote = 4;
constexpr int kDriveOptical = 5;
/// "No folder can be created here: every test folder name is taken."
constexpr UINT kNoFreeTestNameText = 17111;

std::string NativeOf(const std::u16string& path)
{
    return orquil::text::Utf16ToUtf8(path);
}

std::u16string JoinName(const std::u16string& folder, const std::u16string& name)
{
    std::u16string path = folder;
    if (path.empty() || path.back() != u'/')
        path += u'/';
    return path + name;
}

std::u16string SystemMessage(int error)
{
    return orquil::text::Utf8ToUtf16(std::strerror(error));
}

std::string ParentOf(const std::string& path)
{
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const std::size_t cut = trimmed.find_last_of('/');
    if (cut == std::string::npos)
        return ".";
    return cut == 0 ? "/" : trimmed.substr(0, cut);
}

/// The item's own directory entry can be changed: its folder takes writes, and a sticky folder
/// lets only the owner change it.
bool ItemCanBeChanged(const std::u16string& path)
{
    if (path.empty())
        return false;
    const std::string native = NativeOf(path);
    struct stat item {};
    if (::lstat(native.c_str(), &item) != 0)
        return false;
    const std::string parent = ParentOf(native);
    if (::access(parent.c_str(), W_OK | X_OK) != 0)
        return false;
    struct stat folder {};
    if (::stat(parent.c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) != 0) {
        const uid_t me = ::geteuid();
        return me == 0 || item.st_uid == me || folder.st_uid == me;
    }
    return true;
}

bool IsDotName(const char* name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

} // namespace

namespace {

/// The find records of one directory batch, kept small: a batch holds thousands of items, and
/// a full record is mostly room for a name of 255 characters. Each reader keeps the names it
/// read in its own pool.
class ListedRecords {
public:
    static constexpr std::size_t kPools = 4;

    void Start(std::size_t count)
    {
        m_items.resize(count);
        for (std::vector<char16_t>& pool : m_pools)
            pool.clear();
    }
    std::size_t size() const { return m_items.size(); }
    /// Called by reader pool only, for item i of its own share.
    void Set(std::size_t i, std::size_t pool, const WIN32_FIND_DATAW& record)
    {
        Item& item = m_items[i];
        item.attributes = record.dwFileAttributes;
        item.creation = record.ftCreationTime;
        item.access = record.ftLastAccessTime;
        item.write = record.ftLastWriteTime;
        item.sizeHigh = record.nFileSizeHigh;
        item.sizeLow = record.nFileSizeLow;
        std::vector<char16_t>& names = m_pools[pool];
        const std::size_t length = std::char_traits<char16_t>::length(record.cFileName);
        item.pool = static_cast<std::uint8_t>(pool);
        item.nameAt = static_cast<std::uint32_t>(names.size());
        item.nameLength = static_cast<std::uint16_t>(length);
        names.insert(names.end(), record.cFileName, record.cFileName + length);
    }
    /// Keeps the items for which keep[i] is set, in their order, at the front; their count.
    std::size_t KeepOnly(const std::vector<char>& keep)
    {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            if (!keep[i])
                continue;
            if (kept != i)
                m_items[kept] = m_items[i];
            ++kept;
        }
        m_items.resize(kept);
        return kept;
    }
    /// The full record of item i (its name ended, the rest of the name's room left as it was).
    void Fill(std::size_t i, WIN32_FIND_DATAW& record) const
    {
        const Item& item = m_items[i];
        record.dwFileAttributes = item.attributes;
        record.ftCreationTime = item.creation;
        record.ftLastAccessTime = item.access;
        record.ftLastWriteTime = item.write;
        record.nFileSizeHigh = item.sizeHigh;
        record.nFileSizeLow = item.sizeLow;
        std::copy_n(m_pools[item.pool].data() + item.nameAt, item.nameLength, record.cFileName);
        record.cFileName[item.nameLength] = 0;
    }

private:
    struct Item {
        DWORD attributes = 0;
        FILETIME creation;
        FILETIME access;
        FILETIME write;
        DWORD sizeHigh = 0;
        DWORD sizeLow = 0;
        std::uint32_t nameAt = 0;
        std::uint16_t nameLength = 0;
        std::uint8_t pool = 0;
    };
    std::vector<Item> m_items;
    std::array<std::vector<char16_t>, kPools> m_pools;
};

/// Reads the find records of names (items of the open folder dir, native its path ending in
/// "/") into records; the ones read are kept at the front in their order, and counted. failed
/// is set when a reader ran out of memory.
std::size_t ReadListedRecords(int dir, const std::string& native, const std::vector<const char*>& names,
                              ListedRecords& records, BrowseJob* job, bool& failed)
{
    // Each reader fills the records of its share of the names; found[i] says whether names[i]
    // could be read (an item removed since the directory was read is simply not listed).
    std::vector<char> found(names.size(), 0);
    records.Start(names.size());
    const auto readShare = [&](std::size_t pool, std::size_t from, std::size_t to) {
        std::string itemPath;
        WIN32_FIND_DATAW record;
        for (std::size_t i = from; i < to; ++i) {
            if (job != nullptr && job->IsCancelled())
                return;
            // Names that are not valid UTF-8 are kept through the lossless mapping, never dropped.
            if (GetListedFindDataAt(dir, native, names[i], itemPath, record)) {
                records.Set(i, pool, record);
                found[i] = 1;
            }
        }
    };
    // The status reads are most of a listing's time and independent of one another: a large
    // batch is shared out, the calling thread reading the first share.
    constexpr std::size_t kItemsPerReader = 512;
    // At most four, and no more than the machine has processors.
    const std::size_t mostReaders =
        std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, ListedRecords::kPools);
    const std::size_t readers = std::clamp<std::size_t>(names.size() / kItemsPerReader, 1, mostReaders);
    const std::size_t share = (names.size() + readers - 1) / readers;
    std::atomic<bool> lacked{false};
    const auto readOnHelper = [&](std::size_t pool, std::size_t from, std::size_t to) {
        try {
            readShare(pool, from, to);
        } catch (const std::bad_alloc&) {
            lacked = true;
        }
    };
    std::vector<std::thread> helpers;
    struct Share {
        std::size_t pool, from, to;
    };
    std::vector<Share> unstarted;
    for (std::size_t r = 1; r < readers; ++r) {
        const std::size_t from = std::min(names.size(), r * share);
        const std::size_t to = std::min(names.size(), from + share);
        try {
            helpers.emplace_back(readOnHelper, r, from, to);
        } catch (const std::system_error&) {
            unstarted.push_back({r, from, to}); // no thread to be had: read here
        }
    }
    readShare(0, 0, std::min(names.size(), share));
    for (const Share& left : unstarted)
        readShare(left.pool, left.from, left.to);
    for (std::thread& helper : helpers)
        helper.join();
    failed = lacked.load();
    return records.KeepOnly(found);
}

/// The first four images of the open folder dir, as ListContents gives them with firstImagesOnly.
bool ListFirstImages(IFolderDataManager& dataManager, int dir, const std::string& native, char* batch,
                     std::size_t batchBytes, const DirEntryRefCountPtr& folder, CDirRefTable& table, BrowseJob* job)
{
    // The listing stops at the fourth image: items are read and their entries made one at a time.
    std::string itemPath;
    while (true) {
        const ssize_t filled = ::getdents64(dir, batch, batchBytes);
        if (filled <= 0)
            return filled == 0;
        for (ssize_t at = 0; at < filled;) {
            const auto* item = reinterpret_cast<const dirent64*>(batch + at);
            at += item->d_reclen;
            if (job != nullptr && job->IsCancelled())
                return false;
            if (IsDotName(item->d_name))
                continue;
            WIN32_FIND_DATAW found;
            if (!GetListedFindDataAt(dir, native, item->d_name, itemPath, found))
                continue;
            DirEntryRefCountPtr entry = dataManager.GetDirEntryForFindRecord(found, folder);
            if (entry.IsNull())
                continue;
            const FolderKind kind = entry->GetFolderKind();
            if (kind == kFolderArchive || kind == kFolderPrivateArchive || !entry->IsImage())
                continue;
            table.Add(entry);
            if (table.GetCount() >= 4)
                return true;
        }
    }
}

} // namespace

CFileFolder::CFileFolder(bool topOfRoot, IFolderDataManager* dataManager)
    : CVirtualFolder(dataManager, kFolderFile, topOfRoot)
{
}

bool CFileFolder::ListContents(const DirEntryRefCountPtr& folder, CDirRefTable& table, const ListOptions& options,
                               BrowseJob* job)
{
    if (folder.IsNull() || m_dataManager == nullptr || folder->IsShellLibrary())
        return false;
    const std::u16string path = folder->GetPath(false);
    if (path.empty())
        return false;
    std::string native = NativeOf(path);
    int dir = -1;
    {
        std::lock_guard guard(m_listLock);
        dir = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (dir < 0)
        return false;
    if (native.back() != '/')
        native += '/';
    // The directory is read in large batches, and each item's status relative to it: no path is
    // built or converted for an ordinary item.
    constexpr std::size_t kBatchBytes = 128 * 1024;
    const auto batch = std::make_unique_for_overwrite<char[]>(kBatchBytes);
    bool ok = true;
    if (options.firstImagesOnly) {
        ok = ListFirstImages(*m_dataManager, dir, native, batch.get(), kBatchBytes, folder, table, job);
        ::close(dir);
        return ok;
    }
    // A full listing reads a batch's records on several threads while the listing thread makes
    // the entries of the batch before, in the directory's order, a block at a time. One batch is
    // read at a time (the directory is read in turn), into the record set the entries are not
    // being made from.
    constexpr std::size_t kBlockItems = 256;
    struct ReadBatch {
        ssize_t filled = 0;
        std::size_t count = 0;
        bool failed = false;
    };
    std::vector<const char*> names;
    std::array<ListedRecords, 2> records;
    const auto readBatch = [&, dir](ListedRecords& into) {
        ReadBatch read;
        read.filled = ::getdents64(dir, batch.get(), kBatchBytes);
        if (read.filled <= 0)
            return read;
        names.clear();
        for (ssize_t at = 0; at < read.filled;) {
            const auto* item = reinterpret_cast<const dirent64*>(batch.get() + at);
            at += item->d_reclen;
            if (!IsDotName(item->d_name))
                names.push_back(item->d_name);
        }
        read.count = ReadListedRecords(dir, native, names, into, job, read.failed);
        return read;
    };
    const auto startRead = [&](ListedRecords& into) {
        try {
            return std::async(std::launch::async, readBatch, std::ref(into));
        } catch (const std::system_error&) {
            return std::async(std::launch::deferred, readBatch, std::ref(into)); // no thread to be had
        }
    };
    // The full records of one block at a time, for the data manager.
    std::vector<WIN32_FIND_DATAW> block;
    std::vector<DirEntryRefCountPtr> made;
    std::size_t current = 0;
    // Declared after what it reads into: a read still running is waited for before they go. The
    // first batch is read here: there is nothing to make meanwhile.
    std::future<ReadBatch> next = std::async(std::launch::deferred, readBatch, std::ref(records[current]));
    while (true) {
        const ReadBatch read = next.get();
        if (read.filled <= 0) {
            // A folder that cannot be read on (removed, an I/O error) is a failed listing.
            ok = read.filled == 0;
            break;
        }
        if (read.failed || (job != nullptr && job->IsCancelled())) {
            ok = false;
            break;
        }
        const ListedRecords& ready = records[current];
        current ^= 1;
        next = startRead(records[current]);
        for (std::size_t first = 0; first < read.count; first += kBlockItems) {
            block.resize(std::min(kBlockItems, read.count - first));
            for (std::size_t i = 0; i < block.size(); ++i)
                ready.Fill(first + i, block[i]);
            m_dataManager->GetDirEntriesForFindRecords(block, folder, made);
            for (DirEntryRefCountPtr& entry : made)
                if (!entry.IsNull())
                    table.Add(entry);
            made.clear();
        }
    }
    ::close(dir);
    return ok;
}

bool CFileFolder::IsContainerItem(const ShellFolder*, LPCITEMIDLIST, const std::u16string& path)
{
    // Only directories (or links to them) are containers: a zip file is a file here and is
    // browsed through the archive kind.
    if (path.empty())
        return false;
    struct stat item {};
    return ::stat(NativeOf(path).c_str(), &item) == 0 && S_ISDIR(item.st_mode);
}

bool CFileFolder::ReplayTest(std::optional<TestAnswer>& answer, std::u16string& message,
                             TestAnswer (*test)(const std::u16string&), const std::u16string& folderPath)
{
    std::lock_guard guard(m_testLock);
    if (!answer)
        answer = test(folderPath);
    if (!answer->ok)
        message = answer->message;
    return answer->ok;
}

bool CFileFolder::CanWriteFiles(const std::u16string& folderPath, std::u16string& message)
{
    return ReplayTest(m_writeTest, message,
                      [](const std::u16string& folder) {
                          std::string pattern = NativeOf(JoinName(folder, u"zelXXXXXX"));
                          const int fd = ::mkstemp(pattern.data());
                          if (fd < 0)
                              return TestAnswer{false, SystemMessage(errno)};
                          ::close(fd);
                          ::unlink(pattern.c_str());
                          return TestAnswer{true, {}};
                      },
                      folderPath);
}

bool CFileFolder::CanCreateFolders(const std::u16string& folderPath, std::u16string& message)
{
    return ReplayTest(m_createTest, message,
                      [](const std::u16string& folder) {
                          char name[16];
                          for (unsigned number = 0; number <= 0xFFFF; ++number) {
                              std::snprintf(name, sizeof name, "zel%x", number);
                              const std::string candidate = NativeOf(JoinName(folder, orquil::text::Utf8ToUtf16(name)));
                              struct stat existing {};
                              if (::lstat(candidate.c_str(), &existing) == 0)
                                  continue;
                              if (::mkdir(candidate.c_str(), 0777) != 0)
                                  return TestAnswer{false, SystemMessage(errno)};
                              ::rmdir(candidate.c_str());
                              return TestAnswer{true, {}};
                          }
                          return TestAnswer{false, orquil::lang::LoadString(kNoFreeTestNameText)};
                      },
                      folderPath);
}

bool CFileFolder::CanRename(const ShellFolder*, LPCITEMIDLIST, const std::u16string& path)
{
    return ItemCanBeChanged(path);
}

bool CFileFolder::CanDelete(const ShellFolder*, LPCITEMIDLIST, const std::u16string& path)
{
    return ItemCanBeChanged(path);
}

bool CFileFolder::CanMove(const ShellFolder*, LPCITEMIDLIST, const std::u16string& path)
{
    return ItemCanBeChanged(path);
}

bool CFileFolder::CanCopy(const ShellFolder*, LPCITEMIDLIST, const std::u16string& path)
{
    return !path.empty() && ::access(NativeOf(path).c_str(), R_OK) == 0;
}

bool CFileFolder::IsFileSystem(const ShellFolder*, LPCITEMIDLIST, const std::u16string& path)
{
    struct stat item {};
    return !path.empty() && ::lstat(NativeOf(path).c_str(), &item) == 0;
}

void CFileFolder::GetCapabilities(const ShellFolder* shellFolder, LPCITEMIDLIST list, const std::u16string& path,
                                  int& canDelete, int& canRename, int& canMove, int& canCopy, int& fileSystem)
{
    fileSystem = IsFileSystem(shellFolder, list, path);
    if (!fileSystem) {
        canDelete = canRename = canMove = canCopy = 0;
        return;
    }
    const bool changeable = ItemCanBeChanged(path);
    canDelete = canRename = canMove = changeable;
    canCopy = CanCopy(shellFolder, list, path);
}

int CFileFolder::GetDriveType(const std::u16string& path)
{
    if (const int cached = m_driveType.load(); cached != 0)
        return cached;
    const std::optional<VolumeInfo> volume = FindVolumeForPath(path);
    int type = 0;
    if (volume)
        type = volume->optical ? kDriveOptical
             : volume->network ? kDriveRemote
             : volume->removable ? kDriveRemovable
                                 : kDriveFixed;
    // Not known is asked again next time.
    m_driveType.store(type);
    return type;
}

bool CFileFolder::IsOnFixedMedia(const std::u16string& path)
{
    const int type = GetDriveType(path);
    return type != kDriveRemovable && type != kDriveOptical;
}

bool CFileFolder::IsExcluded(const DirEntryRefCountPtr& entry, CAsset* asset, LPCITEMIDLIST list, bool cacheOnly)
{
    if (asset != nullptr && m_dataManager != nullptr) {
        const int type = GetDriveType(asset->GetPath());
        if (type == kDriveRemovable || type == kDriveOptical) {
            bool removable = true;
            bool optical = true;
            m_dataManager->GetDriveExclusionFlags(removable, optical);
            if ((type == kDriveRemovable && removable) || (type == kDriveOptical && optical))
                return true;
        }
    }
    return CVirtualFolder::IsExcluded(entry, asset, list, cacheOnly);
}

bool CFileFolder::IsLink(LPCITEMIDLIST list, const DirEntryRefCountPtr& entry)
{
    // A whole list names the item itself; the entry beside it may be its parent.
    std::string path;
    if (list != nullptr) {
        if (!SHGetDesktopFolder()->PathOf(list, path))
            return false;
    } else if (!entry.IsNull()) {
        path = NativeOf(entry->GetPath(false));
    } else {
        return false;
    }
    struct stat item {};
    return ::lstat(path.c_str(), &item) == 0 && S_ISLNK(item.st_mode);
}

bool CFileFolder::ScanForSubfolders(const std::u16string& path, bool countFiles, bool includeHidden)
{
    DIR* dir = ::opendir(NativeOf(path).c_str());
    if (dir == nullptr)
        return false;
    const int dirFd = ::dirfd(dir);
    bool found = false;
    while (const dirent* item = ::readdir(dir)) {
        if (IsDotName(item->d_name))
            continue;
        if (!includeHidden && item->d_name[0] == '.')
            continue;
        bool isFolder = item->d_type == DT_DIR;
        if (item->d_type == DT_UNKNOWN || item->d_type == DT_LNK) {
            struct stat info {};
            isFolder = ::fstatat(dirFd, item->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
        }
        if (isFolder ||
            (countFiles &&
             m_dataManager->GetFormatHost().IsArchiveExtension(orquil::text::Utf8ToUtf16Lossless(item->d_name)))) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

bool CFileFolder::HasSubfolders(const DirEntryRefCountPtr& entry, bool countFiles, bool includeHidden,
                                bool useCatalog)
{
    if (entry.IsNull() || m_dataManager == nullptr || entry->IsShellLibrary())
        return false;
    const std::u16string path = entry->GetPath(false);
    // Slow or changing media are never read for this.
    const int type = GetDriveType(path);
    if (type == kDriveRemovable || type == kDriveRemote || type == kDriveOptical)
        return true;
    std::lock_guard guard(m_listLock);
    const std::int32_t mode = (countFiles ? 4 : 0) | (includeHidden ? 8 : 0);
    FILETIME modified{};
    bool cacheable = false;
    if (useCatalog && IsTopOfRoot() == 0 && entry->GetKind() != kEntryLibraries) {
        std::int64_t id = 0;
        if (entry->EnsureFolderCatalogID(id, true) && IsNtfs() && entry->GetModifiedTime(modified, kReadFileOnly)) {
            cacheable = true;
            const FolderRecord record = GetRecord();
            if ((record.ATTRS & 0xC) == mode && record.LAST_PLUS.dwLowDateTime == modified.dwLowDateTime &&
                record.LAST_PLUS.dwHighDateTime == modified.dwHighDateTime)
                return (record.ATTRS & 2) != 0;
        }
    }
    const bool answer = ScanForSubfolders(path, countFiles, includeHidden);
    if (cacheable)
        RewriteRecord([&](FolderRecord& record) {
            record.ATTRS = (record.ATTRS & ~0xE) | (answer ? 2 : 0) | mode;
            record.LAST_PLUS = modified;
        });
    return answer;
}

DirEntryRefCountPtr CFileFolder::GetLinkTarget(const ShellFolder* shellFolder, LPCITEMIDLIST list,
                                               const DirEntryRefCountPtr& entry)
{
    if (shellFolder == nullptr || list == nullptr || entry.IsNull() || m_dataManager == nullptr)
        return {};
    std::string path;
    if (!shellFolder->PathOf(list, path))
        return {};
    struct stat item {};
    if (::lstat(path.c_str(), &item) != 0 || !S_ISLNK(item.st_mode))
        return {};
    // The link's final target, which must be a folder (a link to a file is just a file).
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return {};
    const std::string target(resolved);
    std::free(resolved);
    struct stat folder {};
    if (::stat(target.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))
        return {};
    return m_dataManager->GetDirEntryFromPathString(orquil::text::Utf8ToUtf16Lossless(target), {});
}

int CFileFolder::PerformFileOperation(CFileOperation& operation, const std::u16string& targetPath,
                                      const DirEntryRefCountPtr& target)
{
    if (operation.kind == CFileOperation::Delete_)
        return operation.Delete(true);
    // A target that is a link to a folder takes the items into the folder it leads to.
    std::u16string destination = targetPath;
    if (!target.IsNull()) {
        const CPidlHolder& list = target->GetPIDL(false);
        UniquePidl parsed;
        LPCITEMIDLIST item = list.Get();
        if (item == nullptr && !targetPath.empty()) {
            parsed = PathToPidl(targetPath, nullptr);
            item = parsed.get();
        }
        std::shared_ptr<ShellFolder> root = SHGetDesktopFolder();
        DirEntryRefCountPtr linked = GetLinkTarget(root.get(), item, target);
        if (!linked.IsNull())
            destination = linked->GetPath(false);
    }
    operation.destination = destination;
    return operation.Execute();
}
