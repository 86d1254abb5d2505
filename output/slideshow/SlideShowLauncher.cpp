/*
 * Starts slideshows for a frame window and keeps one engine per frame in a shared map. Both Run
 * functions follow the same path: NewShow replaces the frame's engine, the options are read, the
 * dialog is given engine and entries, is shown if needed, and then starts the show. FrameSlideShow
 * looks the engine up later without owning it.
 */
#include "output/slideshow/SlideShowLauncher.h"

#include "core/ProgramKey.h"
#include "output/slideshow/COldSlideShow.h"
#include "output/slideshow/CSlideShowDlg.h"
#include "output/slideshow/DirSlideEntry.h"
#include "output/slideshow/SlideShowEngine.h"
#include "output/slideshow/SlideShowStart.h"
#include "ui/dialogs/CNoShowMessageBox.h"

#include <QPointer>
#include <QWidget>

#include <map>

#ifdef ORQUIL_SLIDESHOW_GPU
#include "output/slideshow/CD3DSlideShow.h"
#endif

namespace orquil::slideshow {

namespace {

/// Each frame's last show: deleted before its next one and with the frame.
std::map<QWidget*, std::unique_ptr<CSlideShow>>& Shows()
{
    static std::map<QWidget*, std::unique_ptr<CSlideShow>> shows;
    return shows;
}

// The returned reference, like a pointer from FrameSlideShow, is valid only until the next call
// for the same frame or the frame's destruction.
CSlideShow& NewShow(QWidget* frame)
{
    auto& shows = Shows();
    const bool known = shows.count(frame) != 0;
    // Erasing first means the old engine is destroyed before the new one is made.
    shows.erase(frame);
    // A frame already in the map has its handler connected, so only a new one connects. The
    // handler uses the pointer purely as a key. A null frame gets no handler, and its show stays
    // until the next one for null.
    if (frame && !known)
        QObject::connect(frame, &QObject::destroyed, [frame] { Shows().erase(frame); });
    std::unique_ptr<CSlideShow> engine = MakeSlideShowEngine();
    CSlideShow& show = *engine;
    shows[frame] = std::move(engine);
    return show;
}

} // namespace

// The gpu pointer is optional and receives which engine was chosen; builds without
// ORQUIL_SLIDESHOW_GPU always get the CPU one.
std::unique_ptr<CSlideShow> MakeSlideShowEngine(bool* gpu)
{
#ifdef ORQUIL_SLIDESHOW_GPU
    auto engine = std::make_unique<CD3DSlideShow>();
    if (engine->TestDevice()) {
        if (gpu)
            *gpu = true;
        return engine;
    }
#endif
    if (gpu)
        *gpu = false;
    return std::make_unique<COldSlideShow>();
}

void WarnOfTheSimpleEngine(QWidget* frame, CSlideShowOptions& options, bool fullEngine)
{
    if (fullEngine || !options.GetShowSlideshowWarning())
        return;
    CNoShowMessageBox box(frame, kSimpleEngineWarningText, kSimpleEngineWarningCaption, kSimpleEngineWarningIcon);
    box.DoModal();
    options.SetShowSlideshowWarning(box.IsDontShowChecked() ? 0 : 1);
}

bool FullSlideShowEngineAvailable()
{
    // The engine made here is discarded at once; only the result of its test is kept for later
    // calls.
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
    // The frame's earlier show is gone from here on, even if the dialog is then cancelled.
    CSlideShow& show = NewShow(frame);
    show.SetGamma(entries.gamma);
    // Declared before the dialog, which receives its address, so that it is destroyed after it.
    CSlideShowOptions options(kProgramRegistryKey, u"SlideShow");
    CSlideShowDlg dialog(frame);
    dialog.Init(&options);
    dialog.SetEngine(&show, FullSlideShowEngineAvailable());
    dialog.SetColorOptions(entries.colorOptions);
    dialog.AnalyseEntries(MakeDirSlideEntries(entries.fileListFocused ? entries.listSelection : entries.pointed),
                          false);
    dialog.SetListedEntries(MakeDirSlideEntries(entries.listed));
    dialog.SetListSelection(MakeDirSlideEntries(entries.listSelection));
    if (!configure && dialog.ShouldAsk())
        dialog.OpenOnFileSelectionPage();
    // The dialog is skipped only when neither the caller nor its own ShouldAsk wants it; the show
    // then starts directly from the settings and entries given above.
    if ((configure || dialog.ShouldAsk()) && dialog.exec() != QDialog::Accepted)
        return false;
    return dialog.StartShow(frame, MakeMetadataCaptionExpander(entries.dateFormats));
}

bool RunListSlideShow(QWidget* frame, const CDirRefTable& entries, bool configure, double gamma,
                      ColorOptionsRef colorOptions, CaptionDateFormats dateFormats)
{
    CSlideShow& show = NewShow(frame);
    show.SetGamma(gamma);
    CSlideShowOptions options(kProgramRegistryKey, u"SlideShow");
    // The Manage frame's commands warn before they get here; the viewer's own command warns now.
    WarnOfTheSimpleEngine(frame, options, FullSlideShowEngineAvailable());
    CSlideShowDlg dialog(frame);
    dialog.Init(&options);
    dialog.SetEngine(&show, FullSlideShowEngineAvailable());
    dialog.SetColorOptions(std::move(colorOptions));
    dialog.AnalyseEntries(MakeDirSlideEntries(entries), true);
    dialog.HideFileSelectionPage();
    // Unlike RunFrameSlideShow, only configure brings up the dialog here: the list is already
    // fixed by the caller, so there is no file selection to ask about.
    if (configure && dialog.exec() != QDialog::Accepted)
        return false;
    return dialog.StartShow(frame, MakeMetadataCaptionExpander(dateFormats));
}

} // namespace orquil::slideshow
