// The Manage frame's catalogue commands: new and open catalogue (a switch stores the path and
// restarts the program), the maintenance, conversion, backup, restore, import and optimisation
// wizards inside the quiet run, export of catalogue information, cataloguing of folders, rebuilding
// thumbnails, exclusion from the catalogue and the embed-pending commands.
#include "manage/CBrowser.h"

#include "shell/options/COptionsExclusionListDlg.h"
#include "shell/services/CNewDatabaseDlg.h"
#include "browser/CFileListController.h"
#include "browser/CFolderTreeCtrl.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CatalogIdentity.h"
#include "manage/CFramePaneBar.h"
#include "options/BrowserOptions.h"
#include "options/FileListOptions.h"
#include "options/GlobalOptions.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CCmdTarget.h"
#include "platform/window/PromptService.h"

#include <QDockWidget>
#include <QFileDialog>

#include <utility>

namespace {

constexpr UINT kSingleFrameText = 1508;
constexpr UINT kCatalogInfoCaption = 1034;
constexpr UINT kCatalogCaption = 2;
constexpr UINT kFamilyBusyText = 274;
constexpr UINT kMaintenanceRestartText = 1509;
constexpr UINT kConversionRestartText = 4;
constexpr UINT kImportRestartText = 5;
constexpr UINT kOptimizeRestartText = 65;
constexpr UINT kRestoreRestartText = 767;
constexpr UINT kSwitchRestartText = 22778;
constexpr UINT kOpenCatalogTitle = 22772;
constexpr UINT kCatalogFilterText = 22780;
constexpr UINT kNewCatalogFailedText = 22783;
constexpr UINT kOtherProgramCatalogText = 22797;
constexpr UINT kCatalogVersionText = 22796;
constexpr UINT kCatalogUnusableText = 22795;
constexpr UINT kSwitchQuestionText = 22806;
constexpr UINT kWizardMissingText = 22816;
constexpr UINT kJobsStillRunningText = 22817;

constexpr WORD kRebuildThumbnailsCommand = 2056;
constexpr WORD kExcludeFromCatalogCommand = 2546;

// One set of services for all frames. Each service may be empty, and callers test it before the
// call: a missing one means its step is skipped or a default is used.
CBrowser::CatalogServices& CatalogServicesSlot()
{
    static CBrowser::CatalogServices services;
    return services;
}

// Wizards shared by all frames. Commands check theirs through WizardMissing before calling it; the
// two catalogue dialogs have built-in replacements, and an empty restartNeeded counts as no.
CBrowser::CatalogWizards& CatalogWizardsSlot()
{
    static CBrowser::CatalogWizards wizards;
    return wizards;
}

/// The string with its "%s" replaced by the text.
std::u16string CatalogTextWithPath(UINT id, const std::u16string& path)
{
    std::u16string text = orquil::lang::LoadString(id);
    // Only the first "%s" is replaced, and a text without one comes back unchanged. No formatting
    // function is involved, so percent signs in the path are inserted literally.
    if (const std::size_t at = text.find(u"%s"); at != std::u16string::npos)
        text.replace(at, 2, path);
    return text;
}

// Returns the id of the button pressed, which OnNewCatalog compares with IDYES; callers with a
// plain notice ignore it.
int CatalogSay(HWND owner, UINT textId, UINT captionId, UINT type)
{
    const std::u16string text = orquil::lang::LoadString(textId);
    const std::u16string caption = orquil::lang::LoadString(captionId);
    return MessageBoxW(owner, text.c_str(), caption.c_str(), type);
}

void SetCatalogOperationFlag(bool on)
{
    if (CatalogServicesSlot().setCatalogOperation)
        CatalogServicesSlot().setCatalogOperation(on);
}

// Runs the change while the options are locked and returns false, without running it, when they
// cannot be reached. Callers that read a value out must therefore start from a usable default. The
// lock lasts until the return, so the change should stay short and must not call this function
// again.
template <class Change> bool ChangeCatalogGlobalOptions(Change change)
{
    if (!CatalogServicesSlot().globalOptions)
        return false;
    LockedSharedRef<CGlobalOptions> global = CatalogServicesSlot().globalOptions();
    if (!global)
        return false;
    auto guard = global.GetGuard();
    CGlobalOptions* group = guard.Lock();
    if (!group)
        return false;
    change(*group);
    return true;
}

/// Excluded from the catalogue (the folder itself or a folder above it).
bool IsExcludedFromCatalog(const DirEntryRefCountPtr& entry)
{
    // A null entry counts as not excluded here, whereas IsCatalogableFolder refuses it. Neither
    // answer is simply the opposite of the other.
    CDirEntry* item = entry.GetEntryOrNull();
    return item && item->IsOutsideCatalog(0, true);
}

/// A folder that the catalogue scan may take: not excluded, not of an offline disc.
bool IsCatalogableFolder(const DirEntryRefCountPtr& entry)
{
    CDirEntry* item = entry.GetEntryOrNull();
    return item && item->IsFolder(0) && !item->IsOutsideCatalog(0, true) && !item->IsOfflineDiscFolder() &&
           !item->IsInOfflineFolder();
}

} // namespace

