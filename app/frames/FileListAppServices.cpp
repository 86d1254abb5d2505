/*
 * Connects the file list's command and drop services, and the finder for online transfer targets,
 * to the frame management. Installing fills two service tables with functions that call back into
 * the frames object, and broadcasts from one list reach the other frames that way. Most of these
 * functions hold a reference to that object, so removal has to run before it is destroyed. The
 * pause and resume services share one remembered engine pointer, and a second pointer records
 * whose services are installed.
 */
#include "app/frames/FileListAppServices.h"

#include "app/frames/COrquilAppFrames.h"
#include "shell/services/IShellDataManager.h"
#include "shell/services/RenameFileDialog.h"
#include "shell/services/ShellHelpers.h"
#include "browser/FileListCommandServices.h"
#include "browser/FileListDropServices.h"
#include "browser/OnlineTransferTarget.h"
#include "filemodel/CAsset.h"
#include "filemodel/CCategoryManager.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CKeywordManager.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/data/DataCallbacks.h"
#include "filemodel/tasks/CBackgroundEngine.h"
#include "online/mode/browserview/COnlineFileBrowserView.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

/// Caption of the name check's warnings.
constexpr unsigned kFileListRenameCaption = 1109;

// Whoever installed last. Removal compares against it, so an earlier object that goes later does
// not empty its successor's services.
COrquilAppFrames* g_servicesOwner = nullptr;
// The engine this program paused for a list operation; only that pause is lifted afterwards, so
// an engine paused for another reason stays paused.
CBackgroundEngine* g_pausedForList = nullptr;

// Asked afresh at each use rather than kept, since the engine can be created or deleted while the
// services stay installed. Null when the callback is not set.
CBackgroundEngine* FileListEngine()
{
    const DataManagerAppCallbacks& callbacks = GetDataManagerAppCallbacks();
    return callbacks.GetBackgroundEngine ? callbacks.GetBackgroundEngine() : nullptr;
}

void PauseEngineForList()
{
    CBackgroundEngine* engine = FileListEngine();
    // An engine that is already paused is not recorded, so the later resume leaves it alone.
    // Example: the engine was paused elsewhere, g_pausedForList stays null, and the comparison in
    // ResumeEngineForList fails. Pauses are not counted either: after two calls in a row, one
    // resume sets the engine running.
    if (!engine || engine->GetState() == BGSTATE_PAUSED)
        return;
    engine->Pause();
    g_pausedForList = engine;
}

void ResumeEngineForList()
{
    CBackgroundEngine* engine = FileListEngine();
    // The remembered pointer is only compared, never followed, so an engine deleted in the
    // meantime is not touched through it.
    if (engine && engine == g_pausedForList)
        engine->Resume();
    g_pausedForList = nullptr;
}

/// The data manager that made the entry.
CDataManager* DataManagerOf(const DirEntryRefCountPtr& entry)
{
    return entry ? dynamic_cast<CDataManager*>(entry->GetDataManager()) : nullptr;
}

// Looked up on each call because the current data manager can be replaced while the services are
// installed. Null as soon as one link of the chain is absent.
CCategoryManager* CurrentCategoryManager(COrquilAppFrames& frames)
{
    IShellDataManager* shell = frames.GetCurrentDataManager();
    CDataManager* manager = shell ? shell->GetDataManager() : nullptr;
    return manager ? manager->GetCategoryManager() : nullptr;
}

// The position goes to the asset in memory first and then to the catalogue under the category and
// asset ids. Both an asset and a catalogue are needed before anything is changed, and an asset id
// of 0 ends the call without a catalogue write.
bool SetCategoryPosition(const DirEntryRefCountPtr& entry, std::int32_t position, std::int64_t categoryId)
{
    const AssetPtr asset = entry ? entry->GetAsset() : AssetPtr();
    CDataManager* manager = DataManagerOf(entry);
    CCatalogAccess* catalog = manager ? manager->GetCatalogGateway() : nullptr;
    if (!asset || !catalog)
        return false;
    asset->SetCategorySortOrder(position);
    const std::int64_t assetId = asset->GetAssetID(1);
    return assetId != 0 && catalog->SetCategorySortOrder(categoryId, assetId, position);
}

// Unlike the category position, this one needs no catalogue access here: the asset is told to
// update the store itself.
bool SetFolderPosition(const DirEntryRefCountPtr& entry, std::int32_t position)
{
    const AssetPtr asset = entry ? entry->GetAsset() : AssetPtr();
    return asset && asset->SetSortOrder(position, kUpdateStore);
}

