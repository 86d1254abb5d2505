/*
 * Turns the mount table into a list of volumes and answers questions about a path from it: label,
 * serial number, disc or not. GetVolumes reads the table, keeps device and network mounts, asks
 * the probe about each device and caches the answer for two seconds. The free functions take that
 * list from the process-wide provider and pick the deepest mount point holding the path, while
 * disk space comes straight from statvfs. Separate mutexes guard the provider pointer, the cache
 * and the change monitor, and none is held during a device probe.
 */
#include "core/Volumes.h"
#include "core/VolumeEvents.h"

#include "platform/base/LastError.h"
#include "platform/base/Text.h"
#include "platform/base/WinError.h"

#include <blkid/blkid.h>

#include <cstring>
#include <dirent.h>
#include <fstream>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// mountinfo escapes space, tab, newline and backslash as three octal digits.
std::string Unescape(std::string_view text)
{
    // A backslash starts an escape only with three octal digits after it, the first at most 3 so
    // that the value fits a byte; otherwise it is copied as it stands. \040 gives 0 * 64 + 4 * 8 +
    // 0 = 32, a space.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && text.size() - i >= 4 && text[i + 1] >= '0' && text[i + 1] <= '3' && text[i + 2] >= '0' &&
            text[i + 2] <= '7' && text[i + 3] >= '0' && text[i + 3] <= '7') {
            out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

// udev writes unsafe characters of labels as \xHH.
std::string UnescapeHex(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned value;
        if (text[i] == '\\' && text.size() - i >= 4 && text[i + 1] == 'x' &&
            std::sscanf(std::string(text.substr(i + 2, 2)).c_str(), "%2x", &value) == 1) {
            out += static_cast<char>(value);
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

/// A disc's file system: a disc image mounted from a file is a disc as well.
bool IsDiscFileSystem(std::string_view type) { return type == "iso9660" || type == "udf"; }

bool IsNetworkType(std::string_view type)
{
    static constexpr std::string_view kNetwork[] = {"cifs", "smb3", "smbfs",      "nfs",   "nfs4",  "ncpfs",      "afs",
                                                    "ceph", "9p",   "fuse.sshfs", "sshfs", "davfs", "fuse.davfs2"};
    for (std::string_view n : kNetwork) {
        if (type == n)
            return true;
    }
    return false;
}

std::string ReadLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// A udev link in /dev/disk/<kind>/ that leads to the device; its name, unescaped.
std::string LinkNameFor(const char* kind, dev_t device)
{
    // stat follows each link, so the number compared is that of the block device behind it. The
    // first match in directory order wins; a missing folder or no match gives an empty string.
    const std::string folder = std::string("/dev/disk/") + kind;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return {};
    std::string found;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        struct stat st;
        if (::stat((folder + "/" + entry->d_name).c_str(), &st) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == device) {
            found = UnescapeHex(entry->d_name);
            break;
        }
    }
    ::closedir(dir);
    return found;
}

void ProbeWithBlkid(const std::string& device, DeviceFacts& facts)
{
    blkid_probe probe = ::blkid_new_probe_from_filename(device.c_str());
    if (!probe)
        return;
    ::blkid_probe_enable_superblocks(probe, 1);
    ::blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_LABEL | BLKID_SUBLKS_UUID);
    // Zero means one unambiguous result. With nothing found, conflicting signatures or an error
    // the facts stay empty and Probe turns to the udev links.
    if (::blkid_do_safeprobe(probe) == 0) {
        const char* value = nullptr;
        if (::blkid_probe_lookup_value(probe, "LABEL", &value, nullptr) == 0 && value)
            facts.label = value;
        if (::blkid_probe_lookup_value(probe, "UUID", &value, nullptr) == 0 && value)
            facts.uuid = value;
    }
    ::blkid_free_probe(probe);
}

std::mutex g_providerMutex;
std::shared_ptr<VolumeProvider> g_provider;

} // namespace

