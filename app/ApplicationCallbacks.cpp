// The application's side of the data side's call-back tables.
#include "app/ApplicationBackgroundEngine.h"
#include "app/COrquilApp.h"
#include "shell/services/OptionGroupAccess.h"

#include "browser/CPrivateFolderDialogs.h"
#include "browser/ViewFilterCallbacks.h"
#include "filemodel/CEntryCategoryKeywordTrees.h"
#include "filemodel/folders/ArchiveServices.h"
#include "filemodel/folders/CPrivateFolderRoot.h"
#include "plugins/PlugInManager.h"
#include "filemodel/browse/BrowseJobPosting.h"
#include "filemodel/data/DataCallbacks.h"

#include "core/ExifRotateSetting.h"
#include "core/RegistrySettings.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "platform/widgets/CWnd.h"
#include "imageio/COriginalsController.h"
#include "viewer/periphery/CRestoreProgressDlg.h"
#include "viewer/periphery/CameraWhiteBalance.h"

#include <QApplication>

namespace {

constexpr UINT kOriginalsCopyFailedString = 21491;
constexpr UINT kOriginalsFolderUnusableString = 21483;
constexpr UINT kOriginalsCaptionString = 21482;
constexpr UINT kOriginalsGoOnQuestionString = 21484;
constexpr UINT kOriginalsRestoreFailedString = 21512;
constexpr UINT kOriginalsTitleString = 57344;

/// The first frame's option set, null while no frame exists.
COptions* FirstOptions()
{
    COrquilApp* app = COrquilApp::Get();
    return app ? app->GetFirstOptions() : nullptr;
}

/// Reads one group of the set under its lock; nothing without a set.
template <class Group, class Read>
void WithGroupOf(COptions* options, LockedSharedRef<Group> (COptions::*getter)(), Read read)
{
    if (options)
        WithOptionGroup((options->*getter)(), read);
}

// Without a first frame the reader does not run, so whatever the caller preset stands as the
// answer.
template <class Group, class Read> void WithFirstGroup(LockedSharedRef<Group> (COptions::*getter)(), Read read)
{
    WithGroupOf(FirstOptions(), getter, read);
}

// The handler sits in a function-local static, built on first use, so it can be set without
// depending on the order in which other globals are initialised.
std::function<void(CDataManager*)>& CatalogCreatedHandler()
{
    static std::function<void(CDataManager*)> handler;
    return handler;
}

void OnCatalogCreated(CDataManager* manager)
{
    // An empty handler is tested for first, because calling an empty std::function throws.
    if (manager && CatalogCreatedHandler())
        CatalogCreatedHandler()(manager);
}

void BroadcastEntriesDeleted(CDirRefTable* entries)
{
    if (COrquilApp* app = COrquilApp::Get(); app && entries)
        app->BroadcastDirEntriesDeleted(*entries);
}

void BroadcastEntriesChanged(CDirRefTable* entries, int skipTasks)
{
    if (COrquilApp* app = COrquilApp::Get(); app && entries)
        app->BroadcastDirEntriesChanged(*entries, skipTasks != 0);
}

int PrepareCatalogNotifications()
{
    COrquilApp* app = COrquilApp::Get();
    return app ? app->ConnectNotificationsForOpening() : 0;
}

// Pairs with OnOperationEnd, which restarts what was stopped here. The arguments are ignored:
// browsing stops application-wide, whichever manager or operation begins.
void OnOperationBegin(CDataManager*, CFileOperation*, void*, int*)
{
    if (COrquilApp* app = COrquilApp::Get())
        app->StopAllBrowsing();
}

void OnOperationEnd()
{
    if (COrquilApp* app = COrquilApp::Get())
        app->RestartStoppedBrowsing();
}

void PostEntryUpdated(const DirEntryRefCountPtr* entry)
{
    if (COrquilApp* app = COrquilApp::Get(); app && entry)
        app->BroadcastDirEntryChanged(*entry);
}

// The frames travel through the data side as untyped pointers; they are the browsers whose
// watches stopped.
void SuspendFolderWatchesOf(const char16_t* folder, std::vector<void*>* frames)
{
    COrquilApp* app = COrquilApp::Get();
    if (!app || !folder || !frames)
        return;
    std::vector<IBrowser*> stopped;
    app->SuspendFolderWatches(folder, stopped);
    // Appends, so entries already in the caller's list stay. Each pointer is stored as an
    // IBrowser*, the exact type ResumeFolderWatchesOf casts back to.
    for (IBrowser* browser : stopped)
        frames->push_back(browser);
}

void ResumeFolderWatchesOf(const char16_t* folder, std::vector<void*>* frames)
{
    COrquilApp* app = COrquilApp::Get();
    if (!app || !folder || !frames)
        return;
    std::vector<IBrowser*> browsers;
    // A cast from void* adjusts no address, so it is valid only for pointers that went in as
    // IBrowser*. A pointer to a derived frame class put into the list directly could come out
    // pointing at the wrong subobject.
    for (void* frame : *frames)
        browsers.push_back(static_cast<IBrowser*>(frame));
    app->ResumeFolderWatches(folder, browsers);
}

void CloseApplication()
{
    if (COrquilApp* app = COrquilApp::Get()) {
        // The close is posted, not sent: this returns at once and the tray window handles WM_CLOSE
        // later from its message queue. Without a tray window nothing happens.
        if (const HWND tray = app->GetMainWindow())
            PostMessage(tray, WM_CLOSE, 0, 0);
    }
}

// Either pointer may be null when the caller wants only the other answer. Without a first frame
// neither is written, so the caller must preset both.
void GetDriveExclusionOptions(int* removable, int* cdDrives)
{
    WithFirstGroup(&COptions::GetFileListOptions, [&](CFileListOptions& fileList) {
        if (removable)
            *removable = static_cast<int>(fileList.AlwaysExcludeRemovableDrives);
        if (cdDrives)
            *cdDrives = static_cast<int>(fileList.AlwaysExcludeCDDrives);
    });
}

// Answers 0 when there is no first frame to read the setting from.
int GetShowXmpFiles()
{
    int value = 0;
    WithFirstGroup(&COptions::GetFileListOptions,
                   [&](CFileListOptions& fileList) { value = static_cast<int>(fileList.ShowXmpFiles); });
    return value;
}

int GetExifRotate()
{
    return static_cast<int>(orquil::ReadExifRotateSetting());
}

int GetSaveOriginals()
{
    int value = 0;
    WithFirstGroup(&COptions::GetFileOperationOptions, [&](CFileOperationOptions& fileOperations) {
        value = static_cast<int>(fileOperations.SaveOriginals);
    });
    return value;
}

void GetGenerateHighQualityThumb(int* value)
{
    if (!value)
        return;
    *value = 1;
    // The 1 set above survives only when no option set exists; otherwise the stored option
    // overwrites it, including with 0.
    WithFirstGroup(&COptions::GetFileListOptions,
                   [&](CFileListOptions& fileList) { *value = static_cast<int>(fileList.GenerateHighQualityThumb); });
}

// Unlike GetGenerateHighQualityThumb this presets nothing: without an option set the caller's own
// value stays in place.
void GetUseSmartCompare(int* value)
{
    if (!value)
        return;
    WithFirstGroup(&COptions::GetFileListOptions,
                   [&](CFileListOptions& fileList) { *value = static_cast<int>(fileList.UseSmartCompare); });
}

CBackgroundEngine* GetBackgroundEngine()
{
    return GetApplicationBackgroundEngine();
}

// The name-error and restore dialogs are the viewer's.
void ShowUnicodeNameError(HWND owner, const std::u16string& path)
{
    // The owner may have been closed before the error is reported. A null or dead handle drops the
    // message without showing anything.
    if (!owner || !IsWindow(owner))
        return;
    ShowUnusableNameWarning(orquil::widgets::WidgetFromHandle(owner), path);
}

BOOL ConfirmRestoreOriginals(HWND parent)
{
    return orquil::viewer::ConfirmRestoreOriginals(orquil::widgets::WidgetFromHandle(parent)) ? TRUE : FALSE;
}

// The record crosses the table untyped and is cast back unchecked, so it must be an
// OriginalsRestoreJob. The progress window's parent is whichever window is active at the call,
// which may be none.
int RunRestoreWithProgress(int (*threadFunction)(void*), void* record)
{
    return orquil::viewer::RunRestoreWithProgress(threadFunction, static_cast<OriginalsRestoreJob*>(record),
                                                  QApplication::activeWindow());
}

int AskOriginalsCopyFailed(HWND owner, int kind)
{
    // Kind 1 selects string 21491 and kind 2 string 21483. Any other kind maps to 0, and the
    // function then returns 0 without asking.
    const UINT textId = kind == 1 ? kOriginalsCopyFailedString : kind == 2 ? kOriginalsFolderUnusableString : 0;
    if (!textId)
        return 0;
    // What went wrong, then the question the Yes and No answer.
    const std::u16string text =
        orquil::lang::LoadString(textId) + u"\n\n" + orquil::lang::LoadString(kOriginalsGoOnQuestionString);
    const std::u16string caption = orquil::lang::LoadString(kOriginalsCaptionString);
    const int answer = MessageBoxW(owner, text.c_str(), caption.c_str(), MB_YESNO | MB_ICONWARNING);
    // Only Yes is translated; another answer goes back as the message box gave it, so No arrives
    // as IDNO.
    return answer == IDYES ? kGoOnWithoutOriginal : answer;
}

void WarnOriginals(const char16_t* path)
{
    std::u16string text = orquil::lang::LoadString(kOriginalsRestoreFailedString);
    const auto at = text.find(u"%s");
    // The path is put in by plain replacement, not by formatting, so percent signs within it stay
    // ordinary text: a path containing "%d" is shown as it is. The 2 is the length of "%s"; only
    // its first occurrence is filled, and a null path leaves that place empty. A text without the
    // placeholder is shown unchanged.
    if (at != std::u16string::npos)
        text.replace(at, 2, path ? path : u"");
    const std::u16string title = orquil::lang::LoadString(kOriginalsTitleString);
    MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_OK | MB_ICONWARNING);
}

