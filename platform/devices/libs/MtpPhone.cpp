// The MTP library behind the device module's phones (DeviceLibraries.h).

#include "platform/devices/libs/DeviceSessions.h"

#include <libmtp.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <unistd.h>

namespace orquil::devices {

namespace {

/// The library keeps process-wide state; one call at a time reaches it.
std::mutex& MtpLibraryLock()
{
    // Separate from the camera library's lock, so a phone and a camera can be read at the same
    // time.
    static std::mutex lock;
    return lock;
}

// LIBMTP_Init has to run before other calls into the library; both entry functions below come
// through here first, and the flag makes it run once.
void EnsureMtpLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { LIBMTP_Init(); });
}

// Vendor "A" and product "B" give "A B", a product alone gives "B", and neither gives "MTP", so
// the text is never empty.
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

// Carries the caller's function through the library's untyped data pointer. It lives on Download's
// stack, which is enough because the transfer ends before Download returns.
struct MtpProgressCall {
    const std::function<bool(std::uint64_t)>* progress = nullptr;
};

// Called by the library during the transfer, with MtpLibraryLock() held by Download. The progress
// function must therefore not list, delete or detect phones, as the lock is not recursive. Without
// a progress function the answer is 0 and the transfer runs on.
int OnMtpProgress(std::uint64_t const sent, std::uint64_t const /*total*/, void const* data)
{
    const auto* call = static_cast<const MtpProgressCall*>(data);
    // A non-zero answer stops the transfer.
    return call->progress != nullptr && *call->progress && !(*call->progress)(sent) ? 1 : 0;
}

} // namespace

/// An opened phone with the object ids of its last listing; its calls into the library hold the
/// library's lock.
class MtpPhone final : public IDeviceSession {
public:
    // Takes over the handle, which the destructor releases.
    explicit MtpPhone(LIBMTP_mtpdevice_t* device) : m_device(device) {}
    ~MtpPhone() override
    {
        std::lock_guard lock(MtpLibraryLock());
        LIBMTP_Release_Device(m_device);
    }
    bool ListObjects(std::vector<DeviceObject>& objects, const std::function<bool()>& cancel) override;
    bool Download(const DeviceObject& object, const std::string& target,
                  const std::function<bool(std::uint64_t)>& progress, bool durable) override;
    bool Thumbnail(const DeviceObject& object, std::vector<std::uint8_t>& data) override;
    bool Delete(const DeviceObject& object) override;

private:
    /// The object id of a listed file; 0 when it was not listed.
    std::uint32_t IdOf(const DeviceObject& object) const;
    LIBMTP_mtpdevice_t* m_device;
    // Path to object id, filled by ListObjects. The device is addressed by id while callers hold
    // only folder and name, so this map links the two.
    std::map<std::string, std::uint32_t> m_ids;
};

std::vector<MtpDeviceInfo> DetectMtpPhones()
{
    std::lock_guard lock(MtpLibraryLock());
    EnsureMtpLibrary();
    std::vector<MtpDeviceInfo> found;
    LIBMTP_raw_device_t* raw = nullptr;
    int count = 0;
    if (LIBMTP_Detect_Raw_Devices(&raw, &count) == LIBMTP_ERROR_NONE && raw != nullptr)
        for (int i = 0; i < count; ++i)
            found.push_back({raw[i].bus_location, raw[i].devnum, MtpDescriptionOf(raw[i])});
    // The array is allocated by the library and freed by the caller. Every path comes here, and
    // freeing null does nothing.
    std::free(raw);
    return found;
}

std::unique_ptr<IDeviceSession> OpenMtpPhone(const MtpDeviceInfo& device, MtpDeviceInfo& opened)
{
    std::lock_guard lock(MtpLibraryLock());
    EnsureMtpLibrary();
    // Detected anew because opening needs the library's raw record, while MtpDeviceInfo keeps only
    // bus and device number. A phone that has since moved to another number is not matched.
    LIBMTP_raw_device_t* raw = nullptr;
    int count = 0;
    std::unique_ptr<IDeviceSession> session;
    if (LIBMTP_Detect_Raw_Devices(&raw, &count) == LIBMTP_ERROR_NONE && raw != nullptr) {
        for (int i = 0; i < count && !session; ++i) {
            if (raw[i].bus_location != device.busLocation || raw[i].devnum != device.devnum)
                continue;
            // Uncached, so the open does not read the phone's whole object tree; folders are then
            // asked for one at a time in ListObjects.
            if (LIBMTP_mtpdevice_t* handle = LIBMTP_Open_Raw_Device_Uncached(&raw[i])) {
                session = std::make_unique<MtpPhone>(handle);
                // Written only after a successful open; otherwise opened stays as the caller
                // passed it.
                opened = {device.busLocation, device.devnum, MtpDescriptionOf(raw[i])};
            }
        }
    }
    std::free(raw);
    return session;
}