std::vector<MountEntry> ParseMountInfo(std::string_view text)
{
    // Each pass cuts one line off the front of text; the last line needs no newline. Fields are
    // split at blanks before they are unescaped, since an unescaped space would break a mount
    // point in two.
    std::vector<MountEntry> entries;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::istringstream line(std::string(text.substr(0, end)));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        std::vector<std::string> fields;
        for (std::string field; line >> field;)
            fields.push_back(std::move(field));
        // id parent major:minor root mount-point options [optional...] - type source super-options
        std::size_t dash = 6;
        // The number of optional fields varies, so the separator is searched from field 6 on. In
        // "36 35 8:1 / /mnt rw - ext4 /dev/sda1 rw" it is field 6, the type 7 and the source 8.
        // Without a separator dash ends at or past the field count, and the test below drops the
        // line.
        while (dash < fields.size() && fields[dash] != "-")
            ++dash;
        if (fields.size() < 6 || dash + 2 >= fields.size())
            continue;
        MountEntry entry;
        if (std::sscanf(fields[2].c_str(), "%u:%u", &entry.major, &entry.minor) != 2)
            continue;
        entry.root = Unescape(fields[3]);
        entry.mountPoint = Unescape(fields[4]);
        entry.fsType = fields[dash + 1];
        entry.source = Unescape(fields[dash + 2]);
        entries.push_back(std::move(entry));
    }
    return entries;
}

DeviceFacts SystemDeviceProbe::Probe(const MountEntry& mount)
{
    DeviceFacts facts;
    const std::string sys = "/sys/dev/block/" + std::to_string(mount.major) + ":" + std::to_string(mount.minor);
    // A partition's removable flag lives on its disk.
    const bool partition = ::access((sys + "/partition").c_str(), F_OK) == 0;
    // The sysfs entry is a link to the device's own folder, so "/.." from a partition leads to its
    // disk.
    const std::string disk = partition ? sys + "/.." : sys;
    facts.removable = ReadLine(disk + "/removable") == "1";
    facts.optical = ReadLine(disk + "/device/type") == "5";

    if (mount.source.starts_with("/dev/"))
        ProbeWithBlkid(mount.source, facts);
    const dev_t device = makedev(mount.major, mount.minor);
    if (facts.uuid.empty())
        facts.uuid = LinkNameFor("by-uuid", device);
    if (facts.label.empty())
        facts.label = LinkNameFor("by-label", device);
    if (facts.uuid.empty() && mount.fsType.starts_with("ext")) {
        // ext file systems derive their statfs identifier from the UUID by the same folding.
        struct statfs st;
        if (::statfs(mount.mountPoint.c_str(), &st) == 0) {
            // The two halves of the identifier are XORed into 32 bits, and a result of 0 is taken
            // as no serial number. GetVolumes uses this value only when the UUID is empty.
            int words[2];
            static_assert(sizeof(words) == sizeof(st.f_fsid));
            std::memcpy(words, &st.f_fsid, sizeof words);
            const DWORD serial = static_cast<DWORD>(words[0]) ^ static_cast<DWORD>(words[1]);
            if (serial != 0)
                facts.serial = serial;
        }
    }
    return facts;
}

MountTableVolumeProvider::MountTableVolumeProvider(std::string mountInfoPath, std::shared_ptr<DeviceProbe> probe)
    : m_mountInfoPath(std::move(mountInfoPath)), m_probe(std::move(probe))
{
}

MountTableVolumeProvider::~MountTableVolumeProvider()
{
    if (m_watchFd >= 0)
        ::close(m_watchFd);
}

// The first call only opens the table and answers false, so the caller reads it; later calls poll
// without waiting. The descriptor is kept only for a file on procfs, as an ordinary file announces
// no changes through poll.
bool MountTableVolumeProvider::KernelSaysUnchanged()
{
    // Called under the cache lock.
    if (!m_watchTried) {
        m_watchTried = true;
        // Opened before the first read, so no change made after that read goes unreported.
        const int fd = ::open(m_mountInfoPath.c_str(), O_RDONLY | O_CLOEXEC);
        struct statfs fs {};
        constexpr long kProcMagic = 0x9fa0;
        if (fd >= 0 && ::fstatfs(fd, &fs) == 0 && static_cast<long>(fs.f_type) == kProcMagic)
            m_watchFd = fd;
        else if (fd >= 0)
            ::close(fd);
        return false;
    }
    if (m_watchFd < 0)
        return false;
    pollfd watched{m_watchFd, POLLPRI, 0};
    // Each poll that reports a change also clears it for the next one.
    if (::poll(&watched, 1, 0) < 0)
        return false;
    return (watched.revents & (POLLPRI | POLLERR | POLLNVAL)) == 0;
}

