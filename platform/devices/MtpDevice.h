#pragma once
// Phones and players as the MTP library sees them, for the machines where the camera library
// does not reach them: the devices plugged in, the files on their storages (folder, name, size,
// time), thumbnails, downloading one into a new local file, and deleting one. The listing walk is
// kept apart from the library so that what a device answers can be checked without one; the
// library lives in the device module (DeviceLibraries.h), opened on the first call.

#include "platform/devices/CameraDevice.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orquil::devices {

struct MtpDeviceInfo {
    std::uint32_t busLocation = 0;
    std::uint8_t devnum = 0;
    std::string description; ///< "<vendor> <product>", as the library's device table names it
};

/// One answer of a device to "what lies in this folder".
struct MtpListedObject {
    std::uint32_t id = 0;
    std::string name;
    std::uint64_t size = 0;
    std::int64_t mtime = 0;
    bool folder = false;
};

/// The deepest folder level walked; a device answering deeper (or in a loop) is cut there.
inline constexpr int kMaxMtpFolderDepth = 32;

/// Walks the storages through list (storage, parent id: the objects in that folder; the root is
/// 0xFFFFFFFF) into files with their folders ("/store_<storage>/DCIM/100ANDRO") and the object
/// id of each file by its path. Names that are not one safe file name, and a folder met twice,
/// are left out with everything below them. False when the walk was cancelled.
bool WalkMtpObjects(const std::vector<std::uint32_t>& storages,
                    const std::function<std::vector<MtpListedObject>(std::uint32_t, std::uint32_t)>& list,
                    std::vector<DeviceObject>& objects, std::map<std::string, std::uint32_t>& ids,
                    const std::function<bool()>& cancel = {});

class MtpDevice {
public:
    ~MtpDevice();
    MtpDevice(const MtpDevice&) = delete;
    MtpDevice& operator=(const MtpDevice&) = delete;

    static std::vector<MtpDeviceInfo> Detect();
    /// Opens the device at that place on the bus; null when it does not answer.
    static std::unique_ptr<MtpDevice> Open(const MtpDeviceInfo& device);

    const MtpDeviceInfo& Info() const { return m_info; }
    bool ListObjects(std::vector<DeviceObject>& objects, const std::function<bool()>& cancel = {});
    /// As CameraDevice::Download: a new file, exactly the listed size, nothing left on failure.
    bool Download(const DeviceObject& object, const std::string& target,
                  const std::function<bool(std::uint64_t)>& progress = {}, bool durable = true);
    bool Thumbnail(const DeviceObject& object, std::vector<std::uint8_t>& data);
    bool Delete(const DeviceObject& object);

private:
    struct State;
    MtpDevice(std::unique_ptr<State> state, MtpDeviceInfo info);

    std::unique_ptr<State> m_state;
    MtpDeviceInfo m_info;
};

} // namespace orquil::devices
