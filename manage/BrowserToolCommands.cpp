// The batch and output commands: the batch tools, the fixed extension commands and the web album,
// comparison, screen capture, the wallpaper and the disc.
#include "manage/BrowserToolCommands.h"

#include "browser/IBrowser.h"
#include "filemodel/CDirEntry.h"

namespace orquil::browser::tools {

namespace {

/// The frame's update code that makes the previews let go of their pictures.
constexpr int kReleasePicturesCode = 49;

/// Suspends the watchers for its life, so every way out resumes them.
class WatchPause {
public:
    explicit WatchPause(IToolFrame& frame) : m_frame(frame) { m_frame.SuspendWatchers(); }
    ~WatchPause() { Resume(); }
    void Resume()
    {
        if (m_suspended)
            m_frame.ResumeWatchers();
        m_suspended = false;
    }
    WatchPause(const WatchPause&) = delete;
    WatchPause& operator=(const WatchPause&) = delete;

private:
    IToolFrame& m_frame;
    bool m_suspended = true;
};

bool IsWallpaperCommand(UINT command)
{
    return command == TOOLS_WALLPAPER_CENTERED || command == TOOLS_WALLPAPER_TILED ||
           command == TOOLS_WALLPAPER_STRETCHED || command == TOOLS_WALLPAPER_RESTORE;
}

bool IsFixedExtension(UINT command)
{
    return command == CREATE_QUIMBELMOBILE || command == CREATE_HTMLALBUM || command == CREATE_ARCHIVE ||
           command == FILE_EMAIL || command == CREATE_QUIMBEL || command == TOOLS_FINDDUPLICATES;
}

} // namespace

void ToolCommands::SetRunning(int running)
{
    m_toolRunning = running;
    m_frame.SetToolRunning(running);
}

std::optional<bool> ToolCommands::State(UINT command)
{
    RuleContext context;
    context.selection = m_frame.Selection();
    context.focusedPane = m_frame.FocusedPane();
    const DirEntryRefCountPtr focused = m_frame.FocusedEntry();
    context.focusedEntryIsImage = !focused.IsNull() && m_facts.isImage && m_facts.isImage(focused);
    context.featureEnabled = [this](int feature) { return m_frame.FeatureEnabled(feature); };
    context.presentationProgramInstalled = m_tools.PresentationProgramInstalled();
    context.onlineSessionActive = m_frame.OnlineSessionActive();
    return ToolCommandState(command, context);
}

bool ToolCommands::Run(UINT command)
{
    const int feature = ToolCommandFeature(command);
    if (feature != 0 && !m_frame.FeatureEnabled(feature))
        return false;
    if (const std::optional<BatchTool> tool = BatchToolOf(command))
        return RunBatchTool(command, *tool);
    if (IsFixedExtension(command))
        return RunFixedExtension(command);
    if (IsWallpaperCommand(command))
        return RunWallpaper(command);
    switch (command) {
    case TOOLS_SETMETADATA:
        if (m_frame.FeatureEnabled(83)) {
            m_frame.ShowPropertiesMetadata();
            return true;
        }
        // Without the metadata tab the batch set-metadata tool does the work.
        return RunBatchTool(command, BatchTool::SetMetadata);
    case TOOLS_GENERATEFILELIST:
        if (!m_tools.RunGenerateFileList(m_frame.FocusedPane() == kPaneImageBasket))
            m_frame.ShowToolUnavailable(command);
        return true;
    case FILE_FTP: {
        const CDirRefTable selection = m_frame.Entries(kSourceActiveView);
        if (selection.GetCount() == 0)
            return false;
        if (!m_tools.RunCommandExtension(command, selection))
            m_frame.ShowToolUnavailable(command);
        return true;
    }
    case FILE_ONLINESERVICES: {
        const CDirRefTable selection = m_frame.Entries(kSourceActiveView);
        SetRunning(1);
        const bool ran = m_tools.RunUploaderManager(selection);
        SetRunning(0);
        if (!ran)
            m_frame.ShowToolUnavailable(command);
        return true;
    }
    case TOOLS_COMPARE: {
        const CDirRefTable selection = m_frame.Entries(kSourceActiveView);
        for (const DirEntryRefCountPtr& entry : selection)
            if (!m_facts.localFile || !m_facts.localFile(entry, true))
                return true;
        m_frame.NotifyUpdate(kReleasePicturesCode);
        if (!m_tools.RunComparator(selection))
            m_frame.ShowToolUnavailable(command);
        return true;
    }
    case TOOLS_SCREENCAPTURE:
        if (!m_tools.RunScreenCapture())
            m_frame.ShowToolUnavailable(command);
        return true;
    case CREATE_CREATECD:
        if (m_frame.ShowBurnBasket() && !m_tools.WriteDisc())
            m_frame.ShowToolUnavailable(command);
        return true;
    default:
        break;
    }
    if (command == FILE_PRINT1 || command == FILE_PRINT_FORMAT1 || command == FILE_PRINT_CONTACT ||
        command == FILE_PRINT_FORMAT4 || command == CREATE_CONTACTSHEET || command == PRINT_PRINTOVA)
        return RunPrint(command);
    if (command == CREATE_SLIDESHOW || command == CREATE_SLIDESHOW_CONFIGURE || command == CREATE_GALLIVO ||
        command == CREATE_SLIDORA || command == CREATE_PDF || command == CREATE_PPT)
        return RunSlideshowCommand(command);
    return false;
}

std::vector<std::pair<DirEntryRefCountPtr, CDirRefTable>> RunsByFolder(const CDirRefTable& added,
                                                                      const DirEntryRefCountPtr& fallback)
{
    std::vector<std::pair<DirEntryRefCountPtr, CDirRefTable>> runs;
    const auto same = [](const DirEntryRefCountPtr& a, const DirEntryRefCountPtr& b) {
        if (a.IsNull() || b.IsNull())
            return a.IsNull() && b.IsNull();
        return a->GetUniqueID() == b->GetUniqueID() || a->IsSameEntry(b);
    };
    for (const DirEntryRefCountPtr& entry : added) {
        if (entry.IsNull())
            continue;
        DirEntryRefCountPtr folder = entry->GetParent();
        if (folder.IsNull())
            folder = fallback;
        if (runs.empty() || !same(runs.back().first, folder))
            runs.emplace_back(folder, CDirRefTable());
        runs.back().second.Add(entry);
    }
    return runs;
}

bool ToolCommands::RunBatchTool(UINT command, BatchTool tool)
{
    const CDirRefTable selection = m_frame.Entries(kSourceActiveView);
    CDirRefTable list;
    if (!BuildBatchList(tool, selection, list, m_facts, m_encoders) || list.GetCount() == 0)
        return true;

    const bool browseStopped = m_frame.StopBrowsing();
    WatchPause pause(m_frame);
    ToolResults results;
    SetRunning(1);
    if (tool == BatchTool::Wizard) {
        const std::optional<bool> wrote = m_tools.RunBatchWizard(list);
        pause.Resume();
        if (!wrote) {
            SetRunning(0);
            m_frame.ShowToolUnavailable(command);
            if (browseStopped)
                m_frame.ScanScope();
            return true;
        }
        if (*wrote) {
            m_frame.CheckForNewFiles();
            m_frame.ScanScope();
        } else if (browseStopped) {
            m_frame.ScanScope();
        }
        SetRunning(0);
        return true;
    }
    const bool ran = m_tools.RunBatchTool(tool, list, results);
    SetRunning(0);
    if (ran)
        m_frame.BroadcastResults(results);
    else
        m_frame.ShowToolUnavailable(command);
    if (browseStopped)
        m_frame.ScanScope();
    return true;
}

bool ToolCommands::RunFixedExtension(UINT command)
{
    WatchPause pause(m_frame);
    std::optional<bool> changed;
    if (command == CREATE_HTMLALBUM) {
        changed = m_tools.RunWebAlbum(m_frame.Entries(kSourceActiveViewNoTree));
    } else {
        // Find duplicates in the folder tree searches the tree's folder, which source 6 gives.
        changed = m_tools.RunCommandExtension(command, m_frame.Entries(kSourceActiveView));
    }
    pause.Resume();
    if (!changed) {
        m_frame.ShowToolUnavailable(command);
        return true;
    }
    if (*changed) {
        m_frame.CheckForNewFiles();
        m_frame.ScanScope();
    }
    return true;
}

bool ToolCommands::RunWallpaper(UINT command)
{
    if (command == TOOLS_WALLPAPER_RESTORE) {
        m_tools.SetWallpaper(nullptr, {}, 0);
        return true;
    }
    const DirEntryRefCountPtr entry = m_frame.FocusedEntry();
    if (entry.IsNull())
        return true;
    LocalFile image;
    std::u16string originalName;
    if (std::optional<std::u16string> processed = m_tools.ProcessedVersion(entry)) {
        image.path = *processed;
    } else {
        std::optional<LocalFile> file = m_facts.localFile ? m_facts.localFile(entry, true) : std::nullopt;
        if (!file)
            return true;
        image = *file;
        originalName = entry->GetName(true);
    }
    m_tools.SetWallpaper(&image.path, originalName, WallpaperFlags(command, m_frame.StretchWallpaperOption()));
    // Only a copy made for this command goes: a processed version or a shortcut's target is the
    // user's own file, even though its path is not the entry's.
    if (image.temporary)
        m_frame.DeleteFile(image.path);
    return true;
}

} // namespace orquil::browser::tools
