// The program's side of the cameras: the device module opened on the first call (DeviceLibraries.h).

#include "platform/devices/CameraDevice.h"

#include "platform/base/ProgramModule.h"
#include "platform/devices/DeviceLibraries.h"

#include <utility>

namespace orquil::devices {

namespace {

// The static is built on the first call, once even when several threads arrive together. The phone
// calls reach it through OpenDeviceLibraries() too, so cameras and phones share one opened module.
orquil::ProgramModule<IDeviceLibraries>& Module()
{
    static orquil::ProgramModule<IDeviceLibraries> module(kDeviceLibrariesModuleName, kDeviceLibrariesEntryName);
    return module;
}

} // namespace

IDeviceLibraries* OpenDeviceLibraries(std::u16string& error)
{
    return Module().Open(error);
}

std::u16string DeviceLibrariesError()
{
    return Module().LastError();
}

void SetDeviceLibrariesModule(std::u16string path)
{
    Module().SetPath(std::move(path));
}

// Defined here so that CameraDevice.h need not know IDeviceSession.
struct CameraDevice::State {
    std::unique_ptr<IDeviceSession> session;
};

CameraDevice::CameraDevice(std::unique_ptr<State> state, DeviceInfo info)
    : m_state(std::move(state)), m_info(std::move(info))
{
}

// Defaulted here and not in the header, because deleting a unique_ptr<State> needs the complete
// State.
CameraDevice::~CameraDevice() = default;

std::vector<DeviceInfo> CameraDevice::Detect()
{
    std::u16string error;
    IDeviceLibraries* libraries = OpenDeviceLibraries(error);
    // No camera and a module that did not open both give an empty list; DeviceLibrariesError()
    // tells them apart.
    return libraries ? libraries->DetectCameras() : std::vector<DeviceInfo>{};
}

std::unique_ptr<CameraDevice> CameraDevice::Open(const DeviceInfo& device)
{
    std::u16string error;
    IDeviceLibraries* libraries = OpenDeviceLibraries(error);
    auto state = std::make_unique<State>();
    state->session = libraries ? libraries->OpenCamera(device) : nullptr;
    // Covers a module that did not open and a camera that did not answer. Since no CameraDevice is
    // built without a session, the methods below use m_state->session unchecked.
    if (!state->session)
        return nullptr;
    // make_unique cannot reach the private constructor, hence the plain new.
    return std::unique_ptr<CameraDevice>(new CameraDevice(std::move(state), device));
}

bool CameraDevice::ListObjects(std::vector<DeviceObject>& objects, const std::function<bool()>& cancel)
{
    return m_state->session->ListObjects(objects, cancel);
}

bool CameraDevice::Download(const DeviceObject& object, const std::string& target,
                            const std::function<bool(std::uint64_t)>& progress, bool durable)
{
    return m_state->session->Download(object, target, progress, durable);
}

bool CameraDevice::Thumbnail(const DeviceObject& object, std::vector<std::uint8_t>& data)
{
    return m_state->session->Thumbnail(object, data);
}

bool CameraDevice::Delete(const DeviceObject& object)
{
    return m_state->session->Delete(object);
}

} // namespace orquil::devices