void CBrowser::SetCatalogServices(CatalogServices services)
{
    CatalogServicesSlot() = std::move(services);
}

void CBrowser::SetCatalogWizards(CatalogWizards wizards)
{
    CatalogWizardsSlot() = std::move(wizards);
}

// The result ends in the five characters ".dbin", which OnNewCatalog relies on when it cuts them
// off. Folder "/a" and name "x" give "/a/x.dbin", and "x.dbin.old" becomes "x.dbin.old.dbin". The
// comparison is exact, so "X.DBIN" gets the extension added too. The length is tested first
// because the subtraction would wrap for a shorter name.
std::u16string CBrowser::MakeCatalogFilePath(std::u16string folder, std::u16string name)
{
    static constexpr std::u16string_view kExtension = u".dbin";
    folder = CGlobalOptions::TrimCatalogPath(folder);
    name = CGlobalOptions::TrimCatalogPath(name);
    // "x.dbin.old" is no catalogue file name: only a name ending in the extension keeps it alone.
    if (name.size() < kExtension.size() ||
        name.compare(name.size() - kExtension.size(), kExtension.size(), kExtension) != 0)
        name += kExtension;
    // An empty folder gets no slash, as that would turn a bare file name into one in the root
    // directory.
    if (!folder.empty() && folder.back() != u'/')
        folder += u'/';
    return folder + name;
}

// Note the direction: 1 means that the command must be given up and the user has been told, 0 that
// it may go on. One visible frame passes and two do not. Without a counting service the command
// goes ahead.
int CBrowser::EnsureSingleFrame()
{
    const int visible = CatalogServicesSlot().countVisibleFrames ? CatalogServicesSlot().countVisibleFrames() : 0;
    if (visible < 2)
        return 0;
    CatalogSay(GetSafeHwnd(), kSingleFrameText, kCatalogInfoCaption, MB_ICONINFORMATION);
    return 1;
}

// Takes the icon away without changing the user's setting for good: the option is switched off,
// applied, and switched on again. A later applyTrayIcon therefore brings the icon back. Returns 1
// when the icon was on, and callers pass that on or test it to know whether to restore it.
int CBrowser::SuspendTrayIcon()
{
    bool wasOn = false;
    ChangeCatalogGlobalOptions([&](CGlobalOptions& global) {
        // Stays false when the options cannot be reached, and the method then leaves the icon
        // alone.
        wasOn = global.ShowTrayIcon != 0;
        if (wasOn)
            global.ShowTrayIcon = 0;
    });
    if (!wasOn)
        return 0;
    // Called between the two option changes and outside their lock, so the service can read the
    // options itself.
    if (CatalogServicesSlot().applyTrayIcon)
        CatalogServicesSlot().applyTrayIcon();
    ChangeCatalogGlobalOptions([](CGlobalOptions& global) { global.ShowTrayIcon = 1; });
    return 1;
}

// True means missing, and the user has already been told. Callers pass in whether the wizard is
// set and leave on true.
bool CBrowser::WizardMissing(bool present)
{
    if (present)
        return false;
    CatalogSay(GetSafeHwnd(), kWizardMissingText, kCatalogCaption, MB_OK | MB_ICONINFORMATION);
    return true;
}

// Undoes the preparations of a quiet run that does not end in a restart. The tray argument must be
// the result of SuspendTrayIcon, and stopped tells whether browsing was interrupted and the scope
// has to be scanned again.
void CBrowser::FinishQuietRun(int tray, bool stopped)
{
    if (tray == 1 && CatalogServicesSlot().applyTrayIcon)
        CatalogServicesSlot().applyTrayIcon();
    if (stopped)
        ScanScope();
    // The lock is a temporary of the condition and is released before folder watching resumes.
    if (GetOptions() && GetOptions()->GetFileListOptions().GetGuard().Lock()->AutoRefresh)
        ResumeFolderWatching();
    // Lowered last, so the rescan and the folder watching are started while the catalogue
    // operation still counts as running.
    SetCatalogOperationFlag(false);
}