std::vector<VolumeInfo> MountTableVolumeProvider::GetVolumes()
{
    // A label or medium can change without the table changing (a relabelled stick): an answer
    // is kept only briefly.
    constexpr std::chrono::seconds kFresh(2);
    {
        // The lock is released while the table is read and devices are probed, so a slow drive
        // does not hold up other callers. Two of them may probe at once; the last to finish leaves
        // its answer.
        const std::lock_guard lock(m_cacheLock);
        const bool unchanged = KernelSaysUnchanged();
        if (unchanged && !m_cachedTable.empty() && std::chrono::steady_clock::now() - m_cachedAt < kFresh)
            return m_cachedVolumes;
    }
    std::ifstream in(m_mountInfoPath);
    std::stringstream read;
    read << in.rdbuf();
    std::string table = std::move(read).str();
    const auto now = std::chrono::steady_clock::now();
    {
        const std::lock_guard lock(m_cacheLock);
        // Serves tables without kernel notice, and notices that left the text the same. m_cachedAt
        // is not renewed here, so the two seconds count from the reading that was probed.
        if (!table.empty() && table == m_cachedTable && now - m_cachedAt < kFresh)
            return m_cachedVolumes;
    }
    std::vector<VolumeInfo> volumes;
    for (const MountEntry& mount : ParseMountInfo(table)) {
        const bool network = IsNetworkType(mount.fsType);
        // Major number 0 belongs to file systems without a block device of their own, such as proc
        // and tmpfs. Network types are kept whatever their number.
        const bool device = mount.major != 0 && mount.source.starts_with("/dev/");
        if ((!network && !device) || mount.root != "/")
            continue;
        VolumeInfo volume;
        volume.root = orquil::text::Utf8ToUtf16(mount.mountPoint);
        volume.device = mount.source;
        volume.fsType = mount.fsType;
        volume.network = network;
        if (device && m_probe) {
            const DeviceFacts facts = m_probe->Probe(mount);
            volume.label = orquil::text::Utf8ToUtf16(facts.label);
            volume.removable = facts.removable;
            volume.optical = facts.optical || IsDiscFileSystem(mount.fsType);
            const std::optional<DWORD> serial = facts.uuid.empty() ? facts.serial : FoldSerial(facts.uuid);
            volume.hasSerial = serial.has_value();
            volume.serial = serial.value_or(0);
        }
        volumes.push_back(std::move(volume));
    }
    const std::lock_guard lock(m_cacheLock);
    m_cachedTable = std::move(table);
    m_cachedAt = now;
    m_cachedVolumes = volumes;
    return volumes;
}

int MountTableVolumeProvider::Subscribe(std::function<void()> handler)
{
    std::shared_ptr<VolumeChangeMonitor> monitor;
    {
        std::lock_guard lock(m_monitorLock);
        if (!m_monitor)
            m_monitor = std::make_shared<VolumeChangeMonitor>(m_mountInfoPath);
        monitor = m_monitor;
    }
    return monitor->Add(std::move(handler));
}

void MountTableVolumeProvider::Unsubscribe(int id)
{
    std::shared_ptr<VolumeChangeMonitor> monitor;
    {
        // Only the pointer is copied under the lock. Remove may wait for a running handler, and a
        // handler that subscribes needs this same lock, so holding it across Remove could
        // deadlock.
        std::lock_guard lock(m_monitorLock);
        monitor = m_monitor;
    }
    if (monitor)
        monitor->Remove(id);
}

std::shared_ptr<VolumeProvider> GetVolumeProvider()
{
    std::lock_guard lock(g_providerMutex);
    // Created on first use, and again after SetVolumeProvider was given null. Callers still
    // holding a replaced provider keep it alive.
    if (!g_provider)
        g_provider = std::make_shared<MountTableVolumeProvider>();
    return g_provider;
}

void SetVolumeProvider(std::shared_ptr<VolumeProvider> provider)
{
    std::lock_guard lock(g_providerMutex);
    g_provider = std::move(provider);
}

