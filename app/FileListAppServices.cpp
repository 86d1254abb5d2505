/*
 * Fills the file list's table of command services with callbacks into the application's frames,
 * dialogs and background engine, and empties it again. Installing replaces the whole table and
 * records the frames object as its owner. The broadcast callbacks hold that object by reference,
 * so removal has to come before it is destroyed. The pause and resume callbacks share one pointer,
 * which ties a resume to the pause made here.
 */
#include "app/FileListAppServices.h"

#include "app/COrquilAppFrames.h"
#include "app/RenameFileDialog.h"
#include "app/ShellHelpers.h"
#include "browser/FileListCommandServices.h"
#include "filemodel/data/DataCallbacks.h"
#include "filemodel/tasks/CBackgroundEngine.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"

namespace {

/// Caption of the name check's warnings.
constexpr unsigned kFileListRenameCaption = 1109;

COrquilAppFrames* g_servicesOwner = nullptr;
// The engine this program paused for a list operation; only that pause is lifted afterwards, so
// an engine paused for another reason stays paused.
CBackgroundEngine* g_pausedForList = nullptr;

CBackgroundEngine* FileListEngine()
{
    const DataManagerAppCallbacks& callbacks = GetDataManagerAppCallbacks();
    // Without the callback the answer is null: a pause then does nothing and a resume only clears
    // the remembered pointer.
    return callbacks.GetBackgroundEngine ? callbacks.GetBackgroundEngine() : nullptr;
}

// Calls are not counted, so the first resume lifts the pause however many pauses came before it.
void PauseEngineForList()
{
    CBackgroundEngine* engine = FileListEngine();
    if (!engine || engine->GetState() == BGSTATE_PAUSED)
        return;
    engine->Pause();
    g_pausedForList = engine;
}

void ResumeEngineForList()
{
    CBackgroundEngine* engine = FileListEngine();
    // The remembered pointer is only compared; the call goes to the engine fetched now, so one
    // that took its place since the pause is not resumed.
    if (engine && engine == g_pausedForList)
        engine->Resume();
    g_pausedForList = nullptr;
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
    g_servicesOwner = &frames;
}

void RemoveFileListAppServices(COrquilAppFrames& frames)
{
    // After a later install for other frames, the earlier owner's removal must not empty the newer
    // table.
    if (g_servicesOwner != &frames)
        return;
    GetFileListCommandServices() = FileListCommandServices{};
    g_servicesOwner = nullptr;
    g_pausedForList = nullptr;
}
