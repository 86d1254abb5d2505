#pragma once
// What the file list's own operations need from the application above this library: the
// broadcasts to every frame, the name check, the rename and clipboard dialogs and the background
// engine. The application installs them when it starts; without one, a broadcast reaches only
// the list's own frame, names get the plain check, and the rename dialog, the clipboard picture's
// saving and the engine's pause do nothing.

#include "filemodel/CDirRefTable.h"
#include "filemodel/DirEntryRefCountPtr.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct FileListCommandServices {
    std::function<void(const CDirRefTable& entries)> broadcastDeleted;
    std::function<void(const DirEntryRefCountPtr& folder, const CDirRefTable& entries, std::uint32_t flags)>
        broadcastAdded;
    std::function<void(const CDirRefTable& entries)> broadcastChanged;
    /// The second entry takes the first one's place in every frame.
    std::function<void(const DirEntryRefCountPtr& before, const DirEntryRefCountPtr& after)> broadcastSwapped;
    /// True when the name may be used; shows why not when it may not.
    std::function<bool(HWND owner, std::u16string_view name)> validateFileName;
    /// The rename dialog over the name; IDOK when the user accepted it. fullName tells whether
    /// the shown title is the whole file name.
    std::function<int(HWND owner, std::u16string& name, int fullName)> renameDialog;
    /// Pastes clipboard files into the folder; true when files were pasted.
    std::function<bool(const DirEntryRefCountPtr& folder)> pasteFiles;
    /// Offers to save the clipboard's picture; true with the saved path when a file was written.
    std::function<bool(HWND owner, const std::u16string& folder, const std::u16string& name,
                       std::u16string& savedPath)>
        saveClipboardImage;
    std::function<void()> pauseBackgroundEngine;
    std::function<void()> resumeBackgroundEngine;
};

/// The program's one set.
FileListCommandServices& GetFileListCommandServices();

/// The default name check: not empty, no '/' or NUL, not "." or "..", at most 255 bytes.
bool IsPlainFileNameValid(std::u16string_view name);
