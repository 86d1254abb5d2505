#include "import/dialog/ImportCommands.h"

#include "import/CImportBackgroundTask.h"
#include "import/CImportFileList.h"
#include "import/ImportSourceSelection.h"
#include "import/dialog/CImportDialog.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>

namespace orquil::importdialog {

namespace commanddetail {
namespace {
constexpr UINT IDS_COMMAND_CAPTION = 2;
constexpr UINT IDS_CHOOSE_SOURCE = 21721;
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
        return SelectImportSource(kind, path, sourceName, nullptr, choices);
    };
    steps.prepare = [&](std::uint32_t kind, const std::u16string& path) {
        // Cameras and phones need the device list, which this road does not offer yet.
        if (kind == kImportSourceDevice)
            return IDCANCEL;
        session = std::make_shared<CImportSession>(path, kind);
        session->sourceRoot = path;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        auto list = std::make_unique<CImportFileList>(session.get());
        QApplication::restoreOverrideCursor();
        session->SetFileList(std::move(list));
        return session->IsCancelled() ? IDCANCEL : IDOK;
    };
    steps.runDialog = [&] {
        CImportDialog dialog(session, context, context.owner);
        dialog.exec();
    };
    return orquil::import::OpenImportDialog(sourceKind, sourcePath, steps);
}

} // namespace orquil::importdialog
