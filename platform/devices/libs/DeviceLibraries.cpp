// The device module's entry point.

#include "platform/devices/libs/DeviceSessions.h"

namespace orquil::devices {
namespace {

class Libraries final : public IDeviceLibraries {
public:
    std::vector<DeviceInfo> DetectCameras() override { return DetectGphotoCameras(); }
    std::unique_ptr<IDeviceSession> OpenCamera(const DeviceInfo& device) override { return OpenGphotoCamera(device); }
    std::vector<MtpDeviceInfo> DetectPhones() override
    {
#if defined(ORQUIL_HAVE_MTP)
        return DetectMtpPhones();
#else
        return {};
#endif
    }
    std::unique_ptr<IDeviceSession> OpenPhone(const MtpDeviceInfo& device, MtpDeviceInfo& opened) override
    {
#if defined(ORQUIL_HAVE_MTP)
        return OpenMtpPhone(device, opened);
#else
        (void)device;
        (void)opened;
        return nullptr;
#endif
    }
};

} // namespace
} // namespace orquil::devices

extern "C" __attribute__((visibility("default"))) orquil::devices::IDeviceLibraries* OrquilDeviceLibraries()
{
    static orquil::devices::Libraries libraries;
    return &libraries;
}