std::optional<DWORD> FoldSerial(std::string_view identifier)
{
    // Separators and other characters are dropped, so 1A2B-3C4D becomes 8 digits and gives
    // 0x1A2B3C4D.
    std::vector<std::uint8_t> nibbles;
    for (char ch : identifier) {
        if (ch >= '0' && ch <= '9')
            nibbles.push_back(static_cast<std::uint8_t>(ch - '0'));
        else if (ch >= 'a' && ch <= 'f')
            nibbles.push_back(static_cast<std::uint8_t>(ch - 'a' + 10));
        else if (ch >= 'A' && ch <= 'F')
            nibbles.push_back(static_cast<std::uint8_t>(ch - 'A' + 10));
    }
    if (nibbles.empty())
        return std::nullopt;
    auto hexValue = [&](std::size_t from, std::size_t count) {
        DWORD value = 0;
        for (std::size_t i = from; i < from + count; ++i)
            value = (value << 4) | nibbles[i];
        return value;
    };
    if (nibbles.size() == 8)
        return hexValue(0, 8);
    if (nibbles.size() == 16)
        return hexValue(8, 8);
    // The identifier's bytes in order, folded as little-endian 32-bit words.
    DWORD folded = 0;
    // Two digits make a byte, and byte n is XORed in at bit 8 * (n % 4). For 0102030405 the first
    // four bytes give 0x04030201, and the fifth turns the lowest byte 01 into 04: 0x04030204. A
    // last digit without a partner is the high half of its byte.
    for (std::size_t byte = 0; byte * 2 < nibbles.size(); ++byte) {
        const std::uint8_t high = nibbles[byte * 2];
        const std::uint8_t low = byte * 2 + 1 < nibbles.size() ? nibbles[byte * 2 + 1] : 0;
        folded ^= static_cast<DWORD>((high << 4) | low) << (8 * (byte % 4));
    }
    return folded;
}

std::optional<VolumeInfo> FindVolumeForPath(std::u16string_view path)
{
    return FindVolumeForPath(*GetVolumeProvider(), path);
}

std::optional<VolumeInfo> FindVolumeForPath(VolumeProvider& volumes, std::u16string_view path)
{
    // The unit after the root must be a slash or the end, so /mnt/a holds /mnt/a/x but not
    // /mnt/ab. The root "/" needs its own case, since its slash is already part of it.
    auto holds = [&](const std::u16string& root) {
        if (root == u"/")
            return path.starts_with(u'/');
        return path.starts_with(root) && (path.size() == root.size() || path[root.size()] == u'/');
    };
    std::optional<VolumeInfo> best;
    for (VolumeInfo& volume : volumes.GetVolumes()) {
        // At equal length the later entry wins: a file system mounted over another at the same
        // point hides the earlier one.
        if (holds(volume.root) && (!best || volume.root.size() >= best->root.size()))
            best = std::move(volume);
    }
    return best;
}

BOOL GetVolumeLabel(std::u16string_view root, std::u16string& label)
{
    label.clear();
    const auto volume = FindVolumeForPath(root);
    if (!volume) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    label = volume->label;
    return TRUE;
}

BOOL GetDriveSerialNumber(std::u16string_view root, DWORD& serial)
{
    const auto volume = FindVolumeForPath(root);
    if (!volume || !volume->hasSerial) {
        // Tells a volume without a serial number from a path on no known volume; serial is left
        // untouched in both cases.
        SetLastError(volume ? ERROR_NOT_SUPPORTED : ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    serial = volume->serial;
    return TRUE;
}

bool IsCdRomDrive(std::u16string_view root)
{
    const auto volume = FindVolumeForPath(root);
    return volume && volume->optical;
}

int GetDiskSpace(std::u16string_view path, std::uint64_t* freeForCaller, std::uint64_t* total)
{
    std::string native = orquil::text::Utf16ToUtf8(path);
    if (native.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    struct statvfs st;
    // Each failed round cuts the last component: /mnt/new/ becomes /mnt, since the search starts
    // before a trailing slash, and /new becomes /. Errors other than ENOENT, or a name with no
    // slash left, end it with 0.
    while (::statvfs(native.c_str(), &st) != 0) {
        // A path that does not exist yet is measured on its nearest existing parent.
        const std::size_t slash = native.find_last_of('/', native.size() > 1 ? native.size() - 2 : 0);
        if (errno != ENOENT || slash == std::string::npos) {
            orquil::SetLastErrorFromErrno();
            return 0;
        }
        native.erase(slash == 0 ? 1 : slash);
    }
    // f_bavail leaves out blocks reserved for the superuser. Widening before the multiplication
    // keeps large sizes from overflowing; either pointer may be null.
    if (freeForCaller)
        *freeForCaller = std::uint64_t{st.f_bavail} * st.f_frsize;
    if (total)
        *total = std::uint64_t{st.f_blocks} * st.f_frsize;
    return 1;
}
