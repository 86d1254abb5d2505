#pragma once
// Volumes are mounted file systems: the mount table names them, statfs measures them, and the
// label and serial number come from the file system (libblkid, or the udev links). A provider
// answers the list, so tests can set one up from a prepared mount table.

#include "platform/base/WinTypes.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// One line of /proc/self/mountinfo.
struct MountEntry {
    unsigned major = 0;
    unsigned minor = 0;
    std::string root;       // the part of the file system mounted
    std::string mountPoint; // where
    std::string fsType;
    std::string source; // the device, share or pseudo source
};

/// The lines of a mountinfo text; malformed lines are skipped.
std::vector<MountEntry> ParseMountInfo(std::string_view text);

/// What the device of a mounted file system tells about it.
struct DeviceFacts {
    std::string label;
    std::string uuid; // as libblkid writes it
    std::optional<DWORD> serial;
    bool removable = false;
    bool optical = false;
};

class DeviceProbe {
public:
    virtual ~DeviceProbe() = default;
    virtual DeviceFacts Probe(const MountEntry& mount) = 0;
};

/// Asks sysfs, libblkid (which needs read access to the device), the udev /dev/disk links and,
/// for the ext file systems, the identifier statfs derives from their UUID.
class SystemDeviceProbe : public DeviceProbe {
public:
    DeviceFacts Probe(const MountEntry& mount) override;
};

struct VolumeInfo {
    std::u16string root; // the mount point
    std::string device;
    std::string fsType;
    std::u16string label;
    DWORD serial = 0;
    bool hasSerial = false;
    bool removable = false;
    bool optical = false;
    bool network = false;
};

class VolumeProvider {
public:
    virtual ~VolumeProvider() = default;
    virtual std::vector<VolumeInfo> GetVolumes() = 0;
    /// Calls handler, on a thread of the provider's, whenever volumes may have come or gone (a
    /// mount, an unmount, media in or out); the id given back ends the calls. 0: the provider
    /// announces nothing.
    virtual int Subscribe(std::function<void()> /*handler*/) { return 0; }
    /// Ends the calls; a call running on another thread is finished first.
    virtual void Unsubscribe(int /*id*/) {}
};

class VolumeChangeMonitor;

/// The volumes of a mount table: block-device and network file systems, not pseudo file
/// systems and not bind mounts of a sub-folder.
class MountTableVolumeProvider : public VolumeProvider {
public:
    explicit MountTableVolumeProvider(std::string mountInfoPath = "/proc/self/mountinfo",
                                      std::shared_ptr<DeviceProbe> probe = std::make_shared<SystemDeviceProbe>());
    ~MountTableVolumeProvider() override;
    MountTableVolumeProvider(const MountTableVolumeProvider&) = delete;
    MountTableVolumeProvider& operator=(const MountTableVolumeProvider&) = delete;
    std::vector<VolumeInfo> GetVolumes() override;
    /// Changes of the mount table and block-device events (libudev).
    int Subscribe(std::function<void()> handler) override;
    void Unsubscribe(int id) override;

private:
    /// False when the kernel reports a change of the table since the last look, or cannot tell.
    bool KernelSaysUnchanged();

    std::string m_mountInfoPath;
    std::shared_ptr<DeviceProbe> m_probe;
    // The last answer and the table it came from: the file model asks for the volume of every
    // folder it meets, and probing each device again each time costs more than the listing.
    std::mutex m_cacheLock;
    std::string m_cachedTable;
    std::chrono::steady_clock::time_point m_cachedAt;
    std::vector<VolumeInfo> m_cachedVolumes;
    // The kernel's own mount table, held open: poll() tells of each change, so an unchanged table
    // need not be read at all. -1 for a table that is a plain file (read and compared each time).
    int m_watchFd = -1;
    bool m_watchTried = false;
    std::mutex m_monitorLock;
    std::shared_ptr<VolumeChangeMonitor> m_monitor;
};

/// The process-wide provider (the system's mount table until replaced).
std::shared_ptr<VolumeProvider> GetVolumeProvider();
void SetVolumeProvider(std::shared_ptr<VolumeProvider> provider);

/// A serial number from a file-system identifier: 8 hex digits as they stand (FAT, exFAT),
/// the low 32 bits of 16 (NTFS), otherwise the identifier's bytes folded by XOR of their
/// little-endian 32-bit words (UUIDs). None when it holds no hex digit.
std::optional<DWORD> FoldSerial(std::string_view identifier);

/// The volume whose mount point holds the path (the longest one that does).
std::optional<VolumeInfo> FindVolumeForPath(std::u16string_view path);
/// The same among the volumes of a provider of the caller's.
std::optional<VolumeInfo> FindVolumeForPath(VolumeProvider& volumes, std::u16string_view path);
/// Label of the volume holding the path; FALSE when there is no such volume.
BOOL GetVolumeLabel(std::u16string_view root, std::u16string& label);
/// Serial number of the volume holding the path; FALSE when it has none.
BOOL GetDriveSerialNumber(std::u16string_view root, DWORD& serial);
bool IsCdRomDrive(std::u16string_view root);
/// Free bytes for the caller and total bytes of the file system holding the path (or its
/// nearest existing parent); 1, or 0 when it cannot be measured.
int GetDiskSpace(std::u16string_view path, std::uint64_t* freeForCaller, std::uint64_t* total);
