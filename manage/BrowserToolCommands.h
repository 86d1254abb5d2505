#pragma once
// The Manage frame's batch, output, printing and presentation commands: what the frame does around
// a tool (which entries go, the watchers, the running flag, the results, the refresh afterwards).
// The tools themselves belong to their own subsystems and are reached through IBrowserTools.

#include "manage/BrowserToolRules.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QWidget;

namespace orquil::browser::tools {

/// The tables a batch tool fills: added, changed and deleted entries (and the converter's own).
struct ToolResults {
    CDirRefTable added;
    CDirRefTable changed;
    CDirRefTable deleted;
    CDirRefTable converted;
    /// The folder the added entries went to, when the tool says.
    DirEntryRefCountPtr destination;
};

/// The added entries cut into runs that share a parent folder, in their order, each with that
/// folder; an entry without a parent goes to the fallback folder.
std::vector<std::pair<DirEntryRefCountPtr, CDirRefTable>> RunsByFolder(const CDirRefTable& added,
                                                                      const DirEntryRefCountPtr& fallback);

/// How the slideshow engines answer on this machine.
struct SlideshowEngines {
    /// The full engine's device test passes.
    bool fullEngine = false;
    /// The engine in use can run at all.
    bool canRun = false;
};

/// The tools of the other subsystems, as the frame calls them. Each answers false (or none) when
/// the tool is not available; the frame then says so.
class IBrowserTools {
public:
    virtual ~IBrowserTools() = default;
    virtual bool RunBatchTool(BatchTool tool, const CDirRefTable& entries, ToolResults& results) = 0;
    /// Whether the wizard wrote files; none when it is not available.
    virtual std::optional<bool> RunBatchWizard(const CDirRefTable& entries) = 0;
    /// Whether files changed; none when the web album is not available.
    virtual std::optional<bool> RunWebAlbum(const CDirRefTable& entries) = 0;
    /// The extension command bound to the identifier: whether files changed; none when no loaded
    /// plug-in offers it.
    virtual std::optional<bool> RunCommandExtension(UINT command, const CDirRefTable& entries) = 0;
    virtual bool RunUploaderManager(const CDirRefTable& entries) = 0;
    virtual bool RunComparator(const CDirRefTable& entries) = 0;
    virtual bool RunScreenCapture() = 0;
    virtual bool RunGenerateFileList(bool imageBasket) = 0;
    virtual bool WriteDisc() = 0;
    /// The print dialog in a launch kind and format over the entries.
    virtual bool Print(int launchKind, int format, const CDirRefTable& entries) = 0;
    /// The print-layout product's extension command.
    virtual bool RunPrintLayout(const CDirRefTable& entries) = 0;
    virtual SlideshowEngines TestSlideshowEngines() = 0;
    virtual bool RunSlideshow(bool configure, bool imageBasket) = 0;
    virtual bool RunScreensaverSetup() = 0;
    virtual bool RunSlideshowBuilder(bool imageBasket) = 0;
    virtual bool RunPdfWizard(bool imageBasket) = 0;
    virtual bool RunPresentationWizard(bool imageBasket) = 0;
    /// Whether the presentation program the presentation export drives is there.
    virtual bool PresentationProgramInstalled() { return false; }
    /// The desktop picture (none restores the one before); 1 on success.
    virtual int SetWallpaper(const std::u16string* image, const std::u16string& originalName, int flags) = 0;
    /// The saved processed version of the entry's picture; none when it has none.
    virtual std::optional<std::u16string> ProcessedVersion(const DirEntryRefCountPtr& entry) = 0;
};

/// Tools that pass every call to the tools installed before them: a subsystem that adds tools
/// derives from it and overrides only its own.
class ForwardingBrowserTools : public IBrowserTools {
public:
    explicit ForwardingBrowserTools(std::unique_ptr<IBrowserTools> base) : m_base(std::move(base)) {}

