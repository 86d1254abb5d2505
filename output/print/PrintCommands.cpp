/*
 * Turns the print commands of the browsing frame, the viewer and the command line into calls on a
 * PrintRequest. Each way in first has MakeRequest fill the request from its frame, then adjusts
 * what differs, such as the viewer's zoom and source rectangle. Entry commands go on through
 * RunEntries, which picks the print method by mode number, while in-memory pictures and
 * command-line files call the request directly.
 */
#include "output/print/PrintCommands.h"

#include "output/print/PrintRequest.h"

#include "manage/BrowserToolCommands.h"
#include "manage/CShellFrame.h"
#include "core/ProgramKey.h"
#include "imageio/Image.h"
#include "options/ColorMgtOptions.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/WindowFunctions.h"
#include "viewer/Viewer.h"
#include "imageview/CImageViewWnd.h"
#include "imageview/ImageView.h"
#include "viewer/periphery/ViewerOutput.h"

#include <QWidget>

#include <memory>

namespace orquil::print {

namespace {

constexpr UINT IDS_APP_TITLE = 1034;

// A null frame is accepted, as the command line passes one: both casts then give null, so the
// proof callback and the caption formats stay unset.
PrintRequest MakeRequest(QWidget* frame)
{
    PrintRequest request;
    request.parentFrame = frame;
    request.applicationTitle = orquil::lang::LoadString(IDS_APP_TITLE);
    request.settingsKey = std::u16string(kProgramRegistryKey) + u"\\PrintOptions";
    request.helpFileName = u"OrquilVantor7.chm";
    if (const CColorMgtOptions* group = CColorMgtOptions::GetRegisteredGroup())
        request.colorOptions = group->GetSharedHolder();
    if (auto* window = dynamic_cast<CWindowBase*>(frame)) {
        // The callback keeps the window handle by value instead of the frame pointer, so a later
        // call does not go through the frame object.
        const HWND hwnd = window->GetSafeHwnd();
        request.proofChanged = [hwnd] { PostMessageW(hwnd, WM_COLOR_OPTIONS_CHANGED, 0, 0); };
    }
    // Captions write dates and times as the frame's other outputs do.
    if (auto* shell = dynamic_cast<CShellFrame*>(frame); shell && shell->GetFrameOptions()) {
        const LockedSharedRef<CBrowserOptions> group = shell->GetFrameOptions()->GetBrowserOptions();
        // The guard has to stay in scope for as long as the pointer from Lock is read; a null
        // pointer leaves the caption fields as they were.
        auto guard = group.GetGuard();
        if (const CBrowserOptions* browser = guard.Lock()) {
            request.captionCustomFormats = browser->OutputCustomFormatSelected != 0;
            request.captionDatePicture = browser->OutputCustomDateFormat;
            request.captionTimePicture = browser->OutputCustomTimeFormat;
        }
    }
    return request;
}

CDataManager* DataManagerOf(QWidget* frame)
{
    auto* shell = dynamic_cast<CShellFrame*>(frame);
    return shell ? shell->GetDataManager() : nullptr;
}

std::vector<std::u16string> PathsOf(const CDirRefTable& entries)
{
    std::vector<std::u16string> paths;
    for (int i = 0; i < entries.GetCount(); ++i) {
        // A shortcut is followed one step, so the target's path is used and not the link's own.
        // Null entries and shortcuts without a target drop out, which can make the list shorter
        // than the table.
        DirEntryRefCountPtr entry = entries.GetAt(i);
        if (!entry.IsNull() && entry->IsShortcut())
            entry = entry->GetShortcutTarget();
        if (!entry.IsNull())
            paths.push_back(entry->GetPath());
    }
    return paths;
}

// Without a data manager the entries are reduced to paths and the mode number is handed on
// unchanged, so PrintPaths has to agree with the switch below on its meaning. Mode 0 and unlisted
// numbers open the dialog.
bool RunEntries(PrintRequest& request, QWidget* frame, int mode, const CDirRefTable& entries)
{
    CDataManager* data = DataManagerOf(frame);
    if (!data)
        return request.PrintPaths(PathsOf(entries), mode);
    switch (mode) {
    case 1: return request.PrintFullPage(data, &entries);
    case 2: return request.PrintContactSheet(data, &entries);
    case 3: return request.CreateContactSheetFile(data, &entries);
    case 4: return request.PrintLayout(data, &entries);
    default: return request.ShowPrintDialog(data, &entries);
    }
}

} // namespace

void InstallPrintCommands()
{
    orquil::browser::tools::SetPrintLauncher(
        [](QWidget* frame, int launchKind, int, const CDirRefTable& entries) {
            PrintRequest request = MakeRequest(frame);
            return RunEntries(request, frame, launchKind, entries);
        });
    orquil::viewer::GetViewerOutputHooks().print = [](Viewer& viewer, orquil::viewer::ViewerPrintRequest& in) {
        using Kind = orquil::viewer::ViewerPrintRequest::Kind;
        QWidget* frame = &viewer;
        PrintRequest request = MakeRequest(frame);
        if (!in.optionsKey.empty())
            request.settingsKey = in.optionsKey;
        request.zoom = in.zoom;
        request.sourceRect = in.selection;
        // A zoomed picture prints the part the view shows. Turned pages keep the whole picture:
        // the view's part is then not a rectangle of the file's own pixels.
        const bool single = in.kind == Kind::Entry || in.kind == Kind::EditedImage || in.kind == Kind::Images;
        const RECT& chosen = in.selection;
        // Only a selection without width is replaced by the visible part; one with width stays as
        // copied above.
        if (single && chosen.right <= chosen.left && viewer.GetImageViewWnd())
            if (ImageView* view = viewer.GetImageViewWnd()->GetView(); view && view->GetImage()) {
                Image* shown = view->GetImage();
                const auto* page = shown->GetPage(shown->GetCurrentPage());
                if (!page || page->rotation == 0) {
                    const POINT scroll = view->GetScrollPosition();
                    request.sourceRect =
                        VisiblePartOfView(scroll, SIZE{view->width(), view->height()}, view->GetZoom(),
                                          SIZE{shown->GetNativeWidth(-1), shown->GetNativeHeight(-1)});
                }
            }
        std::vector<Image*> images;
        // These are borrowed pointers: ownership stays with in.images, which has to live until the
        // print call returns.
        for (const auto& image : in.images)
            images.push_back(image.get());
        switch (in.kind) {
        case Kind::EntryList: return RunEntries(request, frame, 0, in.entries) ? 1 : 0;
        case Kind::Entry: return RunEntries(request, frame, 1, in.entries) ? 1 : 0;
        case Kind::EditedImage:
        case Kind::Images: {
            request.inMemoryImages = 1;
            // Entries join the in-memory pictures only when there is a data manager to go with
            // them; otherwise the pictures are printed alone.
            if (in.entries.GetCount() > 0 && DataManagerOf(frame))
                return request.PrintMemoryImagesAndEntries(DataManagerOf(frame), &in.entries, images) ? 1 : 0;
            return request.PrintMemoryImages(images) ? 1 : 0;
        }
        }
        return 0;
    };
}

void PrintCommandLineFiles(const std::vector<std::u16string>& files, bool fullPage, CDataManager* data)
{
    if (files.empty())
        return;
    PrintRequest request = MakeRequest(nullptr);
    // A print started from the command line can come before any frame has read the colour
    // settings: without them the stored colour choices and proof profile would be ignored.
    std::unique_ptr<CColorMgtOptions> ownColours;
    if (!CColorMgtOptions::GetRegisteredGroup()) {
        // The owner is declared outside this block so that the group still exists while PrintPaths
        // runs.
        ownColours = std::make_unique<CColorMgtOptions>(std::u16string(kProgramRegistryKey));
        request.colorOptions = ownColours->GetSharedHolder();
    }
    // The null frame yields no data manager, so the caller's is passed on. 1 and 0 are the full
    // page and dialog modes of RunEntries.
    request.PrintPaths(files, fullPage ? 1 : 0, data);
}

} // namespace orquil::print