// The frame around most catalogue wizards: it raises the flag, stops browsing, hides the tray
// icon, optionally suspends folder watching, and then runs the wizard. The wizard's result means
// "a restart is needed", not "it succeeded". On false, FinishQuietRun puts everything back.
void CBrowser::RunQuietWizard(bool trayFirst, bool watchers, UINT restartText, const std::function<bool()>& wizard)
{
    // Comes before the first change, so a refusal has nothing to undo.
    if (EnsureSingleFrame())
        return;
    // Optimisation takes the tray icon away before it raises the flag, the others after stopping.
    int tray = trayFirst ? SuspendTrayIcon() : 0;
    SetCatalogOperationFlag(true);
    const bool stopped = StopBrowsing();
    if (!trayFirst)
        tray = SuspendTrayIcon();
    if (watchers)
        SuspendFolderWatching();
    // The restart text is loaded only on true. Callers that pass 0 for it have wizards that return
    // false on each path.
    if (wizard()) {
        const std::u16string text = orquil::lang::LoadString(restartText);
        const std::u16string caption = orquil::lang::LoadString(kCatalogCaption);
        MessageBoxW(GetSafeHwnd(), text.c_str(), caption.c_str(), MB_ICONWARNING);
        // The flag stays set: the program ends.
        if (CatalogServicesSlot().requestRestart)
            CatalogServicesSlot().requestRestart();
        return;
    }
    FinishQuietRun(tray, stopped);
}

// Has its own sequence instead of RunQuietWizard, since the frames are hidden and the catalogue's
// connections closed as well. The order matters: checks, flag, end of the jobs, hiding, tray icon,
// connections, wizard. Until the jobs have ended, a refusal only has to lower the flag again.
void CBrowser::OnMaintenance()
{
    if (WizardMissing(static_cast<bool>(CatalogWizardsSlot().maintenance)) || EnsureSingleFrame())
        return;
    if (CatalogServicesSlot().isFamilyBusy && CatalogServicesSlot().isFamilyBusy(*this)) {
        CatalogSay(GetSafeHwnd(), kFamilyBusyText, kCatalogInfoCaption, MB_ICONINFORMATION);
        return;
    }
    SetCatalogOperationFlag(true);
    orquil::browse::CBrowseAndScanManager* manager = GetBrowseAndScanManager();
    // Read before the jobs are ended; afterwards the manager would no longer be busy and the
    // interrupted scan would be forgotten.
    const bool browsing = manager && manager->IsBusy();
    // The wizard closes the catalogue's connections under the jobs' feet otherwise: a job that
    // does not end keeps the catalogue as it is.
    const bool ended = CatalogServicesSlot().endCatalogJobs ? CatalogServicesSlot().endCatalogJobs(*this)
                                                            : (!manager || manager->CancelAllAndWait());
    if (!ended) {
        CatalogSay(GetSafeHwnd(), kJobsStillRunningText, kCatalogInfoCaption, MB_ICONINFORMATION);
        SetCatalogOperationFlag(false);
        return;
    }
    // Combined with the old value, so a cancellation noted earlier is not lost when nothing is
    // browsing now.
    m_browseCancelled = m_browseCancelled || browsing;
    if (CatalogServicesSlot().hideAllFrames)
        CatalogServicesSlot().hideAllFrames();
    // Guarded pointers, since a pane may be destroyed while the wizard runs; such a pane reads as
    // null and is skipped later. Only panes that are floating and visible are noted, so those the
    // user had hidden stay hidden.
    std::vector<QPointer<QDockWidget>> floating;
    for (QDockWidget* pane : findChildren<QDockWidget*>()) {
        if (pane->isFloating() && pane->isVisible()) {
            floating.emplace_back(pane);
            pane->hide();
        }
    }
    const int tray = SuspendTrayIcon();
    // The last step before the wizard: by now the jobs have ended and the frames are hidden.
    if (CatalogServicesSlot().closeCatalogConnections)
        CatalogServicesSlot().closeCatalogConnections();
    // A result of 1 leads to the restart, 2 asks for a new scan even if no browsing was
    // interrupted, and other values just restore the frame.
    const int result = CatalogWizardsSlot().maintenance(*this);
    const auto showAgain = [&] {
        show();
        for (const QPointer<QDockWidget>& pane : floating)
            if (pane)
                pane->show();
    };
    if (result == 1) {
        const std::u16string text = orquil::lang::LoadString(kMaintenanceRestartText);
        const std::u16string caption = orquil::lang::LoadString(kCatalogCaption);
        MessageBoxW(GetSafeHwnd(), text.c_str(), caption.c_str(), MB_ICONWARNING);
        if (CatalogServicesSlot().requestRestart)
            CatalogServicesSlot().requestRestart();
        // The frame and its panes come back even after a restart was requested, but FinishQuietRun
        // is left out, so the operation flag stays set.
        showAgain();
        return;
    }
    showAgain();
    // Runs after the frame is visible again and restores the tray icon, the scan, the folder
    // watching and the flag.
    FinishQuietRun(tray, browsing || result == 2);
}

