// The viewer's open, close, shell and desktop commands: more files into the list, the current
// file or all of them out of it, the file to its default program, and the picture as the desktop
// wallpaper.

#include "viewer/Viewer.h"

#include "shell/services/OptionGroupAccess.h"
#include "core/CFeatureTable.h"
#include "core/MessageBoxes.h"
#include "filemodel/CDirEntry.h"
#include "imageio/ui/ImageOpenDialog.h"
#include "imageio/ui/SetAsWallpaper.h"
#include "options/COptions.h"
#include "options/FileOperationOptions.h"
#include "options/GeneralOptions.h"
#include "options/ModeOptions.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "viewer/commands/ViewerCommandHooks.h"
#include "viewer/commands/ViewerCommandIds.h"
#include "imageview/ImageView.h"

#include <QApplication>
#include <QStandardPaths>

namespace {

// OnWallpaper does nothing while this feature is switched off.
constexpr int kWallpaperFeature = 22;

bool WallpaperKeyDown(int key)
{
    // Tests the held bit alone, leaving out the toggle state in the low bit.
    return (GetKeyState(key) & 0x8000) != 0;
}

} // namespace

// Fills the dialog from the stored options, runs it, stores the new choices and hands the chosen
// paths to OnOpenRequest, which every other part of the command leads up to.
void Viewer::OnFileOpen()
{
    if (IsSessionActive())
        return;
    ImageOpenDialog dialog;
    dialog.owner = this;
    dialog.multiSelect = true;
    dialog.allowSequences = false;
    COptions* options = GetFrameOptions();
    std::u16string folder;
    if (options)
        WithOptionGroup(options->GetFileOperationOptions(), [&](CFileOperationOptions& ops) {
            folder = ops.OpenFolder;
            dialog.previewOn = ops.ShowOpenPreview != 0;
            dialog.filterNumber = static_cast<int>(ops.OpenDefFilter);
        });
    // Without a stored folder the dialog starts in the user's pictures folder.
    if (folder.empty())
        folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation).toStdU16String();
    // The preview shows pictures through the display gamma, as the viewer does.
    if (options)
        WithOptionGroup(options->GetDisplayOptions(), [&](CDisplayOptions& display) {
            // A gamma of 1.0 leaves the preview's values unchanged.
            dialog.previewGamma = display.UseGamma ? display.GammaVal : 1.0;
        });
    dialog.initialFolder = folder;
    // The title is cut to 40 characters; a shorter one stays whole.
    dialog.title = orquil::lang::LoadString(kViewerOpenDialogTitle).substr(0, 40);
    const ViewerCommandHooks& hooks = GetViewerCommandHooks();
    const bool chosen = hooks.openDialog ? hooks.openDialog(dialog) : dialog.Run();
    // A cancel leaves here, before the options are written, so a changed filter or preview switch
    // is not kept.
    if (!chosen || dialog.paths.empty())
        return;
    if (options)
        WithOptionGroup(options->GetFileOperationOptions(), [&](CFileOperationOptions& ops) {
            ops.ShowOpenPreview = dialog.previewOn ? 1 : 0;
            ops.OpenDefFilter = static_cast<DWORD>(dialog.filterNumber);
            const std::u16string& first = dialog.paths.front();
            const std::size_t slash = first.find_last_of(u'/');
            // The first path's folder is where the next dialog starts: "/pics/a.jpg" stores
            // "/pics" and "/a.jpg" stores "/". A path without a slash leaves the stored folder as
            // it was.
            if (slash != std::u16string::npos)
                ops.OpenFolder = slash == 0 ? u"/" : first.substr(0, slash);
        });
    // The request holds just a pointer to this vector, so it must live until OnOpenRequest
    // returns. m_openedPaths gets a copy of its own.
    const std::vector<std::u16string> paths = dialog.paths;
    ViewerOpenRequest request;
    request.paths = &paths;
    request.startIndex = 0;
    request.listMode = ViewerOpenRequest::InsertAfterCurrent;
    m_openedPaths = paths;
    OnOpenRequest(request);
}

// Takes the entry off the list without any file operation. The user is asked last, when there is
// something to close.
void Viewer::OnFileClose()
{
    if (IsSessionActive() || m_entries.GetCount() == 0 || !ConfirmLeaveImage(0))
        return;
    RemoveCurrentEntry(true);
}

