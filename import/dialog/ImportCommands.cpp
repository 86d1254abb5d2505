/*
 * Carries an import command from the choice of a source to the import dialog. RunImportCommand
 * hands OpenImportDialog three steps: choosing the source, listing it on a worker behind a wait
 * window, and showing the dialog. The steps share a session and a source name held as locals of
 * that call, so choosing feeds preparing and preparing feeds the dialog. Cameras and phones travel
 * as text identifiers that OpenController takes apart again, so writer and reader must keep one
 * format. The last folder chosen is kept in the registry and opens the next folder chooser.
 */
#include "import/dialog/ImportCommands.h"

#include "core/RegistrySettings.h"
#include "filemodel/data/CDataManager.h"
#include "import/CImportBackgroundTask.h"
#include "import/CImportFileList.h"
#include "import/ImportSourceSelection.h"
#include "import/dialog/CImportDialog.h"
#include "import/dialog/CImportPrepareDlg.h"
#include "platform/base/SpecialFolders.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#if defined(ORQUIL_IMPORT_DEVICES)
#include "import/CDeviceFileList.h"
#include "platform/base/Text.h"
#include "platform/devices/DeviceLibraries.h"
#endif

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>

#include <filesystem>
#include <memory>
#include <system_error>

namespace orquil::importdialog {

namespace commanddetail {
namespace {
constexpr UINT IDS_COMMAND_CAPTION = 2;
constexpr UINT IDS_CHOOSE_SOURCE = 21721;
constexpr char16_t kLastSourceFolderValue[] = u"ImportLastSourceFolder";

// The error_code overload turns a failed lookup into false instead of an exception, so a
// remembered folder on a drive that is gone simply does not count.
bool IsFolder(const std::u16string& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(std::filesystem::path(path), error);
}
#if defined(ORQUIL_IMPORT_DEVICES)
// Marks an identifier as an MTP phone: bus 1, device 5 is written "mtp\n1\n5". EnumerateDevices
// and FindMtpImportDevices write it and OpenController strips it, so the three change together.
constexpr char kMtpPrefix[] = "mtp\n";

/// The cameras and phones the camera library finds; where it finds none, the phones the MTP
/// library finds. A device is named by its model, and its identifier carries the library, the
/// model and the port (or the place on the bus).
class CameraDeviceSource final : public IImportDeviceSource {
public:
    void EnumerateDevices(const std::vector<std::u16string>& /*volumeNames*/) override
    {
        // Without this a second enumeration would list the devices twice.
        m_devices.clear();
        for (const orquil::devices::DeviceInfo& device : orquil::devices::CameraDevice::Detect()) {
            // A folder camera stands for a mounted card, which the volumes offer already.
            if (device.port.rfind("disk:", 0) == 0)
                continue;
            m_devices.push_back({orquil::text::Utf8ToUtf16(device.model + "\n" + device.port),
                                 orquil::text::Utf8ToUtf16(device.model)});
        }
#if defined(ORQUIL_HAVE_MTP)
        // Asked after the cameras, so that a phone the camera library has already reported is not
        // offered again through MTP.
        if (m_devices.empty())
            for (const orquil::devices::MtpDeviceInfo& device : orquil::devices::MtpDevice::Detect())
                m_devices.push_back({orquil::text::Utf8ToUtf16(kMtpPrefix + std::to_string(device.busLocation) + "\n" +
                                                               std::to_string(device.devnum)),
                                     orquil::text::Utf8ToUtf16(device.description)});
#endif
    }
    std::vector<ImportDeviceInfo> GetDevices() override { return m_devices; }
    // Opens the device just for the count. One that does not answer gives 0, the same as one with
    // nothing to offer.
    int CountObjects(const ImportDeviceInfo& device) override
    {
        // What the import would list, not every object: contacts and documents are not offered.
        std::shared_ptr<IImportController> controller = OpenController(device.objectId);
        return controller != nullptr ? CDeviceFileList::CountOffered(*controller) : 0;
    }

