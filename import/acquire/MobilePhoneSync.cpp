/*
 * Copies the new or changed files of a source folder to a destination and remembers them in the
 * registry, so that the next run can skip them. A scan lists the source and opens the database;
 * RunPass then takes the files one by one through CopyOne, removes sources if asked, and commits.
 * The database alternates between two scan keys: the last complete run stays current while the new
 * one fills, and only Commit switches them. PrepareDestination and a scan must come before any
 * copying, since CopyOne relies on the effective destination, the found list and the open scan.
 */
#include "import/acquire/MobilePhoneSync.h"

#include "core/FileSystem.h"
#include "core/RegistrySettings.h"
#include "import/ImportFileCopy.h"
#include "import/ImportNaming.h"
#include "import/acquire/AcquireNaming.h"
#include "platform/registry/Registry.h"

#include <QDateTime>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace orquil::acquire {
namespace {

namespace fs = std::filesystem;

/// Writes everything of the file system that holds the folder to the disk; false when it cannot.
bool SyncFileSystemOf(const std::u16string& folder)
{
    // syncfs takes any descriptor on the file system, so the folder itself serves. O_DIRECTORY
    // makes the open fail if the path is not a folder.
    const int fd = ::open(fs::path(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::syncfs(fd) == 0;
    ::close(fd);
    return synced;
}

constexpr char16_t kDatabase[] = u"MobilePhoneDatabase";
constexpr char16_t kScan1[] = u"MobilePhoneLastScan1";
constexpr char16_t kScan2[] = u"MobilePhoneLastScan2";
constexpr char16_t kFolder[] = u"MobilePhoneFolder";
constexpr char16_t kModified[] = u"MobilePhoneLastModifiedTime";
constexpr char16_t kSize[] = u"MobilePhoneFileSize";
constexpr char16_t kIsFile[] = u"MobilePhoneIsFile";
constexpr DWORD kAllAccess = 0xF003F;
constexpr std::size_t kMaxDepth = 64;

// No conversion takes place: the pointer leads into the string's own buffer and is valid only
// while that string lives unchanged.
LPCWSTR W(const std::u16string& text)
{
    return reinterpret_cast<LPCWSTR>(text.c_str());
}

/// The key below the current user, made when write is set; null when it cannot be had.
HKEY OpenKey(const std::u16string& path, bool create)
{
    // A key that is not null belongs to the caller, who must close it with RegCloseKey.
    HKEY key = nullptr;
    const LONG result = create ? RegCreateKeyExW(HKEY_CURRENT_USER, W(path), 0, nullptr, 0, kAllAccess, nullptr,
                                                 &key, nullptr)
                               : RegOpenKeyExW(HKEY_CURRENT_USER, W(path), 0, kAllAccess, &key);
    return result == ERROR_SUCCESS ? key : nullptr;
}

// The value must have exactly the expected length. A 4-byte value is not taken for an 8-byte time,
// and a false result means that out must not be used.
bool ReadExact(HKEY key, const char16_t* name, void* out, DWORD size)
{
    DWORD type = 0;
    DWORD got = size;
    return RegQueryValueExW(key, reinterpret_cast<LPCWSTR>(name), nullptr, &type, static_cast<BYTE*>(out), &got) ==
               ERROR_SUCCESS &&
           got == size;
}

std::u16string ReadText(HKEY key, const char16_t* name)
{
    DWORD type = 0;
    DWORD size = 0;
    // The first query only asks for the size in bytes; a missing value, or one over 65536 bytes,
    // reads as empty text.
    if (RegQueryValueExW(key, reinterpret_cast<LPCWSTR>(name), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        size > 65536)
        return {};
    // Room for an odd byte count; the text ends at its first NUL within the bytes read.
    std::u16string text((size + 1) / 2, u'\0');
    if (RegQueryValueExW(key, reinterpret_cast<LPCWSTR>(name), nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                         &size) != ERROR_SUCCESS)
        return {};
    // Only whole characters count: 5 bytes get room for (5 + 1) / 2 = 3 units and are then cut to
    // 5 / 2 = 2.
    text.resize(std::min<std::size_t>(text.size(), size / 2));
    if (const std::size_t nul = text.find(u'\0'); nul != std::u16string::npos)
        text.resize(nul);
    return text;
}

void WriteText(HKEY key, const char16_t* name, const std::u16string& text)
{
    // The size is in bytes and includes the closing NUL: three characters are stored as (3 + 1) *
    // 2 = 8 bytes.
    RegSetValueExW(key, reinterpret_cast<LPCWSTR>(name), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * 2));
}

/// Registry paths use "\": a file's relative path with its "/" turned.
std::u16string KeyOfRelative(const std::u16string& relative)
{
    // Each "\" starts a nested key, so "DCIM/a.jpg" becomes key "DCIM" with key "a.jpg" in it. The
    // map of known files keeps the "/" form.
    std::u16string key = relative;
    std::replace(key.begin(), key.end(), u'/', u'\\');
    return key;
}

bool EqualsNoCase(const std::u16string& a, const std::u16string& b)
{
    return QString::fromStdU16String(a).compare(QString::fromStdU16String(b), Qt::CaseInsensitive) == 0;
}

// Turns the file's time into a FILETIME by counting 100 ns steps and adding the distance from 1601
// to 1970. One second after the start of 1970 gives 10000000 + 116444736000000000 =
// 116444736010000000. A time that cannot be read gives 0.
std::uint64_t FileTimeOf(const fs::path& path)
{
    std::error_code ec;
    const auto time = fs::last_write_time(path, ec);
    if (ec)
        return 0;
    const auto system = std::chrono::file_clock::to_sys(time);
    const auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(system.time_since_epoch()).count() / 100;
    return static_cast<std::uint64_t>(ticks + 116444736000000000LL);
}

} // namespace

// ---------------------------------------------------------------------------------------------

CMobilePhoneDatabase::CMobilePhoneDatabase(std::u16string keyPath) : m_keyPath(std::move(keyPath)) {}

CMobilePhoneDatabase::~CMobilePhoneDatabase() = default;

std::u16string CMobilePhoneDatabase::RelativePath(const std::u16string& source, const std::u16string& path)
{
    // An empty source would be found at the start of any path, so it is ruled out first.
    if (source.empty())
        return {};
    const std::size_t at = path.find(source);
    if (at == std::u16string::npos)
        return {};
    std::size_t start = at + source.size();
    // The match must end at a folder boundary. With source "/mnt/phone", "/mnt/phone/DCIM/a.jpg"
    // gives "DCIM/a.jpg", but "/mnt/phone2/a.jpg" gives nothing because "2" follows the match. A
    // source that ends in "/" has its boundary already.
    if (source.back() != u'/') {
        if (start >= path.size() || path[start] != u'/')
            return {};
        ++start;
    }
    return path.substr(start);
}

void CMobilePhoneDatabase::LoadKnownFiles(const std::u16string& scanKey)
{
    // Depth first through the nested keys, bounded in depth.
    struct Level {
        std::u16string key;
        std::u16string relative;
        std::size_t depth;
    };
    // A list of keys still to visit takes the place of recursion. The scan key itself goes in with
    // an empty relative path, which keeps it from being taken for a file.
    std::vector<Level> pending{{m_keyPath + u"\\" + scanKey, std::u16string(), 0}};
    while (!pending.empty()) {
        const Level level = pending.back();
        pending.pop_back();
        HKEY key = OpenKey(level.key, false);
        if (!key)
            continue;
        DWORD isFile = 0;
        std::uint64_t modified = 0;
        double size = 0;
        // A record counts only when all three values are there in their right sizes. Anything
        // incomplete leaves the file unknown, so it is copied again.
        if (!level.relative.empty() && ReadExact(key, kIsFile, &isFile, 4) && isFile != 0 &&
            ReadExact(key, kModified, &modified, 8) && ReadExact(key, kSize, &size, 8))
            m_known[level.relative] = Known{modified, size};
        for (DWORD index = 0; level.depth < kMaxDepth; ++index) {
            char16_t name[512];
            // The call takes the buffer size here and returns the name's length in the same
            // variable, so it has to be set afresh for each child.
            DWORD length = 512;
            if (RegEnumKeyExW(key, index, reinterpret_cast<LPWSTR>(name), &length, nullptr, nullptr, nullptr,
                              nullptr) != ERROR_SUCCESS)
                break;
            const std::u16string child(name, length);
            // Children are noted by full path and opened later, so this key can be closed before
            // they are visited.
            pending.push_back({level.key + u"\\" + child,
                               level.relative.empty() ? child : level.relative + u"/" + child, level.depth + 1});
        }
        RegCloseKey(key);
    }
}

// Chooses the key for the new scan and gathers the known files from up to two earlier scans. The
// unfinished one is loaded second, so its newer record replaces an older one for the same file.
void CMobilePhoneDatabase::Open(const std::u16string& source)
{
    m_known.clear();
    m_pending.clear();
    m_source = source;
    HKEY root = OpenKey(m_keyPath, true);
    if (!root)
        return;
    m_previous = ReadText(root, kDatabase);
    if (!EqualsNoCase(m_previous, kScan1) && !EqualsNoCase(m_previous, kScan2))
        m_previous.clear(); // a damaged name names no scan
    // The new scan takes whichever key is not current: after Scan1 it is Scan2, and after Scan2 or
    // no scan at all it is Scan1.
    m_new = EqualsNoCase(m_previous, kScan1) ? kScan2 : kScan1;
    if (!m_previous.empty()) {
        if (HKEY previous = OpenKey(m_keyPath + u"\\" + m_previous, false)) {
            // Relative paths mean something only for the folder they were read from, so the
            // records of another source are not loaded. The key stays in m_previous all the same,
            // for Commit to remove.
            if (EqualsNoCase(ReadText(previous, kFolder), source))
                LoadKnownFiles(m_previous);
            RegCloseKey(previous);
        }
    }
    // An unfinished run of the same source left its records here: what it copied stays known. Of
    // another source, it is dropped.
    if (HKEY unfinished = OpenKey(m_keyPath + u"\\" + m_new, false)) {
        // The folder is read before the key is closed, and the key is closed before its tree may
        // be deleted.
        const bool same = EqualsNoCase(ReadText(unfinished, kFolder), source);
        RegCloseKey(unfinished);
        if (same)
            LoadKnownFiles(m_new);
        else
            RegDeleteTreeW(root, W(m_new));
    }
    // The source is written before any record, so that a run that breaks off can be matched to its
    // source by the next Open.
    if (HKEY scan = OpenKey(m_keyPath + u"\\" + m_new, true)) {
        WriteText(scan, kFolder, source);
        RegCloseKey(scan);
    }
    RegCloseKey(root);
}

bool CMobilePhoneDatabase::IsKnown(const PhoneFile& file) const
{
    // A path outside the source gives an empty relative path, which is never stored in the map, so
    // such a file is unknown.
    const auto it = m_known.find(RelativePath(m_source, file.path));
    // Time and size must both match bit for bit, as the raw bytes were stored; a change in either
    // makes the file new again.
    return it != m_known.end() && std::memcmp(&it->second.modified, &file.modified, 8) == 0 &&
           std::memcmp(&it->second.size, &file.size, 8) == 0;
}

void CMobilePhoneDatabase::Record(const PhoneFile& file)
{
    const std::u16string relative = RelativePath(m_source, file.path);
    // m_new is empty before the first Open and after Commit, and nothing is recorded then.
    if (relative.empty() || m_new.empty())
        return;
    const DWORD one = 1;
    const auto bytesOf = [](const void* data, std::size_t size) {
        return std::string(static_cast<const char*>(data), size);
    };
    // The values are held as raw bytes of 8, 8 and 4, the exact lengths that LoadKnownFiles
    // demands when it reads them back.
    m_pending.push_back({KeyOfRelative(relative),
                         {{kModified, REG_BINARY, bytesOf(&file.modified, 8)},
                          {kSize, REG_BINARY, bytesOf(&file.size, 8)},
                          {kIsFile, REG_DWORD, bytesOf(&one, 4)}}});
    m_known.try_emplace(relative, Known{file.modified, file.size});
}

void CMobilePhoneDatabase::Flush()
{
    // With no open scan or nothing pending this does nothing, so Commit can call it right after
    // another Flush.
    if (m_pending.empty() || m_new.empty())
        return;
    // The records of a pass in one transaction.
    if (HKEY scan = OpenKey(m_keyPath + u"\\" + m_new, true)) {
        orquil::registry::WriteSubKeys(scan, m_pending);
        RegCloseKey(scan);
    }
    m_pending.clear();
}

void CMobilePhoneDatabase::Commit()
{
    if (m_new.empty())
        return;
    // The order matters: records first, then the name of the current scan, then the removal of the
    // old one. If the program stops before the name is written, the old scan is still current and
    // the next Open finds the new records as an unfinished run.
    Flush();
    if (HKEY root = OpenKey(m_keyPath, true)) {
        WriteText(root, kDatabase, m_new);
        if (!m_previous.empty())
            RegDeleteTreeW(root, W(m_previous));
        RegCloseKey(root);
    }
    // Clearing m_new closes the scan: Record and Flush do nothing until the next Open.
    m_previous.clear();
    m_new.clear();
    m_known.clear();
}

// ---------------------------------------------------------------------------------------------

CMobilePhoneSync::CMobilePhoneSync(std::u16string programKey)
    : m_keyPath(std::move(programKey) + u"\\MobilePhoneSync"), m_database(m_keyPath)
{
    // Members are initialised in the order of their declaration, so m_keyPath is complete when
    // m_database copies it and when the settings are read here.
    LoadSettings();
}

CMobilePhoneSync::~CMobilePhoneSync()
{
    // An unfinished scan is not committed: its records stay for the next run of the same source.
    SaveSettings();
}

void CMobilePhoneSync::LoadSettings()
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, m_keyPath.c_str());
    EnableBrowseToFolder = settings.ReadInt(u"MobilePhoneEnableBrowseToFolder", 1);
    EnableRemovePhotos = settings.ReadInt(u"MobilePhoneEnableRemovePhotos", 0);
    CreateDestSubfolder = settings.ReadInt(u"MobilePhoneCreateDestSubfolder", 1);
    // The key is opened without being made. If it does not exist, both folders keep the values
    // they have.
    if (HKEY key = OpenKey(m_keyPath, false)) {
        SourceFolder = ReadText(key, u"MobilePhoneSourceFolder");
        DestinationFolder = ReadText(key, u"MobilePhoneDestinationFolder");
        RegCloseKey(key);
    }
}

