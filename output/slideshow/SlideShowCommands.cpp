/*
 * Connects the slideshow to the rest of the program by installing three callbacks: the metadata
 * picker of the captions page, the launcher of the browser's slideshow commands and the viewer's
 * show runner. They capture nothing and find their frame again at each call, so frames may come
 * and go after the installation. The helpers read gamma, colour and date settings from that
 * frame's options at the moment a show starts.
 */
#include "output/slideshow/SlideShowCommands.h"

#include "manage/CBrowser.h"
#include "options/BrowserOptions.h"
#include "options/COptions.h"
#include "manage/BrowserToolCommands.h"
#include "filemodel/MetadataTemplate.h"
#include "filemodel/data/CDataManager.h"
#include "output/slideshow/CSlideShowDlg.h"
#include "output/slideshow/SlideShowLauncher.h"
#include "viewer/Viewer.h"
#include "properties/editors/CSinglePropertyPickerDialog.h"

#include <QWidget>

namespace orquil::slideshow {

namespace {

/// The display gamma of a frame's options: "GammaVal" when "UseGamma" is on, else 1.
double DisplayGamma(CShellFrame* frame)
{
    // A null frame is allowed, since the viewer's runner passes the result of a cast that may
    // fail.
    COptions* options = frame ? frame->GetFrameOptions() : nullptr;
    if (!options)
        return 1.0;
    LockedSharedRef<CDisplayOptions> display = options->GetDisplayOptions();
    // The guard has to stay in scope while the group is read; the gamma leaves as a plain number.
    auto guard = display.GetGuard();
    const CDisplayOptions* group = guard.Lock();
    // A gamma of 0 or below counts as unset: UseGamma on with GammaVal 0 gives 1.
    return group && group->UseGamma && group->GammaVal > 0 ? group->GammaVal : 1.0;
}

/// The frame's colour-management options; none without an option set.
ColorOptionsRef ColorOptions(CShellFrame* frame)
{
    COptions* options = frame ? frame->GetFrameOptions() : nullptr;
    return options ? ColorOptionsRef(options->GetColorMgtOptions()) : ColorOptionsRef();
}

/// The browser options' caption date and time formats.
CaptionDateFormats DateFormats(CShellFrame* frame)
{
    return CaptionDateFormatsOf(frame ? frame->GetFrameOptions() : nullptr);
}

/// The metadata of the frame the widget lies in; null outside a frame.
CMetadataHandler* FrameMetadataHandler(QWidget* widget)
{
    // The search starts at the widget itself and climbs the parents. The nearest shell frame
    // decides, even when it has no data manager.
    for (QWidget* window = widget; window; window = window->parentWidget())
        if (auto* shell = dynamic_cast<CShellFrame*>(window)) {
            CDataManager* manager = shell->GetDataManager();
            return manager ? manager->GetMetadataHandler() : nullptr;
        }
    return nullptr;
}

} // namespace

void InstallSlideShowCommands()
{
    // The captions page's insert buttons choose metadata fields.
    SetCaptionFieldPicker([](QWidget* parent) -> std::optional<std::u16string> {
        // No frame and a cancelled dialog both answer nullopt, which tells them apart from a
        // chosen text.
        CMetadataHandler* handler = FrameMetadataHandler(parent);
        if (!handler)
            return std::nullopt;
        CMultiplePropertyPickerDialog picker(handler, parent, 0, 0, false);
        if (picker.DoModal() != IDOK)
            return std::nullopt;
        const std::vector<int> tags(picker.GetTags().begin(), picker.GetTags().end());
        return JoinMetadataDisplayPairs(*handler, picker.GetGroups(), tags);
    });
    orquil::browser::tools::SlideshowLauncher launcher;
    launcher.testEngines = [] {
        // The full engine is tested each time the launcher asks, not once at installation.
        return orquil::browser::tools::SlideshowEngines{FullSlideShowEngineAvailable(), true};
    };
    launcher.run = [](QWidget* frame, bool configure, bool imageBasket) {
        // False means that the widget is not a browser and nothing was started.
        auto* browser = dynamic_cast<CBrowser*>(frame);
        if (!browser)
            return false;
        FrameEntries entries;
        // All the candidate lists are collected here; which of them becomes the show is left to
        // RunFrameSlideShow.
        browser->GetEntries(imageBasket ? kSourceImageBasket : kSourceActiveView, entries.pointed, 1);
        browser->GetEntries(kSourceFileList, entries.listSelection, 1);
        browser->GetEntries(kSourceFileList, entries.listed, 0);
        // A show of the image basket does not count as started from the file list, even if that
        // pane has the focus.
        entries.fileListFocused = !imageBasket && browser->GetFocusedPane() == kPaneFileList;
        entries.gamma = DisplayGamma(browser);
        entries.colorOptions = ColorOptions(browser);
        entries.dateFormats = DateFormats(browser);
        // Fewer than two slides has told the user already.
        RunFrameSlideShow(frame, entries, configure);
        // True says that a browser took the command, not that a show ran.
        return true;
    };
    orquil::browser::tools::SetSlideshowLauncher(std::move(launcher));
    Viewer::SetSlideShowRunner([](QWidget* frame, const CDirRefTable& entries, bool configure) {
        // If the cast fails, the helpers fall back: gamma 1 and no colour options.
        auto* shell = dynamic_cast<CShellFrame*>(frame);
        return RunListSlideShow(frame, entries, configure, DisplayGamma(shell), ColorOptions(shell),
                                DateFormats(shell));
    });
}

} // namespace orquil::slideshow
