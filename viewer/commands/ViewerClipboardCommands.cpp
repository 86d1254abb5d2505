// The viewer's clipboard commands: Cut puts the shown file on the clipboard for a file manager to
// move, Copy puts the picture (or the selected part of it), Paste takes files or a picture into
// the list before the current entry, Select None drops the selection.

#include "viewer/Viewer.h"

#include "shell/services/ShellConstants.h"
#include "shell/services/ShellHelpers.h"
#include "shell/services/OptionGroupAccess.h"
#include "browser/CCopyPaste.h"
#include "browser/CCutPasteDataSource.h"
#include "core/FileSystem.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "imaging/ClipboardImage.h"
#include "options/COptions.h"
#include "options/FileOperationOptions.h"
#include "platform/dataxfer/OleClipboard.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "viewer/commands/ViewerCommandHooks.h"
#include "viewer/commands/ViewerCommandIds.h"
#include "imageview/ImageClipboard.h"
#include "imageview/ImageView.h"

#include <QApplication>
#include <QStandardPaths>

#include <algorithm>

namespace {

// "/pics/a.png" gives "/pics" and "/a.png" gives "/", since cutting at the slash would leave
// nothing for the root. A name without a slash gives an empty folder.
std::u16string PasteFolderOf(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u'/');
    if (slash == std::u16string::npos)
        return {};
    return slash == 0 ? u"/" : path.substr(0, slash);
}

std::u16string PasteNameOf(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u'/');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

std::u16string PasteDesktopFolder()
{
    const ViewerCommandHooks& hooks = GetViewerCommandHooks();
    if (hooks.desktopFolder)
        return hooks.desktopFolder();
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation).toStdU16String();
}

// Restores the cursor on each way out of a paste, early returns included. Qt stacks override
// cursors, so a copy would pop one too many; hence no copying.
struct PasteWaitCursor {
    PasteWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~PasteWaitCursor() { QApplication::restoreOverrideCursor(); }
    PasteWaitCursor(const PasteWaitCursor&) = delete;
    PasteWaitCursor& operator=(const PasteWaitCursor&) = delete;
};

} // namespace

// One folder for the whole run of the program, shared by all viewers. The caller gets a reference
// and writes the next folder straight into it.
std::u16string& Viewer::PasteFolder()
{
    static std::u16string folder;
    return folder;
}