// CopyAll is neither saved nor loaded; it starts at 0 in each new object.
void CMobilePhoneSync::SaveSettings()
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, m_keyPath.c_str());
    settings.WriteInt(u"MobilePhoneEnableBrowseToFolder", EnableBrowseToFolder);
    settings.WriteInt(u"MobilePhoneEnableRemovePhotos", EnableRemovePhotos);
    settings.WriteInt(u"MobilePhoneCreateDestSubfolder", CreateDestSubfolder);
    settings.WriteString(u"MobilePhoneSourceFolder", SourceFolder.c_str());
    settings.WriteString(u"MobilePhoneDestinationFolder", DestinationFolder.c_str());
}

void CMobilePhoneSync::PrepareDestination(bool subfolder)
{
    // The chosen folder is the starting value, so a sub-folder that cannot be made leaves a usable
    // destination.
    m_destination = DestinationFolder;
    m_usesSubfolder = false;
    if (subfolder) {
        // The name comes from the local time: 9 May 2024, 14:03:07 gives "20240509_140307".
        const QDateTime now = QDateTime::currentDateTime();
        const std::u16string folder =
            DestinationFolder + u"/" + now.toString(QStringLiteral("yyyyMMdd_HHmmss")).toStdU16String();
        // A sub-folder that cannot be made is reported; the photos then go to the folder itself.
        if (CreateFolderPath(folder, false)) {
            m_destination = folder;
            m_usesSubfolder = true;
        }
    }
    // Keeps the user's choice for SaveSettings, even when the sub-folder could not be made.
    CreateDestSubfolder = subfolder ? 1 : 0;
}

