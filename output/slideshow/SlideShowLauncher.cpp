#include "output/slideshow/SlideShowLauncher.h"

#include "core/ProgramKey.h"
#include "output/slideshow/DirSlideEntry.h"
#include "output/slideshow/SlideShowEngine.h"
#include "output/slideshow/SlideShowStart.h"

#include <QPointer>
#include <QWidget>

#include <map>

namespace orquil::slideshow {

namespace {

/// Each frame's last show: deleted before its next one and with the frame.
std::map<QWidget*, std::unique_ptr<CSlideShow>>& Shows()
{
    static std::map<QWidget*, std::unique_ptr<CSlideShow>> shows;
    return shows;
}

CSlideShow& NewShow(QWidget* frame)
{
    auto& shows = Shows();
    const bool known = shows.count(frame) != 0;
    shows.erase(frame);
    if (frame && !known)
        QObject::connect(frame, &QObject::destroyed, [frame] { Shows().erase(frame); });
    std::unique_ptr<CSlideShow> engine = MakeSlideShowEngine();
    CSlideShow& show = *engine;
    shows[frame] = std::move(engine);
    return show;
}

/// The remembered source of the kind of selection.
int SourceFor(const CSlideShowOptions& options, int type)
{
    switch (type) {
    case 0: return options.GetNoSel();
    case 1: return options.GetMedia();
    case 2: return options.GetFolder();
    case 3: return options.GetMediaFolder();
    default: return 2;
    }
}

} // namespace

bool FullSlideShowEngineAvailable()
{
    static const bool available = [] {
        bool gpu = false;
        MakeSlideShowEngine(&gpu);
        return gpu;
    }();
    return available;
}

CSlideShow* FrameSlideShow(QWidget* frame)
{
    const auto found = Shows().find(frame);
    return found == Shows().end() ? nullptr : found->second.get();
}

bool RunFrameSlideShow(QWidget* frame, const FrameEntries& entries, bool configure)
{
    (void)configure;
    CSlideShow& show = NewShow(frame);
    CSlideShowOptions options(kProgramRegistryKey, u"SlideShow");
    SlideSources sources;
    sources.analysed = MakeDirSlideEntries(entries.fileListFocused ? entries.listSelection : entries.pointed);
    sources.listed = MakeDirSlideEntries(entries.listed);
    sources.listSelection = MakeDirSlideEntries(entries.listSelection);
    const SelectionAnalysis analysis = AnalyseEntries(sources.analysed, false);
    const SlideShowSettings settings = SlideShowSettings::FromOptions(options);
    return StartSlideShow(show, settings, sources, SourceFor(options, analysis.type), frame);
}

bool RunListSlideShow(QWidget* frame, const CDirRefTable& entries, bool configure)
{
    (void)configure;
    CSlideShow& show = NewShow(frame);
    CSlideShowOptions options(kProgramRegistryKey, u"SlideShow");
    SlideSources sources;
    sources.analysed = MakeDirSlideEntries(entries);
    const SlideShowSettings settings = SlideShowSettings::FromOptions(options);
    return StartSlideShow(show, settings, sources, 2, frame);
}

} // namespace orquil::slideshow
