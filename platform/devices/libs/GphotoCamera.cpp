// The PTP/MTP camera library behind the device module's cameras (DeviceLibraries.h).

#include "platform/devices/libs/DeviceSessions.h"

#include <gphoto2/gphoto2.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace orquil::devices {

namespace {

/// The library keeps process-wide driver lists; one session at a time touches a camera.
std::mutex& LibraryLock()
{
    // The functions below take this lock before they first reach Lists(), so the mutex is
    // constructed earlier and is still there when the destructor of the lists locks it at exit. It
    // is not recursive: code that already holds it must not call a GphotoCamera method or
    // DetectGphotoCameras().
    static std::mutex lock;
    return lock;
}

constexpr int kMaxFolderDepth = 32;

/// The driver and port lists, read once for the life of the program under LibraryLock(): reading
/// the drivers loads every one of them to ask for its models, the largest part of an open. The
/// camera copies what it takes from them.
struct GphotoLists {
    // Null until a load succeeds, then kept until exit.
    CameraAbilitiesList* abilities = nullptr;
    GPPortInfoList* ports = nullptr;

    ~GphotoLists()
    {
        std::lock_guard lock(LibraryLock());
        FreePorts();
        if (abilities)
            gp_abilities_list_free(abilities);
        abilities = nullptr;
    }

    // Leaves ports null, which tells LookUpPort to read the list again.
    void FreePorts()
    {
        if (ports)
            gp_port_info_list_free(ports);
        ports = nullptr;
    }
};

GphotoLists& Lists()
{
    static GphotoLists lists;
    return lists;
}

CameraAbilitiesList* LoadedAbilities(GPContext* context)
{
    GphotoLists& lists = Lists();
    if (lists.abilities)
        return lists.abilities;
    // Filled through a local pointer, so the shared list is set only after a full load. A failed
    // load is freed and not remembered, and the next call tries again.
    CameraAbilitiesList* loaded = nullptr;
    if (gp_abilities_list_new(&loaded) != GP_OK)
        return nullptr;
    if (gp_abilities_list_load(loaded, context) < GP_OK) {
        gp_abilities_list_free(loaded);
        return nullptr;
    }
    lists.abilities = loaded;
    return loaded;
}

/// A freshly read port list, or null.
GPPortInfoList* ReadPorts()
{
    GPPortInfoList* ports = nullptr;
    if (gp_port_info_list_new(&ports) != GP_OK)
        return nullptr;
    if (gp_port_info_list_load(ports) < GP_OK) {
        gp_port_info_list_free(ports);
        return nullptr;
    }
    return ports;
}

/// The port at path: generic entries match any USB, disk, serial or network path, so the kept list
/// serves a camera plugged in since it was read; a kind listed only device by device is read again.
bool LookUpPort(const std::string& path, GPPortInfo& info)
{
    GphotoLists& lists = Lists();
    // Set once this call has read the list itself, which bounds the loop to two lookups. A path
    // missing from a kept list frees it, reads a new one and looks again; a path missing from that
    // one ends the call with false.
    bool fresh = false;
    while (true) {
        if (!lists.ports) {
            lists.ports = ReadPorts();
            fresh = true;
        }
        if (!lists.ports)
            return false;
        const int port = gp_port_info_list_lookup_path(lists.ports, path.c_str());
        // A negative index is the library's error code for no match, so 0 is a valid entry.
        if (port >= 0)
            return gp_port_info_list_get_info(lists.ports, port, &info) == GP_OK;
        if (fresh)
            return false;
        lists.FreePorts();
    }
}

} // namespace

// Owns the library handles of one camera. The context goes last because gp_camera_exit still uses
// it. The destructor takes no lock, so whoever destroys a CameraState must hold LibraryLock().
struct CameraState {
    GPContext* context = nullptr;
    Camera* camera = nullptr;

    ~CameraState()
    {
        if (camera) {
            gp_camera_exit(camera, context);
            gp_camera_unref(camera);
        }
        if (context)
            gp_context_unref(context);
    }
};

/// An opened camera; its calls into the library hold the library's lock.
class GphotoCamera final : public IDeviceSession {
public:
    explicit GphotoCamera(std::unique_ptr<CameraState> state) : m_state(std::move(state)) {}
    ~GphotoCamera() override
    {
        std::lock_guard lock(LibraryLock());
        // Reset by hand while the lock is held: left to the member's own destruction, it would run
        // after this body, when the lock is already released.
        m_state.reset();
    }
    bool ListObjects(std::vector<DeviceObject>& objects, const std::function<bool()>& cancel) override;
    bool Download(const DeviceObject& object, const std::string& target,
                  const std::function<bool(std::uint64_t)>& progress, bool durable) override;
    bool Thumbnail(const DeviceObject& object, std::vector<std::uint8_t>& data) override;
    bool Delete(const DeviceObject& object) override;

private:
    bool ListFolder(const std::string& folder, std::vector<DeviceObject>& objects, const std::function<bool()>& cancel,
                    int depth);
    std::unique_ptr<CameraState> m_state;
};