// Folders take precedence. If the selection holds at least one folder with a catalogue id, the
// folder ids are exported with kind 3 and files are ignored; otherwise the files' ids go out with
// kind 1. Two catalogued folders and five images therefore give two folder ids.
void CBrowser::OnExportInformation()
{
    if (WizardMissing(static_cast<bool>(CatalogWizardsSlot().exportInformation)))
        return;
    CDirRefTable selection;
    // Collected before the quiet run stops browsing. The wizard refers to this local table, which
    // works because RunQuietWizard calls it before returning.
    GetEntries(kSourceActiveView, selection, 1);
    RunQuietWizard(false, false, 0, [&] {
        std::vector<std::int64_t> folderIds;
        for (int i = 0; i < selection.GetCount(); ++i) {
            CDirEntry* entry = selection.GetAt(i).GetEntryOrNull();
            if (entry && entry->IsFolder(0) && !entry->IsOutsideCatalog(0, true)) {
                const std::int64_t id = entry->GetFolderID();
                // An id of zero or less is not passed on. A selection holding just such folders
                // falls through to the export by files.
                if (id > 0)
                    folderIds.push_back(id);
            }
        }
        if (!folderIds.empty()) {
            CatalogWizardsSlot().exportInformation(*this, 3, folderIds);
            return false;
        }
        std::vector<std::int64_t> assetIds;
        for (int i = 0; i < selection.GetCount(); ++i) {
            DirEntryRefCountPtr item = selection.GetAt(i);
            // A shortcut stands for its target, whose id is exported. The target may be null, so
            // the null test is repeated after the exchange.
            if (!item.IsNull() && item->IsShortcut())
                item = item->GetShortcutTarget();
            if (item.IsNull())
                continue;
            if (const std::int64_t id = item->GetAssetID(2); id > 0)
                assetIds.push_back(id);
        }
        CatalogWizardsSlot().exportInformation(*this, 1, assetIds);
        return false;
    });
}

// The scan's own version of the quiet run: the same preparations, but no restart, and folder
// watching resumes without the AutoRefresh test of FinishQuietRun.
void CBrowser::CatalogFolders(const CDirRefTable* folders)
{
    // Counted before the checks, so a call that is refused counts as well.
    ++Calls().catalogFilesCommands;
    if (WizardMissing(static_cast<bool>(CatalogWizardsSlot().catalogScan)) || EnsureSingleFrame())
        return;
    SetCatalogOperationFlag(true);
    const int tray = SuspendTrayIcon();
    const bool stopped = StopBrowsing();
    SuspendFolderWatching();
    CatalogWizardsSlot().catalogScan(*this, folders);
    ResumeFolderWatching();
    if (tray == 1 && CatalogServicesSlot().applyTrayIcon)
        CatalogServicesSlot().applyTrayIcon();
    if (stopped)
        ScanScope();
    SetCatalogOperationFlag(false);
    // Refilled after the flag is down and the scope scan has been started, so the list is rebuilt
    // from the state after cataloguing.
    if (m_fileList)
        m_fileList->Refill();
}

// ---- The catalogue switch ----

void CBrowser::SwitchCatalog(const std::u16string& path)
{
    // Only the path is stored here; no catalogue is opened or closed. The callers have already
    // checked the file and made sure that there is a single frame, so this method asks nothing
    // more.
    ChangeCatalogGlobalOptions([&](CGlobalOptions& global) { global.SetCurrentDBFile(path); });
    const std::u16string text = orquil::lang::LoadString(kSwitchRestartText);
    const std::u16string caption = orquil::lang::LoadString(kCatalogCaption);
    MessageBoxW(GetSafeHwnd(), text.c_str(), caption.c_str(), MB_ICONWARNING);
    if (CatalogServicesSlot().requestRestart)
        CatalogServicesSlot().requestRestart();
}

