#include "platform/devices/MtpDevice.h"

#include <libmtp.h>

#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace orquil::devices {

namespace {

/// The library keeps process-wide state; one call at a time reaches it.
std::mutex& MtpLibraryLock()
{
    static std::mutex lock;
    return lock;
}

void EnsureMtpLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { LIBMTP_Init(); });
}

std::string MtpDescriptionOf(const LIBMTP_raw_device_t& raw)
{
    std::string text;
    if (raw.device_entry.vendor != nullptr)
        text = raw.device_entry.vendor;
    if (raw.device_entry.product != nullptr)
        text += (text.empty() ? "" : " ") + std::string(raw.device_entry.product);
    if (text.empty())
        text = "MTP";
    return text;
}

struct MtpProgressCall {
    const std::function<bool(std::uint64_t)>* progress = nullptr;
};

int OnMtpProgress(std::uint64_t const sent, std::uint64_t const /*total*/, void const* data)
{
    const auto* call = static_cast<const MtpProgressCall*>(data);
    // A non-zero answer stops the transfer.
    return call->progress != nullptr && *call->progress && !(*call->progress)(sent) ? 1 : 0;
}

} // namespace

struct MtpDevice::State {
    LIBMTP_mtpdevice_t* device = nullptr;
    ~State()
    {
        if (device != nullptr)
            LIBMTP_Release_Device(device);
    }
};

MtpDevice::MtpDevice(std::unique_ptr<State> state, MtpDeviceInfo info) : m_state(std::move(state)), m_info(std::move(info))
{
}

MtpDevice::~MtpDevice()
{
    std::lock_guard lock(MtpLibraryLock());
    m_state.reset();
}

std::vector<MtpDeviceInfo> MtpDevice::Detect()
{
    std::lock_guard lock(MtpLibraryLock());
    EnsureMtpLibrary();
    std::vector<MtpDeviceInfo> found;
    LIBMTP_raw_device_t* raw = nullptr;
    int count = 0;
    if (LIBMTP_Detect_Raw_Devices(&raw, &count) == LIBMTP_ERROR_NONE && raw != nullptr)
        for (int i = 0; i < count; ++i)
            found.push_back({raw[i].bus_location, raw[i].devnum, MtpDescriptionOf(raw[i])});
    std::free(raw);
    return found;
}

std::unique_ptr<MtpDevice> MtpDevice::Open(const MtpDeviceInfo& device)
{
    std::lock_guard lock(MtpLibraryLock());
    EnsureMtpLibrary();
    LIBMTP_raw_device_t* raw = nullptr;
    int count = 0;
    std::unique_ptr<MtpDevice> opened;
    if (LIBMTP_Detect_Raw_Devices(&raw, &count) == LIBMTP_ERROR_NONE && raw != nullptr) {
        for (int i = 0; i < count && !opened; ++i) {
            if (raw[i].bus_location != device.busLocation || raw[i].devnum != device.devnum)
                continue;
            auto state = std::make_unique<State>();
            state->device = LIBMTP_Open_Raw_Device_Uncached(&raw[i]);
            if (state->device != nullptr)
                opened.reset(new MtpDevice(std::move(state), {device.busLocation, device.devnum, MtpDescriptionOf(raw[i])}));
        }
    }
    std::free(raw);
    return opened;
}

bool MtpDevice::ListObjects(std::vector<DeviceObject>& objects, const std::function<bool()>& cancel)
{
    std::lock_guard lock(MtpLibraryLock());
    m_ids.clear();
    LIBMTP_mtpdevice_t* device = m_state->device;
    if (LIBMTP_Get_Storage(device, LIBMTP_STORAGE_SORTBY_NOTSORTED) != 0) {
        LIBMTP_Clear_Errorstack(device);
        return false;
    }
    std::vector<std::uint32_t> storages;
    for (LIBMTP_devicestorage_t* storage = device->storage; storage != nullptr; storage = storage->next)
        storages.push_back(storage->id);
    const auto list = [device](std::uint32_t storage, std::uint32_t parent) {
        std::vector<MtpListedObject> listed;
        LIBMTP_file_t* files = LIBMTP_Get_Files_And_Folders(device, storage, parent);
        while (files != nullptr) {
            LIBMTP_file_t* next = files->next;
            listed.push_back({files->item_id, files->filename != nullptr ? files->filename : "", files->filesize,
                              static_cast<std::int64_t>(files->modificationdate),
                              files->filetype == LIBMTP_FILETYPE_FOLDER});
            LIBMTP_destroy_file_t(files);
            files = next;
        }
        LIBMTP_Clear_Errorstack(device);
        return listed;
    };
    return WalkMtpObjects(storages, list, objects, m_ids, cancel);
}

std::uint32_t MtpDevice::IdOf(const DeviceObject& object) const
{
    const auto found = m_ids.find(object.folder + "/" + object.name);
    return found != m_ids.end() ? found->second : 0;
}

bool MtpDevice::Download(const DeviceObject& object, const std::string& target,
                         const std::function<bool(std::uint64_t)>& progress, bool durable)
{
    const std::uint32_t id = IdOf(object);
    if (id == 0 || !IsSafeObjectName(object.name))
        return false;
    const int fd = ::open(target.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = false;
    {
        std::lock_guard lock(MtpLibraryLock());
        MtpProgressCall call{&progress};
        ok = LIBMTP_Get_File_To_File_Descriptor(m_state->device, id, fd, OnMtpProgress, &call) == 0;
        LIBMTP_Clear_Errorstack(m_state->device);
    }
    struct stat info {};
    ok = ok && ::fstat(fd, &info) == 0;
    // Exactly the listed size, or nothing counts.
    ok = ok && (!object.hasSize || static_cast<std::uint64_t>(info.st_size) == object.size) &&
         (!durable || ::fsync(fd) == 0);
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        ::unlink(target.c_str());
    return ok;
}

bool MtpDevice::Thumbnail(const DeviceObject& object, std::vector<std::uint8_t>& data)
{
    data.clear();
    const std::uint32_t id = IdOf(object);
    if (id == 0)
        return false;
    std::lock_guard lock(MtpLibraryLock());
    unsigned char* bytes = nullptr;
    unsigned int size = 0;
    bool ok = LIBMTP_Get_Thumbnail(m_state->device, id, &bytes, &size) == 0 && bytes != nullptr;
    // The size a device gives is checked before anything is copied.
    ok = ok && size > 0 && static_cast<std::uint64_t>(size) <= kMaxThumbnailBytes;
    if (ok)
        data.assign(bytes, bytes + size);
    std::free(bytes);
    LIBMTP_Clear_Errorstack(m_state->device);
    return ok;
}

bool MtpDevice::Delete(const DeviceObject& object)
{
    const std::uint32_t id = IdOf(object);
    if (id == 0)
        return false;
    std::lock_guard lock(MtpLibraryLock());
    const bool ok = LIBMTP_Delete_Object(m_state->device, id) == 0;
    LIBMTP_Clear_Errorstack(m_state->device);
    if (ok)
        m_ids.erase(object.folder + "/" + object.name);
    return ok;
}

} // namespace orquil::devices