std::vector<DeviceInfo> DetectGphotoCameras()
{
    std::lock_guard lock(LibraryLock());
    std::vector<DeviceInfo> found;
    GPContext* context = gp_context_new();
    CameraAbilitiesList* drivers = LoadedAbilities(context);
    // The ports are read afresh: they list the devices plugged in now, and the opens keep them.
    if (GPPortInfoList* ports = drivers ? ReadPorts() : nullptr) {
        // The kept list is replaced and the new one now belongs to Lists(), so nothing in this
        // function frees it.
        Lists().FreePorts();
        Lists().ports = ports;
        CameraList* list = nullptr;
        if (gp_list_new(&list) == GP_OK) {
            if (gp_abilities_list_detect(drivers, ports, list, context) >= GP_OK) {
                const int count = gp_list_count(list);
                for (int i = 0; i < count; ++i) {
                    // Both pointers belong to the list; push_back copies the text into strings
                    // before gp_list_free.
                    const char* model = nullptr;
                    const char* port = nullptr;
                    // "usb:" alone is the generic entry, no camera of its own.
                    if (gp_list_get_name(list, i, &model) == GP_OK && gp_list_get_value(list, i, &port) == GP_OK &&
                        model && port && std::strcmp(port, "usb:") != 0)
                        found.push_back({model, port});
                }
            }
            gp_list_free(list);
        }
    }
    gp_context_unref(context);
    return found;
}

std::unique_ptr<IDeviceSession> OpenGphotoCamera(const DeviceInfo& device)
{
    // Declared before state, so on each early return the half-built CameraState is destroyed
    // first, while the lock is still held.
    std::lock_guard lock(LibraryLock());
    auto state = std::make_unique<CameraState>();
    state->context = gp_context_new();
    if (gp_camera_new(&state->camera) != GP_OK)
        return nullptr;
    CameraAbilitiesList* drivers = LoadedAbilities(state->context);
    // The driver is found by its model name, so device.model must be spelled as the driver list
    // has it, as the names from DetectGphotoCameras() are. Without a driver list the -1 takes the
    // same failure path as an unknown model.
    const int model = drivers ? gp_abilities_list_lookup_model(drivers, device.model.c_str()) : -1;
    CameraAbilities abilities{};
    if (model < 0 || gp_abilities_list_get_abilities(drivers, model, &abilities) != GP_OK ||
        gp_camera_set_abilities(state->camera, abilities) != GP_OK)
        return nullptr;
    GPPortInfo info{};
    if (!LookUpPort(device.port, info) || gp_camera_set_port_info(state->camera, info) != GP_OK)
        return nullptr;
    // Driver and port must be set before this: gp_camera_init makes the connection, and without a
    // chosen model it would look for a camera by itself.
    if (gp_camera_init(state->camera, state->context) != GP_OK)
        return nullptr;
    return std::make_unique<GphotoCamera>(std::move(state));
}