int GetUseRawEmbeddedPreview()
{
    int value = 0;
    WithFirstGroup(&COptions::GetDisplayOptions,
                   [&](CDisplayOptions& display) { value = static_cast<int>(display.UseRAWEmbeddedPreview); });
    return value;
}

void GetDefaultCatalogFolderCallback(std::u16string* folder)
{
    if (folder)
        *folder = COrquilApp::DefaultCatalogFolder();
}

// Stores the new path in the application-wide group, then tells the application. The value passed
// on is read back from the group within the same lock, so the application receives what the group
// now holds and not the raw argument.
void SetCatalogOption(const char16_t* path)
{
    COrquilApp* app = COrquilApp::Get();
    if (!app || !path)
        return;
    std::u16string current;
    WithOptionGroup(app->GetGlobalOptions(), [&](CGlobalOptions& global) {
        global.SetCurrentDBFile(path);
        current = global.DBFile;
    });
    // Called after the group's lock is released, so the application's own work on the path does
    // not run while the group is held.
    app->SetCatalogFilePath(current);
}

int GetEmbedPendingForTagged()
{
    int value = 0;
    COrquilApp* app = COrquilApp::Get();
    // This setting follows the active options, not the first frame's as in the other getters here,
    // so the answer can change as the user moves between frames. Without an application or active
    // options it is 0.
    WithGroupOf(app ? app->GetActiveOptions() : nullptr, &COptions::GetFileListOptions,
                [&](CFileListOptions& fileList) { value = static_cast<int>(fileList.EmbedPendingForTagged); });
    return value;
}

} // namespace