bool MtpPhone::ListObjects(std::vector<DeviceObject>& objects, const std::function<bool()>& cancel)
{
    std::lock_guard lock(MtpLibraryLock());
    // Ids from an earlier listing must go first: the walk takes a path already in the map for a
    // duplicate and would leave its file out. If the listing then fails, earlier objects can no
    // longer be downloaded or deleted until a new listing succeeds.
    m_ids.clear();
    LIBMTP_mtpdevice_t* device = m_device;
    // Fills device->storage, which the loop below reads.
    if (LIBMTP_Get_Storage(device, LIBMTP_STORAGE_SORTBY_NOTSORTED) != 0) {
        LIBMTP_Clear_Errorstack(device);
        return false;
    }
    std::vector<std::uint32_t> storages;
    for (LIBMTP_devicestorage_t* storage = device->storage; storage != nullptr; storage = storage->next)
        storages.push_back(storage->id);
    // Runs under the lock taken above, as the walk is finished before this function returns.
    const auto list = [device](std::uint32_t storage, std::uint32_t parent) {
        std::vector<MtpListedObject> listed;
        LIBMTP_file_t* files = LIBMTP_Get_Files_And_Folders(device, storage, parent);
        while (files != nullptr) {
            // Read before the entry is destroyed, since the link goes with it.
            LIBMTP_file_t* next = files->next;
            // A missing name becomes an empty one, which IsSafeObjectName refuses, so the walk
            // drops the entry.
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

std::uint32_t MtpPhone::IdOf(const DeviceObject& object) const
{
    // Must build the key just as WalkMtpObjects does: folder "/store_00010001/DCIM" and name
    // "a.jpg" look up "/store_00010001/DCIM/a.jpg".
    const auto found = m_ids.find(object.folder + "/" + object.name);
    return found != m_ids.end() ? found->second : 0;
}

bool MtpPhone::Download(const DeviceObject& object, const std::string& target,
                        const std::function<bool(std::uint64_t)>& progress, bool durable)
{
    // Only objects from this session's last listing have an id; for others the call ends before a
    // file is created.
    const std::uint32_t id = IdOf(object);
    if (id == 0 || !IsSafeObjectName(object.name))
        return false;
    const int fd = CreateDownloadFile(target);
    if (fd < 0)
        return false;
    bool ok = false;
    {
        std::lock_guard lock(MtpLibraryLock());
        MtpProgressCall call{&progress};
        // The library writes to fd but leaves it open, so no duplicate is needed as for cameras;
        // KeepDownloadedFile closes it.
        ok = LIBMTP_Get_File_To_File_Descriptor(m_device, id, fd, OnMtpProgress, &call) == 0;
        LIBMTP_Clear_Errorstack(m_device);
    }
    // No last report: progress was already called during the transfer, where a false answer
    // stopped it and made ok false.
    return KeepDownloadedFile(fd, target, object, ok, durable, nullptr);
}

bool MtpPhone::Thumbnail(const DeviceObject& object, std::vector<std::uint8_t>& data)
{
    data.clear();
    const std::uint32_t id = IdOf(object);
    if (id == 0)
        return false;
    std::lock_guard lock(MtpLibraryLock());
    unsigned char* bytes = nullptr;
    unsigned int size = 0;
    bool ok = LIBMTP_Get_Thumbnail(m_device, id, &bytes, &size) == 0 && bytes != nullptr;
    // The size a device gives is checked before anything is copied.
    ok = ok && size > 0 && static_cast<std::uint64_t>(size) <= kMaxThumbnailBytes;
    if (ok)
        data.assign(bytes, bytes + size);
    // The buffer is the caller's to free, also when the thumbnail was refused for its size.
    std::free(bytes);
    LIBMTP_Clear_Errorstack(m_device);
    return ok;
}

bool MtpPhone::Delete(const DeviceObject& object)
{
    const std::uint32_t id = IdOf(object);
    if (id == 0)
        return false;
    std::lock_guard lock(MtpLibraryLock());
    const bool ok = LIBMTP_Delete_Object(m_device, id) == 0;
    LIBMTP_Clear_Errorstack(m_device);
    // The id is forgotten only when the phone confirmed the deletion, so a failed one can be tried
    // again without a new listing.
    if (ok)
        m_ids.erase(object.folder + "/" + object.name);
    return ok;
}

} // namespace orquil::devices
