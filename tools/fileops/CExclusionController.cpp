#include "tools/fileops/CExclusionController.h"

#include "shell/options/DefaultExclusions.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/EntryServices.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QAbstractButton>

namespace {

CExclusionController::ConfirmRunner& ConfirmSlot()
{
    static CExclusionController::ConfirmRunner runner;
    return runner;
}

/// The box with its do-not-show-again check box; ticking it leaves only OK.
bool AskWithCheckBox(HWND owner, bool& dontAskAgain)
{
    QMessageBox box(QMessageBox::Question, QString::fromStdU16String(orquil::lang::LoadString(IDS_EXCLUSION_CAPTION)),
                    QString::fromStdU16String(orquil::lang::LoadString(IDS_EXCLUSION_CONFIRM)),
                    QMessageBox::Ok | QMessageBox::Cancel, orquil::widgets::WidgetFromHandle(owner));
    auto* check = new QCheckBox(QString::fromStdU16String(orquil::lang::LoadString(IDS_EXCLUSION_DONT_ASK_AGAIN)), &box);
    box.setCheckBox(check);
    QAbstractButton* cancel = box.button(QMessageBox::Cancel);
    QObject::connect(check, &QCheckBox::toggled, cancel, [cancel](bool on) { cancel->setEnabled(!on); });
    const bool ok = box.exec() == QMessageBox::Ok;
    dontAskAgain = check->isChecked();
    return ok;
}

bool CanBeExcluded(const DirEntryRefCountPtr& entry)
{
    const int kind = entry->GetKind();
    if (kind == kEntryComputer || kind == kEntryNetwork || kind == kEntryLibraries || entry->IsShellLibrary())
        return false;
    const std::u16string path = entry->GetPath(false);
    return !path.empty() && path.front() == u'/';
}

bool SetExcluded(const DirEntryRefCountPtr& entry, int state)
{
    if (entry->IsOutsideCatalog(0, true) == (state != 0))
        return true;
    std::int64_t id = 0;
    return entry->EnsureFolderCatalogID(id, true) && entry->SetOutsideCatalog(state != 0);
}

} // namespace

void CExclusionController::SetConfirmRunner(ConfirmRunner runner) { ConfirmSlot() = std::move(runner); }

int CExclusionController::ShowError(HWND owner, UINT stringId)
{
    const std::u16string text = orquil::lang::LoadString(stringId);
    const std::u16string caption = orquil::lang::LoadString(IDS_EXCLUSION_CAPTION);
    return MessageBoxW(owner, text.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
}

bool CExclusionController::SetFoldersExcluded(const Request& request, const CDirRefTable& entries)
{
    const auto fail = [&request](UINT stringId) {
        if (request.showMessages)
            ShowError(request.owner, stringId);
        return false;
    };
    // Every entry is checked before any changes.
    for (int i = 0; i < entries.GetCount(); ++i) {
        const DirEntryRefCountPtr entry = entries.GetAt(i);
        if (entry.IsNull())
            return fail(IDS_EXCLUSION_NOT_A_FOLDER);
        if (!request.skipChecks) {
            if (!CanBeExcluded(entry))
                return fail(IDS_EXCLUSION_CANNOT_EXCLUDE);
            const bool excluded = entry->IsOutsideCatalog(0, true);
            if (request.state == 1 && excluded)
                return fail(IDS_EXCLUSION_ALREADY_EXCLUDED);
            if (request.state == 0 && !excluded)
                return fail(IDS_EXCLUSION_NOT_EXCLUDED);
        }
        if (!entry->IsFolder(0, true))
            return fail(IDS_EXCLUSION_NOT_A_FOLDER);
        if (i == 0 && request.state == 1 && request.showMessages && request.informAboutExclusion &&
            *request.informAboutExclusion != 0) {
            bool dontAskAgain = false;
            const bool ok = ConfirmSlot() ? ConfirmSlot()(request.owner, dontAskAgain) : AskWithCheckBox(request.owner, dontAskAgain);
            if (dontAskAgain)
                *request.informAboutExclusion = 0;
            if (!ok)
                return false;
        }
    }
    bool all = true;
    for (int i = 0; i < entries.GetCount(); ++i) {
        const DirEntryRefCountPtr entry = entries.GetAt(i);
        if (const DirEntryRefCountPtr linked = entry->GetFolderLinkTarget(false); !linked.IsNull() && !linked.Holds(entry.GetEntryOrNull()))
            all = SetExcluded(linked, request.state) && all;
        all = SetExcluded(entry, request.state) && all;
    }
    return all;
}

void CExclusionController::GetDefaultExclusions(IEntryDataManager* dataManager, CDirRefTable& entries,
                                                std::vector<std::u16string>* missing)
{
    for (const std::u16string& path : GetDefaultExcludedFolderPaths()) {
        const DirEntryRefCountPtr entry =
            dataManager ? dataManager->GetDirEntryFromPathString(path, {}) : DirEntryRefCountPtr();
        // A default without an entry would fail the whole list: it is left out and named.
        if (entry.IsNull()) {
            if (missing)
                missing->push_back(path);
            continue;
        }
        entries.Add(entry);
    }
}

void CExclusionController::ApplyDefaultExclusions(IEntryDataManager* dataManager)
{
    CDirRefTable entries;
    GetDefaultExclusions(dataManager, entries);
    for (int i = 0; i < entries.GetCount(); ++i) {
        std::u16string path = entries.GetAt(i)->GetPath(false);
        ExcludeFolderPath(path, dataManager);
    }
}

bool CExclusionController::ExcludeFolderPath(std::u16string& path, IEntryDataManager* dataManager)
{
    if (path.size() > 1 && (path.back() == u'/' || path.back() == u'\\'))
        path.pop_back();
    if (!dataManager)
        return false;
    const DirEntryRefCountPtr entry = dataManager->GetDirEntryFromPathString(path, {});
    return !entry.IsNull() && SetExcluded(entry, 1);
}