void COrquilApp::SetCatalogCreatedHandler(std::function<void(CDataManager*)> handler)
{
    // Replaces the earlier handler; an empty function switches the notification off, since
    // OnCatalogCreated tests for it.
    CatalogCreatedHandler() = std::move(handler);
}

// Connects the lower layers to the application: it fills one table of function pointers, then
// registers the prompts, archive host, job messages and browse results through their own setters.
// The callbacks look up the application or engine when they are called, so installing them does
// not require frames or an engine to exist yet.
void COrquilApp::InstallCallbackTables()
{
    // Value-initialised, so a slot that is not assigned below is null and not an indeterminate
    // pointer.
    DataManagerAppCallbacks services{};
    services.OnCatalogCreated = &OnCatalogCreated;
    services.BroadcastEntriesDeleted = &BroadcastEntriesDeleted;
    services.BroadcastEntriesChanged = &BroadcastEntriesChanged;
    services.PrepareCatalogNotifications = &PrepareCatalogNotifications;
    services.CloseApplication = &CloseApplication;
    services.GetDriveExclusionOptions = &GetDriveExclusionOptions;
    services.GetShowXmpFiles = &GetShowXmpFiles;
    services.GetExifRotate = &GetExifRotate;
    services.GetSaveOriginals = &GetSaveOriginals;
    services.GetGenerateHighQualityThumb = &GetGenerateHighQualityThumb;
    services.GetUseSmartCompare = &GetUseSmartCompare;
    services.GetBackgroundEngine = &GetBackgroundEngine;
    services.OnOperationBegin = &OnOperationBegin;
    services.OnOperationEnd = &OnOperationEnd;
    services.ShowUnicodeNameError = &ShowUnicodeNameError;
    services.AskOriginalsCopyFailed = &AskOriginalsCopyFailed;
    services.WarnOriginals = &WarnOriginals;
    services.ConfirmRestoreOriginals = &ConfirmRestoreOriginals;
    services.RunRestoreWithProgress = &RunRestoreWithProgress;
    services.PostEntryUpdated = &PostEntryUpdated;
    services.GetUseRawEmbeddedPreview = &GetUseRawEmbeddedPreview;
    services.SuspendFolderWatchesOf = &SuspendFolderWatchesOf;
    services.ResumeFolderWatchesOf = &ResumeFolderWatchesOf;
    services.GetDefaultCatalogFolder = &GetDefaultCatalogFolderCallback;
    services.SetCatalogOption = &SetCatalogOption;
    services.GetEmbedPendingForTagged = &GetEmbedPendingForTagged;
    // A file's embedded categories and keywords reach the catalogue when it is catalogued.
    InstallEmbeddedTreeCallbacks(services);
    // The table is handed over only after the embedded-tree callbacks have been given the chance
    // to add theirs to it.
    SetDataManagerAppCallbacks(&services);

    SetPrivateFolderPromptCallbacks(nullptr);
    // The private folder asks its passwords through the password dialogs.
    SetPrivateFolderPrompts(&PrivateFolderDialogPrompts());
    // Archive folders (and the private folder's containers) open through the loaded plug-ins.
    static CManagerArchivePlugInHost archivePlugIns(ThePlugInManager());
    SetArchivePlugInHost(&archivePlugIns);

    // Each message carries what it posts (a job holds one reference per message); a payload whose
    // window is gone is freed.
    orquil::browse::BrowseJobWindowMessages::SetTable(orquil::browse::PostingBrowseJobWindowMessages());
    // Listings reach the file list through the browse scope that receives them.
    SetBrowseResultCallbacks(&GetViewFilterCallbacks());
}
