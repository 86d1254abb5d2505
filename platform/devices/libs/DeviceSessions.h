#pragma once
// Inside the device module: the cameras over the PTP/MTP camera library and the phones over the
// MTP library, each as a session of DeviceLibraries.h.

#include "platform/devices/DeviceLibraries.h"

#include <memory>
#include <vector>

namespace orquil::devices {

std::vector<DeviceInfo> DetectGphotoCameras();
std::unique_ptr<IDeviceSession> OpenGphotoCamera(const DeviceInfo& device);

#if defined(ORQUIL_HAVE_MTP)
std::vector<MtpDeviceInfo> DetectMtpPhones();
std::unique_ptr<IDeviceSession> OpenMtpPhone(const MtpDeviceInfo& device, MtpDeviceInfo& opened);
#endif

} // namespace orquil::devices
