/*
 * Presents the files on a camera or phone to the import as a list of rows. Controllers wrap the
 * connected device and do the listing, copying, deleting and thumbnails, while the list filters
 * and sorts the objects once, at construction, and afterwards addresses them by row number. Names
 * and paths come from the device until ReplaceItemPath gives a row a local path; the file class
 * keeps following the device name. The list uses its session pointer without a check, so the
 * session must be valid and outlive it.
 */
#include "import/CDeviceFileList.h"

#include "import/CImportFileList.h"
#include "import/CImportSession.h"
#include "import/ImportNaming.h"
#include "import/ImportTypes.h"

#include <QString>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;
using orquil::devices::DeviceObject;

namespace {

// Device strings are read as UTF-8, which is what QString::fromStdString expects.
std::u16string U16(const std::string& text) { return QString::fromStdString(text).toStdU16String(); }

std::u16string DevicePath(const DeviceObject& object)
{
    // The root folder already ends in a slash, so it is handled apart: "/" and "a.jpg" give
    // "/a.jpg" rather than "//a.jpg".
    return U16(object.folder == "/" ? "/" + object.name : object.folder + "/" + object.name);
}

ImportFileClass ClassOf(const DeviceObject& object) { return ClassifyImportFile(U16(object.name)); }

} // namespace

// ---- The camera controller ----

CCameraImportController::CCameraImportController(std::unique_ptr<orquil::devices::CameraDevice> camera)
    : m_camera(std::move(camera))
{
}

std::u16string CCameraImportController::GetDescription()
{
    // A controller built without a device answers with empty text or false throughout.
    return m_camera ? U16(m_camera->Info().model) : std::u16string();
}

bool CCameraImportController::ListObjects(std::vector<DeviceObject>& objects)
{
    return m_camera && m_camera->ListObjects(objects);
}

bool CCameraImportController::TransferToFile(const DeviceObject& object, const std::u16string& target,
                                             const ImportCopyProgress& progress)
{
    // The durable flag is state kept between calls: CopyItemTo sets it before each transfer, and
    // the download receives whatever was set last.
    return m_camera && m_camera->Download(object, fs::path(target).string(), progress, m_durable);
}

bool CCameraImportController::DeleteObject(const DeviceObject& object) { return m_camera && m_camera->Delete(object); }

bool CCameraImportController::GetThumbnail(const DeviceObject& object, std::vector<std::uint8_t>& data)
{
    return m_camera && m_camera->Thumbnail(object, data);
}

#if defined(ORQUIL_HAVE_MTP)
CMtpImportController::CMtpImportController(std::unique_ptr<orquil::devices::MtpDevice> device)
    : m_device(std::move(device))
{
}

std::u16string CMtpImportController::GetDescription()
{
    return m_device ? U16(m_device->Info().description) : std::u16string();
}

bool CMtpImportController::ListObjects(std::vector<DeviceObject>& objects)
{
    return m_device && m_device->ListObjects(objects);
}

bool CMtpImportController::TransferToFile(const DeviceObject& object, const std::u16string& target,
                                          const ImportCopyProgress& progress)
{
    return m_device && m_device->Download(object, fs::path(target).string(), progress, m_durable);
}

bool CMtpImportController::DeleteObject(const DeviceObject& object) { return m_device && m_device->Delete(object); }

bool CMtpImportController::GetThumbnail(const DeviceObject& object, std::vector<std::uint8_t>& data)
{
    return m_device && m_device->Thumbnail(object, data);
}
#endif

// ---- The list ----

bool CDeviceFileList::IsOffered(const DeviceObject& object)
{
    // Only files the import knows, with names that are safe as local names.
    if (!orquil::devices::IsSafeObjectName(object.name) || ClassOf(object) == ImportFileClass::None)
        return false;
    // A size no card or phone holds is a garbled answer: the object is left out.
    return !(object.hasSize && object.size > kMaxDeviceObjectBytes);
}

int CDeviceFileList::CountOffered(IImportController& controller)
{
    std::vector<DeviceObject> objects;
    // A listing that fails counts as nothing to offer, even if some objects had already arrived.
    if (!controller.ListObjects(objects))
        return 0;
    return static_cast<int>(std::count_if(objects.begin(), objects.end(), &IsOffered));
}

CDeviceFileList::CDeviceFileList(CImportSession* session, std::shared_ptr<IImportController> controller)
    : m_session(session), m_controller(std::move(controller))
{
    std::vector<DeviceObject> objects;
    if (m_controller)
        m_controller->ListObjects(objects);
    // The same order as a card's files: the counter of a rename template follows it.
    std::stable_sort(objects.begin(), objects.end(), [](const DeviceObject& a, const DeviceObject& b) {
        return ImportNameBefore(U16(a.name), U16(b.name));
    });
    for (DeviceObject& object : objects) {
        if (!IsOffered(object))
            continue;
        Row row;
        // Turns seconds since 1970 into the 100-nanosecond ticks since 1601 that FILETIME holds;
        // 11644473600 is the number of seconds between the two. A time of 0 becomes
        // 116444736000000000 ticks, and a negative time is treated as 0.
        const std::uint64_t ticks =
            (static_cast<std::uint64_t>(std::max<std::int64_t>(object.mtime, 0)) + 11644473600ULL) * 10000000ULL;
        row.modified = FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
        // Moved only after IsOffered has read the name; from here on the row owns the object.
        row.object = std::move(object);
        row.metadata = std::make_unique<CImportFileMetadata>(session);
        m_rows.push_back(std::move(row));
    }
}

std::u16string CDeviceFileList::GetItemPath(int row)
{
    if (!InRange(row))
        return {};
    // An empty local path marks a row whose file is still known only by its place on the device.
    return m_rows[row].localPath.empty() ? DevicePath(m_rows[row].object) : m_rows[row].localPath;
}