// Asks for folder and name, creates the catalogue's file, and then offers to switch to it. The
// steps are independent: a refusal at the end leaves the new file in place and the current
// catalogue in use.
void CBrowser::OnNewCatalog()
{
    const std::u16string folder =
        CatalogServicesSlot().defaultCatalogFolder ? CatalogServicesSlot().defaultCatalogFolder() : u"";
    orquil::options::CNewDatabaseDlg dialog;
    dialog.SetFolder(QString::fromStdU16String(folder));
    {
        // The inner block releases the options before the dialog opens, so they are not locked for
        // as long as it is on screen.
        auto guard = GetOptions()->GetBrowserOptions().GetGuard();
        dialog.SetCheck(guard.Lock()->ShowDBFileInTitle != 0 ? 1 : 0);
    }
    // Qt clears the window flags when a widget gets a new parent, so Qt::Dialog is passed again;
    // without it the dialog would be embedded in the frame.
    dialog.setParent(this, Qt::Dialog);
    const INT_PTR answer =
        CatalogWizardsSlot().newCatalogDialog ? CatalogWizardsSlot().newCatalogDialog(dialog) : dialog.DoModal();
    if (answer != IDOK)
        return;
    // Saved as soon as the dialog is confirmed, so the choice about the title remains even if the
    // catalogue cannot be created.
    GetOptions()->GetBrowserOptions().GetGuard().Lock()->ShowDBFileInTitle = dialog.m_check ? 1 : 0;
    const std::u16string path = MakeCatalogFilePath(dialog.m_folder.toStdU16String(), dialog.m_name.toStdU16String());
    // Cuts the five characters of ".dbin", since the identity check takes the name without its
    // extension: "/a/x.dbin" becomes "/a/x".
    const std::u16string base = path.substr(0, path.size() - 5);
    const int result = VerifyCatalogIdentityFile(base, orquil::lang::LoadString(kCatalogIdentityText), false);
    if (result != kIdentityOk) {
        const std::u16string text = CatalogTextWithPath(kNewCatalogFailedText, path);
        const std::u16string caption = orquil::lang::LoadString(kCatalogCaption);
        MessageBoxW(GetSafeHwnd(), text.c_str(), caption.c_str(), MB_ICONWARNING);
        return;
    }
    // A No keeps the new catalogue on disk and the current one in use.
    if (CatalogSay(GetSafeHwnd(), kSwitchQuestionText, kCatalogCaption, MB_ICONQUESTION | MB_YESNO) != IDYES)
        return;
    // Checked only now, because creating the file does not disturb a second frame but switching
    // does. The new catalogue is kept if this stops the command.
    if (EnsureSingleFrame())
        return;
    SwitchCatalog(path);
}

// Checks the frames, lets the user choose a file, and verifies it before the path is stored. A
// cancelled dialog, an empty path and the catalogue already in use all end the command without a
// message.
void CBrowser::OnOpenCatalog()
{
    if (EnsureSingleFrame())
        return;
    const std::u16string folder =
        CatalogServicesSlot().defaultCatalogFolder ? CatalogServicesSlot().defaultCatalogFolder() : u"";
    std::u16string chosen;
    if (CatalogWizardsSlot().openCatalogDialog) {
        if (!CatalogWizardsSlot().openCatalogDialog(this, folder, chosen))
            return;
    } else {
        const QString title = QString::fromStdU16String(orquil::lang::LoadString(kOpenCatalogTitle));
        const QString filter = QString::fromStdU16String(orquil::lang::LoadString(kCatalogFilterText)) + " (*.dbin)";
        QFileDialog dialog(this, title, QString::fromStdU16String(folder), filter);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDefaultSuffix("dbin");
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        chosen = dialog.selectedFiles().front().toStdU16String();
    }
    // Stays empty when the options cannot be reached, and a chosen path then counts as a different
    // catalogue.
    std::u16string current;
    ChangeCatalogGlobalOptions([&](CGlobalOptions& global) { current = global.DBFile; });
    // Paths compare exactly: two catalogues may differ only in letter case.
    if (chosen.empty() || chosen == current)
        return;
    // A dot counts as the start of an extension only after the last slash. "/a.b/cat.dbin" is cut
    // to "/a.b/cat", while "/a.b/cat" stays whole instead of losing part of its folder.
    const std::size_t slash = chosen.rfind(u'/');
    const std::size_t dot = chosen.rfind(u'.');
    const std::u16string base =
        dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash) ? chosen.substr(0, dot) : chosen;
    const int result = VerifyCatalogIdentityFile(base, orquil::lang::LoadString(kCatalogIdentityText), true);
    if (result == kIdentityOk) {
        // The full path is stored, not the shortened one that was used for the check.
        SwitchCatalog(chosen);
        return;
    }
    // Foreign catalogues have their own text, older and newer ones share one, and the remaining
    // failures get the general text. The path is put into whichever is chosen.
    const UINT textId = result == kIdentityForeign                             ? kOtherProgramCatalogText
                        : result == kIdentityOlder || result == kIdentityNewer ? kCatalogVersionText
                                                                               : kCatalogUnusableText;
    const std::u16string text = CatalogTextWithPath(textId, chosen);
    const std::u16string caption = orquil::lang::LoadString(kCatalogCaption);
    MessageBoxW(GetSafeHwnd(), text.c_str(), caption.c_str(), MB_OK);
}

// ---- Embedding pending information ----

