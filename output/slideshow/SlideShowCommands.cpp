#include "output/slideshow/SlideShowCommands.h"

#include "browser/frame/CBrowser.h"
#include "browser/frame/BrowserToolCommands.h"
#include "output/slideshow/SlideShowLauncher.h"
#include "viewer/Viewer.h"

#include <QWidget>

namespace orquil::slideshow {

void InstallSlideShowCommands()
{
    orquil::browser::tools::SlideshowLauncher launcher;
    launcher.testEngines = [] {
        return orquil::browser::tools::SlideshowEngines{FullSlideShowEngineAvailable(), true};
    };
    launcher.run = [](QWidget* frame, bool configure, bool imageBasket) {
        auto* browser = dynamic_cast<CBrowser*>(frame);
        if (!browser)
            return false;
        FrameEntries entries;
        browser->GetEntries(imageBasket ? kSourceImageBasket : kSourceActiveView, entries.pointed, 1);
        browser->GetEntries(kSourceFileList, entries.listSelection, 1);
        browser->GetEntries(kSourceFileList, entries.listed, 0);
        entries.fileListFocused = !imageBasket && browser->GetFocusedPane() == kPaneFileList;
        // Fewer than two slides has told the user already.
        RunFrameSlideShow(frame, entries, configure);
        return true;
    };
    orquil::browser::tools::SetSlideshowLauncher(std::move(launcher));
    Viewer::SetSlideShowRunner([](QWidget* frame, const CDirRefTable& entries, bool configure) {
        return RunListSlideShow(frame, entries, configure);
    });
}

} // namespace orquil::slideshow