void CMobilePhoneSync::ScanAll()
{
    m_found.clear();
    m_copied.clear();
    // These are indexes into m_found and must go whenever that list is rebuilt, or FinishCopy
    // would remove the wrong sources.
    m_copiedSources.clear();
    std::error_code ec;
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(fs::path(SourceFolder),
                                                    fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec))
            files.push_back(it->path());
    }
    // Directory order is arbitrary; sorting gives every pass the same order and every index a
    // predictable file.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        std::error_code sizeError;
        const auto size = fs::file_size(file, sizeError);
        m_found.push_back({file.u16string(), FileTimeOf(file), sizeError ? 0.0 : static_cast<double>(size)});
    }
    m_database.Open(SourceFolder);
}

void CMobilePhoneSync::ScanNew()
{
    // ScanAll empties the list of copies, so it is set aside and put back to let the count run on.
    // The source indexes are not put back, because they refer to the old list.
    std::vector<std::u16string> copied = m_copied;
    ScanAll();
    m_copied = std::move(copied);
    // Known files are recorded for the scan all the same: a commit keeps exactly what the run saw.
    std::erase_if(m_found, [this](const PhoneFile& file) {
        if (!m_database.IsKnown(file))
            return false;
        m_database.Record(file);
        return true;
    });
}

