#include "import/dialog/ImportCommands.h"

#include "import/CImportBackgroundTask.h"
#include "import/CImportFileList.h"
#include "import/ImportSourceSelection.h"
#include "import/dialog/CImportDialog.h"
#include "import/dialog/CImportPrepareDlg.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#if defined(ORQUIL_IMPORT_DEVICES)
#include "import/CDeviceFileList.h"
#include "platform/base/Text.h"
#endif

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>

namespace orquil::importdialog {

namespace commanddetail {
namespace {
constexpr UINT IDS_COMMAND_CAPTION = 2;
constexpr UINT IDS_CHOOSE_SOURCE = 21721;
#if defined(ORQUIL_IMPORT_DEVICES)
/// The cameras and phones the camera library finds; a device is named by its model, and its
/// identifier carries the model and the port.
class CameraDeviceSource final : public IImportDeviceSource {
public:
    void EnumerateDevices(const std::vector<std::u16string>& /*volumeNames*/) override
    {
        m_devices.clear();
        for (const orquil::devices::DeviceInfo& device : orquil::devices::CameraDevice::Detect()) {
            // A folder camera stands for a mounted card, which the volumes offer already.
            if (device.port.rfind("disk:", 0) == 0)
                continue;
            m_devices.push_back(device);
        }
    }
    std::vector<ImportDeviceInfo> GetDevices() override
    {
        std::vector<ImportDeviceInfo> devices;
        for (const orquil::devices::DeviceInfo& device : m_devices)
            devices.push_back({orquil::text::Utf8ToUtf16(device.model + "\n" + device.port),
                               orquil::text::Utf8ToUtf16(device.model)});
        return devices;
    }
    int CountObjects(const ImportDeviceInfo& device) override
    {
        std::unique_ptr<orquil::devices::CameraDevice> camera = OpenDevice(device.objectId);
        std::vector<orquil::devices::DeviceObject> objects;
        if (camera == nullptr || !camera->ListObjects(objects))
            return 0;
        return static_cast<int>(objects.size());
    }

    static std::unique_ptr<orquil::devices::CameraDevice> OpenDevice(const std::u16string& objectId)
    {
        const std::string id = orquil::text::Utf16ToUtf8(objectId);
        const std::size_t split = id.find('\n');
        if (split == std::string::npos)
            return nullptr;
        return orquil::devices::CameraDevice::Open({id.substr(0, split), id.substr(split + 1)});
    }

private:
    std::vector<orquil::devices::DeviceInfo> m_devices;
};
#endif

} // namespace
} // namespace commanddetail
using namespace commanddetail;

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

int RunImportCommand(const ImportDialogContext& context, std::uint32_t sourceKind, const std::u16string* sourcePath)
{
    ImportSessionPtr session;
    orquil::import::ImportDialogSteps steps;
    std::u16string sourceName;
    steps.selectSource = [&](std::uint32_t& kind, std::u16string& path) {
        ImportSourceChoices choices;
        choices.browseFolder = [&](std::u16string& folder) {
            const QString chosen = QFileDialog::getExistingDirectory(
                context.owner, QString::fromStdU16String(orquil::lang::LoadString(IDS_CHOOSE_SOURCE)));
            if (chosen.isEmpty())
                return false;
            folder = QDir::toNativeSeparators(chosen).toStdU16String();
            return true;
        };
        choices.choose = [&](const std::vector<ImportSourceCandidate>& candidates) {
            QStringList names;
            for (const ImportSourceCandidate& candidate : candidates)
                names << QString::fromStdU16String(candidate.name);
            bool ok = false;
            const QString picked = QInputDialog::getItem(
                context.owner, QString::fromStdU16String(orquil::lang::LoadString(IDS_COMMAND_CAPTION)),
                QString::fromStdU16String(orquil::lang::LoadString(IDS_CHOOSE_SOURCE)), names, 0, false, &ok);
            return ok ? static_cast<int>(names.indexOf(picked)) : -1;
        };
        choices.nothingFound = [&] {
            const std::u16string text = orquil::lang::LoadString(IDS_IMPORT_NO_SOURCE);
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
                std::unique_ptr<orquil::devices::CameraDevice> camera = CameraDeviceSource::OpenDevice(path);
                auto prepared = std::make_shared<CImportSession>(sourceName.empty() ? path : sourceName, kind);
                dialog.SetSession(prepared);
                if (camera == nullptr) {
                    prepared->Cancel();
                    return;
                }
                prepared->SetFileList(std::make_unique<CDeviceFileList>(
                    prepared.get(), std::make_shared<CCameraImportController>(std::move(camera))));
                session = prepared;
#endif
                return;
            }
            auto prepared = std::make_shared<CImportSession>(path, kind);
            prepared->sourceRoot = path;
            dialog.SetSession(prepared);
            prepared->SetFileList(std::make_unique<CImportFileList>(prepared.get()));
            session = prepared;
        });
        return wait.Run() == IDOK && session ? IDOK : IDCANCEL;
    };
    steps.runDialog = [&] {
        CImportDialog dialog(session, context, context.owner);
        dialog.exec();
    };
    return orquil::import::OpenImportDialog(sourceKind, sourcePath, steps);
}

} // namespace orquil::importdialog