CDirRefTable CBrowser::EmbedTargets(bool contextFirst)
{
    // The first source that applies wins: the context item if asked for, then the basket's
    // selection, then the file list's. With the basket focused but nothing selected in it, the
    // file list is used. Other panes give an empty table.
    CDirRefTable targets;
    if (contextFirst && !m_contextItem.IsNull()) {
        targets.Add(m_contextItem);
        return targets;
    }
    const int pane = GetFocusedPane();
    if (pane == kPaneImageBasket && SelectedCountOf(kSourceImageBasket) > 0)
        GetEntries(kSourceImageBasket, targets, 1);
    else if (pane == kPaneImageBasket || pane == kPaneFileList)
        GetEntries(kSourceFileList, targets, 1);
    return targets;
}

// Wraps the call that answers through an argument; the count starts at 0 in case nothing is
// written to it.
int CBrowser::SelectedCountOf(int source)
{
    int count = 0;
    GetSelectedCount(source, count, 0);
    return count;
}

// Clears the pending marks or writes the pending information, for one context item or for the
// selection. Tray icon, browsing and folder watching are suspended around the work and put back in
// the end.
void CBrowser::OnEmbedPending(bool clear, bool contextFirst)
{
    // Drops a context item left from an earlier menu. Without this, EmbedTargets(true) below would
    // pick that old item over the current selection.
    if (!contextFirst)
        m_contextItem = DirEntryRefCountPtr();
    if (EnsureSingleFrame())
        return;
    const int tray = SuspendTrayIcon();
    const bool stopped = StopBrowsing();
    SuspendFolderWatching();
    const CDirRefTable targets = EmbedTargets(true);
    bool listedAgain = false;
    if (clear) {
        for (int i = 0; i < targets.GetCount(); ++i) {
            CDirEntry* entry = targets.GetAt(i).GetEntryOrNull();
            if (!entry)
                continue;
            // Clearing just takes the mark off the asset, without a call to embed anything. The
            // row is repainted for entries without an asset too.
            if (const AssetPtr asset = entry->GetAsset())
                asset->SetEmbedPending(false);
            if (m_fileList)
                m_fileList->UpdateEntryRow(entry->GetUniqueID());
        }
    } else if (targets.GetCount() > 0 && EmbedCatalogInfo(false, &targets)) {
        // Reached only when there were targets and the embedding succeeded.
        listedAgain = RefreshShownSidecars();
    }
    ResumeFolderWatching();
    if (tray == 1 && CatalogServicesSlot().applyTrayIcon)
        CatalogServicesSlot().applyTrayIcon();
    // The scan is skipped when RefreshShownSidecars has already refreshed the shown folders, which
    // would otherwise be read twice.
    if (stopped && !listedAgain)
        ScanScope();
}

// Refreshes the folders of the current scope and returns whether at least one was refreshed.
// Callers use a true result to leave out their own scan.
bool CBrowser::RefreshShownSidecars()
{
    // Sidecars written beside the files show up in the list only when it shows them.
    if (!GetOptions() || !GetOptions()->GetFileListOptions().GetGuard().Lock()->ShowXmpFiles)
        return false;
    if ((GetScopeMode() & 1u) == 0)
        return false;
    bool refreshed = false;
    for (int i = 0; i < m_scope.GetCount(); ++i) {
        // Scope entries that are null or not folders are passed over; if that applies to all of
        // them, the result stays false and the caller scans as usual.
        if (CDirEntry* folder = m_scope.GetAt(i).GetEntryOrNull(); folder && folder->IsFolder(0)) {
            RefreshChangedPath(folder->GetPath(), false);
            refreshed = true;
        }
    }
    return refreshed;
}