int CMobilePhoneSync::CopyOne(std::size_t index)
{
    if (index >= m_found.size())
        return -1;
    const PhoneFile& file = m_found[index];
    // CopyAll skips this test, so known files are copied as well. Otherwise a known file is only
    // recorded for the new scan, because the old one is deleted at the commit.
    if (!CopyAll && m_database.IsKnown(file)) {
        m_database.Record(file);
        return 0;
    }
    const std::u16string relative = CMobilePhoneDatabase::RelativePath(SourceFolder, file.path);
    if (relative.empty())
        return 0;
    // The relative path keeps the source's folder structure, so files of the same name from
    // different sub-folders do not meet.
    std::u16string target = m_destination + u"/" + relative;
    std::error_code ec;
    fs::create_directories(fs::path(target).parent_path(), ec);
    // The final name is settled before the name beside it is derived from it.
    if (!orquil::import::MakeUniqueName(target))
        return 0;
    // Written beside its name first: a failed copy (a full disk) leaves nothing behind, and a
    // file of the user's that happens to carry the beside name is left alone. Not synced one by
    // one: the destination is synced once before any source is removed (FinishCopy).
    const fs::path partial(FreeBesidePath(target));
    if (!orquil::import::CopyFileExclusive(file.path, partial.u16string(), {}, false))
        return 0;
    fs::rename(partial, fs::path(target), ec);
    if (ec) {
        fs::remove(partial, ec);
        return 0;
    }
    // Reached only after the rename, so a file whose copy failed is neither listed for removal nor
    // recorded, and the next run tries it again.
    m_copied.push_back(target);
    m_copiedSources.push_back(index);
    m_database.Record(file);
    // The count includes this copy, so success is at least 1 and cannot be confused with the 0 of
    // a skipped or failed file.
    return static_cast<int>(m_copied.size());
}