    /// The controller of the device the identifier names; null when it does not answer.
    static std::shared_ptr<IImportController> OpenController(const std::u16string& objectId)
    {
        const std::string id = orquil::text::Utf16ToUtf8(objectId);
#if defined(ORQUIL_HAVE_MTP)
        // Tested before the camera form: an MTP identifier holds line breaks too and would
        // otherwise be read as a camera of model "mtp".
        if (id.rfind(kMtpPrefix, 0) == 0) {
            // sizeof counts the closing NUL of the array, hence the minus one. "mtp\n1\n5" leaves
            // "1\n5", which splits into bus 1 and device 5.
            const std::string place = id.substr(sizeof(kMtpPrefix) - 1);
            const std::size_t split = place.find('\n');
            if (split == std::string::npos)
                return nullptr;
            orquil::devices::MtpDeviceInfo info;
            // std::stoul throws on text that does not start with a number and on a number too
            // large for its type. Such an identifier is treated like a device that does not
            // answer.
            try {
                info.busLocation = static_cast<std::uint32_t>(std::stoul(place.substr(0, split)));
                info.devnum = static_cast<std::uint8_t>(std::stoul(place.substr(split + 1)));
            } catch (...) {
                return nullptr;
            }
            std::unique_ptr<orquil::devices::MtpDevice> device = orquil::devices::MtpDevice::Open(info);
            return device ? std::make_shared<CMtpImportController>(std::move(device)) : nullptr;
        }
#endif
        // The model ends at the first line break and the rest is the port, in the order
        // EnumerateDevices joined them.
        const std::size_t split = id.find('\n');
        if (split == std::string::npos)
            return nullptr;
        std::unique_ptr<orquil::devices::CameraDevice> camera =
            orquil::devices::CameraDevice::Open({id.substr(0, split), id.substr(split + 1)});
        return camera ? std::make_shared<CCameraImportController>(std::move(camera)) : nullptr;
    }

private:
    std::vector<ImportDeviceInfo> m_devices;
};
#endif

} // namespace
} // namespace commanddetail
using namespace commanddetail;

std::shared_ptr<IImportController> OpenImportDevice(const std::u16string& objectId)
{
#if defined(ORQUIL_IMPORT_DEVICES)
    return CameraDeviceSource::OpenController(objectId);
#else
    (void)objectId;
    return nullptr;
#endif
}

std::vector<std::u16string> FindMtpImportDevices()
{
    std::vector<std::u16string> ids;
#if defined(ORQUIL_IMPORT_DEVICES) && defined(ORQUIL_HAVE_MTP)
    // Asks the MTP library whether or not cameras are connected, unlike EnumerateDevices.
    for (const orquil::devices::MtpDeviceInfo& device : orquil::devices::MtpDevice::Detect())
        ids.push_back(orquil::text::Utf8ToUtf16(kMtpPrefix + std::to_string(device.busLocation) + "\n" +
                                                std::to_string(device.devnum)));
#endif
    return ids;
}

std::uint32_t ImportSourceKindOfCommand(unsigned command)
{
    switch (command) {
    case 2028: return kImportSourceRemovable;
    case 21654: return kImportSourceFolder;
    case 21655:
    case 21656: return kImportSourceDevice;
    default: return 0;
    }
}

std::u16string ImportSourceStartFolder(HKEY root, const std::u16string& keyPath)
{
    {
        CRegistrySettings settings;
        settings.Open(root, keyPath.c_str());
        // The unique_ptr frees the array ReadString returns. A missing value or a folder deleted
        // since then falls through to the defaults below.
        const std::unique_ptr<char16_t[]> last(settings.ReadString(kLastSourceFolderValue));
        if (last && IsFolder(last.get()))
            return last.get();
    }
    for (const orquil::SpecialFolder id : {orquil::SpecialFolder::Pictures, orquil::SpecialFolder::Profile}) {
        const std::u16string folder = orquil::SpecialFolderPath(id).u16string();
        if (IsFolder(folder))
            return folder;
    }
    // An empty start folder leaves it to the folder dialog where to open.
    return {};
}

void RememberImportSourceFolder(HKEY root, const std::u16string& keyPath, const std::u16string& folder)
{
    // An empty folder leaves the stored one in place.
    if (folder.empty())
        return;
    CRegistrySettings settings;
    settings.Open(root, keyPath.c_str());
    settings.WriteString(kLastSourceFolderValue, folder.c_str());
}

int RunImportCommand(const ImportDialogContext& context, std::uint32_t sourceKind, const std::u16string* sourcePath)
{
    // The steps below capture these locals by reference, so they must not be called once this
    // function has returned.
    ImportSessionPtr session;
    orquil::import::ImportDialogSteps steps;
    std::u16string sourceName;
    steps.selectSource = [&](std::uint32_t& kind, std::u16string& path) {
        ImportSourceChoices choices;
        choices.browseFolder = [&](std::u16string& folder) {
            const QString chosen = QFileDialog::getExistingDirectory(
                context.owner, QString::fromStdU16String(orquil::lang::LoadString(IDS_CHOOSE_SOURCE)),
                QString::fromStdU16String(ImportSourceStartFolder(context.registryRoot, context.keyPath)));
            if (chosen.isEmpty())
                return false;
            folder = QDir::toNativeSeparators(chosen).toStdU16String();
            // Stored as soon as the folder is picked, so it is remembered even when the listing or
            // the import is cancelled afterwards.
            RememberImportSourceFolder(context.registryRoot, context.keyPath, folder);
            return true;
        };
        choices.choose = [&](const std::vector<ImportSourceCandidate>& candidates) {
            QStringList names;
            for (const ImportSourceCandidate& candidate : candidates)
                names << QString::fromStdU16String(candidate.name);
            bool ok = false;
            // The list is not editable, so the text returned is one of the names and can be looked
            // up among them; -1 stands for Cancel.
            const QString picked = QInputDialog::getItem(
                context.owner, QString::fromStdU16String(orquil::lang::LoadString(IDS_COMMAND_CAPTION)),
                QString::fromStdU16String(orquil::lang::LoadString(IDS_CHOOSE_SOURCE)), names, 0, false, &ok);
            return ok ? static_cast<int>(names.indexOf(picked)) : -1;
        };
        choices.nothingFound = [&] {
            std::u16string text = orquil::lang::LoadString(IDS_IMPORT_NO_SOURCE);
#if defined(ORQUIL_IMPORT_DEVICES)
            // No camera or phone could be looked for at all: say which file is missing.
            const std::u16string reason = orquil::devices::DeviceLibrariesError();
            if (!reason.empty())
                text += u"\n\nCameras and phones cannot be looked for: the device module could not be opened (" + reason + u").";
#endif
            const std::u16string caption = orquil::lang::LoadString(IDS_COMMAND_CAPTION);
            MessageBoxW(reinterpret_cast<HWND>(context.owner), text.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
        };
#if defined(ORQUIL_IMPORT_DEVICES)
        CameraDeviceSource devices;
        return SelectImportSource(kind, path, sourceName, &devices, choices);
#else
        return SelectImportSource(kind, path, sourceName, nullptr, choices);
#endif
    };
    steps.prepare = [&](std::uint32_t kind, const std::u16string& path) {
        // The source is listed on a worker while the wait shows; Cancel stops the listing.
        CImportPrepareDlg wait(context.owner, [&](CImportPrepareDlg& dialog) {
            if (kind == kImportSourceDevice) {
#if defined(ORQUIL_IMPORT_DEVICES)
                std::shared_ptr<IImportController> controller = CameraDeviceSource::OpenController(path);
                // The name is empty unless the source selection filled it in; the identifier then
                // names the session.
                auto prepared = std::make_shared<CImportSession>(sourceName.empty() ? path : sourceName, kind);
                dialog.SetSession(prepared);
                if (controller == nullptr) {
                    prepared->Cancel();
                    return;
                }
                // The session owns its list, and the list gets a plain pointer back. A shared
                // pointer there would make the two keep each other alive.
                prepared->SetFileList(std::make_unique<CDeviceFileList>(prepared.get(), std::move(controller)));
                session = prepared;
#endif
                return;
            }
            auto prepared = std::make_shared<CImportSession>(path, kind);
            prepared->sourceRoot = path;
            // The wait window gets the session before the list is built, so that Cancel has a
            // session to act on.
            dialog.SetSession(prepared);
            // The data manager's formats and name order decide what is listed and how.
            prepared->SetFileList(context.data ? std::make_unique<CImportFileList>(prepared.get(), context.data->GetFormatHost(),
                                                                                   context.data->IsLogicalSortOn())
                                               : std::make_unique<CImportFileList>(prepared.get()));
            // Assigned last, so a session seen by the later steps already has its file list.
            session = prepared;
        });
        // IDOK alone is not enough: the worker also ends without a session when the device did not
        // answer or the program has no device support.
        return wait.Run() == IDOK && session ? IDOK : IDCANCEL;
    };
    steps.runDialog = [&] {
        // Relies on the prepare step having returned IDOK, which it does just when the session is
        // set.
        CImportDialog dialog(session, context, context.owner);
        dialog.exec();
    };
    return orquil::import::OpenImportDialog(sourceKind, sourcePath, steps);
}

} // namespace orquil::importdialog
