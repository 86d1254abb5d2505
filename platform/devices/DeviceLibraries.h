#pragma once
// The camera and phone libraries, shared by the programs and the module that holds them
// (`OrquilDevices.so` beside the programs): the PTP/MTP camera library and the MTP library, with
// what they bring, are mapped only once devices are first looked for. Nothing else of ours is in
// this header (the device records and the checked walk are header and plain code), so the module
// links nothing of ours.

#include "platform/devices/CameraDevice.h"
#include "platform/devices/MtpDevice.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orquil::devices {

/// One opened camera or phone; its calls are CameraDevice's.
class IDeviceSession {
public:
    virtual ~IDeviceSession() = default;
    virtual bool ListObjects(std::vector<DeviceObject>& objects, const std::function<bool()>& cancel) = 0;
    virtual bool Download(const DeviceObject& object, const std::string& target,
                          const std::function<bool(std::uint64_t)>& progress, bool durable) = 0;
    virtual bool Thumbnail(const DeviceObject& object, std::vector<std::uint8_t>& data) = 0;
    virtual bool Delete(const DeviceObject& object) = 0;
};

/// What the module does.
class IDeviceLibraries {
public:
    virtual std::vector<DeviceInfo> DetectCameras() = 0;
    /// Null when the device does not answer.
    virtual std::unique_ptr<IDeviceSession> OpenCamera(const DeviceInfo& device) = 0;
    /// Empty where the module was built without the MTP library.
    virtual std::vector<MtpDeviceInfo> DetectPhones() = 0;
    /// Null when the device does not answer; opened gets its description.
    virtual std::unique_ptr<IDeviceSession> OpenPhone(const MtpDeviceInfo& device, MtpDeviceInfo& opened) = 0;

protected:
    ~IDeviceLibraries() = default;
};

/// The module's entry point: its one set of libraries, which lives as long as the module.
using DeviceLibrariesEntryFunction = IDeviceLibraries* (*)();
inline constexpr char kDeviceLibrariesEntryName[] = "OrquilDeviceLibraries";
/// The module's file, beside the programs.
inline constexpr char kDeviceLibrariesModuleName[] = "OrquilDevices.so";

/// The module, opened on the first call and kept; null when it cannot be opened, with the reason
/// (naming the file) in error. A failed open is tried again on the next call.
IDeviceLibraries* OpenDeviceLibraries(std::u16string& error);

/// Why the module could not be opened at the last try (naming the file); empty once it is open.
std::u16string DeviceLibrariesError();

/// Opens the module at path in place of the one beside the program (empty: beside it again).
void SetDeviceLibrariesModule(std::u16string path);

} // namespace orquil::devices
