/*
 * Carries out three kinds of viewer command: sending pictures through a service's plug-in, running
 * other command-extension plug-ins, and putting the current picture into the private folder.
 * OnCommand picks the kind from two fixed tables and one separate command number, and
 * GetCommandState uses the same tables to decide availability. Both plug-in routes share one
 * plug-in list, built at first need and dropped by MarkCommandExtensionsStale. The private folder
 * route asks, unlocks, adds and then updates the picture lists, in that order. Where a function in
 * the program-wide hooks is set, it stands in for the matching real service.
 */
#include "viewer/periphery/ViewerSharing.h"

#include "shell/services/IShellDataManager.h"
#include "browser/ReadOptionGroup.h"
#include "manage/CBrowser.h"
#include "manage/BrowserToolCommands.h"
#include "manage/CCmdExtInfoList.h"
#include "manage/IBrowserFrameHost.h"
#include "core/CFeatureTable.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CDirRefTable.h"
#include "filemodel/data/CDataManager.h"
#include "options/COptions.h"
#include "options/FileOperationOptions.h"
#include "platform/base/CString.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "plugins/PlugInManager.h"
#include "ui/dialogs/CNoShowMessageBox.h"
#include "viewer/Viewer.h"

#include <array>

namespace orquil::viewer {

namespace {

// Ties a command to the feature that must be on and to the plug-in file that does the sending.
// VIEWER_SEND_FLICKR, for instance, needs feature 51 and runs CX_Flickr.qxm.
struct SendingService {
    WORD command;
    int feature;
    const char16_t* fileName;
};
constexpr std::array<SendingService, 4> kSendingServices{{{VIEWER_SEND_SMUGMUG, 52, u"CX_SmugMug.qxm"},
                                                          {VIEWER_SEND_FLICKR, 51, u"CX_Flickr.qxm"},
                                                          {VIEWER_SEND_FACEBOOK, 54, u"CX_Facebook.qxm"},
                                                          {VIEWER_SEND_ZENFOLIO, 53, u"CX_Zenfolio.qxm"}}};

// Names no plug-in file, unlike SendingService: RunExtensionCommand finds the plug-in by the
// command number itself. The feature must not be 0, since ExtensionCommandFeature answers 0 for a
// command that is not in the table.
struct ExtensionCommand {
    WORD command;
    int feature;
};
constexpr std::array<ExtensionCommand, 5> kExtensionCommands{{{2071, 48}, {21803, 47}, {2072, 50}, {21862, 55}, {2073, 14}}};
constexpr UINT kMoveWarningText = 12240;
constexpr UINT kMoveWarningCheck = 12241;
constexpr UINT kMoveWarningTitle = 12242;
constexpr int kWarningIcon = 32515;
constexpr UINT kMoveFailedFormat = 973;
constexpr UINT kPrivateFolderName = 17297;

// The fallback is used when the language bundle gives an empty text, so a message never comes up
// blank.
std::u16string SharingText(UINT id, const char16_t* fallback)
{
    std::u16string text = orquil::lang::LoadString(id);
    return text.empty() ? std::u16string(fallback) : text;
}

CDataManager* DataManagerOf(Viewer& viewer)
{
    IShellDataManager* data = viewer.GetFrameDataManager();
    return data ? data->GetDataManager() : nullptr;
}

DirEntryRefCountPtr PrivateRootOf(Viewer& viewer)
{
    CDataManager* manager = DataManagerOf(viewer);
    return manager ? manager->GetPrivateFolderRoot() : DirEntryRefCountPtr();
}

/// The private folder, opened when it is not (it asks its password itself).
bool PrivateFolderReady(Viewer& viewer)
{
    // The hook replaces the whole check, the unlocking included.
    if (const auto& ready = GetViewerSharingHooks().privateFolderReady)
        return ready(viewer);
    DirEntryRefCountPtr root = PrivateRootOf(viewer);
    if (root.IsNull())
        return false;
    if (!root->IsPrivateFolderUnlocked())
        root->UnlockPrivateFolder();
    // The lock state is read again instead of trusting the unlock call, so a folder that stayed
    // locked answers false and the caller stops before touching the file.
    return root->IsPrivateFolderUnlocked();
}

// Answers 0 on success. Without a private folder root it answers -1, which MoveToPrivateFolder
// reports to the user like any other failure outside its silent codes.
int AddToPrivateFolder(Viewer& viewer, const std::u16string& path, bool copy)
{
    if (const auto& add = GetViewerSharingHooks().addToPrivateFolder)
        return add(path, copy);
    DirEntryRefCountPtr root = PrivateRootOf(viewer);
    return root.IsNull() ? -1 : root->AddToPrivateFolder(path, copy);
}

bool PrivateFoldersAvailable(Viewer& viewer)
{
    // A set hook counts as an available folder; it is not called here, so asking for the command
    // state cannot start an unlock.
    if (GetViewerSharingHooks().privateFolderReady)
        return true;
    return CBrowser::ArePrivateFoldersAllowed() && !PrivateRootOf(viewer).IsNull();
}

} // namespace

// The result serves as both test and value: 21803 gives 47, a command outside the table gives 0.
int ExtensionCommandFeature(WORD command)
{
    for (const ExtensionCommand& extension : kExtensionCommands)
        if (extension.command == command)
            return extension.feature;
    return 0;
}

// feature and fileName are written only on a match; on false they keep what the caller put in.
bool SendingServiceOf(WORD command, int& feature, std::u16string& fileName)
{
    for (const SendingService& service : kSendingServices)
        if (service.command == command) {
            feature = service.feature;
            fileName = service.fileName;
            return true;
        }
    return false;
}

// Takes Windows drive type numbers: 2 (removable) and 5 (CD) are copied, and any other, such as 3
// for a fixed disk or 0 for unknown, is moved.
bool CopiesIntoPrivateFolder(int driveType)
{
    return driveType == 2 || driveType == 5;
}

ViewerSharingHooks& GetViewerSharingHooks()
{
    static ViewerSharingHooks hooks;
    return hooks;
}

ViewerSharing::ViewerSharing(Viewer& viewer) : m_viewer(viewer) {}

ViewerSharing::~ViewerSharing() = default;

// True means the command belongs to this group, not that it did something: a disabled or failed
// command is still claimed, so the caller need not look further.
bool ViewerSharing::OnCommand(WORD command)
{
    int feature = 0;
    std::u16string fileName;
    if (SendingServiceOf(command, feature, fileName)) {
        SendThroughCommandExtension(command);
        return true;
    }
    if (ExtensionCommandFeature(command) != 0) {
        RunExtensionCommand(command);
        return true;
    }
    if (command == VIEWER_MOVE_TO_PRIVATE) {
        bool enabled = false, checked = false;
        GetCommandState(command, enabled, checked);
        if (enabled)
            MoveToPrivateFolder();
        return true;
    }
    return false;
}

// Both outputs are cleared first, so a command outside the group comes back disabled and unchecked
// along with false. None of these commands is ever checked.
bool ViewerSharing::GetCommandState(WORD command, bool& enabled, bool& checked)
{
    enabled = false;
    checked = false;
    int feature = 0;
    std::u16string fileName;
    const DirEntryRefCountPtr entry = m_viewer.GetCurrentEntry();
    if (SendingServiceOf(command, feature, fileName)) {
        // The application switches the service off when its plug-in file is missing or disabled.
        enabled = IsFeatureEnabled(feature) && !entry.IsNull();
        return true;
    }
    if (const int extensionFeature = ExtensionCommandFeature(command)) {
        enabled = IsFeatureEnabled(extensionFeature) && !entry.IsNull();
        return true;
    }
    if (command == VIEWER_MOVE_TO_PRIVATE) {
        // A picture of a catalogued disc is only its record: there is no file to protect.
        const DirEntryRefCountPtr parent = entry.IsNull() ? DirEntryRefCountPtr() : entry->GetParent(false);
        // An entry without a parent is allowed, as only a known parent can mark it as belonging to
        // a catalogued disc. The costlier folder lookup comes last and is skipped when an earlier
        // condition fails.
        enabled = !entry.IsNull() && (parent.IsNull() || !parent->IsOfflineDiscFolder()) && !m_viewer.m_inEditMode &&
                  PrivateFoldersAvailable(m_viewer);
        return true;
    }
    return false;
}

// Builds the list on first use, passing the feature switches as a filter. The reference is good
// only until MarkCommandExtensionsStale destroys the list, so ask again instead of keeping it.
CCmdExtInfoList& ViewerSharing::CommandExtensions()
{
    if (!m_cmdExtInfo) {
        m_cmdExtInfo = std::make_unique<CCmdExtInfoList>();
        m_cmdExtInfo->Build(ThePlugInManager(), [](int feature) { return IsFeatureEnabled(feature) != FALSE; });
    }
    return *m_cmdExtInfo;
}

void ViewerSharing::MarkCommandExtensionsStale()
{
    m_cmdExtInfo.reset();
}

bool ViewerSharing::IsCommandExtensionLoaded(const std::u16string& fileName, int commandIndex)
{
    return CommandExtensions().IsLoaded(fileName, commandIndex);
}

// Any result but NotRun counts as true, so true says the plug-in was started, not that it
// succeeded.
bool ViewerSharing::RunExtension(const std::u16string& fileName, const CDirRefTable& entries)
{
    if (const auto& run = GetViewerSharingHooks().runExtension)
        return run(m_viewer, fileName, entries);
    return RunCmdExtByFileName(CommandExtensions(), fileName, m_viewer.GetSafeHwnd(), entries, &m_viewer) !=
           CmdExtResult::NotRun;
}

// Checks the state itself, then works on the whole selection although the state depends on the
// current entry only; an empty selection ends quietly. The unavailable message appears only after
// a run was tried and nothing ran.
void ViewerSharing::RunExtensionCommand(WORD command)
{
    bool enabled = false;
    bool checked = false;
    GetCommandState(command, enabled, checked);
    if (!enabled)
        return;
    CDirRefTable entries;
    m_viewer.GetSelectedEntries(entries);
    if (entries.GetCount() == 0)
        return;
    bool ran = false;
    // With the hook set the plug-in list is not consulted, even when the hook answers false.
    if (const auto& run = GetViewerSharingHooks().runCommandExtension) {
        ran = run(m_viewer, command, entries);
    } else if (const CCmdExtInfo* info = CommandExtensions().Find(command)) {
        ran = RunCmdExtCommand(*info, m_viewer.GetSafeHwnd(), entries, &m_viewer) != CmdExtResult::NotRun;
    }
    if (ran)
        return;
    if (const auto& show = GetViewerSharingHooks().showUnavailable) {
        show(m_viewer, command);
        return;
    }
    // The Manage window's words for a tool that no plug-in provides.
    const std::u16string text =
        SharingText(orquil::browser::tools::kToolUnavailableText, u"This tool is not available yet.");
    const std::u16string caption = orquil::lang::LoadString(orquil::browser::tools::kToolUnavailableCaption);
    MessageBoxW(m_viewer.GetSafeHwnd(), text.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
}

void ViewerSharing::SendThroughCommandExtension(WORD command)
{
    int feature = 0;
    std::u16string fileName;
    if (!SendingServiceOf(command, feature, fileName) || !IsFeatureEnabled(feature))
        return;
    CDirRefTable entries;
    m_viewer.GetSelectedEntries(entries);
    if (entries.GetCount() == 0)
        return;
    RunExtension(fileName, entries);
}

// Edit mode and pictures of catalogued discs are not tested here; GetCommandState rules them out,
// and OnCommand asks it first. A new caller must do the same.
void ViewerSharing::MoveToPrivateFolder()
{
    const DirEntryRefCountPtr entry = m_viewer.GetCurrentEntry();
    if (entry.IsNull() || !PrivateFoldersAvailable(m_viewer))
        return;
    COptions* options = m_viewer.GetFrameOptions();
    // Without frame options the warning is shown, and the choice to hide it has nowhere to be
    // kept.
    const bool warn =
        !options || ReadOptionGroup(
                        options->GetFileOperationOptions(),
                        [](const CFileOperationOptions& o) { return o.GetShowMoveToPrivateFolderWarning(); }, 1u) != 0;
    if (warn) {
        COkCancelNoShowMessageBox box(kMoveWarningText, kMoveWarningCheck, kMoveWarningTitle, kWarningIcon, FALSE,
                                      &m_viewer, 0, 0, FALSE);
        const INT_PTR answer = box.DoModal();
        // The box's choice is kept even when the user then cancels.
        if (box.IsDontShowChecked() && options) {
            // The guard lives only inside this block, so the options are released before the
            // unlocking and the file work below. Lock can give null, in which case the choice is
            // not stored.
            auto guard = options->GetFileOperationOptions().GetGuard();
            if (CFileOperationOptions* group = guard.Lock())
                group->SetShowMoveToPrivateFolderWarning(0);
        }
        if (answer != IDOK)
            return;
    }
    if (!PrivateFolderReady(m_viewer))
        return;
    const DirEntryRefCountPtr parent = entry->GetParent(false);
    // The drive type comes from the parent folder. An entry without one gets 0 and is therefore
    // moved, not copied.
    const int drive = GetViewerSharingHooks().driveTypeOf ? GetViewerSharingHooks().driveTypeOf(entry)
                      : parent.IsNull()                   ? 0
                                                          : parent->GetDriveType();
    const bool copy = CopiesIntoPrivateFolder(drive);
    const std::u16string path = entry->GetPath();
    // Draws at once instead of queueing, so the window is up to date before the add, which returns
    // only with its result.
    m_viewer.repaint();
    const int result = AddToPrivateFolder(m_viewer, path, copy);
    if (result != 0) {
        // These five codes end without a message; any other nonzero code, such as -1 for a missing
        // folder root, is reported. Either way the picture stays in the viewer's list.
        if (result != -19 && result != -18 && result != -16 && result != -11 && result != -7) {
            CString text;
            // The loaded text is used as a format with one %s for the folder name, so a
            // translation has to keep exactly that placeholder.
            text.Format(SharingText(kMoveFailedFormat, u"The items could not be moved or copied to %s.").c_str(),
                        SharingText(kPrivateFolderName, u"the private folder").c_str());
            const std::u16string caption = SharingText(kMoveWarningTitle, u"Add to Private Folder");
            MessageBoxW(m_viewer.GetSafeHwnd(), reinterpret_cast<LPCWSTR>(text.GetString()), caption.c_str(),
                        MB_OK | MB_ICONWARNING);
        }
        return;
    }
    // A move took the file from its folder: the other frames and the viewer's own panes let it
    // go. A copy from a card or a disc leaves the file where it was.
    if (!copy) {
        CDirRefTable moved;
        moved.Add(entry);
        // The viewer is told directly only when there is no host to broadcast; the moved table
        // names just the current entry, not the selection.
        if (IBrowserFrameHost* host = IBrowserFrameHost::Get())
            host->BroadcastDirEntriesDeleted(moved);
        else
            m_viewer.OnDirEntriesDeleted(moved);
    }
    // Either way the picture is in the private folder now and leaves this list.
    m_viewer.RemoveCurrentEntry(true);
}

} // namespace orquil::viewer