    bool RunBatchTool(BatchTool tool, const CDirRefTable& entries, ToolResults& results) override
    {
        return m_base->RunBatchTool(tool, entries, results);
    }
    std::optional<bool> RunBatchWizard(const CDirRefTable& entries) override { return m_base->RunBatchWizard(entries); }
    std::optional<bool> RunWebAlbum(const CDirRefTable& entries) override { return m_base->RunWebAlbum(entries); }
    std::optional<bool> RunCommandExtension(UINT command, const CDirRefTable& entries) override
    {
        return m_base->RunCommandExtension(command, entries);
    }
    bool RunUploaderManager(const CDirRefTable& entries) override { return m_base->RunUploaderManager(entries); }
    bool RunComparator(const CDirRefTable& entries) override { return m_base->RunComparator(entries); }
    bool RunScreenCapture() override { return m_base->RunScreenCapture(); }
    bool RunGenerateFileList(bool imageBasket) override { return m_base->RunGenerateFileList(imageBasket); }
    bool WriteDisc() override { return m_base->WriteDisc(); }
    bool Print(int launchKind, int format, const CDirRefTable& entries) override
    {
        return m_base->Print(launchKind, format, entries);
    }
    bool RunPrintLayout(const CDirRefTable& entries) override { return m_base->RunPrintLayout(entries); }
    SlideshowEngines TestSlideshowEngines() override { return m_base->TestSlideshowEngines(); }
    bool RunSlideshow(bool configure, bool imageBasket) override { return m_base->RunSlideshow(configure, imageBasket); }
    bool RunScreensaverSetup() override { return m_base->RunScreensaverSetup(); }
    bool RunSlideshowBuilder(bool imageBasket) override { return m_base->RunSlideshowBuilder(imageBasket); }
    bool RunPdfWizard(bool imageBasket) override { return m_base->RunPdfWizard(imageBasket); }
    bool RunPresentationWizard(bool imageBasket) override { return m_base->RunPresentationWizard(imageBasket); }
    bool PresentationProgramInstalled() override { return m_base->PresentationProgramInstalled(); }
    int SetWallpaper(const std::u16string* image, const std::u16string& originalName, int flags) override
    {
        return m_base->SetWallpaper(image, originalName, flags);
    }
    std::optional<std::u16string> ProcessedVersion(const DirEntryRefCountPtr& entry) override
    {
        return m_base->ProcessedVersion(entry);
    }

protected:
    IBrowserTools& Base() { return *m_base; }

private:
    std::unique_ptr<IBrowserTools> m_base;
};

/// The tools as far as they exist: the wallpaper through the image library, the rest not yet.
std::unique_ptr<IBrowserTools> MakeDefaultBrowserTools(QWidget* owner);

/// The slideshows, which live above the frame: the program installs them at start-up.
struct SlideshowLauncher {
    std::function<SlideshowEngines()> testEngines;
    /// Runs the show (after the settings when configure is on) over the frame's entries.
    std::function<bool(QWidget* frame, bool configure, bool imageBasket)> run;
};
void SetSlideshowLauncher(SlideshowLauncher launcher);
/// The screensaver set-up, which lives above the frame too: false when it did not run.
void SetScreensaverSetup(std::function<bool(QWidget* frame)> run);

/// The print dialog, which lives above the frame: the program installs it at start-up. It runs
/// in a launch kind and format over the entries; false when printing is not available.
using PrintLauncher = std::function<bool(QWidget* frame, int launchKind, int format, const CDirRefTable& entries)>;
void SetPrintLauncher(PrintLauncher launcher);

/// What the commands need of the frame.
class IToolFrame {
public:
    virtual ~IToolFrame() = default;
    /// Source 6 (the selection), 7 (never a tree's folder), 0 (the file list), 1 (image basket).
    virtual CDirRefTable Entries(int source) = 0;
    virtual DirEntryRefCountPtr FocusedEntry() = 0;
    virtual int FocusedPane() = 0;
    virtual ToolSelection Selection() = 0;
    virtual bool FeatureEnabled(int feature) = 0;
    /// Stops a running browse; whether one ran.
    virtual bool StopBrowsing() = 0;
    virtual void SuspendWatchers() = 0;
    virtual void ResumeWatchers() = 0;
    virtual void ScanScope() = 0;
    virtual void CheckForNewFiles() = 0;
    virtual void SetToolRunning(int running) = 0;
    /// Tells every frame what the tool added, changed and deleted.
    virtual void BroadcastResults(const ToolResults& results) = 0;
    virtual void NotifyUpdate(int code) = 0;
    virtual void ShowPropertiesMetadata() = 0;
    /// Shows the burn basket when hidden; false when the frame has none.
    virtual bool ShowBurnBasket() = 0;
    virtual bool StretchWallpaperOption() = 0;
    virtual bool OnlineSessionActive() = 0;
    /// The do-not-show-again box of the simple slideshow engine: whether its check was ticked.
    virtual bool AskEngineWarning(UINT text) = 0;
    /// "ShowSlideshowWarning" of the slideshow options.
    virtual bool SlideshowWarningEnabled() = 0;
    virtual void SetSlideshowWarningEnabled(bool enabled) = 0;
    virtual void ShowMessage(UINT text, UINT caption, UINT icon) = 0;
    /// Says that the tool behind the command is not available yet.
    virtual void ShowToolUnavailable(UINT command) = 0;
    virtual bool DeleteFile(const std::u16string& path) = 0;
};

/// The texts the commands show.
inline constexpr UINT kNoSlideshowEngineText = 1478;
inline constexpr UINT kNoSlideshowEngineCaption = 32;
inline constexpr UINT kSlideshowEngineFailedText = 728;
inline constexpr UINT kSimpleEngineSlideshowText = 21682;
inline constexpr UINT kSimpleEngineBuilderText = 21683;
inline constexpr UINT kSimpleEngineScreensaverText = 21684;
inline constexpr UINT kSimpleEngineCaption = 651;
inline constexpr UINT kToolUnavailableText = 29990;
inline constexpr UINT kToolUnavailableCaption = 29991;

class ToolCommands {
public:
    ToolCommands(IToolFrame& frame, IBrowserTools& tools, EntryFacts facts, EncoderLookup encoders)
        : m_frame(frame), m_tools(tools), m_facts(std::move(facts)), m_encoders(std::move(encoders))
    {
    }

    /// Runs a command of the group; false leaves it to the next handler (a feature that is off, a
    /// command of another group).
    bool Run(UINT command);
    /// The enabled state of a command; none for a command the kit enables.
    std::optional<bool> State(UINT command);
    int ToolRunning() const { return m_toolRunning; }

private:
    bool RunBatchTool(UINT command, BatchTool tool);
    bool RunFixedExtension(UINT command);
    bool RunWallpaper(UINT command);
    bool RunPrint(UINT command);
    bool RunSlideshowCommand(UINT command);
    /// The simple-engine warning and the engine test of the slideshow commands; false stops.
    bool CheckSlideShowAvailable();
    void WarnSimpleEngine(UINT text);
    void SetRunning(int running);

    IToolFrame& m_frame;
    IBrowserTools& m_tools;
    EntryFacts m_facts;
    EncoderLookup m_encoders;
    int m_toolRunning = 0;
};

} // namespace orquil::browser::tools
