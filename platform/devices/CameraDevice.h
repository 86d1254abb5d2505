#pragma once
// Cameras and phones as a small object API over the PTP/MTP camera library: the devices that
// are plugged in, the files on one (folder, name, size, time), their thumbnails, downloading
// one into a new local file, and deleting one. Nothing of the library shows in this header: it
// lives in the device module (DeviceLibraries.h), opened on the first call.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orquil::devices {

struct DeviceInfo {
    std::string model; ///< the driver's model name ("Directory Browse" for a folder camera)
    std::string port;  ///< "usb:001,004", "disk:/mnt/folder", ...
};

struct DeviceObject {
    std::string folder; ///< "/store_00010001/DCIM/100CANON"
    std::string name;   ///< one plain name component
    std::uint64_t size = 0;
    bool hasSize = false;
    std::int64_t mtime = 0; ///< seconds since 1970, UTC; 0 when unknown
    /// False when the device says the file may not be deleted (a picture protected in the
    /// camera); true when it says nothing.
    bool deletable = true;
};

/// The largest thumbnail taken from a device; a larger answer is refused before any copy.
inline constexpr std::uint64_t kMaxThumbnailBytes = 16u << 20;

/// A name the device gives that is safe as one local file name.
bool IsSafeObjectName(const std::string& name);

class CameraDevice {
public:
    ~CameraDevice();
    CameraDevice(const CameraDevice&) = delete;
    CameraDevice& operator=(const CameraDevice&) = delete;

    /// The devices plugged in now (folder cameras are never found this way).
    static std::vector<DeviceInfo> Detect();
    /// Opens the device of that model on that port; null when it does not answer.
    static std::unique_ptr<CameraDevice> Open(const DeviceInfo& device);

    const DeviceInfo& Info() const { return m_info; }
    /// Every file below the root, folders walked in depth; names that are not safe file
    /// names are left out. False when the device failed (what was found so far stays).
    bool ListObjects(std::vector<DeviceObject>& objects, const std::function<bool()>& cancel = {});
    /// Writes the object into a new file at target (never over an existing one). The file
    /// counts only with exactly the object's size (when the device told it); a failed or
    /// stopped download leaves nothing at target. durable: on the disk when the call returns.
    bool Download(const DeviceObject& object, const std::string& target,
                  const std::function<bool(std::uint64_t)>& progress = {}, bool durable = true);
    /// The device's own preview of the object; false without one or when it is too large.
    bool Thumbnail(const DeviceObject& object, std::vector<std::uint8_t>& data);
    bool Delete(const DeviceObject& object);

private:
    struct State;
    explicit CameraDevice(std::unique_ptr<State> state, DeviceInfo info);

    std::unique_ptr<State> m_state;
    DeviceInfo m_info;
};

} // namespace orquil::devices
