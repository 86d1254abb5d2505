// The program's side of the phones: the device module opened on the first call (DeviceLibraries.h).

#include "platform/devices/MtpDevice.h"

#include "platform/devices/DeviceLibraries.h"

#include <utility>

namespace orquil::devices {

// Keeps the session type out of MtpDevice.h, which only declares State.
struct MtpDevice::State {
    std::unique_ptr<IDeviceSession> session;
};

MtpDevice::MtpDevice(std::unique_ptr<State> state, MtpDeviceInfo info) : m_state(std::move(state)), m_info(std::move(info))
{
}

// Must stand after State is complete, since m_state deletes it here.
MtpDevice::~MtpDevice() = default;

std::vector<MtpDeviceInfo> MtpDevice::Detect()
{
    std::u16string error;
    IDeviceLibraries* libraries = OpenDeviceLibraries(error);
    // A module that cannot be opened looks like no phone at all; the local error text is dropped,
    // but DeviceLibrariesError() still gives the reason.
    return libraries ? libraries->DetectPhones() : std::vector<MtpDeviceInfo>{};
}

std::unique_ptr<MtpDevice> MtpDevice::Open(const MtpDeviceInfo& device)
{
    std::u16string error;
    IDeviceLibraries* libraries = OpenDeviceLibraries(error);
    auto state = std::make_unique<State>();
    // Filled by OpenPhone with the description read at the open, so Info() returns this record and
    // not the one the caller passed in.
    MtpDeviceInfo opened;
    state->session = libraries ? libraries->OpenPhone(device, opened) : nullptr;
    // Past this check the session is never null, which the forwarding calls below rely on.
    if (!state->session)
        return nullptr;
    return std::unique_ptr<MtpDevice>(new MtpDevice(std::move(state), std::move(opened)));
}

bool MtpDevice::ListObjects(std::vector<DeviceObject>& objects, const std::function<bool()>& cancel)
{
    return m_state->session->ListObjects(objects, cancel);
}

bool MtpDevice::Download(const DeviceObject& object, const std::string& target,
                         const std::function<bool(std::uint64_t)>& progress, bool durable)
{
    return m_state->session->Download(object, target, progress, durable);
}

bool MtpDevice::Thumbnail(const DeviceObject& object, std::vector<std::uint8_t>& data)
{
    return m_state->session->Thumbnail(object, data);
}

bool MtpDevice::Delete(const DeviceObject& object)
{
    return m_state->session->Delete(object);
}

} // namespace orquil::devices