void Viewer::OnEditCut()
{
    if (IsSessionActive())
        return;
    const DirEntryRefCountPtr entry = GetCurrentEntry();
    if (entry.IsNull() || !entry->CanDelete())
        return;
    CDirRefTable table;
    table.Add(entry);
    // The entry leaves the list only after the clipboard has taken it; on failure the list stays
    // as it was.
    if (!PutEntriesOnClipboard(GetSafeHwnd(), table, true, false)) {
        const std::u16string caption = orquil::lang::LoadString(kViewerClipboardErrorCaption);
        const std::u16string text = u"The clipboard could not be opened.";
        MessageBoxW(GetSafeHwnd(), text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
        return;
    }
    // The file stays where it is until a file manager pastes it; the list lets it go now.
    RemoveCurrentEntry(true);
}

bool Viewer::OnEditCopy()
{
    if (IsSessionActive())
        return false;
    ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr;
    Image* image = m_pCurImage;
    const DirEntryRefCountPtr entry = GetCurrentEntry();
    if (!image || entry.IsNull() || image->GetFormatCode() == 0)
        return false;
    // A running decode is stopped before the page, size and pixels are used; the end of the method
    // shows the picture again if that left it undecoded.
    if (image->IsDecoding())
        image->DecodeStop(true);
    const int page = view ? view->GetPage() : image->GetCurrentPage();
    RECT crop{};
    const RECT* cropPointer = nullptr;
    // The crop pointer stays null without a usable selection, and the whole picture is copied.
    if (view && SelectionCropInside(view->GetSelection(1), image->GetWidth(page), image->GetHeight(page), crop))
        cropPointer = &crop;
    std::u16string settings;
    const std::u16string* settingsPointer = nullptr;
    // Develop settings go along only for a RAW asset that has some; otherwise the pointer stays
    // null.
    if (const AssetPtr asset = entry->GetAsset(); asset && asset->IsRAW() && asset->GetDevelopSettings(settings, 0, 0) &&
                                                  !settings.empty())
        settingsPointer = &settings;
    const bool copied =
        CopyImageToClipboard(image, page, cropPointer, nullptr, GetSafeHwnd(), GetSafeHwnd(), 0, settingsPointer);
    if (!copied) {
        const std::u16string text = orquil::lang::LoadString(kViewerCopyFailedString);
        MessageBoxW(GetSafeHwnd(), text.c_str(), text.c_str(), MB_OK);
    }
    // The message box runs its own event loop, so the current image may have changed by now. The
    // pointer is compared first and used only if it is still the current one.
    if (m_pCurImage == image && !image->IsPageDecoded(-1))
        ShowImage(m_nCurrent, false);
    return copied;
}

// Files win over a picture when the clipboard offers both. A picture is first saved as a file, so
// both ways end with a list of paths that is inserted at the current entry.
void Viewer::OnEditPaste()
{
    if (IsSessionActive())
        return;
    PasteWaitCursor wait;
    std::vector<std::u16string> paths;
    const QMimeData* data = OleGetClipboard();
    DWORD effect = 0;
    if (data && ReadPastePaths(*data, paths, effect)) {
        // Taken in clipboard order; a file manager's cut stays a cut for it to finish.
    } else if (data && IsClipboardImageAvailable()) {
        // A reference to the shared folder, so each assignment below lasts into the next paste.
        // The current entry is asked only while the folder is still empty.
        std::u16string& folder = PasteFolder();
        if (folder.empty()) {
            const DirEntryRefCountPtr entry = GetCurrentEntry();
            const DirEntryRefCountPtr parent = entry.IsNull() ? DirEntryRefCountPtr() : entry->GetParent();
            // The current entry's own folder is used only if that entry can be deleted; failing
            // that, the picture goes to the desktop folder.
            if (!entry.IsNull() && entry->CanDelete() && !parent.IsNull())
                folder = parent->GetPath(false);
            else
                folder = PasteDesktopFolder();
        }
        char16_t separator = u'_';
        if (COptions* options = GetFrameOptions())
            WithOptionGroup(options->GetFileOperationOptions(),
                            [&](CFileOperationOptions& ops) { separator = ops.RenameSeparator; });
        std::u16string name = orquil::lang::LoadString(kViewerPastedPictureName);
        if (name.empty())
            name = u"New Image.png";
        // The root is emptied before the slash is added, so it gives "/New Image.png" and not
        // "//New Image.png".
        const std::u16string candidate =
            MakeUniqueFileName((folder == u"/" ? u"" : folder) + u"/" + name, separator);
        folder = PasteFolderOf(candidate);
        std::u16string saved;
        const ViewerCommandHooks& hooks = GetViewerCommandHooks();
        const bool ok = hooks.savePicture
                            ? hooks.savePicture(this, folder, PasteNameOf(candidate), saved)
                            : SaveClipboardImageAs(GetSafeHwnd(), kProgramRegistryKey, folder, PasteNameOf(candidate),
                                                   saved) != FALSE;
        if (ok && !saved.empty()) {
            // The picture may have been saved somewhere other than proposed, so both the list and
            // the next paste follow the path that came back.
            paths.push_back(saved);
            folder = PasteFolderOf(saved);
        }
    }
    // Nothing usable on the clipboard and a cancelled save both end here.
    if (paths.empty())
        return;
    ViewerOpenRequest request;
    // The request only points at the local vector, which therefore has to live until the open call
    // returns.
    request.paths = &paths;
    request.startIndex = 0;
    request.listMode = ViewerOpenRequest::InsertAtCurrent;
    m_openedPaths = paths;
    OnOpenRequest(request);
}

void Viewer::OnEditSelectNone()
{
    if (IsSessionActive())
        return;
    if (ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr) {
        view->ClearSelection();
        view->update();
    }
}
