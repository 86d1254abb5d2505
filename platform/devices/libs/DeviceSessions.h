#pragma once
// Inside the device module: the cameras over the PTP/MTP camera library and the phones over the
// MTP library, each as a session of DeviceLibraries.h.

#include "platform/devices/DeviceLibraries.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orquil::devices {

/// A new file for a download, never over one already there; -1 when it cannot be made.
int CreateDownloadFile(const std::string& target);
/// Ends a download into fd, fetched telling whether the device sent it all: the file is kept only
/// with the object's size (any size when the device told none), on the disk when durable, and
/// accepted by lastReport when there is one (given the size written). Closes fd; removes the file
/// when it is not kept.
bool KeepDownloadedFile(int fd, const std::string& target, const DeviceObject& object, bool fetched, bool durable,
                        const std::function<bool(std::uint64_t)>* lastReport);

std::vector<DeviceInfo> DetectGphotoCameras();
std::unique_ptr<IDeviceSession> OpenGphotoCamera(const DeviceInfo& device);

#if defined(ORQUIL_HAVE_MTP)
std::vector<MtpDeviceInfo> DetectMtpPhones();
std::unique_ptr<IDeviceSession> OpenMtpPhone(const MtpDeviceInfo& device, MtpDeviceInfo& opened);
#endif

} // namespace orquil::devices