// Lists the files of one folder, then goes down into its subfolders. The caller holds
// LibraryLock(), which is why nothing here locks. False means that this folder or one below it
// failed, was too deep or was cancelled; files found until then stay in objects.
bool GphotoCamera::ListFolder(const std::string& folder, std::vector<DeviceObject>& objects,
                              const std::function<bool()>& cancel, int depth)
{
    // The root is depth 0. Unlike the phone walk, going past the limit makes the whole listing
    // return false, though sibling folders are still read.
    if (depth > kMaxFolderDepth || (cancel && cancel()))
        return false;
    CameraList* files = nullptr;
    if (gp_list_new(&files) != GP_OK)
        return false;
    bool ok = gp_camera_folder_list_files(m_state->camera, folder.c_str(), files, m_state->context) >= GP_OK;
    const int fileCount = ok ? gp_list_count(files) : 0;
    for (int i = 0; i < fileCount; ++i) {
        const char* name = nullptr;
        if (gp_list_get_name(files, i, &name) != GP_OK || name == nullptr || !IsSafeObjectName(name))
            continue;
        DeviceObject object;
        object.folder = folder;
        object.name = name;
        CameraFileInfo info{};
        // A file whose details cannot be read is still listed with the defaults: no size, time 0,
        // deletable. Its download then accepts whatever length arrives.
        if (gp_camera_file_get_info(m_state->camera, folder.c_str(), name, &info, m_state->context) == GP_OK) {
            // The fields bits say which values the driver filled in; a value without its bit means
            // nothing. A size of 0 with the bit set is a real empty file.
            if (info.file.fields & GP_FILE_INFO_SIZE) {
                object.size = info.file.size;
                object.hasSize = true;
            }
            if (info.file.fields & GP_FILE_INFO_MTIME)
                object.mtime = static_cast<std::int64_t>(info.file.mtime);
            if (info.file.fields & GP_FILE_INFO_PERMISSIONS)
                object.deletable = (info.file.permissions & GP_FILE_PERM_DELETE) != 0;
        }
        objects.push_back(std::move(object));
    }
    gp_list_free(files);
    if (!ok)
        return false;
    CameraList* folders = nullptr;
    if (gp_list_new(&folders) != GP_OK)
        return false;
    ok = gp_camera_folder_list_folders(m_state->camera, folder.c_str(), folders, m_state->context) >= GP_OK;
    // The names are copied so that the library's list can be freed before the recursion, and no
    // level keeps one open while its children are walked.
    std::vector<std::string> children;
    const int folderCount = ok ? gp_list_count(folders) : 0;
    for (int i = 0; i < folderCount; ++i) {
        const char* name = nullptr;
        if (gp_list_get_name(folders, i, &name) == GP_OK && name && IsSafeObjectName(name))
            children.emplace_back(name);
    }
    gp_list_free(folders);
    // The recursive call stands left of && so that it runs even after an earlier child failed. The
    // root is special because it already ends in a slash: "/" and "DCIM" give "/DCIM", then
    // "/DCIM/100CANON".
    for (const std::string& child : children)
        ok = ListFolder(folder == "/" ? "/" + child : folder + "/" + child, objects, cancel, depth + 1) && ok;
    return ok;
}

bool GphotoCamera::ListObjects(std::vector<DeviceObject>& objects, const std::function<bool()>& cancel)
{
    // Held for the whole walk, so cancel runs under the lock and must not call back into a camera.
    std::lock_guard lock(LibraryLock());
    return ListFolder("/", objects, cancel, 0);
}

bool GphotoCamera::Download(const DeviceObject& object, const std::string& target,
                            const std::function<bool(std::uint64_t)>& progress, bool durable)
{
    // Refused before the file is created, so there is nothing to remove.
    if (!IsSafeObjectName(object.name))
        return false;
    const int fd = CreateDownloadFile(target);
    if (fd < 0)
        return false;
    bool ok = false;
    {
        // Only the transfer holds the lock. The sync to disk and the progress call happen after
        // this block, so a slow disk does not hold up other cameras.
        std::lock_guard lock(LibraryLock());
        CameraFile* file = nullptr;
        // The library closes the descriptor it is given with the file.
        const int own = ::dup(fd);
        if (own >= 0 && gp_file_new_from_fd(&file, own) == GP_OK) {
            ok = gp_camera_file_get(m_state->camera, object.folder.c_str(), object.name.c_str(), GP_FILE_TYPE_NORMAL,
                                    file, m_state->context) == GP_OK;
            // Drops the only reference, which closes the duplicate.
            gp_file_unref(file);
        } else if (own >= 0) {
            ::close(own);
        }
    }
    // progress is not called during the transfer but once here, with the final size; answering
    // false removes the finished file.
    return KeepDownloadedFile(fd, target, object, ok, durable, &progress);
}

bool GphotoCamera::Thumbnail(const DeviceObject& object, std::vector<std::uint8_t>& data)
{
    // Cleared first, so a false return leaves data empty and not with an earlier picture.
    data.clear();
    std::lock_guard lock(LibraryLock());
    CameraFile* file = nullptr;
    if (gp_file_new(&file) != GP_OK)
        return false;
    bool ok = gp_camera_file_get(m_state->camera, object.folder.c_str(), object.name.c_str(), GP_FILE_TYPE_PREVIEW,
                                 file, m_state->context) == GP_OK;
    // Points into file's own buffer, so the copy must be made before gp_file_unref.
    const char* bytes = nullptr;
    unsigned long size = 0;
    ok = ok && gp_file_get_data_and_size(file, &bytes, &size) == GP_OK && bytes != nullptr;
    // Sizes from a device are checked in 64 bits before anything is allocated.
    ok = ok && size > 0 && static_cast<std::uint64_t>(size) <= kMaxThumbnailBytes;
    if (ok)
        data.assign(reinterpret_cast<const std::uint8_t*>(bytes), reinterpret_cast<const std::uint8_t*>(bytes) + size);
    gp_file_unref(file);
    return ok;
}

bool GphotoCamera::Delete(const DeviceObject& object)
{
    std::lock_guard lock(LibraryLock());
    // The deletable flag is not looked at here; the result is the library's answer alone.
    return gp_camera_file_delete(m_state->camera, object.folder.c_str(), object.name.c_str(), m_state->context) ==
           GP_OK;
}

} // namespace orquil::devices
