/*
 * Asks whether to go on with a picture, save a copy of it first or give up, and carries the copy
 * out. IsNeeded tells whether there is a reason to ask; Run does not call it, so that test is the
 * caller's. Run shows the dialog, reads its result code and, for the copy, passes the work to
 * SaveEntryCopy. Two replaceable runners take the place of the modal loop and of the save step;
 * they belong to the whole process and stay set until replaced.
 */
#include "tools/fileops/CStorageModelWarningDlg.h"

#include "core/ExifRotateSetting.h"
#include "core/ProgramKey.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/EntryDatabaseInfo.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/data/EntrySaveCopy.h"
#include "imageio/CImageProfileResolver.h"
#include "imageio/SaveAsRequest.h"
#include "imageio/SaveExifOverrides.h"
#include "imageio/SaverDocument.h"
#include "metadata/CMetadataItem.h"
#include "metadata/CMetadataList.h"
#include "options/COptions.h"
#include "options/FileOperationOptions.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>
#include <memory>
#include <sys/stat.h>

namespace {

constexpr UINT kWarningTitle = 22054;
constexpr UINT kWarningText = 22055;
constexpr UINT kContinueButton = 22062;
constexpr UINT kSaveAsButton = 21510;
constexpr int kMaxSourcePath = 260;

// The function-local static is built on first use, so a runner can be set at start-up whatever the
// order of static construction. Returning a reference lets the setter assign to it.
CStorageModelWarningDlg::WarningRunner& WarningRunnerSlot()
{
    static CStorageModelWarningDlg::WarningRunner runner;
    return runner;
}

CStorageModelWarningDlg::SaveRunner& SaveRunnerSlot()
{
    static CStorageModelWarningDlg::SaveRunner runner;
    return runner;
}

QString Loaded(UINT id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(id));
}

} // namespace

CStorageModelWarningDlg::CStorageModelWarningDlg(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(Loaded(kWarningTitle));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(Loaded(kWarningText), this);
    text->setObjectName(QStringLiteral("Warning"));
    text->setWordWrap(true);
    text->setMinimumWidth(380);
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* goOn = buttons->addButton(Loaded(kContinueButton), QDialogButtonBox::AcceptRole);
    goOn->setObjectName(QStringLiteral("Continue"));
    QPushButton* saveAs = buttons->addButton(Loaded(kSaveAsButton), QDialogButtonBox::ActionRole);
    saveAs->setObjectName(QStringLiteral("SaveAs"));
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(goOn, &QPushButton::clicked, this, [this] { done(kStorageWarningContinue); });
    connect(saveAs, &QPushButton::clicked, this, [this] { done(kStorageWarningSavedCopy); });
    // Escape does not pass through this signal: QDialog's own reject ends the dialog with 0, which
    // equals kStorageWarningGiveUp. That constant must stay 0.
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { done(kStorageWarningGiveUp); });
    layout->addWidget(buttons);
    goOn->setDefault(true);
}

void CStorageModelWarningDlg::SetWarningRunner(WarningRunner runner)
{
    WarningRunnerSlot() = std::move(runner);
}

void CStorageModelWarningDlg::SetSaveRunner(SaveRunner runner)
{
    SaveRunnerSlot() = std::move(runner);
}

bool CStorageModelWarningDlg::IsNeeded(const DirEntryRefCountPtr& entry)
{
    const AssetPtr asset = entry.IsNull() ? AssetPtr() : entry->GetAsset();
    return asset && asset->HasXmpSidecar(false);
}

int CStorageModelWarningDlg::Run(const DirEntryRefCountPtr& entry, QWidget* owner, std::u16string& savedPath,
                                 CDataManager* data, COptions* options)
{
    savedPath.clear();
    CDirEntry* item = entry.GetEntryOrNull();
    if (item == nullptr)
        return kStorageWarningGiveUp;
    int answer = kStorageWarningGiveUp;
    {
        // The inner scope destroys the warning before the save step starts on the same owner.
        CStorageModelWarningDlg dialog(owner);
        answer = WarningRunnerSlot() ? WarningRunnerSlot()(dialog) : dialog.exec();
    }
    if (answer == kStorageWarningGiveUp)
        return kStorageWarningGiveUp;
    // A result other than 0 or 2 counts as going on, so a runner that answers 7 gives 1.
    if (answer != kStorageWarningSavedCopy)
        return kStorageWarningContinue;

    EntrySaveCopyCalls calls;
    // The lambda refers to locals of this call and must not outlive Run.
    calls.prepare = [&](SaveAsRequest& request) {
        request.ownerWindow = orquil::widgets::HandleFromWidget(owner);
        request.sourcePath = item->GetPath().substr(0, kMaxSourcePath);
    };
    calls.run = SaveRunnerSlot();
    // A copy that was not made ends as giving up, so the caller does not go on to change the
    // original.
    return SaveEntryCopy(entry, data, options, calls, savedPath) ? kStorageWarningSavedCopy : kStorageWarningGiveUp;
}