std::u16string CDeviceFileList::GetItemFileName(int row)
{
    if (!InRange(row))
        return {};
    return m_rows[row].localPath.empty() ? U16(m_rows[row].object.name)
                                         : orquil::import::FileNameOf(m_rows[row].localPath);
}

bool CDeviceFileList::IsItemRaw(int row) { return InRange(row) && ClassOf(m_rows[row].object) == ImportFileClass::Raw; }
bool CDeviceFileList::IsItemJpeg(int row) { return InRange(row) && ClassOf(m_rows[row].object) == ImportFileClass::Jpeg; }

bool CDeviceFileList::IsItemMedia(int row)
{
    // A row out of range is given the class None, which matches neither kind and so yields false.
    const ImportFileClass kind = InRange(row) ? ClassOf(m_rows[row].object) : ImportFileClass::None;
    return kind == ImportFileClass::Video || kind == ImportFileClass::Audio;
}

bool CDeviceFileList::IsItemImage(int row)
{
    const ImportFileClass kind = InRange(row) ? ClassOf(m_rows[row].object) : ImportFileClass::None;
    // JPEG and raw files count as images too, so IsItemJpeg or IsItemRaw can be true for the same
    // row.
    return kind == ImportFileClass::Jpeg || kind == ImportFileClass::Image || kind == ImportFileClass::Raw;
}

bool CDeviceFileList::GetItemModificationTime(int row, FILETIME& time)
{
    if (!InRange(row))
        return false;
    time = m_rows[row].modified;
    return true;
}

void CDeviceFileList::SetItemModificationTime(int row, const FILETIME& time)
{
    if (!InRange(row))
        return;
    // Changes the row alone; nothing is sent to the device.
    m_rows[row].modified = time;
    m_rows[row].timeOverridden = true;
}

bool CDeviceFileList::GetItemTargetName(int row, const std::u16string& templateText, int sequence, std::u16string& name)
{
    if (!InRange(row))
        return false;
    const std::u16string fileName = GetItemFileName(row);
    // Videos and sound files can keep their own names: "clip.mov" then yields "clip", and neither
    // the template nor the sequence number is used.
    if (IsItemMedia(row) && m_session->keepMediaNames) {
        name = orquil::import::WithoutExtension(fileName);
        return true;
    }
    name = orquil::import::ExpandRenameTemplate(templateText, fileName, sequence, NameTokensFor(GetItemPath(row)));
    return true;
}

bool CDeviceFileList::CopyItemTo(int row, std::u16string& target, const ImportCopyProgress& progress)
{
    if (!InRange(row) || !m_controller)
        return false;
    const DeviceObject& object = m_rows[row].object;
    std::error_code error;
    // symlink_status looks at the link itself, so a link whose target is gone also counts as an
    // existing file.
    if (fs::exists(fs::symlink_status(fs::path(target), error)))
        return false; // never over an existing file
    // Must come before the transfer. When the sources are to be deleted afterwards, the copy will
    // be the only one left, so the durable mode is tied to that setting.
    m_controller->SetDurable(m_session->deleteSources);
    if (!m_controller->TransferToFile(object, target, progress)) {
        // Reusing the error code here is harmless, because false is returned whatever the removal
        // reports.
        fs::remove(fs::path(target), error);
        return false;
    }
    // A cut transfer is no import: the partial file goes and the device keeps its copy.
    const std::uintmax_t size = fs::file_size(fs::path(target), error);
    // If the device gave 5000 bytes and 4096 arrived, the copy is discarded. Without a stated
    // size, it is enough that the file exists and its size can be read.
    if (error || (object.hasSize && size != object.size)) {
        fs::remove(fs::path(target), error);
        return false;
    }
    return true;
}

bool CDeviceFileList::DeleteItems(const std::vector<int>& rows)
{
    for (int row : rows) {
        // Invalid row numbers are passed over and do not count as failures.
        if (!InRange(row))
            continue;
        // The first failure ends the loop, and objects deleted before it stay deleted. Rows are
        // not removed from the list, so row numbers keep their meaning after this call.
        if (!m_controller || !m_controller->DeleteObject(m_rows[row].object)) {
            m_session->AddError(orquil::import::FormatImportMessage(IDS_IMPORT_SOURCE_NOT_DELETED,
                                                                    {DevicePath(m_rows[row].object)}));
            return false;
        }
    }
    return true;
}

// The row keeps ownership, so the pointer must not be deleted or used after the list is gone.
CImportFileMetadata* CDeviceFileList::GetItemMetadata(int row) { return InRange(row) ? m_rows[row].metadata.get() : nullptr; }

void CDeviceFileList::ReplaceItemPath(int row, const std::u16string& path)
{
    if (InRange(row))
        m_rows[row].localPath = path;
}

void CDeviceFileList::SetItemChecked(int row, bool on)
{
    // An unchanged state returns early and spares the session a needless round of pairing.
    if (!InRange(row) || m_rows[row].checked == on)
        return;
    // Stored before the session is called, so anything that asks this list during the pairing sees
    // the new state.
    m_rows[row].checked = on;
    if (on)
        m_session->PairItems();
    else
        m_session->UnpairItem(row);
}

void CDeviceFileList::CheckAll(bool on)
{
    // Sets the flags directly instead of through SetItemChecked, so the session is called once for
    // the whole list rather than once per row.
    for (Row& row : m_rows)
        row.checked = on;
    m_session->BuildRawJpegPairs();
}

bool CDeviceFileList::GetItemThumbnail(int row, std::vector<std::uint8_t>& data)
{
    // The thumbnail is asked for by device object, even when the row already has a local path.
    return InRange(row) && m_controller && m_controller->GetThumbnail(m_rows[row].object, data);
}