// Most wizard commands test for their wizard before entering the quiet run, so a missing one is
// reported without stopping browsing or touching the tray icon.
void CBrowser::RegisterCatalogCommands()
{
    OnCommand(DATABASE_NEWCATALOG, [this] { OnNewCatalog(); });
    OnCommand(DATABASE_OPENCATALOG, [this] { OnOpenCatalog(); });
    OnCommand(DATABASE_MAINTENANCE, [this] { OnMaintenance(); });
    OnCommand(DATABASE_CONVERTDATABASE, [this] {
        ++Calls().convertDatabaseCommands;
        if (WizardMissing(static_cast<bool>(CatalogWizardsSlot().conversion)))
            return;
        // Leads to a restart only if the conversion succeeded and the restart check is set and
        // says yes. Otherwise the frame goes back to normal.
        RunQuietWizard(false, false, kConversionRestartText, [this] {
            return CatalogWizardsSlot().conversion(*this) && CatalogWizardsSlot().restartNeeded &&
                   CatalogWizardsSlot().restartNeeded();
        });
    });
    OnCommand(DATABASE_BACKUP, [this] {
        if (!WizardMissing(static_cast<bool>(CatalogWizardsSlot().backup)))
            RunQuietWizard(false, false, 0, [this] {
                // The wizard's own result is not used: a backup ends in the normal state and does
                // not ask for a restart.
                CatalogWizardsSlot().backup(*this);
                return false;
            });
    });
    OnCommand(DATABASE_RESTORE, [this] {
        if (!WizardMissing(static_cast<bool>(CatalogWizardsSlot().restore)))
            RunQuietWizard(false, true, kRestoreRestartText,
                           [this] { return CatalogWizardsSlot().restore(*this) != 0; });
    });
    OnCommand(DATABASE_IMPORTDATABASE, [this] {
        if (WizardMissing(static_cast<bool>(CatalogWizardsSlot().importCatalog)))
            return;
        // Suspends folder watching as the restore does, but asks for a restart under the same
        // conditions as the conversion.
        RunQuietWizard(false, true, kImportRestartText, [this] {
            return CatalogWizardsSlot().importCatalog(*this) && CatalogWizardsSlot().restartNeeded &&
                   CatalogWizardsSlot().restartNeeded();
        });
    });
    OnCommand(DATABASE_OPTIMIZE, [this] {
        if (WizardMissing(static_cast<bool>(CatalogWizardsSlot().optimize)))
            return;
        // The one wizard run with the tray icon removed first. If it succeeds without needing a
        // restart, the view is refreshed before the quiet run is wound up; if it fails, there is
        // no refresh.
        RunQuietWizard(true, false, kOptimizeRestartText, [this] {
            if (!CatalogWizardsSlot().optimize(*this))
                return false;
            if (CatalogWizardsSlot().restartNeeded && CatalogWizardsSlot().restartNeeded())
                return true;
            Refresh();
            return false;
        });
    });
    OnCommand(DATABASE_EXPORTDATABASEINFORMATION, [this] { OnExportInformation(); });
    OnUpdateCommandUI(DATABASE_EXPORTDATABASEINFORMATION, [this](CCmdUI* state) {
        CDirRefTable selection;
        GetEntries(kSourceActiveView, selection, 1);
        bool excluded = false;
        // Stops at the first excluded entry, as one is enough to disable the command. An empty
        // selection leaves it enabled.
        for (int i = 0; i < selection.GetCount() && !excluded; ++i)
            excluded = IsExcludedFromCatalog(selection.GetAt(i));
        state->Enable(!excluded);
    });
    OnCommand(DATABASE_CATALOGFILES, [this] { RunCatalogFiles(); });
    OnUpdateCommandUI(DATABASE_CATALOGFILES, [this](CCmdUI* state) { state->Enable(CanRunCatalogFiles()); });
    OnCommand(DATABASE_CATALOGSELECTEDFOLDERS, [this] {
        // Worked out again when the command runs, since the selection may have changed after the
        // menu state was set.
        const CDirRefTable folders = CatalogableSelection();
        if (folders.GetCount() > 0)
            CatalogFolders(&folders);
    });
    OnUpdateCommandUI(DATABASE_CATALOGSELECTEDFOLDERS,
                      [this](CCmdUI* state) { state->Enable(CatalogableSelection().GetCount() > 0); });
    OnCommand(kRebuildThumbnailsCommand, [this] {
        // Browsing is stopped even if the selection then turns out to be empty; the rescan of the
        // entries starts with no browse still under way.
        StopBrowsing();
        CDirRefTable selection;
        GetEntries(kSourceActiveView, selection, 1);
        if (selection.GetCount() > 0)
            RescanEntries(selection, 1);
    });
    OnUpdateCommandUI(kRebuildThumbnailsCommand,
                      [this](CCmdUI* state) { state->Enable(SelectedCountOf(kSourceActiveView) > 0); });
    // The folder pane excludes its own folder (the one its menu was opened on), the list its selection.
    const auto excludableTreeFolder = [this]() -> CFolderTreeCtrl* {
        // Gives the tree back only if the command may act on its current folder, so the same test
        // serves both the command and its enabled state. The file command pane has to be the
        // folder tree.
        CFolderTreeCtrl* tree = m_folderTree ? m_folderTree->GetFolderTreeCtrl() : nullptr;
        if (!tree || GetFileCommandPane() != kPaneFolderTree)
            return nullptr;
        // The rule of the pane's own menu: a folder of the disk, not of the offline media, not left out yet.
        HTREEITEM item = tree->GetCurrentItem();
        const DirEntryRefCountPtr folder = tree->GetItemEntry(item);
        return item && tree->ClassifyItem(item) == CFolderTreeCtrl::ItemClass::Plain && IsCatalogableFolder(folder)
                   ? tree
                   : nullptr;
    };
    // The helper is captured by copy, because the local one no longer exists when the handler
    // runs. The tree is tried first and the file list's selection only if the tree does not apply.
    OnCommand(kExcludeFromCatalogCommand, [this, excludableTreeFolder] {
        if (CFolderTreeCtrl* tree = excludableTreeFolder()) {
            tree->ExcludeCurrent();
            return;
        }
        const CDirRefTable entries = ExcludableSelection();
        if (entries.GetCount() > 0)
            ExcludeFolders(GetSafeHwnd(), 1, entries, 1, 0);
    });
    OnUpdateCommandUI(kExcludeFromCatalogCommand, [this, excludableTreeFolder](CCmdUI* state) {
        state->Enable(excludableTreeFolder() != nullptr || ExcludableSelection().GetCount() > 0);
    });
    OnCommand(DATABASE_EXCLUDEDFOLDERSETTINGS, [this] {
        orquil::options::COptionsExclusionListDlg dialog(GetOptions(), this);
        dialog.setParent(this, Qt::Dialog);
        dialog.DoModal();
        // The list is filled again only after a change, because the excluded folders can affect
        // what its rows show.
        if (dialog.IsChanged() && m_fileList)
            m_fileList->Refill();
    });
    OnCommand(DATABASE_EMBED_DB_INFO, [this] {
        if (EnsureSingleFrame())
            return;
        const int tray = SuspendTrayIcon();
        const bool stopped = StopBrowsing();
        SuspendFolderWatching();
        // The null table means no particular targets, in contrast to OnEmbedPending. The sidecars
        // are looked at only if the embedding succeeded, and the scan below is skipped if they
        // were refreshed.
        const bool listedAgain = EmbedCatalogInfo(false, nullptr) && RefreshShownSidecars();
        ResumeFolderWatching();
        if (tray == 1 && CatalogServicesSlot().applyTrayIcon)
            CatalogServicesSlot().applyTrayIcon();
        if (stopped && !listedAgain)
            ScanScope();
    });
    // The first argument chooses clearing over embedding, the second the context item over the
    // selection. Each of the four commands is one combination.
    OnCommand(EMBEDPENDING_EMBED, [this] { OnEmbedPending(false, false); });
    OnCommand(EMBEDPENDING_EMBEDITEM, [this] { OnEmbedPending(false, true); });
    OnCommand(EMBEDPENDING_CLEAR, [this] { OnEmbedPending(true, false); });
    OnCommand(EMBEDPENDING_CLEARITEM, [this] { OnEmbedPending(true, true); });
    OnUpdateCommandUI(EMBEDPENDING_EMBED, [this](CCmdUI* state) {
        const int pane = GetFocusedPane();
        if (pane != kPaneImageBasket && pane != kPaneFileList) {
            state->Enable(FALSE);
            return;
        }
        // The context item is ignored here, in keeping with the command, which drops it before it
        // collects its targets. One entry that is not excluded is enough to enable it, and an
        // empty selection disables it.
        const CDirRefTable targets = EmbedTargets(false);
        bool included = false;
        for (int i = 0; i < targets.GetCount() && !included; ++i)
            included = !IsExcludedFromCatalog(targets.GetAt(i));
        state->Enable(included);
    });
}