bool MarkFolderOrderedByHand(const DirEntryRefCountPtr& folder)
{
    // Entries that are not folders are refused before the flag is written, and only an answer of 1
    // counts as success.
    return folder && folder->IsFolder(1, false, true) && folder->SetFolderRecordFlag(true) == 1;
}

void InstallDropServices(COrquilAppFrames& frames)
{
    // The services are gathered in a local object and moved into the shared one at the end, which
    // replaces the earlier set as a whole.
    FileListDropServices services;
    services.setCategorySortOrder = &SetCategoryPosition;
    services.setSortOrder = &SetFolderPosition;
    services.setFolderCustomOrder = &MarkFolderOrderedByHand;
    services.getCategory = [&frames](std::int64_t categoryId, CategoryRecord& record) {
        CCategoryManager* categories = CurrentCategoryManager(frames);
        return categories && categories->GetCategory(categoryId, record);
    };
    services.updateCategory = [&frames](const CategoryRecord& record) {
        CCategoryManager* categories = CurrentCategoryManager(frames);
        return categories && categories->UpdateCategory(record);
    };
    services.broadcastReplaced = [&frames](const CDirRefTable& entries) { frames.BroadcastDirEntriesReplaced(entries); };
    services.pairedViewerWindow = [&frames](IBrowser* browser) -> HWND {
        auto* frame = dynamic_cast<CBrowser*>(browser);
        // The create argument keeps its default of false, so asking for the paired viewer never
        // opens one. A browser that is not a CBrowser, or has no viewer, gives a null window.
        Viewer* viewer = frame ? frames.GetViewerOfBrowser(frame) : nullptr;
        return viewer ? viewer->GetSafeHwnd() : nullptr;
    };
    GetFileListDropServices() = std::move(services);
    // Online items dropped on a folder of a browser go to its family's Online mode downloads.
    SetOnlineTransferTargetFinder([&frames](IBrowser* browser) -> IOnlineTransferTarget* {
        CBrowserViewerTreo* family = frames.GetFamilies().FindFamilyOfBrowser(dynamic_cast<CBrowser*>(browser));
        // The view is looked up at each request, so an online frame opened or closed later is
        // taken into account. A family without an online frame offers no target.
        return family && family->m_onlineFrame ? family->m_onlineFrame->GetFileBrowserView() : nullptr;
    });
}

} // namespace

void InstallFileListAppServices(COrquilAppFrames& frames)
{
    FileListCommandServices services;
    services.broadcastDeleted = [&frames](const CDirRefTable& entries) { frames.BroadcastDirEntriesDeleted(entries); };
    services.broadcastAdded = [&frames](const DirEntryRefCountPtr& folder, const CDirRefTable& entries,
                                        std::uint32_t flags) {
        frames.BroadcastDirEntriesAdded(folder, entries, flags);
    };
    services.broadcastChanged = [&frames](const CDirRefTable& entries) {
        frames.BroadcastDirEntriesChanged(entries, false);
    };
    services.broadcastSwapped = [&frames](const DirEntryRefCountPtr& before, const DirEntryRefCountPtr& after) {
        frames.BroadcastDirEntrySwapped(before, after);
    };
    services.validateFileName = [](HWND owner, std::u16string_view name) {
        return ValidateFileName(orquil::lang::GetResourceHandle(), owner, name, kFileListRenameCaption) != FALSE;
    };
    services.renameDialog = [](HWND owner, std::u16string& name, int fullName) {
        // With the whole file name shown, the part before the extension is selected.
        RenameFileRecord record{&name, fullName};
        return static_cast<int>(RunRenameFileDialog(orquil::widgets::WidgetFromHandle(owner), record));
    };
    services.saveClipboardImage = [](HWND owner, const std::u16string& folder, const std::u16string& name,
                                     std::u16string& savedPath) {
        return SaveClipboardImageAs(owner, u"", folder, name, savedPath) != FALSE;
    };
    services.pauseBackgroundEngine = &PauseEngineForList;
    services.resumeBackgroundEngine = &ResumeEngineForList;
    GetFileListCommandServices() = std::move(services);
    InstallDropServices(frames);
    g_servicesOwner = &frames;
}

void RemoveFileListAppServices(COrquilAppFrames& frames)
{
    // Example: A installs, then B installs. Removing A returns here and B's services stay;
    // removing B empties them.
    if (g_servicesOwner != &frames)
        return;
    // Assigning empty sets destroys the stored functions, and with them their references to the
    // frames object.
    GetFileListCommandServices() = FileListCommandServices{};
    GetFileListDropServices() = FileListDropServices{};
    SetOnlineTransferTargetFinder({});
    g_servicesOwner = nullptr;
    // Only the record is dropped; the engine's state is left as it is.
    g_pausedForList = nullptr;
}