// Empties the list after the same checks as OnFileClose, with the plug-in view left first. The
// window stays open, out of full screen and with its image view hidden.
void Viewer::OnFileCloseAll()
{
    if (IsSessionActive() || m_entries.GetCount() == 0 || !ConfirmLeaveImage(0))
        return;
    LeavePlugInView();
    ClearList();
    if (m_fullScreen)
        SetFullScreen(false, false);
    if (ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr)
        view->hide();
}

void Viewer::OnShellVerb(WORD command)
{
    if (IsSessionActive())
        return;
    const DirEntryRefCountPtr entry = GetCurrentEntry();
    std::u16string file;
    // A name that can't be had or is empty ends the command before the cursor changes.
    if (entry.IsNull() || !entry->GetDisplayName(2, file) || file.empty())
        return;
    const std::u16string verb = command == VIEWER_FILE_SHELLEDIT ? u"edit" : u"open";
    // Qt stacks override cursors, so each one set needs its restore: no return may come between
    // here and the restore below.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ViewerCommandHooks& hooks = GetViewerCommandHooks();
    // The desktop knows one default program per type: both verbs go to it, and a type without
    // one is reported.
    if (hooks.shellVerb)
        hooks.shellVerb(verb, file);
    else
        ShellOpenWithFallback(GetSafeHwnd(), file);
    QApplication::restoreOverrideCursor();
}

// Settles the command, then the flags, then the crop and the file, and passes them on in one call.
// Blanking needs no picture and is done before the image is looked at.
void Viewer::OnWallpaper(WORD command)
{
    if (!IsFeatureEnabled(kWallpaperFeature) || IsSessionActive())
        return;
    // Held keys refine the plain command: Alt blanks, Shift tiles, neither centers. Alt wins when
    // both are down, and a command that names its own kind ignores the keys.
    if (command == VIEWER_WALLPAPER)
        command = WallpaperKeyDown(VK_MENU)    ? VIEWER_WALLPAPER_BLANK
                  : WallpaperKeyDown(VK_SHIFT) ? VIEWER_WALLPAPER_TILED
                                           : VIEWER_WALLPAPER_CENTERED;
    const ViewerCommandHooks& hooks = GetViewerCommandHooks();
    // Both uses below go through here, so a hook stands in for the real call in each case.
    const auto apply = [&](const char16_t* path, const char16_t* settings, int flags, const RECT* crop) {
        return hooks.wallpaper ? hooks.wallpaper(path, settings, flags, crop)
                               : SetAsWallpaper(nullptr, this, nullptr, path, settings, flags, 1.0, crop);
    };
    if (command == VIEWER_WALLPAPER_BLANK) {
        apply(nullptr, nullptr, 0, nullptr);
        setFocus();
        return;
    }
    const DirEntryRefCountPtr entry = GetCurrentEntry();
    // A picture whose width is still 0 has nothing to put on the desktop.
    if (!m_pCurImage || m_pCurImage->GetWidth(-1) == 0 || entry.IsNull())
        return;
    int flags = 0;
    if (command == VIEWER_WALLPAPER_TILED)
        flags = 1;
    else if (command == VIEWER_WALLPAPER_STRETCHED)
        flags = 32;
    else {
        // The centered command gives 16 with StretchWallpaper on or without options, and 0 with it
        // off.
        DWORD stretch = 1;
        if (COptions* options = GetFrameOptions())
            WithOptionGroup(options->GetGenericOptions(), [&](CGenericOptions& generic) { stretch = generic.StretchWallpaper; });
        flags = stretch ? 16 : 0;
    }
    RECT crop{};
    const RECT* cropPointer = nullptr;
    if (ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr) {
        crop = view->GetSelection(1);
        // A selection without width or height, such as left 10 and right 10, leaves the pointer
        // null. The rectangle is declared outside this block because the pointer is used after it.
        if (crop.right > crop.left && crop.bottom > crop.top)
            cropPointer = &crop;
    }
    std::u16string file;
    std::u16string settings;
    const AssetPtr asset = entry->GetAsset();
    // Falls back to the entry's path when no display name comes back.
    if (!entry->GetDisplayName(2, file) || file.empty())
        file = entry->GetPath(true);
    // A RAW file is shown as developed: its settings go with it.
    if (asset && asset->IsRAW())
        asset->GetDevelopSettings(settings, 0, 0);
    // Empty settings go as null, so a picture that is not RAW is passed without any.
    apply(file.c_str(), settings.empty() ? nullptr : settings.c_str(), flags, cropPointer);
    setFocus();
}
