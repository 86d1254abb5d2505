// The device module's entry point.

#include "platform/devices/libs/DeviceSessions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orquil::devices {

int CreateDownloadFile(const std::string& target)
{
    // O_EXCL with O_CREAT makes the open fail when anything already has that name, even a symbolic
    // link. O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    return ::open(target.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
}

bool KeepDownloadedFile(int fd, const std::string& target, const DeviceObject& object, bool fetched, bool durable,
                        const std::function<bool(std::uint64_t)>* lastReport)
{
    // Zeroed because st_size is read below even when fstat was skipped or failed.
    struct stat info {};
    bool ok = fetched && ::fstat(fd, &info) == 0;
    const auto written = static_cast<std::uint64_t>(info.st_size);
    // Exactly the device's size, or whatever the stream gave when the device told none.
    ok = ok && (!object.hasSize || written == object.size) && (!durable || ::fsync(fd) == 0);
    // Runs after the size check and the sync, so a false answer still discards a complete file.
    if (ok && lastReport && *lastReport)
        ok = (*lastReport)(written);
    // close stands first so that it runs even when ok is already false; an error it reports also
    // loses the file. With a listed size of 5000 and 4096 bytes written, ok is false here, the
    // descriptor is closed and the file is removed.
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        ::unlink(target.c_str());
    return ok;
}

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

// Exported unmangled, since the name must equal kDeviceLibrariesEntryName.
extern "C" __attribute__((visibility("default"))) orquil::devices::IDeviceLibraries* OrquilDeviceLibraries()
{
    // Callers never delete it; the interface's protected destructor prevents that.
    static orquil::devices::Libraries libraries;
    return &libraries;
}
