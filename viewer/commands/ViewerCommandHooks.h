#pragma once
// The dialogs and desktop services the viewer's file, clipboard and desktop commands run, each
// replaceable so that tests script them; an empty function runs the program's own.

#include "filemodel/DirEntryRefCountPtr.h"
#include "platform/base/WinTypes.h"

#include <functional>
#include <string>

class CFileOperation;
class ImageOpenDialog;
class QWidget;
struct RenameFileRecord;

struct ViewerCommandHooks {
    /// The rename box: IDOK with the new name in the record.
    std::function<INT_PTR(QWidget* owner, RenameFileRecord& record)> renameDialog;
    /// The destination of Copy To (copy true) or Move To; false when cancelled.
    std::function<bool(QWidget* owner, bool copy, std::u16string& folder)> chooseFolder;
    /// The caption box: true after an edit. Without one the Describe command is off.
    std::function<bool(QWidget* owner, std::u16string& caption, const std::u16string& title)> captionDialog;
    /// The open dialog: true with its chosen paths.
    std::function<bool(ImageOpenDialog& dialog)> openDialog;
    /// Saves the clipboard's picture in the folder under the proposed name; true with the path.
    std::function<bool(QWidget* owner, const std::u16string& folder, const std::u16string& name,
                       std::u16string& saved)>
        savePicture;
    /// Sets the wallpaper (null path: the one before); 1 on success.
    std::function<int(const char16_t* path, const char16_t* settings, int flags, const RECT* crop)> wallpaper;
    /// Runs a shell verb ("open", "edit") on a file; true when a program started.
    std::function<bool(const std::u16string& verb, const std::u16string& file)> shellVerb;
    /// Sees each file operation just before it runs.
    std::function<void(const CFileOperation& operation)> beforeOperation;
    /// Whether the session (mode 1 Develop, 2 Edit) opens the entry.
    std::function<bool(const DirEntryRefCountPtr& entry, int mode)> sessionSupports;
    /// The desktop folder, where a pasted picture goes when no other folder is known.
    std::function<std::u16string()> desktopFolder;
};

/// The program-wide hooks (tests set and clear them).
ViewerCommandHooks& GetViewerCommandHooks();

/// The program's destination dialog of Copy To (type 1) and Move To (type 0), installed by the
/// application: it may change the operation (companion files, shortcuts in place of copies) and
/// gives the folder; false when cancelled.
using ViewerMoveCopyDialog =
    std::function<bool(QWidget* owner, int type, CFileOperation& operation, std::u16string& folder)>;
void SetViewerMoveCopyDialog(ViewerMoveCopyDialog dialog);
const ViewerMoveCopyDialog& GetViewerMoveCopyDialog();