// Picks the suitable folders out of the active view's selection and drops the rest; three good
// folders and a file give three.
CDirRefTable CBrowser::CatalogableSelection()
{
    CDirRefTable selection;
    GetEntries(kSourceActiveView, selection, 1);
    CDirRefTable folders;
    for (int i = 0; i < selection.GetCount(); ++i)
        if (IsCatalogableFolder(selection.GetAt(i)))
            folders.Add(selection.GetAt(i));
    return folders;
}

// All or nothing, unlike CatalogableSelection: three good folders and a file give an empty table,
// so the command is disabled rather than applied to a part of the selection.
CDirRefTable CBrowser::ExcludableSelection()
{
    // Only the file list's own selection: the trees exclude through their own operation.
    if (GetFocusedPane() != kPaneFileList)
        return {};
    CDirRefTable selection;
    GetEntries(kSourceFileList, selection, 1);
    for (int i = 0; i < selection.GetCount(); ++i) {
        CDirEntry* entry = selection.GetAt(i).GetEntryOrNull();
        // A single null entry, file, already excluded folder or special root rejects the whole
        // selection. Null comes first because the other tests go through the pointer.
        if (!entry || !entry->IsFolder(0) || entry->IsOutsideCatalog(0, true) || entry->IsSpecialRoot())
            return {};
    }
    return selection;
}