void CMobilePhoneSync::FinishCopy()
{
    std::error_code ec;
    // The phone's files go only once their copies are on the disk.
    if (EnableRemovePhotos && !m_copiedSources.empty() && SyncFileSystemOf(m_destination))
        for (std::size_t index : m_copiedSources)
            fs::remove(fs::path(m_found[index].path), ec);
    // Only a sub-folder made by PrepareDestination may go, and only when nothing was put in it;
    // the user's own folder is never removed here.
    if (m_usesSubfolder && fs::is_empty(fs::path(m_destination), ec))
        fs::remove(fs::path(m_destination), ec);
}

bool CMobilePhoneSync::RunPass(const std::atomic<bool>& cancel,
                               const std::function<void(int copied, const std::u16string& path)>& onCopied)
{
    for (std::size_t i = 0; i < m_found.size(); ++i) {
        if (cancel.load()) {
            // The records are stored without a commit, so the next run knows what was already
            // copied, and no source is removed.
            m_database.Flush();
            return false;
        }
        // A file that fails gives 0 and does not stop the pass, which still counts as complete.
        const int copied = CopyOne(i);
        // A positive result means that CopyOne has just appended a copy, so back() is valid and
        // names that file.
        if (copied > 0 && onCopied)
            onCopied(copied, m_copied.back());
    }
    // Must run while m_found is still the list that the copied indexes refer to.
    FinishCopy();
    m_database.Commit();
    return true;
}

} // namespace orquil::acquire
